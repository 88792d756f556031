// Two devices (two database files) of one account against one stand-in server: seeded
// interleavings of offline inserts, edits, completions, deletes and syncs end with both
// devices and the server holding the same tasks.
#include "engine/plugin_interfaces.h"

#include <QObject>

// Reachability depends only on the online field: Wifi while it is true, Disconnected once a test
// clears it.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "sync_fixture.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <map>

namespace {

using Snapshot = std::map<QString, std::pair<QString, bool>>; // key -> title, complete

} // namespace

class TstSyncDevices : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    // Holds the device databases of the current seed, opens their files and switches which one is
    // in use; the use and sync helpers below only forward to it.
    std::unique_ptr<SyncDevices> devices;
    // The time Clock::now returns once initTestCase installs the hook; each interleaving sets its
    // own start and moves it forward step by step.
    qint64 clockMs = 0;

    bool use(SyncDevice &d) { return devices->use(d); }
    bool sync(SyncDevice &d) { return devices->sync(d); }

    // Any row not in state 100, deleted ones too, is added to pending as "title(state n)" so a
    // failure shows what still waits. Only rows with sync_state above -1 go into the snapshot, so
    // deleted rows do not count as tasks.
    static Snapshot alive(DatabaseProvider &db, QString *pending)
    {
        Snapshot out;
        for (const Todo &t : db.database().select<Todo>(QStringLiteral("SELECT * FROM todos;"))) {
            if (t.syncState != 100)
                *pending += QStringLiteral(" %1(state %2)").arg(t.title).arg(t.syncState);
            if (t.syncState > -1)
                out[t.todoIndexId] = {t.title, t.complete};
        }
        return out;
    }

    // Only server records in state 100 count, in the same key to (title, complete) shape as alive,
    // so the two compare with ==.
    Snapshot serverTasks(qint64 userId)
    {
        Snapshot out;
        for (const QJsonObject &o : f->server->records(userId, QStringLiteral("todo")))
            if (o.value(QStringLiteral("syncState")).toInt() == 100)
                out[o.value(QStringLiteral("todoIndexId")).toString()] = {o.value(QStringLiteral("title")).toString(),
                                                                         o.value(QStringLiteral("complete")).toBool()};
        return out;
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        devices = std::make_unique<SyncDevices>(SyncDevices{*f});
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(clockMs); });
    }
    void cleanupTestCase()
    {
        // Makes the fixture's own database current again before the devices and then the fixture
        // are destroyed, in that order.
        DatabaseProvider::setCurrentForTesting(f->db.get());
        devices.reset();
        f.reset();
        Clock::setNowForTesting({});
    }

    void interleavings_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fifty separate rows with fixed seeds, so a failing seed replays the same choices every
        // run.
        for (quint32 seed = 1; seed <= 50; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void interleavings()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Each seed starts 100000000 ms later than the one before: seed 1 starts at 1651536000000
        // + 100000000 = 1651636000000.
        clockMs = 1651536000000LL + qint64(seed) * 100000000LL;

        // A fresh account; both devices start empty and pull the one record it has.
        const QString token = QStringLiteral("tok-devices-%1").arg(seed);
        // A new user and token for each seed, so records from earlier seeds never reach these
        // devices.
        const qint64 userId = f->server->seedUser(token);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::token, token);
        f->server->putRecord(userId, QStringLiteral("todo"), SyncFixture::taskRecord("SEED", "seed"));
        SyncDevice device[2];
        for (int i = 0; i < 2; ++i)
            devices->open(device[i], f->env->dataDir() + QStringLiteral("/device-%1-%2.sqlite").arg(seed).arg(i));
        devices->active = nullptr;
        QVERIFY(sync(device[0]));
        QVERIFY(sync(device[1]));

        for (int step = 0; step < 24; ++step) {
            // Each step is 1000 to 5999 ms after the one before, since bounded(5000) gives 0 to
            // 4999.
            clockMs += 1000 + random.bounded(5000);
            SyncDevice &d = device[random.bounded(2)];
            // The device is online two steps in three: bounded(3) gives 0, 1 or 2, and only 0
            // takes it offline.
            d.online = random.bounded(3) != 0;
            QVERIFY(use(d));
            QList<Todo> rows;
            // Only rows in states 0, 1 and 100 can be picked, so a row already deleted is never
            // edited again.
            for (const Todo &t : d.db->todosDao().getAllTodosWithState(0)
                     + d.db->todosDao().getAllTodosWithState(1) + d.db->todosDao().getAllTodosWithState(100))
                rows << t;
            // With no rows, only an insert (0) or a sync (1) can happen. Otherwise 2 and 3 both
            // retitle, so an edit is twice as likely as a toggle of completion (4) or a delete
            // (5).
            const int op = random.bounded(rows.isEmpty() ? 2 : 6);
            if (op == 0) {
                d.db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("t%1-%2").arg(seed).arg(step)));
            } else if (op == 1) {
                QVERIFY(sync(d));
            } else {
                const Todo t = rows.at(random.bounded(int(rows.size())));
                if (op == 2 || op == 3) {
                    Todo edited = t;
                    edited.title = QStringLiteral("e%1-%2").arg(seed).arg(step);
                    d.db->updateTodo(edited);
                } else if (op == 4) {
                    d.db->completeTodo(t, !t.complete);
                } else {
                    d.db->deleteTodo(t);
                }
            }
        }
        // One round may leave device 0 without what device 1 uploaded after device 0 synced; the
        // second round brings it across.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(sync(device[0]));
            QVERIFY(sync(device[1]));
        }
        QVERIFY(use(device[0]));

        QString pendingA, pendingB;
        const Snapshot a = alive(*device[0].db, &pendingA);
        const Snapshot b = alive(*device[1].db, &pendingB);
        const Snapshot s = serverTasks(userId);
        QVERIFY2(pendingA.isEmpty(), qPrintable(pendingA));
        QVERIFY2(pendingB.isEmpty(), qPrintable(pendingB));
        QVERIFY(a == s);
        QVERIFY(b == s);
        devices->release();
    }
};

QTEST_MAIN(TstSyncDevices)
#include "tst_sync_devices.moc"
