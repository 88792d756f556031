#include "schedule_appointments.h"

#include "provider/database_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/schedule/calendar/calendar_types.h"
#include "ui/app/app_style.h"
#include "utils/color_util.h"
#include "utils/festival_util.h"
#include "utils/my_time_util.h"
#include "utils/toast_util.h"

#include <algorithm>

AppointmentOptions AppointmentOptions::current()
{
    const auto &s = ThemeWrapper::of<ScheduleSettingProvider>();
    AppointmentOptions o;
    o.showComplete = s.spSettingScheduleShowComplete;
    o.showRepeat = s.spSettingScheduleShowRepeat;
    o.mode = s.spSettingScheduleMode;
    o.fadedText = AppStyle::theme().bodyTextColor;
    o.fadedText.setAlpha(51);
    return o;
}

const Todo &MyMeeting::todo() const
{
    static const Todo none;
    return todoWithCategory ? todoWithCategory->todo : none;
}

namespace ScheduleAppointments {

namespace {

// A task with a start time and no end lasts this long on the wall clock.
constexpr qint64 kDefaultLengthMinutes = 30;

QDate dateOf(qint64 year, qint64 month, qint64 day)
{
    return MyTimeUtil::toDate(int(year), int(month), int(day));
}

// The moment of a wall time on a day; one the clocks skip is the first moment after the skip.
QDateTime at(const QDate &date, int hour, int minute)
{
    return MyTimeUtil::wallTime(date, QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)));
}

// The day's first moment (after the skip where the clocks skip midnight).
QDateTime atMidnight(const QDate &date)
{
    return MyTimeUtil::wallTime(date, QTime(0, 0));
}

// The days an appointment covers, as the calendar reads them.
CalendarAppointment daysOf(const QDateTime &start, const QDateTime &end, bool allDay)
{
    CalendarAppointment a;
    a.start = start;
    a.end = end;
    a.allDay = allDay;
    return a;
}

// Whether the appointment is drawn over more than one day: an all-day one covers its end
// date, a timed one ending at a day's first moment does not reach into that day.
bool coversSeveralDays(const MyMeeting &m)
{
    const CalendarAppointment a = daysOf(m.startTime, m.endTime, m.isAllDay);
    return a.lastDay() > a.firstDay();
}

// The appointment's length in minutes as the wall clock reads it.
qint64 wallLength(const MyMeeting &m)
{
    if (m.wallMinutes >= 0)
        return m.wallMinutes;
    const QDate from = m.startTime.toLocalTime().date();
    return MyTimeUtil::wallMinutes(from, m.endTime) - MyTimeUtil::wallMinutes(from, m.startTime);
}

// The same instant without seconds.
QDateTime toMinute(const QDateTime &t)
{
    return at(t.date(), t.time().hour(), t.time().minute());
}

} // namespace

