// The calendar picker, its dialog cells, and the single-date and range dialogs.
#include "test_env.h"

#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/overlay_host.h"
#include "ui/common/calendar_picker.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_cell_widget.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <ctime>
#include <memory>
#include <optional>

using View = CalendarPicker::View;

namespace {

// The pinned "now" for every test: 2024-05-01, 09:50.
const QDateTime kNow(QDate(2024, 5, 1), QTime(9, 50));

// Sets the process time zone and makes the C runtime read it again.
void setTz(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

} // namespace

class TstDatePickers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> window;
    // Every date the single-date callback delivered, in order.
    QList<QDate> picked;
    // Entries are written from inside the callbacks, so tests can check whether the dialog had
    // already closed when the callback ran.
    QStringList log; // the order of events around a dialog's end

    // On an empty list, value(-1) returns a null pointer, so this yields null when no dialog is
    // open.
    DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    CalendarPicker *topPicker() { return top() ? top()->findChild<CalendarPicker *>() : nullptr; }
    // Clicks the centre of the date's cell in the grid. A null rectangle means the date has no
    // cell in the current view, and the check fails with the date in ISO form.
    static void click(CalendarPicker *p, const QDate &date)
    {
        const QRect r = p->cellRect(date);
        QVERIFY2(!r.isNull(), qPrintable(date.toString(Qt::ISODate)));
        QTest::mouseClick(p->grid(), Qt::LeftButton, {}, r.center());
    }
    // Point (3, 3) of the route is outside the dialog's content, so the click counts as dismissing
    // it.
    static void clickOutside(DialogRoute *route) { QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3)); }
    QFuture<void> openSingle(bool nav, View view, const QDate &selected, std::optional<int> weekStart = std::nullopt)
    {
        // The callback logs whether any route is still open at the moment it runs, then records
        // the date.
        return DialogUtil::showDateSelectDialog(
            window.get(), nav, view, selected,
            [this](const QDate &d) {
                log << QStringLiteral("picked, dialog %1").arg(DialogRoute::openRoutes().isEmpty() ? "gone" : "open");
                picked << d;
            },
            selected, weekStart);
    }

