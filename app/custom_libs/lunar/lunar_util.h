#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// Gregorian dates to the Chinese lunisolar calendar, lunar day and month names, and the
// label of a day (solar term, Gregorian festival, traditional festival, weekday-rule
// festival). The tables cover lunar years 1888 to 2111: dates from 1888-02-12 to
// 2111-12-31 convert; others have no lunar date and an empty label.
class LunarUtil {
public:
    // Element i describes lunar year 1887 + i.
    static const std::array<int, 225> SOLAR;
    static const std::array<int, 225> LUNAR_MONTH_DAYS;
    // Element i describes lunar year 1900 + i.
    static const std::array<int, 200> LUNAR_INFO;

    static const std::array<QString, 30> DAY_NAMES;
    static const std::array<QString, 12> MONTH_NAMES;
    static const std::array<QString, 18> SOLAR_CALENDAR;
    static const std::array<QString, 7> TRADITION_FESTIVAL_STR;
    static const std::array<QString, 3> SPECIAL_FESTIVAL_STR;

    // Lunar year, month (1..12), day (1..30) and leap flag (1 in a leap month); an empty
    // list outside 1888-02-12 .. 2111-12-31.
    static QList<int> solarToLunar(int year, int month, int day);
    // Day number of a Gregorian date; differences of two are days between the dates.
    static int solarToInt(int year, int month, int day);
    // The lunar day's name, or on day 1 the month's name.
    static QString numToChinese(int month, int day, int leap);
    static QString numToChineseMonth(int month, int leap);
    // MMDD
    static QString getString(int month, int day);
    // yyyyMMdd
    static QString dateToString(int year, int month, int day);

    static QString getSolarTerm(int year, int month, int day);
    static QString gregorianFestival(int month, int day);
    static QString getTraditionFestival(int lunarYear, int lunarMonth, int lunarDay, int leap);
    static QString getSpecialFestival(int year, int month, int day);
    static QStringList getSpecialFestivals(int year);
    // Length of the last month of a lunar year 1900..2099; 0 outside those years.
    static int daysInLunarMonth(int lunarYear, int leap);

    // The label shown under a day number.
    struct DayLabel {
        QString text;
        bool festival = false; // a solar term or festival rather than a lunar day name
    };
    static DayLabel getDayLabel(int year, int month, int day);

    // Length in days of the k-th month (0-based, leap month included) of table row i;
    // 0 outside the table.
    static int monthLength(int row, int k);
    // Number of months (12 or 13) of table row i; 0 outside the table.
    static int monthCount(int row);
};
