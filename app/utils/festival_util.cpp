/*
 * Works out when a repeating task falls next, and whether a given day is one of its shown
 * occurrences. It checks each day against two sorted yyyymmdd tables, one of public rest days and
 * one of make-up working days. withOwnDatePattern fills an empty weekly, monthly or yearly pattern
 * from the task's own date before the other methods read the rule. getNextRepeatDateSub walks
 * forward one calendar day at a time past the rule's date, applying the every-N filter, the rest
 * and work tables, weekends and the pattern; isRepeatDaySub chains it from occurrence to
 * occurrence, bounded by getMaxShownRepeatSub. Pattern lists are JSON text read by parseIntList,
 * with holdsAnyIn as a quicker check for the usual form.
 */
#include "festival_util.h"

#include "custom_libs/lunar/lunar_util.h"
#include "my_time_util.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

// Must stay in ascending order, because contains() looks keys up by binary search; a date added
// out of order can make lookups miss it.
const std::array<int, 92> FestivalUtil::allRestDays = {
    20200101, 20200124, 20200125, 20200126, 20200127, 20200128, 20200129, 20200130,
    20200131, 20200201, 20200202, 20200404, 20200405, 20200406, 20200501, 20200502,
    20200503, 20200504, 20200505, 20200625, 20200626, 20200627, 20201001, 20201002,
    20201003, 20201004, 20201005, 20201006, 20201007, 20201008, 20210101, 20210102,
    20210103, 20210211, 20210212, 20210213, 20210214, 20210215, 20210216, 20210217,
    20210403, 20210404, 20210405, 20210501, 20210502, 20210503, 20210504, 20210505,
    20210612, 20210613, 20210614, 20210919, 20210920, 20210921, 20211001, 20211002,
    20211003, 20211004, 20211005, 20211006, 20211007, 20220101, 20220102, 20220103,
    20220131, 20220201, 20220202, 20220203, 20220204, 20220205, 20220206, 20220403,
    20220404, 20220405, 20220430, 20220501, 20220502, 20220503, 20220504, 20220603,
    20220604, 20220605, 20220910, 20220911, 20220912, 20221001, 20221002, 20221003,
    20221004, 20221005, 20221006, 20221007,
};

// Also ascending for the binary search; a date listed here wins over allRestDays in
// getDayRestState.
const std::array<int, 20> FestivalUtil::allWorkDays = {
    20200119, 20200426, 20200509, 20200628, 20200927, 20201010, 20210207, 20210220,
    20210425, 20210508, 20210918, 20210926, 20211009, 20220129, 20220130, 20220402,
    20220424, 20220507, 20221008, 20221009,
};

