#pragma once
// The calendar's appointments: every dated task becomes one appointment on its own date and,
// when it repeats, one more for each later occurrence up to the shown limit. The calendar
// component receives no repeat rules; every occurrence is made here. Also the write-back of
// a drag or a resize made in the calendar.
#include "db/todo_with_category.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One appointment (one occurrence of a task).
struct MyMeeting {
    // The task as stored (also for later occurrences), shared by all of its occurrences.
    std::shared_ptr<const TodoWithCategory> todoWithCategory;
    QString id;                        // the task's todoIndexId
    QString subject;                   // the title
    QDateTime startTime;
    QDateTime endTime;
    // The length as the wall clock reads it, in minutes from the start's wall time: a 30-minute
    // task at 01:45 ends at 02:15 also where the clocks skip from 02:00 to 03:00 (its endTime is
    // then 03:00, the first moment after the skip). -1: the length of startTime to endTime.
    qint64 wallMinutes = -1;
    QColor color;
    bool isAllDay = false;
    QString recurrenceRule; // always empty: occurrences are separate appointments
    QString notes;          // the task's content
    bool isRepeatCopy = false; // false for the task's own date, true for later occurrences

    // The task row; an empty one for an appointment made without a task.
    const Todo &todo() const;
};

// Start, end and all-day flag of a task on its own date.
struct AppointmentTimes {
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    // The length on the wall clock from start to end, in minutes, also where the end falls in
    // an hour the clocks skip (and `end` is the first moment after it).
    qint64 wallMinutes = 0;
    bool operator==(const AppointmentTimes &) const = default;
};

// What the expansion reads of the calendar's settings.
struct AppointmentOptions {
    bool showComplete = true; // completed tasks get appointments
    bool showRepeat = true;   // later occurrences of repeating tasks
    int mode = 6;             // the calendar's view mode
    QColor fadedText;         // fill of a completed task's appointment in modes 0 to 2

    // From ScheduleSettingProvider and the current theme.
    static AppointmentOptions current();
};

// Where a dragged appointment was let go, as the calendar reports it.
enum class DropArea {
    timeSlot, // a time slot of a day, week or timeline view: the drop keeps its time
    allDay,   // the all-day area over a day or week column
    dayCell,  // a day of the month or timeline-month view
};

// The new dates and times of a dragged or resized task.
struct AppointmentChange {
    QDateTime start;
    QDateTime end;
    std::optional<bool> allDay;   // none: kept
    std::optional<bool> isPeriod; // none: kept
    bool keepTimes = false;       // only the dates move; the stored times stay
    // The end as the wall clock reads it: this many minutes after the start's wall time, kept
    // also where the clocks skip it (`end` is then the first moment after the skip). None: the
    // end's own date and time.
    std::optional<qint64> wallMinutes;
    bool operator==(const AppointmentChange &) const = default;
};

namespace ScheduleAppointments {

AppointmentTimes getDateTimes(const Todo &todo);

// The appointments of one task: none when completed tasks are hidden and it is complete, or
// when its repeat rule has no days; else one for its date and, while later occurrences are
// shown, one per next occurrence up to FestivalUtil::getMaxShownRepeat.
QList<MyMeeting> getTempAppointment(const TodoWithCategory &item, const AppointmentOptions &options);
QList<MyMeeting> getTempAppointment(const TodoWithCategory &item);
// The appointments of every task, in the order of the list.
QList<MyMeeting> getDataSource2(const QList<TodoWithCategory> &items, const AppointmentOptions &options);
// The same, limited to the appointments that cover a day from `from` to `to` (both
// included): what a calendar showing those days shows, without making the others.
QList<MyMeeting> getDataSource2(const QList<TodoWithCategory> &items, const AppointmentOptions &options,
                                const QDate &from, const QDate &to);

// The change of a drag that ended at `drop` on `area`; none for a drop without a time. The
// area decides: a time slot takes the drop's time and keeps the length, a day cell (month
// views) moves the dates and keeps the times, the all-day area makes a one-day appointment an
// all-day task and moves one that covers several days as a day cell does (it keeps its days).
std::optional<AppointmentChange> dragEndChange(const MyMeeting &meeting, const QDateTime &drop, DropArea area);
// The change of a resize to `start` .. `end`. On whole days (the month views and the all-day
// area) only the dates change; elsewhere the task becomes a timed period.
AppointmentChange resizeEndChange(const MyMeeting &meeting, const QDateTime &start, const QDateTime &end,
                                  bool wholeDays);
// Sets the task's all-day flag, period flag (when the change sets it), dates and times.
void applyChange(Todo &todo, const AppointmentChange &change);

// Writes a drag or a resize end into the stored task. A later occurrence of a repeating
// task is refused with the error toast "重复任务仅能更改首个" and nothing is written.
// Answers whether the task was written.
bool writeDragEnd(const MyMeeting &meeting, const QDateTime &drop, DropArea area);
bool writeResizeEnd(const MyMeeting &meeting, const QDateTime &start, const QDateTime &end, bool wholeDays);

QString repeatCopyRefusedText();

} // namespace ScheduleAppointments
