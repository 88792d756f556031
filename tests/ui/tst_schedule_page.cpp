// The calendar page: its start, the modes (menu, date selection, back, fold arrow), the
// title, the date dialog, the title bar's actions, the events it hears and the appointments
// it hands to the calendar.
#include "todo_page_fixture.h"
#include "offline_connectivity.h"

#include "provider/new_todo_input_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/todo_running_provider.h"
#include "ui/common/calendar_picker.h"
#include "ui/schedule/calendar/calendar_controller.h"
#include "ui/schedule/calendar/calendar_time_grid_body.h"
#include "ui/schedule/calendar/calendar_timeline_body.h"
#include "ui/schedule/calendar/calendar_view.h"
#include "ui/schedule/day/schedule_day_widget.h"
#include "ui/schedule/my_data_source.h"
#include "ui/schedule/schedule_setting_page.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/schedule/schedule_page_new.h"
#include "utils/event_bus.h"
#include "utils/festival_util.h"
#include "utils/my_time_util.h"
#include "utils/events.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <ctime>
#include <functional>

namespace {

const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

ScheduleSettingProvider &settings()
{
    return ThemeWrapper::of<ScheduleSettingProvider>();
}

ScheduleRunningProvider &running()
{
    return ThemeWrapper::of<ScheduleRunningProvider>();
}

NewTodoInputProvider &draft()
{
    return ThemeWrapper::of<NewTodoInputProvider>();
}

QDate shownDate()
{
    return QDate(running().showYear, running().showMonth, running().showDay);
}

QDate selectedDate()
{
    return QDate(running().selectedYear, running().selectedMonth, running().selectedDay);
}

int storedMode()
{
    return SpUtil::getData<int>(SpKeys::scheduleMode, -1);
}

} // namespace

class TstSchedulePage : public QObject {
    Q_OBJECT

private:
    TodoPageFixture f;
    SchedulePageNew *page = nullptr;

    void makePage()
    {
        page = new SchedulePageNew(f.window.get());
        page->setGeometry(f.window->rect());
        f.show();
        TodoPageFixture::settle();
    }
    // Moves the calendar and waits for the page to follow the new visible dates.
    void showMonth(const QDate &date)
    {
        QSignalSpy spy(page->calendar(), &CalendarView::visibleDatesChanged);
        page->controller()->setDisplayDate(date);
        QTRY_VERIFY(spy.count() > 0);
        TodoPageFixture::settle();
    }
    // A top-level task titled `title` on `day`, without a time.
    static TodosCompanion dated(const QString &title, const QDate &day)
    {
        TodosCompanion c;
        c.title = title;
        c.content = QString();
        c.parentIndexId = QString();
        c.categoryIndexId = QString();
        c.generateTime = Clock::currentMSecsSinceEpoch();
        c.dateYear = day.year();
        c.dateMonth = day.month();
        c.dateDay = day.day();
        return c;
    }
    QString addDated(const QString &title, const QDate &day, int hour = -1, int minute = 0)
    {
        TodosCompanion c = dated(title, day);
        c.timeHour = hour;
        c.timeMinute = hour >= 0 ? minute : -1;
        return f.db->insertTodoCompanion(c);
    }