namespace {

// The remainder in 0 .. n - 1.
qint64 floorMod(qint64 a, qint64 n)
{
    // In C++ the remainder keeps the sign of a, so -3 % 7 is -3 and adding n gives 4; days before
    // firstDate give negative distances, and this keeps them comparable with zero.
    const qint64 r = a % n;
    return r < 0 ? r + n : r;
}

// The first day of the week holding `date`: Monday, or Sunday when `sundayFirst`.
QDate weekStart(const QDate &date, bool sundayFirst)
{
    // dayOfWeek runs 1 (Monday) .. 7 (Sunday); with Sunday first, 7 % 7 is 0 so a Sunday starts
    // its own week and a Wednesday (3) goes back 3 days, while with Monday first a Wednesday goes
    // back 2.
    const int since = sundayFirst ? date.dayOfWeek() % 7 : date.dayOfWeek() - 1;
    return date.addDays(-since);
}

template <size_t N> bool contains(const std::array<int, N> &sorted, int key)
{
    // Gives correct answers only on ascending input, which both tables are.
    return std::binary_search(sorted.begin(), sorted.end(), key);
}

// Whether the JSON list of integers `json` holds one from `low` to `high`, as parseIntList
// reads it. A list in the form the planner writes ("[1,4]": numbers of up to nine digits
// without a leading zero, commas, spaces) is read here without the JSON reader, which every
// other text goes through.
bool holdsAnyIn(const QString &json, int low, int high)
{
    // An empty text holds no number, and parseIntList would give an empty list for it too.
    if (json.isEmpty())
        return false;
    const QChar *p = json.constData();
    const QChar *const end = p + json.size();
    const auto skipSpaces = [&] {
        while (p < end && *p == QLatin1Char(' '))
            ++p;
    };
    const auto digit = [&] { return p < end && *p >= QLatin1Char('0') && *p <= QLatin1Char('9'); };
    // Returns true only when the whole text is such a list, with *any set once a number lies in
    // range; false hands the text to the JSON reader, which then decides alone.
    const auto plainList = [&](bool *any) {
        skipSpaces();
        if (p == end || *p != QLatin1Char('['))
            return false;
        ++p;
        skipSpaces();
        if (p < end && *p == QLatin1Char(']')) {
            ++p;
        } else {
            for (;;) {
                if (!digit())
                    return false;
                const QChar *const first = p;
                int value = 0;
                for (; digit(); ++p) {
                    // A tenth digit leaves the quick path, so value stays at most 999999999 and
                    // can't overflow int; longer numbers are read by parseIntList instead.
                    if (p - first == 9)
                        return false;
                    value = value * 10 + (p->unicode() - '0');
                }
                // A leading zero as in "07" is not valid JSON, so the quick path rejects it here
                // rather than accept what parseIntList would turn into an empty list.
                if (*first == QLatin1Char('0') && p - first > 1)
                    return false;
                *any = *any || (value >= low && value <= high);
                skipSpaces();
                if (p < end && *p == QLatin1Char(',')) {
                    ++p;
                    skipSpaces();
                    continue;
                }
                if (p < end && *p == QLatin1Char(']')) {
                    ++p;
                    break;
                }
                // Any other character, such as a minus sign, a decimal point or a quote, sends the
                // text to the JSON reader.
                return false;
            }
        }
        skipSpaces();
        // Trailing text other than spaces means the text is not a plain list.
        return p == end;
    };
    bool any = false;
    if (plainList(&any))
        return any;
    // Same answer as the quick path would give for a plain list; an unreadable text parses to an
    // empty list and so gives false.
    const QList<int> list = FestivalUtil::parseIntList(json);
    return std::any_of(list.begin(), list.end(), [=](int v) { return v >= low && v <= high; });
}

} // namespace

QList<int> FestivalUtil::parseIntList(const QString &json)
{
    // Text that isn't a JSON array, including empty or malformed text, gives an empty list.
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return {};
    QList<int> out;
    for (const QJsonValue &v : doc.array()) {
        // One element that is not a whole number (1.5, "1", null) empties the whole result rather
        // than being skipped.
        const double d = v.toDouble(0.5);
        if (!v.isDouble() || d != double(int(d)))
            return {};
        out << int(d);
    }
    return out;
}

// Steps count from `date`, the current occurrence's date, not from the series' first one:
// occurrence 4 lands 8 days after it, and each one from 5 on lands 15 days after it.
QDate FestivalUtil::getAiBinHaoSiDay(const QDate &date, int number)
{
    switch (number) {
    case 1:
        return date.addDays(1);
    case 2:
        return date.addDays(2);
    case 3:
        return date.addDays(3);
    case 4:
        return date.addDays(8);
    default:
        return date.addDays(15);
    }
}

int FestivalUtil::getDayRestState(const QDate &date)
{
    // The tables hold dates of a few years; the key yyyymmdd is made only for four-digit
    // years, so a far year can't overflow it.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return 0;
    // Example: 2021-02-11 gives 2021 * 10000 + 2 * 100 + 11 = 20210211, the form both tables use.
    const int key = date.year() * 10000 + date.month() * 100 + date.day();
    // Working days are looked up first, so a date in both tables counts as a make-up working day.
    if (contains(allWorkDays, key))
        return 2;
    if (contains(allRestDays, key))
        return 1;
    return 0;
}

