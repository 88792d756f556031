/*
 * Runs Qt Test checks on the shared helpers for hashing and id generation, key sorting, colours
 * from text, localised strings, width breakpoints, config-file overrides and the escaping of user
 * text. Most slots are data-driven: each *_data slot declares columns and adds rows, and Qt Test
 * runs the slot of the same name once per row, reading the row back with QFETCH. Responsive's test
 * platform and the Clock's fixed now are process-wide, so cleanup puts both back after every test,
 * passed or failed. Tests that need settings or a config directory build a TestEnv on the stack,
 * which lives only as long as that test.
 */
#include "config/my_config.h"
#include "generated/l10n.h"
#include "responsive.h"
#include "shown_checks.h"
#include "test_env.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/convert_util.h"
#include "utils/generate_util.h"
#include "utils/string_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QRegularExpression>
#include <QTest>

class TestFoundationUtils : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void md5_data();
    void md5();
    void sortMapUsesUtf16CodeUnits();
    void indexIds();
    void colorFromTitleAndText_data();
    void colorFromTitleAndText();
    void foregroundColor_data();
    void foregroundColor();
    void localisedTexts_data();
    void localisedTexts();
    void breakpoints_data();
    void breakpoints();
    void containerFollowsOfferedWidth();
    void configFileOverridesDefaults();
    void shownTextKeepsUserText_data();
    void shownTextKeepsUserText();
};

// A check that fails early leaves no phone pose or fixed clock to the tests after it.
void TestFoundationUtils::cleanup()
{
    Responsive::setPlatformForTesting(Responsive::Platform::Desktop);
    Clock::setNowForTesting({});
}

void TestFoundationUtils::md5_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("alphabet") << "abcdefghijklmnopqrstuvwxyz" << "c3fcd3d76192e4007dfb496cca67e13b";
    // Non-ASCII text is hashed as UTF-8.
    QTest::newRow("utf8") << QString::fromUtf8("清单") << QString::fromLatin1(
        QCryptographicHash::hash(QByteArray("\xe6\xb8\x85\xe5\x8d\x95"), QCryptographicHash::Md5).toHex());
}

void TestFoundationUtils::md5()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    // generateMd5 must return the lowercase hex digest, 32 characters, as each literal row shows.
    QCOMPARE(GenerateUtil::generateMd5(text), digest);
}

