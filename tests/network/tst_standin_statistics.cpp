// The stand-in's own statistics rules (the makers' server keeps its rules to itself):
// figures from uploaded focus records and synced tasks, lists and tags, so that a
// planner run against the stand-in shows live figures.
#include "engine/plugin_interfaces.h"

#include <QObject>

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "../sync/sync_fixture.h"

#include "network/model/account_entities.h"
#include "sync/sync_tomato.h"

#include <QCoroTask>
#include <QTest>
#include <time.h>

namespace {
const QDateTime kNow(QDate(2023, 3, 5), QTime(10, 0));
using Entry = QPair<QString, qint64>;
// A focus record of the task "A": its local start and its focus length in seconds.
struct Focus {
    QDate date;
    QTime time;
    qint64 seconds = 0;
};
using Figures = QMap<int, qint64>; // position (hour, day or month) -> seconds; others 0

void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}
} // namespace

Q_DECLARE_METATYPE(Focus)

class TstStandinStatistics : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    void record(int n, const QString &todo, const QDateTime &start, qint64 seconds)
    {
        TomatoesCompanion c;
        c.tomatoIndexId = QStringLiteral("%1_1_s%2").arg(f->userId).arg(n);
        c.todoIndexId = todo;
        c.tomatoType = 1;
        c.completeType = 1;
        c.focusLength = seconds;
        c.startTime = start.toMSecsSinceEpoch();
        c.endTime = start.toMSecsSinceEpoch() + seconds * 1000;
        c.syncState = 0;
        f->db->tomatoesDao().insertTomato(c);
    }
    // The page's request on `day`: that day, the seven days before it to it, its month and
    // its year.
    std::optional<StatisticsDataEntity> ask(int type, const QDate &day = kNow.date())
    {
        const QDate from = day.addDays(-7);
        DioManager::Options<StatisticsDataEntity> options;
        options.params = {{"focusAndThingsYear", day.year()}, {"focusAndThingsMonth", day.month()},
                          {"focusAndThingsDay", day.day()}, {"timeLengthDistributeFromYear", from.year()},
                          {"timeLengthDistributeFromMonth", from.month()}, {"timeLengthDistributeFromDay", from.day()},
                          {"timeLengthDistributeToYear", day.year()}, {"timeLengthDistributeToMonth", day.month()},
                          {"timeLengthDistributeToDay", day.day()}, {"monthTimeDistributeYear", day.year()},
                          {"monthTimeDistributeMonth", day.month()}, {"yearTimeDistributeYear", day.year()},
                          {"timeLengthDistributeType", type}};
        const auto answer = QCoro::waitFor(DioManager::instance().request<StatisticsDataEntity>(
            ApiMethod::GET, QStringLiteral("/statistics/getStatisticsData/v1"), std::move(options)));
        return answer && answer->code == 200 ? answer->data : std::nullopt;
    }

