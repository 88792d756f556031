/*
 * Tests a calendar widget at three levels: the pure date sums of CalendarLayout, the paging of
 * CalendarController, and CalendarView's reports, painting, hit tests, mouse drags and resizes,
 * keyboard focus and tooltips. Most view tests call makeView, which builds a fresh controller and
 * view over a ListSource of Items and waits until it is shown. init sets up a TestEnv and freezes
 * the Clock at 2024-05-15 09:00; cleanup tears things down in the reverse order. Screen points are
 * found by probing hitTest, not by assuming geometry. QTest mouse and key events then go to the
 * view's surface, and QSignalSpy checks what the view emits.
 */
#include "provider/theme_wrapper.h"
#include "test_env.h"
#include "ui/schedule/calendar/calendar_controller.h"
#include "ui/schedule/calendar/calendar_layout.h"
#include "ui/schedule/calendar/calendar_view.h"
#include "utils/clock.h"

#include "shown_text.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <ctime>

// These declarations let the enums serve as QTest data columns and be read back from QSignalSpy
// arguments with value<>().
Q_DECLARE_METATYPE(CalendarViewKind)
Q_DECLARE_METATYPE(CalendarHitArea)

namespace {

// One appointment as the test data gives it. The subject defaults to "x", so every item has a
// title unless a test sets one.
struct Item {
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QString subject = QStringLiteral("x");
};

// A CalendarDataSource over a fixed vector. An index is a position in that vector, so the
// appointment numbers the view reports (in clicks, drops, resizes, paints) are positions in the
// list passed to makeView. The id is that position as text, and every item has the same colour.
class ListSource : public CalendarDataSource {
public:
    explicit ListSource(QVector<Item> items) : m_items(std::move(items)) {}
    int count() const override { return int(m_items.size()); }
    QDateTime startTime(int i) const override { return m_items[i].start; }
    QDateTime endTime(int i) const override { return m_items[i].end; }
    QString subject(int i) const override { return m_items[i].subject; }
    QColor color(int) const override { return QColor(0x33, 0x66, 0x99); }
    bool isAllDay(int i) const override { return m_items[i].allDay; }
    QString id(int i) const override { return QString::number(i); }

private:
    QVector<Item> m_items;
};

// Records what the view asked to paint.
class RecordingPainter : public CalendarAppointmentPainter {
public:
    // Holds one (appointment index, place) pair per paint call. An appointment drawn on several
    // days can appear more than once. The field is mutable because the paint overrides are const.
    mutable QVector<QPair<int, CalendarAppointmentPlace>> painted;
    // Counts paintMoreMark calls over every paint since the painter was set.
    mutable int moreMarks = 0;
    void paintAppointment(QPainter &p, const CalendarAppointmentPaint &info) const override
    {
        // Records the call and then hands it to the base painter, so the real drawing still
        // happens.
        painted.append({info.appointment->index, info.place});
        CalendarAppointmentPainter::paintAppointment(p, info);
    }
    void paintMoreMark(QPainter &p, const QRectF &rect, int hidden) const override
    {
        ++moreMarks;
        CalendarAppointmentPainter::paintMoreMark(p, rect, hidden);
    }
};

// A local-time QDateTime. With no hour it is midnight at the start of the date, which is how the
// tests write all-day bounds and midnight ends.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// n consecutive dates from `first`. For example, dayRange(2024-05-26, 42) runs through 2024-07-06,
// and dayRange(2024-05-13, 8) covers the days dayIndex checks.
QList<QDate> dayRange(const QDate &first, int n)
{
    QList<QDate> out;
    for (int i = 0; i < n; ++i)
        out.append(first.addDays(i));
    return out;
}

} // namespace

// Needed so Item can be a QTest data column in dayIndex and wholeDayEdges.
Q_DECLARE_METATYPE(Item)

class TstCalendarView : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // The view is built over this controller's raw pointer, which is why cleanup resets the view
    // before the controller.
    std::unique_ptr<CalendarController> controller;
    std::unique_ptr<CalendarView> view;

    // A shown calendar on the given view and date, 1100 high so that a whole day of slots fits.
    CalendarView &makeView(CalendarViewKind kind, const QDate &date, QVector<Item> items = {},
                           Qt::DayOfWeek firstDay = Qt::Sunday)
    {
        // Each call replaces the pair made by an earlier call in the same test. The view, its
        // settings and its data all come from the arguments.
        controller = std::make_unique<CalendarController>();
        controller->setView(kind);
        controller->setDisplayDate(date);
        view = std::make_unique<CalendarView>(controller.get());
        CalendarSettings s;
        s.firstDayOfWeek = firstDay;
        view->setSettings(s);
        view->setDataSource(std::make_shared<ListSource>(std::move(items)));
        // 840 wide and 1100 high, as the comment above says.
        view->resize(840, 1100);
        view->show();
        // qFatal ends the whole test run, not just this test, if the window never shows.
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("calendar not exposed");
        // Lets the work queued by show and the first layout finish before the test starts probing
        // hitTest and appointmentRect.
        QCoreApplication::processEvents();
        return *view;
    }

    // The first point of the column of `day` whose hit is a time slot starting at `time`.
    QPoint slotPoint(const QDate &day, const QTime &time, int dx = 0)
    {
        // Steps across in 4-pixel strides and probes half way down to find a column whose date is
        // `day`. Down that column, at 20 pixels in plus dx to stay off its left edge, it looks for
        // the first row whose hit is a TimeSlot starting at day+time.
        for (int x = 0; x < view->width(); x += 4) {
            const CalendarHit probe = view->hitTest(QPoint(x, view->height() / 2));
            if (probe.date != day)
                continue;
            for (int y = 0; y < view->height(); ++y) {
                const CalendarHit hit = view->hitTest(QPoint(x + 20 + dx, y));
                if (hit.area == CalendarHitArea::TimeSlot && hit.time == QDateTime(day, time))
                    return QPoint(x + 20 + dx, y);
            }
        }
        // (-1, -1) means no such slot was found; callers check x >= 0 or compare against it.
        return {-1, -1};
    }

    // `from` and `to` are in view coordinates. They are mapped into the surface, which is the
    // widget that receives the mouse events. The pointer stops half way before its final move, so
    // the surface sees movement between the press and the release.
    void drag(const QPoint &from, const QPoint &to)
    {
        QWidget *surface = view->surface();
        const QPoint a = surface->mapFrom(view.get(), from);
        const QPoint b = surface->mapFrom(view.get(), to);
        QTest::mousePress(surface, Qt::LeftButton, {}, a);
        QTest::mouseMove(surface, a + (b - a) / 2);
        QTest::mouseMove(surface, b);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, b);
    }

    // Like drag, this takes a view point and sends the click to the surface at the mapped
    // position.
    void click(const QPoint &p)
    {
        QTest::mouseClick(view->surface(), Qt::LeftButton, {}, view->surface()->mapFrom(view.get(), p));
    }