void TestFoundationUtils::sortMapUsesUtf16CodeUnits()
{
    // The keys make UTF-16 order differ from other orders. 'Zeta' comes before 'alpha' because 'Z'
    // (0x5A) is below 'a' (0x61). 'complete' comes before its extension 'completeTime'. U+1F600 is
    // stored as a surrogate pair starting 0xD83D, so it sorts before U+FF01 even though its code
    // point is larger.
    const OrderedMap input = {
        {QStringLiteral("completeTime"), 1}, {QStringLiteral("alpha"), 2},   {QStringLiteral("Zeta"), 3},
        {QStringLiteral("complete"), 4},     {QStringLiteral("dateDay2"), 5}, {QStringLiteral("dateDay"), 6},
        {QString::fromUtf8("\xef\xbc\x81"), 7},                            // U+FF01
        {QString::fromUtf8("\xf0\x9f\x98\x80"), 8},                        // U+1F600
    };
    const OrderedMap sorted = ConvertUtil::sortMap(input);
    QStringList keys;
    for (const auto &[k, v] : sorted)
        keys << k;
    const QStringList expected = {QStringLiteral("Zeta"),     QStringLiteral("alpha"),   QStringLiteral("complete"),
                                  QStringLiteral("completeTime"), QStringLiteral("dateDay"), QStringLiteral("dateDay2"),
                                  QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xef\xbc\x81")};
    QCOMPARE(keys, expected);
    // Values travel with their keys.
    QCOMPARE(sorted.at(0).second.toInt(), 3);
    // Index 3 holds completeTime, which carried 1 in the input.
    QCOMPARE(sorted.at(3).second.toInt(), 1);
}

void TestFoundationUtils::indexIds()
{
    TestEnv env;
    env.registerBasicPlugins();
    env.loadSettings();
    // An id is the user id, a 13-digit millisecond time and 10 alphanumeric characters, joined by
    // underscores. The user part may be negative.
    const QRegularExpression shape(QStringLiteral("^-?\\d+_\\d{13}_[0-9A-Za-z]{10}$"));

    // A fixed clock makes the time part predictable: 1700000000123 ms has exactly 13 digits.
    Clock::setNowForTesting([] { return QDateTime::fromMSecsSinceEpoch(1700000000123); });
    const QString a = GenerateUtil::generateIndexId();
    const QString b = GenerateUtil::generateIndexId();
    QVERIFY2(shape.match(a).hasMatch(), qPrintable(a));
    // Before any userId is saved in the freshly loaded settings, the user part is -1.
    QVERIFY(a.startsWith(QStringLiteral("-1_1700000000123_")));
    QVERIFY2(a != b, "ids made in the same millisecond differ by their random part");

    // Ids made after the save start with 42, so the user id is read at each call rather than kept
    // from the first one.
    SpUtil::saveData(SpKeys::userId, qint64(42));
    const QString c = GenerateUtil::generateIndexId();
    QVERIFY(c.startsWith(QStringLiteral("42_1700000000123_")));
    QVERIFY(shape.match(c).hasMatch());

    const QString uuid = GenerateUtil::generateUuidV4();
    // A version 4 UUID in lowercase hex: the third group begins with 4, and the fourth begins with
    // 8, 9, a or b.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(uuid)
                .hasMatch());
}

void TestFoundationUtils::colorFromTitleAndText_data()
{
    QTest::addColumn<QString>("colorText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<uint>("expected");
    // With no colour text, the colour comes from the title. 'a' + 'b' = 97 + 98 = 195, which, as
    // the row name puts it, picks palette entry 15.
    QTest::newRow("palette by title a+b=195 -> 15") << "" << "ab" << 0xFF348996u;
    QTest::newRow("own colour") << "ff112233" << "ab" << 0xFF112233u;
    // A leading # is accepted, and the first hex byte is read as alpha, so the 0x80 alpha survives
    // into the result.
    QTest::newRow("hash prefix") << "#80FF0000" << "x" << 0x80FF0000u;
    // Colour text that does not parse gives the same title colour as the first row.
    QTest::newRow("not hex falls back to palette") << "zzz" << "ab" << 0xFF348996u;
    QTest::newRow("empty title") << "" << "" << 0xFF3DC69Bu;
}

void TestFoundationUtils::colorFromTitleAndText()
{
    QFETCH(QString, colorText);
    QFETCH(QString, title);
    QFETCH(uint, expected);
    QCOMPARE(ColorUtil::fromColorTextAndTitle(colorText, title).rgba(), expected);

    // A local struct with only color and title members goes to fromCategory, which must give the
    // same colour as fromColorTextAndTitle given those two fields.
    struct Row {
        QString color, title;
    };
    const Row row{colorText, title};
    QCOMPARE(ColorUtil::fromCategory(&row).rgba(), expected);
    // A null row yields primaryColor. The cast gives the null pointer the same Row type as the
    // call above.
    QCOMPARE(ColorUtil::fromCategory(static_cast<const Row *>(nullptr)), ColorUtil::primaryColor());
}

void TestFoundationUtils::foregroundColor_data()
{
    QTest::addColumn<uint>("background");
    QTest::addColumn<int>("grey");
    QTest::addColumn<uint>("foreground");
    // At the extremes the foreground is half-transparent (alpha 0x80): black on white, white on
    // black.
    QTest::newRow("white") << 0xFFFFFFFFu << 255 << 0x80000000u;
    QTest::newRow("black") << 0xFF000000u << 0 << 0x80FFFFFFu;
    // 0.299*128 + 0.587*128 + 0.114*128 falls just below 128 in double precision.
    QTest::newRow("0xFF808080 is level 127") << 0xFF808080u << 127 << 0xFFFFFFFFu;
    // 0.299*128 + 0.587*129 + 0.114*129 = 128.701, and 128 is expected, so getGrayLevel truncates
    // rather than rounds. From level 128 up, the foreground turns opaque black.
    QTest::newRow("level 128") << 0xFF808181u << 128 << 0xFF000000u;
}

void TestFoundationUtils::foregroundColor()
{
    QFETCH(uint, background);
    QFETCH(int, grey);
    QFETCH(uint, foreground);
    const QColor bg = QColor::fromRgba(background);
    QCOMPARE(ColorUtil::getGrayLevel(bg), grey);
    QCOMPARE(ColorUtil::getFgColor(bg).rgba(), foreground);
    QCOMPARE(ColorUtil::fromString(QString()).rgba(), 0xFF9E9E9Eu);
}

void TestFoundationUtils::localisedTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("inbox");
    QTest::newRow("zh_CN") << "zh_CN"
                           << QStringList{QStringLiteral("清单"), QStringLiteral("日程"), QStringLiteral("专注"),
                                          QStringLiteral("我的")}
                           << QStringLiteral("待办盒子");
    // zh_HK has an empty table and fr_FR has none, yet both give the English texts. en_US finds
    // the en table by its language.
    QTest::newRow("zh_HK table is empty") << "zh_HK"
                                          << QStringList{"Things", "Schedule", "Focus", "Me"} << "Inbox";
    QTest::newRow("en_US finds en") << "en_US" << QStringList{"Things", "Schedule", "Focus", "Me"} << "Inbox";
    QTest::newRow("fr_FR has no table") << "fr_FR" << QStringList{"Things", "Schedule", "Focus", "Me"} << "Inbox";
}

