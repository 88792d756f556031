#pragma once
#include <QString>

// What the task date dialog edits: the date, time, reminder and repeat fields of a task or
// of the new-task draft, with the names and codes of the task's columns. The caller makes
// one for each opening, fills every field, owns it (the dialog holds it by shared_ptr)
// and reads it back in its confirm callback.
struct DateTimeSelectEntity {
    bool isPeriod = false;       // a date period (start and end) instead of a single date
    bool isAllDay = false;       // no clock time; the times stay stored
    bool isJumpWeekends = false; // daily and Ebbinghaus rules skip Saturdays and Sundays
    int dateYear = 0;            // start date, or the single date; a year below 1: none
    int dateMonth = 0;
    int dateDay = 0;
    int timeHour = -1; // start time, or the single time; -1: none
    int timeMinute = -1;
    int dateYear2 = 0; // end date of a period; a year below 1: none
    int dateMonth2 = 0;
    int dateDay2 = 0;
    int timeHour2 = -1; // end time of a period
    int timeMinute2 = -1;
    QString todoNoticeList;  // JSON array of milliseconds; meaning by the reminder kind
    int repeatMode = 0;      // 0 none, 1 daily, 2 weekly, 3 monthly, 4 yearly, 5 Ebbinghaus
    int lunarMode = 0;       // yearly rule: 0 solar, 1 lunar
    QString selectedWeeks;   // weekly rule: JSON array of 1 (Monday) .. 7
    QString selectedMonths;  // monthly rule: JSON array of 1 .. 31, 32 the last day
    int selectedYearsMonth = 0;
    int selectedYearsDay = 0;
    int selectedYearsMonthLunar = 0;
    int selectedYearsDayLunar = 0;
    int endMode = 0;  // 0 forever, 1 after endCount occurrences, 2 until the end date
    int endCount = 2;
    int endDateYear = 0;
    int endDateMonth = 0;
    int endDateDay = 0;
    int festivalMode = 0; // public rest days: 0 ignore, 1 include, 2 skip
    int workMode = 0;     // make-up working days: 0 ignore, 1 include, 2 skip
    int repeatPeriod = 1; // every N days, weeks, months or years
};

// Copies the thirty fields above between any two records that name them alike (a task row,
// the new-task draft, an entity), converting the number types.
template <class From, class To>
void copyDateTimeFields(const From &from, To &to)
{
    to.isPeriod = from.isPeriod;
    to.isAllDay = from.isAllDay;
    to.isJumpWeekends = from.isJumpWeekends;
    to.dateYear = from.dateYear;
    to.dateMonth = from.dateMonth;
    to.dateDay = from.dateDay;
    to.timeHour = from.timeHour;
    to.timeMinute = from.timeMinute;
    to.dateYear2 = from.dateYear2;
    to.dateMonth2 = from.dateMonth2;
    to.dateDay2 = from.dateDay2;
    to.timeHour2 = from.timeHour2;
    to.timeMinute2 = from.timeMinute2;
    to.todoNoticeList = from.todoNoticeList;
    to.repeatMode = from.repeatMode;
    to.lunarMode = from.lunarMode;
    to.selectedWeeks = from.selectedWeeks;
    to.selectedMonths = from.selectedMonths;
    to.selectedYearsMonth = from.selectedYearsMonth;
    to.selectedYearsDay = from.selectedYearsDay;
    to.selectedYearsMonthLunar = from.selectedYearsMonthLunar;
    to.selectedYearsDayLunar = from.selectedYearsDayLunar;
    to.endMode = from.endMode;
    to.endCount = from.endCount;
    to.endDateYear = from.endDateYear;
    to.endDateMonth = from.endDateMonth;
    to.endDateDay = from.endDateDay;
    to.festivalMode = from.festivalMode;
    to.workMode = from.workMode;
    to.repeatPeriod = from.repeatPeriod;
}