namespace {

// Start, end and all-day flag of the task on `date`, its end date (if it has one) on `endDate`:
// the task's own times on those days. Every instant comes from a date and a wall time. The
// length is counted on the wall clock from the start to the end as the task names it, so that an
// end in an hour the clocks skip keeps its place on the wall (the instant is the first moment
// after the skip).
AppointmentTimes timesOn(const Todo &t, const QDate &date, const QDate &endDate)
{
    const bool hasTime = t.timeHour >= 0;
    const bool hasEndDate = t.dateYear2 > 0;
    const bool hasEndTime = t.timeHour2 >= 0;
    const int minute = int(std::max<qint64>(t.timeMinute, 0));
    const int minute2 = int(std::max<qint64>(t.timeMinute2, 0));
    // Minutes from the start of `date` to a wall time on `day`, as a clock on the wall reads them.
    const auto wallOf = [&date](const QDate &day, int hour, int minute) {
        return date.daysTo(day) * 24 * 60 + std::clamp(hour, 0, 23) * 60 + std::clamp(minute, 0, 59);
    };
    AppointmentTimes r;
    std::optional<qint64> wallEnd; // none: the end instant's own wall time
    if (t.isPeriod) {
        if (t.isAllDay || !hasTime) {
            r.start = atMidnight(date);
            r.end = atMidnight(hasEndDate ? endDate : date);
            r.allDay = true;
        } else {
            r.start = at(date, int(t.timeHour), minute);
            if (!hasEndDate) {
                if (hasEndTime) {
                    r.end = at(date, int(t.timeHour2), minute2);
                    wallEnd = wallOf(date, int(t.timeHour2), minute2);
                } else {
                    r.end = MyTimeUtil::addWallMinutes(r.start, kDefaultLengthMinutes);
                    wallEnd = MyTimeUtil::wallMinutes(date, r.start) + kDefaultLengthMinutes;
                }
            } else {
                const int hour2 = hasEndTime ? int(t.timeHour2) : 23;
                const int min2 = hasEndTime ? minute2 : 59;
                r.end = at(endDate, hour2, min2);
                wallEnd = wallOf(endDate, hour2, min2);
            }
            r.allDay = false;
        }
    } else if (t.isAllDay || !hasTime) {
        r.start = atMidnight(date);
        r.end = r.start;
        r.allDay = true;
    } else {
        r.start = at(date, int(t.timeHour), minute);
        r.end = MyTimeUtil::addWallMinutes(r.start, kDefaultLengthMinutes);
        wallEnd = MyTimeUtil::wallMinutes(date, r.start) + kDefaultLengthMinutes;
        r.allDay = false;
    }
    const qint64 wallStart = MyTimeUtil::wallMinutes(date, r.start);
    r.wallMinutes = std::max<qint64>(0, wallEnd.value_or(MyTimeUtil::wallMinutes(date, r.end)) - wallStart);
    // An end stored before its start (malformed, or an end time earlier than the start time
    // on the same day) is read as ending at the start.
    if (r.end < r.start) {
        r.end = r.start;
        r.wallMinutes = 0;
    }
    return r;
}

} // namespace

AppointmentTimes getDateTimes(const Todo &t)
{
    return timesOn(t, dateOf(t.dateYear, t.dateMonth, t.dateDay), dateOf(t.dateYear2, t.dateMonth2, t.dateDay2));
}

QList<MyMeeting> getTempAppointment(const TodoWithCategory &item)
{
    return getTempAppointment(item, AppointmentOptions::current());
}