private slots:
    void initTestCase() { setZone("Asia/Shanghai"); }

    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        Clock::setNowForTesting([] { return kNow; });
        const qint64 u = f->userId;
        f->server->putRecord(u, "category", {{"categoryIndexId", "L1"}, {"title", "工作"}});
        f->server->putRecord(u, "category", {{"categoryIndexId", "L2"}, {"title", "生活"}});
        f->server->putRecord(u, "tag", {{"tagIndexId", "T1"}, {"title", "重要"}});
        f->server->putRecord(u, "tag", {{"tagIndexId", "T2"}, {"title", "紧急"}});
        f->server->putRecord(u, "todo", {{"todoIndexId", "A"}, {"title", "写报告"}, {"categoryIndexId", "L1"}});
        f->server->putRecord(u, "todo", {{"todoIndexId", "B"}, {"title", "读书"}, {"categoryIndexId", "L2"},
                                         {"complete", true},
                                         {"completeTime", QDateTime(QDate(2023, 3, 5), QTime(9, 0)).toMSecsSinceEpoch()}});
        f->server->putRecord(u, "todoTags", {{"todoTagsIndexId", "AT1"}, {"todoIndexId", "A"}, {"tagIndexId", "T1"}});
        f->server->putRecord(u, "todoTags", {{"todoTagsIndexId", "AT2"}, {"todoIndexId", "A"}, {"tagIndexId", "T2"}});
    }
    void cleanup()
    {
        Clock::setNowForTesting({});
        f.reset();
        setZone("Asia/Shanghai");
    }

    // Four records within single hours, uploaded by the planner.
    void seed()
    {
        const qint64 u = f->userId;
        record(0, "A", QDateTime(QDate(2023, 3, 5), QTime(9, 10)), 1500);
        record(1, "B", QDateTime(QDate(2023, 3, 4), QTime(9, 30)), 600);
        record(2, QString(), QDateTime(QDate(2023, 3, 5), QTime(8, 0)), 3600);
        record(3, "A", QDateTime(QDate(2023, 2, 20), QTime(9, 0)), 700); // before the range and the week
        SyncTomato::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->tomatoes(u).size(), 4);
    }

    void figures()
    {
        seed();
        const auto d = ask(0);
        QVERIFY(d);
        QCOMPARE(d->totalFocusDict().totalFocusTimes(), 4);
        QCOMPARE(d->totalFocusDict().totalFocusLength(), 6400);
        QCOMPARE(d->totalFocusDict().totalFinishThings(), 1);
        QCOMPARE(d->dayFocusDict().dayFocusTimes(), 2);
        QCOMPARE(d->dayFocusDict().dayFocusLength(), 5100);
        QCOMPARE(d->dayFocusDict().dayFinishThings(), 1);
        // Seconds per hour of the last 7 days, divided by 7 and rounded down.
        QCOMPARE(d->focusAverageList().size(), 24);
        QCOMPARE(d->focusAverageList().at(9), (1500 + 600) / 7);
        QCOMPARE(d->focusAverageList().at(8), 3600 / 7);
        QCOMPARE(d->monthLengthList().size(), 31);
        QCOMPARE(d->monthLengthList().at(3), 600);
        QCOMPARE(d->monthLengthList().at(4), 5100);
        QCOMPARE(d->yearLengthList().at(1), 700);
        QCOMPARE(d->yearLengthList().at(2), 5700);
    }

    void distribution_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<Entry>>("entries");
        QTest::newRow("by task") << 0 << QList<Entry>{{"写报告", 1500}, {"读书", 600}};
        QTest::newRow("by list") << 1 << QList<Entry>{{"工作", 1500}, {"生活", 600}};
        QTest::newRow("by tag") << 2 << QList<Entry>{{"重要", 1500}, {"紧急", 1500}};
    }
    void distribution()
    {
        QFETCH(int, type);
        QFETCH(QList<Entry>, entries);
        seed();
        const auto d = ask(type);
        QVERIFY(d);
        QList<Entry> got;
        for (const auto &e : d->timeLengthDistributeList())
            got.append({e.title(), e.focusLength()});
        QCOMPARE(got, entries);
    }

    // A record crossing an hour, midnight, a month end or the range's first day is split
    // there: each part is credited to its own hour, day and month (the stand-in's local
    // time). The page asks on `day` (also the stand-in's today): the hours of the seven days
    // to it (seconds ÷ 7), its month's days, its year's months, the day and the range
    // from seven days before it (one entry, the task "A").
    void splitsRecords_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QList<Focus>>("records");
        QTest::addColumn<Figures>("hours");
        QTest::addColumn<Figures>("monthDays");
        QTest::addColumn<Figures>("yearMonths");
        QTest::addColumn<qint64>("dayLength");
        QTest::addColumn<qint64>("inRange");
        QList<Focus> daily;
        for (QDate d(2023, 2, 27); d <= QDate(2023, 3, 5); d = d.addDays(1))
            daily.append({d, QTime(9, 0), 5400});
        QTest::newRow("90 minutes at 9:00 every day")
            << QByteArray("Asia/Shanghai") << QDate(2023, 3, 5) << daily << Figures{{9, 3600}, {10, 1800}}
            << Figures{{1, 5400}, {2, 5400}, {3, 5400}, {4, 5400}, {5, 5400}} << Figures{{2, 10800}, {3, 27000}}
            << qint64(5400) << qint64(7 * 5400);
        QTest::newRow("23:30 to 00:30")
            << QByteArray("Asia/Shanghai") << QDate(2023, 3, 5) << QList<Focus>{{{2023, 3, 4}, {23, 30}, 3600}}
            << Figures{{23, 1800 / 7}, {0, 1800 / 7}} << Figures{{4, 1800}, {5, 1800}} << Figures{{3, 3600}}
            << qint64(1800) << qint64(3600);
        QTest::newRow("28 February 23:00 for two hours")
            << QByteArray("Asia/Shanghai") << QDate(2023, 3, 1) << QList<Focus>{{{2023, 2, 28}, {23, 0}, 7200}}
            << Figures{{23, 3600 / 7}, {0, 3600 / 7}} << Figures{{1, 3600}} << Figures{{2, 3600}, {3, 3600}}
            << qint64(3600) << qint64(7200);
        QTest::newRow("into the range and out of the week")
            << QByteArray("Asia/Shanghai") << QDate(2023, 3, 5) << QList<Focus>{{{2023, 2, 25}, {23, 30}, 3600}}
            << Figures{} << Figures{} << Figures{{2, 3600}} << qint64(0) << qint64(1800);
        // A start at :30 seconds: the hour is cut at the whole hour, not at the whole minute.
        QTest::newRow("09:20:30 for an hour")
            << QByteArray("Asia/Shanghai") << QDate(2023, 3, 5) << QList<Focus>{{{2023, 3, 5}, {9, 20, 30}, 3600}}
            << Figures{{9, 2370 / 7}, {10, 1230 / 7}} << Figures{{5, 3600}} << Figures{{3, 3600}} << qint64(3600)
            << qint64(3600);
        // The last day of a 31-day month, asked on that day: its own day of the month, and
        // the part after midnight in the next month (and after the week and the range).
        QTest::newRow("31 January 23:30:30 for an hour")
            << QByteArray("Asia/Shanghai") << QDate(2023, 1, 31) << QList<Focus>{{{2023, 1, 31}, {23, 30, 30}, 3600}}
            << Figures{{23, 1770 / 7}} << Figures{{31, 1770}} << Figures{{1, 1770}, {2, 1830}} << qint64(1770)
            << qint64(1770);
        // New York skips 02:00 to 03:00 that night: the hour after 01:59:59 is 3 o'clock.
        QTest::newRow("over a clock change")
            << QByteArray("America/New_York") << QDate(2023, 3, 12) << QList<Focus>{{{2023, 3, 12}, {1, 30}, 3600}}
            << Figures{{1, 1800 / 7}, {3, 1800 / 7}} << Figures{{12, 3600}} << Figures{{3, 3600}} << qint64(3600)
            << qint64(3600);
    }
    void splitsRecords()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QList<Focus>, records);
        QFETCH(Figures, hours);
        QFETCH(Figures, monthDays);
        QFETCH(Figures, yearMonths);
        QFETCH(qint64, dayLength);
        QFETCH(qint64, inRange);
        setZone(zone);
        Clock::setNowForTesting([day] { return QDateTime(day, QTime(10, 0)); });
        for (int i = 0; i < records.size(); ++i)
            record(i, QStringLiteral("A"), QDateTime(records[i].date, records[i].time), records[i].seconds);
        SyncTomato::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->tomatoes(f->userId).size(), records.size());

        const auto d = ask(0, day);
        QVERIFY(d);
        auto expected = [](const Figures &sparse, int size, int first) {
            QList<qint64> out(size, 0);
            for (auto it = sparse.cbegin(); it != sparse.cend(); ++it)
                out[it.key() - first] = it.value();
            return out;
        };
        QCOMPARE(d->focusAverageList(), expected(hours, 24, 0));
        QCOMPARE(d->monthLengthList(), expected(monthDays, day.daysInMonth(), 1));
        QCOMPARE(d->yearLengthList(), expected(yearMonths, 12, 1));
        QCOMPARE(d->dayFocusDict().dayFocusLength(), dayLength);
        QList<Entry> entries;
        for (const auto &e : d->timeLengthDistributeList())
            entries.append({e.title(), e.focusLength()});
        QList<Entry> wanted;
        if (inRange > 0)
            wanted.append({QStringLiteral("写报告"), inRange});
        QCOMPARE(entries, wanted);
        // Splitting moves seconds, it never makes or loses any.
        qint64 total = 0;
        for (const Focus &r : records)
            total += r.seconds;
        QCOMPARE(d->totalFocusDict().totalFocusLength(), total);
    }
};

QTEST_MAIN(TstStandinStatistics)
#include "tst_standin_statistics.moc"
