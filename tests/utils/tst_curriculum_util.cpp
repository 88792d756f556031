// The timetable's rules: number lists, clock steps, the teaching week (also across a
// daylight-saving change), semester and range labels, and which class periods count.
#include "test_env.h"

#include "provider/database_provider.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <time.h>

namespace {
// Setting TZ and calling tzset makes the process's local-time conversions use this zone for the
// rest of the test.
void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Argument order follows the TSerial fields as used below: id, section index, start step, end step
// and creation time.
TSerial serial(qint64 id, int index, int start, int end, qint64 created)
{
    return TSerial{id, index, start, end, created};
}
} // namespace

class TstCurriculumUtil : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DatabaseProvider> db;

private slots:
    void init()
    {
        // The zone is fixed before anything else, because some tests change it.
        setZone("Asia/Shanghai");
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // A fresh database file per test, installed as the current provider that CurriculumUtil
        // reads.
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
    }
    void cleanup()
    {
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        env.reset();
        Clock::setNowForTesting({});
        // Restores the default zone so that a Berlin test does not affect the next one.
        setZone("Asia/Shanghai");
    }

    void intList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("numbers");
        // Lists are comma-wrapped. The parser sorts by numeric value and keeps duplicates, as in
        // ",10,2," giving 2, 10.
        QTest::newRow("sorted") << ",1,2,3," << QList<int>{1, 2, 3};
        QTest::newRow("unsorted") << ",3,1,2," << QList<int>{1, 2, 3};
        QTest::newRow("by value, not text") << ",10,2," << QList<int>{2, 10};
        QTest::newRow("one") << ",5," << QList<int>{5};
        QTest::newRow("equal numbers stay") << ",2,2," << QList<int>{2, 2};
    }
    void intList()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, numbers);
        // Readable text gives the same list from both parsers; the round trip checks that
        // toListText writes what getIntList reads.
        QCOMPARE(CurriculumUtil::getIntList(text), numbers);
        QCOMPARE(CurriculumUtil::intListOrEmpty(text), numbers);
        // What the writer makes reads back the same.
        QCOMPARE(CurriculumUtil::getIntList(CurriculumUtil::toListText(numbers)), numbers);
    }

    void unreadableListIsEmpty_data()
    {
        QTest::addColumn<QString>("text");
        // Empty text, empty fields and non-numbers all give an empty list, and so does a missing
        // value.
        QTest::newRow("empty") << "";
        QTest::newRow("no numbers") << ",,";
        QTest::newRow("a word") << ",a,";
    }
    void unreadableListIsEmpty()
    {
        QFETCH(QString, text);
        QVERIFY(CurriculumUtil::intListOrEmpty(text).isEmpty());
        QVERIFY(CurriculumUtil::intListOrEmpty(std::nullopt).isEmpty());
    }

    void writerKeepsOrder()
    {
        // The writer does not sort: it wraps the numbers in commas in the order given.
        QCOMPARE(CurriculumUtil::toListText({5, 4, 3}), QStringLiteral(",5,4,3,"));
    }

    void addZero_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        // Pads to at least two digits; longer numbers and negatives are left as they are.
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("123") << 123 << "123";
        QTest::newRow("-5") << -5 << "-5";
    }
    void addZero()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(CurriculumUtil::addZero(n), text);
    }

    void mills_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("text");
        // Steps are 5 minutes from 06:00. Step 12 adds 60 minutes to give 07:00, step 144 adds 720
        // minutes to give 18:00, and step 216 reaches 24:00, shown as 00:00.
        QTest::newRow("first") << 0 << "06:00";
        QTest::newRow("one step") << 1 << "06:05";
        QTest::newRow("an hour") << 12 << "07:00";
        QTest::newRow("evening") << 144 << "18:00";
        QTest::newRow("last start") << 215 << "23:55";
        QTest::newRow("midnight wraps") << 216 << "00:00";
    }
    void mills()
    {
        QFETCH(int, step);
        QFETCH(QString, text);
        // A daylight-saving zone changes nothing: the clock is a plain 24-hour one.
        setZone("Europe/Berlin");
        // Runs in Europe/Berlin, so the zone cannot shift the result.
        QCOMPARE(CurriculumUtil::getMills(step), text);
    }

    void week_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("week");
        const QString sh = QStringLiteral("Asia/Shanghai");
        // In each row the first week starts on this date; week 1 runs up to and including the
        // following Monday's midnight.
        const QString first = QStringLiteral("2026-09-07");
        auto at = [](int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
        QTest::newRow("monday of week 1") << sh << first << at(2026, 9, 7, 10) << 1;
        QTest::newRow("sunday of week 1") << sh << first << at(2026, 9, 13, 23) << 1;
        QTest::newRow("monday of week 2") << sh << first << at(2026, 9, 14, 10) << 2;
        // Midnight that opens a new week still belongs to the week before, as 2026-09-07 00:00
        // gives week 0.
        QTest::newRow("first midnight of week 2") << sh << first << at(2026, 9, 14, 0) << 1;
        QTest::newRow("the sunday before") << sh << first << at(2026, 9, 6, 10) << 0;
        // Days before the start count down: the sunday before gives 0 and eight days before gives
        // -1.
        QTest::newRow("eight days before") << sh << first << at(2026, 8, 30, 10) << -1;
        QTest::newRow("the very first midnight") << sh << first << at(2026, 9, 7, 0) << 0;
        // The clocks went forward on 2025-03-30: counting milliseconds would say week 4.
        QTest::newRow("after a clock change") << "Europe/Berlin" << "2025-03-03" << at(2025, 3, 31, 0, 30) << 5;
    }
    void week()
    {
        QFETCH(QString, zone);
        QFETCH(QString, first);
        QFETCH(QDateTime, now);
        QFETCH(int, week);
        setZone(zone.toLatin1().constData());
        // The time is rebuilt from date and time after the zone change, so it is read as local
        // time in the row's zone.
        const QDateTime local(now.date(), now.time());
        Clock::setNowForTesting([local] { return local; });
        // Only the first-week date varies between rows; the other semester fields are fixed.
        TSemester s{1, 2026, 1, first, 1, 12, 1};
        QCOMPARE(CurriculumUtil::getWeekBySemester(s), std::optional<int>(week));
    }

    void weekOfTheActiveSemester()
    {
        Clock::setNowForTesting([] { return QDateTime(QDate(2026, 8, 19), QTime(9, 0)); });
        // With no semester stored there is no week.
        QCOMPARE(CurriculumUtil::getWeekBySemester(), std::nullopt); // no semester yet
        // The clock says Wednesday 2026-08-19, and the added semester's first week starts this
        // week's Monday, so the week is 1.
        db->tSemesterDao().addSemester(2026); // first week: the Monday of this week
        QCOMPARE(CurriculumUtil::getWeekBySemester(), std::optional<int>(1));
        // Two active semesters can't be read: no week, no crash.
        db->database().write(db::semesterTable(), QStringLiteral("INSERT INTO semester (year, semester, f_week_date, "
                                                             "active, max_serial, semester_id) VALUES (?,?,?,?,?,?);"),
                             {qint64(2025), qint64(1), QStringLiteral("2025-09-01"), qint64(1), qint64(12), qint64(5)});
        // A second active semester is inserted directly; the lookup then gives no week.
        QCOMPARE(CurriculumUtil::getWeekBySemester(), std::nullopt);
        // An unreadable date gives no week.
        TSemester broken{1, 2026, 1, QStringLiteral("next monday"), 1, 12, 1};
        // A date that cannot be parsed gives no week rather than a guess.
        QCOMPARE(CurriculumUtil::getWeekBySemester(broken), std::nullopt);
    }

    void semesterLabel_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("term");
        QTest::addColumn<int>("enter"); // 0: none stored
        QTest::addColumn<QString>("label");
        // Year of study is year - enter + 1: 2026 and 2022 give 5, shown as 大五.
        QTest::newRow("first year") << 2026 << 1 << 2026 << "大一  第 1 学期";
        QTest::newRow("first year, term 2") << 2026 << 2 << 2026 << "大一  第 2 学期";
        QTest::newRow("fifth year") << 2026 << 2 << 2022 << "大五  第 2 学期";
        // Beyond the fifth year, before enrolment, or with no enrolment year, the label falls back
        // to the academic years year to year + 1.
        QTest::newRow("sixth year") << 2026 << 2 << 2021 << "2026-2027学年  第 2 学期";
        QTest::newRow("before enrolment") << 2026 << 2 << 2027 << "2026-2027学年  第 2 学期";
        QTest::newRow("no enrolment year") << 2026 << 2 << 0 << "2026-2027学年  第 2 学期";
    }
    void semesterLabel()
    {
        QFETCH(int, year);
        QFETCH(int, term);
        QFETCH(int, enter);
        QFETCH(QString, label);
        if (enter)
            db->tMemberDao().setEnterYear(enter);
        // A row with enter 0 stores no enrolment year.
        QCOMPARE(CurriculumUtil::getSemesterLabel(year, term), label);
    }

    void rangeLabel_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("label");
        QList<int> weeks;
        for (int w = 1; w <= 16; ++w)
            weeks << w;
        // Ascending runs of consecutive values become "a-b" plus the suffix; any other value
        // becomes "第n" plus the suffix.
        QTest::newRow("one run") << QList<int>{3, 4} << "节" << "3-4节";
        QTest::newRow("run and single") << QList<int>{1, 2, 4} << "节" << "1-2节第4节";
        QTest::newRow("two singles") << QList<int>{1, 3} << "节" << "第1节第3节";
        // Descending values are never joined into a run, so each one is written alone.
        QTest::newRow("descending") << QList<int>{5, 4, 3} << "节" << "第5节第4节第3节";
        QTest::newRow("weeks 1-16") << weeks << "周 " << "1-16周 ";
        QTest::newRow("odd weeks") << QList<int>{1, 3, 5} << "周 " << "第1周 第3周 第5周 ";
        QTest::newRow("one value") << QList<int>{7} << "周 " << "第7周 ";
        // No values give an empty label.
        QTest::newRow("none") << QList<int>{} << "节" << "";
    }
    void rangeLabel()
    {
        QFETCH(QList<int>, values);
        QFETCH(QString, suffix);
        QFETCH(QString, label);
        QCOMPARE(CurriculumUtil::getRangeLabel(values, suffix), label);
    }

    void moveFirstWeek_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QString>("moved");
        // The first-week date moves by current - picked weeks: 3 - 5 = -2 moves 2023-02-27 back 14
        // days to 02-13, and 5 - 1 = 4 moves it to 03-27.
        QTest::newRow("3 to 5: two weeks earlier") << 3 << 5 << "2023-02-13";
        QTest::newRow("5 to 1: four weeks later") << 5 << 1 << "2023-03-27";
        QTest::newRow("same week") << 3 << 3 << "2023-02-27";
        // A current week before the start follows the same arithmetic: -1 - 1 = -2 weeks gives
        // 02-13.
        QTest::newRow("from before the start") << -1 << 1 << "2023-02-13";
    }
    void moveFirstWeek()
    {
        QFETCH(int, current);
        QFETCH(int, picked);
        QFETCH(QString, moved);
        QCOMPARE(CurriculumUtil::moveFirstWeek(QStringLiteral("2023-02-27"), current, picked), moved);
        // A date not in yyyy-MM-dd form gives an empty string.
        QCOMPARE(CurriculumUtil::moveFirstWeek(QStringLiteral("27.02.2023"), current, picked), QString());
    }

    // A section set twice has two rows; only its newest counts, whatever the order read.
    void newestPeriodCounts()
    {
        // Section 1 has ids 1 and 3, and 3 wins with time 200. Section 2 has only id 2. Section 3
        // has ids 4 and 5, both at time 300.
        const QList<TSerial> rows{serial(1, 1, 24, 33, 100), serial(2, 2, 35, 44, 100), serial(3, 1, 26, 35, 200),
                                  serial(4, 3, 50, 59, 300), serial(5, 3, 40, 49, 300)};
        const QList<TSerial> kept = CurriculumUtil::latestSerials(rows);
        QList<qint64> ids;
        for (const auto &r : kept)
            ids << r.id;
        QCOMPARE(ids, (QList<qint64>{2, 3, 5})); // equal times: the greater id
    }

    void overlap_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("overlaps");
        // Against 08:00 - 08:45 (steps 24 - 33).
        QTest::newRow("starts inside") << 30 << 39 << true;
        // The period is steps 24 to 33. A range that only touches either end does not count as an
        // overlap.
        QTest::newRow("ends inside") << 20 << 26 << true;
        QTest::newRow("touches the end") << 33 << 42 << false;
        QTest::newRow("touches the start") << 15 << 24 << false;
        QTest::newRow("equal") << 24 << 33 << false;
        QTest::newRow("holds it") << 20 << 40 << false;
        QTest::newRow("inside it") << 25 << 30 << true;
    }
    void overlap()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(bool, overlaps);
        const QList<TSerial> periods{serial(1, 1, 24, 33, 1)};
        QCOMPARE(CurriculumUtil::overlaps(start, end, periods), overlaps);
        // Passing 1 skips section 1, the only period, so nothing can overlap.
        QVERIFY(!CurriculumUtil::overlaps(start, end, periods, 1)); // its own section is skipped
    }

    void recorderDeliversLater()
    {
        // add() must not signal at once: no emission right after the call, then exactly one once
        // the event loop has run.
        QSignalSpy spy(&CurriculumUtil::recorderController(), &CurriculumRecorder::subjectsChanged);
        CurriculumUtil::recorderController().add({});
        QCOMPARE(spy.size(), 0);
        QTRY_COMPARE(spy.size(), 1);
    }
};

QTEST_MAIN(TstCurriculumUtil)
#include "tst_curriculum_util.moc"