namespace {

// Whether the appointment covers a day from `from` to `to`, as the calendar reads it.
bool covers(const QDateTime &start, const QDateTime &end, bool allDay, const QDate &from, const QDate &to)
{
    const CalendarAppointment a = daysOf(start, end, allDay);
    return a.firstDay() <= to && a.lastDay() >= from;
}

struct Range {
    QDate from;
    QDate to;
};

// Appends the appointments of one task to `out`; with a range, only those covering a day of
// it, and no occurrence is made past its end. Every occurrence has the first one's shape:
// its date and end date move by the civil days between the task's date and the occurrence, so
// a period keeps the days it spans and every occurrence keeps the task's wall times (also on a
// day whose clocks change, and after one where the first occurrence's time was skipped).
void appendAppointments(QList<MyMeeting> &out, const TodoWithCategory &item, const AppointmentOptions &options,
                        const std::optional<Range> &range = std::nullopt)
{
    const Todo &stored = item.todo;
    if (!options.showComplete && stored.complete)
        return;
    // No occurrence starts before the task's own date: a task dated after the range has none
    // in it (the most of a large list, for a month).
    const QDate base = dateOf(stored.dateYear, stored.dateMonth, stored.dateDay);
    if (range && base.isValid() && base > range->to)
        return;
    const int passes = FestivalUtil::getMaxShownRepeat(stored);
    if (passes <= 0)
        return;
    // A task shown once that is no period ends by the day after its date (two, where the
    // clocks skip a midnight): one well before the range has nothing in it either.
    if (range && base.isValid() && !stored.isPeriod && (passes == 1 || !options.showRepeat)
        && base.addDays(2) < range->from)
        return;
    const QDate baseEnd = dateOf(stored.dateYear2, stored.dateMonth2, stored.dateDay2);
    const AppointmentTimes first = timesOn(stored, base, baseEnd);
    const QColor color = options.mode >= 0 && options.mode <= 2 && stored.complete
                             ? options.fadedText
                             : ColorUtil::fromCategory(item.category);
    FestivalUtil::RepeatRule rule = FestivalUtil::ruleOf(stored);
    MyMeeting m;
    m.id = stored.todoIndexId;
    m.subject = stored.title;
    m.notes = stored.content;
    m.isAllDay = first.allDay;
    m.color = color;
    m.startTime = first.start;
    m.endTime = first.end;
    m.wallMinutes = first.wallMinutes;
    // The task is shared by its occurrences, copied once the first is shown.
    const auto append = [&] {
        if (!m.todoWithCategory)
            m.todoWithCategory = std::make_shared<const TodoWithCategory>(item);
        out.append(m);
    };
    // An occurrence covers its date up to the end date's shift (a day more where the clocks
    // skip a midnight): one whose days all lie before the range is not worked out.
    const qint64 span = baseEnd.isValid() ? std::max<qint64>(0, base.daysTo(baseEnd)) : 0;
    QDate day = base;
    bool timed = true; // m holds the times of the occurrence on `day`
    const auto timeOn = [&] {
        const AppointmentTimes times = timesOn(stored, day, baseEnd.addDays(base.daysTo(day)));
        m.startTime = times.start;
        m.endTime = times.end;
        m.wallMinutes = times.wallMinutes;
        timed = true;
    };
    for (int i = 0; i < passes; ++i) {
        if (!range) {
            append();
        } else if (timed || day.addDays(span + 2) >= range->from) {
            if (!timed)
                timeOn();
            // Occurrences come in the order of their dates: none after this one is shown.
            if (m.startTime.date() > range->to)
                break;
            if (covers(m.startTime, m.endTime, m.isAllDay, range->from, range->to))
                append();
        }
        if (!options.showRepeat)
            break;
        const std::optional<QDate> next = FestivalUtil::getNextRepeatDateSub(rule, base, false);
        if (!next)
            break;
        int y = 0, mo = 0, d = 0;
        next->getDate(&y, &mo, &d);
        rule.dateYear = y;
        rule.dateMonth = mo;
        rule.dateDay = d;
        rule.number += 1;
        day = *next;
        timed = false;
        m.isRepeatCopy = true;
        if (!range)
            timeOn();
    }
}

} // namespace

QList<MyMeeting> getTempAppointment(const TodoWithCategory &item, const AppointmentOptions &options)
{
    QList<MyMeeting> out;
    appendAppointments(out, item, options);
    return out;
}

QList<MyMeeting> getDataSource2(const QList<TodoWithCategory> &items, const AppointmentOptions &options)
{
    QList<MyMeeting> out;
    qsizetype expected = 0;
    for (const TodoWithCategory &item : items)
        expected += options.showRepeat ? FestivalUtil::getMaxShownRepeat(item.todo) : 1;
    out.reserve(expected);
    for (const TodoWithCategory &item : items)
        appendAppointments(out, item, options);
    return out;
}

QList<MyMeeting> getDataSource2(const QList<TodoWithCategory> &items, const AppointmentOptions &options,
                                const QDate &from, const QDate &to)
{
    QList<MyMeeting> out;
    const Range range{from, to};
    for (const TodoWithCategory &item : items)
        appendAppointments(out, item, options, range);
    return out;
}

std::optional<AppointmentChange> dragEndChange(const MyMeeting &meeting, const QDateTime &drop, DropArea area)
{
    if (!drop.isValid())
        return std::nullopt;
    const QDateTime &oldStart = meeting.startTime;
    const QDateTime &oldEnd = meeting.endTime;
    AppointmentChange c;
    switch (area) {
    case DropArea::timeSlot: {
        // The length the task has on the wall clock, also across an hour the clocks skip or
        // repeat; the end it gives is stored as the wall reads it, so the task keeps that length
        // where the clocks skip its end.
        const qint64 length = std::max<qint64>(0, wallLength(meeting));
        c.start = toMinute(drop);
        c.end = MyTimeUtil::addWallMinutes(c.start, length);
        c.wallMinutes = length;
        c.allDay = false;
        break;
    }
    case DropArea::allDay:
        if (!coversSeveralDays(meeting)) {
            c.start = atMidnight(drop.date());
            c.end = MyTimeUtil::addWallMinutes(c.start, kDefaultLengthMinutes);
            c.allDay = true;
            break;
        }
        [[fallthrough]]; // several days keep their length, as on a day cell
    case DropArea::dayCell: {
        const qint64 dayDifference = oldStart.date().daysTo(oldEnd.date());
        c.start = at(drop.date(), oldStart.time().hour(), oldStart.time().minute());
        c.end = at(drop.date().addDays(dayDifference), oldEnd.time().hour(), oldEnd.time().minute());
        c.keepTimes = true;
        break;
    }
    }
    return c;
}

