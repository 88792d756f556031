#pragma once
#include <QDateTime>
#include <QString>

// Dates and their texts. Works in local time on civil dates: a date given as year, month
// and day is that calendar day, and day differences count calendar days, so days of 23
// or 25 hours change nothing.
class MyTimeUtil {
public:
    // Local midnight at the start of the current period of a Velk type: 1 day, 2 week
    // (from Monday), 3 month, 4 quarter, 5 year. Throws std::invalid_argument otherwise.
    static QDateTime getStartTime(int velkType);

    // The moment a wall-clock time names on a day, in local time. A time that the clocks skip
    // (the hour lost when they go forward, midnight included) means the first valid moment after
    // the skip; a time they repeat (when they go back) means its first occurrence. Invalid when the
    // date is; an invalid time counts as midnight.
    static QDateTime wallTime(QDate date, QTime time);
    // Whether the clocks change on the day (its start is not 00:00, or the next day starts at
    // another offset from UTC): only on such a day can a wall time be skipped or repeated.
    static bool clocksChangeOn(QDate date);
    // Minutes from the start of the day to the wall-clock time of t, as a clock on the wall reads
    // them: 09:00 is 540 on every day, also on one of 23 or 25 hours (a later day adds 1440 a day).
    static qint64 wallMinutes(QDate day, const QDateTime &t);
    // The moment `minutes` later (earlier when negative) on the wall clock than t: a 30-minute
    // length from 02:30 ends at 03:00 also on the night the clocks go back at 03:00 (and, where
    // the clocks skip the end, at the first moment after the skip). Never before t for a
    // length of 0 or more. Seconds are kept.
    static QDateTime addWallMinutes(const QDateTime &t, qint64 minutes);

    // The calendar day of year, month and day; an impossible day (Feb 30, month 13) rolls
    // over as the calendar would.
    static QDate toDate(int year, int month, int day);

    // 45s, 2m, 1h30m
    static QString seconds2Str(qint64 seconds);
    // 05:09, 100:00
    static QString timeMMSSEs(int seconds);
    // 09:05
    static QString timeHHMM(int hour, int minute);
    // 2021-03-05, or "" when a part is 0.
    static QString getTimeStr(int year, int month, int day);
    // 今天, 明天, 后天, 3天后, 昨天, 前天, 3天前, or 过期3天 for an open task.
    static QString getTodoDateStr2(int year, int month, int day, bool complete, bool showOverDueStr = true);
    // Like getTodoDateStr2 without 明天 / 后天 (1天后).
    static QString getTodoTimeDeltaStr2(int year, int month, int day, bool complete);

    // The date fields of a task (or of the new-task draft), passed by name:
    //     MyTimeUtil::getTodoDateTimeStrSub({.dateYear = 2021, .dateMonth = 3, ...})
    struct TodoDateTime {
        bool complete = false;
        int dateYear = 0;
        int dateMonth = 0;
        int dateDay = 0;
        int dateYear2 = 0;
        int dateMonth2 = 0;
        int dateDay2 = 0;
        bool isAllDay = false;
        bool isPeriod = false;
        int timeHour = -1;
        int timeMinute = -1;
        int timeHour2 = -1;
        int timeMinute2 = -1;
    };
    // The task's date and time: "无日期", 明天 09:00, 今天 09:00-11:30, 昨天——明天 全天 ...
    static QString getTodoDateTimeStrSub(const TodoDateTime &v);
    // Whether the task's due moment (a period's end) has passed.
    static bool getTodoDateTimeOverdueSub(const TodoDateTime &v);

    // The same on any task row with those fields (Todo).
    template <class Row> static TodoDateTime fieldsOf(const Row &r)
    {
        return TodoDateTime{bool(r.complete), int(r.dateYear), int(r.dateMonth), int(r.dateDay),
                            int(r.dateYear2), int(r.dateMonth2), int(r.dateDay2), bool(r.isAllDay),
                            bool(r.isPeriod), int(r.timeHour), int(r.timeMinute), int(r.timeHour2),
                            int(r.timeMinute2)};
    }
    template <class Row> static QString getTodoDateTimeStr(const Row &r) { return getTodoDateTimeStrSub(fieldsOf(r)); }
    template <class Row> static QString getTodoTimeDeltaStr(const Row &r)
    {
        return getTodoTimeDeltaStr2(r.dateYear, r.dateMonth, r.dateDay, r.complete);
    }
    template <class Row> static bool getTodoDateTimeOverdue(const Row &r) { return getTodoDateTimeOverdueSub(fieldsOf(r)); }
    // Whether the task's date and start time lie before now (period and all-day flags ignored).
    template <class Row> static bool ifOverDue(const Row &r)
    {
        return ifOverDue3(r.dateYear, r.dateMonth, r.dateDay, r.timeHour, r.timeMinute);
    }

    // Whether the date lies before today; false when a part is 0.
    static bool ifOverDue2(int year, int month, int day);
    // Whether the date and time lie before now, to the minute (hour -1 counts as 24,
    // minute -1 as 60); false when a date part is 0. A time the clocks skip is due at the first
    // moment after the skip, a repeated one at its first pass.
    static bool ifOverDue3(int year, int month, int day, int hour, int minute);

private:
    // Calendar days from today to the date (negative in the past).
    static qint64 daysFromToday(int year, int month, int day);
};
