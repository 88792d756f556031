#pragma once
// The focus statistics as the page shows them: the server's answer read with bounds, so
// that the cards and charts never meet a missing field or a list of the wrong length.
#include <QList>
#include <QString>

struct StatisticsDataEntity;

struct StatisticsDistributionEntry {
    QString title;
    qint64 seconds = 0;
    bool operator==(const StatisticsDistributionEntry &) const = default;
};

struct StatisticsData {
    static constexpr int kHours = 24;
    static constexpr int kMonthDays = 31;
    static constexpr int kYearMonths = 12;

    qint64 totalFocusTimes = 0;
    qint64 totalFocusLength = 0; // seconds
    qint64 totalFinishThings = 0;

    qint64 dayFocusTimes = 0;
    qint64 dayFocusLength = 0; // seconds
    qint64 dayFinishThings = 0;
    QString strDayFocusTimes, strDayFocusLength, strDayFinishThings;

    QList<StatisticsDistributionEntry> distribution; // in the answer's order
    QList<qint64> focusAverageList = QList<qint64>(kHours, 0); // seconds per hour of the day
    QList<qint64> monthLengthList = QList<qint64>(kMonthDays, 0); // seconds per day of the month
    QList<qint64> yearLengthList = QList<qint64>(kYearMonths, 0); // seconds per month of the year

    // Reads an answer: a missing object or field reads as 0 (texts as ""), the three
    // lists have exactly 24, 31 and 12 entries (missing ones 0, extra ones dropped), and
    // negative seconds count as 0. No answer at all (a success without data) reads as
    // zeros and an empty distribution.
    static StatisticsData read(const StatisticsDataEntity *answer);
    // A list of `count` entries from `list`, as above.
    static QList<qint64> boundedList(const QList<qint64> &list, int count);

    bool operator==(const StatisticsData &) const = default;
};