private slots:
    // Sets TZ and calls tzset so the C library and Qt's local time use one zone with no
    // daylight-saving shifts. Every local midnight built by at() then exists.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Freezes "now" at 2024-05-15 09:00, the same day most tests display.
        Clock::setNowForTesting([] { return at(2024, 5, 15, 9, 0); });
    }
    void cleanup()
    {
        // The view goes first, while its controller is still alive. The theme, the clock and the
        // environment are reset last, so the next test starts clean.
        view.reset();
        controller.reset();
        ThemeWrapper::resetForTesting();
        Clock::setNowForTesting({});
        env.reset();
    }

    // A month page is 42 days, six weeks starting on the first weekday on or before the 1st. For
    // example, 2024-05-01 is a Wednesday, so a Sunday start gives 04-28 through 06-08. Work-week
    // pages keep Monday to Friday whatever the first weekday is. A timeline month is exactly the
    // calendar month, here 29 days of a leap February.
    void visibleDates_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("count");
        QTest::newRow("month from Sunday") << CalendarViewKind::Month << QDate(2024, 5, 15) << int(Qt::Sunday)
                                           << QDate(2024, 4, 28) << QDate(2024, 6, 8) << 42;
        QTest::newRow("month from Monday") << CalendarViewKind::Month << QDate(2024, 5, 15) << int(Qt::Monday)
                                           << QDate(2024, 4, 29) << QDate(2024, 6, 9) << 42;
        // A month that starts on the first weekday still shows its first day in the first cell.
        QTest::newRow("month starting on Sunday") << CalendarViewKind::Month << QDate(2024, 9, 30) << int(Qt::Sunday)
                                                  << QDate(2024, 9, 1) << QDate(2024, 10, 12) << 42;
        // 2024-07-01 is a Monday, so with Monday first the page starts on the 1st itself. The
        // 2024-09-30 row above does the same for a Sunday start.
        QTest::newRow("month starting on Monday") << CalendarViewKind::Month << QDate(2024, 7, 4) << int(Qt::Monday)
                                                  << QDate(2024, 7, 1) << QDate(2024, 8, 11) << 42;
        QTest::newRow("week from Sunday") << CalendarViewKind::Week << QDate(2024, 5, 15) << int(Qt::Sunday)
                                          << QDate(2024, 5, 12) << QDate(2024, 5, 18) << 7;
        QTest::newRow("week from Monday, on a Sunday") << CalendarViewKind::Week << QDate(2024, 5, 19) << int(Qt::Monday)
                                                       << QDate(2024, 5, 13) << QDate(2024, 5, 19) << 7;
        QTest::newRow("work week") << CalendarViewKind::WorkWeek << QDate(2024, 5, 15) << int(Qt::Sunday)
                                   << QDate(2024, 5, 13) << QDate(2024, 5, 17) << 5;
        // The display date is a Saturday, but the page is still the work week ending the day
        // before.
        QTest::newRow("timeline work week") << CalendarViewKind::TimelineWorkWeek << QDate(2024, 5, 18) << int(Qt::Monday)
                                            << QDate(2024, 5, 13) << QDate(2024, 5, 17) << 5;
        QTest::newRow("day") << CalendarViewKind::Day << QDate(2024, 2, 29) << int(Qt::Sunday) << QDate(2024, 2, 29)
                             << QDate(2024, 2, 29) << 1;
        QTest::newRow("timeline month") << CalendarViewKind::TimelineMonth << QDate(2024, 2, 10) << int(Qt::Sunday)
                                        << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 29;
    }
    // Works on CalendarLayout alone, with no view, using only the settings the row gives.
    void visibleDates()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QDate, date);
        QFETCH(int, firstDay);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, count);
        CalendarSettings s;
        s.firstDayOfWeek = Qt::DayOfWeek(firstDay);
        const QList<QDate> dates = CalendarLayout::visibleDates(kind, date, s);
        QCOMPARE(dates.size(), count);
        QCOMPARE(dates.first(), first);
        QCOMPARE(dates.last(), last);
        // For work-week kinds, every listed date must also be a weekday. Qt numbers Monday as 1,
        // so values below 6 are Monday to Friday.
        for (const QDate &d : dates)
            if (kind == CalendarViewKind::WorkWeek || kind == CalendarViewKind::TimelineWorkWeek)
                QVERIFY(d.dayOfWeek() < 6);
    }

    // Setting the selection reports nothing; every later change of the visible dates is
    // reported once, through the event loop, with the dates then shown.
    void controllerReports()
    {
        // The spies are created after makeView, so the first layout made there is not counted.
        makeView(CalendarViewKind::Month, QDate(2024, 5, 15));
        QSignalSpy selections(view.get(), &CalendarView::selectionChanged);
        QSignalSpy reports(view.get(), &CalendarView::visibleDatesChanged);

        // Changing the selection, or moving the display date within the page already shown, leaves
        // the visible dates unchanged, so neither spy may fire.
        controller->setSelectedDate(QDate(2024, 5, 20));
        controller->setDisplayDate(QDate(2024, 5, 3));  // same page
        QCoreApplication::processEvents();
        QCOMPARE(selections.count(), 0);
        QCOMPARE(reports.count(), 0);

        // Moving to June: 2024-06-01 is a Saturday, so the Sunday-first grid starts on 05-26.
        // Index 21, the middle of the 42 days, is 05-26 plus 21 days, which is 06-16.
        controller->forward();
        QCOMPARE(reports.count(), 0);  // not inside the call
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 1);
        // takeFirst empties the spy, so the later counts start again from zero.
        const auto june = reports.takeFirst().at(0).value<QList<QDate>>();
        QCOMPARE(june, dayRange(QDate(2024, 5, 26), 42));
        QCOMPARE(june.at(june.size() / 2), QDate(2024, 6, 16));

        // Several changes in one step: one report with the final dates; a round trip none.
        controller->setView(CalendarViewKind::Day);
        // This follows setView within the same event-loop turn, and both land in the single report
        // with 06-20 alone.
        controller->setDisplayDate(QDate(2024, 6, 20));
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.takeFirst().at(0).value<QList<QDate>>(), QList<QDate>{QDate(2024, 6, 20)});
        // forward and then backward in one turn end on the page already shown, so nothing is
        // reported.
        controller->forward();
        controller->backward();
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 0);

        controller->backward();
        QCoreApplication::processEvents();
        QCOMPARE(reports.takeFirst().at(0).value<QList<QDate>>(), QList<QDate>{QDate(2024, 6, 19)});
        QCOMPARE(selections.count(), 0);
        // None of the navigation moves the selection set at the start of this test.
        QCOMPARE(controller->selectedDate(), QDate(2024, 5, 20));
    }

    // The first layout is not reported, whatever is set before the view shows; a later change
    // of the first weekday is.
    void firstLayoutIsNotReported()
    {
        // A standalone controller and view with no data source, built on the stack so that
        // makeView's fixture is not involved.
        CalendarController c;
        c.setDisplayDate(QDate(2024, 5, 15));
        CalendarView v(&c);
        QSignalSpy reports(&v, &CalendarView::visibleDatesChanged);
        CalendarSettings s;
        s.firstDayOfWeek = Qt::Monday;
        v.setSettings(s);
        // This date change is made before the first show, so it too belongs to the unreported
        // first layout.
        c.setDisplayDate(QDate(2024, 5, 16));
        v.resize(600, 600);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 0);
        // With Monday first, May 2024 starts on the Monday before 05-01, which is 04-29. Switching
        // to Sunday moves the start one day earlier.
        QCOMPARE(v.visibleDates().first(), QDate(2024, 4, 29));
        s.firstDayOfWeek = Qt::Sunday;
        v.setSettings(s);
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.first().at(0).value<QList<QDate>>().first(), QDate(2024, 4, 28));
    }

    // forward moves by one page of the view. A month step from 01-31 lands on 02-29, clamped to
    // the shorter month. Week steps cross the year end, and a timeline month keeps the day of the
    // month (12-05 to 01-05).
    void controllerSteps_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("next");
        QTest::newRow("day") << CalendarViewKind::Day << QDate(2024, 2, 28) << QDate(2024, 2, 29);
        QTest::newRow("week") << CalendarViewKind::Week << QDate(2024, 12, 30) << QDate(2025, 1, 6);
        QTest::newRow("timeline work week") << CalendarViewKind::TimelineWorkWeek << QDate(2024, 5, 15) << QDate(2024, 5, 22);
        QTest::newRow("month, end of month") << CalendarViewKind::Month << QDate(2024, 1, 31) << QDate(2024, 2, 29);
        QTest::newRow("timeline month") << CalendarViewKind::TimelineMonth << QDate(2024, 12, 5) << QDate(2025, 1, 5);
    }
    // After backward the display date may not equal the starting date (from 02-29 a month back can
    // land on 01-29). So the check compares the pages shown, not the dates.
    void controllerSteps()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QDate, date);
        QFETCH(QDate, next);
        CalendarController c;
        c.setView(kind);
        c.setDisplayDate(date);
        c.forward();
        QCOMPARE(c.displayDate(), next);
        c.backward();
        QCOMPARE(CalendarLayout::visibleDates(kind, c.displayDate(), {}),
                 CalendarLayout::visibleDates(kind, date, {}));
    }

    // Row notes: an end at midnight is exclusive, so "timed to midnight" covers only 05-15. A
    // timed item that crosses midnight goes into the all-day strip. An all-day end date is
    // included. An end before its start counts only its start day.
    void dayIndex_data()
    {
        QTest::addColumn<Item>("item");
        QTest::addColumn<QList<QDate>>("days");  // the days it covers among 05-13 .. 05-20
        QTest::addColumn<bool>("inStrip");
        QTest::newRow("timed") << Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10, 30)} << QList<QDate>{QDate(2024, 5, 15)} << false;
        QTest::newRow("timed to midnight") << Item{at(2024, 5, 15, 23), at(2024, 5, 16)} << QList<QDate>{QDate(2024, 5, 15)}
                                           << false;
        QTest::newRow("timed over two days") << Item{at(2024, 5, 15, 23), at(2024, 5, 16, 1)}
                                             << QList<QDate>{QDate(2024, 5, 15), QDate(2024, 5, 16)} << true;
        QTest::newRow("all-day") << Item{at(2024, 5, 17), at(2024, 5, 17), true} << QList<QDate>{QDate(2024, 5, 17)} << true;
        QTest::newRow("all-day period, end date included")
            << Item{at(2024, 5, 14), at(2024, 5, 16), true}
            << QList<QDate>{QDate(2024, 5, 14), QDate(2024, 5, 15), QDate(2024, 5, 16)} << true;
        QTest::newRow("long period") << Item{at(2023, 1, 1, 8), at(2025, 1, 1, 8)} << dayRange(QDate(2024, 5, 13), 8) << true;
        QTest::newRow("end before start") << Item{at(2024, 5, 18, 9), at(2024, 5, 17, 9)} << QList<QDate>{QDate(2024, 5, 18)}
                                          << false;
    }
    // Builds a CalendarDayIndex directly from a ListSource, with no view, and checks item 1
    // against its neighbours.
    void dayIndex()
    {
        QFETCH(Item, item);
        QFETCH(QList<QDate>, days);
        QFETCH(bool, inStrip);
        // Among neighbours on the same days, which keep their own places.
        const QVector<Item> items{Item{at(2024, 5, 15, 8), at(2024, 5, 15, 8, 30)}, item,
                                  Item{at(2024, 5, 20, 8), at(2024, 5, 20, 9)}};
        const ListSource source(items);
        CalendarDayIndex index;
        index.rebuild(&source);
        // Whether item 1 sits in the all-day strip is a property of the indexed appointment
        // itself.
        QCOMPARE(index.appointment(1)->inAllDayArea(), inStrip);
        // Checks every date from 05-13 through 05-20, so days an item must not cover are checked
        // as well as the days it does.
        for (const QDate &d : dayRange(QDate(2024, 5, 13), 8)) {
            const QVector<int> on = index.appointmentsOn(d);
            QCOMPARE(on.contains(1), days.contains(d));
            QCOMPARE(on.contains(0), d == QDate(2024, 5, 15));
            QCOMPARE(on.contains(2), d == QDate(2024, 5, 20));
            if (inStrip && on.contains(1))
                QCOMPARE(on.first(), 1);  // strip appointments come first
        }
        // The search includes its start date. For example, the long period covers 05-13, so the
        // result is 05-13. For the all-day period it is 05-14, and for a plain timed item it is
        // neighbour 0's 05-15.
        QCOMPARE(index.nextDayWithAppointments(QDate(2024, 5, 13)),
                 std::min(days.first(), QDate(2024, 5, 15)));
    }

    // A month cell shows at most four appointments; with more, three and the more mark.
    void monthCellMoreMark_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("hidden");
        QTest::newRow("four fit") << 4 << 4 << 0;
        QTest::newRow("five") << 5 << 3 << 2;
        QTest::newRow("nine") << 9 << 3 << 6;
    }
    void monthCellMoreMark()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(int, hidden);
        // Puts `count` one-hour appointments on 05-15 at 08:00, 09:00 and so on. One more goes on
        // 05-16 and is shown there with nothing hidden.
        QVector<Item> items;
        for (int i = 0; i < count; ++i)
            items.append(Item{at(2024, 5, 15, 8 + i), at(2024, 5, 15, 9 + i)});
        items.append(Item{at(2024, 5, 16, 8), at(2024, 5, 16, 9)});
        auto painter = std::make_shared<RecordingPainter>();
        makeView(CalendarViewKind::Month, QDate(2024, 5, 15));
        // The painter and the data source are set after makeView, so the grab below paints with
        // the recording painter over these items.
        view->setAppointmentPainter(painter);
        view->setDataSource(std::make_shared<ListSource>(items));
        // A hidden appointment has an empty rectangle on its day, so counting non-empty rectangles
        // counts what the cell shows.
        int visible = 0;
        for (int i = 0; i < count; ++i)
            visible += !view->appointmentRect(i, QDate(2024, 5, 15)).isEmpty();
        QCOMPARE(visible, shown);
        // grab forces a full paint of the view into a pixmap, and the RecordingPainter sees every
        // call.
        view->grab();
        QCOMPARE(painter->moreMarks, hidden > 0 ? 1 : 0);
        // The extra paint is the appointment on 05-16.
        QCOMPARE(painter->painted.size(), shown + 1);
        // The mark sits in the line under the last shown appointment and selects its day.
        if (hidden > 0) {
            const QRectF last = view->appointmentRect(shown - 1, QDate(2024, 5, 15));
            // 6 pixels in from the left of the last shown box and 8 below its bottom, which lands
            // in the line where the mark is drawn.
            const QPoint mark = QPoint(int(last.left()) + 6, int(last.bottom()) + 8);
            QVERIFY(view->hitTest(mark).moreMark);
            QSignalSpy selections(view.get(), &CalendarView::selectionChanged);
            QSignalSpy more(view.get(), &CalendarView::moreMarkClicked);
            click(mark);
            QCOMPARE(more.count(), 1);
            QCOMPARE(selections.count(), 1);
            QCOMPARE(selections.first().at(0).toDate(), QDate(2024, 5, 15));
        }
    }

    // The week view paints only its own days, strip appointments in the strip.
    void paintsVisibleDaysOnly()
    {
        // The week with a Sunday start runs 05-12 to 05-18. Item 2 starts before the page and ends
        // inside it. Item 3 lies wholly in the next week.
        const QVector<Item> items{
            Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10)},          // 0: timed, this week
            Item{at(2024, 5, 14), at(2024, 5, 14), true},           // 1: all-day
            Item{at(2024, 5, 10, 9), at(2024, 5, 13, 9)},           // 2: over days, into the week
            Item{at(2024, 5, 22, 9), at(2024, 5, 22, 10)},          // 3: next week
        };
        auto painter = std::make_shared<RecordingPainter>();
        makeView(CalendarViewKind::Week, QDate(2024, 5, 15), items);
        view->setAppointmentPainter(painter);
        view->grab();
        // Collapses repeated paints of one appointment, such as item 2 drawn on more than one day,
        // to one entry per index.
        QMap<int, CalendarAppointmentPlace> places;
        for (const auto &p : painter->painted)
            places.insert(p.first, p.second);
        QCOMPARE(places.keys(), (QList<int>{0, 1, 2}));
        QCOMPARE(places[0], CalendarAppointmentPlace::TimeSlot);
        QCOMPARE(places[1], CalendarAppointmentPlace::AllDay);
        QCOMPARE(places[2], CalendarAppointmentPlace::AllDay);
    }

    // The all-day strip holds two rows; a third appointment on a day shows the more mark there.
    void allDayStripMoreMark()
    {
        // Item 0 and item 1 take both strip rows on 05-15, so item 2 has no room there. Item 3's
        // day, 05-17, holds only one appointment.
        const QVector<Item> items{
            Item{at(2024, 5, 14), at(2024, 5, 16), true},  // 0: three days
            Item{at(2024, 5, 15), at(2024, 5, 15), true},  // 1
            Item{at(2024, 5, 15), at(2024, 5, 15), true},  // 2: the third on 05-15
            Item{at(2024, 5, 17), at(2024, 5, 17), true},  // 3: alone on its day
        };
        auto painter = std::make_shared<RecordingPainter>();
        makeView(CalendarViewKind::Week, QDate(2024, 5, 15), items);
        view->setAppointmentPainter(painter);
        view->grab();
        QCOMPARE(painter->moreMarks, 1);
        QVERIFY(!view->appointmentRect(0, QDate(2024, 5, 14)).isEmpty());
        QVERIFY(!view->appointmentRect(1, QDate(2024, 5, 15)).isEmpty());
        // The hidden appointment has an empty rectangle on that day, just as in a crowded month
        // cell.
        QVERIFY(view->appointmentRect(2, QDate(2024, 5, 15)).isEmpty());
        QVERIFY(!view->appointmentRect(3, QDate(2024, 5, 17)).isEmpty());
        const QRectF second = view->appointmentRect(1, QDate(2024, 5, 15));
        const QPoint mark(int(second.left()) + 6, int(second.bottom()) + 9);
        const CalendarHit hit = view->hitTest(mark);
        QVERIFY(hit.moreMark);
        QCOMPARE(hit.date, QDate(2024, 5, 15));
        // The same height in the column of 05-17, which has room to spare, must not hit a mark.
        QVERIFY(!view->hitTest(QPoint(int(view->appointmentRect(3, QDate(2024, 5, 17)).left()) + 6, mark.y())).moreMark);
    }

    // Escape drops a drag in progress: nothing is reported.
    void escapeCancelsDrag()
    {
        // One appointment in a month cell, grabbed at the centre of its box.
        makeView(CalendarViewKind::Month, QDate(2024, 5, 15), {Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10)}});
        const QRectF r = view->appointmentRect(0, QDate(2024, 5, 15));
        QSignalSpy drops(view.get(), &CalendarView::appointmentDragEnded);
        QSignalSpy clicks(view.get(), &CalendarView::appointmentClicked);
        QWidget *surface = view->surface();
        const QPoint a = surface->mapFrom(view.get(), r.center().toPoint());
        QTest::mousePress(surface, Qt::LeftButton, {}, a);
        // Two moves, 60 and 120 pixels to the right, start a drag before Escape arrives.
        QTest::mouseMove(surface, a + QPoint(60, 0));
        QTest::mouseMove(surface, a + QPoint(120, 0));
        // The key goes to the view rather than the surface. The release that follows must then
        // produce neither a drop nor a click.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, a + QPoint(120, 0));
        QCOMPARE(drops.count(), 0);
        QCOMPARE(clicks.count(), 0);
    }

    // Drag ends report the new start and the area under the pointer: a slot (timed, even at
    // 00:00), the all-day strip or a day cell.
    void dragEnds_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QDateTime>("dropTime");
        QTest::addColumn<CalendarHitArea>("area");
        QTest::newRow("week, 14:00 slot") << CalendarViewKind::Week << "slot 14:00" << at(2024, 5, 16, 14)
                                          << CalendarHitArea::TimeSlot;
        QTest::newRow("week, 00:00 slot") << CalendarViewKind::Week << "slot 00:00" << at(2024, 5, 16, 0)
                                          << CalendarHitArea::TimeSlot;
        QTest::newRow("week, all-day strip") << CalendarViewKind::Week << "strip" << at(2024, 5, 16)
                                             << CalendarHitArea::AllDayArea;
        QTest::newRow("day, 14:00 slot") << CalendarViewKind::Day << "slot 14:00" << at(2024, 5, 15, 14)
                                         << CalendarHitArea::TimeSlot;
        QTest::newRow("timeline day, 14:00 slot") << CalendarViewKind::TimelineDay << "slot 14:00" << at(2024, 5, 15, 14)
                                                  << CalendarHitArea::TimeSlot;
        QTest::newRow("month, three days on") << CalendarViewKind::Month << "cell +3" << at(2024, 5, 18)
                                              << CalendarHitArea::DayCell;
        QTest::newRow("timeline month, three days on") << CalendarViewKind::TimelineMonth << "cell +3" << at(2024, 5, 18)
                                                       << CalendarHitArea::DayCell;
    }
    // Each row finds a target point by probing hitTest, drags the appointment there, and expects
    // one appointmentDragEnded of (index, new start, area) and no click.
    void dragEnds()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QString, target);
        QFETCH(QDateTime, dropTime);
        QFETCH(CalendarHitArea, area);
        makeView(kind, QDate(2024, 5, 15), {Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10, 30)}});
        const QRectF r = view->appointmentRect(0, QDate(2024, 5, 15));
        QVERIFY(!r.isEmpty());
        // Grabs 10 pixels inside the top-left corner of the box, so the drop keeps the same
        // offset.
        const QPoint grab(int(r.left()) + 10, int(r.top()) + 10);
        QPoint to;
        // In a timeline, time runs across. The scan finds the first x whose hit is the target
        // time, then adds the grab's offset from the box's left edge, so the box's start lands on
        // that slot.
        if (target.startsWith(QLatin1String("slot")) && CalendarLayout::isTimeline(kind)) {
            const QTime t = QTime::fromString(target.mid(5), QStringLiteral("hh:mm"));
            int x = 0;
            while (x < view->width() && view->hitTest(QPoint(x, grab.y())).time != QDateTime(dropTime.date(), t))
                ++x;
            QVERIFY(x < view->width());
            to = QPoint(x + (grab.x() - int(r.left())), grab.y());
        } else if (target.startsWith(QLatin1String("slot"))) {
            const QTime t = QTime::fromString(target.mid(5), QStringLiteral("hh:mm"));
            // In a vertical view, the slot's y plus the grab's distance below the box's top puts
            // the box's top on the target slot, including 00:00.
            const QPoint slot = slotPoint(dropTime.date(), t);
            QVERIFY(slot.x() >= 0);
            to = QPoint(slot.x(), slot.y() + (grab.y() - int(r.top())));
        } else if (target == QLatin1String("strip")) {
            // Starts from the noon slot of the target day and climbs until the hit turns into the
            // all-day area. It then goes 2 pixels further up, and the next line checks that this
            // is still in the strip.
            const QPoint slot = slotPoint(dropTime.date(), QTime(12, 0));
            int y = slot.y();
            while (y > 0 && view->hitTest(QPoint(slot.x(), y)).area != CalendarHitArea::AllDayArea)
                --y;
            to = QPoint(slot.x(), y - 2);
            QCOMPARE(view->hitTest(to).area, CalendarHitArea::AllDayArea);
        } else {
            // Day-cell targets: walks right from the grab along its row to the first x in the
            // 05-18 cell, then 8 pixels in. The expected start for a cell drop is the cell's date
            // at 00:00.
            int x = grab.x();
            while (x < view->width() && view->hitTest(QPoint(x, grab.y())).date != dropTime.date())
                ++x;
            to = QPoint(x + 8, grab.y());
        }
        QSignalSpy drops(view.get(), &CalendarView::appointmentDragEnded);
        QSignalSpy clicks(view.get(), &CalendarView::appointmentClicked);
        drag(grab, to);
        QCOMPARE(drops.count(), 1);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(drops.first().at(0).toInt(), 0);
        QCOMPARE(drops.first().at(1).toDateTime(), dropTime);
        QCOMPARE(drops.first().at(2).value<CalendarHitArea>(), area);
    }

    // A several-day appointment picked up on a later day keeps that offset: the drop reports
    // its new first day.
    void dragKeepsGrabbedDay_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<CalendarHitArea>("area");
        QTest::newRow("month") << CalendarViewKind::Month << CalendarHitArea::DayCell;
        QTest::newRow("week strip") << CalendarViewKind::Week << CalendarHitArea::AllDayArea;
        QTest::newRow("timeline month") << CalendarViewKind::TimelineMonth << CalendarHitArea::DayCell;
    }
    // The appointment covers 05-13 to 05-15. Picked up on 05-15 and dropped on 05-17, it moves two
    // days, so the reported start is 05-15.
    void dragKeepsGrabbedDay()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(CalendarHitArea, area);
        makeView(kind, QDate(2024, 5, 15), {Item{at(2024, 5, 13), at(2024, 5, 15), true}});
        // Pick it up on its last day (05-15), drop it on 05-17.
        QRectF r = view->appointmentRect(0, QDate(2024, 5, 15));
        // If no box is given on 05-15, the box from its first day is used. Only its row height
        // matters, since the x positions come from xOf.
        if (r.isEmpty())
            r = view->appointmentRect(0, QDate(2024, 5, 13));
        QVERIFY(!r.isEmpty());
        const int y = int(r.center().y());
        // xOf gives the first x on row y whose hit date is d, plus 12 to get clear of the day's
        // edge.
        auto xOf = [&](const QDate &d) {
            int x = 0;
            while (x < view->width() && view->hitTest(QPoint(x, y)).date != d)
                ++x;
            return x + 12;
        };
        QSignalSpy drops(view.get(), &CalendarView::appointmentDragEnded);
        drag(QPoint(xOf(QDate(2024, 5, 15)), y), QPoint(xOf(QDate(2024, 5, 17)), y));
        QCOMPARE(drops.count(), 1);
        QCOMPARE(drops.first().at(1).toDateTime(), at(2024, 5, 15));
        QCOMPARE(drops.first().at(2).value<CalendarHitArea>(), area);
    }

    // Resizing a slot appointment's bottom edge moves its end; a month cell's right edge its end date.
    void resizeEnds_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<CalendarHitArea>("area");
        QTest::newRow("day view, end to 12:00") << CalendarViewKind::Day << at(2024, 5, 15, 9) << at(2024, 5, 15, 12)
                                                << CalendarHitArea::TimeSlot;
        QTest::newRow("month, end two days on") << CalendarViewKind::Month << at(2024, 5, 15, 9) << at(2024, 5, 17, 10, 30)
                                                << CalendarHitArea::DayCell;
    }
    // A resize reports (index, start, end, area). The start stays at 09:00 in both rows; only the
    // end moves.
    void resizeEnds()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(CalendarHitArea, area);
        makeView(kind, QDate(2024, 5, 15), {Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10, 30)}});
        const QRectF r = view->appointmentRect(0, QDate(2024, 5, 15));
        QPoint from, to;
        // Day view: grabs 2 pixels above the box's bottom edge and drags down to the row where the
        // 12:00 slot starts, giving an end of 12:00.
        if (kind == CalendarViewKind::Day) {
            from = QPoint(int(r.center().x()), int(r.bottom()) - 2);
            to = QPoint(from.x(), slotPoint(end.date(), end.time()).y());
        } else {
            // Month: grabs 2 pixels inside the right edge and drags 10 pixels into the 05-17 cell.
            // The end date moves two days and its 10:30 time is kept.
            from = QPoint(int(r.right()) - 2, int(r.center().y()));
            int x = from.x();
            while (x < view->width() && view->hitTest(QPoint(x, from.y())).date != end.date())
                ++x;
            to = QPoint(x + 10, from.y());
        }
        QSignalSpy resizes(view.get(), &CalendarView::appointmentResizeEnded);
        QSignalSpy drops(view.get(), &CalendarView::appointmentDragEnded);
        drag(from, to);
        QCOMPARE(drops.count(), 0);
        QCOMPARE(resizes.count(), 1);
        QCOMPARE(resizes.first().at(1).toDateTime(), start);
        QCOMPARE(resizes.first().at(2).toDateTime(), end);
        QCOMPARE(resizes.first().at(3).value<CalendarHitArea>(), area);
    }

    // Tab enters the calendar on its first appointment by day and time and goes on through
    // them before it leaves; Shift+Tab comes back on the last. Enter and Space report the
    // focused appointment as a click does. A calendar without appointments is no Tab stop.
    void tabThroughAppointments_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("month") << CalendarViewKind::Month << QList<int>{2, 1, 0};
        QTest::newRow("week") << CalendarViewKind::Week << QList<int>{2, 1, 0};
        QTest::newRow("day") << CalendarViewKind::Day << QList<int>{2, 1};
        QTest::newRow("agenda") << CalendarViewKind::Agenda << QList<int>{2, 1, 0};
    }
    // The items are listed out of order. By day and time they run 2 (05-15 09:00), 1 (05-15
    // 14:00), then 0 (05-16). The day view shows only 05-15, so item 0 is absent there.
    void tabThroughAppointments()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(QList<int>, order);
        makeView(kind, QDate(2024, 5, 15),
                 {Item{at(2024, 5, 16, 9), at(2024, 5, 16, 10)}, Item{at(2024, 5, 15, 14), at(2024, 5, 15, 15)},
                  Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10)}});
        // A child button of the view is the next Tab stop after the calendar, so leaving the
        // calendar can be checked.
        auto *after = new QPushButton(QStringLiteral("after"), view.get());
        after->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWidget *surface = view->surface();
        QSignalSpy taps(view.get(), &CalendarView::appointmentClicked);
        surface->clearFocus(); // the window may have given it the focus on activation
        // Focus is given with the reason Tab would give. The surface treats this as entering
        // forward and focuses the first appointment in the order.
        surface->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < order.size(); ++i) {
            if (i > 0)
                QTest::keyClick(surface, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), surface);
            // Return on even steps and Space on odd steps, so both keys are checked to act as a
            // click.
            QTest::keyClick(surface, i % 2 ? Qt::Key_Space : Qt::Key_Return);
            QCOMPARE(taps.count(), i + 1);
            QCOMPARE(taps.last().at(0).toInt(), order.at(i));
        }
        QTest::keyClick(surface, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        // Backtab from the button re-enters the calendar, and the following Return reports the
        // last appointment in the order.
        QTest::keyClick(after, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), surface);
        QTest::keyClick(surface, Qt::Key_Return);
        QCOMPARE(taps.last().at(0).toInt(), order.last());

        // Nothing shown: Tab passes the calendar by.
        view->setDataSource(std::make_shared<ListSource>(QVector<Item>{}));
        // Once the data source has no items, the surface's focus policy no longer includes Tab
        // focus.
        QVERIFY(!(surface->focusPolicy() & Qt::TabFocus));
    }

    // An appointment box too narrow for its title (a half hour in a timeline) names it on
    // hover, exactly as typed; empty space shows no tooltip.
    void appointmentNamesItselfOnHover_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::newRow("timeline day") << CalendarViewKind::TimelineDay;
        QTest::newRow("timeline week") << CalendarViewKind::TimelineWeek;
        QTest::newRow("timeline month") << CalendarViewKind::TimelineMonth;
        QTest::newRow("week") << CalendarViewKind::Week;
    }
    void appointmentNamesItselfOnHover()
    {
        QFETCH(CalendarViewKind, kind);
        // The title holds tag-like markup, ampersands and CJK text, all of which must come back
        // unchanged.
        const QString title = QStringLiteral("<b>R&D</b> 周会 & 评审");
        Item item{at(2024, 5, 15, 9), at(2024, 5, 15, 9, 30)};
        item.subject = title;
        makeView(kind, QDate(2024, 5, 15), {item});
        const QRectF r = view->appointmentRect(0, QDate(2024, 5, 15));
        QVERIFY(!r.isEmpty());
        QWidget *surface = view->surface();
        // Sends a ToolTip help event straight to the surface instead of waiting for a hover delay.
        // The visible tooltip's text is returned after passing through shown_text::inToolTip, or
        // an empty string if no tooltip is shown.
        const auto hover = [surface](const QPoint &p) {
            QHelpEvent help(QEvent::ToolTip, p, surface->mapToGlobal(p));
            QCoreApplication::sendEvent(surface, &help);
            return QToolTip::isVisible() ? shown_text::inToolTip(QToolTip::text()) : QString();
        };
        QCOMPARE(hover(surface->mapFrom(view.get(), r.center().toPoint())), title);
        QToolTip::hideText();
        // QTRY_VERIFY waits until the tooltip has gone, so the next hover cannot read the old
        // text.
        QTRY_VERIFY(!QToolTip::isVisible());
        // 40 pixels below the box. The hitTest on the next line confirms that no appointment is
        // there before asserting that no tooltip appears.
        const QPoint empty = surface->mapFrom(view.get(), QPoint(int(r.center().x()), int(r.bottom()) + 40));
        QCOMPARE(view->hitTest(surface->mapTo(view.get(), empty)).appointment, -1);
        QCOMPARE(hover(empty), QString());
    }

    // On whole days an edge moves the last day the appointment covers, so a timed end at
    // midnight (which does not reach into its own date) moves with it; in a timeline, an
    // all-day appointment's start edge dragged to a time leaves its end at the close of its
    // last day, where it is drawn.
    void wholeDayEdges_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::addColumn<Item>("item");
        QTest::addColumn<bool>("startEdge");
        QTest::addColumn<QDateTime>("target"); // a day, or a time of a timeline
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        // The all-day item covers 05-13 through 05-15. The timed one ends at 05-15 00:00, so its
        // last covered day is 05-14. Dragging its end edge to Thursday 05-16 therefore gives an
        // end of 05-17 00:00.
        const Item allDay{at(2024, 5, 13), at(2024, 5, 15), true};
        const Item toMidnight{at(2024, 5, 13, 9), at(2024, 5, 15)};
        QTest::newRow("week strip, all-day end to Thursday")
            << CalendarViewKind::Week << allDay << false << at(2024, 5, 16) << at(2024, 5, 13) << at(2024, 5, 16);
        QTest::newRow("week strip, a midnight end to Thursday")
            << CalendarViewKind::Week << toMidnight << false << at(2024, 5, 16) << at(2024, 5, 13, 9) << at(2024, 5, 17);
        QTest::newRow("month, a midnight end to Thursday")
            << CalendarViewKind::Month << toMidnight << false << at(2024, 5, 16) << at(2024, 5, 13, 9) << at(2024, 5, 17);
        QTest::newRow("timeline day, all-day start to 06:00")
            << CalendarViewKind::TimelineDay << allDay << true << at(2024, 5, 13, 6) << at(2024, 5, 13, 6)
            << at(2024, 5, 15, 23, 59);
    }
    // The expected start and end in each row are the values the single appointmentResizeEnded must
    // carry.
    void wholeDayEdges()
    {
        QFETCH(CalendarViewKind, kind);
        QFETCH(Item, item);
        QFETCH(bool, startEdge);
        QFETCH(QDateTime, target);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        makeView(kind, QDate(2024, 5, 13), {item});
        // A month cell's line holds only the edges of its own day.
        const QDate last = item.allDay ? item.end.date() : item.end.addSecs(-1).date();
        // Takes the box on the day that holds the dragged edge. When that day has no box of its
        // own, it falls back to the box on the first day.
        QRectF r = view->appointmentRect(0, startEdge ? item.start.date() : last);
        if (r.isEmpty())
            r = view->appointmentRect(0, item.start.date());
        QVERIFY(!r.isEmpty());
        const int y = int(r.center().y());
        // Grabs 2 pixels inside the chosen edge. The right edge is rounded up first, so a
        // fractional right side does not move the point off the box.
        const QPoint from = startEdge ? QPoint(int(r.left()) + 2, y) : QPoint(int(std::ceil(r.right())) - 2, y);
        int x = 0;
        // Finds the first x on the row whose hit date is the target date. In TimelineDay it must
        // also be the target time, for example 05-13 06:00.
        while (x < view->width()
               && (view->hitTest(QPoint(x, y)).date != target.date()
                   || (kind == CalendarViewKind::TimelineDay && view->hitTest(QPoint(x, y)).time != target)))
            ++x;
        QVERIFY(x < view->width());
        QSignalSpy resizes(view.get(), &CalendarView::appointmentResizeEnded);
        // TimelineDay drops exactly on the slot found. Whole-day targets drop 10 pixels into the
        // day.
        drag(from, QPoint(kind == CalendarViewKind::TimelineDay ? x : x + 10, y));
        QCOMPARE(resizes.count(), 1);
        QCOMPARE(resizes.first().at(1).toDateTime(), start);
        QCOMPARE(resizes.first().at(2).toDateTime(), end);
    }

    // A click on an empty slot or day selects its day; a click on an appointment reports the
    // appointment and selects nothing.
    void clicks_data()
    {
        QTest::addColumn<CalendarViewKind>("kind");
        QTest::newRow("month") << CalendarViewKind::Month;
        QTest::newRow("week") << CalendarViewKind::Week;
        QTest::newRow("timeline day") << CalendarViewKind::TimelineDay;
        QTest::newRow("agenda") << CalendarViewKind::Agenda;
    }
    void clicks()
    {
        QFETCH(CalendarViewKind, kind);
        // One appointment on the display day, 09:00 to 10:30, in each kind of view.
        makeView(kind, QDate(2024, 5, 15), {Item{at(2024, 5, 15, 9), at(2024, 5, 15, 10, 30)}});
        QSignalSpy selections(view.get(), &CalendarView::selectionChanged);
        QSignalSpy taps(view.get(), &CalendarView::appointmentClicked);
        const QRectF r = view->appointmentRect(0, QDate(2024, 5, 15));
        QVERIFY(!r.isEmpty());
        click(r.center().toPoint());
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.first().at(0).toInt(), 0);
        // A click on an appointment reports its index and leaves the selection alone.
        QCOMPARE(selections.count(), 0);

        // Below the appointment: an empty slot or the rest of the cell or row.
        const QPoint empty(int(r.center().x()), kind == CalendarViewKind::Agenda ? int(r.top()) - 10 : int(r.bottom()) + 12);
        const CalendarHit hit = view->hitTest(empty);
        QCOMPARE(hit.appointment, -1);
        QCOMPARE(hit.date, QDate(2024, 5, 15));
        click(empty);
        QCOMPARE(selections.count(), 1);
        QCOMPARE(selections.first().at(0).toDate(), QDate(2024, 5, 15));
        // The click also moves the controller's selected date, and the earlier tap count is
        // unchanged.
        QCOMPARE(controller->selectedDate(), QDate(2024, 5, 15));
        QCOMPARE(taps.count(), 1);
    }
};

// QTEST_MAIN builds a QApplication, since the tests show widgets. The moc include is needed
// because the Q_OBJECT test class is defined in this .cpp.
QTEST_MAIN(TstCalendarView)
#include "tst_calendar_view.moc"
