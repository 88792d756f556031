// A device's tables are made again while the account's records are on the server: its
// file is of an older schema (the tables are dropped and made again), or it is gone or was
// found empty (the open makes a new one). The file holds nothing the server sent, whatever
// the last pull times say: one sync brings every record back, also when the forced pull
// that should refill the tables at once fails (offline, or no answer).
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

#include <QFile>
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

    void tablesMadeAgainAreRefilled_data()
    {
        QTest::addColumn<QString>("file");   // "older schema", "gone", "empty"
        QTest::addColumn<QString>("forced"); // the forced pull: "answered", "offline", "no answer"
        QTest::newRow("offline at the start") << "older schema" << "offline";
        QTest::newRow("the pulls get no answer") << "older schema" << "no answer";
        QTest::newRow("file gone") << "gone" << "answered";
        QTest::newRow("file of zero bytes") << "empty" << "answered";
        QTest::newRow("file gone, offline at the start") << "gone" << "offline";
        QTest::newRow("file of zero bytes, the pulls get no answer") << "empty" << "no answer";
    }
    void tablesMadeAgainAreRefilled()
    {
        QFETCH(QString, file);
        QFETCH(QString, forced);
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        db->insertCategory(QStringLiteral("list"), QString(), QStringLiteral("L"));
        TodosCompanion t = SyncFixture::newTodo(QStringLiteral("task"));
        t.categoryIndexId = QStringLiteral("L");
        InsertTodoOptions tagged;
        tagged.tags = {QStringLiteral("work")};
        const QString task = db->insertTodoCompanion(t, tagged);
        const QString inbox = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("inbox task")));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));
        tick();
        QVERIFY(two.sync(two.b)); // every last pull time of B is past its records now
        for (const QString &key : {SpKeys::lastPullTimeCategory, SpKeys::lastPullTimeTodoTags, SpKeys::lastPullTimeTag,
                                   SpKeys::lastPullTimeTodo})
            QVERIFY2(SpUtil::getData<qint64>(key, 0) > 0, qPrintable(key));

        // B starts again with its file changed on disk; its forced pull may fail.
        QVERIFY(two.on(two.b, forced != QLatin1String("offline")));
        if (forced == QLatin1String("no answer")) {
            for (const char *noun : {"Category", "Tag", "TodoTags", "Todo", "Velk"})
                f->server->setFault(QStringLiteral("/sync/pull") + QLatin1String(noun), Fault::drop());
        }
        DatabaseProvider::setCurrentForTesting(f->db.get());
        two.b.db.reset();
        QVERIFY(!QFile::exists(two.b.path + QStringLiteral("-wal")));
        if (file == QLatin1String("older schema"))
            QVERIFY(setUserVersion(two.b.path, 49));
        else if (file == QLatin1String("gone"))
            QVERIFY(QFile::remove(two.b.path));
        else
            QVERIFY(QFile::resize(two.b.path, 0));
        two.b.db = std::make_unique<DatabaseProvider>(two.b.path);
        DatabaseProvider::setCurrentForTesting(two.b.db.get());
        QVERIFY(two.b.db->database().tryOpen());
        QVERIFY(SyncFixture::waitIdle());
        if (forced != QLatin1String("answered"))
            QVERIFY(two.b.db->database().select<Todo>(QStringLiteral("SELECT * FROM todos;")).isEmpty());

        // The network is back (or was there): one ordinary sync, and B holds everything.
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
            QVERIFY2(n == (QLatin1String(table) == QLatin1String("todos") ? 2 : 1), table);
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
        DatabaseProvider &b = *two.b.db;
        QCOMPARE(b.todosWithIndexId(task).value(0).title, QStringLiteral("task"));
        QCOMPARE(b.todosWithIndexId(task).value(0).categoryIndexId, QStringLiteral("L"));
        QCOMPARE(b.todosWithIndexId(inbox).value(0).title, QStringLiteral("inbox task"));
        QCOMPARE(b.database().select<Category>(QStringLiteral("SELECT * FROM categories;")).value(0).title,
                 QStringLiteral("list"));
        QCOMPARE(tagsOf(b, task), QStringList{QStringLiteral("work")});
    }
};

QTEST_MAIN(TstSyncRebuild)
#include "tst_sync_rebuild.moc"
