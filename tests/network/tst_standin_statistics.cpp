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
} // namespace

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
    std::optional<StatisticsDataEntity> ask(int type)
    {
        DioManager::Options<StatisticsDataEntity> options;
        options.params = {{"focusAndThingsYear", 2023}, {"focusAndThingsMonth", 3}, {"focusAndThingsDay", 5},
                          {"timeLengthDistributeFromYear", 2023}, {"timeLengthDistributeFromMonth", 2},
                          {"timeLengthDistributeFromDay", 26}, {"timeLengthDistributeToYear", 2023},
                          {"timeLengthDistributeToMonth", 3}, {"timeLengthDistributeToDay", 5},
                          {"monthTimeDistributeYear", 2023}, {"monthTimeDistributeMonth", 3},
                          {"yearTimeDistributeYear", 2023}, {"timeLengthDistributeType", type}};
        const auto answer = QCoro::waitFor(DioManager::instance().request<StatisticsDataEntity>(
            ApiMethod::GET, QStringLiteral("/statistics/getStatisticsData/v1"), std::move(options)));
        return answer && answer->code == 200 ? answer->data : std::nullopt;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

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

        record(0, "A", QDateTime(QDate(2023, 3, 5), QTime(9, 10)), 1500);
        record(1, "B", QDateTime(QDate(2023, 3, 4), QTime(9, 30)), 600);
        record(2, QString(), QDateTime(QDate(2023, 3, 5), QTime(8, 0)), 3600);
        record(3, "A", QDateTime(QDate(2023, 2, 20), QTime(9, 0)), 700); // before the range and the week
        SyncTomato::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->tomatoes(u).size(), 4);
    }
    void cleanup()
    {
        Clock::setNowForTesting({});
        f.reset();
    }

    void figures()
    {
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
        const auto d = ask(type);
        QVERIFY(d);
        QList<Entry> got;
        for (const auto &e : d->timeLengthDistributeList())
            got.append({e.title(), e.focusLength()});
        QCOMPARE(got, entries);
    }
};

QTEST_MAIN(TstStandinStatistics)
#include "tst_standin_statistics.moc"
