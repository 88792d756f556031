#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

// The repeat engine (when does a repeating task occur next) and the table of public rest
// days and make-up working days. Works on civil dates: one step is one calendar day.
//
// The engine reads the repeat fields of a task row. Any row type with fields of these
// names works with the templates below (the database's Todo included), which read a task's
// rule through withOwnDatePattern; the loose form takes a RepeatRule filled by name, as it is:
//     FestivalUtil::getNextRepeatDateSub({.dateYear = 2021, .dateMonth = 3, .dateDay = 1,
//                                         .repeatMode = 1}, firstDate, false)
class FestivalUtil {
public:
    struct RepeatRule {
        int dateYear = 0;
        int dateMonth = 0;
        int dateDay = 0;
        int repeatMode = 0;          // 0 none, 1 daily, 2 weekly, 3 monthly, 4 yearly, 5 Ebbinghaus
        int repeatPeriod = 1;        // every N days / weeks / months / years; below 1 counts as 1
        QString selectedWeeks = {};  // JSON list of weekdays 1 (Monday) .. 7
        QString selectedMonths = {}; // JSON list of month days 1 .. 31, 32 for the last day
        int lunarMode = 0;           // yearly date: 0 Gregorian, 1 lunar
        int selectedYearsMonth = 0;
        int selectedYearsDay = 0;
        int selectedYearsMonthLunar = 0;
        int selectedYearsDayLunar = 0;
        int endMode = 0;             // 0 never, 1 after endCount occurrences, 2 on the end date
        int endCount = 2;
        int number = 1;              // this occurrence's number in its series
        int endDateYear = 0;
        int endDateMonth = 0;
        int endDateDay = 0;
        int festivalMode = 0;        // rest days: 0 as any day, 1 include, 2 skip
        int workMode = 0;            // make-up working days: 0 as any day, 1 include, 2 skip
        bool isJumpWeekends = false; // daily and Ebbinghaus rules skip Saturdays and Sundays
    };

    static const std::array<int, 92> allRestDays;  // yyyymmdd, 2020-01-01 .. 2022-10-07
    static const std::array<int, 20> allWorkDays;  // yyyymmdd, 2020-01-19 .. 2022-10-09

    // The date of the occurrence after the rule's date, or none. The every-N filter counts
    // from `firstDate` unless `ignorePeriod`.
    static std::optional<QDate> getNextRepeatDateSub(const RepeatRule &rule, const QDate &firstDate,
                                                     bool ignorePeriod);
    // `date` plus the Ebbinghaus step for the occurrence `number` (1, 2, 3, 8, else 15 days).
    static QDate getAiBinHaoSiDay(const QDate &date, int number);
    // 0 ordinary day, 1 public rest day, 2 make-up working day.
    static int getDayRestState(const QDate &date);
    static int getDayRestState(const QDateTime &dateTime) { return getDayRestState(dateTime.date()); }
    // How many occurrences the calendar shows at most.
    static int getMaxShownRepeatSub(const RepeatRule &rule);
    // Whether the rule's date or one of its shown later occurrences is `day`.
    static bool isRepeatDaySub(const QDate &day, const RepeatRule &rule);

    // Numbers of a JSON list of integers; empty when the text is not one.
    static QList<int> parseIntList(const QString &json);

    // A task's rule as it repeats: a pattern the task left empty is taken from the task's own
    // date, so that a rule never hides its task. A weekly rule without a weekday falls on the
    // date's weekday, a monthly one without a day on the date's day of the month, a yearly one
    // without its month and day on the date's (in the lunar calendar for a lunar rule). The
    // stored fields stay as they are; a rule with a pattern, or without a date, is unchanged.
    static RepeatRule withOwnDatePattern(RepeatRule rule);

    template <class Row> static RepeatRule ruleOf(const Row &r)
    {
        return withOwnDatePattern(
            RepeatRule{int(r.dateYear), int(r.dateMonth), int(r.dateDay), int(r.repeatMode), int(r.repeatPeriod),
                       r.selectedWeeks, r.selectedMonths, int(r.lunarMode), int(r.selectedYearsMonth),
                       int(r.selectedYearsDay), int(r.selectedYearsMonthLunar), int(r.selectedYearsDayLunar),
                       int(r.endMode), int(r.endCount), int(r.number), int(r.endDateYear), int(r.endDateMonth),
                       int(r.endDateDay), int(r.festivalMode), int(r.workMode), bool(r.isJumpWeekends)});
    }
    template <class Row>
    static std::optional<QDate> getNextRepeatDate(const Row &todo, const QDate &firstDate, bool ignorePeriod)
    {
        return getNextRepeatDateSub(ruleOf(todo), firstDate, ignorePeriod);
    }
    template <class Row> static int getMaxShownRepeat(const Row &todo) { return getMaxShownRepeatSub(ruleOf(todo)); }
    template <class Row> static bool isRepeatDay(const QDate &day, const Row &todo)
    {
        return isRepeatDaySub(day, ruleOf(todo));
    }
    // Whether `day` is the task's date or lies within its period.
    template <class Row> static bool isInRangeDay(const QDate &day, const Row &todo)
    {
        return isInRangeDaySub(day, int(todo.dateYear), int(todo.dateMonth), int(todo.dateDay),
                               bool(todo.isPeriod), int(todo.dateYear2), int(todo.dateMonth2),
                               int(todo.dateDay2));
    }
    static bool isInRangeDaySub(const QDate &day, int dateYear, int dateMonth, int dateDay, bool isPeriod,
                                int dateYear2, int dateMonth2, int dateDay2);
};
