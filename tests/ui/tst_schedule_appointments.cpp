// The calendar's appointments: a task's start, end and all-day flag, the expansion of
// repeating tasks, the write-back of drags and resizes, and the page's modes and title.
#include "todo_page_fixture.h"
#include "offline_connectivity.h"

#include "provider/schedule_setting_provider.h"
#include "ui/schedule/calendar/calendar_types.h"
#include "ui/schedule/my_data_source.h"
#include "ui/schedule/schedule_appointments.h"
#include "ui/schedule/schedule_modes.h"
#include "utils/my_time_util.h"

#include <QScopeGuard>
#include <ctime>

using namespace ScheduleAppointments;

Q_DECLARE_METATYPE(Todo)
Q_DECLARE_METATYPE(DropArea)

namespace {

// The fixed moment each test's fixture starts at in init(): Wednesday, 15 May 2024, 10:00 local
// time.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

// Builds a local wall-clock QDateTime, so the same arguments name different instants once setZone
// has changed TZ.
QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// A task on `date`, at `hour`:`minute` (-1: no time), ending on `end` at `hour2`:`minute2`.
Todo task(const QDate &date, int hour = -1, int minute = -1, const QDate &end = {}, int hour2 = -1,
          int minute2 = -1, bool period = false, bool allDay = false)
{
    Todo t;
    t.todoIndexId = QStringLiteral("t1");
    t.title = QStringLiteral("task");
    t.dateYear = date.year();
    t.dateMonth = date.month();
    t.dateDay = date.day();
    t.timeHour = hour;
    t.timeMinute = minute;
    // Without a valid end the second date fields keep their defaults, which the rows with "no end
    // date" depend on.
    if (end.isValid()) {
        t.dateYear2 = end.year();
        t.dateMonth2 = end.month();
        t.dateDay2 = end.day();
    }
    t.timeHour2 = hour2;
    t.timeMinute2 = minute2;
    t.isPeriod = period;
    t.isAllDay = allDay;
    return t;
}

Todo repeating(const QDate &date, int mode, const QString &weeks = {}, const QString &monthDays = {})
{
    // Every repeating task starts at 09:00, which expansion() checks on each occurrence; callers
    // change the time afterwards where they need another.
    Todo t = task(date, 9, 0);
    t.repeatMode = mode;
    t.repeatPeriod = 1;
    t.selectedWeeks = weeks;
    t.selectedMonths = monthDays;
    t.number = 1;
    t.endCount = 2;
    return t;
}

// `t` repeated every week on `weeks` (1 is Monday).
Todo weekly(Todo t, const QString &weeks)
{
    // The row names in expansion_data pair repeatMode 1 with daily, 2 with weekly, 3 with monthly
    // and 4 with yearly repeats.
    t.repeatMode = 2;
    t.selectedWeeks = weeks;
    t.repeatPeriod = 1;
    t.number = 1;
    return t;
}

void setZone(const QByteArray &zone)
{
    // Qt's local time follows the C library. tzset() makes the runtime reread TZ, since changing
    // the environment variable alone leaves the cached zone in use.
    qputenv("TZ", zone);
    tzset();
}

} // namespace

// Each slot below runs on a fresh fixture built in init(). Rows that switch zones rely on
// cleanup() to restore Asia/Shanghai.
class TstScheduleAppointments : public QObject {
    Q_OBJECT

private:
    // Holds the database and the page. It is rebuilt before and torn down after every test
    // function.
    TodoPageFixture f;

    // Stores `t` and answers the stored row.
    Todo store(const Todo &t)
    {
        // Only the date, time, flag and repeat fields listed here are carried into the row.
        // Everything else takes what insertTodoCompanion gives it, so tests compare against the
        // returned row rather than against t.
        TodosCompanion c;
        c.title = t.title;
        c.content = QString();
        c.parentIndexId = QString();
        c.categoryIndexId = QString();
        c.generateTime = Clock::currentMSecsSinceEpoch();
        c.dateYear = t.dateYear;
        c.dateMonth = t.dateMonth;
        c.dateDay = t.dateDay;
        c.timeHour = t.timeHour;
        c.timeMinute = t.timeMinute;
        c.dateYear2 = t.dateYear2;
        c.dateMonth2 = t.dateMonth2;
        c.dateDay2 = t.dateDay2;
        c.timeHour2 = t.timeHour2;
        c.timeMinute2 = t.timeMinute2;
        c.isPeriod = t.isPeriod;
        c.isAllDay = t.isAllDay;
        c.repeatMode = t.repeatMode;
        c.selectedWeeks = t.selectedWeeks;
        c.selectedMonths = t.selectedMonths;
        // The key returned by the insert is used at once to read the row back. The dereference
        // assumes the lookup finds it.
        const QString key = f.db->insertTodoCompanion(c);
        return f.db->getTodoWithCategoryFromTodoIndexId(key)->todo;
    }
    // Reads the current stored row by id, so a test can see what writeDragEnd or writeResizeEnd
    // wrote.
    Todo reread(const Todo &t) { return f.db->getTodoWithCategoryFromTodoIndexId(t.todoIndexId)->todo; }

private slots:
    // Asia/Shanghai has no daylight saving time, so rows that do not pick a zone see no clock
    // changes.
    void initTestCase() { setZone("Asia/Shanghai"); }
    void init() { f.setUp(kNow, new OfflineConnectivity); }
    void cleanup()
    {
        f.tearDown();
        // Restores the default zone after every test, so a row that moved TZ does not leak into
        // the next one.
        setZone("Asia/Shanghai");
    }

    // ---- start, end and all-day flag ----

