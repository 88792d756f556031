/*
 * Turns the server's statistics entity into StatisticsData. Every length is clamped at 0 and the
 * three per-period lists are fixed to their lengths, so the page can read any figure without
 * checking whether it is there.
 */
#include "statistics_data.h"

#include "network/model/account_entities.h"

#include <algorithm>

namespace {
// Applied to lengths only. The focus times and finish counts are copied as the answer gives them.
qint64 seconds(qint64 value)
{
    return std::max<qint64>(value, 0);
}
} // namespace

QList<qint64> StatisticsData::boundedList(const QList<qint64> &list, int count)
{
    // Starting from count zeros and copying at most count values pads and cuts in one pass. A list
    // of 30 leaves day 31 at 0, and a list of 40 keeps only its first 31.
    QList<qint64> out(count, 0);
    const int n = std::min<int>(count, int(list.size()));
    for (int i = 0; i < n; ++i)
        out[i] = seconds(list.at(i));
    return out;
}

StatisticsData StatisticsData::read(const StatisticsDataEntity *answer)
{
    StatisticsData d;
    if (!answer)
        return d;
    // Each block is read only when its object is present; otherwise its fields keep their defaults
    // of 0 and "".
    if (const auto &total = answer->totalFocusDict.optional()) {
        d.totalFocusTimes = total->totalFocusTimes.valueOr(0);
        d.totalFocusLength = seconds(total->totalFocusLength.valueOr(0));
        d.totalFinishThings = total->totalFinishThings.valueOr(0);
    }
    if (const auto &day = answer->dayFocusDict.optional()) {
        d.dayFocusTimes = day->dayFocusTimes.valueOr(0);
        d.dayFocusLength = seconds(day->dayFocusLength.valueOr(0));
        d.dayFinishThings = day->dayFinishThings.valueOr(0);
        d.strDayFocusTimes = day->strDayFocusTimes.valueOr(QString());
        d.strDayFocusLength = day->strDayFocusLength.valueOr(QString());
        d.strDayFinishThings = day->strDayFinishThings.valueOr(QString());
    }
    // Entries keep the answer's order here; sorting is left to the caller.
    for (const auto &entry : answer->timeLengthDistributeList.valueOr({}))
        d.distribution.append({entry.title.valueOr(QString()), seconds(entry.focusLength.valueOr(0))});
    d.focusAverageList = boundedList(answer->focusAverageList.valueOr({}), kHours);
    d.monthLengthList = boundedList(answer->monthLengthList.valueOr({}), kMonthDays);
    d.yearLengthList = boundedList(answer->yearLengthList.valueOr({}), kYearMonths);
    return d;
}