AppointmentChange resizeEndChange(const MyMeeting &meeting, const QDateTime &start, const QDateTime &end,
                                  bool wholeDays)
{
    AppointmentChange c;
    c.isPeriod = true;
    if (wholeDays) {
        const QTime s = meeting.startTime.time();
        const QTime e = meeting.endTime.time();
        c.start = at(start.date(), s.hour(), s.minute());
        c.end = at(end.date(), e.hour(), e.minute());
        c.keepTimes = true;
    } else {
        c.start = toMinute(start);
        c.end = toMinute(end);
        c.allDay = false;
        // The end edge left where it was keeps its wall time, also one the clocks skip.
        if (end == meeting.endTime && !meeting.isAllDay) {
            const QDate from = meeting.startTime.toLocalTime().date();
            const qint64 wallEnd = MyTimeUtil::wallMinutes(from, meeting.startTime) + wallLength(meeting);
            const qint64 length = wallEnd - MyTimeUtil::wallMinutes(from, c.start);
            if (length >= 0)
                c.wallMinutes = length;
        }
    }
    return c;
}

void applyChange(Todo &todo, const AppointmentChange &c)
{
    if (c.allDay)
        todo.isAllDay = *c.allDay;
    if (c.isPeriod)
        todo.isPeriod = *c.isPeriod;
    const QDate s = c.start.date();
    const QDate e = c.end.date();
    todo.dateYear = s.year();
    todo.dateMonth = s.month();
    todo.dateDay = s.day();
    todo.dateYear2 = e.year();
    todo.dateMonth2 = e.month();
    todo.dateDay2 = e.day();
    if (c.keepTimes)
        return;
    todo.timeHour = c.start.time().hour();
    todo.timeMinute = c.start.time().minute();
    todo.timeHour2 = c.end.time().hour();
    todo.timeMinute2 = c.end.time().minute();
    if (c.wallMinutes) {
        // The end as the wall reads it (carried in UTC, which no clock change moves).
        const QDateTime startWall(s, QTime(c.start.time().hour(), c.start.time().minute()), Qt::UTC);
        const QDateTime endWall = startWall.addSecs(std::max<qint64>(0, *c.wallMinutes) * 60);
        todo.dateYear2 = endWall.date().year();
        todo.dateMonth2 = endWall.date().month();
        todo.dateDay2 = endWall.date().day();
        todo.timeHour2 = endWall.time().hour();
        todo.timeMinute2 = endWall.time().minute();
    }
}

QString repeatCopyRefusedText()
{
    return QStringLiteral("重复任务仅能更改首个");
}

namespace {

bool write(const MyMeeting &meeting, const AppointmentChange &change)
{
    return DatabaseProvider::current().updateStoredTodo(meeting.id, [&change](Todo &t) { applyChange(t, change); });
}

} // namespace

bool writeDragEnd(const MyMeeting &meeting, const QDateTime &drop, DropArea area)
{
    if (meeting.isRepeatCopy) {
        ToastUtil::showError(repeatCopyRefusedText());
        return false;
    }
    const auto change = dragEndChange(meeting, drop, area);
    return change && write(meeting, *change);
}

bool writeResizeEnd(const MyMeeting &meeting, const QDateTime &start, const QDateTime &end, bool wholeDays)
{
    if (meeting.isRepeatCopy) {
        ToastUtil::showError(repeatCopyRefusedText());
        return false;
    }
    if (!start.isValid() || !end.isValid())
        return false;
    return write(meeting, resizeEndChange(meeting, start, end, wholeDays));
}

} // namespace ScheduleAppointments
