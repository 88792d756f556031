// The shared screen pieces: group bars, the empty state, the layout shorthands and the
// drawn icons.
#include "shown_checks.h"
#include "test_env.h"
#include "ui/app/app_style.h"

#include "provider/theme_wrapper.h"
#include "ui/common/empty_widget.h"
#include "ui/common/extension_widget.h"
#include "ui/common/group_title_bar_widget.h"
#include "ui/common/svg_icon.h"
#include "utils/color_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmapCache>
#include <QTest>
#include <memory>

// Each test gets a fresh environment in init. cleanup destroys the window first, so the pieces are
// gone before the theme state and the environment are reset.
class TstCommonPieces : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> window;

    // Replaces any earlier window, and the piece becomes owned by the new window's layout. A
    // QVERIFY failure returns only from this helper, not from the calling test.
    void showInWindow(QWidget *piece, QSize size = QSize(800, 600))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *box = new QVBoxLayout(window.get());
        box->addWidget(piece);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
    }
    void cleanup()
    {
        window.reset();
        ThemeWrapper::resetForTesting();
        env.reset();
    }

    // A drawn icon asked for again is the one drawn for exactly that request: two requests
    // that differ in one thing get different pictures, each as a fresh drawing gives it.
    void iconsDrawnOnceEach_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // "material|name|#aarrggbb|size|dpr" or "asset|path|size|dpr"
        QTest::newRow("name") << "material|add|#ff1f4e5f|24|1" << "material|check|#ff1f4e5f|24|1";
        QTest::newRow("colour") << "material|add|#ff1f4e5f|24|1" << "material|add|#ffffffff|24|1";
        QTest::newRow("alpha") << "material|add|#ffffffff|24|1" << "material|add|#61ffffff|24|1";
        QTest::newRow("size") << "material|add|#ff1f4e5f|24|1" << "material|add|#ff1f4e5f|22|1";
        QTest::newRow("pixel ratio") << "material|add|#ff1f4e5f|24|1" << "material|add|#ff1f4e5f|24|2";
        QTest::newRow("picture size") << "asset|assets/icons/ic_empty.svg|256|1" << "asset|assets/icons/ic_empty.svg|128|1";
        QTest::newRow("picture") << "asset|assets/icons/ic_empty.svg|64|1" << "asset|assets/icons/ic_back.svg|64|1";
    }
    void iconsDrawnOnceEach()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // Turns a request string into a SvgIcon call. For example, "material|add|#ff1f4e5f|24|1"
        // becomes material("add", that colour, 24, 1.0). An asset request uses its one size number
        // for both width and height.
        const auto draw = [](const QString &request) {
            const QStringList p = request.split(QLatin1Char('|'));
            if (p.at(0) == QLatin1String("material"))
                return SvgIcon::material(p.at(1), QColor::fromString(p.at(2)), p.at(3).toInt(), p.at(4).toDouble())
                    .toImage();
            return SvgIcon::asset(p.at(1), QSize(p.at(2).toInt(), p.at(2).toInt()), p.at(3).toDouble()).toImage();
        };
        // Clearing the pixmap cache here and again below separates the repeated draw `again` from
        // the truly fresh draws freshA and freshB.
        QPixmapCache::clear();
        const QImage a = draw(first);
        const QImage b = draw(second);
        const QImage again = draw(first);
        QPixmapCache::clear();
        const QImage freshB = draw(second);
        const QImage freshA = draw(first);
        QVERIFY(!a.isNull() && !b.isNull());
        // a != b shows that the changed field affects the result. again == freshA shows that
        // drawing `second` did not replace what `first` returns.
        QVERIFY(a != b);
        QCOMPARE(b, freshB);
        QCOMPARE(a, freshA);
        QCOMPARE(again, freshA);
    }

    void groupBar_data()
    {
        QTest::addColumn<bool>("withLabelAction");
        QTest::addColumn<bool>("open");
        QTest::newRow("label, open") << true << true;
        QTest::newRow("label text without action, closed") << false << false;
    }
    void groupBar()
    {
        QFETCH(bool, withLabelAction);
        QFETCH(bool, open);
        int taps = 0, labelTaps = 0;
        GroupTitleBarWidget::Options o;
        // The title contains markup, and the check below requires it to be shown as plain text
        // rather than rendered bold.
        o.title = QStringLiteral("<b>已过期</b>");
        o.count = 12;
        o.isExpanded = open;
        o.labelText = QStringLiteral("移到今天");
        if (withLabelAction)
            o.labelAction = [&] { ++labelTaps; };
        o.onTap = [&] { ++taps; };
        auto *bar = new GroupTitleBarWidget(o);
        showInWindow(bar);
        // Titles are plain text.
        QCOMPARE(bar->titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("12"));
        QCOMPARE(bar->arrowName(), open ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left"));
        // The label widget exists only when an action is set. With label text alone, the text must
        // not appear anywhere in the bar.
        QCOMPARE(bar->labelWidget() != nullptr, withLabelAction);
        bool labelTextShown = false;
        for (auto *l : bar->findChildren<QLabel *>())
            labelTextShown |= l->text() == QStringLiteral("移到今天");
        QCOMPARE(labelTextShown, withLabelAction);

        // A click at the bar's centre must count as exactly one bar tap.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        QCOMPARE(taps, 1);
        if (withLabelAction) {
            QWidget *label = bar->labelWidget();
            // The label's fill has corners rounded by 4: its corner shows the bar.
            auto *box = label->findChild<QWidget *>(QStringLiteral("Container"));
            QVERIFY(box);
            const QImage shot = bar->grab().toImage();
            const QPoint origin = box->mapTo(bar, QPoint(0, 0));
            const QColor primary = AppStyle::theme().primary;
            // The top edge midpoint, one pixel down, must be the primary fill. The top-left corner
            // pixel must differ because of the rounding.
            QCOMPARE(shot.pixelColor(origin + QPoint(box->width() / 2, 1)).rgb(), primary.rgb());
            QVERIFY(shot.pixelColor(origin).rgb() != primary.rgb());
            QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
            QCOMPARE(labelTaps, 1);
            QCOMPARE(taps, 1); // the label's tap is not the bar's
        }
    }

    // A bar on screen across a theme switch: its label's fill and text take the new colours.
    void groupBarFollowsTheme()
    {
        // Theme, font family and scale are saved so they can be restored before the comparisons. A
        // failing compare then does not leave the switched theme in place for later tests.
        const ThemeData before = AppStyle::theme();
        const QString family = AppStyle::fontFamily();
        const double scale = AppStyle::textScale();
        AppStyle::set(ThemeStateProvider::lightTheme(0xFF1F4E5F, 0xFF8FA7AF, 0xFFFF719A), family, scale);
        GroupTitleBarWidget::Options o;
        o.title = QStringLiteral("已完成");
        o.labelText = QStringLiteral("全部删除");
        o.labelAction = [] {};
        auto *bar = new GroupTitleBarWidget(o);
        showInWindow(bar);
        const ThemeData next = ThemeStateProvider::lightTheme(0xFFFFC14D, 0xFF348996, 0xFFFF4D4D);
        // The theme changes after the bar is already shown, so the grab checks the repainted
        // colours and not the style at construction.
        AppStyle::set(next, family, scale);
        QWidget *box = bar->labelWidget()->findChild<QWidget *>(QStringLiteral("Container"));
        auto *text = bar->findChild<QLabel *>(QStringLiteral("GroupLabelText"));
        QVERIFY(box && text);
        const QImage shot = bar->grab().toImage();
        const QPoint origin = box->mapTo(bar, QPoint(0, 0));
        const QColor fill = shot.pixelColor(origin + QPoint(box->width() / 2, 1));
        // The ink is sampled inside the text label's rectangle, mapped into bar coordinates, with
        // the sampled fill passed as the background.
        const QColor ink = shown::ink(shot, QRect(text->mapTo(bar, QPoint(0, 0)), text->size()), fill);
        AppStyle::set(before, family, scale);
        QCOMPARE(fill.rgb(), next.primary.rgb());
        // The expected text colour is the foreground that ColorUtil picks for the new primary
        // colour.
        QVERIFY2(shown::drawnIn(ink, ColorUtil::getFgColor(next.primary), fill), qPrintable(ink.name()));
    }

    void emptyState_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<bool>("inDialog");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<int>("space");
        // Only the wide window gets a top space of 150; the narrow window and the dialog get 100.
        // The unknown value 7 falls back to the neutral picture at 256x256.
        QTest::newRow("neutral, wide window") << 0 << false << QSize(1200, 900) << "assets/icons/ic_empty.svg"
                                              << QSize(256, 256) << 150;
        QTest::newRow("male, narrow") << 1 << false << QSize(400, 600) << "assets/icons/ic_empty_male.svg"
                                      << QSize(240, 160) << 100;
        QTest::newRow("female, in a dialog") << 2 << true << QSize(500, 600) << "assets/icons/ic_empty_female.svg"
                                             << QSize(256, 200) << 100;
        QTest::newRow("unknown value") << 7 << false << QSize(800, 600) << "assets/icons/ic_empty.svg"
                                       << QSize(256, 256) << 100;
    }
    void emptyState()
    {
        QFETCH(int, sex);
        QFETCH(bool, inDialog);
        QFETCH(QSize, window);
        QFETCH(QString, picture);
        QFETCH(QSize, pictureSize);
        QFETCH(int, space);
        // Saved before the widget is built, so the widget can read the choice during construction.
        SpUtil::saveData(SpKeys::welcomeSelectedSex, sex);
        auto *empty = new EmptyWidget(QStringLiteral("暂无待办事件"), inDialog);
        showInWindow(empty, window);
        QCOMPARE(empty->picturePath(), picture);
        QCOMPARE(empty->pictureSize(), pictureSize);
        QCOMPARE(empty->topSpace(), space);
        QCOMPARE(empty->textLabel()->text(), QStringLiteral("暂无待办事件"));
        // The picture must actually have loaded, not just been named.
        QVERIFY(!empty->pictureLabel()->pixmap().isNull());
    }

    void shorthands()
    {
        auto *piece = new QLabel(QStringLiteral("x"));
        int taps = 0;
        // The label is wrapped in padding and then in a tap wrapper. The margins are checked on
        // the layout of the label's parent, which is the padding wrapper.
        QWidget *tappable = ExtensionWidget::onTap(ExtensionWidget::paddingExtension(piece, QMargins(4, 5, 6, 7)),
                                                   [&] { ++taps; });
        auto *host = new QWidget;
        auto *row = new QHBoxLayout(host);
        auto *fixed = new QLabel(QStringLiteral("fixed"));
        // With the condition false, `fixed` is added with stretch 0. The flex wrapper gets stretch
        // 1 and so takes the leftover width, which the width check below relies on.
        ExtensionWidget::flexConditionExtension(row, fixed, false);
        ExtensionWidget::flexExtension(row, tappable);
        showInWindow(host);
        QCOMPARE(piece->parentWidget()->layout()->contentsMargins(), QMargins(4, 5, 6, 7));
        QCOMPARE(row->stretch(0), 0);
        QCOMPARE(row->stretch(1), 1);
        QVERIFY(tappable->width() > fixed->width());
        // One click at the centre of the wrapper must fire the tap callback exactly once.
        QTest::mouseClick(tappable, Qt::LeftButton, {}, tappable->rect().center());
        QCOMPARE(taps, 1);
    }
};

QTEST_MAIN(TstCommonPieces)
#include "tst_common_widgets.moc"
