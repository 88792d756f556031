// A device whose database file is of an older schema starts: the tables are dropped and
// made again, and the forced pull that should refill them fails (offline, or no answer).
// A later ordinary sync still brings every record back.
#include "engine/plugin_interfaces.h"

#include <QObject>

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "sync_fixture.h"
#include "two_devices.h"

#include <sqlite3.h>

using Fault = StandinServer::Fault;

class TstSyncRebuild : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    qint64 clockMs = 1651536000000LL; // 2022-05-03 00:00 UTC
    int accounts = 0;

    void tick() { clockMs += 5000; }

    static bool setUserVersion(const QString &path, int version)
    {
        sqlite3 *raw = nullptr;
        bool ok = sqlite3_open(path.toUtf8().constData(), &raw) == SQLITE_OK;
        const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(version) + ";";
        ok = ok && sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(raw);
        return ok;
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start(400));
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(clockMs); });
    }
    void cleanupTestCase()
    {
        f.reset();
        Clock::setNowForTesting({});
    }
    void init() { clockMs += 86400000; }
    void cleanup() { f->server->clearFaults(); }

    void refillAfterAFailedForcedPull_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("offline at the start") << true;
        QTest::newRow("the pulls get no answer") << false;
    }
    void refillAfterAFailedForcedPull()
    {
        QFETCH(bool, offline);
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        db->insertCategory(QStringLiteral("list"), QString(), QStringLiteral("L"));
        TodosCompanion t = SyncFixture::newTodo(QStringLiteral("task"));
        t.categoryIndexId = QStringLiteral("L");
        InsertTodoOptions tagged;
        tagged.tags = {QStringLiteral("work")};
        db->insertTodoCompanion(t, tagged);
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));
        tick();
        QVERIFY(two.sync(two.b)); // every last pull time of B is past its records now

        // B starts with a file of the previous schema; its forced pull fails.
        QVERIFY(two.on(two.b, !offline));
        if (!offline) {
            for (const char *noun : {"Category", "Tag", "TodoTags", "Todo", "Velk"})
                f->server->setFault(QStringLiteral("/sync/pull") + QLatin1String(noun), Fault::drop());
        }
        DatabaseProvider::setCurrentForTesting(f->db.get());
        two.b.db.reset();
        QVERIFY(setUserVersion(two.b.path, 49));
        two.b.db = std::make_unique<DatabaseProvider>(two.b.path);
        DatabaseProvider::setCurrentForTesting(two.b.db.get());
        QVERIFY(two.b.db->database().tryOpen());
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(two.b.db->database().select<Todo>(QStringLiteral("SELECT * FROM todos;")).isEmpty());

        // Later the network is back: an ordinary sync brings everything back.
        f->server->clearFaults();
        tick();
        QVERIFY(two.sync(two.b));
        for (const char *table : {"todos", "categories", "tags", "todo_tags"}) {
            const int n = int(two.b.db->database().readWith<qint64>(
                QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) + QLatin1Char(';'), {},
                [](db::Statement &st, const db::ColumnIndex &) {
                    st.step();
                    return st.columnInt(0);
                }));
            QVERIFY2(n == 1, table);
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }
};

QTEST_MAIN(TstSyncRebuild)
#include "tst_sync_rebuild.moc"