// Tries each day from the one after the rule's date and returns the first that passes every
// filter; the cap on tries per mode makes a rule that can never match end in nullopt instead of
// looping.
std::optional<QDate> FestivalUtil::getNextRepeatDateSub(const RepeatRule &r, const QDate &firstDate,
                                                        bool ignorePeriod)
{
    // A rule without a date has no next occurrence.
    if (r.dateYear == 0 || r.dateMonth == 0 || r.dateDay == 0)
        return std::nullopt;
    const QDate current = MyTimeUtil::toDate(r.dateYear, r.dateMonth, r.dateDay);
    if (!current.isValid())
        return std::nullopt;

    // Caps on the days tried: 100 for daily and Ebbinghaus, 700 (100 weeks) for weekly, 3000 for
    // monthly, 36500 (about a century) for yearly, 0 when the pattern text is empty so nothing is
    // tried; an unknown mode tries one day and then returns nullopt from the mode switch below.
    int limit = 1;
    switch (r.repeatMode) {
    case 1:
        limit = 100;
        break;
    case 2:
        limit = r.selectedWeeks.isEmpty() ? 0 : 700;
        break;
    case 3:
        limit = r.selectedMonths.isEmpty() ? 0 : 3000;
        break;
    case 4:
        if (r.lunarMode == 0)
            limit = (r.selectedYearsMonth == 0 || r.selectedYearsDay == 0) ? 0 : 36500;
        else
            limit = (r.selectedYearsMonthLunar == 0 || r.selectedYearsDayLunar == 0) ? 0 : 36500;
        break;
    case 5:
        limit = 100;
        break;
    default:
        break;
    }

    QDate endDate;
    if (r.endMode == 2) {
        // Without an end date every day lies after it.
        if (r.endDateYear == 0 || r.endDateMonth == 0 || r.endDateDay == 0)
            return std::nullopt;
        endDate = MyTimeUtil::toDate(r.endDateYear, r.endDateMonth, r.endDateDay);
    }
    // With endMode 1 the series stops once number reaches endCount: with endCount 2, occurrence 1
    // gets a next date and occurrence 2 gets none.
    if (r.endMode == 1 && r.number >= r.endCount)
        return std::nullopt;

    // A period of 0 or below is read as 1, so floorMod never divides by zero.
    const qint64 period = std::max(1, r.repeatPeriod);
    // The week-start setting is read only for the weekly period filter; a stored 0 makes Sunday
    // the first day of the week.
    const bool sundayFirst = r.repeatMode == 2 && !ignorePeriod
        && ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleStartFrom == 0;

    // The rule's own date is never a candidate: any result lies strictly after it.
    QDate c = current.addDays(1);
    for (int i = 0; i < limit; ++i, c = c.addDays(1)) {
        // Days only grow, so the first day past the end date ends the search.
        if (r.endMode == 2 && c > endDate)
            return std::nullopt;

        // Whole days, weeks, months or years are counted from firstDate, and a day whose distance
        // isn't a multiple of the period is skipped; an invalid firstDate turns this filter off.
        if (!ignorePeriod && firstDate.isValid()) {
            bool skip = false;
            switch (r.repeatMode) {
            case 1:
                skip = floorMod(firstDate.daysTo(c), period) != 0;
                break;
            case 2: {
                // Both week starts fall on the same weekday, so their distance divides by 7
                // exactly. Example with Monday first, every 2 weeks from a Wednesday: the next
                // week's days are 1 week on and skipped, the week after is 2 weeks on and kept.
                const qint64 weeks = weekStart(firstDate, sundayFirst).daysTo(weekStart(c, sundayFirst)) / 7;
                skip = floorMod(weeks, period) != 0;
                break;
            }
            case 3: {
                // Months are counted as 12 * year + month, so from November 2021 (24263) to
                // January 2022 (24265) is 2 months whatever the days.
                const qint64 months = (12LL * c.year() + c.month()) - (12LL * firstDate.year() + firstDate.month());
                skip = floorMod(months, period) != 0;
                break;
            }
            case 4:
                skip = floorMod(c.year() - firstDate.year(), period) != 0;
                break;
            default:
                break;
            }
            if (skip)
                continue;
        }

        // Rest and working days are decided before the weekend and pattern checks: mode 1 returns
        // such a day even when the pattern leaves it out, mode 2 skips it even when the pattern
        // holds it.
        const int state = getDayRestState(c);
        if (r.festivalMode == 1 && state == 1)
            return c;
        if (r.festivalMode == 2 && state == 1)
            continue;
        if (r.workMode == 1 && state == 2)
            return c;
        if (r.workMode == 2 && state == 2)
            continue;

        // Only daily and Ebbinghaus rules skip weekends; dayOfWeek 6 and 7 are Saturday and
        // Sunday.
        if (r.isJumpWeekends && (r.repeatMode == 1 || r.repeatMode == 5) && c.dayOfWeek() >= 6)
            continue;

        switch (r.repeatMode) {
        case 1:
            return c;
        case 2:
            // Weekdays in the list use QDate's numbering, 1 (Monday) .. 7 (Sunday).
            if (parseIntList(r.selectedWeeks).contains(c.dayOfWeek()))
                return c;
            continue;
        case 3: {
            const QList<int> days = parseIntList(r.selectedMonths);
            // 32 stands for the month's last day: with [32], 2021-02-28 matches since February
            // 2021 has 28 days, while a 31 in the list matches only months that have a 31st.
            if (days.contains(c.day()) || (days.contains(32) && c.day() == c.daysInMonth()))
                return c;
            continue;
        }
        case 4:
            if (r.lunarMode == 0) {
                if (c.month() == r.selectedYearsMonth && c.day() == r.selectedYearsDay)
                    return c;
            } else {
                // Entries 1 and 2 of the result are compared with the rule's lunar month and day.
                const QList<int> lunar = LunarUtil::solarToLunar(c.year(), c.month(), c.day());
                if (lunar.size() != 4)
                    return std::nullopt; // past the end of the lunar tables
                if (lunar[1] == r.selectedYearsMonthLunar && lunar[2] == r.selectedYearsDayLunar)
                    return c;
            }
            continue;
        case 5:
            // The date returned comes from the rule's date and occurrence number, not from c; the
            // filtered day only decides that there is a next occurrence.
            return getAiBinHaoSiDay(current, r.number);
        default:
            return std::nullopt;
        }
    }
    // Reached when the cap runs out without a match.
    return std::nullopt;
}

