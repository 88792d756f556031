// Onboarding pages 1 to 4: the walk through the introduction pages, the theme grid's
// columns, its painted miniatures and the tap that applies a theme.
#include "test_env.h"

#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"
#include "ui/app/app_style.h"
#include "ui/app/my_app.h"
#include "ui/welcome/theme_example_widget.h"
#include "ui/welcome/welcome_intro_page.h"
#include "ui/welcome/welcome_page4.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/system_brightness.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <memory>

class TstWelcomePages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> window;
    MyApp *app = nullptr;

    // Destroys the previous window, and with it the MyApp child, before resetting the theme state,
    // then builds a fresh app at the given size. app is owned by window and is never deleted
    // directly.
    void start(int width, int height = 700)
    {
        window.reset();
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The height is kept. MyApp is sized by hand rather than by a layout, so it is resized along
    // with the window; processing events lets the grid react to the new width.
    void resizeTo(int width)
    {
        window->resize(width, window->height());
        app->resize(window->size());
        QCoreApplication::processEvents();
    }
    // Two passes, so events posted while the first pass ran, such as a page switch, are handled
    // too.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Returns null when the home widget is not page 4. tile then returns nullptr for that case and
    // for an index outside the tiles list.
    WelcomePage4 *page4() const { return qobject_cast<WelcomePage4 *>(app->homeWidget()); }
    ThemeExampleWidget *tile(int index) const
    {
        return page4() ? page4()->grid()->tiles().value(index) : nullptr;
    }
    // Marks pages 1 to 3 as seen, so MyApp starts directly on page 4.
    void finishIntroPages()
    {
        for (auto key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34})
            SpUtil::saveData(key, true);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Forces a light system appearance for each test; cleanup restores the real value with
        // nullopt.
        SystemBrightness::instance().setDarkForTesting(false);
    }
    void cleanup()
    {
        // Closes dialogs left open by a test before their window and the environment are
        // destroyed.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        ThemeWrapper::resetForTesting();
        SystemBrightness::instance().setDarkForTesting(std::nullopt);
        env.reset();
    }

    void firstStartWalksThePages()
    {
        start(720);
        const QList<QPair<MyApp::Home, QString>> intro{
            {MyApp::Home::Welcome1, QStringLiteral("待办、备忘")},
            {MyApp::Home::Welcome2, QStringLiteral("习惯养成")},
            {MyApp::Home::Welcome3, QStringLiteral("人生计划")},
        };
        // The flags saved after each intro page, in the same order as the pages.
        const QStringList keys{SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34};
        for (int i = 0; i < intro.size(); ++i) {
            QCOMPARE(app->home(), intro[i].first);
            auto *page = qobject_cast<WelcomeIntroPage *>(app->homeWidget());
            QVERIFY(page);
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("WelcomeTitle"))->text(), intro[i].second);
            // Three quarters of the window, at most 256.
            QCOMPARE(page->findChild<QWidget *>(QStringLiteral("WelcomePicture"))->width(), 256);
            QTest::mouseClick(page->nextButton(), Qt::LeftButton);
            settle();
            // The Next click saves the page's flag, as well as moving on to the next page.
            QVERIFY(SpUtil::getData<bool>(keys[i], false));
        }
        QCOMPARE(app->home(), MyApp::Home::Welcome4);
        QVERIFY(page4());
        QCOMPARE(page4()->findChild<QLabel *>(QStringLiteral("WelcomeTitle"))->text(),
                 QStringLiteral("选择您喜欢的主题色"));
        QCOMPARE(page4()->grid()->columns(), 4);

        // Signed out: the sign-in page follows page 4.
        QTest::mouseClick(tile(2), Qt::LeftButton, {}, tile(2)->miniatureRect().center());
        settle();
        QCOMPARE(app->home(), MyApp::Home::Login);
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage44, false));
    }

    void narrowWindowPicture()
    {
        start(300);
        auto *page = qobject_cast<WelcomeIntroPage *>(app->homeWidget());
        QVERIFY(page);
        // At 300 px wide, 300 × 3/4 = 225, which is below the 256 cap.
        QCOMPARE(page->pictureSide(), 225);
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("WelcomePicture"))->width(), 225);
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // 900 px is the first width with 5 columns, and 899 still gives 4. A width too small for
        // one column still yields 1 column.
        QTest::newRow("720") << 720 << 4;
        QTest::newRow("900") << 900 << 5;
        QTest::newRow("899") << 899 << 4;
        QTest::newRow("narrower than one column") << 150 << 1;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        finishIntroPages();
        start(width);
        QVERIFY(page4());
        QCOMPARE(page4()->grid()->columns(), columns);
        // Nine themes in list order; cells in rows, width : height = 0.9.
        const auto &tiles = page4()->grid()->tiles();
        const auto &themes = ThemeWrapper::of<ThemeStateProvider>();
        QCOMPARE(tiles.size(), themes.themeList.size());
        const int gridWidth = page4()->grid()->width();
        for (int i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i]->index(), i);
            const QRect g = tiles[i]->geometry();
            // Each cell is the grid width divided by the column count, give or take 1 px for
            // rounding.
            QVERIFY2(qAbs(g.width() - gridWidth / double(columns)) <= 1, qPrintable(QString::number(g.width())));
            QVERIFY(qAbs(g.width() / double(g.height()) - 0.9) < 0.02);
            // Tile i sits in row i / columns. With 4 columns, tile 5 is in row 1, so its top is
            // about one cell height (width / 0.9) down, within 2 px.
            QVERIFY(qAbs(g.top() - (i / columns) * g.width() / 0.9) <= 2);
        }
        // The grid scrolls; its height holds every row.
        const int rows = (int(tiles.size()) + columns - 1) / columns;
        // Allows 1 px of rounding per row, so the grid must be at least three cell heights minus 3
        // px tall.
        QVERIFY(page4()->grid()->height() >= int(rows * tiles[0]->width() / 0.9) - rows);
    }

    void columnsFollowTheWindow()
    {
        finishIntroPages();
        start(720);
        QCOMPARE(page4()->grid()->columns(), 4);
        resizeTo(900);
        QCOMPARE(page4()->grid()->columns(), 5);
        resizeTo(720);
        QCOMPARE(page4()->grid()->columns(), 4);
    }

    void miniaturesArePaintedInTheirTheme_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("green") << 1;
        QTest::newRow("dark") << ThemeStateProvider::kDarkIndex;
        QTest::newRow("last") << 8;
    }
    void miniaturesArePaintedInTheirTheme()
    {
        QFETCH(int, index);
        finishIntroPages();
        start(900);
        ThemeExampleWidget *t = tile(index);
        QVERIFY(t);
        const ThemeData &data = ThemeWrapper::of<ThemeStateProvider>().themeList[index].themeData;
        const QImage image = t->grab().toImage();
        const QRect band = t->bandRect();
        const QRect mini = t->miniatureRect();
        // The band, right of its white bar; the lower part, right of its text lines.
        const QPoint inBand(band.right() - 4, band.center().y());
        const QPoint inLower(mini.right() - 4, (band.bottom() + mini.bottom()) / 2);
        QCOMPARE(QColor(image.pixel(inBand)), QColor(data.primary.rgb()));
        QCOMPARE(QColor(image.pixel(inLower)), QColor(data.cardColor.rgb()));
        // The white bar at 70 % over the primary colour.
        const QColor bar(image.pixel(band.left() + 20, band.center().y()));
        QVERIFY(bar != QColor(data.primary.rgb()));
        QVERIFY(bar.lightness() > QColor(data.primary.rgb()).lightness());
    }

    void tapAppliesTheTheme_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("tapped");
        QTest::newRow("another theme") << 0 << 3;
        // A stored value of 0 writes nothing, because the if below skips it, so the first row
        // relies on the default index.
        QTest::newRow("the theme already chosen") << 5 << 5;
    }
    void tapAppliesTheTheme()
    {
        QFETCH(int, stored);
        QFETCH(int, tapped);
        finishIntroPages();
        // A stored user id makes page 4 lead to Welcome7, unlike the signed-out walk, which ends
        // on Login.
        SpUtil::saveData(SpKeys::userId, 1024);
        if (stored)
            SpUtil::saveData(SpKeys::colorThemeIndex, stored);
        start(720);
        const int before = ThemeWrapper::of<ThemeStateProvider>().themeIndex;
        QCOMPARE(before, stored);
        if (stored == tapped)
            SpUtil::saveData(SpKeys::colorThemeIndex, -1); // shows the write happens again
        ThemeExampleWidget *t = tile(tapped);
        QTest::mouseClick(t, Qt::LeftButton, {}, t->miniatureRect().center());
        // The theme index changes during the click itself, while the stored values are only
        // checked after events settle.
        QCOMPARE(ThemeWrapper::of<ThemeStateProvider>().themeIndex, tapped);
        QVERIFY(ThemeWrapper::of<WelcomeProvider>().page4);
        settle();
        QCOMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, 0), tapped);
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage44, false));
        // The next page is drawn in the chosen theme.
        QCOMPARE(app->home(), MyApp::Home::Welcome7);
        QCOMPARE(AppStyle::theme().primary,
                 ThemeWrapper::of<ThemeStateProvider>().themeList[tapped].themeData.primary);
    }

    void tappingTheNameDoesNothing()
    {
        finishIntroPages();
        start(720);
        ThemeExampleWidget *t = tile(4);
        // Clicking the name area is not a tap: the theme stays at index 0, the page-4 flag stays
        // unset and the page does not change.
        QTest::mouseClick(t, Qt::LeftButton, {}, t->nameRect().center());
        settle();
        QCOMPARE(ThemeWrapper::of<ThemeStateProvider>().themeIndex, 0);
        QVERIFY(!ThemeWrapper::of<WelcomeProvider>().page4);
        QCOMPARE(app->home(), MyApp::Home::Welcome4);
        // A press on the miniature released on the name is no tap either.
        QTest::mousePress(t, Qt::LeftButton, {}, t->miniatureRect().center());
        QTest::mouseRelease(t, Qt::LeftButton, {}, t->nameRect().center());
        settle();
        QCOMPARE(app->home(), MyApp::Home::Welcome4);
    }
};

QTEST_MAIN(TstWelcomePages)
#include "tst_welcome_pages.moc"