void TestFoundationUtils::localisedTexts()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, tabs);
    QFETCH(QString, inbox);
    const S &s = S::load(QLocale(locale));
    QCOMPARE((QStringList{s.pageIndex1(), s.pageIndex2(), s.pageIndex3(), s.pageIndex4()}), tabs);
    QCOMPARE(s.inbox(), inbox);
    QCOMPARE(s.appName(), QStringLiteral("Kestu"));
    // isSupported goes by language only: any zh or en locale counts, including zh_HK with its
    // empty table.
    QCOMPARE(AppLocalizationDelegate::isSupported(QLocale(locale)), locale.startsWith("zh") || locale.startsWith("en"));
    // Leaves the English table loaded for the rows and tests that run after this one.
    S::load(QLocale(QStringLiteral("en")));
}

void TestFoundationUtils::breakpoints_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("medium");
    QTest::addColumn<bool>("large");
    // On desktop the large layout applies at any width, 400 included.
    QTest::newRow("desktop 400") << false << 400 << false << false << true;
    // On mobile, widths below 650 are small, 650 to 1099 are medium and 1100 up are large. The
    // rows sit on each side of both limits.
    QTest::newRow("phone 649") << true << 649 << true << false << false;
    QTest::newRow("phone 650") << true << 650 << false << true << false;
    QTest::newRow("tablet 1099") << true << 1099 << false << true << false;
    QTest::newRow("tablet 1100") << true << 1100 << false << false << true;
}

void TestFoundationUtils::breakpoints()
{
    QFETCH(bool, mobile);
    QFETCH(int, width);
    QFETCH(bool, small);
    QFETCH(bool, medium);
    QFETCH(bool, large);
    Responsive::setPlatformForTesting(mobile ? Responsive::Platform::Mobile : Responsive::Platform::Desktop);
    QWidget window;
    window.resize(width, 600);
    QCOMPARE(Responsive::isSmall(&window), small);
    QCOMPARE(Responsive::isMedium(&window), medium);
    QCOMPARE(Responsive::isLarge(&window), large);
    QCOMPARE(Responsive::isPC(), !mobile);
}