FestivalUtil::RepeatRule FestivalUtil::withOwnDatePattern(RepeatRule r)
{
    // Read for every task row the calendar shows: a rule that has its pattern (and a task
    // without a weekly, monthly or yearly rule) costs a look at its fields, no more.
    bool empty = false;
    switch (r.repeatMode) {
    case 2:
        empty = !holdsAnyIn(r.selectedWeeks, 1, 7);
        break;
    case 3:
        empty = !holdsAnyIn(r.selectedMonths, 1, 32);
        break;
    case 4:
        empty = r.lunarMode == 0 ? r.selectedYearsMonth == 0 || r.selectedYearsDay == 0
                                 : r.selectedYearsMonthLunar == 0 || r.selectedYearsDayLunar == 0;
        break;
    default:
        break;
    }
    // A rule with a pattern, or with no date to take one from, comes back as given.
    if (!empty || r.dateYear == 0 || r.dateMonth == 0 || r.dateDay == 0)
        return r;
    const QDate date = MyTimeUtil::toDate(r.dateYear, r.dateMonth, r.dateDay);
    if (!date.isValid())
        return r;
    switch (r.repeatMode) {
    case 2:
        // Example: a weekly rule dated Wednesday 2021-03-03 gets "[3]".
        r.selectedWeeks = QStringLiteral("[%1]").arg(date.dayOfWeek());
        break;
    case 3:
        // A monthly rule dated the 31st gets "[31]", which only months with a 31st match.
        r.selectedMonths = QStringLiteral("[%1]").arg(date.day());
        break;
    case 4:
        if (r.lunarMode == 0) {
            r.selectedYearsMonth = date.month();
            r.selectedYearsDay = date.day();
        } else {
            const QList<int> lunar = LunarUtil::solarToLunar(date.year(), date.month(), date.day());
            // Past the end of the lunar tables the lunar fields stay 0, so getNextRepeatDateSub
            // caps a yearly search at 0 days.
            if (lunar.size() == 4) {
                r.selectedYearsMonthLunar = lunar[1];
                r.selectedYearsDayLunar = lunar[2];
            }
        }
        break;
    default:
        break;
    }
    return r;
}

