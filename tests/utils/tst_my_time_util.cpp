/*
 * Tests MyTimeUtil's date and time helpers: period starts, duration and date strings, normalising
 * out-of-range dates, Chinese day words, wall-clock arithmetic across daylight-saving changes, and
 * overdue rules for single tasks and periods. Every test runs with the C library's zone set
 * through TZ and tzset, and with Clock returning a fixed now. init sets these to Shanghai and
 * 2021-03-10 10:30:15 before each test. Slots that move to zones with clock changes set Shanghai
 * back before they return. A local Row struct carries the task fields the helpers read.
 */
#include "utils/clock.h"
#include "utils/my_time_util.h"

#include <QTest>
#include <ctime>
#include <limits>
#include <stdexcept>

namespace {

// The date fields of a task row, as the database row names them.
struct Row {
    bool complete = false;
    // A dateYear of 0 marks a task with no date: its text is '无日期' and it is never overdue.
    int dateYear = 0, dateMonth = 0, dateDay = 0;
    // The end date of a period; it stays all zero when the period has no end date.
    int dateYear2 = 0, dateMonth2 = 0, dateDay2 = 0;
    bool isAllDay = false;
    bool isPeriod = false;
    // -1 means no hour or minute was set. An hour whose minute is -1 is due from the next full
    // hour.
    int timeHour = -1, timeMinute = -1, timeHour2 = -1, timeMinute2 = -1;
};

// Setting TZ takes effect only after tzset, which makes the C library read it again for later
// local-time conversions.
void setTimeZone(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

// The lambda keeps its own copy of now, so the caller's value may go out of scope.
void setNow(const QDateTime &now)
{
    Clock::setNowForTesting([now] { return now; });
}

const QDate kToday(2021, 3, 10); // a Wednesday

} // namespace

class TstMyTimeUtil : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        setTimeZone("Asia/Shanghai");
        setNow(QDateTime(kToday, QTime(10, 30, 15)));
    }
    // Clears the fixed now once all tests have run; the zone stays as the last test left it.
    void cleanupTestCase() { Clock::setNowForTesting({}); }

    void startTime_data()
    {
        QTest::addColumn<QDate>("today");
        // Going by the rows: 2 is the week, 3 the month, 4 the quarter and 5 the year.
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("start");
        // Weeks start on Monday: Sunday 14 March belongs to the week of Monday 8 March.
        QTest::newRow("week on Sunday") << QDate(2021, 3, 14) << 2 << QDate(2021, 3, 8);
        QTest::newRow("week on Monday") << QDate(2021, 3, 8) << 2 << QDate(2021, 3, 8);
        // A quarter starts at its first month: May gives 1 April, December gives 1 October and
        // March gives 1 January.
        QTest::newRow("quarter in May") << QDate(2021, 5, 20) << 4 << QDate(2021, 4, 1);
        QTest::newRow("quarter in December") << QDate(2021, 12, 31) << 4 << QDate(2021, 10, 1);
        QTest::newRow("quarter in March") << QDate(2021, 3, 31) << 4 << QDate(2021, 1, 1);
        QTest::newRow("month") << QDate(2021, 3, 31) << 3 << QDate(2021, 3, 1);
        QTest::newRow("year") << QDate(2021, 3, 31) << 5 << QDate(2021, 1, 1);
    }
    void startTime()
    {
        QFETCH(QDate, today);
        QFETCH(int, type);
        QFETCH(QDate, start);
        // A now of 18:00 shows that the time of day is dropped: the start is local midnight.
        setNow(QDateTime(today, QTime(18, 0)));
        QCOMPARE(MyTimeUtil::getStartTime(type), start.startOfDay());
    }

    void startTimeRejectsUnknownTypes()
    {
        // 0, a negative value and a value above 5 must each throw std::invalid_argument. 0 has its
        // own message, and the others get the value appended. QFAIL is reached only if nothing is
        // thrown.
        for (int type : {0, -1, 6}) {
            try {
                MyTimeUtil::getStartTime(type);
                QFAIL("no error");
            } catch (const std::invalid_argument &e) {
                QCOMPARE(QString::fromUtf8(e.what()), type == 0 ? QStringLiteral("velkType必须大于0")
                                                                : QStringLiteral("velkType非法:") + QString::number(type));
            }
        }
    }

    void durationTexts()
    {
        // Below 60 s only seconds are shown, below an hour whole minutes (125 s is 2m, dropping 5
        // s), and from an hour up hours and minutes, with 0 minutes written out.
        const QList<std::pair<int, const char *>> s2 = {{0, "0s"},       {59, "59s"},   {60, "1m"},    {125, "2m"},
                                                        {3599, "59m"},   {3600, "1h0m"}, {3661, "1h1m"}, {5400, "1h30m"}};
        for (const auto &[secs, text] : s2)
            QCOMPARE(MyTimeUtil::seconds2Str(secs), QString::fromLatin1(text));
        // Beyond 32 bits (a focus length summed over years, a server's figure).
        QCOMPARE(MyTimeUtil::seconds2Str(qint64(1) << 40), QStringLiteral("305419896h36m"));
        // 9223372036854775807 s is 2562047788015215 h and 1807 s: 30 min, with 7 s dropped.
        QCOMPARE(MyTimeUtil::seconds2Str(std::numeric_limits<qint64>::max()), QStringLiteral("2562047788015215h30m"));
        // Minutes and seconds each take at least two digits. Minutes are not capped at 59, so 6000
        // s is 100:00.
        QCOMPARE(MyTimeUtil::timeMMSSEs(59), QStringLiteral("00:59"));
        QCOMPARE(MyTimeUtil::timeMMSSEs(600), QStringLiteral("10:00"));
        QCOMPARE(MyTimeUtil::timeMMSSEs(6000), QStringLiteral("100:00"));
        QCOMPARE(MyTimeUtil::timeMMSSEs(-101), QStringLiteral("00:00")); // never "0-1:0-41"
        QCOMPARE(MyTimeUtil::timeMMSSEs(-1), QStringLiteral("00:00"));
        QCOMPARE(MyTimeUtil::timeHHMM(9, 5), QStringLiteral("09:05"));
        QCOMPARE(MyTimeUtil::getTimeStr(2021, 3, 5), QStringLiteral("2021-03-05"));
        // Day 0 yields an empty string here, while toDate rolls day 0 back to the month before.
        QCOMPARE(MyTimeUtil::getTimeStr(2021, 3, 0), QString());
    }

    // Impossible days roll over; sums past the ends of int or of the calendar stay exact
    // or stop at the calendar's first or last day.
    void toDate_data()
    {
        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        const QDate last(kMax, 12, 31);
        const QDate first(kMin, 1, 1);
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << 2021 << 3 << 10 << QDate(2021, 3, 10);
        // Day 30 of February 2021 is two days past 28 February, so it becomes 2 March.
        QTest::newRow("Feb 30") << 2021 << 2 << 30 << QDate(2021, 3, 2);
        QTest::newRow("month 13") << 2021 << 13 << 1 << QDate(2022, 1, 1);
        // Month 0 is December of the year before, and day 0 below is the last day of the month
        // before.
        QTest::newRow("month 0") << 2021 << 0 << 1 << QDate(2020, 12, 1);
        QTest::newRow("day 0") << 2021 << 3 << 0 << QDate(2021, 2, 28);
        QTest::newRow("last day there is") << kMax << 12 << 31 << last;
        // Month 13 of the last year would lie past the calendar, so the result stops at its last
        // day.
        QTest::newRow("year 2^31-1, month 13") << kMax << 13 << 1 << last;
        QTest::newRow("year 2^31-1, day 32 of December") << kMax << 12 << 32 << last;
        QTest::newRow("first day there is") << kMin << 1 << 1 << first;
        QTest::newRow("year -2^31, month 0") << kMin << 0 << 1 << first;
        // kMin - 1 = -2147483649 months from January 2021 is -178956971 years and 3 months. That
        // gives April of year 2021 - 178956971 = -178954950.
        QTest::newRow("month -2^31") << 2021 << kMin << 1 << QDate(-178954950, 4, 1);
        // kMax - 1 = 2147483646 months is 178956970 years and 6 months, giving July of year
        // 178958991.
        QTest::newRow("month 2^31-1") << 2021 << kMax << 1 << QDate(178958991, 7, 1);
        // Day d is 1 January plus d - 1 days. The sum is done in 64 bits because kMin - 1 does not
        // fit in int.
        QTest::newRow("day -2^31") << 2021 << 1 << kMin << QDate(2021, 1, 1).addDays(qint64(kMin) - 1);
        QTest::newRow("day 2^31-1") << 2021 << 1 << kMax << QDate(2021, 1, 1).addDays(qint64(kMax) - 1);
    }
    void toDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, date);
        QCOMPARE(MyTimeUtil::toDate(year, month, day), date);
    }
    // A date past the calendar's end is far in the future, not in the past.
    void dayWordsOfTheFarFuture()
    {
        constexpr int kMax = std::numeric_limits<int>::max();
        // Year kMax with month 13 stops at the calendar's last day. The day count to it must stay
        // positive, ending in '天后' (days from now).
        const QString word = MyTimeUtil::getTodoDateStr2(kMax, 13, 1, false);
        QVERIFY2(word.endsWith(QStringLiteral("天后")), qPrintable(word));
    }

    void dayWords_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("word");         // getTodoDateStr2
        QTest::addColumn<QString>("plainWord");    // getTodoDateStr2 without the overdue words
        QTest::addColumn<QString>("deltaWord");    // getTodoTimeDeltaStr2
        QTest::newRow("today") << 0 << false << "今天" << "今天" << "今天";
        // deltaWord has no word for tomorrow or the day after: any future day is 'N天后'.
        QTest::newRow("tomorrow") << 1 << false << "明天" << "明天" << "1天后";
        QTest::newRow("in two days") << 2 << false << "后天" << "后天" << "2天后";
        QTest::newRow("in five days") << 5 << false << "5天后" << "5天后" << "5天后";
        // An open task in the past gets the overdue form '过期N天' in word and deltaWord. A done
        // task, or a call with the overdue words off, gets '昨天', '前天' or 'N天前'.
        QTest::newRow("yesterday, open") << -1 << false << "过期1天" << "昨天" << "过期1天";
        QTest::newRow("yesterday, done") << -1 << true << "昨天" << "昨天" << "昨天";
        QTest::newRow("two days ago, done") << -2 << true << "前天" << "前天" << "前天";
        QTest::newRow("40 days ago, open") << -40 << false << "过期40天" << "40天前" << "过期40天";
        QTest::newRow("40 days ago, done") << -40 << true << "40天前" << "40天前" << "40天前";
    }
    void dayWords()
    {
        QFETCH(int, offset);
        QFETCH(bool, complete);
        QFETCH(QString, word);
        QFETCH(QString, plainWord);
        QFETCH(QString, deltaWord);
        const QDate d = kToday.addDays(offset);
        QCOMPARE(MyTimeUtil::getTodoDateStr2(d.year(), d.month(), d.day(), complete), word);
        QCOMPARE(MyTimeUtil::getTodoDateStr2(d.year(), d.month(), d.day(), complete, false), plainWord);
        QCOMPARE(MyTimeUtil::getTodoTimeDeltaStr2(d.year(), d.month(), d.day(), complete), deltaWord);
        // Year 0 means no date and yields an empty string.
        QCOMPARE(MyTimeUtil::getTodoDateStr2(0, d.month(), d.day(), complete), QString());
    }

    // A day of 23 hours is still one day.
    void dayWordsAcrossClockChange()
    {
        // Berlin's clocks go forward on 31 March 2024, so that day has 23 hours. Days are counted
        // by calendar date, so 1 April is tomorrow from both ends of the day.
        setTimeZone("Europe/Berlin");
        setNow(QDateTime(QDate(2024, 3, 31), QTime(0, 30)));
        QCOMPARE(MyTimeUtil::getTodoDateStr2(2024, 4, 1, false), QStringLiteral("明天"));
        setNow(QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
        QCOMPARE(MyTimeUtil::getTodoDateStr2(2024, 4, 1, false), QStringLiteral("明天"));
        // 27 October 2024 has 25 hours because the clocks go back. From midnight on the 28th, the
        // 27th is one day overdue and the 29th is one day ahead.
        setNow(QDateTime(QDate(2024, 10, 28), QTime(0, 0)));
        QCOMPARE(MyTimeUtil::getTodoDateStr2(2024, 10, 27, false), QStringLiteral("过期1天"));
        QCOMPARE(MyTimeUtil::getTodoTimeDeltaStr2(2024, 10, 29, false), QStringLiteral("1天后"));
    }

    // A wall time the clocks skip means the first moment after the skip; a repeated one its first
    // occurrence; minutes are counted as the wall clock reads them.
    void wallTimeInClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QTime>("wall");   // the wall time of the result
        QTest::addColumn<int>("offset");   // its offset from UTC, seconds
        QTest::newRow("Shanghai ordinary") << QByteArray("Asia/Shanghai") << QDate(2028, 3, 26) << QTime(9, 0) << QTime(9, 0) << 8 * 3600;
        // 02:30 falls in the skipped hour, so wallTime returns 03:00 at the summer offset.
        QTest::newRow("Berlin gap") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << QTime(2, 30) << QTime(3, 0) << 7200;
        QTest::newRow("Berlin gap start") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << QTime(2, 0) << QTime(3, 0) << 7200;
        QTest::newRow("Berlin after gap") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << QTime(9, 0) << QTime(9, 0) << 7200;
        // The repeated 02:30 takes its first pass, still at summer time (+2 h).
        QTest::newRow("Berlin repeated hour") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29) << QTime(2, 30) << QTime(2, 30) << 7200;
        QTest::newRow("New York gap") << QByteArray("America/New_York") << QDate(2028, 3, 12) << QTime(2, 15) << QTime(3, 0) << -4 * 3600;
        // Santiago's clocks skip from midnight to 01:00, so midnight and 00:30 both map to 01:00.
        QTest::newRow("Santiago midnight") << QByteArray("America/Santiago") << QDate(2028, 9, 3) << QTime(0, 0) << QTime(1, 0) << -3 * 3600;
        QTest::newRow("Santiago 00:30") << QByteArray("America/Santiago") << QDate(2028, 9, 3) << QTime(0, 30) << QTime(1, 0) << -3 * 3600;
        // The Azores skip midnight too, landing at 01:00 with offset 0.
        QTest::newRow("Azores midnight") << QByteArray("Atlantic/Azores") << QDate(2028, 3, 26) << QTime(0, 0) << QTime(1, 0) << 0;
    }
    void wallTimeInClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(QTime, wall);
        QFETCH(int, offset);
        setTimeZone(zone.constData());
        const QDateTime t = MyTimeUtil::wallTime(day, time);
        QVERIFY(t.isValid());
        QCOMPARE(t.date(), day);
        QCOMPARE(t.time(), wall);
        QCOMPARE(t.offsetFromUtc(), offset);
        // wallMinutes counts from the day's midnight as the wall clock reads. 03:00 after the
        // Berlin skip is 180, although only 120 real minutes have passed.
        QCOMPARE(MyTimeUtil::wallMinutes(day, t), qint64(wall.hour() * 60 + wall.minute()));
        // Every row but the first lies on a day whose clocks change (asked twice: the answer is remembered).
        const bool changes = zone != "Asia/Shanghai";
        QCOMPARE(MyTimeUtil::clocksChangeOn(day), changes);
        QCOMPARE(MyTimeUtil::clocksChangeOn(day), changes);
        QVERIFY(!MyTimeUtil::clocksChangeOn(day.addDays(-7)));
        // Counted from the day before, the same time is 1440 wall minutes further on.
        QCOMPARE(MyTimeUtil::wallMinutes(day.addDays(-1), t), qint64(24 * 60 + wall.hour() * 60 + wall.minute()));
        // Restores the default zone for the next row.
        setTimeZone("Asia/Shanghai");
    }

    // A repeated wall time means its first pass whatever offset the C library guessed last (its
    // guess follows the previous local time it converted: here a winter one).
    void wallTimeTakesTheFirstPass()
    {
        setTimeZone("Europe/Berlin");
        QCOMPARE(QDateTime(QDate(2028, 12, 1), QTime(12, 0)).offsetFromUtc(), 3600);
        const QDateTime t = MyTimeUtil::wallTime(QDate(2028, 10, 29), QTime(2, 30));
        QCOMPARE(t.time(), QTime(2, 30));
        QCOMPARE(t.offsetFromUtc(), 7200);
        // 03:00 exists only after the clocks went back, so it has the winter offset. 01:59 comes
        // before the repeat and keeps summer time.
        QCOMPARE(MyTimeUtil::wallTime(QDate(2028, 10, 29), QTime(3, 0)).offsetFromUtc(), 3600);
        QCOMPARE(MyTimeUtil::wallTime(QDate(2028, 10, 29), QTime(1, 59)).offsetFromUtc(), 7200);
    }

    // Minutes added on the wall clock: 30 after 02:30 is 03:00 also when the clocks go back at
    // 03:00, a skipped end is the first moment after the skip, and a length never goes back in
    // time from the repeated hour's second pass.
    void addWallMinutes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("from");   // as the wall clock reads it (first pass)
        QTest::addColumn<int>("passOffset");   // the offset of `from`'s pass, seconds
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QDateTime>("wall");   // the result's wall time
        QTest::addColumn<int>("offset");       // and its offset
        const QByteArray berlin("Europe/Berlin");
        const QByteArray newYork("America/New_York");
        const QDate back(2027, 10, 31);
        const QDate forward(2027, 3, 28);
        // Minutes are added on the wall clock: 02:30 on the first pass plus 30 is 03:00, now in
        // winter time, 90 real minutes later.
        QTest::newRow("Berlin, back, 02:30 + 30") << berlin << QDateTime(back, QTime(2, 30)) << 7200 << 30
                                                 << QDateTime(back, QTime(3, 0)) << 3600;
        QTest::newRow("Berlin, back, 02:45 + 30") << berlin << QDateTime(back, QTime(2, 45)) << 7200 << 30
                                                 << QDateTime(back, QTime(3, 15)) << 3600;
        // The pass is kept: 02:10 + 10 is 02:20 on the same pass as the start.
        QTest::newRow("Berlin, back, 02:10 + 10 on the first pass")
            << berlin << QDateTime(back, QTime(2, 10)) << 7200 << 10 << QDateTime(back, QTime(2, 20)) << 7200;
        QTest::newRow("Berlin, back, 02:10 + 10 on the second pass")
            << berlin << QDateTime(back, QTime(2, 10)) << 3600 << 10 << QDateTime(back, QTime(2, 20)) << 3600;
        // Going back 30 wall minutes from 03:00 winter time lands on 02:30, taken at its first
        // pass.
        QTest::newRow("Berlin, back, 03:00 - 30") << berlin << QDateTime(back, QTime(3, 0)) << 3600 << -30
                                                 << QDateTime(back, QTime(2, 30)) << 7200;
        // 01:45 + 30 is 02:15, which is skipped, so the result is 03:00 summer time.
        QTest::newRow("Berlin, forward, 01:45 + 30 ends after the skip")
            << berlin << QDateTime(forward, QTime(1, 45)) << 3600 << 30 << QDateTime(forward, QTime(3, 0)) << 7200;
        QTest::newRow("Berlin, forward, 03:00 + 30") << berlin << QDateTime(forward, QTime(3, 0)) << 7200 << 30
                                                    << QDateTime(forward, QTime(3, 30)) << 7200;
        // Here 02:00 is reached only after the change back, so it has the standard offset of -5 h.
        QTest::newRow("New York, back, 01:30 + 30")
            << newYork << QDateTime(QDate(2027, 11, 7), QTime(1, 30)) << -4 * 3600 << 30
            << QDateTime(QDate(2027, 11, 7), QTime(2, 0)) << -5 * 3600;
        // Crossing midnight changes the date, in either direction.
        QTest::newRow("New York, 23:45 + 30 into the next day")
            << newYork << QDateTime(QDate(2027, 11, 6), QTime(23, 45)) << -4 * 3600 << 30
            << QDateTime(QDate(2027, 11, 7), QTime(0, 15)) << -4 * 3600;
        QTest::newRow("New York, 00:15 - 30 into the day before")
            << newYork << QDateTime(QDate(2027, 3, 14), QTime(0, 15)) << -5 * 3600 << -30
            << QDateTime(QDate(2027, 3, 13), QTime(23, 45)) << -5 * 3600;
    }
    void addWallMinutes()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, from);
        QFETCH(int, passOffset);
        QFETCH(int, minutes);
        QFETCH(QDateTime, wall);
        QFETCH(int, offset);
        setTimeZone(zone.constData());
        QDateTime t = MyTimeUtil::wallTime(from.date(), from.time());
        // wallTime gives the first pass. For the second pass the offset gap is added: 7200 - 3600
        // = 3600 s moves 02:10 +2 h to 02:10 +1 h.
        if (t.offsetFromUtc() != passOffset)
            t = t.addSecs(t.offsetFromUtc() - passOffset); // the same wall time on the later pass
        QCOMPARE(t.time(), from.time());
        QCOMPARE(t.offsetFromUtc(), passOffset);
        const QDateTime r = MyTimeUtil::addWallMinutes(t, minutes);
        QCOMPARE(r.date(), wall.date());
        QCOMPARE(r.time(), wall.time());
        QCOMPARE(r.offsetFromUtc(), offset);
        // A non-negative length never ends before its start, and a negative one always ends
        // earlier.
        QCOMPARE(minutes >= 0, r >= t);
        setTimeZone("Asia/Shanghai");
    }

    void taskText_data()
    {
        QTest::addColumn<int>("startOffset");
        QTest::addColumn<int>("endOffset"); // 99: no end date
        QTest::addColumn<bool>("isPeriod");
        QTest::addColumn<bool>("isAllDay");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("hour2");
        QTest::addColumn<QString>("text");
        // In every row the start minute is 0 and the end minute 30, as taskText sets them.
        QTest::newRow("same day period") << 1 << 1 << true << false << 9 << 11 << "明天 09:00-11:30";
        QTest::newRow("overdue same day period") << -1 << -1 << true << false << 9 << 11 << "过期1天 09:00-11:30";
        // A period over two dates shows each date with its time, joined by '——'. A same-day period
        // shows the date once, with its times joined by '-'.
        QTest::newRow("two-day period") << -1 << 1 << true << false << 9 << 11 << "昨天 09:00——明天 11:30";
        QTest::newRow("all-day period") << -1 << 1 << true << true << 9 << 11 << "昨天——明天 全天";
        // With no end hour the period reads as all day. Across two dates, the start shows '昨天'
        // while the end of the same day shows the overdue form '过期1天'.
        QTest::newRow("period without end time") << -1 << -1 << true << false << 9 << -1 << "昨天——过期1天 全天";
        // With no end date the end word is empty, leaving '今天—— 全天'.
        QTest::newRow("period without end date") << 0 << 99 << true << true << -1 << -1 << "今天—— 全天";
        QTest::newRow("single with time") << 1 << 0 << false << false << 9 << -1 << "明天 09:00";
        QTest::newRow("single overdue") << -3 << 0 << false << false << 9 << -1 << "过期3天 09:00";
        QTest::newRow("single, no time") << 0 << 0 << false << false << -1 << -1 << "今天 全天";
        // isAllDay hides a set time, giving '今天 全天' just as with no time at all.
        QTest::newRow("single, all day") << 0 << 0 << false << true << 9 << -1 << "今天 全天";
    }
    void taskText()
    {
        QFETCH(int, startOffset);
        QFETCH(int, endOffset);
        QFETCH(bool, isPeriod);
        QFETCH(bool, isAllDay);
        QFETCH(int, hour);
        QFETCH(int, hour2);
        QFETCH(QString, text);
        const QDate s = kToday.addDays(startOffset);
        Row r;
        r.dateYear = s.year();
        r.dateMonth = s.month();
        r.dateDay = s.day();
        if (endOffset != 99) {
            const QDate e = kToday.addDays(endOffset);
            r.dateYear2 = e.year();
            r.dateMonth2 = e.month();
            r.dateDay2 = e.day();
        }
        r.isPeriod = isPeriod;
        r.isAllDay = isAllDay;
        r.timeHour = hour;
        // Minutes follow the hours: -1 when the hour is unset, otherwise 0 for the start and 30
        // for the end.
        r.timeMinute = hour == -1 ? -1 : 0;
        r.timeHour2 = hour2;
        r.timeMinute2 = hour2 == -1 ? -1 : 30;
        QCOMPARE(MyTimeUtil::getTodoDateTimeStr(r), text);
        // Clearing the year makes any row read as having no date.
        r.dateYear = 0;
        QCOMPARE(MyTimeUtil::getTodoDateTimeStr(r), QStringLiteral("无日期"));
        // The fields left out of the initializer keep their default member values. 11 March with
        // no time reads as tomorrow, all day.
        QCOMPARE(MyTimeUtil::getTodoDateTimeStrSub({.dateYear = 2021, .dateMonth = 3, .dateDay = 11}),
                 QStringLiteral("明天 全天"));
    }

    void overdueToTheMinute()
    {
        // A task is overdue only once its due minute has fully passed: at 10:30:59 a 10:30 task is
        // not yet overdue.
        setNow(QDateTime(kToday, QTime(10, 30, 59)));
        QVERIFY(!MyTimeUtil::ifOverDue3(2021, 3, 10, 10, 30));
        QVERIFY(MyTimeUtil::ifOverDue3(2021, 3, 10, 10, 29));
        setNow(QDateTime(kToday, QTime(10, 31)));
        QVERIFY(MyTimeUtil::ifOverDue3(2021, 3, 10, 10, 30));
        // No time: not overdue during its day; hour without minute: from the next hour.
        setNow(QDateTime(kToday, QTime(23, 59, 59)));
        QVERIFY(!MyTimeUtil::ifOverDue3(2021, 3, 10, -1, -1));
        setNow(QDateTime(kToday, QTime(10, 59)));
        QVERIFY(!MyTimeUtil::ifOverDue3(2021, 3, 10, 10, -1));
        setNow(QDateTime(kToday, QTime(11, 0)));
        QVERIFY(MyTimeUtil::ifOverDue3(2021, 3, 10, 10, -1));
        // Year 0 is never overdue.
        QVERIFY(!MyTimeUtil::ifOverDue3(0, 3, 10, 10, 0));
        // ifOverDue2 compares dates only: yesterday is overdue, today is not, and month 0 never
        // is.
        QVERIFY(MyTimeUtil::ifOverDue2(2021, 3, 9));
        QVERIFY(!MyTimeUtil::ifOverDue2(2021, 3, 10));
        QVERIFY(!MyTimeUtil::ifOverDue2(2021, 0, 9));
    }

    // A due time the clocks skip is due at the first moment after the skip; one they repeat at its
    // first pass (the task stays overdue while the hour comes round again); a day without a
    // midnight ends at the next day's first moment.
    void overdueAcrossClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDateTime>("now"); // in UTC
        QTest::addColumn<bool>("overdue");
        const auto utc = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        // Berlin 2028-03-26: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
        QTest::newRow("Berlin gap, at 03:00") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << 2 << 30
                                               << utc(2028, 3, 26, 1, 0) << false;
        QTest::newRow("Berlin gap, at 03:01") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << 2 << 30
                                               << utc(2028, 3, 26, 1, 1) << true;
        // Hour 2 with no minute already counts as overdue at 03:00 CEST, the first moment after
        // the skip.
        QTest::newRow("Berlin gap, hour without minute") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << 2
                                                          << -1 << utc(2028, 3, 26, 1, 0) << true;
        // Berlin 2028-10-29: 03:00 CEST becomes 02:00 CET at 01:00 UTC.
        QTest::newRow("Berlin repeat, first 02:20") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29) << 2 << 30
                                                     << utc(2028, 10, 29, 0, 20) << false;
        // At 01:10 UTC the wall clock reads 02:10 on its second pass, earlier than 02:30. The
        // first pass has already gone by, so the task is overdue.
        QTest::newRow("Berlin repeat, second 02:10") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29) << 2
                                                      << 30 << utc(2028, 10, 29, 1, 10) << true;
        QTest::newRow("Berlin repeat, hour without minute") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29)
                                                             << 2 << -1 << utc(2028, 10, 29, 1, 10) << true;
        // 03:00 happens only after the repeat, at 02:00 UTC, so at 02:40 on the second pass it is
        // not yet due.
        QTest::newRow("Berlin repeat, second 02:40") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29) << 3
                                                      << 0 << utc(2028, 10, 29, 1, 40) << false;
        // Santiago 2028-09-03: midnight -04 becomes 01:00 -03 at 04:00 UTC.
        QTest::newRow("Santiago 00:30, at 01:00") << QByteArray("America/Santiago") << QDate(2028, 9, 3) << 0 << 30
                                                   << utc(2028, 9, 3, 4, 0) << false;
        QTest::newRow("Santiago 00:30, at 01:01") << QByteArray("America/Santiago") << QDate(2028, 9, 3) << 0 << 30
                                                   << utc(2028, 9, 3, 4, 1) << true;
        // A day with no time ends at the next day's first moment. 3 September starts at 01:00 -03,
        // which is 04:00 UTC.
        QTest::newRow("Santiago no time, day before") << QByteArray("America/Santiago") << QDate(2028, 9, 2) << -1
                                                       << -1 << utc(2028, 9, 3, 3, 59) << false;
        QTest::newRow("Santiago no time, next day") << QByteArray("America/Santiago") << QDate(2028, 9, 2) << -1
                                                     << -1 << utc(2028, 9, 3, 4, 0) << true;
    }
    void overdueAcrossClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QDateTime, now);
        QFETCH(bool, overdue);
        setTimeZone(zone.constData());
        // The library's offset guess left at winter time, so a repeated hour is not read as its
        // first pass by chance.
        (void)QDateTime(QDate(2028, 12, 1), QTime(12, 0)).offsetFromUtc();
        // now is given in UTC and becomes the Clock's value in the local time of the zone just
        // set.
        setNow(now.toLocalTime());
        QCOMPARE(MyTimeUtil::ifOverDue3(date.year(), date.month(), date.day(), hour, minute), overdue);
        MyTimeUtil::TodoDateTime single{.dateYear = date.year(), .dateMonth = date.month(), .dateDay = date.day(),
                                        .timeHour = hour, .timeMinute = minute};
        // getTodoDateTimeOverdueSub must agree with ifOverDue3 on the same fields.
        QCOMPARE(MyTimeUtil::getTodoDateTimeOverdueSub(single), overdue);
    }

    void taskOverdue()
    {
        // The period runs from 1 to 10 March, 08:00 to 18:00, and kToday is its last day.
        setNow(QDateTime(kToday, QTime(17, 59)));
        Row period;
        period.isPeriod = true;
        period.dateYear = 2021, period.dateMonth = 3, period.dateDay = 1;
        period.dateYear2 = 2021, period.dateMonth2 = 3, period.dateDay2 = 10;
        period.timeHour = 8, period.timeMinute = 0, period.timeHour2 = 18, period.timeMinute2 = 0;
        // At 17:59 the end time 18:00 has not passed, so the period is not overdue.
        QVERIFY(!MyTimeUtil::getTodoDateTimeOverdue(period));
        QVERIFY(MyTimeUtil::ifOverDue(period)); // start date and time only
        setNow(QDateTime(kToday, QTime(18, 1)));
        QVERIFY(MyTimeUtil::getTodoDateTimeOverdue(period));
        // Start time without end time: the end date alone decides.
        period.timeHour2 = -1;
        setNow(QDateTime(kToday, QTime(23, 59)));
        // Without an end time the period lasts through 10 March: it is still open at 23:59 and
        // overdue from 00:00 on the 11th.
        QVERIFY(!MyTimeUtil::getTodoDateTimeOverdue(period));
        setNow(QDateTime(kToday.addDays(1), QTime(0, 0)));
        QVERIFY(MyTimeUtil::getTodoDateTimeOverdue(period));

        Row single;
        single.dateYear = 2021, single.dateMonth = 3, single.dateDay = 10;
        single.timeHour = 9, single.timeMinute = 0, single.isAllDay = true;
        setNow(QDateTime(kToday, QTime(12, 0)));
        // An all-day task ignores its 09:00 time, so at noon it is not yet overdue.
        QVERIFY(!MyTimeUtil::getTodoDateTimeOverdue(single));
        single.isAllDay = false;
        // Without isAllDay, 09:00 has passed by 12:00.
        QVERIFY(MyTimeUtil::getTodoDateTimeOverdue(single));
        single.dateYear = 0;
        // With no year the task is never overdue, whatever its time.
        QVERIFY(!MyTimeUtil::getTodoDateTimeOverdue(single));
    }
};

QTEST_GUILESS_MAIN(TstMyTimeUtil)
#include "tst_my_time_util.moc"