    // A period from `first` to `last`: all-day without times, or timed from `from` to `to`.
    QString addPeriod(const QString &title, const QDate &first, const QDate &last, QTime from = {}, QTime to = {})
    {
        TodosCompanion c = dated(title, first);
        c.dateYear2 = last.year();
        c.dateMonth2 = last.month();
        c.dateDay2 = last.day();
        c.timeHour = from.isValid() ? from.hour() : -1;
        c.timeMinute = from.isValid() ? from.minute() : -1;
        c.timeHour2 = to.isValid() ? to.hour() : -1;
        c.timeMinute2 = to.isValid() ? to.minute() : -1;
        c.isPeriod = true;
        c.isAllDay = !from.isValid();
        return f.db->insertTodoCompanion(c);
    }
    int appointmentOf(const QString &key)
    {
        for (int i = 0; page->dataSource() && i < page->dataSource()->count(); ++i)
            if (page->dataSource()->id(i) == key)
                return i;
        return -1;
    }
    // A real press, two moves and a release on the calendar's surface (calendar coordinates).
    void drag(const QPoint &from, const QPoint &to)
    {
        QWidget *surface = page->calendar()->surface();
        const QPoint a = surface->mapFrom(page->calendar(), from);
        const QPoint b = surface->mapFrom(page->calendar(), to);
        QTest::mousePress(surface, Qt::LeftButton, {}, a);
        QTest::mouseMove(surface, a + (b - a) / 2);
        QTest::mouseMove(surface, b);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, b);
    }
    // The first x at height y whose hit is `day` (and, when given, starts at `time`).
    int xOf(int y, const QDate &day, const QTime &time = {})
    {
        for (int x = 0; x < page->calendar()->width(); ++x) {
            const CalendarHit hit = page->calendar()->hitTest(QPoint(x, y));
            if (hit.date == day && (!time.isValid() || hit.time == QDateTime(day, time)))
                return x;
        }
        return -1;
    }

    // The occurrence of the task `key` that the calendar holds on `day` (its data-source
    // index); -1 when none.
    int onDay(const QString &key, const QDate &day) const
    {
        const CalendarDayIndex &index = page->calendar()->dayIndex();
        for (int i : index.appointmentsOn(day))
            if (index.appointment(i)->id == key)
                return i;
        return -1;
    }
    // The days that a pointer on the appointment's boxes finds, as the current view draws it.
    QList<QDate> drawnDays(int index) const
    {
        QList<QDate> out;
        CalendarView *calendar = page->calendar();
        const auto sample = [&](qreal x, qreal y) {
            const CalendarHit hit = calendar->hitTest(QPoint(int(x), int(y)));
            if (hit.appointment == index && !out.contains(hit.date))
                out << hit.date;
        };
        for (const QDate &d : calendar->visibleDates()) {
            const QRectF r = calendar->appointmentRect(index, d);
            for (qreal x = r.left() + 1; x < r.right() - 1; x += 3)
                sample(x, r.center().y());
            for (qreal y = r.top() + 1; y < r.bottom() - 1; y += 3)
                sample(r.center().x(), y);
        }
        return out;
    }
    // The days whose more mark the current view shows.
    QList<QDate> moreMarkDays() const
    {
        QList<QDate> out;
        CalendarView *calendar = page->calendar();
        for (int y = 0; y < calendar->height(); y += 4)
            for (int x = 0; x < calendar->width(); x += 4) {
                const CalendarHit hit = calendar->hitTest(QPoint(x, y));
                if (hit.moreMark && !out.contains(hit.date))
                    out << hit.date;
            }
        return out;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init() { f.setUp(kNow, new OfflineConnectivity); }
    void cleanup()
    {
        page = nullptr;
        f.tearDown();
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    // A fresh start: the month view of today, "本月", no back arrow, today selected and shown.
    void freshStart_data()
    {
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<QDate>("firstCell");
        QTest::newRow("Sunday first") << 0 << QDate(2024, 4, 28);
        QTest::newRow("Monday first") << 1 << QDate(2024, 4, 29);
    }
    void freshStart()
    {
        QFETCH(int, startFrom);
        QFETCH(QDate, firstCell);
        makePage();
        QCOMPARE(page->controller()->view(), CalendarViewKind::Month);
        QCOMPARE(page->titleButton()->text(), QStringLiteral("本月"));
        QVERIFY(!page->backButton()->isVisible());
        QCOMPARE(selectedDate(), QDate(2024, 5, 15));
        QCOMPARE(shownDate(), QDate(2024, 5, 15));
        QCOMPARE(page->controller()->selectedDate(), QDate(2024, 5, 15));
        if (startFrom != 0) {
            QSignalSpy spy(page->calendar(), &CalendarView::visibleDatesChanged);
            settings().saveScheduleStartFrom(startFrom);
            QTRY_VERIFY(spy.count() > 0);
        }
        QCOMPARE(page->calendar()->visibleDates().size(), 42);
        QCOMPARE(page->calendar()->visibleDates().first(), firstCell);

        std::unique_ptr<QMenu> menu(page->buildModeMenu(page));
        QStringList rows;
        for (QAction *a : menu->actions())
            rows << a->text();
        QCOMPARE(rows, QStringList({QStringLiteral("日视图"), QStringLiteral("周视图"), QStringLiteral("月视图"),
                                    QStringLiteral("时间轴视图（日）"), QStringLiteral("时间轴视图（周）"),
                                    QStringLiteral("时间轴视图（月）")}));
    }

    // A day picked in the month view shows its day view with a back arrow; the stored mode
    // stays 6; back (the arrow or BackEvent) returns; the draft takes the day.
    void selectDayAndBack_data()
    {
        QTest::addColumn<bool>("byEvent");
        QTest::newRow("back arrow") << false;
        QTest::newRow("BackEvent") << true;
    }
    void selectDayAndBack()
    {
        QFETCH(bool, byEvent);
        makePage();
        emit page->calendar()->selectionChanged(QDate(2024, 5, 20));
        TodoPageFixture::settle();
        QCOMPARE(settings().spSettingScheduleMode, 3);
        QCOMPARE(page->controller()->view(), CalendarViewKind::Day);
        QTRY_COMPARE(page->calendar()->visibleDates(), QList<QDate>({QDate(2024, 5, 20)}));
        QVERIFY(page->backButton()->isVisible());
        QCOMPARE(storedMode(), -1);
        QCOMPARE(selectedDate(), QDate(2024, 5, 20));
        QCOMPARE(draft().selectedDate->date(), QDate(2024, 5, 20));
        QCOMPARE(draft().dateDay, 20);
        if (byEvent)
            eventBus().fire(BackEvent{});
        else
            page->backButton()->click();
        QTRY_COMPARE(page->controller()->view(), CalendarViewKind::Month);
        QCOMPARE(settings().spSettingScheduleMode, 6);
        QVERIFY(!page->backButton()->isVisible());
        QCOMPARE(storedMode(), -1);
    }

    // The title and the shown date follow the visible dates (the middle of them).
    void titleFollowsPaging_data()
    {
        QTest::addColumn<QDate>("display");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<QString>("title");
        QTest::newRow("June") << QDate(2024, 6, 10) << QDate(2024, 6, 16) << QStringLiteral("6月");
        QTest::newRow("May next year") << QDate(2025, 5, 1) << QDate(2025, 5, 18) << QStringLiteral("2025年5月");
        QTest::newRow("back home") << QDate(2024, 5, 2) << QDate(2024, 5, 19) << QStringLiteral("本月");
    }
    void titleFollowsPaging()
    {
        QFETCH(QDate, display);
        QFETCH(QDate, shown);
        QFETCH(QString, title);
        makePage();
        if (display.month() == 5 && display.year() == 2024)
            showMonth(QDate(2024, 7, 1));
        showMonth(display);
        QCOMPARE(shownDate(), shown);
        QCOMPARE(page->titleButton()->text(), title);
        // Outside the list modes a page turn clears the selection.
        QVERIFY(!page->controller()->selectedDate().isValid());
    }

    // The fold arrow cycles the list modes and stores them; the list modes show the day view
    // at their heights over the day list, and the choice survives a restart.
    void foldArrow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("height");
        QTest::newRow("0 to 2") << 0 << 2 << 360;
        QTest::newRow("1 to 2") << 1 << 2 << 360;
        QTest::newRow("2 to 0") << 2 << 0 << 80;
    }
    void foldArrow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, height);
        settings().saveScheduleMode(from);
        makePage();
        QCOMPARE(page->controller()->view(), CalendarViewKind::Day);
        QVERIFY(page->foldButton()->isVisible());
        QVERIFY(page->dayList()->isVisibleTo(page));
        page->foldButton()->click();
        TodoPageFixture::settle();
        QCOMPARE(settings().spSettingScheduleMode, to);
        QCOMPARE(storedMode(), to);
        QCOMPARE(page->calendarArea()->height(), height);
        QCOMPARE(page->controller()->view(), CalendarViewKind::Day);
        // A page turn in a list mode keeps (or makes) a selection.
        page->controller()->clearSelection();
        showMonth(QDate(2024, 5, 16));
        QCOMPARE(page->controller()->selectedDate(), QDate(2024, 5, 15));

        delete page;
        ThemeWrapper::resetForTesting();
        DatabaseProvider::setCurrentForTesting(f.db.get());
        makePage();
        QCOMPARE(settings().spSettingScheduleMode, to);
        QCOMPARE(page->calendarArea()->height(), height);
    }

    // Menu choices store the mode and set the view; mode 11 hides the page arrows.
    void menuModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<CalendarViewKind>("view");
        QTest::addColumn<bool>("arrows");
        QTest::newRow("day") << 3 << CalendarViewKind::Day << true;
        QTest::newRow("week") << 4 << CalendarViewKind::Week << true;
        QTest::newRow("timeline month") << 10 << CalendarViewKind::TimelineMonth << true;
        QTest::newRow("agenda (stored only)") << 11 << CalendarViewKind::Agenda << false;
    }
    void menuModes()
    {
        QFETCH(int, mode);
        QFETCH(CalendarViewKind, view);
        QFETCH(bool, arrows);
        makePage();
        emit page->calendar()->selectionChanged(QDate(2024, 5, 20)); // back arrow on
        page->selectMode(mode);
        TodoPageFixture::settle();
        QCOMPARE(page->controller()->view(), view);
        QCOMPARE(storedMode(), mode);
        QVERIFY(!page->backButton()->isVisible());
        QCOMPARE(page->previousButton()->isVisible(), arrows);
        QCOMPARE(page->nextButton()->isVisible(), arrows);
    }

    // The title opens the date dialog on the year page in modes 6 and 10, else on the month
    // page; a pick shows that date and clears the selection, even in a list mode.
    void dateDialog_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<CalendarPicker::View>("first");
        QTest::newRow("month view") << 6 << CalendarPicker::View::Year;
        QTest::newRow("timeline month") << 10 << CalendarPicker::View::Year;
        QTest::newRow("week") << 4 << CalendarPicker::View::Month;
        QTest::newRow("list mode") << 1 << CalendarPicker::View::Month;
    }
    void dateDialog()
    {
        QFETCH(int, mode);
        QFETCH(CalendarPicker::View, first);
        settings().saveScheduleMode(mode);
        makePage();
        page->titleButton()->click();
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        auto *picker = DialogRoute::openRoutes().last()->findChild<CalendarPicker *>();
        QVERIFY(picker);
        QCOMPARE(picker->view(), first);
        QSignalSpy spy(page->calendar(), &CalendarView::visibleDatesChanged);
        emit picker->selectionChanged(QDate(2024, 9, 1), QDate());
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());
        QCOMPARE(page->controller()->displayDate(), QDate(2024, 9, 1));
        QTRY_VERIFY(spy.count() > 0);
        TodoPageFixture::settle();
        QCOMPARE(shownDate().month(), 9);
        QCOMPARE(page->titleButton()->text(), QStringLiteral("9月"));
        if (mode > 2)
            QVERIFY(!page->controller()->selectedDate().isValid());
    }

    // "Add" opens the main new-task input (id 0) for a top-level task on the selected day;
    // the today mark puts today back everywhere.
    void addAndToday()
    {
        makePage();
        draft().parentIndexId = QStringLiteral("some-parent");
        emit page->calendar()->selectionChanged(QDate(2024, 5, 22));
        QList<TodoInputFocusEvent> focus;
        auto sub = eventBus().on<TodoInputFocusEvent>(f.window.get(),
                                                     [&](const TodoInputFocusEvent &e) { focus << e; });
        page->addButton()->click();
        QVERIFY(draft().ifShowTodoInput);
        QCOMPARE(draft().parentIndexId, QString());
        QCOMPARE(QDate(int(draft().dateYear), int(draft().dateMonth), int(draft().dateDay)), QDate(2024, 5, 22));
        QTRY_COMPARE(focus.size(), 1);
        QCOMPARE(focus[0].focus, true);
        QCOMPARE(focus[0].inputId, 0);

        showMonth(QDate(2024, 8, 1));
        page->todayButton()->click();
        TodoPageFixture::settle();
        QCOMPARE(shownDate(), QDate(2024, 5, 15));
        QCOMPARE(selectedDate(), QDate(2024, 5, 15));
        QCOMPARE(draft().dateDay, 15);
        QCOMPARE(draft().selectedDate->date(), QDate(2024, 5, 15));
        QCOMPARE(page->controller()->displayDate(), QDate(2024, 5, 15));
        sub.cancel();
    }

    // The gear opens the calendar settings; a list mode holds the day list under the calendar.
    void settingsAndDayList()
    {
        settings().saveScheduleMode(2);
        makePage();
        QVERIFY(qobject_cast<ScheduleDayWidget *>(page->dayList()));
        QVERIFY(page->dayList()->isVisibleTo(page));
        page->settingsButton()->click();
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        QVERIFY(DialogRoute::openRoutes().last()->findChild<ScheduleSettingPage *>());
    }

    // MoveCalendarEvent shows and selects its day (a list mode keeps the selection after the
    // page turn; the other modes clear it).
    void moveCalendarEvent()
    {
        settings().saveScheduleMode(1);
        makePage();
        QSignalSpy spy(page->calendar(), &CalendarView::visibleDatesChanged);
        eventBus().fire(MoveCalendarEvent{2024, 7, 9});
        QTRY_COMPARE(page->controller()->displayDate(), QDate(2024, 7, 9));
        QTRY_VERIFY(spy.count() > 0);
        TodoPageFixture::settle();
        QCOMPARE(page->controller()->selectedDate(), QDate(2024, 7, 9));
        QCOMPARE(shownDate(), QDate(2024, 7, 9));
    }

    // From the keyboard: Tab into the calendar focuses the first appointment by date, Tab
    // moves on to the next; Enter opens the focused one's task as a click does.
    void appointmentsFromTheKeyboard()
    {
        const QString later = addDated(QStringLiteral("later"), QDate(2024, 5, 21), 9);
        const QString first = addDated(QStringLiteral("first"), QDate(2024, 5, 20));
        makePage();
        QTRY_COMPARE(page->dataSource() ? page->dataSource()->count() : 0, 2);
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        QWidget *surface = page->calendar()->surface();
        QVERIFY(surface->focusPolicy() & Qt::TabFocus);
        surface->clearFocus(); // the window may have given it the focus on activation
        surface->setFocus(Qt::TabFocusReason);
        QTest::keyClick(surface, Qt::Key_Return);
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, first);
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        QVERIFY(DialogRoute::openRoutes().last()->findChild<TodoDetailPage *>());
        DialogRoute::openRoutes().last()->close();
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());
        PageUtil::startTodoDetailPageWithId(QString());
        TodoPageFixture::settle();
        surface->clearFocus(); // the window may have given it the focus on activation
        surface->setFocus(Qt::TabFocusReason);
        QTest::keyClick(surface, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), surface);
        QTest::keyClick(surface, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, later);
    }

    // The stored dated tasks become the calendar's appointments; a click selects the task.
    void appointments()
    {
        const QString a = addDated(QStringLiteral("meeting"), QDate(2024, 5, 20), 9);
        addDated(QStringLiteral("undated day"), QDate(2024, 5, 21));
        makePage();
        QTRY_VERIFY(page->dataSource());
        QTRY_COMPARE(page->dataSource()->count(), 2);
        QVERIFY(page->calendar()->isVisible());
        int index = -1;
        for (int i = 0; i < page->dataSource()->count(); ++i)
            if (page->dataSource()->id(i) == a)
                index = i;
        QVERIFY(index >= 0);
        emit page->calendar()->appointmentClicked(index);
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, a);
        // On a PC the detail page opens in a dialog.
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        QVERIFY(DialogRoute::openRoutes().last()->findChild<TodoDetailPage *>());
        DialogRoute::openRoutes().last()->close();
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());

        // A write delivers the list again: the drop on the all-day area of the week view.
        // The list holds the shown days' appointments: those of the week of the task.
        page->selectMode(4);
        page->moveTo(QDate(2024, 5, 20));
        TodoPageFixture::settle();
        QCOMPARE(page->dataSource()->count(), 2);
        const auto indexOf = [this, &a] {
            for (int i = 0; i < page->dataSource()->count(); ++i)
                if (page->dataSource()->id(i) == a)
                    return i;
            return -1;
        };
        QVERIFY(indexOf() >= 0);
        emit page->calendar()->appointmentDragEnded(indexOf(), QDateTime(QDate(2024, 5, 22), QTime(0, 0)),
                                                    CalendarHitArea::AllDayArea);
        QTRY_VERIFY(page->dataSource()->count() == 2 && page->dataSource()->at(indexOf()).isAllDay);
        QCOMPARE(page->dataSource()->at(indexOf()).startTime.date(), QDate(2024, 5, 22));
        const Todo t = f.db->getTodoWithCategoryFromTodoIndexId(a)->todo;
        QCOMPARE(t.dateDay, 22);
        QVERIFY(t.isAllDay);
    }

    // A task drawn over several days keeps whole days when an edge of its bar is dragged in
    // the all-day strip of the week view, or when the bar is moved there; in the timeline of
    // a day its start edge dragged to a time keeps the days it covered. The grid, the stored
    // task and the day list's test of each day agree afterwards.
    void stripKeepsWholeDays_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("timed");  // the task: Monday to Wednesday, all-day or 09:00 to 17:00
        QTest::addColumn<QString>("grab"); // the start edge, the end edge or the middle of its Tuesday
        QTest::addColumn<QDate>("target");
        QTest::addColumn<QTime>("targetTime"); // a time slot of the timeline; none in the strip
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("allDay");
        const QDate sun(2024, 5, 12), mon(2024, 5, 13), tue(2024, 5, 14), wed(2024, 5, 15), thu(2024, 5, 16);
        QTest::newRow("week, end edge Wednesday to Thursday")
            << 4 << false << "end" << thu << QTime() << QDateTime(mon, QTime(0, 0)) << QDateTime(thu, QTime(0, 0)) << true;
        QTest::newRow("week, start edge Monday to Sunday")
            << 4 << false << "start" << sun << QTime() << QDateTime(sun, QTime(0, 0)) << QDateTime(wed, QTime(0, 0)) << true;
        QTest::newRow("week, moved by a day")
            << 4 << false << "middle" << wed << QTime() << QDateTime(tue, QTime(0, 0)) << QDateTime(thu, QTime(0, 0))
            << true;
        QTest::newRow("week, a timed period moved by a day")
            << 4 << true << "middle" << wed << QTime() << QDateTime(tue, QTime(9, 0)) << QDateTime(thu, QTime(17, 0))
            << false;
        QTest::newRow("timeline day, start edge to 06:00")
            << 7 << false << "start" << mon << QTime(6, 0) << QDateTime(mon, QTime(6, 0))
            << QDateTime(wed, QTime(23, 59)) << false;
    }
    void stripKeepsWholeDays()
    {
        QFETCH(int, mode);
        QFETCH(bool, timed);
        QFETCH(QString, grab);
        QFETCH(QDate, target);
        QFETCH(QTime, targetTime);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, allDay);
        const QDate mon(2024, 5, 13), tue(2024, 5, 14);
        const QString key = timed ? addPeriod(QStringLiteral("trip"), mon, QDate(2024, 5, 15), QTime(9, 0), QTime(17, 0))
                                  : addPeriod(QStringLiteral("trip"), mon, QDate(2024, 5, 15));
        settings().saveScheduleMode(mode);
        makePage();
        if (mode == 7)
            showMonth(mon);
        QTRY_VERIFY(appointmentOf(key) >= 0);
        TodoPageFixture::settle();
        CalendarView *calendar = page->calendar();
        QCOMPARE(calendar->visibleDates().contains(target), true);
        const int index = appointmentOf(key);
        const QRectF bar = calendar->appointmentRect(index, mon);
        QVERIFY(!bar.isEmpty());
        const int y = int(bar.center().y());
        QPoint from;
        QPoint to;
        if (grab == QLatin1String("start"))
            from = QPoint(int(bar.left()) + 2, y);
        else if (grab == QLatin1String("end"))
            from = QPoint(int(std::ceil(bar.right())) - 2, y);
        else
            from = QPoint(xOf(y, tue) + 20, y);
        if (targetTime.isValid())
            to = QPoint(xOf(y, target, targetTime), y);
        else
            to = QPoint(xOf(y, target) + (grab == QLatin1String("middle") ? 20 : 40), y);
        QVERIFY(from.x() > 0 && to.x() > 0);

        drag(from, to);
        // The write delivers the list again: wait for the appointment to move.
        const auto spanNow = [&] {
            const int i = appointmentOf(key);
            return i >= 0 ? qMakePair(page->dataSource()->at(i).startTime, page->dataSource()->at(i).endTime)
                          : qMakePair(QDateTime(), QDateTime());
        };
        QTRY_COMPARE(spanNow(), qMakePair(start, end));
        QCOMPARE(page->dataSource()->at(appointmentOf(key)).isAllDay, allDay);
        const Todo stored = f.db->getTodoWithCategoryFromTodoIndexId(key)->todo;
        QCOMPARE(stored.isAllDay, allDay);
        QVERIFY(stored.isPeriod);
        // The grid draws it over the days the day list shows it on.
        QTRY_VERIFY(page->calendar()->dayIndex().appointment(appointmentOf(key)));
        const CalendarAppointment *drawn = page->calendar()->dayIndex().appointment(appointmentOf(key));
        QCOMPARE(drawn->firstDay(), start.date());
        QCOMPARE(drawn->lastDay(), allDay ? end.date() : end.addSecs(-1).date());
        for (QDate d = start.date().addDays(-2); d <= end.date().addDays(2); d = d.addDays(1))
            QVERIFY2(FestivalUtil::isInRangeDay(d, stored) == (d >= drawn->firstDay() && d <= drawn->lastDay()),
                     qPrintable(d.toString(Qt::ISODate)));
    }

    // A day on which the clocks change, in every view of the page: each task of the day is
    // drawn on it (all-day, without a time, early in the morning, at 09:00, repeating) and a
    // period across it on every day it covers; a 30-minute task at 23:30 the evening before
    // stays on its own day; the 09:00 task lies in the 09:00 row or column, and a drop on that
    // row stores 09:00. Shanghai keeps its clocks; Santiago and the Azores skip midnight.
    void clockChangeDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("Shanghai, no change") << QByteArray("Asia/Shanghai") << QDate(2028, 3, 26);
        QTest::newRow("Berlin, forward") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26);
        QTest::newRow("Berlin, back") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29);
        QTest::newRow("New York, forward") << QByteArray("America/New_York") << QDate(2028, 3, 12);
        QTest::newRow("New York, back") << QByteArray("America/New_York") << QDate(2028, 11, 5);
        QTest::newRow("Santiago, midnight skipped") << QByteArray("America/Santiago") << QDate(2028, 9, 3);
        QTest::newRow("Santiago, an hour back at midnight") << QByteArray("America/Santiago") << QDate(2028, 4, 1);
        QTest::newRow("Azores, midnight skipped") << QByteArray("Atlantic/Azores") << QDate(2028, 3, 26);
        QTest::newRow("Azores, midnight twice") << QByteArray("Atlantic/Azores") << QDate(2028, 10, 29);
    }
    void clockChangeDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        qputenv("TZ", zone);
        tzset();
        const QDate before = day.addDays(-1);
        const QDate after = day.addDays(1);
        const auto add = [this](const QString &title, const QDate &date, int hour, int minute,
                                const std::function<void(TodosCompanion &)> &more = {}) {
            TodosCompanion c = dated(title, date);
            c.timeHour = hour;
            c.timeMinute = hour >= 0 ? minute : -1;
            if (more)
                more(c);
            return f.db->insertTodoCompanion(c);
        };
        const auto daily = [](TodosCompanion &c) {
            c.repeatMode = 1;
            c.repeatPeriod = 1;
        };
        // Each task with the days it is drawn on.
        const QList<std::pair<QString, QList<QDate>>> tasks{
            {add(QStringLiteral("all-day"), day, 9, 0, [](TodosCompanion &c) { c.isAllDay = true; }), {day}},
            {addDated(QStringLiteral("no time"), day), {day}},
            {addDated(QStringLiteral("00:30"), day, 0, 30), {day}},
            {addDated(QStringLiteral("09:00"), day, 9), {day}},
            {addPeriod(QStringLiteral("period"), before, after), {before, day, after}},
            {addPeriod(QStringLiteral("timed period"), before, after, QTime(20, 0), QTime(8, 0)), {before, day, after}},
            {add(QStringLiteral("daily"), day.addDays(-2), -1, 0, daily), {before, day, after}},
            {add(QStringLiteral("daily 00:15"), day.addDays(-2), 0, 15, daily), {before, day, after}},
            {addDated(QStringLiteral("evening before"), before, 23, 30), {before}},
        };
        const QString nine = tasks[3].first;
        const QString evening = tasks.last().first;
        // Dragged to the 09:00 row of the day view and of the day's timeline.
        const QString moveInDay = addDated(QStringLiteral("move in day view"), day, 11);
        const QString moveInTimeline = addDated(QStringLiteral("move in timeline"), day, 11);
        const QDateTime nineOClock = MyTimeUtil::wallTime(day, QTime(9, 0));
        QCOMPARE(nineOClock.time(), QTime(9, 0));

        makePage();
        CalendarView *calendar = page->calendar();
        // Every bar of the all-day strip drawn (the month cells keep their more mark).
        CalendarSettings wide = calendar->settings();
        wide.allDayMaxRows = 10;
        calendar->setSettings(wide);
        const QList<int> modes{6, 4, 3, 7, 8, 10, 11};
        for (int mode : modes) {
            const QByteArray where = "mode " + QByteArray::number(mode) + ": ";
            page->selectMode(mode);
            TodoPageFixture::settle();
            page->controller()->setDisplayDate(day);
            QTRY_VERIFY(page->dataSource() && page->expandedFrom() <= day && page->expandedTo() >= day);
            TodoPageFixture::settle();
            auto *grid = calendar->findChild<CalendarTimeGridBody *>();
            if (grid)
                grid->scrollToMinute(0);
            const bool wholeScreenOfDays = mode != 7 && mode != 8; // a timeline shows part of a day
            const QList<QDate> moreMarks = mode == 6 ? moreMarkDays() : QList<QDate>();
            const auto drawn = [&](int index, const QDate &d) {
                if (drawnDays(index).contains(d) || moreMarks.contains(d))
                    return true;
                if (!grid)
                    return false;
                grid->scrollToMinute(24 * 60); // the evening, below the part in sight
                const bool late = drawnDays(index).contains(d);
                grid->scrollToMinute(0);
                return late;
            };
            for (const auto &[key, days] : tasks)
                for (const QDate &d : {before, day, after}) {
                    if (d < page->expandedFrom() || d > page->expandedTo())
                        continue; // the appointments are made for the days shown
                    const QByteArray what = where + f.db->getTodoWithCategoryFromTodoIndexId(key)->todo.title.toUtf8()
                        + " on " + d.toString(Qt::ISODate).toUtf8();
                    const int index = onDay(key, d);
                    QVERIFY2((index >= 0) == days.contains(d), what.constData());
                    if (index < 0 || !calendar->visibleDates().contains(d) || (!wholeScreenOfDays && d != day))
                        continue;
                    QVERIFY2(drawn(index, d), what.constData());
                }
            QVERIFY(onDay(evening, day) < 0);

            // The 09:00 task in the 09:00 row (column); a drop there stores 09:00.
            const int nineIndex = onDay(nine, day);
            const QRectF box = calendar->appointmentRect(nineIndex, day);
            if (grid) {
                const qreal rowY = grid->mapTo(calendar, QPointF(0, grid->yOfMinute(9 * 60))).y();
                QVERIFY2(qAbs(box.top() - rowY) <= 1, where.constData());
                const CalendarHit hit = calendar->hitTest(QPoint(int(box.center().x()), int(rowY) + 2));
                QCOMPARE(hit.area, CalendarHitArea::TimeSlot);
                QCOMPARE(hit.time, nineOClock);
                if (mode == 3) {
                    grid->scrollToMinute(8 * 60);
                    const qreal nineY = grid->mapTo(calendar, QPointF(0, grid->yOfMinute(9 * 60))).y();
                    const QRectF mover = calendar->appointmentRect(onDay(moveInDay, day), day);
                    QVERIFY(!mover.isEmpty());
                    const QPoint grab = mover.center().toPoint();
                    drag(grab, grab + QPoint(0, int(std::round(nineY - mover.top()))));
                    QTRY_COMPARE(f.db->getTodoWithCategoryFromTodoIndexId(moveInDay)->todo.timeHour, 9);
                }
            } else if (mode == 7 || mode == 8) {
                const int y = int(box.center().y());
                int dayX = -1;
                for (int x = 0; x < calendar->width() && dayX < 0; ++x)
                    if (calendar->hitTest(QPoint(x, y)).date == day)
                        dayX = x;
                QVERIFY(dayX >= 0);
                const CalendarSettings &cs = calendar->settings();
                const qreal columnX = dayX + 9.0 * 60 / cs.timeIntervalMinutes * cs.timeIntervalWidth;
                QVERIFY2(qAbs(box.left() - 1 - columnX) <= 1, where.constData());
                const CalendarHit hit = calendar->hitTest(QPoint(int(columnX) + 2, y));
                QCOMPARE(hit.area, CalendarHitArea::TimeSlot);
                QCOMPARE(hit.time, nineOClock);
                if (mode == 7) {
                    const QRectF mover = calendar->appointmentRect(onDay(moveInTimeline, day), day);
                    QVERIFY(!mover.isEmpty());
                    const QPoint grab = mover.center().toPoint();
                    drag(grab, grab + QPoint(int(std::round(columnX + 1 - mover.left())), 0));
                    QTRY_COMPARE(f.db->getTodoWithCategoryFromTodoIndexId(moveInTimeline)->todo.timeHour, 9);
                }
            }
        }
        for (const QString &key : {moveInDay, moveInTimeline}) {
            const Todo t = f.db->getTodoWithCategoryFromTodoIndexId(key)->todo;
            QCOMPARE(QDate(int(t.dateYear), int(t.dateMonth), int(t.dateDay)), day);
            QCOMPARE(QTime(int(t.timeHour), int(t.timeMinute)), QTime(9, 0));
        }
    }

    // A 30-minute task in the hour the clocks skip or repeat, or just before the skipped hour
    // (its 30 minutes end in it), is drawn, and found by a pointer, as long as the same task at
    // 10:00 that day: in the day and week views and their timelines, with the page's least length
    // and with a shorter one (so that the task's own end decides). Dragged in the day view to
    // 05:00 it keeps those 30 minutes, and a task dragged to its time keeps them too.
    void timedTaskLengthOnClockChangeDays_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        const QByteArray berlin("Europe/Berlin");
        const QByteArray newYork("America/New_York");
        QTest::newRow("Berlin, back, 02:30") << berlin << QDate(2027, 10, 31) << QTime(2, 30);
        QTest::newRow("Berlin, back, 02:45 past 03:00") << berlin << QDate(2027, 10, 31) << QTime(2, 45);
        QTest::newRow("Berlin, forward, 02:30 skipped") << berlin << QDate(2027, 3, 28) << QTime(2, 30);
        QTest::newRow("Berlin, forward, 01:15") << berlin << QDate(2027, 3, 28) << QTime(1, 15);
        QTest::newRow("Berlin, forward, 01:31 ends in the skip") << berlin << QDate(2027, 3, 28) << QTime(1, 31);
        QTest::newRow("Berlin, forward, 01:45 ends in the skip") << berlin << QDate(2027, 3, 28) << QTime(1, 45);
        QTest::newRow("Berlin, forward, 01:59 ends in the skip") << berlin << QDate(2027, 3, 28) << QTime(1, 59);
        QTest::newRow("New York, back, 01:30") << newYork << QDate(2027, 11, 7) << QTime(1, 30);
        QTest::newRow("New York, back, 01:45 past 02:00") << newYork << QDate(2027, 11, 7) << QTime(1, 45);
        QTest::newRow("New York, forward, 02:30 skipped") << newYork << QDate(2027, 3, 14) << QTime(2, 30);
        QTest::newRow("New York, forward, 01:31 ends in the skip") << newYork << QDate(2027, 3, 14) << QTime(1, 31);
        QTest::newRow("New York, forward, 01:45 ends in the skip") << newYork << QDate(2027, 3, 14) << QTime(1, 45);
        QTest::newRow("New York, forward, 01:59 ends in the skip") << newYork << QDate(2027, 3, 14) << QTime(1, 59);
    }
    void timedTaskLengthOnClockChangeDays()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        qputenv("TZ", zone);
        tzset();
        QVERIFY(MyTimeUtil::clocksChangeOn(day));
        const QString odd = addDated(QStringLiteral("clock hour"), day, time.hour(), time.minute());
        const QString ordinary = addDated(QStringLiteral("ordinary hour"), day, 10);
        const QString early = addDated(QStringLiteral("early"), day, 4, 30);
        makePage();
        CalendarView *calendar = page->calendar();
        for (int mode : {7, 8, 3, 4}) {
            page->selectMode(mode);
            TodoPageFixture::settle();
            page->controller()->setDisplayDate(day);
            QTRY_VERIFY(page->dataSource() && page->expandedFrom() <= day && page->expandedTo() >= day);
            for (int least : {30, 15}) {
                CalendarSettings cs = calendar->settings();
                cs.minimumAppointmentMinutes = least;
                calendar->setSettings(cs);
                TodoPageFixture::settle();
                auto *grid = calendar->findChild<CalendarTimeGridBody *>();
                auto *timeline = calendar->findChild<CalendarTimelineBody *>();
                QVERIFY(grid || timeline);
                // The box of the task on the day, scrolled into sight.
                const auto box = [&](const QString &key) {
                    const int i = onDay(key, day);
                    if (i < 0)
                        return QRectF();
                    const QDateTime start = calendar->dayIndex().appointment(i)->start;
                    if (grid) {
                        grid->scrollToMinute(int(MyTimeUtil::wallMinutes(day, start)) - 60);
                    } else {
                        timeline->scrollToX(0);
                        TodoPageFixture::settle();
                        timeline->scrollToX(int(timeline->xOf(start)) - 100);
                    }
                    TodoPageFixture::settle();
                    return calendar->appointmentRect(i, day);
                };
                const QByteArray where = "mode " + QByteArray::number(mode) + ", least " + QByteArray::number(least);
                const QRectF usual = box(ordinary);
                const qreal length = grid ? usual.height() : usual.width();
                QVERIFY2(length >= 15, where.constData());
                const QRectF drawn = box(odd);
                QVERIFY2(qAbs((grid ? drawn.height() : drawn.width()) - length) <= 1,
                         qPrintable(where + ": " + QByteArray::number(grid ? drawn.height() : drawn.width())
                                    + " instead of " + QByteArray::number(length)));
                // A pointer near its far end finds it.
                const QPointF farEnd = grid ? QPointF(drawn.center().x(), drawn.top() + length - 3)
                                            : QPointF(drawn.left() + length - 3, drawn.center().y());
                QCOMPARE(calendar->hitTest(farEnd.toPoint()).appointment, onDay(odd, day));
            }
        }

        // Dragged in the day view: the task keeps its 30 wall-clock minutes, also where they end
        // in the hour the clocks skip (its end is stored as the wall reads it); a 30-minute task
        // at 04:30 dragged to its time keeps them too.
        page->selectMode(3);
        TodoPageFixture::settle();
        page->controller()->setDisplayDate(day);
        QTRY_VERIFY(page->dataSource() && page->expandedFrom() <= day && page->expandedTo() >= day);
        TodoPageFixture::settle();
        auto *grid = calendar->findChild<CalendarTimeGridBody *>();
        QVERIFY(grid);
        // Drags the task's box so that its top lies on the row of `minute`.
        const auto dragTo = [&](const QString &key, int minute) {
            const int i = onDay(key, day);
            QVERIFY(i >= 0);
            grid->scrollToMinute(std::min(minute, int(MyTimeUtil::wallMinutes(day, calendar->dayIndex().appointment(i)->start))) - 30);
            TodoPageFixture::settle();
            const QRectF mover = calendar->appointmentRect(i, day);
            QVERIFY(!mover.isEmpty());
            const qreal rowY = grid->mapTo(calendar, QPointF(0, grid->yOfMinute(minute))).y();
            const QPoint grab = mover.center().toPoint();
            drag(grab, grab + QPoint(0, int(std::round(rowY - mover.top()))));
        };
        // The stored times of the task, start and end, as the wall reads them.
        const auto stored = [&](const QString &key) {
            const Todo t = f.db->getTodoWithCategoryFromTodoIndexId(key)->todo;
            const QDate end = t.dateYear2 > 0 ? QDate(int(t.dateYear2), int(t.dateMonth2), int(t.dateDay2)) : QDate();
            return std::pair(QDateTime(QDate(int(t.dateYear), int(t.dateMonth), int(t.dateDay)),
                                       QTime(int(t.timeHour), int(std::max<qint64>(0, t.timeMinute))), Qt::UTC),
                             QDateTime(end, QTime(int(std::max<qint64>(0, t.timeHour2)), int(std::max<qint64>(0, t.timeMinute2))),
                                       Qt::UTC));
        };
        dragTo(odd, 5 * 60);
        QTRY_COMPARE(stored(odd).first, QDateTime(day, QTime(5, 0), Qt::UTC));
        QCOMPARE(stored(odd).second, QDateTime(day, QTime(5, 30), Qt::UTC));
        // The calendar drawn again from the stored task.
        QTRY_VERIFY(onDay(odd, day) >= 0 && calendar->dayIndex().appointment(onDay(odd, day))->start.time() == QTime(5, 0));
        TodoPageFixture::settle();
        // To the task's own time, snapped to the quarter hour (a time the clocks skip is the
        // first moment after the skip).
        const int snap = std::max(1, calendar->settings().dragSnapMinutes);
        const int target = (time.hour() * 60 + time.minute()) / snap * snap;
        const QDateTime at = MyTimeUtil::wallTime(day, QTime(target / 60, target % 60));
        dragTo(early, target);
        QTRY_COMPARE(stored(early).first, QDateTime(day, at.time(), Qt::UTC));
        QCOMPARE(stored(early).second, stored(early).first.addSecs(30 * 60));
    }

    // A repeating task whose rule leaves its pattern empty (每周 without a weekday, 每月 without
    // a day, 每年 without a date) is on the calendar on its own date, and a weekly one again a
    // week later.
    void ruleWithoutPatternKeepsItsTask()
    {
        const QDate monday(2024, 5, 20);
        const auto repeating = [this, &monday](const QString &title, int mode) {
            TodosCompanion c = dated(title, monday);
            c.timeHour = 9;
            c.timeMinute = 0;
            c.repeatMode = mode;
            c.repeatPeriod = 1;
            return f.db->insertTodoCompanion(c);
        };
        const QString weekly = repeating(QStringLiteral("每周"), 2);
        const QString monthly = repeating(QStringLiteral("每月"), 3);
        const QString yearly = repeating(QStringLiteral("每年"), 4);
        makePage();
        QTRY_VERIFY(onDay(weekly, monday) >= 0);
        QVERIFY(onDay(weekly, monday.addDays(7)) >= 0);
        QVERIFY(onDay(weekly, monday.addDays(1)) < 0);
        QVERIFY(onDay(monthly, monday) >= 0);
        QVERIFY(onDay(yearly, monday) >= 0);
        QVERIFY(!drawnDays(onDay(weekly, monday)).isEmpty());
        // Completing it makes the next occurrence, a week on, with the rule as it was stored.
        f.db->completeTodo(f.db->getTodoWithCategoryFromTodoIndexId(weekly)->todo, true);
        QList<Todo> open;
        for (const Todo &t : f.db->database().select<Todo>(QStringLiteral("SELECT * FROM todos;")))
            if (t.title == QStringLiteral("每周") && !t.complete)
                open << t;
        QCOMPARE(open.size(), 1);
        QCOMPARE(QDate(int(open[0].dateYear), int(open[0].dateMonth), int(open[0].dateDay)), monday.addDays(7));
        QCOMPARE(open[0].repeatMode, 2);
        QCOMPARE(open[0].selectedWeeks, QString());
        QCOMPARE(open[0].number, 2);
    }
};

QTEST_MAIN(TstSchedulePage)
#include "tst_schedule_page.moc"
