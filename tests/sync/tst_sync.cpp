// The sync against the stand-in server: the road of one new task, edits during an upload,
// the merge table of a pull, the mended faults, sign-out during a pull and the focus upload.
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

#include "provider/user_info_provider.h"
#include "sync/sync_tag.h"
#include "sync/sync_todo.h"
#include "sync/sync_tomato.h"
#include "utils/event_bus.h"
#include "utils/events.h"

#include <QJsonArray>
#include <QJsonDocument>

using Fault = StandinServer::Fault;

class TstSync : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    // A pulled task record with every field.
    static QJsonObject fullRecord(const QString &key, const QString &title)
    {
        QJsonObject record = SyncFixture::taskRecord(key, title);
        record.insert(QStringLiteral("uuid"), 0);
        record.insert(QStringLiteral("version"), 0);
        return record;
    }

    Todo insertSynced(const QString &title)
    {
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(title));
        [&] { QVERIFY(SyncFixture::waitIdle()); }();
        return *f->todo(key);
    }

private slots:
    void init()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
    }
    void cleanup()
    {
        f->server->clearFaults();
        f.reset();
        Clock::setNowForTesting({});
    }

    // A task with two hashtags, one naming a tag that exists: one new tag, two links, one
    // upload task of each kind, and the task in state 100 with the server's uuid.
    void roadOfOneNewTask()
    {
        f->db->insertTag(QStringLiteral("work"), QString());
        QVERIFY(SyncFixture::waitIdle());
        f->server->clearLog();
        SyncFixture::resetCounts();

        InsertTodoOptions o;
        o.tags = {QStringLiteral("work"), QStringLiteral("home")};
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("买菜")), o);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodo"), QStringLiteral("add")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTag"), QStringLiteral("add")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodoTags"), QStringLiteral("add")), 1);
        QCOMPARE(f->count(QStringLiteral("tags")), 2);
        QCOMPARE(f->db->todoTagsDao().getAllTodoTagsWithTodoIndexId(key).size(), 2);
        QVERIFY(SyncFixture::waitIdle());

        QCOMPARE(f->server->log(QStringLiteral("/sync/addTodo")).size(), 1);
        QCOMPARE(f->server->log(QStringLiteral("/sync/addTag")).size(), 1);
        QCOMPARE(f->server->log(QStringLiteral("/sync/addTodoTags")).size(), 2);
        const Todo t = *f->todo(key);
        QCOMPARE(t.syncState, 100);
        QCOMPARE(t.uuid, qint64(f->serverTodo(key).value(QStringLiteral("uuid")).toInteger()));
        QVERIFY(t.uuid != 0);
        QCOMPARE(f->count(QStringLiteral("todos")), 1);
    }

    // An edit made while the add waits for its answer: state 1, then one update, then 100.
    void editDuringTheFirstUpload()
    {
        f->server->setFault(QStringLiteral("/sync/addTodo"), Fault::gate());
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("old")));
        QVERIFY(QTest::qWaitFor([&] { return !f->server->log(QStringLiteral("/sync/addTodo")).isEmpty(); }, 5000));
        Todo edited = *f->todo(key);
        edited.title = QStringLiteral("new");
        edited.expanded = true;
        QVERIFY(f->db->updateTodo(edited));
        f->server->clearFaults();
        f->server->releaseGate(QStringLiteral("/sync/addTodo"));
        QVERIFY(QTest::qWaitFor([&] { return f->todo(key)->uuid != 0; }, 5000));
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->log(QStringLiteral("/sync/updateTodo")).size(), 1);
        const Todo t = *f->todo(key);
        QCOMPARE(t.syncState, 100);
        QCOMPARE(t.title, QStringLiteral("new"));
        QCOMPARE(f->serverTodo(key).value(QStringLiteral("title")).toString(), QStringLiteral("new"));
    }

    // An answer that leaves the row as sent takes only the sync fields: a local flag
    // written meanwhile without a new version stays.
    void answerWritesOnlyTheSyncFields()
    {
        f->server->setFault(QStringLiteral("/sync/addTodo"), Fault::gate());
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("fold")));
        QVERIFY(QTest::qWaitFor([&] { return !f->server->log(QStringLiteral("/sync/addTodo")).isEmpty(); }, 5000));
        Todo folded = *f->todo(key);
        folded.expanded = true;
        f->db->todosDao().updateTodo(folded); // the fold button: no bookkeeping
        f->server->clearFaults();
        f->server->releaseGate(QStringLiteral("/sync/addTodo"));
        QVERIFY(SyncFixture::waitIdle());
        const Todo t = *f->todo(key);
        QCOMPARE(t.syncState, 100);
        QVERIFY(t.expanded);
        QVERIFY(f->server->log(QStringLiteral("/sync/updateTodo")).isEmpty());
    }

    // A task deleted while its first upload is under way keeps a tombstone, so that the
    // server learns of the deletion and other devices never see it again.
    void deleteDuringTheFirstUpload()
    {
        f->server->setFault(QStringLiteral("/sync/addTodo"), Fault::gate());
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("gone")));
        QVERIFY(QTest::qWaitFor([&] { return !f->server->log(QStringLiteral("/sync/addTodo")).isEmpty(); }, 5000));
        f->db->deleteTodo(*f->todo(key));
        QVERIFY(!f->todo(key)); // never uploaded: removed here
        f->server->clearFaults();
        f->server->releaseGate(QStringLiteral("/sync/addTodo"));
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->log(QStringLiteral("/sync/deleteTodo")).size(), 1);
        QCOMPARE(f->serverTodo(key).value(QStringLiteral("syncState")).toInt(), -1);
        QVERIFY(!f->todo(key));
    }

    // An add answered without a uuid failed: the row stays new and goes up again later.
    void addAnswerWithoutUuid()
    {
        f->server->setFault(QStringLiteral("/sync/addTodo"),
                            Fault::rawBody(R"({"code":200,"msg":"success","data":{"syncTime":5,"trend":1}})"));
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("no uuid")));
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->todo(key)->syncState, 0);
        QCOMPARE(f->todo(key)->uuid, 0);
        f->server->clearFaults();
        SyncTodo::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->todo(key)->syncState, 100);
    }

    // The merge of a pull, record by record (a stored last pull time above 0).
    void mergeTable_data()
    {
        QTest::addColumn<qint64>("localVersion");
        QTest::addColumn<qint64>("localSyncTime");
        QTest::addColumn<qint64>("localState");
        QTest::addColumn<qint64>("remoteVersion");
        QTest::addColumn<qint64>("remoteSyncTime");
        QTest::addColumn<qint64>("remoteState");
        QTest::addColumn<QString>("expected"); // "remote", "local", "gone"
        QTest::newRow("higher version wins") << 2LL << 5000LL << 100LL << 3LL << 4000LL << 100LL << "remote";
        QTest::newRow("lower version loses") << 4LL << 5000LL << 100LL << 3LL << 9000LL << 100LL << "local";
        QTest::newRow("equal version, later sync time") << 3LL << 5000LL << 100LL << 3LL << 6000LL << 100LL << "remote";
        QTest::newRow("equal version and sync time") << 3LL << 6000LL << 100LL << 3LL << 6000LL << 100LL << "local";
        QTest::newRow("winning deletion") << 2LL << 5000LL << 100LL << 3LL << 6000LL << -1LL << "gone";
        QTest::newRow("winning state 0 changes nothing") << 2LL << 5000LL << 100LL << 3LL << 6000LL << 0LL << "local";
        QTest::newRow("winning state 1 changes nothing") << 2LL << 5000LL << 1LL << 3LL << 6000LL << 1LL << "local";
        QTest::newRow("an older deletion wins too") << 5LL << 9000LL << 1LL << 3LL << 6000LL << -1LL << "gone";
    }
    void mergeTable()
    {
        QFETCH(qint64, localVersion);
        QFETCH(qint64, localSyncTime);
        QFETCH(qint64, localState);
        QFETCH(qint64, remoteVersion);
        QFETCH(qint64, remoteSyncTime);
        QFETCH(qint64, remoteState);
        QFETCH(QString, expected);

        TodosCompanion c = SyncFixture::newTodo(QStringLiteral("local"));
        c.todoIndexId = QStringLiteral("K1");
        c.groupIndexId = QStringLiteral("G");
        c.version = localVersion;
        c.syncTime = localSyncTime;
        c.syncState = localState;
        c.uuid = 77;
        f->db->todosDao().insertTodo(c);
        qint64 serverNow = remoteSyncTime;
        f->server->setClock([&serverNow] { return serverNow; });
        QJsonObject record = fullRecord(QStringLiteral("K1"), QStringLiteral("remote"));
        record.insert(QStringLiteral("version"), remoteVersion);
        record.insert(QStringLiteral("syncState"), remoteState);
        f->server->putRecord(f->userId, QStringLiteral("todo"), record);
        SpUtil::saveData(SpKeys::lastPullTimeTodo, 1);
        SyncTodo::startPullTask();
        QVERIFY(SyncFixture::waitIdle());

        const auto row = f->todo(QStringLiteral("K1"));
        if (expected == QLatin1String("gone")) {
            QVERIFY(!row);
        } else {
            QVERIFY(row);
            QCOMPARE(row->title, expected);
            QCOMPARE(row->uuid, 77); // the local server id stays
            if (expected == QLatin1String("remote")) {
                QCOMPARE(row->syncState, 100);
                QCOMPARE(row->version, remoteVersion);
            }
        }
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0), remoteSyncTime);
    }

    // A pulled deletion of a key unknown here is stored, sent upstream and removed; a
    // forced pull only adds what is missing; the last pull time is the largest received.
    void unknownDeletionAndForcedPull()
    {
        insertSynced(QStringLiteral("mine"));
        QJsonObject deleted = fullRecord(QStringLiteral("U-1"), QStringLiteral("deleted elsewhere"));
        deleted.insert(QStringLiteral("syncState"), -1);
        f->server->putRecord(f->userId, QStringLiteral("todo"), deleted);
        const QJsonObject fresh = fullRecord(QStringLiteral("NEW-1"), QStringLiteral("from elsewhere"));
        const QJsonObject stored = f->server->putRecord(f->userId, QStringLiteral("todo"), fresh);
        SpUtil::saveData(SpKeys::lastPullTimeTodo, 1);
        f->server->clearLog();
        SyncTodo::startPullTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->log(QStringLiteral("/sync/deleteTodo")).size(), 1);
        QVERIFY(!f->todo(QStringLiteral("U-1")));
        QCOMPARE(f->todo(QStringLiteral("NEW-1"))->title, QStringLiteral("from elsewhere"));
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0),
                 qint64(stored.value(QStringLiteral("syncTime")).toInteger()));

        // Forced: the local copy of a newer server record stays; a missing one is added.
        Todo changed = *f->todo(QStringLiteral("NEW-1"));
        changed.title = QStringLiteral("kept here");
        f->db->todosDao().updateTodo(changed);
        QJsonObject missing = fresh;
        missing.remove(QStringLiteral("syncState"));
        missing.insert(QStringLiteral("todoIndexId"), QStringLiteral("NEW-2"));
        f->server->putRecord(f->userId, QStringLiteral("todo"), missing);
        f->server->clearLog();
        SyncAll::doAllWork(true);
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->todo(QStringLiteral("NEW-1"))->title, QStringLiteral("kept here"));
        QVERIFY(f->todo(QStringLiteral("NEW-2")));
        for (const auto &r : f->server->log(QStringLiteral("/sync/pullTodo")))
            QCOMPARE(r.fields.value(0).second, QStringLiteral("0"));
    }

    // One record that can't be read, and one that can't be stored, are skipped; the rest is
    // merged and the last pull time moves on, to the latest record that was read (the
    // unreadable one must not hide later records).
    void unreadableRecordIsSkipped()
    {
        auto rec = [](const QString &key, const QString &title, int time) {
            QJsonObject r = fullRecord(key, title);
            r.insert(QStringLiteral("syncState"), 100);
            r.insert(QStringLiteral("syncTime"), time);
            return r;
        };
        QJsonObject nullTitle = rec(QStringLiteral("C"), QString(), 200);
        nullTitle.insert(QStringLiteral("title"), QJsonValue::Null);
        QJsonObject unreadable = rec(QStringLiteral("B"), QStringLiteral("b"), 300);
        unreadable.remove(QStringLiteral("version"));
        const QJsonArray records{rec(QStringLiteral("A"), QStringLiteral("a"), 100), unreadable,
                                 nullTitle,
                                 rec(QStringLiteral("D"), QStringLiteral("d"), 250)};
        const QByteArray body = QJsonDocument(QJsonObject{{"code", 200}, {"msg", "success"}, {"data", records}}).toJson();
        f->server->setFault(QStringLiteral("/sync/pullTodo"), Fault::rawBody(body));
        SpUtil::saveData(SpKeys::lastPullTimeTodo, 1);
        SyncTodo::startPullTask();
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(f->todo(QStringLiteral("A")));
        QVERIFY(!f->todo(QStringLiteral("B")));
        QVERIFY(!f->todo(QStringLiteral("C")));
        QVERIFY(f->todo(QStringLiteral("D")));
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0), 250);

        // A tag whose title is too long for the table is not stored; the others are.
        auto tag = [](const QString &key, const QString &title, int time) {
            return QJsonObject{{"tagIndexId", key}, {"title", title}, {"trend", 1}, {"syncState", 100},
                               {"syncTime", time}, {"uuid", time}, {"version", 1}};
        };
        const QJsonArray tags{tag(QStringLiteral("T1"), QString(60, QLatin1Char('x')), 900),
                              tag(QStringLiteral("T2"), QStringLiteral("ok"), 800)};
        f->server->setFault(QStringLiteral("/sync/pullTag"),
                            Fault::rawBody(QJsonDocument(QJsonObject{{"code", 200}, {"msg", "success"}, {"data", tags}}).toJson()));
        SpUtil::saveData(SpKeys::lastPullTimeTag, 1);
        SyncTag::startPullTask();
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(f->db->tagsDao().getAllTagsWithIndexId(QStringLiteral("T1")).isEmpty());
        QCOMPARE(f->db->tagsDao().getAllTagsWithIndexId(QStringLiteral("T2")).size(), 1);
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTag, 0), 900);
    }

    // The indicator goes on and off around every task pull, offline too.
    void indicatorPair_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void indicatorPair()
    {
        QFETCH(bool, online);
        f->connectivity->online = online;
        QObject owner;
        QList<bool> seen;
        eventBus().on<ShowIndicatorEvent>(&owner, [&](const ShowIndicatorEvent &e) { seen << e.running; });
        SyncTodo::startPullTask();
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(QTest::qWaitFor([&] { return seen.size() == 2; }, 2000));
        QCOMPARE(seen, (QList<bool>{true, false}));
    }

    // Sign-out while a pull waits at the server: the late answer writes nothing.
    void signOutDuringAPull()
    {
        insertSynced(QStringLiteral("before"));
        f->db->deleteAll();
        SpUtil::saveData(SpKeys::lastPullTimeTodo, 0);
        f->server->setFault(QStringLiteral("/sync/pullTodo"), Fault::gate());
        f->server->setFault(QStringLiteral("/sync/pullCategory"), Fault::gate());
        SyncAll::doAllWork();
        SyncTodo::startAddTask(); // waits behind the pull: dropped at sign-out
        QVERIFY(QTest::qWaitFor([&] { return !f->server->log(QStringLiteral("/sync/pullTodo")).isEmpty(); }, 5000));
        ThemeWrapper::of<UserInfoProvider>().logout();
        f->server->clearFaults();
        f->server->releaseGate(QStringLiteral("/sync/pullTodo"));
        f->server->releaseGate(QStringLiteral("/sync/pullCategory"));
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->count(QStringLiteral("todos")), 0);
        for (const QString &k : {SpKeys::lastPullTimeTodo, SpKeys::lastPullTimeCategory, SpKeys::lastPullTimeTag,
                                 SpKeys::lastPullTimeTodoTags, SpKeys::lastPullTimeVelk})
            QCOMPARE(SpUtil::getData<qint64>(k, -5), 0);
    }

    // The focus upload: one request, members in their order, only the signed-in account's.
    void focusUpload()
    {
        Tomato t;
        t.tomatoIndexId = QStringLiteral("7_1_ab\"c");
        t.todoIndexId = QStringLiteral("任务");
        t.tomatoType = 1;
        t.focusLength = 1500;
        t.startTime = 1651536000000;
        t.endTime = 1651537500000;
        t.completeType = 2;
        QCOMPARE(SyncTomato::dataList({t}),
                 QStringLiteral("[{\"tomatoIndexId\":\"7_1_ab\\\"c\",\"todoIndexId\":\"任务\",\"tomatoType\":1,"
                                "\"focusLength\":1500,\"startTime\":1651536000000,\"endTime\":1651537500000,"
                                "\"completeType\":2}]"));

        TomatoesCompanion mine;
        mine.todoIndexId = QString();
        mine.completeType = 1;
        mine.focusLength = 60;
        mine.startTime = 1;
        mine.endTime = 2;
        TomatoesCompanion other = mine;
        other.tomatoIndexId = QStringLiteral("999_1_x");
        other.tomatoType = 1;
        other.syncState = 0;
        f->db->tomatoesDao().insertTomato(other);
        f->server->clearLog();
        f->db->insertTomatoesCompanion(mine);
        QVERIFY(SyncFixture::waitIdle());
        const auto sent = f->server->log(QStringLiteral("/sync/syncTomato"));
        QCOMPARE(sent.size(), 1);
        const QJsonArray list = QJsonDocument::fromJson(sent.first().fields.value(0).second.toUtf8()).array();
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().toObject().value(QStringLiteral("tomatoIndexId")).toString().startsWith(
            QString::number(f->userId) + QLatin1Char('_')));
        const auto rows = f->db->database().select<Tomato>(QStringLiteral("SELECT * FROM tomatoes ORDER BY id;"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).syncState, 0);   // another account's record waits
        QCOMPARE(rows.at(1).syncState, 100);
    }

    // The focus upload reads its answer as the generic type: a list marks the records, an
    // answer with nothing in it (or an object, which that type reads as nothing) leaves
    // them waiting for the next upload.
    void focusUploadAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");
        QTest::newRow("empty list") << QByteArray(R"({"code":200,"msg":"ok","data":[]})") << 100;
        QTest::newRow("list of objects") << QByteArray(R"({"code":200,"msg":"ok","data":[{"a":1}]})") << 100;
        QTest::newRow("no data") << QByteArray(R"({"code":200,"msg":"ok"})") << 0;
        QTest::newRow("null data") << QByteArray(R"({"code":200,"msg":"ok","data":null})") << 0;
        QTest::newRow("object") << QByteArray(R"({"code":200,"msg":"ok","data":{}})") << 0;
    }
    void focusUploadAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        for (int i = 0; i < 3; ++i) {
            TomatoesCompanion c;
            c.tomatoIndexId = QStringLiteral("%1_1_f%2").arg(f->userId).arg(i);
            c.todoIndexId = QString();
            c.tomatoType = 1;
            c.completeType = 1;
            c.focusLength = 60;
            c.startTime = 1000 * i;
            c.endTime = 1000 * i + 60;
            c.syncState = 0;
            f->db->tomatoesDao().insertTomato(c);
        }
        f->server->clearLog();
        f->server->setFault(QStringLiteral("/sync/syncTomato"), Fault::rawBody(body));
        SyncTomato::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->server->log(QStringLiteral("/sync/syncTomato")).size(), 1);
        const auto rows = f->db->database().select<Tomato>(QStringLiteral("SELECT * FROM tomatoes ORDER BY id;"));
        QCOMPARE(rows.size(), 3);
        for (const Tomato &t : rows)
            QCOMPARE(t.syncState, state);

        // The next upload sends what still waits, and only that.
        f->server->clearFaults();
        SyncTomato::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        const auto sent = f->server->log(QStringLiteral("/sync/syncTomato"));
        QCOMPARE(sent.size(), state == 0 ? 2 : 1);
        if (state == 0) {
            const QJsonArray list = QJsonDocument::fromJson(sent.last().fields.value(0).second.toUtf8()).array();
            QCOMPARE(list.size(), 3);
        }
        for (const Tomato &t : f->db->database().select<Tomato>(QStringLiteral("SELECT * FROM tomatoes;")))
            QCOMPARE(t.syncState, 100); // the stand-in's own answer marks them
    }

    // An add answered with data of the wrong shape is an answer without data: the row
    // stays new and the pass goes on with the next one.
    void addAnswerThatDoesNotFitGoesOn()
    {
        for (const char *title : {"a", "b", "c"}) {
            TagsCompanion c;
            c.tagIndexId = QStringLiteral("%1_tag_%2").arg(f->userId).arg(QLatin1String(title));
            c.title = QLatin1String(title);
            c.color = QString();
            c.syncState = 0;
            c.version = 1;
            f->db->tagsDao().insertTag(c);
        }
        f->server->clearLog();
        SyncFixture::resetCounts();
        f->server->setFault(QStringLiteral("/sync/addTag"), Fault::rawBody(R"({"code":200,"msg":"ok","data":[]})"));
        SyncTag::startAddTask();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTag"), QStringLiteral("add")), 1);
        QCOMPARE(f->server->log(QStringLiteral("/sync/addTag")).size(), 3);
        QCOMPARE(f->db->tagsDao().getAllTagsWithState(0).size(), 3);
    }
};

QTEST_MAIN(TstSync)
#include "tst_sync.moc"
