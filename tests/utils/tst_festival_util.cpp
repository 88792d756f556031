/*
 * Checks how FestivalUtil turns a task's repeat fields into dates. getNextRepeatDateSub reads a
 * RepeatRule exactly as given, and gives no date for an empty or unusable pattern.
 * getNextRepeatDate, isRepeatDay and getMaxShownRepeat take a Row and fill such a pattern from the
 * task's own date, the same fill that ruleOf shows directly. The holiday tables allRestDays and
 * allWorkDays, keyed by yyyymmdd, drive getDayRestState and the rows that skip or include rest and
 * make-up days. Week start and whether repeats are shown come from the ScheduleSettingProvider
 * handed out by ThemeWrapper, which the tests set before calling.
 */
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "utils/festival_util.h"

#include <QTest>
#include <algorithm>
#include <ctime>
#include <limits>

using Rule = FestivalUtil::RepeatRule;
using MaybeDate = std::optional<QDate>;

Q_DECLARE_METATYPE(FestivalUtil::RepeatRule)
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// A task row: the repeat fields plus the period end, as the database row names them.
struct Row {
    // The task's own date, which is the start of a period and the first occurrence of a repeat; 0
    // means no date.
    int dateYear = 0, dateMonth = 0, dateDay = 0;
    // The period end that isInRangeDay reads when isPeriod is set; a zero year leaves the start
    // day alone in range.
    int dateYear2 = 0, dateMonth2 = 0, dateDay2 = 0;
    bool isPeriod = false;
    // repeatMode as the rows use it: 0 none, 1 daily, 2 weekly, 3 monthly, 4 yearly, 5 Ebbinghaus
    // steps. repeatPeriod is the step count; 0 and negatives act as 1.
    int repeatMode = 0, repeatPeriod = 1;
    // JSON lists as text: weekdays 1 to 7, or month days 1 to 31 with 32 meaning the last day.
    QString selectedWeeks, selectedMonths;
    int lunarMode = 0, selectedYearsMonth = 0, selectedYearsDay = 0;
    int selectedYearsMonthLunar = 0, selectedYearsDayLunar = 0;
    // endMode 1 stops after endCount occurrences and endMode 2 stops at the end date. number is
    // this occurrence's index, so with endCount 3 the occurrence numbered 3 has no successor.
    int endMode = 0, endCount = 2, number = 1;
    int endDateYear = 0, endDateMonth = 0, endDateDay = 0;
    // As the rows show, festivalMode 1 adds rest days and 2 skips them, and workMode 1 adds
    // make-up working days and 2 skips them.
    int festivalMode = 0, workMode = 0;
    bool isJumpWeekends = false;
};

// Stamps a date onto a rule written with designated initializers, so a data row can give the
// pattern and its date in one expression.
Rule on(const QDate &d, Rule r)
{
    r.dateYear = d.year();
    r.dateMonth = d.month();
    r.dateDay = d.day();
    return r;
}

ScheduleSettingProvider &settings()
{
    // The provider instance whose spSettingScheduleStartFrom and spSettingScheduleShowRepeat the
    // tests assign before each check that depends on them.
    return ThemeWrapper::of<ScheduleSettingProvider>();
}

} // namespace

Q_DECLARE_METATYPE(Row)