void TestFoundationUtils::containerFollowsOfferedWidth()
{
    QWidget window;
    window.resize(800, 600);
    auto *small = new QWidget, *medium = new QWidget, *large = new QWidget;
    // The window is the container's parent, so the window deletes it when the window leaves scope.
    auto *container = new Responsive(small, medium, large, &window);

    // A desktop always takes the large layout.
    QCOMPARE(container->childForWidth(400), large);

    // A tablet 800 wide offering the container 600 shows the small layout.
    Responsive::setPlatformForTesting(Responsive::Platform::Mobile);
    QVERIFY(Responsive::isMedium(container));
    QCOMPARE(container->childForWidth(600), small);
    // The chosen child follows the width passed to childForWidth, not the 800-wide window. 700 and
    // 1100 fall in the medium and large bands of the breakpoints test.
    QCOMPARE(container->childForWidth(700), medium);
    QCOMPARE(container->childForWidth(1100), large);
}

void TestFoundationUtils::configFileOverridesDefaults()
{
    TestEnv env;
    const QString path = env.configDir() + QStringLiteral("/dev.conf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file sets a base URL, a relative CA file name and an unparsable timeout. It leaves
    // cosRegion out, to show that the default survives a file that omits a key.
    file.write("[server]\nbaseUrl=https://127.0.0.1:4443\nextraCaFile=ca.pem\nreceiveTimeoutMs=abc\n");
    file.close();
    // KESTU_CONFIG names the file, and reload must run before instance() reflects it.
    qputenv("KESTU_CONFIG", path.toUtf8());
    MyConfig::reload();
    const MyConfig &c = MyConfig::instance();
    QCOMPARE(c.serverBaseUrl, QStringLiteral("https://127.0.0.1:4443"));
    // A relative extraCaFile is resolved against the directory that holds the config file.
    QCOMPARE(c.extraCaFile, env.configDir() + QStringLiteral("/ca.pem"));
    QCOMPARE(c.receiveTimeoutMs, 30000); // unreadable numbers keep the default
    QCOMPARE(c.cosRegion, QStringLiteral("ap-beijing"));
    // Unsetting the variable and reloading restores the usual configuration for later tests.
    qunsetenv("KESTU_CONFIG");
    MyConfig::reload();
    QCOMPARE(MyConfig::instance().serverBaseUrl, TestEnv::loopbackBase()); // the private kestu.conf again
}


// User text on a tooltip or a button shows as typed: no markup read, no mnemonic taken.
void TestFoundationUtils::shownTextKeepsUserText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << QStringLiteral("<b>工作</b>");
    QTest::newRow("ampersand") << QStringLiteral("R&D");
    QTest::newRow("double ampersand") << QStringLiteral("a&&b");
    QTest::newRow("entity") << QStringLiteral("<i>x</i> &amp; y");
    QTest::newRow("spaces and lines") << QStringLiteral("<u>a</u>  b\nc");
    QTest::newRow("plain") << QStringLiteral("买菜");
}

void TestFoundationUtils::shownTextKeepsUserText()
{
    QFETCH(QString, text);
    // The round trip through plainToolTip and inToolTip must return the typed text, so markup such
    // as <b> and entities such as &amp; come out literally.
    QCOMPARE(shown_text::inToolTip(StringUtil::plainToolTip(text)), text);
    const QString button = StringUtil::buttonText(text);
    // Qt reads & in button text as a mnemonic marker, so 'R&D' would show as 'RD' unless
    // buttonText protects it. The shown text must equal the typed text, and no mnemonic may
    // remain.
    QCOMPARE(shown_text::onButton(button), text);
    QVERIFY(!shown::hasMnemonic(button));
}

QTEST_MAIN(TestFoundationUtils)
#include "tst_foundation_utils.moc"