    void dateTimes_data()
    {
        QTest::addColumn<Todo>("todo");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<int>("wall"); // the length on the wall clock, minutes
        const QDate d(2024, 5, 20);
        const QDate e(2024, 5, 22);
        // An all-day period ignores its times: it runs from midnight on the 20th to midnight on
        // the 22nd, 2 × 1440 = 2880 wall minutes.
        QTest::newRow("period, all-day") << task(d, 9, 0, e, 10, 0, true, true) << dt(2024, 5, 20) << dt(2024, 5, 22)
                                         << true << 2 * 1440;
        // A period with neither a time nor an end date is shown as all-day on its own date, with
        // length 0.
        QTest::newRow("period, no time, no end date")
            << task(d, -1, -1, {}, -1, -1, true) << dt(2024, 5, 20) << dt(2024, 5, 20) << true << 0;
        // 09:00 to 11:15 on the same date gives 135 minutes, because a missing end date means the
        // start date.
        QTest::newRow("period, time, no end date") << task(d, 9, 0, {}, 11, 15, true) << dt(2024, 5, 20, 9)
                                                   << dt(2024, 5, 20, 11, 15) << false << 135;
        // With no end time the length defaults to 30 minutes: 09:00 to 09:30.
        QTest::newRow("period, time, no end date, no end time")
            << task(d, 9, 0, {}, -1, -1, true) << dt(2024, 5, 20, 9) << dt(2024, 5, 20, 9, 30) << false << 30;
        // Two whole days plus 09:00 to 17:45 (525 minutes) gives 2880 + 525 = 3405.
        QTest::newRow("period, time and end date") << task(d, 9, 0, e, 17, 45, true) << dt(2024, 5, 20, 9)
                                                   << dt(2024, 5, 22, 17, 45) << false << 2 * 1440 + 525;
        // An end date without an end time ends at 23:59 of that date: 2 days plus 09:00 to 23:59
        // (899 minutes).
        QTest::newRow("period, end date without end time")
            << task(d, 9, 0, e, -1, -1, true) << dt(2024, 5, 20, 9) << dt(2024, 5, 22, 23, 59) << false
            << 2 * 1440 + 899;
        // The all-day flag wins over the 09:00 start time.
        QTest::newRow("one day, all-day") << task(d, 9, 0, {}, -1, -1, false, true) << dt(2024, 5, 20)
                                          << dt(2024, 5, 20) << true << 0;
        // A one-day task without a time is treated as all-day.
        QTest::newRow("one day, no time") << task(d) << dt(2024, 5, 20) << dt(2024, 5, 20) << true << 0;
        // A timed one-day task gets the 30-minute default, which here crosses midnight: 23:45 on
        // the 20th to 00:15 on the 21st.
        QTest::newRow("one day, timed") << task(d, 23, 45) << dt(2024, 5, 20, 23, 45) << dt(2024, 5, 21, 0, 15)
                                        << false << 30;
        // An end earlier than the start is clamped to the start, giving length 0 rather than a
        // negative one.
        QTest::newRow("end time before start time") << task(d, 9, 0, {}, 8, 0, true) << dt(2024, 5, 20, 9)
                                                    << dt(2024, 5, 20, 9) << false << 0;
    }
    void dateTimes()
    {
        QFETCH(Todo, todo);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, allDay);
        QFETCH(int, wall);
        // Compares all four parts of AppointmentTimes at once, the wall length included.
        QCOMPARE(getDateTimes(todo), (AppointmentTimes{start, end, allDay, wall}));
    }

    // A task whose end falls in the hour the clocks skip ends there on the wall clock: its length
    // is counted in wall minutes (30 for a task without an end), its end moment is the first one
    // after the skip.
    void lengthAcrossTheSpringGap_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Todo>("todo");
        QTest::addColumn<int>("wall"); // the length on the wall clock, minutes
        // Each zone's spring-forward day. On that day the clocks go from 02:00 straight to 03:00
        // in both Berlin and New York.
        const struct {
            const char *name;
            QByteArray zone;
            QDate day;
        } zones[] = {{"Berlin", "Europe/Berlin", QDate(2027, 3, 28)}, {"New York", "America/New_York", QDate(2027, 3, 14)}};
        for (const auto &z : zones) {
            // Thirty minutes after 01:31, 01:45 or 01:59 lands between 02:01 and 02:29, inside the
            // skipped hour.
            for (const QTime &t : {QTime(1, 31), QTime(1, 45), QTime(1, 59)}) {
                // Row names are built with printf-style addRow, which needs a const char*.
                const QByteArray at = t.toString(QStringLiteral("hh:mm")).toLatin1();
                QTest::addRow("%s, %s, no end", z.name, at.constData())
                    << z.zone << task(z.day, t.hour(), t.minute()) << 30;
                QTest::addRow("%s, %s, period without end time", z.name, at.constData())
                    << z.zone << task(z.day, t.hour(), t.minute(), {}, -1, -1, true) << 30;
            }
            // The wall clock reads 01:45 to 02:15, which is 30 minutes, even though only 15 real
            // minutes pass before 03:00.
            QTest::addRow("%s, 01:45 to 02:15", z.name) << z.zone << task(z.day, 1, 45, z.day, 2, 15, true) << 30;
            // On the wall clock 01:45 to 04:00 is 135 minutes, though 75 real minutes pass.
            QTest::addRow("%s, 01:45 to 04:00", z.name) << z.zone << task(z.day, 1, 45, z.day, 4, 0, true) << 135;
        }
    }
    void lengthAcrossTheSpringGap()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Todo, todo);
        QFETCH(int, wall);
        setZone(zone);
        const QDate day(int(todo.dateYear), int(todo.dateMonth), int(todo.dateDay));
        // Checks that the row's day really has a clock change in its zone, so the row tests what
        // its name says.
        QVERIFY(MyTimeUtil::clocksChangeOn(day));
        const AppointmentTimes times = getDateTimes(todo);
        // The start lies before the gap, so it keeps the task's own wall time.
        QCOMPARE(times.start.time(), QTime(int(todo.timeHour), int(todo.timeMinute)));
        QCOMPARE(times.wallMinutes, qint64(wall));
        // The end is derived from the wall length: it is the first moment after the skip, not a
        // time that does not exist.
        QCOMPARE(times.end, MyTimeUtil::addWallMinutes(times.start, wall));
        // The appointment carries that length to the calendar.
        const QList<MyMeeting> list = getTempAppointment(TodoWithCategory{todo, {}, {}, {}}, AppointmentOptions{});
        QCOMPARE(list.size(), 1);
        // MyDataSource hands the calendar the same wall length that getDateTimes computed.
        QCOMPARE(MyDataSource(list).wallMinutes(0), qint64(wall));
    }

    void expansion_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Todo>("todo");
        QTest::addColumn<bool>("showRepeat");
        QTest::addColumn<bool>("showComplete");
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("last");
        // Jan 1 2024 is a Monday and 2024 is a leap year, which sets the counts below.
        const QDate jan1(2024, 1, 1); // a Monday
        Todo done = task(QDate(2024, 5, 20), 9, 0);
        done.complete = true;
        // A daily repeat from Jan 1 gives one occurrence per day through Dec 31: 366 of them.
        QTest::newRow("daily") << QByteArray("Asia/Shanghai") << repeating(jan1, 1) << true << true << 366
                               << QDate(2024, 12, 31);
        // New York has two clock changes in 2024, yet the count and the last date are the same as
        // in Shanghai.
        QTest::newRow("daily, over clock changes") << QByteArray("America/New_York") << repeating(jan1, 1) << true
                                                   << true << 366 << QDate(2024, 12, 31);
        // With showRepeat off only the task itself is produced.
        QTest::newRow("daily, later ones hidden") << QByteArray("Asia/Shanghai") << repeating(jan1, 1) << false
                                                  << true << 1 << jan1;
        // 52 Mondays and 52 Thursdays make 104 occurrences. The last is Thursday, Dec 26.
        QTest::newRow("weekly Mon+Thu") << QByteArray("Asia/Shanghai") << repeating(jan1, 2, QStringLiteral("[1,4]"))
                                        << true << true << 104 << QDate(2024, 12, 26);
        // Two days in each of 12 months make 24, the last on Dec 15.
        QTest::newRow("monthly 1st and 15th")
            << QByteArray("Asia/Shanghai") << repeating(jan1, 3, {}, QStringLiteral("[1,15]")) << true << true << 24
            << QDate(2024, 12, 15);
        // A rule without its pattern repeats on what the task's date gives (Mondays, the 1st,
        // every January 1st), and never hides the task.
        QTest::newRow("weekly without days") << QByteArray("Asia/Shanghai") << repeating(jan1, 2, QStringLiteral("[]"))
                                             << true << true << 52 << QDate(2024, 12, 23);
        // Here the weeks string is left empty rather than "[]", and hiding later occurrences still
        // leaves exactly one.
        QTest::newRow("weekly without days, later ones hidden")
            << QByteArray("Asia/Shanghai") << repeating(jan1, 2) << false << true << 1 << jan1;
        QTest::newRow("monthly without days") << QByteArray("Asia/Shanghai") << repeating(jan1, 3, {}, {}) << true
                                              << true << 12 << QDate(2024, 12, 1);
        // One occurrence each Jan 1 from 2024 through 2038 makes 15.
        QTest::newRow("yearly without a date") << QByteArray("Asia/Shanghai") << repeating(jan1, 4) << true << true
                                               << 15 << QDate(2038, 1, 1);
        // A completed task is dropped entirely when completed tasks are hidden, so the expected
        // last date is invalid.
        QTest::newRow("completed, hidden") << QByteArray("Asia/Shanghai") << done << true << false << 0 << QDate();
        QTest::newRow("completed, shown") << QByteArray("Asia/Shanghai") << done << true << true << 1
                                          << QDate(2024, 5, 20);
    }
    void expansion()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Todo, todo);
        QFETCH(bool, showRepeat);
        QFETCH(bool, showComplete);
        QFETCH(int, count);
        QFETCH(QDate, last);
        setZone(zone);
        AppointmentOptions o;
        o.showRepeat = showRepeat;
        o.showComplete = showComplete;
        const QList<MyMeeting> list = getTempAppointment(TodoWithCategory{todo, {}, {}, {}}, o);
        QCOMPARE(list.size(), count);
        // With no occurrences there is no first or last date to check.
        if (count == 0)
            return;
        QCOMPARE(list.last().startTime.date(), last);
        QCOMPARE(list.first().startTime.date(), QDate(int(todo.dateYear), int(todo.dateMonth), int(todo.dateDay)));
        // Only the first entry is the task itself. Every later one is flagged as a repeat copy.
        QVERIFY(!list.first().isRepeatCopy);
        for (int i = 0; i < list.size(); ++i) {
            const MyMeeting &m = list[i];
            QCOMPARE(m.isRepeatCopy, i > 0);
            QCOMPARE(m.id, todo.todoIndexId);
            // Occurrences are produced as separate appointments, none of them carrying a
            // recurrence rule.
            QVERIFY(m.recurrenceRule.isEmpty());
            // Every occurrence keeps the task's time of day, whatever the clock does.
            QCOMPARE(m.startTime.time(), QTime(9, 0));
            // secsTo counts real seconds, so each occurrence lasts 30 real minutes, including in
            // New York across its clock changes.
            QCOMPARE(m.startTime.secsTo(m.endTime), 30 * 60);
            QCOMPARE(m.todo(), todo);
            QCOMPARE(m.todoWithCategory.get(), list.first().todoWithCategory.get());
            if (i > 0)
                QVERIFY(list[i - 1].startTime.date() < m.startTime.date());
        }
    }

    // A repeating period keeps the days it spans: 22:00 on Monday to 06:00 on Tuesday.
    void repeatingPeriodKeepsItsShape()
    {
        // A weekly period on Mondays runs from 22:00 on the Monday to 06:00 on the Tuesday.
        const Todo t = weekly(task(QDate(2024, 1, 1), 22, 0, QDate(2024, 1, 2), 6, 0, true), QStringLiteral("[1]"));
        const QList<MyMeeting> list = getTempAppointment(TodoWithCategory{t, {}, {}, {}}, AppointmentOptions{});
        // 366 / 7 is 52 by integer division, one occurrence for each Monday counted.
        QCOMPARE(list.size(), 366 / 7);
        for (const MyMeeting &m : list) {
            QCOMPARE(m.startTime.time(), QTime(22, 0));
            // The end is rebuilt on the following day at 06:00, not taken as a fixed number of
            // hours after the start.
            QCOMPARE(m.endTime, QDateTime(m.startTime.date().addDays(1), QTime(6, 0)));
        }
    }

    // Every occurrence of a repeating task takes the task's wall times on its own day: where the
    // clocks skip midnight a 00:15 occurrence starts at the first moment after the skip, and the
    // ones after it are at 00:15 again, also when the skipped day is the task's own date.
    void repeatsKeepWallTimes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        // One expected start time each for the task's date and the two days after it.
        QTest::addColumn<QList<QTime>>("times"); // of the task's date and the two days after it
        const QTime quarter(0, 15);
        const QTime one(1, 0);
        // Sep 3 2028 is the Santiago day whose midnight the clocks skip. Its occurrence starts at
        // 01:00, and the days on either side stay at 00:15.
        QTest::newRow("Santiago, through the skip")
            << QByteArray("America/Santiago") << QDate(2028, 9, 2) << QList<QTime>{quarter, one, quarter};
        // The skipped day is the task's own date here, and the later occurrences still go back to
        // 00:15.
        QTest::newRow("Santiago, from the skipped day")
            << QByteArray("America/Santiago") << QDate(2028, 9, 3) << QList<QTime>{one, quarter, quarter};
        // Across a day whose 00:15 the wall clock shows twice, each of the three days still gets
        // exactly one occurrence at 00:15.
        QTest::newRow("Azores, twice at midnight")
            << QByteArray("Atlantic/Azores") << QDate(2028, 10, 28) << QList<QTime>{quarter, quarter, quarter};
    }
    void repeatsKeepWallTimes()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QList<QTime>, times);
        setZone(zone);
        Todo t = repeating(date, 1);
        // Moves the task to 00:15 so that its occurrences fall in or near the midnight that the
        // clocks change.
        t.timeHour = 0;
        t.timeMinute = 15;
        const QList<MyMeeting> list = getTempAppointment(TodoWithCategory{t, {}, {}, {}}, AppointmentOptions{});
        QVERIFY(list.size() >= times.size());
        for (int i = 0; i < times.size(); ++i) {
            QVERIFY(list[i].startTime.isValid());
            // The first three occurrences fall on consecutive days, one each.
            QCOMPARE(list[i].startTime.date(), date.addDays(i));
            QCOMPARE(list[i].startTime.time(), times[i]);
            QCOMPARE(list[i].startTime.secsTo(list[i].endTime), 30 * 60);
        }
    }

    // Limited to some days, the expansion gives exactly the appointments of the full one that
    // cover one of those days: a period reaching in from before, a night across the range's
    // first midnight, a daily repeat begun long before, the occurrences on the last day, a
    // weekly Monday-to-Friday period seen from its Thursday or its Friday alone, and a 23:45
    // task (once, or weekly) whose half hour runs into the first day.
    void expansionOfAFewDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("a month page") << QDate(2024, 4, 28) << QDate(2024, 6, 8);
        QTest::newRow("one day") << QDate(2024, 5, 15) << QDate(2024, 5, 15);
        QTest::newRow("a week") << QDate(2024, 5, 12) << QDate(2024, 5, 18);
        QTest::newRow("the next year") << QDate(2025, 1, 1) << QDate(2025, 12, 31);
        QTest::newRow("a week from a Thursday") << QDate(2024, 5, 23) << QDate(2024, 5, 29);
        QTest::newRow("a Friday alone") << QDate(2024, 5, 24) << QDate(2024, 5, 24);
    }
    void expansionOfAFewDays()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QList<TodoWithCategory> items;
        // Gives every item its own id, since task() always uses "t1" and the ids make up the
        // compared keys.
        const auto add = [&items](Todo t, const QString &key) {
            t.todoIndexId = key;
            items.append(TodoWithCategory{t, {}, {}, {}});
        };
        add(task(QDate(2024, 5, 15), 9, 0), QStringLiteral("once"));
        // An all-day period from Apr 1 to May 20 reaches into ranges that start after it began.
        add(task(QDate(2024, 4, 1), -1, -1, QDate(2024, 5, 20), -1, -1, true, true), QStringLiteral("long period"));
        // Weekly Saturday-night periods cross a Sunday midnight, which can be a range's first day.
        add(weekly(task(QDate(2024, 5, 11), 22, 0, QDate(2024, 5, 12), 6, 0, true), QStringLiteral("[6]")),
            QStringLiteral("saturday nights"));
        // A daily repeat begun in June 2023 must still show up in ranges far from its start.
        add(repeating(QDate(2023, 6, 1), 1), QStringLiteral("daily"));
        add(repeating(QDate(2024, 1, 3), 2, QStringLiteral("[3]")), QStringLiteral("wednesdays"));
        add(repeating(QDate(2024, 2, 8), 3, {}, QStringLiteral("[8,15]")), QStringLiteral("monthly"));
        // It sits on Jun 8, the last day of the month-page range.
        add(task(QDate(2024, 6, 8), 23, 30), QStringLiteral("last evening"));
        // A Monday-to-Friday period seen from Thursday May 23 or from Friday May 24 alone must
        // still appear, even though it started on Monday.
        add(weekly(task(QDate(2024, 1, 1), 9, 0, QDate(2024, 1, 5), 17, 0, true), QStringLiteral("[1]")),
            QStringLiteral("monday to friday"));
        // 23:45 on May 14 runs to 00:15 on May 15, so it belongs to the "one day" range.
        add(task(QDate(2024, 5, 14), 23, 45), QStringLiteral("late once"));
        add(weekly(task(QDate(2024, 1, 3), 23, 45), QStringLiteral("[3]")), QStringLiteral("late wednesdays"));

        const AppointmentOptions options;
        // The expected list is the full, unlimited expansion filtered by day overlap, and is built
        // in an immediately invoked lambda.
        const QStringList expected = [&] {
            QStringList out;
            for (const MyMeeting &m : getDataSource2(items, options)) {
                CalendarAppointment a;
                a.start = m.startTime;
                a.end = m.endTime;
                a.allDay = m.isAllDay;
                // The overlap is inclusive at both ends: the appointment's first day is no later
                // than `to` and its last day is no earlier than `from`.
                if (a.firstDay() <= to && a.lastDay() >= from)
                    out << m.id + QLatin1Char('@') + m.startTime.toString(Qt::ISODate) + (m.isRepeatCopy ? "+" : "");
            }
            return out;
        }();
        QStringList got;
        for (const MyMeeting &m : getDataSource2(items, options, from, to))
            got << m.id + QLatin1Char('@') + m.startTime.toString(Qt::ISODate) + (m.isRepeatCopy ? "+" : "");
        // The limited expansion must give the same appointments in the same order.
        QCOMPARE(got, expected);
        // Guards against a range that happens to be empty on both sides and so compares equal
        // trivially.
        QVERIFY(!got.isEmpty());
    }

    // The fill: the list's colour, and in the list modes a completed task the faded text colour.
    void colours_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("faded");
        // The row names give the modes: 6 is the month view and 1 a list mode. Fading applies only
        // to a completed task in a list mode.
        QTest::newRow("month view, open") << 6 << false << false;
        QTest::newRow("month view, completed") << 6 << true << false;
        QTest::newRow("list mode, open") << 1 << false << false;
        QTest::newRow("list mode, completed") << 1 << true << true;
    }
    void colours()
    {
        QFETCH(int, mode);
        QFETCH(bool, complete);
        QFETCH(bool, faded);
        Category list;
        // The category's colour string is expected to give the same QColor as the ARGB number
        // compared against below.
        list.color = QStringLiteral("ff3dc69b");
        list.title = QStringLiteral("work");
        Todo t = task(QDate(2024, 5, 20), 9, 0);
        t.complete = complete;
        AppointmentOptions o;
        o.mode = mode;
        // The faded text colour is semi-transparent (alpha 51), so a match shows that it, and not
        // the list colour, was chosen.
        o.fadedText = QColor(0x33, 0x33, 0x33, 51);
        const QList<MyMeeting> l = getTempAppointment(TodoWithCategory{t, list, {}, {}}, o);
        QCOMPARE(l.size(), 1);
        // When not faded, the fill is the category colour whether or not the task is completed.
        QCOMPARE(l[0].color, faded ? o.fadedText : QColor(0xff3dc69b));
    }

    // The repeat mark goes on an appointment that starts elsewhere than at the first moment of its
    // task's own date; where the clocks skip that midnight, the day's first moment is 01:00.
    void repeatMark_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("startDate");
        // An invalid time selects startDate.startOfDay(), which is 01:00 where the clocks skip
        // midnight.
        QTest::addColumn<QTime>("startTime"); // none: the first moment of startDate
        QTest::addColumn<bool>("marked");
        // Starting at the first moment of the task's own date means the task itself, so there is
        // no mark.
        QTest::newRow("own date") << QByteArray("Asia/Shanghai") << QDate(2028, 9, 3) << QDate(2028, 9, 3) << QTime()
                                  << false;
        // The task's own date at 09:00 is not its first moment, so the appointment is marked.
        QTest::newRow("own date, a time") << QByteArray("Asia/Shanghai") << QDate(2028, 9, 3) << QDate(2028, 9, 3)
                                          << QTime(9, 0) << true;
        QTest::newRow("a later date") << QByteArray("Asia/Shanghai") << QDate(2028, 9, 3) << QDate(2028, 9, 4)
                                      << QTime() << true;
        // On Sep 3 2028 Santiago has no midnight. Its first moment is 01:00, which still counts as
        // the task's own start.
        QTest::newRow("Santiago, own date without midnight") << QByteArray("America/Santiago") << QDate(2028, 9, 3)
                                                             << QDate(2028, 9, 3) << QTime() << false;
        // The task is dated Sep 2, so an appointment on Sep 3 is a later occurrence even at that
        // day's first moment.
        QTest::newRow("Santiago, the next day") << QByteArray("America/Santiago") << QDate(2028, 9, 2)
                                                << QDate(2028, 9, 3) << QTime() << true;
        QTest::newRow("Azores, own date without midnight") << QByteArray("Atlantic/Azores") << QDate(2028, 3, 26)
                                                           << QDate(2028, 3, 26) << QTime() << false;
    }
    void repeatMark()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QDate, startDate);
        QFETCH(QTime, startTime);
        QFETCH(bool, marked);
        setZone(zone);
        // The guard restores the zone even when a failing QCOMPARE returns from the function
        // early.
        auto restore = qScopeGuard([] { setZone("Asia/Shanghai"); });
        MyMeeting m;
        m.todoWithCategory = std::make_shared<const TodoWithCategory>(TodoWithCategory{task(date), {}, {}, {}});
        m.startTime = startTime.isValid() ? QDateTime(startDate, startTime) : startDate.startOfDay();
        QCOMPARE(ScheduleAppointmentPainter::isLaterOccurrence(m), marked);
    }

    // ---- drag and resize ----

    void dragEnd_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Todo>("todo");
        QTest::addColumn<QDateTime>("drop");
        QTest::addColumn<DropArea>("area");
        QTest::addColumn<Todo>("expected");
        const QDate d(2024, 5, 20);
        // A 90-minute period, 09:00 to 10:30, used by the rows that keep its length.
        const Todo meeting = task(d, 9, 0, d, 10, 30, true);
        QTest::newRow("time slot") << QByteArray("Asia/Shanghai") << meeting << dt(2024, 5, 22, 14) << DropArea::timeSlot
                                   << task(QDate(2024, 5, 22), 14, 0, QDate(2024, 5, 22), 15, 30, true);
        // Dropping on the 00:00 slot stays timed, 00:00 to 01:30, instead of turning all-day.
        QTest::newRow("the 00:00 slot is timed") << QByteArray("Asia/Shanghai") << meeting << dt(2024, 5, 22)
                                                 << DropArea::timeSlot
                                                 << task(QDate(2024, 5, 22), 0, 0, QDate(2024, 5, 22), 1, 30, true);
        // The all-day area makes the task an all-day period on the drop date, storing 00:00 and
        // 00:30 as its times.
        QTest::newRow("all-day area") << QByteArray("Asia/Shanghai") << meeting << dt(2024, 5, 22)
                                      << DropArea::allDay
                                      << task(QDate(2024, 5, 22), 0, 0, QDate(2024, 5, 22), 0, 30, true, true);
        // An all-day period over the 20th to 22nd, dropped on the 21st, covers the 21st to 23rd:
        // the number of days is kept.
        QTest::newRow("all-day area, three all-day days keep their length")
            << QByteArray("Asia/Shanghai") << task(d, -1, -1, QDate(2024, 5, 22), -1, -1, true, true) << dt(2024, 5, 21)
            << DropArea::allDay << task(QDate(2024, 5, 21), -1, -1, QDate(2024, 5, 23), -1, -1, true, true);
        // A month cell moves only the dates. The 09:00 and 10:30 times stay.
        QTest::newRow("month cell, three days on")
            << QByteArray("Asia/Shanghai") << meeting << dt(2024, 5, 23) << DropArea::dayCell
            << task(QDate(2024, 5, 23), 9, 0, QDate(2024, 5, 23), 10, 30, true);
        // Mar 10 2024 is a New York clock-change day. The period keeps its span of two dates and
        // its wall times rather than a count of elapsed hours.
        QTest::newRow("month cell, a two-day period over a clock change")
            << QByteArray("America/New_York") << task(QDate(2024, 3, 8), 9, 0, QDate(2024, 3, 9), 10, 30, true)
            << dt(2024, 3, 10) << DropArea::dayCell
            << task(QDate(2024, 3, 10), 9, 0, QDate(2024, 3, 11), 10, 30, true);
        // Dropped into the hour the clocks repeat, the task keeps its length on the wall clock.
        QTest::newRow("time slot, the hour the clocks go back (Berlin)")
            << QByteArray("Europe/Berlin") << task(QDate(2027, 10, 29), 9, 0, QDate(2027, 10, 29), 9, 45, true)
            << dt(2027, 10, 31, 2, 30) << DropArea::timeSlot
            << task(QDate(2027, 10, 31), 2, 30, QDate(2027, 10, 31), 3, 15, true);
        // 01:45 on Nov 7 2027 happens twice in New York, and the 30-minute task ends at 02:15 on
        // the wall.
        QTest::newRow("time slot, the hour the clocks go back (New York)")
            << QByteArray("America/New_York") << task(QDate(2027, 11, 5), 9, 0, QDate(2027, 11, 5), 9, 30, true)
            << dt(2027, 11, 7, 1, 45) << DropArea::timeSlot
            << task(QDate(2027, 11, 7), 1, 45, QDate(2027, 11, 7), 2, 15, true);
        // A task ending just past the hour the clocks skip keeps the length it has on the wall
        // clock (not the one to the first moment after the skip), dropped elsewhere and dropped
        // there: its end is stored as the wall reads it.
        const struct {
            const char *name;
            QByteArray zone;
            QDate day;
        } springs[] = {{"Berlin", "Europe/Berlin", QDate(2027, 3, 28)}, {"New York", "America/New_York", QDate(2027, 3, 14)}};
        for (const auto &z : springs) {
            const QDate next = z.day.addDays(1);
            for (const QTime &t : {QTime(1, 31), QTime(1, 45), QTime(1, 59)}) {
                const QByteArray at = t.toString(QStringLiteral("hh:mm")).toLatin1();
                // For example, 01:45 plus 30 minutes gives 02:15, a wall time inside the skipped
                // hour.
                const QTime wallEnd = t.addSecs(30 * 60);
                // A task without an end, dropped on 09:00 the next day, gets 09:00 to 09:30 and
                // stays a non-period.
                QTest::addRow("time slot, from %s before the spring gap (%s)", at.constData(), z.name)
                    << z.zone << task(z.day, t.hour(), t.minute()) << dt(next.year(), next.month(), next.day(), 9)
                    << DropArea::timeSlot << task(next, 9, 0, next, 9, 30);
                // The period ending in the gap measures 30 wall minutes, so it lands as 09:00 to
                // 09:30.
                QTest::addRow("time slot, a period from %s before the spring gap (%s)", at.constData(), z.name)
                    << z.zone << task(z.day, t.hour(), t.minute(), z.day, wallEnd.hour(), wallEnd.minute(), true)
                    << dt(next.year(), next.month(), next.day(), 9) << DropArea::timeSlot
                    << task(next, 9, 0, next, 9, 30, true);
                // Dropped onto the spring day at t, the period's end is stored as the wall clock
                // reads it, e.g. 02:15, though that time does not exist.
                QTest::addRow("time slot, to %s before the spring gap (%s)", at.constData(), z.name)
                    << z.zone << task(z.day.addDays(-2), 9, 0, z.day.addDays(-2), 9, 30, true)
                    << QDateTime(z.day, t) << DropArea::timeSlot
                    << task(z.day, t.hour(), t.minute(), z.day, wallEnd.hour(), wallEnd.minute(), true);
            }
        }
        // A task without a time dropped on a cell keeps no time and gets the drop date as its end
        // date.
        QTest::newRow("month cell, a task without time keeps none")
            << QByteArray("Asia/Shanghai") << task(d) << dt(2024, 5, 25) << DropArea::dayCell
            << task(QDate(2024, 5, 25), -1, -1, QDate(2024, 5, 25));
    }
    void dragEnd()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Todo, todo);
        QFETCH(QDateTime, drop);
        QFETCH(DropArea, area);
        QFETCH(Todo, expected);
        setZone(zone);
        // The drop writes to the database, so the task must be stored first and read back
        // afterwards.
        const Todo stored = store(todo);
        const QList<MyMeeting> list = getTempAppointment(TodoWithCategory{stored, {}, {}, {}}, AppointmentOptions{});
        QCOMPARE(list.size(), 1);
        // writeDragEnd answers true when it has written the new dates and times.
        QVERIFY(writeDragEnd(list[0], drop, area));
        const Todo after = reread(stored);
        // Comparing through getDateTimes checks the times the calendar will show. The raw fields
        // are compared separately below.
        QCOMPARE(getDateTimes(after), getDateTimes(expected));
        QCOMPARE(after.isAllDay, expected.isAllDay);
        QCOMPARE(after.isPeriod, expected.isPeriod);
        QCOMPARE(QList<qint64>({after.timeHour, after.timeMinute, after.timeHour2, after.timeMinute2}),
                 QList<qint64>({expected.timeHour, expected.timeMinute, expected.timeHour2, expected.timeMinute2}));
        QCOMPARE(QList<qint64>({after.dateYear2, after.dateMonth2, after.dateDay2}),
                 QList<qint64>({expected.dateYear2, expected.dateMonth2, expected.dateDay2}));
        // Nothing but the dates, times and the two flags changed.
        Todo same = after;
        // The comma operator keeps each related group of assignments on one line.
        same.dateYear = stored.dateYear, same.dateMonth = stored.dateMonth, same.dateDay = stored.dateDay;
        same.dateYear2 = stored.dateYear2, same.dateMonth2 = stored.dateMonth2, same.dateDay2 = stored.dateDay2;
        same.timeHour = stored.timeHour, same.timeMinute = stored.timeMinute;
        same.timeHour2 = stored.timeHour2, same.timeMinute2 = stored.timeMinute2;
        same.isAllDay = stored.isAllDay, same.isPeriod = stored.isPeriod;
        same.version = stored.version, same.syncTime = stored.syncTime;
        QCOMPARE(same, stored);
    }

    void resizeEnd_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Todo>("todo");
        QTest::addColumn<QDateTime>("start");
        // Passing an invalid end makes the test hand writeResizeEnd the appointment's own end.
        QTest::addColumn<QDateTime>("end"); // invalid: the end edge stays (the appointment's own end)
        QTest::addColumn<bool>("wholeDays");
        QTest::addColumn<Todo>("expected");
        const QDate d(2024, 5, 20);
        // Resizing an all-day task in the day view makes it a timed period, 08:00 to 11:30.
        QTest::newRow("day view, all-day becomes timed")
            << QByteArray("Asia/Shanghai") << task(d, -1, -1, {}, -1, -1, false, true) << dt(2024, 5, 20, 8)
            << dt(2024, 5, 20, 11, 30) << false << task(d, 8, 0, d, 11, 30, true, false);
        // With wholeDays only the dates change: the all-day period now ends on the 23rd.
        QTest::newRow("all-day area, dates only, still all-day")
            << QByteArray("Asia/Shanghai") << task(d, -1, -1, QDate(2024, 5, 22), -1, -1, true, true)
            << dt(2024, 5, 20) << dt(2024, 5, 23) << true << task(d, -1, -1, QDate(2024, 5, 23), -1, -1, true, true);
        // A dates-only resize of a timed period keeps 09:00 and 10:30 and moves only the end date.
        QTest::newRow("month view, dates only")
            << QByteArray("Asia/Shanghai") << task(d, 9, 0, d, 10, 30, true) << dt(2024, 5, 20) << dt(2024, 5, 23)
            << true << task(d, 9, 0, QDate(2024, 5, 23), 10, 30, true);
        // The task's default end is 09:30, so moving the start to 08:00 gives a period from 08:00
        // to 09:30.
        QTest::newRow("day view, the start edge moved, the end stays")
            << QByteArray("Asia/Shanghai") << task(d, 9, 0) << dt(2024, 5, 20, 8) << QDateTime() << false
            << task(d, 8, 0, d, 9, 30, true);
        // The end the clocks skip stays where the wall clock reads it.
        QTest::newRow("day view, the start edge moved, the end in the spring gap stays (Berlin)")
            << QByteArray("Europe/Berlin") << task(QDate(2027, 3, 28), 1, 45) << dt(2027, 3, 28, 1, 30) << QDateTime()
            << false << task(QDate(2027, 3, 28), 1, 30, QDate(2027, 3, 28), 2, 15, true);
        // In New York, 01:31 gives a default end of 02:01. With the start moved to 01:15, 02:01 is
        // stored.
        QTest::newRow("day view, the start edge moved, the end in the spring gap stays (New York)")
            << QByteArray("America/New_York") << task(QDate(2027, 3, 14), 1, 31) << dt(2027, 3, 14, 1, 15)
            << QDateTime() << false << task(QDate(2027, 3, 14), 1, 15, QDate(2027, 3, 14), 2, 1, true);
    }
    void resizeEnd()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Todo, todo);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(bool, wholeDays);
        QFETCH(Todo, expected);
        setZone(zone);
        const Todo stored = store(todo);
        // The task does not repeat, so first() is its only appointment.
        const MyMeeting m = getTempAppointment(TodoWithCategory{stored, {}, {}, {}}, AppointmentOptions{}).first();
        QVERIFY(writeResizeEnd(m, start, end.isValid() ? end : m.endTime, wholeDays));
        const Todo after = reread(stored);
        QCOMPARE(getDateTimes(after), getDateTimes(expected));
        QCOMPARE(after.isAllDay, expected.isAllDay);
        // A resize always leaves the task a period, whatever it was before.
        QVERIFY(after.isPeriod);
        // Rows with wholeDays set are checked only through the dates and the all-day flag.
        if (!wholeDays)
            QCOMPARE(QList<qint64>({after.timeHour, after.timeMinute, after.timeHour2, after.timeMinute2}),
                     QList<qint64>({expected.timeHour, expected.timeMinute, expected.timeHour2, expected.timeMinute2}));
    }

    // A later occurrence of a repeating task is refused and nothing is written; the first can move.
    void repeatCopyRefused()
    {
        // The page is shown before the refusal below, whose toast text is then read back.
        f.show();
        const Todo stored = store(repeating(QDate(2024, 5, 20), 1));
        const QList<MyMeeting> list =
            getTempAppointment(TodoWithCategory{stored, {}, {}, {}}, AppointmentOptions{});
        QVERIFY(list.size() > 2);
        // list[1] is a repeat copy, so the drag is refused and writeDragEnd answers false.
        QVERIFY(!writeDragEnd(list[1], dt(2024, 5, 25, 14), DropArea::timeSlot));
        QCOMPARE(TodoPageFixture::toastText(), QStringLiteral("重复任务仅能更改首个"));
        // A resize of another copy is refused in the same way.
        QVERIFY(!writeResizeEnd(list[2], dt(2024, 5, 22, 8), dt(2024, 5, 22, 9), false));
        // Neither refusal wrote anything to the stored row.
        QCOMPARE(reread(stored), stored);
        // The first occurrence is the task itself and can move.
        QVERIFY(writeDragEnd(list[0], dt(2024, 5, 21, 14), DropArea::timeSlot));
        const Todo moved = reread(stored);
        QCOMPARE(moved.dateDay, 21);
        QCOMPARE(moved.timeHour, 14);
        // Moving the task leaves its repeat rule in place.
        QCOMPARE(moved.repeatMode, 1);
    }

    // ---- modes and title ----

    void title_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("title");
        // The last two arguments in title() give the current year and month. The current month
        // gets its own title.
        QTest::newRow("this month") << 2024 << 5 << QStringLiteral("本月");
        // Another month in the current year shows the month alone.
        QTest::newRow("another month") << 2024 << 6 << QStringLiteral("6月");
        // Any other year, later or earlier, adds the year before the month.
        QTest::newRow("same month, another year") << 2025 << 5 << QStringLiteral("2025年5月");
        QTest::newRow("earlier year") << 2023 << 12 << QStringLiteral("2023年12月");
    }
    void title()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, title);
        QCOMPARE(ScheduleModes::getCurrentTitle(year, month, 2024, 5), title);
    }

    void modes()
    {
        using namespace ScheduleModes;
        QStringList texts;
        // Collects the menu texts of the modes offered when the argument is false, in menu order.
        for (int m : menuModes(false))
            texts << info(m).menuText;
        QCOMPARE(texts, QStringList({QStringLiteral("日视图"), QStringLiteral("周视图"), QStringLiteral("月视图"),
                                     QStringLiteral("时间轴视图（日）"), QStringLiteral("时间轴视图（周）"),
                                     QStringLiteral("时间轴视图（月）")}));
        // With true the menu offers 9 modes, compared with the 6 listed above.
        QCOMPARE(menuModes(true).size(), 9);
        // Modes 0 and 1 both fold to 2, and 2 folds to 0.
        QCOMPARE(foldedMode(0), 2);
        QCOMPARE(foldedMode(1), 2);
        QCOMPARE(foldedMode(2), 0);
        QCOMPARE(viewFor(1, false), View::day);
        // The same mode 1 maps to the day or the month view depending on the flag.
        QCOMPARE(viewFor(1, true), View::month);
        // A mode with no entry falls back to the month view.
        QCOMPARE(viewFor(42, false), View::month);
        QCOMPARE(QList<int>({info(0).height, info(1).height, info(2).height}), QList<int>({80, 136, 360}));
    }
};

// QTEST_MAIN supplies main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstScheduleAppointments)
#include "tst_schedule_appointments.moc"