class TstFestivalUtil : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Pins the zone and makes the C library reread TZ, because the date steps depend on local
        // time. This runs before every test function, which undoes the Berlin switch made in
        // nextOccurrenceAcrossClockChange.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        ThemeWrapper::resetForTesting();
    }
    void cleanup() { ThemeWrapper::resetForTesting(); }

    void nextOccurrence_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QDate>("firstDate");
        QTest::addColumn<bool>("ignorePeriod");
        QTest::addColumn<int>("startFrom");
        QTest::addColumn<MaybeDate>("next");
        // An invalid date, used as the first date of the "no date" row.
        const QDate none;

        QTest::newRow("daily") << on({2021, 3, 1}, {.repeatMode = 1}) << QDate(2021, 3, 1) << false << 0
                     << MaybeDate(QDate(2021, 3, 2));
        // 2021-03-05 is a Friday: skipping Saturday and Sunday lands on Monday 03-08.
        QTest::newRow("daily, jump weekends") << on({2021, 3, 5}, {.repeatMode = 1, .isJumpWeekends = true})
                                    << QDate(2021, 3, 5) << false << 0 << MaybeDate(QDate(2021, 3, 8));
        // Steps of 3 are counted from the first date 03-01 (03-01, 03-04, 03-07). With the period
        // ignored, the next row steps a single day to 03-05.
        QTest::newRow("every 3 days") << on({2021, 3, 4}, {.repeatMode = 1, .repeatPeriod = 3}) << QDate(2021, 3, 1) << false
                            << 0 << MaybeDate(QDate(2021, 3, 7));
        QTest::newRow("every 3 days, period ignored") << on({2021, 3, 4}, {.repeatMode = 1, .repeatPeriod = 3})
                                            << QDate(2021, 3, 1) << true << 0 << MaybeDate(QDate(2021, 3, 5));
        QTest::newRow("period 0 counts as 1") << on({2021, 3, 4}, {.repeatMode = 1, .repeatPeriod = 0}) << QDate(2021, 3, 1)
                                    << false << 0 << MaybeDate(QDate(2021, 3, 5));
        // A Monday rule starting Monday 03-01; -2 acts as 1, so the next Monday follows one week
        // later.
        QTest::newRow("period -2 counts as 1") << on({2021, 3, 1}, {.repeatMode = 2, .repeatPeriod = -2, .selectedWeeks = "[1]"})
                                     << QDate(2021, 3, 1) << false << 1 << MaybeDate(QDate(2021, 3, 8));
        QTest::newRow("weekly MWF") << on({2021, 3, 5}, {.repeatMode = 2, .selectedWeeks = "[1,3,5]"}) << QDate(2021, 3, 5)
                          << false << 0 << MaybeDate(QDate(2021, 3, 8));
        // With weeks starting Monday, the week of 03-01 is an even week. From Wednesday 03-03 the
        // Friday of the same week comes next.
        QTest::newRow("2 weeks, Monday start, Wed") << on({2021, 3, 3}, {.repeatMode = 2, .repeatPeriod = 2, .selectedWeeks = "[1,3,5]"})
                                          << QDate(2021, 3, 1) << false << 1 << MaybeDate(QDate(2021, 3, 5));
        // From Friday 03-05 the odd week of 03-08 is skipped, so the next Monday is 03-15.
        QTest::newRow("2 weeks, Monday start, Fri") << on({2021, 3, 5}, {.repeatMode = 2, .repeatPeriod = 2, .selectedWeeks = "[1,3,5]"})
                                          << QDate(2021, 3, 1) << false << 1 << MaybeDate(QDate(2021, 3, 15));
        // Sunday 2021-03-07 opens the week of Monday 03-08: in the odd week, so skipped.
        QTest::newRow("2 weeks, Sunday start") << on({2021, 3, 5}, {.repeatMode = 2, .repeatPeriod = 2, .selectedWeeks = "[1,5,7]"})
                                     << QDate(2021, 3, 1) << false << 0 << MaybeDate(QDate(2021, 3, 14));
        // With a Monday start, Sunday 03-07 still belongs to the even week of 03-01, so it follows
        // Friday 03-05.
        QTest::newRow("2 weeks, Monday start, Sunday") << on({2021, 3, 5}, {.repeatMode = 2, .repeatPeriod = 2, .selectedWeeks = "[1,5,7]"})
                                             << QDate(2021, 3, 1) << false << 1 << MaybeDate(QDate(2021, 3, 7));
        // The loose form fills nothing: an empty, malformed or non-numeric weekday text gives no
        // next date.
        QTest::newRow("weekly, empty text") << on({2021, 3, 5}, {.repeatMode = 2}) << QDate(2021, 3, 5) << false << 0
                                  << MaybeDate();
        QTest::newRow("weekly, empty list") << on({2021, 3, 5}, {.repeatMode = 2, .selectedWeeks = "[]"}) << QDate(2021, 3, 5)
                                  << false << 0 << MaybeDate();
        QTest::newRow("weekly, malformed list") << on({2021, 3, 5}, {.repeatMode = 2, .selectedWeeks = "[1,"})
                                      << QDate(2021, 3, 5) << false << 0 << MaybeDate();
        QTest::newRow("weekly, not numbers") << on({2021, 3, 5}, {.repeatMode = 2, .selectedWeeks = "{\"a\":1}"})
                                   << QDate(2021, 3, 5) << false << 0 << MaybeDate();
        // February 2021 has no 31st, so the 31st of January is followed by March 31.
        QTest::newRow("monthly 31st") << on({2021, 1, 31}, {.repeatMode = 3, .selectedMonths = "[31]"}) << QDate(2021, 1, 31)
                            << false << 0 << MaybeDate(QDate(2021, 3, 31));
        // 32 means the last day of each month: from January 31 it gives February 28 and then, in
        // the next row, March 31.
        QTest::newRow("monthly last day") << on({2021, 1, 31}, {.repeatMode = 3, .selectedMonths = "[32]"})
                                << QDate(2021, 1, 31) << false << 0 << MaybeDate(QDate(2021, 2, 28));
        QTest::newRow("monthly last day again") << on({2021, 2, 28}, {.repeatMode = 3, .selectedMonths = "[32]"})
                                      << QDate(2021, 1, 31) << false << 0 << MaybeDate(QDate(2021, 3, 31));
        QTest::newRow("every 2 months") << on({2021, 1, 15}, {.repeatMode = 3, .repeatPeriod = 2, .selectedMonths = "[15]"})
                              << QDate(2021, 1, 15) << false << 0 << MaybeDate(QDate(2021, 3, 15));
        // 98 months after January 2021 is March 2029, still found. 99 months is beyond the search,
        // so no date comes back.
        QTest::newRow("every 98 months") << on({2021, 1, 15}, {.repeatMode = 3, .repeatPeriod = 98, .selectedMonths = "[15]"})
                               << QDate(2021, 1, 15) << false << 0 << MaybeDate(QDate(2029, 3, 15));
        QTest::newRow("every 99 months is past the limit") << on({2021, 1, 15}, {.repeatMode = 3, .repeatPeriod = 99, .selectedMonths = "[15]"})
                                                 << QDate(2021, 1, 15) << false << 0 << MaybeDate();
        // Only leap years have a February 29, so 2020 is followed by 2024.
        QTest::newRow("yearly Feb 29") << on({2020, 2, 29}, {.repeatMode = 4, .selectedYearsMonth = 2, .selectedYearsDay = 29})
                             << QDate(2020, 2, 29) << false << 0 << MaybeDate(QDate(2024, 2, 29));
        QTest::newRow("yearly without day") << on({2020, 2, 29}, {.repeatMode = 4, .selectedYearsMonth = 2})
                                  << QDate(2020, 2, 29) << false << 0 << MaybeDate();
        // 2020-10-01 is the 15th of the 8th lunar month, and the same lunar day in 2021 falls on
        // 09-21.
        QTest::newRow("yearly lunar 8/15") << on({2020, 10, 1}, {.repeatMode = 4, .lunarMode = 1, .selectedYearsMonthLunar = 8, .selectedYearsDayLunar = 15})
                                 << QDate(2020, 10, 1) << false << 0 << MaybeDate(QDate(2021, 9, 21));
        // 2025 has a leap sixth month: its 15th day matches as the regular one does.
        QTest::newRow("yearly lunar, leap month") << on({2025, 7, 9}, {.repeatMode = 4, .lunarMode = 1, .selectedYearsMonthLunar = 6, .selectedYearsDayLunar = 15})
                                        << QDate(2025, 7, 9) << false << 0 << MaybeDate(QDate(2025, 8, 8));
        // The lunar data does not reach this far, so no date is found instead of a wrong one.
        QTest::newRow("yearly lunar stops at the tables' end") << on({2111, 3, 1}, {.repeatMode = 4, .lunarMode = 1, .selectedYearsMonthLunar = 1, .selectedYearsDayLunar = 1})
                                                     << QDate(2111, 3, 1) << false << 0 << MaybeDate();
        // The Ebbinghaus step depends on number. From 03-01, numbers 1, 2, 4 and 7 give offsets of
        // 1, 2, 8 and 15 days.
        QTest::newRow("Ebbinghaus 1") << on({2021, 3, 1}, {.repeatMode = 5, .number = 1}) << QDate(2021, 3, 1) << false << 0
                            << MaybeDate(QDate(2021, 3, 2));
        QTest::newRow("Ebbinghaus 2") << on({2021, 3, 1}, {.repeatMode = 5, .number = 2}) << QDate(2021, 3, 1) << false << 0
                            << MaybeDate(QDate(2021, 3, 3));
        QTest::newRow("Ebbinghaus 4") << on({2021, 3, 1}, {.repeatMode = 5, .number = 4}) << QDate(2021, 3, 1) << false << 0
                            << MaybeDate(QDate(2021, 3, 9));
        QTest::newRow("Ebbinghaus 7") << on({2021, 3, 1}, {.repeatMode = 5, .number = 7}) << QDate(2021, 3, 1) << false << 0
                            << MaybeDate(QDate(2021, 3, 16));
        // With endCount 3, occurrence 2 still has a successor and occurrence 3 is the last.
        QTest::newRow("end after 3, number 2") << on({2021, 3, 1}, {.repeatMode = 1, .endMode = 1, .endCount = 3, .number = 2})
                                     << QDate(2021, 3, 1) << false << 0 << MaybeDate(QDate(2021, 3, 2));
        QTest::newRow("end after 3, number 3") << on({2021, 3, 1}, {.repeatMode = 1, .endMode = 1, .endCount = 3, .number = 3})
                                     << QDate(2021, 3, 1) << false << 0 << MaybeDate();
        // endMode 2 with a zero end date has no end day to reach, so no date is given.
        QTest::newRow("end date missing") << on({2021, 3, 1}, {.repeatMode = 1, .endMode = 2}) << QDate(2021, 3, 1) << false
                                << 0 << MaybeDate();
        // The end date is inclusive: from 03-09 the next day 03-10 equals it and is returned,
        // while from 03-10 nothing is left.
        QTest::newRow("end date reached") << on({2021, 3, 9}, {.repeatMode = 1, .endMode = 2, .endDateYear = 2021, .endDateMonth = 3, .endDateDay = 10})
                                << QDate(2021, 3, 1) << false << 0 << MaybeDate(QDate(2021, 3, 10));
        QTest::newRow("end date passed") << on({2021, 3, 10}, {.repeatMode = 1, .endMode = 2, .endDateYear = 2021, .endDateMonth = 3, .endDateDay = 10})
                               << QDate(2021, 3, 1) << false << 0 << MaybeDate();
        // A daily rule from 09-18 that skips rest days passes over 09-19 to 09-21 and lands on
        // 09-22.
        QTest::newRow("skip rest days") << on({2021, 9, 18}, {.repeatMode = 1, .festivalMode = 2}) << QDate(2021, 9, 18)
                              << false << 0 << MaybeDate(QDate(2021, 9, 22));
        // A Monday-to-Friday rule that adds working days takes Saturday 09-18 right after Friday
        // 09-17.
        QTest::newRow("include working day") << on({2021, 9, 17}, {.repeatMode = 2, .selectedWeeks = "[1,2,3,4,5]", .workMode = 1})
                                   << QDate(2021, 9, 17) << false << 0 << MaybeDate(QDate(2021, 9, 18));
        // A Monday rule that adds rest days reaches Sunday 09-19 before the next Monday.
        QTest::newRow("include rest day") << on({2021, 9, 14}, {.repeatMode = 2, .selectedWeeks = "[1]", .festivalMode = 1})
                                << QDate(2021, 9, 14) << false << 0 << MaybeDate(QDate(2021, 9, 19));
        // Skipping working days passes over make-up day 10-09, so the daily step lands on 10-10.
        QTest::newRow("skip working day") << on({2021, 10, 8}, {.repeatMode = 1, .workMode = 2}) << QDate(2021, 10, 8) << false
                                << 0 << MaybeDate(QDate(2021, 10, 10));
        QTest::newRow("no repeat") << on({2021, 3, 1}, {}) << QDate(2021, 3, 1) << false << 0 << MaybeDate();
        QTest::newRow("no date") << Rule{.repeatMode = 1} << none << false << 0 << MaybeDate();
    }
    void nextOccurrence()
    {
        QFETCH(Rule, rule);
        QFETCH(QDate, firstDate);
        QFETCH(bool, ignorePeriod);
        QFETCH(int, startFrom);
        QFETCH(MaybeDate, next);
        // Week start for the weekly rows: 0 starts weeks on Sunday and 1 on Monday, as the rows'
        // comments use it.
        settings().spSettingScheduleStartFrom = startFrom;
        QCOMPARE(FestivalUtil::getNextRepeatDateSub(rule, firstDate, ignorePeriod), next);
    }

    // A day of 25 hours is still one step.
    void nextOccurrenceAcrossClockChange()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
        Row todo;
        // October 27 2024 is the autumn clock change in Berlin, a 25-hour day.
        todo.dateYear = 2024, todo.dateMonth = 10, todo.dateDay = 27, todo.repeatMode = 1;
        QCOMPARE(FestivalUtil::getNextRepeatDate(todo, QDate(2024, 10, 27), false), MaybeDate(QDate(2024, 10, 28)));
        // March 31 2024 is the 23-hour spring-change day, so two steps from 03-30 must land on
        // 04-01, not 03-31.
        todo.dateMonth = 3, todo.dateDay = 30, todo.repeatPeriod = 2;
        QCOMPARE(FestivalUtil::getNextRepeatDate(todo, QDate(2024, 3, 30), false), MaybeDate(QDate(2024, 4, 1)));
    }

    void restState_data()
    {
        QTest::addColumn<QDate>("date");
        // 0 is an ordinary day, 1 a rest day from allRestDays, and 2 a make-up working day from
        // allWorkDays.
        QTest::addColumn<int>("state");
        QTest::newRow("national day") << QDate(2021, 10, 1) << 1;
        QTest::newRow("make-up day") << QDate(2021, 10, 9) << 2;
        // Days outside the tables, such as a plain Sunday, are 0: the state comes only from the
        // tables, not from weekends.
        QTest::newRow("after the table") << QDate(2023, 1, 1) << 0;
        QTest::newRow("spring festival 2020") << QDate(2020, 2, 1) << 1;
        QTest::newRow("plain Sunday") << QDate(2021, 10, 10) << 0;
        // The table's first and last rest days and its last make-up day pin both ends of the
        // range.
        QTest::newRow("first rest day") << QDate(2020, 1, 1) << 1;
        QTest::newRow("last rest day") << QDate(2022, 10, 7) << 1;
        QTest::newRow("last make-up day") << QDate(2022, 10, 9) << 2;
        QTest::newRow("invalid") << QDate() << 0;
        // Far years: their yyyymmdd does not fit an int (2021 + 2^28 would wrap onto 2021-10-01).
        QTest::newRow("year 2021 + 2^28") << QDate(2021 + (1 << 28), 10, 1) << 0;
        // The extreme dates must give 0 without their yyyymmdd overflowing an int.
        QTest::newRow("first day there is") << QDate(std::numeric_limits<int>::min(), 1, 1) << 0;
        QTest::newRow("last day there is") << QDate(std::numeric_limits<int>::max(), 12, 31) << 0;
    }
    void restState()
    {
        QFETCH(QDate, date);
        QFETCH(int, state);
        QCOMPARE(FestivalUtil::getDayRestState(date), state);
    }

    // Both tables are kept sorted so that binary_search works on them. No day may be both a rest
    // day and a make-up day.
    void holidayTablesAreSortedAndDisjoint()
    {
        QVERIFY(std::is_sorted(FestivalUtil::allRestDays.begin(), FestivalUtil::allRestDays.end()));
        QVERIFY(std::is_sorted(FestivalUtil::allWorkDays.begin(), FestivalUtil::allWorkDays.end()));
        for (int k : FestivalUtil::allWorkDays) {
            QVERIFY(!std::binary_search(FestivalUtil::allRestDays.begin(), FestivalUtil::allRestDays.end(), k));
            // Splits a yyyymmdd key: 20211009 gives 2021, 10 and 9.
            const QDate d(k / 10000, k / 100 % 100, k % 100);
            // Every make-up working day falls on a Saturday or Sunday (dayOfWeek 6 or 7).
            QVERIFY2(d.dayOfWeek() >= 6, qPrintable(d.toString()));
        }
    }

    void maxShown()
    {
        // Daily shows 366 occurrences, and all seven weekdays show 366 too rather than 52 × 7.
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 1}), 366);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 2, .selectedWeeks = "[1,2,3,4,5,6,7]"}), 366);
        // Three weekdays show 52 × 3 = 156, while an empty or unreadable pattern shows none in the
        // loose form.
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 2, .selectedWeeks = "[1,3,5]"}), 156);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 2}), 0);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 2, .selectedWeeks = "oops"}), 0);
        // Monthly shows 12 per chosen day (two days give 24), yearly shows 15, Ebbinghaus 24, and
        // no repeat shows just the one date.
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 3, .selectedMonths = "[1]"}), 12);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 3, .selectedMonths = "[1,15]"}), 24);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 4}), 15);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 5}), 24);
        QCOMPARE(FestivalUtil::getMaxShownRepeatSub({.repeatMode = 0}), 1);
    }

    void repeatDay()
    {
        Row todo;
        todo.dateYear = 2021, todo.dateMonth = 3, todo.dateDay = 5;
        todo.repeatMode = 2, todo.selectedWeeks = QStringLiteral("[1,5]");
        // Weeks start on Monday for this whole test.
        settings().spSettingScheduleStartFrom = 1;
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 5), todo));
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 8), todo));
        // The rule shows Mondays and Fridays from Friday 2021-03-05 on, but not days before it or
        // other weekdays.
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 12, 31), todo));
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2021, 3, 9), todo));
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2021, 3, 4), todo));
        // 104 occurrences shown: the 104th is the last.
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2022, 2, 28), todo));
        // Friday 2022-03-04 would be the 105th occurrence, beyond the 104 shown.
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2022, 3, 4), todo));

        // Ends after three occurrences.
        todo.endMode = 1, todo.endCount = 3;
        // Counting 03-05, 03-08 and 03-12, the third occurrence is shown and 03-15 would be the
        // fourth.
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 12), todo));
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2021, 3, 15), todo));

        // With repeats hidden, only the task's own date is shown.
        settings().spSettingScheduleShowRepeat = false;
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 5), todo));
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2021, 3, 8), todo));

        // An empty weekly pattern falls on the weekday of the task's date.
        settings().spSettingScheduleShowRepeat = true;
        todo.selectedWeeks.clear();
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 5), todo));
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 12), todo));
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2021, 3, 8), todo));
        // A task without a repeat occurs on its own date only.
        todo.repeatMode = 0;
        QVERIFY(FestivalUtil::isRepeatDay(QDate(2021, 3, 5), todo));
        QVERIFY(!FestivalUtil::isRepeatDay(QDate(2021, 3, 6), todo));
    }

    // A task whose rule leaves its pattern empty (the repeat sheet hands such a rule back)
    // repeats on what its own date gives: it is shown on its date and later ones, and
    // completing it makes the next occurrence. The loose form keeps an empty pattern.
    void taskRuleWithoutPattern_data()
    {
        QTest::addColumn<Row>("todo");
        QTest::addColumn<QDate>("next");
        QTest::addColumn<QDate>("notShown");
        // Builds a Row with a date and repeat mode; an optional function pointer sets further
        // fields.
        const auto row = [](const QDate &d, int mode, void (*more)(Row &) = nullptr) {
            Row r;
            r.dateYear = d.year(), r.dateMonth = d.month(), r.dateDay = d.day(), r.repeatMode = mode;
            if (more)
                more(r);
            return r;
        };
        QTest::newRow("weekly, empty text") << row({2021, 3, 5}, 2) << QDate(2021, 3, 12) << QDate(2021, 3, 8);
        QTest::newRow("weekly, empty list")
            << row({2021, 3, 5}, 2, [](Row &r) { r.selectedWeeks = QStringLiteral("[]"); }) << QDate(2021, 3, 12)
            << QDate(2021, 3, 8);
        // Neither 0 nor 9 is a weekday, so the list counts as empty and the Friday of the date is
        // used.
        QTest::newRow("weekly, no weekday in the list")
            << row({2021, 3, 5}, 2, [](Row &r) { r.selectedWeeks = QStringLiteral("[0,9]"); }) << QDate(2021, 3, 12)
            << QDate(2021, 3, 9);
        // Every two weeks from Friday 03-05: 03-12 is skipped and 03-19 shown.
        QTest::newRow("weekly every 2 weeks")
            << row({2021, 3, 5}, 2, [](Row &r) { r.repeatPeriod = 2; }) << QDate(2021, 3, 19) << QDate(2021, 3, 12);
        // An empty monthly pattern takes the date's day 31, not the last day, so February is
        // skipped.
        QTest::newRow("monthly, empty text") << row({2021, 1, 31}, 3) << QDate(2021, 3, 31) << QDate(2021, 2, 28);
        QTest::newRow("monthly, empty list")
            << row({2021, 3, 15}, 3, [](Row &r) { r.selectedMonths = QStringLiteral("[]"); }) << QDate(2021, 4, 15)
            << QDate(2021, 3, 16);
        QTest::newRow("yearly, no date") << row({2020, 2, 29}, 4) << QDate(2024, 2, 29) << QDate(2021, 2, 28);
        // A month without a day is not a pattern: the date's May 3 is kept and July 3 is not
        // shown.
        QTest::newRow("yearly, a month without a day")
            << row({2021, 5, 3}, 4, [](Row &r) { r.selectedYearsMonth = 7; }) << QDate(2022, 5, 3) << QDate(2021, 7, 3);
        // 2020-10-01 is the 15th of the 8th lunar month.
        QTest::newRow("yearly lunar, no date")
            << row({2020, 10, 1}, 4, [](Row &r) { r.lunarMode = 1; }) << QDate(2021, 9, 21) << QDate(2021, 10, 1);
    }
    void taskRuleWithoutPattern()
    {
        QFETCH(Row, todo);
        QFETCH(QDate, next);
        QFETCH(QDate, notShown);
        settings().spSettingScheduleStartFrom = 1;
        const QDate own(todo.dateYear, todo.dateMonth, todo.dateDay);
        // The Row form fills the pattern, so some occurrences are shown where the loose form would
        // show none.
        QVERIFY(FestivalUtil::getMaxShownRepeat(todo) > 0);
        QVERIFY(FestivalUtil::isRepeatDay(own, todo));
        QVERIFY(FestivalUtil::isRepeatDay(next, todo));
        QVERIFY(!FestivalUtil::isRepeatDay(notShown, todo));
        // Completing the task: the next occurrence, and the one after it from there.
        QCOMPARE(FestivalUtil::getNextRepeatDate(todo, own, false), MaybeDate(next));
        // The next occurrence as its own task row, numbered 2, must yield a later date again.
        Row copy = todo;
        copy.dateYear = next.year(), copy.dateMonth = next.month(), copy.dateDay = next.day(), copy.number = 2;
        const MaybeDate third = FestivalUtil::getNextRepeatDate(copy, own, false);
        QVERIFY(third && *third > next);
        // The stored fields are read as they are by the loose form.
        QCOMPARE(FestivalUtil::getNextRepeatDateSub({.dateYear = todo.dateYear, .dateMonth = todo.dateMonth,
                                                     .dateDay = todo.dateDay, .repeatMode = todo.repeatMode,
                                                     .selectedWeeks = todo.selectedWeeks,
                                                     .selectedMonths = todo.selectedMonths,
                                                     .lunarMode = todo.lunarMode,
                                                     .selectedYearsMonth = todo.selectedYearsMonth},
                                                    own, true),
                 MaybeDate());
    }

    // A task whose rule has its pattern is read as stored: the fill of an empty pattern never
    // changes it. "The last day" (32) is a pattern of its own, whatever the task's date.
    void taskRuleWithPattern_data()
    {
        QTest::addColumn<Row>("todo");
        QTest::addColumn<QDate>("next");
        QTest::addColumn<QDate>("notShown");
        const auto row = [](const QDate &d, int mode, void (*more)(Row &)) {
            Row r;
            r.dateYear = d.year(), r.dateMonth = d.month(), r.dateDay = d.day(), r.repeatMode = mode;
            more(r);
            return r;
        };
        // 32 stays the last day: from February 28 the next is March 31, not the 28th.
        QTest::newRow("monthly last day, from February")
            << row({2021, 2, 28}, 3, [](Row &r) { r.selectedMonths = QStringLiteral("[32]"); }) << QDate(2021, 3, 31)
            << QDate(2021, 3, 28);
        QTest::newRow("monthly last day, from a 30th")
            << row({2021, 4, 30}, 3, [](Row &r) { r.selectedMonths = QStringLiteral("[32]"); }) << QDate(2021, 5, 31)
            << QDate(2021, 5, 30);
        // From April 30, May 15 comes before May 31, and May 30 matches neither.
        QTest::newRow("monthly last day and the 15th")
            << row({2021, 4, 30}, 3, [](Row &r) { r.selectedMonths = QStringLiteral("[15,32]"); })
            << QDate(2021, 5, 15) << QDate(2021, 5, 30);
        // The pattern is kept even though the date's weekday, Friday, is not in it, so 03-12 is
        // not shown.
        QTest::newRow("weekly on another weekday than the date")
            << row({2021, 3, 5}, 2, [](Row &r) { r.selectedWeeks = QStringLiteral("[1]"); }) << QDate(2021, 3, 8)
            << QDate(2021, 3, 12);
        // A full month and day replaces the date's May 3: July 3 comes next and 2022-05-03 is not
        // shown.
        QTest::newRow("yearly on another day than the date")
            << row({2021, 5, 3}, 4, [](Row &r) { r.selectedYearsMonth = 7, r.selectedYearsDay = 3; })
            << QDate(2021, 7, 3) << QDate(2022, 5, 3);
    }
    void taskRuleWithPattern()
    {
        QFETCH(Row, todo);
        QFETCH(QDate, next);
        QFETCH(QDate, notShown);
        settings().spSettingScheduleStartFrom = 1;
        const QDate own(todo.dateYear, todo.dateMonth, todo.dateDay);
        QCOMPARE(FestivalUtil::getNextRepeatDate(todo, own, false), MaybeDate(next));
        QVERIFY(FestivalUtil::isRepeatDay(next, todo));
        QVERIFY(!FestivalUtil::isRepeatDay(notShown, todo));
        // The loose form, which fills nothing, reads the same rule.
        const Rule loose{.dateYear = todo.dateYear, .dateMonth = todo.dateMonth, .dateDay = todo.dateDay,
                         .repeatMode = todo.repeatMode, .selectedWeeks = todo.selectedWeeks,
                         .selectedMonths = todo.selectedMonths, .selectedYearsMonth = todo.selectedYearsMonth,
                         .selectedYearsDay = todo.selectedYearsDay};
        // The rule here has its pattern and nothing to fill, so the loose form agrees with the Row
        // form.
        QCOMPARE(FestivalUtil::getNextRepeatDateSub(loose, own, false), MaybeDate(next));
        QCOMPARE(FestivalUtil::getMaxShownRepeat(todo), FestivalUtil::getMaxShownRepeatSub(loose));
    }

    void inRange()
    {
        Row todo;
        todo.dateYear = 2021, todo.dateMonth = 3, todo.dateDay = 1;
        todo.dateYear2 = 2021, todo.dateMonth2 = 3, todo.dateDay2 = 3;
        todo.isPeriod = true;
        // Both period ends count as in range.
        for (int day : {1, 2, 3})
            QVERIFY(FestivalUtil::isInRangeDay(QDate(2021, 3, day), todo));
        QVERIFY(!FestivalUtil::isInRangeDay(QDate(2021, 3, 4), todo));
        QVERIFY(!FestivalUtil::isInRangeDay(QDate(2021, 2, 28), todo));
        // A zero end year leaves only the start day in range.
        todo.dateYear2 = 0;
        QVERIFY(FestivalUtil::isInRangeDay(QDate(2021, 3, 1), todo));
        QVERIFY(!FestivalUtil::isInRangeDay(QDate(2021, 3, 2), todo));
        // A zero start year makes no day in range.
        todo.dateYear = 0;
        QVERIFY(!FestivalUtil::isInRangeDay(QDate(2021, 3, 1), todo));
    }

    // A pattern counts as the JSON reader reads it, in the usual short form and in any
    // other: a weekday (1 .. 7) or a month day (1 .. 31, 32 the last) keeps the rule as it
    // is; a text with none, or that is no list of whole numbers, takes the task's own date
    // (2021-03-05, a Friday).
    void patternAsTheJsonReaderReadsIt_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("kept");
        // For each text: whether it keeps a weekly rule, and whether it keeps a monthly one.
        // Whitespace, 3.0 and 1e0 read as whole numbers; leading zeros, trailing commas, strings,
        // trailing text, fractions and negatives do not. 4294967299 is 2^32 + 3 and must not wrap
        // onto 3.
        const struct {
            const char *text;
            bool weekday;
            bool monthDay;
        } cases[] = {
            {"[1,4]", true, true},       {"[7]", true, true},         {"[8]", false, true},
            {"[32]", false, true},       {"[0]", false, false},       {"[]", false, false},
            {" [ 0 , 3 ] ", true, true}, {"[\t3]", true, true},      {"[3]\n", true, true},
            {"[3.0]", true, true},       {"[1e0]", true, true},       {"[3.5]", false, false},
            {"[-3]", false, false},      {"[03]", false, false},      {"[3,]", false, false},
            {"[3", false, false},        {"3", false, false},         {"[\"3\"]", false, false},
            {"[3] x", false, false},     {"[0000000001]", false, false},
            {"[4294967299]", false, false}, {"[999999999]", false, false},
        };
        for (const auto &c : cases) {
            // Each text is checked twice, once as a weekly pattern and once as a monthly one.
            QTest::addRow("weekly %s", c.text) << 2 << QString::fromUtf8(c.text) << c.weekday;
            QTest::addRow("monthly %s", c.text) << 3 << QString::fromUtf8(c.text) << c.monthDay;
        }
    }
    void patternAsTheJsonReaderReadsIt()
    {
        QFETCH(int, mode);
        QFETCH(QString, pattern);
        QFETCH(bool, kept);
        Row todo;
        todo.dateYear = 2021, todo.dateMonth = 3, todo.dateDay = 5, todo.repeatMode = mode;
        (mode == 2 ? todo.selectedWeeks : todo.selectedMonths) = pattern;
        const Rule rule = FestivalUtil::ruleOf(todo);
        const QString read = mode == 2 ? rule.selectedWeeks : rule.selectedMonths;
        // The table reads the texts as the JSON reader does.
        const QList<int> numbers = FestivalUtil::parseIntList(pattern);
        // Cross-checks the table's flag: parseIntList must yield at least one number in the mode's
        // range exactly when the pattern is kept.
        QCOMPARE(std::any_of(numbers.begin(), numbers.end(), [&](int v) { return v >= 1 && v <= (mode == 2 ? 7 : 32); }),
                 kept);
        // 2021-03-05 is both a Friday and the 5th, so the fill is "[5]" in either mode.
        QCOMPARE(read, kept ? pattern : QStringLiteral("[5]"));
        // The fill touches only the mode's own pattern.
        QCOMPARE(mode == 2 ? rule.selectedMonths : rule.selectedWeeks, QString());
    }
};

QTEST_GUILESS_MAIN(TstFestivalUtil)
#include "tst_festival_util.moc"
