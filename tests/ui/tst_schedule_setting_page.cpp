// The calendar's settings page: its sections and rows on a fresh installation, and each
// row writing its key (switch rows store the opposite of the holder's value, choice rows
// the position picked; a dismissed list stores nothing).
#include "test_env.h"

#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/overlay_host.h"
#include "ui/common/setting_row.h"
#include "ui/common/switch_button.h"
#include "ui/schedule/schedule_setting_page.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/page_util.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <memory>

// Each test starts from a new settings environment and a 900x700 window registered as the overlay
// host, so pages opened with PageUtil::openPage appear over it as dialog routes. Cleanup takes
// everything down again in reverse order.
class TstScheduleSettingPage : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and reset last in cleanup, after the routes and the window are gone, so a
    // key written by one data row never carries over into the next.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> window;

    // Returns the newest open route. QList::value gives nullptr when no route is open, so callers
    // use it only after a click that opened one.
    static DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    // Opens a new settings page as a dialog route over the window and waits until it shows.
    ScheduleSettingPage *open()
    {
        auto *page = new ScheduleSettingPage;
        PageUtil::openPage(window.get(), page);
        // QTRY_VERIFY returns from the function it sits in when it fails, and that function has to
        // return void, so the wait is wrapped in a lambda instead of placed directly in this
        // pointer-returning helper.
        [&] { QTRY_VERIFY(page->isVisible()); }();
        return page;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // The holders are reset after the settings load, so no holder state from an earlier test
        // survives into this one.
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        // Dialog routes draw over this window. Cleanup sets the host back to nullptr once the
        // window is destroyed.
        OverlayHost::set(window.get());
        window->show();
        // Clicks sent before the window is exposed can be lost, so each test starts only once it
        // is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Routes are closed before their host window is destroyed.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        OverlayHost::set(nullptr);
        // Lets deferred deletions from the closed routes and the window run before the holders and
        // the environment are torn down.
        QCoreApplication::processEvents();
        ThemeWrapper::resetForTesting();
        env.reset();
    }

    void freshPage()
    {
        // On a fresh installation the page opened through openPage is a dialog, so it has no back
        // arrow. It holds two sections and seven rows in a fixed order with their default values.
        auto *page = open();
        QCOMPARE(page->title(), QStringLiteral("日程设置"));
        QVERIFY(!page->backButton()->isVisible());
        QStringList sections;
        for (auto *l : page->findChildren<QLabel *>(QStringLiteral("SettingSectionTitle")))
            sections << l->text();
        QCOMPARE(sections, (QStringList{QStringLiteral("事件列表显示"), QStringLiteral("日历显示")}));
        QStringList rows;
        // Each row is reduced to "text=value". A switch row gives 1 or 0 from its switch and any
        // other row gives its value label's text, so the lunar row reads "…=1" and the order row
        // reads its chosen order.
        for (auto *r : page->list()->rows())
            rows << r->options().text + QLatin1Char('=')
                    + (r->switchButton() ? QString::number(r->switchButton()->isChecked()) : r->valueLabel()->text());
        QCOMPARE(rows, (QStringList{QStringLiteral("事件排序方式=按时间顺序"), QStringLiteral("重要事件置顶=1"),
                                    QStringLiteral("显示已完成事件=1"), QStringLiteral("显示后续重复事件=1"),
                                    QStringLiteral("显示重要程度颜色=1"), QStringLiteral("显示农历=1"),
                                    QStringLiteral("一周起始于=周日")}));
    }

    void rowsWriteTheirKeys_data()
    {
        QTest::addColumn<QString>("row");
        // The choose column selects the action. A value of 0 or more taps SelectionRowN in the
        // opened list, -1 opens the list and dismisses it with Esc, -2 clicks the row body at
        // x=20, and -3 clicks the switch itself.
        QTest::addColumn<int>("choose"); // switch rows: -2 a click on the row, -3 on its switch; -1 dismissed
        QTest::addColumn<QString>("key");
        // For switch rows a stored value of 0 means false: every switch starts on, so one click
        // must store false.
        QTest::addColumn<int>("stored"); // -1: nothing stored
        QTest::addColumn<QString>("shown");
        QTest::newRow("order: by adding") << "事件排序方式" << 0 << "schedule_order_type" << 0 << "按添加顺序";
        QTest::newRow("order: dismissed") << "事件排序方式" << -1 << "schedule_order_type" << -1 << "按时间顺序";
        QTest::newRow("week starts Monday") << "一周起始于" << 1 << "schedule_start_from" << 1 << "周一";
        QTest::newRow("week start dismissed") << "一周起始于" << -1 << "schedule_start_from" << -1 << "周日";
        // The switch rows alternate between -2 and -3, so the table covers both the row body and
        // the switch.
        QTest::newRow("important first") << "重要事件置顶" << -2 << "schedule_important_top" << 0 << "0";
        QTest::newRow("completed, on the switch") << "显示已完成事件" << -3 << "schedule_show_complete" << 0 << "0";
        QTest::newRow("repeat occurrences") << "显示后续重复事件" << -2 << "schedule_show_repeat" << 0 << "0";
        QTest::newRow("importance colour") << "显示重要程度颜色" << -3 << "schedule_show_important_color" << 0 << "0";
        QTest::newRow("lunar") << "显示农历" << -2 << "schedule_show_lunar" << 0 << "0";
    }
    void rowsWriteTheirKeys()
    {
        QFETCH(QString, row);
        QFETCH(int, choose);
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        auto *page = open();
        SettingRow *r = page->list()->row(row);
        QVERIFY(r);
        if (choose == -3) {
            QTest::mouseClick(r->switchButton(), Qt::LeftButton);
        } else if (choose == -2) {
            // Clicking at x=20 and half the row's height lands on the row itself rather than on
            // its switch.
            QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(20, r->height() / 2));
        } else {
            QTest::mouseClick(r, Qt::LeftButton);
            // Tapping a choice row opens its selection list as a second route on top of the page.
            QCOMPARE(DialogRoute::openRoutes().size(), 2);
            if (choose < 0) {
                QTest::keyClick(top(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow%1").arg(choose)),
                                  Qt::LeftButton);
            }
            QCOMPARE(DialogRoute::openRoutes().size(), 1); // the list closes, the page stays
        }
        // Each check matches its kind of row. A dismissed list must leave the key absent. For a
        // switch row, choose < 0 can only mean -2 or -3 here, because -1 always pairs with stored
        // -1, so the key is read as a bool. A list stores the position it picked as an int. The
        // defaults (true, -1) cannot pass as the expected value by accident.
        if (stored < 0) {
            QVERIFY(!SpUtil::contains(key));
        } else if (choose < 0) {
            QCOMPARE(SpUtil::getData<bool>(key, true), bool(stored));
        } else {
            QCOMPARE(SpUtil::getData<int>(key, -1), stored);
        }
        QCOMPARE(r->switchButton() ? QString::number(r->switchButton()->isChecked()) : r->valueLabel()->text(), shown);
        // A second click flips a switch back.
        if (choose <= -2) {
            QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(20, r->height() / 2));
            QCOMPARE(SpUtil::getData<bool>(key, false), true);
        }
    }

    // The holder follows at once, so the calendar and the date dialogs do too.
    void holderFollows()
    {
        // Picking position 1 for the week start must set the holder field to 1 at once. A row
        // click at (20,20) must clear the repeat flag with no wait, as the calls carry no QTRY.
        auto *page = open();
        QTest::mouseClick(page->list()->row(QStringLiteral("一周起始于")), Qt::LeftButton);
        QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow1")), Qt::LeftButton);
        QCOMPARE(ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleStartFrom, 1);
        QTest::mouseClick(page->list()->row(QStringLiteral("显示后续重复事件")), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleShowRepeat);
    }
};

QTEST_MAIN(TstScheduleSettingPage)
#include "tst_schedule_setting_page.moc"