// Counts are about a year's worth of occurrences: a weekly rule on 3 weekdays gives 3 * 366 / 7 =
// 156, a monthly one on 2 days gives 2 * 366 / 30 = 24. isRepeatDaySub uses the count as its loop
// bound.
int FestivalUtil::getMaxShownRepeatSub(const RepeatRule &r)
{
    switch (r.repeatMode) {
    case 1:
        return 366;
    case 2:
        // A weekday text that doesn't parse gives an empty list and so a count of 0.
        return r.selectedWeeks.isEmpty() ? 0 : int(parseIntList(r.selectedWeeks).size() * 366 / 7);
    case 3:
        return r.selectedMonths.isEmpty() ? 0 : int(parseIntList(r.selectedMonths).size() * 366 / 30);
    case 4:
        return 15;
    case 5:
        return 24;
    default:
        return 1;
    }
}

// Walks the series from the rule's date with getNextRepeatDateSub, counting the period from the
// first date, until it reaches `day`, passes it, runs out, or has tried getMaxShownRepeatSub
// occurrences.
bool FestivalUtil::isRepeatDaySub(const QDate &day, const RepeatRule &rule)
{
    if (rule.dateYear == 0 || rule.dateMonth == 0 || rule.dateDay == 0)
        return false;
    const QDate first = MyTimeUtil::toDate(rule.dateYear, rule.dateMonth, rule.dateDay);
    // With repeats hidden in the settings only the first occurrence counts.
    if (!ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleShowRepeat)
        return first == day;
    // The copy advances its date and its number together, as the endCount check in
    // getNextRepeatDateSub needs.
    RepeatRule o = rule;
    const int shown = getMaxShownRepeatSub(rule);
    // Example: a daily rule dated 2021-03-01 finds 2021-03-04 on the fourth turn; a yearly rule
    // gets 15 turns, so its 16th year is not found.
    for (int i = 0; i < shown; ++i) {
        const QDate date = MyTimeUtil::toDate(o.dateYear, o.dateMonth, o.dateDay);
        if (date == day)
            return true;
        // Occurrences only move forward: none after this one can be `day`.
        if (date > day)
            return false;
        const std::optional<QDate> next = getNextRepeatDateSub(o, first, false);
        if (!next)
            break;
        o.dateYear = next->year();
        o.dateMonth = next->month();
        o.dateDay = next->day();
        o.number += 1;
    }
    return false;
}

// A task without a year falls on no day; with isPeriod and an end year both ends of the span
// count, otherwise only the start day matches.
bool FestivalUtil::isInRangeDaySub(const QDate &day, int dateYear, int dateMonth, int dateDay, bool isPeriod,
                                   int dateYear2, int dateMonth2, int dateDay2)
{
    if (dateYear == 0)
        return false;
    const QDate start = MyTimeUtil::toDate(dateYear, dateMonth, dateDay);
    if (isPeriod && dateYear2 != 0)
        return start <= day && day <= MyTimeUtil::toDate(dateYear2, dateMonth2, dateDay2);
    return day == start;
}
