// The frame: themes by system brightness, screenshots of the nine themes, font family and
// text scale in a toast, and the interface language.
#include "test_env.h"

#include "generated/l10n.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/app/my_app.h"
#include "utils/color_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/system_brightness.h"
#include "utils/toast_util.h"

#include <QDBusVariant>
#include <QPointer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

// Each slot builds its own frame through start() on the TestEnv that init() creates; cleanup()
// takes both down and restores the process-wide state the slots change: brightness, portal scheme,
// theme wrapper and locale variables.
class TstMyApp : public QObject {
    Q_OBJECT

private:
    // Created fresh in init() and reset in cleanup() only after host is gone, so the frame never
    // outlives the environment it was built on.
    std::unique_ptr<TestEnv> env;
    // Owns the top-level window; MyApp is its Qt child, so resetting host also deletes the app.
    std::unique_ptr<QWidget> host;
    // Points into host's child tree: it is valid only from start() until the next host.reset().
    MyApp *app = nullptr;

    // Builds the frame from scratch, so it reads whatever settings the slot saved beforehand;
    // slots that test stored settings call SpUtil::saveData before start().
    void start()
    {
        // The old frame is destroyed before ThemeWrapper is reset, so the new MyApp starts from
        // fresh provider state rather than from what the previous frame left.
        host.reset();
        ThemeWrapper::resetForTesting();
        host = std::make_unique<QWidget>();
        host->resize(800, 700);
        app = new MyApp(host.get());
        // MyApp is a plain child without a layout, so it is sized by hand to the host's 800×700.
        app->resize(host->size());
        host->show();
        // Waits for exposure so that later grab() and palette checks see a shown frame.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
    }
    // The desktop portal announces its colour scheme (0 no preference, 1 dark).
    static void portalScheme(uint scheme)
    {
        // Calls the slot by name with the same group, key and QDBusVariant-wrapped uint that a
        // portal SettingChanged carries; invokeMethod returns false if no invokable slot matches
        // these argument types, and the test then fails.
        QVERIFY(QMetaObject::invokeMethod(&SystemBrightness::instance(), "onSettingChanged",
                                          Q_ARG(QString, QStringLiteral("org.freedesktop.appearance")),
                                          Q_ARG(QString, QStringLiteral("color-scheme")),
                                          Q_ARG(QDBusVariant, QDBusVariant(QVariant(scheme)))));
    }
    // Two passes, so events posted while the first pass is being handled are delivered too.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Holds only the locale variables that were set when the run began; a variable missing from
    // the hash means "unset", and cleanup() restores it that way.
    QHash<QByteArray, QByteArray> savedLocaleEnv;

private slots:
    void initTestCase()
    {
        // Runs once before every slot, because localeResolution and deviceLocaleNameOrder
        // overwrite these variables.
        for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            if (qEnvironmentVariableIsSet(var))
                savedLocaleEnv.insert(var, qgetenv(var));
    }
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Forces light so rows that never set brightness start from a known state; shownTheme and
        // shownScreenTakesANewTheme override this.
        SystemBrightness::instance().setDarkForTesting(false);
    }
    void cleanup()
    {
        // Dialogs are closed while the app still exists; a failing check in the screenshot loop
        // can return before its own route->close().
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        host.reset();
        ThemeWrapper::resetForTesting();
        // The portal scheme goes back to no preference and the forced value is cleared, so the
        // next slot sees neither a dark portal nor forced darkness.
        portalScheme(0);
        SystemBrightness::instance().setDarkForTesting(std::nullopt);
        env.reset();
        // Puts back each saved value, or unsets a variable that was absent at the start.
        for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (savedLocaleEnv.contains(var))
                qputenv(var, savedLocaleEnv.value(var));
            else
                qunsetenv(var);
        }
    }

    void shownTheme_data()
    {
        // follow and chosen are what gets stored (chosen 0 stores nothing), systemDark is the
        // brightness set after start, and shown is the themeList name whose colours are expected.
        // With follow on, a dark system turns any chosen theme into 暗夜黑; with follow off the
        // chosen theme stays; index 7 gives 暗夜黑 either way.
        QTest::addColumn<bool>("follow");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fresh, light") << true << 0 << false << QStringLiteral("寂静蓝");
        QTest::newRow("fresh, dark") << true << 0 << true << QStringLiteral("暗夜黑");
        QTest::newRow("follow, green, light") << true << 1 << false << QStringLiteral("青草绿");
        QTest::newRow("follow, green, dark") << true << 1 << true << QStringLiteral("暗夜黑");
        QTest::newRow("no follow, green, light") << false << 1 << false << QStringLiteral("青草绿");
        QTest::newRow("no follow, green, dark") << false << 1 << true << QStringLiteral("青草绿");
        QTest::newRow("follow, dark chosen, light") << true << 7 << false << QStringLiteral("暗夜黑");
        QTest::newRow("no follow, dark chosen, light") << false << 7 << false << QStringLiteral("暗夜黑");
        QTest::newRow("no follow, dark chosen, dark") << false << 7 << true << QStringLiteral("暗夜黑");
    }
    void shownTheme()
    {
        QFETCH(bool, follow);
        QFETCH(int, chosen);
        QFETCH(bool, systemDark);
        QFETCH(QString, shown);
        // Only values that differ from the stored defaults are written; the "fresh" rows rely on
        // the defaults (follow on, index 0 → 寂静蓝).
        if (!follow)
            SpUtil::saveData(SpKeys::followSystemDarkMode, false);
        if (chosen)
            SpUtil::saveData(SpKeys::colorThemeIndex, chosen);
        start();
        // The system switches while the app runs: the frame follows at once.
        SystemBrightness::instance().setDarkForTesting(systemDark);
        settle();
        const auto &themes = ThemeWrapper::of<ThemeStateProvider>();
        // Left default-constructed if no theme has the expected name, and then the comparisons
        // fail.
        ThemeData expected;
        for (const auto &e : themes.themeList)
            if (e.name == shown)
                expected = e.themeData;
        // The same theme must reach four places: AppStyle's primary and dark flag, the frame's
        // window colour (the theme's scaffoldBackground), and ColorUtil.
        QCOMPARE(AppStyle::theme().primary, expected.primary);
        QCOMPARE(AppStyle::theme().dark, expected.dark);
        QCOMPARE(app->palette().color(QPalette::Window), expected.scaffoldBackground);
        QCOMPARE(ColorUtil::primaryColor(), expected.primary);
    }

    void changingTheThemeRestylesAtOnce()
    {
        start();
        // One call both restyles and persists the index, as the check on colorThemeIndex shows.
        ThemeWrapper::of<ThemeStateProvider>().changeThemeData(3);
        settle();
        QCOMPARE(AppStyle::theme().primary, QColor::fromRgba(0xFFE74645));
        QCOMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, 0), 3);
        // A stored index outside the list shows the first theme.
        SpUtil::saveData(SpKeys::colorThemeIndex, 12);
        start();
        QCOMPARE(AppStyle::theme().primary, QColor::fromRgba(0xFF1F4E5F));
    }

    // Offscreen screenshots of the nine themes (a confirmation dialog over the page),
    // checked on a few pixels.
    void screenshotsOfTheNineThemes()
    {
        start();
        // mkpath creates the directory if needed; the save result is not checked, and the pixel
        // checks use the in-memory image.
        const QString dir = QStringLiteral(KESTU_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        auto &themes = ThemeWrapper::of<ThemeStateProvider>();
        // The loop covers every entry of themeList, so a theme added to the list is also
        // screenshotted and checked.
        for (int i = 0; i < themes.themeList.size(); ++i) {
            // The theme is applied and settled before the dialog is built, so the dialog is
            // created with the new theme's colours.
            themes.changeThemeData(i);
            settle();
            DialogUtil::showSimpleDialog(app, QStringLiteral("确定删除吗？"), QStringLiteral("提示"));
            settle();
            // value(0) gives nullptr when no route is open, and the QVERIFY catches it.
            DialogRoute *route = DialogRoute::openRoutes().value(0);
            QVERIFY(route);
            // grab() renders the app with its children, so the dialog and its barrier are in the
            // image.
            const QImage shot = app->grab().toImage();
            shot.save(dir + QStringLiteral("/theme_%1.png").arg(i));
            const ThemeData &t = themes.themeList[i].themeData;

            // The page under the barrier: the page colour darkened by the barrier.
            const QColor page = shot.pixelColor(3, 3);
            // The barrier is black, so blending only scales each channel by 1 − alpha. Here alpha
            // is 0x8A/255 ≈ 0.541, so a page channel of 255 becomes int(255 × 0.459 + 0.5) = 117.
            // The tolerance of 2 allows for rounding.
            const QColor barrier = QColor::fromRgba(0x8A000000);
            const double a = barrier.alphaF();
            auto blend = [a](int c) { return int(c * (1 - a) + 0.5); };
            QVERIFY2(qAbs(page.red() - blend(t.scaffoldBackground.red())) <= 2, qPrintable(QString::number(i)));
            QVERIFY(qAbs(page.blue() - blend(t.scaffoldBackground.blue())) <= 2);

            // Inside the panel, away from the text: the dialog background.
            const QRect panel = route->panel()->geometry();
            // The point sits 6 px in from the panel's left edge at mid-height, a spot taken to be
            // free of text, and it must match the dialog background exactly.
            QCOMPARE(shot.pixelColor(panel.left() + 6, panel.center().y()), t.dialogBackground);

            // The confirming button's text is drawn in the theme's secondary colour.
            auto *ok = route->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
            QVERIFY(ok);
            // The button's rectangle is mapped into app coordinates, because the shot is of the
            // app.
            const QRect r(ok->mapTo(app, QPoint(0, 0)), ok->size());
            bool found = false;
            // Scans every pixel of the button until one is exactly the secondary colour, so at
            // least one text pixel must be drawn in that colour with no blending.
            for (int y = r.top(); y <= r.bottom() && !found; ++y)
                for (int x = r.left(); x <= r.right() && !found; ++x)
                    found = shot.pixelColor(x, y) == t.secondary;
            QVERIFY2(found, qPrintable(themes.themeList[i].name));
            // Closed before the next theme, so openRoutes().value(0) then finds the new dialog.
            route->close();
        }
    }

    void fontAndScaleReachAToast_data()
    {
        // family and size are setting indices; an empty expectedFamily means the platform font.
        // Pixel sizes round 14 × scale: 14 × 1.1 = 15.4 → 15 and 14 × 0.9 = 12.6 → 13.
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expectedFamily");
        QTest::addColumn<int>("expectedPixels");
        QTest::newRow("platform font, 1.4") << 0 << 5 << QString() << 20; // 14 × 1.4 = 19.6
        QTest::newRow("default: WenKai, 1.1") << 1 << 2 << QStringLiteral("XiaWuWenKai") << 15;
        QTest::newRow("OPPOSans, 0.9") << 3 << 0 << QStringLiteral("OPPOSans") << 13;
    }
    void fontAndScaleReachAToast()
    {
        QFETCH(int, family);
        QFETCH(int, size);
        QFETCH(QString, expectedFamily);
        QFETCH(int, expectedPixels);
        start();
        // Saved on the running frame, so the change must reach it without a rebuild.
        ThemeWrapper::of<GlobalSettingProvider>().saveFontFamily(family);
        ThemeWrapper::of<GlobalSettingProvider>().saveFontSize(size);
        settle();
        // The toast is shown after settle(), so it is built with the new font.
        ToastUtil::showInfo(QStringLiteral("你好"));
        auto *text = ToastUtil::current()->findChild<QLabel *>(QStringLiteral("ToastText"));
        QVERIFY(text);
        QCOMPARE(text->font().pixelSize(), expectedPixels);
        // For the platform font, family() is compared; otherwise the first entry of families() is
        // compared.
        if (expectedFamily.isEmpty())
            QCOMPARE(text->font().family(), QApplication::font().family());
        else
            QCOMPARE(text->font().families().value(0), expectedFamily);
        // The frame's own text takes the same family.
        QCOMPARE(app->font().pixelSize(), expectedPixels);
    }

    void familiesMapToInstalledFonts()
    {
        // Registers the fonts and substitutions, so the family names the settings use resolve to
        // installed families; the checks compare in lower case.
        AppStyle::installFonts();
        QCOMPARE(QFont::substitute(QStringLiteral("XiaWuWenKai")).toLower(), QStringLiteral("lxgw wenkai"));
        QCOMPARE(QFont::substitute(QStringLiteral("RobotoCondensed")).toLower(), QStringLiteral("roboto condensed"));
        QFont roboto(QStringLiteral("Roboto Condensed"));
        // The resolved-family check runs only on machines where that font directory exists.
        if (QDir(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted")).exists())
            QCOMPARE(QFontInfo(roboto).family(), QStringLiteral("Roboto Condensed"));
    }

    void languageIndexChoosesTheTexts_data()
    {
        // index is the stored languageIndex and tab1 the expected first tab label; index 3 expects
        // English.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("tab1");
        QTest::newRow("English") << 1 << QStringLiteral("Things");
        QTest::newRow("Simplified Chinese") << 2 << QStringLiteral("清单");
        QTest::newRow("Traditional Chinese shows English") << 3 << QStringLiteral("Things");
    }
    void languageIndexChoosesTheTexts()
    {
        QFETCH(int, index);
        QFETCH(QString, tab1);
        // Stored before start(), so the frame picks the language when it is constructed.
        SpUtil::saveData(SpKeys::languageIndex, index);
        start();
        QCOMPARE(S::of(app).pageIndex1(), tab1);
        // The window title stays the same in every language.
        QCOMPARE(app->windowTitle(), QStringLiteral("Kestu"));
    }

    // A shown screen takes the colours of a theme switched under it at once, without
    // being built again (what it holds stays).
    void shownScreenTakesANewTheme_data()
    {
        // finished lists the onboarding keys marked done before start(), which decides the home
        // screen: none gives page 1, the first three give the theme chooser, and all four give
        // sign-in. piece is the object name that is checked; alpha 0x66 = 102 and 0x4D = 77 out of
        // 255.
        QTest::addColumn<QStringList>("finished");
        QTest::addColumn<QString>("piece");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        const QStringList none;
        const QStringList intro{SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34};
        const QStringList all = intro + QStringList{SpKeys::welcomePage44};
        // Titles in the text colour; the onboarding text in the body text colour at an
        // alpha of 40 %, the sign-in subtitle at 30 %.
        QTest::newRow("onboarding page 1, title") << none << "WelcomeTitle" << QRgb(0xFF000000) << QRgb(0xFFFFFFFF);
        QTest::newRow("onboarding page 1, text") << none << "WelcomeText" << QRgb(0x66000000) << QRgb(0x66FFFFFF);
        QTest::newRow("theme chooser, title") << intro << "WelcomeTitle" << QRgb(0xFF000000) << QRgb(0xFFFFFFFF);
        QTest::newRow("sign-in page, subtitle") << all << "LoginSubtitle" << QRgb(0x4D000000) << QRgb(0x4DFFFFFF);
    }
    void shownScreenTakesANewTheme()
    {
        QFETCH(QStringList, finished);
        QFETCH(QString, piece);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        for (const QString &key : finished)
            SpUtil::saveData(key, true);
        // Forced darkness is cleared so brightness follows the portal scheme that this slot
        // drives.
        SystemBrightness::instance().setDarkForTesting(std::nullopt);
        portalScheme(0);
        start();
        // A QPointer would become null if the screen were deleted, and the later pointer
        // comparison shows it was not rebuilt.
        QPointer<QWidget> home = app->homeWidget();
        auto *widget = home->findChild<QWidget *>(piece);
        QVERIFY(widget);
        const auto color = [widget] { return widget->palette().color(QPalette::WindowText); };
        // RGB must match exactly, but alpha may be off by 1, because percentages round: 0.3 × 255
        // = 76.5 can come out as 76 or 77.
        const auto near = [](const QColor &c, QRgb want) {
            return (c.rgba() & 0xFFFFFF) == (want & 0xFFFFFF) && qAbs(c.alpha() - int(qAlpha(want))) <= 1;
        };
        QVERIFY2(near(color(), light), qPrintable(color().name(QColor::HexArgb)));

        portalScheme(1);
        // QTRY retries until the restyle arrives from the event loop, since it is not applied
        // synchronously inside the slot call.
        QTRY_VERIFY2(near(color(), dark), qPrintable(color().name(QColor::HexArgb)));
        QCOMPARE(app->homeWidget(), home.data()); // the same screen, restyled
        QCOMPARE(app->palette().color(QPalette::Window), ThemeStateProvider::darkTheme().palette().color(QPalette::Window));

        portalScheme(0);
        QTRY_VERIFY2(near(color(), light), qPrintable(color().name(QColor::HexArgb)));
    }

    // The device's locale name decides by the script it states; Qt's guess of a script
    // for a region (zh_TW, zh_HK) does not count.
    void localeResolution_data()
    {
        // device is the raw locale string, name the expected locale-name prefix, and tab1 the
        // label shown. A region alone never selects Traditional (zh_TW, zh_HK → zh_CN), while an
        // explicit Hant script gives zh_HK, which shows English.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tab1");
        const QString simplified = QStringLiteral("清单");
        const QString english = QStringLiteral("Things");
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << "zh_CN" << simplified;
        QTest::newRow("zh_TW") << "zh_TW.UTF-8" << "zh_CN" << simplified;
        QTest::newRow("zh_HK") << "zh_HK.UTF-8" << "zh_CN" << simplified;
        QTest::newRow("zh_Hant_TW") << "zh_Hant_TW.UTF-8" << "zh_HK" << english;
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK" << "zh_HK" << english;
        QTest::newRow("zh-Hant, no region") << "zh-Hant" << "zh_HK" << english;
        QTest::newRow("zh_Hans_SG") << "zh_Hans_SG.UTF-8" << "zh_CN" << simplified;
        QTest::newRow("zh") << "zh" << "zh_CN" << simplified;
        QTest::newRow("en_US") << "en_US.UTF-8" << "en" << english;
        QTest::newRow("French") << "fr_FR.UTF-8" << "en" << english;
        QTest::newRow("C") << "C.UTF-8" << "en" << english;
        QTest::newRow("none") << "" << "en" << english;
    }
    void localeResolution()
    {
        QFETCH(QString, device);
        QFETCH(QString, name);
        QFETCH(QString, tab1);
        // English is "en" with whatever region Qt gives it.
        QCOMPARE(S::localeName(MyApp::resolveLocale(std::nullopt, device)).left(name.size()), name);
        // A chosen language wins over the device's.
        const QLocale fixed = MyApp::resolveLocale(QLocale(QLocale::Chinese, QLocale::China), device);
        QCOMPARE(S::localeName(fixed), QStringLiteral("zh_CN"));

        // The same through the environment of a running frame.
        for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            qunsetenv(var);
        qputenv("LANG", device.toLocal8Bit());
        QCOMPARE(MyApp::deviceLocaleName(), device);
        start();
        QCOMPARE(S::of(app).currentLocaleName().left(name.size()), name);
        QCOMPARE(S::of(app).pageIndex1(), tab1);
    }

    // LANGUAGE's first entry comes before LC_ALL, which comes before LC_MESSAGES and LANG.
    void deviceLocaleNameOrder()
    {
        // Each step sets a variable of higher priority and must take over. The last shows that an
        // empty first LANGUAGE entry (the leading ':') is skipped and no encoding is appended.
        for (const char *var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            qunsetenv(var);
        qputenv("LANG", "fr_FR.UTF-8");
        QCOMPARE(MyApp::deviceLocaleName(), QStringLiteral("fr_FR.UTF-8"));
        qputenv("LC_MESSAGES", "de_DE.UTF-8");
        QCOMPARE(MyApp::deviceLocaleName(), QStringLiteral("de_DE.UTF-8"));
        qputenv("LC_ALL", "zh_TW.UTF-8");
        QCOMPARE(MyApp::deviceLocaleName(), QStringLiteral("zh_TW.UTF-8"));
        qputenv("LANGUAGE", ":zh_Hant_TW:en");
        QCOMPARE(MyApp::deviceLocaleName(), QStringLiteral("zh_Hant_TW"));
    }
};

QTEST_MAIN(TstMyApp)
#include "tst_my_app.moc"
