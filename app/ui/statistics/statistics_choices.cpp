/*
 * Holds the page's choices and turns them into the request's query fields and the card headers'
 * names. Each move or set call changes only its own fields, and the page then rebuilds its headers
 * and asks the server again. Every name is measured against a today that the caller passes in, so
 * the same choices read differently on another day.
 */
#include "statistics_choices.h"

#include <stdexcept>

StatisticsChoices StatisticsChoices::initial(const QDate &today)
{
    StatisticsChoices c;
    c.day = today;
    // Calendar days, so that a clock change in the week moves nothing.
    c.rangeStart = today.addDays(-7);
    c.rangeEnd = today;
    c.monthYear = today.year();
    c.month = today.month();
    c.year = today.year();
    return c;
}

OrderedMap StatisticsChoices::params() const
{
    // Each date is split into year, month and day fields. The month and year cards send their own
    // ints, so monthYear travels apart from year and the two may name different years.
    return {
        {QStringLiteral("focusAndThingsYear"), day.year()},
        {QStringLiteral("focusAndThingsMonth"), day.month()},
        {QStringLiteral("focusAndThingsDay"), day.day()},
        {QStringLiteral("timeLengthDistributeFromYear"), rangeStart.year()},
        {QStringLiteral("timeLengthDistributeFromMonth"), rangeStart.month()},
        {QStringLiteral("timeLengthDistributeFromDay"), rangeStart.day()},
        {QStringLiteral("timeLengthDistributeToYear"), rangeEnd.year()},
        {QStringLiteral("timeLengthDistributeToMonth"), rangeEnd.month()},
        {QStringLiteral("timeLengthDistributeToDay"), rangeEnd.day()},
        {QStringLiteral("monthTimeDistributeYear"), monthYear},
        {QStringLiteral("monthTimeDistributeMonth"), month},
        {QStringLiteral("yearTimeDistributeYear"), year},
        {QStringLiteral("timeLengthDistributeType"), type},
    };
}

void StatisticsChoices::moveDay(int step)
{
    // addDays carries across month and year ends, so stepping back from the first of a month lands
    // on the last day of the month before.
    day = day.addDays(step);
}

void StatisticsChoices::moveMonth(int step)
{
    // The check comes before any write, which is what leaves the choice untouched when the step is
    // bad.
    if (step != 1 && step != -1)
        throw std::invalid_argument("只能1或-1");
    month += step;
    // With a step of 1 or -1, month can leave 1..12 by one only. A result of 0 wraps to December
    // of the year before, and 13 wraps to January of the next year.
    if (month < 1) {
        month = 12;
        --monthYear;
    } else if (month > 12) {
        month = 1;
        ++monthYear;
    }
}

void StatisticsChoices::moveYear(int step)
{
    // Unlike moveMonth, any step is accepted and there is no bound on the year.
    year += step;
}

bool StatisticsChoices::setRange(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    if (!start && !end)
        return false;
    // When one end is missing, both ends take the given date, so the range becomes that single day
    // and rangeName shows it once.
    rangeStart = start ? *start : *end;
    rangeEnd = end ? *end : *start;
    return true;
}

QString StatisticsChoices::dateText(const QDate &date, const QDate &today)
{
    // Only the years are compared, so a date in another year shows its year even when it lies one
    // day from today.
    return date.toString(date.year() == today.year() ? QStringLiteral("MM-dd") : QStringLiteral("yyyy-MM-dd"));
}

QString StatisticsChoices::dayName(const QDate &today) const
{
    return day == today ? QStringLiteral("今天") : dateText(day, today);
}

QString StatisticsChoices::rangeName(const QDate &today) const
{
    // Each end becomes 今天 on its own. A one-day range returns after the start, so the same name
    // never appears twice.
    const QString start = rangeStart == today ? QStringLiteral("今天") : dateText(rangeStart, today);
    if (rangeStart == rangeEnd)
        return start;
    const QString end = rangeEnd == today ? QStringLiteral("今天") : dateText(rangeEnd, today);
    return start + QStringLiteral(" ~ ") + end;
}

QString StatisticsChoices::monthName(const QDate &today) const
{
    // Three levels: the current month by a word, another month of this year by number alone, and
    // any other month with its year.
    if (monthYear == today.year() && month == today.month())
        return QStringLiteral("本月");
    if (monthYear == today.year())
        return QString::number(month) + QStringLiteral("月");
    return QString::number(monthYear) + QStringLiteral("年") + QString::number(month) + QStringLiteral("月");
}

QString StatisticsChoices::yearName(const QDate &today) const
{
    return year == today.year() ? QStringLiteral("今年") : QString::number(year) + QStringLiteral("年");
}
