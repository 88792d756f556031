#pragma once
#include <QString>

// The seventeen repeat fields of a task, as the repeat settings sheet edits them in place
// (names and codes as in DateTimeSelectEntity). Fields of kinds other than the chosen one
// keep their values.
struct RepeatSetting {
    int repeatMode = 0;
    int lunarMode = 0;
    QString selectedWeeks;
    QString selectedMonths;
    int selectedYearsMonth = 0;
    int selectedYearsDay = 0;
    int selectedYearsMonthLunar = 0;
    int selectedYearsDayLunar = 0;
    int endMode = 0;
    int endCount = 2;
    int endDateYear = 0;
    int endDateMonth = 0;
    int endDateDay = 0;
    int festivalMode = 0;
    int workMode = 0;
    int repeatPeriod = 1;
    bool isJumpWeekends = false;
};
