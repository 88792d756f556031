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

constexpr qint64 kDefaultLengthSecs = 30 * 60;

QDate dateOf(qint64 year, qint64 month, qint64 day)
{
    return MyTimeUtil::toDate(int(year), int(month), int(day));
}

QDateTime at(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)));
}

QDateTime atMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// Whether the appointment is drawn over more than one day: an all-day one covers its end
// date, a timed one ending at midnight does not reach into that day.
bool coversSeveralDays(const MyMeeting &m)
{
    if (!m.endTime.isValid() || m.endTime <= m.startTime)
        return false;
    QDate last = m.endTime.date();
    if (!m.isAllDay && m.endTime.time() == QTime(0, 0))
        last = last.addDays(-1);
    return last > m.startTime.date();
}

// The same instant without seconds.
QDateTime toMinute(const QDateTime &t)
{
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()));
}

} // namespace

AppointmentTimes getDateTimes(const Todo &t)
{
    const QDate date = dateOf(t.dateYear, t.dateMonth, t.dateDay);
    const bool hasTime = t.timeHour >= 0;
    const bool hasEndDate = t.dateYear2 > 0;
    const bool hasEndTime = t.timeHour2 >= 0;
    const int minute = int(std::max<qint64>(t.timeMinute, 0));
    const int minute2 = int(std::max<qint64>(t.timeMinute2, 0));
    AppointmentTimes r;
    if (t.isPeriod) {
        if (t.isAllDay || !hasTime) {
            r.start = atMidnight(date);
            r.end = atMidnight(hasEndDate ? dateOf(t.dateYear2, t.dateMonth2, t.dateDay2) : date);
            r.allDay = true;
        } else {
            r.start = at(date, int(t.timeHour), minute);
            if (!hasEndDate)
                r.end = hasEndTime ? at(date, int(t.timeHour2), minute2) : r.start.addSecs(kDefaultLengthSecs);
            else
                r.end = at(dateOf(t.dateYear2, t.dateMonth2, t.dateDay2), hasEndTime ? int(t.timeHour2) : 23,
                           hasEndTime ? minute2 : 59);
            r.allDay = false;
        }
    } else if (t.isAllDay || !hasTime) {
        r.start = atMidnight(date);
        r.end = r.start;
        r.allDay = true;
    } else {
        r.start = at(date, int(t.timeHour), minute);
        r.end = r.start.addSecs(kDefaultLengthSecs);
        r.allDay = false;
    }
    // An end stored before its start (malformed, or an end time earlier than the start time
    // on the same day) is read as ending at the start.
    if (r.end < r.start)
        r.end = r.start;
    return r;
}

QList<MyMeeting> getTempAppointment(const TodoWithCategory &item)
{
    return getTempAppointment(item, AppointmentOptions::current());
}

namespace {

// The days an appointment covers, as the calendar reads them.
bool covers(const QDateTime &start, const QDateTime &end, bool allDay, const QDate &from, const QDate &to)
{
    CalendarAppointment a;
    a.start = start;
    a.end = end;
    a.allDay = allDay;
    return a.firstDay() <= to && a.lastDay() >= from;
}

struct Range {
    QDate from;
    QDate to;
};

// Appends the appointments of one task to `out`; with a range, only those covering a day of
// it, and no occurrence is made past its end. Every occurrence has the first one's shape:
// its start and end move by the civil days between the task's date and the occurrence, so a
// period keeps the days it spans and every occurrence keeps the task's times.
void appendAppointments(QList<MyMeeting> &out, const TodoWithCategory &item, const AppointmentOptions &options,
                        const std::optional<Range> &range = std::nullopt)
{
    const Todo &stored = item.todo;
    if (!options.showComplete && stored.complete)
        return;
    const int passes = FestivalUtil::getMaxShownRepeat(stored);
    if (passes <= 0)
        return;
    const auto shared = std::make_shared<const TodoWithCategory>(item);
    const QDate base = dateOf(stored.dateYear, stored.dateMonth, stored.dateDay);
    const AppointmentTimes first = getDateTimes(stored);
    const QDate firstStart = first.start.date();
    const QDate firstEnd = first.end.date();
    const QTime startTime = first.start.time();
    const QTime endTime = first.end.time();
    const QColor color = options.mode >= 0 && options.mode <= 2 && stored.complete
                             ? options.fadedText
                             : ColorUtil::fromCategory(item.category);
    FestivalUtil::RepeatRule rule = FestivalUtil::ruleOf(stored);
    MyMeeting m;
    m.todoWithCategory = shared;
    m.id = stored.todoIndexId;
    m.subject = stored.title;
    m.notes = stored.content;
    m.isAllDay = first.allDay;
    m.color = color;
    m.startTime = first.start;
    m.endTime = first.end;
    for (int i = 0; i < passes; ++i) {
        if (!range) {
            out.append(m);
        } else {
            // Occurrences come in the order of their dates: none after this one is shown.
            if (m.startTime.date() > range->to)
                break;
            if (covers(m.startTime, m.endTime, m.isAllDay, range->from, range->to))
                out.append(m);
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
        const qint64 shift = base.daysTo(*next);
        m.startTime = QDateTime(firstStart.addDays(shift), startTime);
        m.endTime = QDateTime(firstEnd.addDays(shift), endTime);
        m.isRepeatCopy = true;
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
        const qint64 lengthSecs = oldStart.secsTo(oldEnd) / 60 * 60;
        c.start = toMinute(drop);
        c.end = c.start.addSecs(lengthSecs);
        c.allDay = false;
        break;
    }
    case DropArea::allDay:
        if (!coversSeveralDays(meeting)) {
            c.start = atMidnight(drop.date());
            c.end = c.start.addSecs(kDefaultLengthSecs);
            c.allDay = true;
            break;
        }
        [[fallthrough]]; // several days keep their length, as on a day cell
    case DropArea::dayCell: {
        const qint64 dayDifference = oldStart.date().daysTo(oldEnd.date());
        c.start = QDateTime(drop.date(), QTime(oldStart.time().hour(), oldStart.time().minute()));
        c.end = QDateTime(drop.date().addDays(dayDifference), QTime(oldEnd.time().hour(), oldEnd.time().minute()));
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
        c.start = QDateTime(start.date(), QTime(s.hour(), s.minute()));
        c.end = QDateTime(end.date(), QTime(e.hour(), e.minute()));
        c.keepTimes = true;
    } else {
        c.start = toMinute(start);
        c.end = toMinute(end);
        c.allDay = false;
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
