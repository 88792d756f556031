#pragma once
// What the statistics page asks the server for: the chosen day, the date range, the
// month, the year and the distribution type, how each control moves them, the names the
// card headers give them, and the request's thirteen query fields.
#include "utils/convert_util.h"

#include <QDate>
#include <QString>
#include <optional>

struct StatisticsChoices {
    QDate day;
    QDate rangeStart;
    QDate rangeEnd;
    int monthYear = 0;
    int month = 1; // 1 to 12
    int year = 0;
    int type = 0; // 0 by task, 1 by list, 2 by tag

    // Today; the range from today less 7 calendar days to today; this month and year.
    static StatisticsChoices initial(const QDate &today);

    // The thirteen query fields, in the order the server signs them.
    OrderedMap params() const;

    // The day before or after the chosen day.
    void moveDay(int step);
    // One month back (-1) or on (+1), across year ends. Any other step throws
    // std::invalid_argument("只能1或-1") and changes nothing.
    void moveMonth(int step);
    void moveYear(int step);
    // The range that the range dialog closed with: a missing end takes the start and a
    // missing start the end. False (nothing changes) when neither is given.
    bool setRange(const std::optional<QDate> &start, const std::optional<QDate> &end);

    // "03-05" within the current year, else "2022-12-31".
    static QString dateText(const QDate &date, const QDate &today);
    QString dayName(const QDate &today) const;   // "今天" or the date text
    QString rangeName(const QDate &today) const; // "02-26 ~ 今天", or one name for one day
    QString monthName(const QDate &today) const; // "本月", "1月", "2023年1月"
    QString yearName(const QDate &today) const;  // "今年", "2022年"

    bool operator==(const StatisticsChoices &) const = default;
};