private slots:
    // The time zone is set once for the whole run, since no test changes it.
    void initTestCase() { setTz("Asia/Shanghai"); }
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        ThemeWrapper::resetForTesting();
        Clock::setNowForTesting([] { return kNow; });
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        OverlayHost::set(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        picked.clear();
        log.clear();
    }
    void cleanup()
    {
        // Open dialogs are closed while their window still exists, and the real clock is restored
        // before the next test.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        Clock::setNowForTesting({});
        ThemeWrapper::resetForTesting();
        env.reset();
    }

    // ---- the picker on its own

    void bounds()
    {
        CalendarPicker p;
        p.resize(420, 340);
        p.setSelectionMode(CalendarPicker::SelectionMode::Single);
        QSignalSpy changed(&p, &CalendarPicker::selectionChanged);

        p.setDisplayDate(QDate(1970, 1, 20));
        QVERIFY(!p.backButton()->isEnabled());
        QVERIFY(p.forwardButton()->isEnabled());
        // Stepping back at the lower bound leaves the header on January 1970.
        p.backward();
        QCOMPARE(p.headerText(), QStringLiteral("1970年1月"));
        // A date before the range is ignored, and no selectionChanged is emitted.
        p.activate(QDate(1969, 12, 31));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!p.isCellEnabled(QDate(1969, 12, 31)));

        p.setDisplayDate(QDate(2038, 1, 15));
        QVERIFY(!p.forwardButton()->isEnabled());
        QVERIFY(p.backButton()->isEnabled());
        QVERIFY(p.isCellEnabled(QDate(2038, 1, 1)));
        QVERIFY(!p.isCellEnabled(QDate(2038, 1, 2)));
        // A disabled cell ignores clicks; the enabled cell on the bound itself selects and emits
        // once.
        click(&p, QDate(2038, 1, 2));
        QCOMPARE(changed.size(), 0);
        click(&p, QDate(2038, 1, 1));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(p.selectedDate(), QDate(2038, 1, 1));

        // The year view of 2038 offers January only.
        p.setView(View::Year);
        QList<QDate> offered;
        for (const QDate &d : p.cellDates())
            if (p.isCellEnabled(d))
                offered << d;
        QCOMPARE(offered, QList<QDate>{QDate(2038, 1, 1)});
        QVERIFY(!p.forwardButton()->isEnabled());

        // A display date outside opens at the nearest end.
        p.setView(View::Month);
        // A display date outside the range is clamped to the nearest bound: 1960 opens on
        // 1970-01-01, and 2050 opens on January 2038.
        p.setDisplayDate(QDate(1960, 6, 1));
        QCOMPARE(p.displayDate(), QDate(1970, 1, 1));
        p.setDisplayDate(QDate(2050, 6, 1));
        QCOMPARE(p.headerText(), QStringLiteral("2038年1月"));
    }

    // Each header click climbs one level: Month, Year, Decade, Century. A click at Century changes
    // nothing, so viewChanged fires exactly three times.
    void navigationClimbsAndDescends()
    {
        CalendarPicker p;
        p.resize(420, 340);
        p.setDisplayDate(QDate(2024, 3, 15));
        QSignalSpy views(&p, &CalendarPicker::viewChanged);
        QCOMPARE(p.backButton()->toolTip(), QStringLiteral("上个月"));
        p.headerButton()->click();
        QCOMPARE(p.view(), View::Year);
        QCOMPARE(p.headerText(), QStringLiteral("2024"));
        p.headerButton()->click();
        QCOMPARE(p.headerText(), QStringLiteral("2020 - 2029"));
        // The decade view has one cell per year, 2020 to 2029.
        QCOMPARE(p.cellDates().size(), 10);
        p.headerButton()->click();
        QCOMPARE(p.view(), View::Century);
        QCOMPARE(p.headerText(), QStringLiteral("2000 - 2099"));
        QCOMPARE(p.forwardButton()->toolTip(), QStringLiteral("下一个世纪"));
        p.headerButton()->click(); // nothing above the century
        QCOMPARE(p.view(), View::Century);
        QCOMPARE(views.size(), 3);

        // Down again: a decade, a year, a month, without picking anything.
        QSignalSpy changed(&p, &CalendarPicker::selectionChanged);
        // In upper views a click descends one level instead of selecting. Century to decade 2010,
        // then year 2012, then July 2012, with no selectionChanged at any step.
        click(&p, QDate(2010, 1, 1));
        QCOMPARE(p.headerText(), QStringLiteral("2010 - 2019"));
        click(&p, QDate(2012, 1, 1));
        click(&p, QDate(2012, 7, 1));
        QCOMPARE(p.view(), View::Month);
        QCOMPARE(p.headerText(), QStringLiteral("2012年7月"));
        QCOMPARE(changed.size(), 0);

        // Without navigation the header stays and an upper cell is picked as it is.
        p.setAllowNavigation(false);
        p.headerButton()->click();
        QCOMPARE(p.view(), View::Month);
    }

    // Range mode: the first activation emits a start with an invalid end; an earlier second date
    // is swapped into start; a third activation starts a new range.
    void rangeSelectionAndKeys()
    {
        CalendarPicker p;
        p.resize(420, 340);
        p.setSelectionMode(CalendarPicker::SelectionMode::Range);
        p.setDisplayDate(QDate(2024, 5, 1));
        QSignalSpy changed(&p, &CalendarPicker::selectionChanged);
        p.activate(QDate(2024, 5, 20));
        QCOMPARE(changed.last().value(0).toDate(), QDate(2024, 5, 20));
        QVERIFY(!changed.last().value(1).toDate().isValid());
        p.activate(QDate(2024, 5, 3)); // kept in order
        QCOMPARE(p.rangeStart(), QDate(2024, 5, 3));
        QCOMPARE(p.rangeEnd(), QDate(2024, 5, 20));
        p.activate(QDate(2024, 5, 9)); // a third click starts again
        QCOMPARE(p.rangeStart(), QDate(2024, 5, 9));
        QVERIFY(!p.rangeEnd().isValid());

        // Keys: arrows move, PageDown turns the month, Enter picks.
        p.setFocus();
        QTest::keyClick(&p, Qt::Key_Down);
        QTest::keyClick(&p, Qt::Key_Right);
        // Focus begins on the last activated date, 9 May. Down adds 7 days, giving 16, and Right
        // adds 1, giving 17.
        QCOMPARE(p.focusDate(), QDate(2024, 5, 17));
        QTest::keyClick(&p, Qt::Key_Return);
        // Return activates the focused date, which completes the range from 9 to 17 May.
        QCOMPARE(p.rangeEnd(), QDate(2024, 5, 17));
        // PageDown and PageUp turn one month each: June, then back through May to April.
        QTest::keyClick(&p, Qt::Key_PageDown);
        QCOMPARE(p.headerText(), QStringLiteral("2024年6月"));
        QTest::keyClick(&p, Qt::Key_PageUp);
        QTest::keyClick(&p, Qt::Key_PageUp);
        QCOMPARE(p.headerText(), QStringLiteral("2024年4月"));
    }

    // ---- the single-date dialog

    void dialogCellsMarkTheSelection()
    {
        const QDate sel(2024, 3, 15);
        openSingle(true, View::Year, sel);
        CalendarPicker *p = topPicker();
        QVERIFY(p);
        auto selectedTexts = [p] {
            QStringList out;
            for (auto *c : p->findChildren<DialogCellWidget *>())
                if (c->isSelected())
                    out << c->text();
            return out;
        };
        QCOMPARE(selectedTexts(), QStringList{QStringLiteral("3月")});
        p->backward(); // March of 2023 is not it
        QCOMPARE(selectedTexts(), QStringList());
        p->forward();
        p->headerButton()->click();
        QCOMPARE(selectedTexts(), QStringList{QStringLiteral("2024")});
        p->headerButton()->click();
        QCOMPARE(selectedTexts(), QStringList{QStringLiteral("2020 - 2029")});
        // The century view holds ten decade cells.
        QVERIFY(p->findChildren<DialogCellWidget *>().size() == 10);
    }

    void pickWithoutNavigation_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QDate>("cell");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("month view: the day") << View::Month << QDate(2024, 3, 20) << QDate(2024, 3, 20);
        QTest::newRow("year view: March") << View::Year << QDate(2024, 3, 1) << QDate(2024, 3, 1);
        QTest::newRow("decade view: 2024") << View::Decade << QDate(2024, 1, 1) << QDate(2024, 1, 1);
    }
    // Without navigation, a click in any view picks the date of that cell as it is, the first day
    // of the month or year, and closes the dialog. The future stays unfinished until then.
    void pickWithoutNavigation()
    {
        QFETCH(View, view);
        QFETCH(QDate, cell);
        QFETCH(QDate, expected);
        QFuture<void> f = openSingle(false, view, QDate(2024, 3, 15));
        CalendarPicker *p = topPicker();
        QVERIFY(p);
        QVERIFY(!f.isFinished());
        click(p, cell);
        QCOMPARE(picked, QList<QDate>{expected});
        // The dialog was gone before the callback ran; the future after it.
        QCOMPARE(log, QStringList{QStringLiteral("picked, dialog gone")});
        QVERIFY(f.isFinished());
    }

    // Dismissing the dialog never runs the callback, but the future still finishes, so a caller
    // waiting on it is released.
    void dismissCallsNothing()
    {
        QFuture<void> f = openSingle(true, View::Month, QDate(2024, 3, 15));
        QVERIFY(top());
        clickOutside(top());
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QVERIFY(picked.isEmpty());
        QVERIFY(f.isFinished());

        // Esc as well.
        f = openSingle(true, View::Month, QDate(2024, 3, 15));
        QTest::keyClick(topPicker(), Qt::Key_Escape);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QVERIFY(picked.isEmpty());
        QVERIFY(f.isFinished());
    }

    void weekStart_data()
    {
        QTest::addColumn<int>("setting");
        // A passed value of 1 means Monday and 7 means Sunday. A passed value wins over the saved
        // setting, where 1 means Monday and 0 means Sunday.
        QTest::addColumn<int>("passed"); // 0: not passed
        QTest::addColumn<QString>("first");
        QTest::newRow("setting 1: Monday") << 1 << 0 << QStringLiteral("周一");
        QTest::newRow("setting 0: Sunday") << 0 << 0 << QStringLiteral("周日");
        QTest::newRow("passed Monday wins over 0") << 0 << 1 << QStringLiteral("周一");
        QTest::newRow("passed Sunday wins over 1") << 1 << 7 << QStringLiteral("周日");
    }
    void weekStart()
    {
        QFETCH(int, setting);
        QFETCH(int, passed);
        QFETCH(QString, first);
        // The setting is saved before the dialog opens, so the dialog reads the new value.
        ThemeWrapper::of<ScheduleSettingProvider>().saveScheduleStartFrom(setting);
        openSingle(true, View::Month, QDate(2024, 5, 15), passed ? std::optional<int>(passed) : std::nullopt);
        CalendarPicker *p = topPicker();
        QVERIFY(p);
        QCOMPARE(p->weekdayNames().first(), first);
        // 2024-05-01 is a Wednesday: the first row starts with it in the third (Monday
        // first) or fourth (Sunday first) column.
        const int col = p->cellRect(QDate(2024, 5, 1)).x() / (p->grid()->width() / 7);
        QCOMPARE(col, first == QStringLiteral("周一") ? 2 : 3);
    }

    // ---- the range dialog

    void rangeDialog_data()
    {
        QTest::addColumn<QList<QDate>>("clicks");
        QTest::addColumn<bool>("called");
        QTest::addColumn<QDate>("start");
        // With no clicks the callback never runs; one click gives a start with no end; two clicks
        // in reverse order are sorted.
        QTest::addColumn<QDate>("end"); // null: none
        QTest::newRow("untouched") << QList<QDate>{} << false << QDate() << QDate();
        QTest::newRow("one day") << QList<QDate>{QDate(2024, 5, 8)} << true << QDate(2024, 5, 8) << QDate();
        QTest::newRow("two days, backwards") << QList<QDate>{QDate(2024, 5, 20), QDate(2024, 5, 8)} << true
                                             << QDate(2024, 5, 8) << QDate(2024, 5, 20);
    }
    void rangeDialog()
    {
        QFETCH(QList<QDate>, clicks);
        QFETCH(bool, called);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        // Holds the delivered start and optional end. Stays empty when the callback never runs.
        std::optional<std::pair<QDate, std::optional<QDate>>> got;
        int calls = 0;
        QFuture<void> f = DialogUtil::showBottomDateRangeSelectDialog(
            window.get(), QDate(2024, 5, 2), QDate(2024, 5, 4),
            [&](const QDate &s, const std::optional<QDate> &e) {
                ++calls;
                got = std::make_pair(s, e);
                log << QStringLiteral("called, dialog %1").arg(DialogRoute::openRoutes().isEmpty() ? "gone" : "open");
            });
        CalendarPicker *p = topPicker();
        QVERIFY(p);
        // The initial range, 2 to 4 May, is preselected in the picker.
        QCOMPARE(p->rangeStart(), QDate(2024, 5, 2));
        QCOMPARE(p->rangeEnd(), QDate(2024, 5, 4));
        // The range dialog has no confirm button; closing it is what delivers the result.
        QVERIFY(!top()->findChild<QPushButton *>(QStringLiteral("ConfirmButton")));
        for (const QDate &d : clicks)
            click(p, d);
        QCOMPARE(calls, 0); // nothing while it is open
        QVERIFY(!f.isFinished());
        // Even when the initial range is left untouched, closing runs no callback in the untouched
        // row.
        clickOutside(top());
        QVERIFY(f.isFinished());
        QCOMPARE(calls, called ? 1 : 0);
        if (called) {
            // The callback runs only after the dialog has closed.
            QCOMPARE(log, QStringList{QStringLiteral("called, dialog gone")});
            QCOMPARE(got->first, start);
            QCOMPARE(got->second.has_value(), end.isValid());
            if (end.isValid())
                QCOMPARE(*got->second, end);
        }
    }
};

QTEST_MAIN(TstDatePickers)
#include "tst_date_pickers.moc"
