// Two devices of one account against the stand-in: the merge's rules across rows hold for
// the cases next to the ones they were made for (a key task on two days' boards, a tag
// deleted here while another device makes the same title, one task tagged alike on both,
// a list under a deletion not yet confirmed, an account id beyond 32 bits). Each case ends
// with both devices holding exactly the stand-in's live records.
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

#include "utils/my_time_util.h"

#include <cstdlib>
#include <ctime>

using Fault = StandinServer::Fault;

class TstSyncRules : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    qint64 clockMs = 1651536000000LL; // 2022-05-03 00:00 UTC
    int accounts = 0;

    void tick() { clockMs += 5000; }

    // Live links whose tag is not a live tag here.
    static int danglingLinks(DatabaseProvider &db)
    {
        return int(db.database().readWith<qint64>(
            QStringLiteral("SELECT COUNT(*) FROM todo_tags WHERE sync_state > -1 AND NOT EXISTS (SELECT 1 FROM tags "
                           "WHERE tags.tag_index_id = todo_tags.tag_index_id AND tags.sync_state > -1);"),
            {}, [](db::Statement &st, const db::ColumnIndex &) {
                st.step();
                return st.columnInt(0);
            }));
    }
    bool syncRounds(TwoDevices &two, int rounds = 2)
    {
        for (int round = 0; round < rounds; ++round) {
            tick();
            if (!two.sync(two.a))
                return false;
            tick();
            if (!two.sync(two.b))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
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

    // A key task on yesterday's and on today's daily board: two periods, two entries,
    // which every pull keeps on both devices and on the server.
    void keyTaskOnTwoDaysBoards()
    {
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString key = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("key task")));
        const auto putOnToday = [&](DatabaseProvider &here) {
            VelksCompanion v;
            v.todoIndexId = key;
            v.velkType = 1;
            v.startDate = MyTimeUtil::getStartTime(1);
            v.trend = 0;
            v.syncState = 0;
            v.syncTime = 0;
            v.uuid = 0;
            v.version = 0;
            here.insertVelkCompanion(v);
        };
        putOnToday(*db);
        QVERIFY(two.sync(two.a));
        clockMs += 86400000; // the next day
        db = two.on(two.a, true);
        putOnToday(*db);
        QVERIFY(syncRounds(two));
        tick();
        QVERIFY(two.sync(two.a));

        const auto entries = [](DatabaseProvider &here) {
            return here.database().select<Velk>(QStringLiteral("SELECT * FROM velks WHERE sync_state > -1;"));
        };
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(entries(*d->db).size(), 2);
        QCOMPARE(int(two.serverRecords(QStringLiteral("velk"), QStringLiteral("velkIndexId")).size()), 2);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A deleted its tag "work" offline; B, which never saw it, makes its own "work" on a
    // task and uploads it at once. A's sync pulls B's tag while its own deletion still
    // waits for the server: B's tag and its link are stored on A, whether A's deleted row
    // gave up its title or still holds it (a row stored by an earlier version).
    void newTagOfADeletedOnesTitle_data()
    {
        QTest::addColumn<bool>("deletedHoldsTitle");
        QTest::newRow("the deleted tag gave up its title") << false;
        QTest::newRow("the deleted tag still holds it") << true;
    }
    void newTagOfADeletedOnesTitle()
    {
        QFETCH(bool, deletedHoldsTitle);
        TwoDevices two(*f, QString::number(++accounts));
        QVERIFY(two.sync(two.b));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        db->insertTag(QStringLiteral("work"), QString());
        QVERIFY(two.sync(two.a));
        tick();
        db = two.on(two.a, false);
        const Tag mine = aliveTags(*db).first();
        db->deleteTag(mine);
        if (deletedHoldsTitle)
            db->database().write(db::tagsTable(), QStringLiteral("UPDATE tags SET title = ? WHERE tag_index_id = ?;"),
                                 {QStringLiteral("work"), mine.tagIndexId});

        tick();
        db = two.on(two.b, true);
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")));
        db->insertTags(tb, {QStringLiteral("work")});
        QVERIFY(SyncFixture::waitIdle());

        QVERIFY(syncRounds(two));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QVERIFY(tags.first().tagIndexId != mine.tagIndexId);
            QCOMPARE(tagsOf(*d->db, tb), QStringList{QStringLiteral("work")});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // One task gets the same new tag on both devices while apart: the two tags become one
    // and the task keeps one live link, to the tag that stays, on both devices.
    void oneTaskTaggedAlikeOnBoth()
    {
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString t = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("t")));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            tick();
            db = two.on(*d, false);
            db->insertTags(t, {QStringLiteral("new")});
        }
        QVERIFY(syncRounds(two));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QCOMPARE(aliveTags(*d->db).size(), 1);
            QCOMPARE(d->db->todoTagsDao().getAllTodoTagsWithTodoIndexId(t).size(), 1);
            QCOMPARE(tagsOf(*d->db, t), QStringList{QStringLiteral("new")});
            QCOMPARE(danglingLinks(*d->db), 0);
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // B deletes L1 while A moves L2 under it; B's deletion is refused for a while. While it
    // waits, L2 (pulled under L1) stays in B's top level.
    void listUnderADeletionNotYetConfirmed()
    {
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        db->insertCategory(QStringLiteral("L1"), QString(), QStringLiteral("L1"));
        db->insertCategory(QStringLiteral("L2"), QString(), QStringLiteral("L2"));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, true);
        Category l2 = db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L2")).first();
        l2.parentIndexId = QStringLiteral("L1");
        QVERIFY(db->updateCategory(l2));
        QVERIFY(SyncFixture::waitIdle());
        tick();
        f->server->setFault(QStringLiteral("/sync/deleteCategory"), Fault::refuse(500, QStringLiteral("busy")));
        db = two.on(two.b, true);
        db->deleteCategory(db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L1")).first());
        tick();
        QVERIFY(two.sync(two.b));
        QCOMPARE(db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L1")).first().syncState, -1);
        QCOMPARE(db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L2")).first().parentIndexId,
                 QStringLiteral("L1"));
        const auto top = db->categoriesDao().getAllCategoriesWithParentIndexId(QString());
        QCOMPARE(top.size(), 1);
        QCOMPARE(top.first().categoryIndexId, QStringLiteral("L2"));
        QList<Category> watched;
        auto stream = db->categoriesDao().watchAllCategories(QString());
        stream->listen(this, [&](const QList<Category> &rows) { watched = rows; });
        QTRY_COMPARE(watched.size(), 1);

        f->server->clearFaults();
        QVERIFY(syncRounds(two));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // An account whose id needs more than 32 bits: the keys that every device derives
    // alike (the next occurrence of a repeating task, its sub-task's copy, its tag link)
    // name the whole id, so they go up and reach the other device.
    void keysOfAnAccountBeyond32Bits()
    {
        f->server->setNextUserId((qint64(1) << 31) + 7);
        TwoDevices two(*f, QString::number(++accounts));
        QVERIFY(two.userId >= (qint64(1) << 31));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QDate today = Clock::now().date();
        TodosCompanion daily = SyncFixture::dailyTodo(QStringLiteral("daily"), today);
        InsertTodoOptions withTag;
        withTag.tags = {QStringLiteral("habit")};
        const QString key = db->insertTodoCompanion(daily, withTag);
        db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("step"), key));
        QVERIFY(two.sync(two.a));
        tick();
        db = two.on(two.a, true);
        db->completeTodo(db->todosWithIndexId(key).first(), true);
        QVERIFY(syncRounds(two));

        const QString prefix = QString::number(two.userId) + QLatin1Char('_');
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QCOMPARE(d->db->database().select<Todo>(QStringLiteral("SELECT * FROM todos;")).size(), 4);
            for (const Todo &t : d->db->database().select<Todo>(QStringLiteral("SELECT * FROM todos;")))
                QVERIFY2(t.todoIndexId.startsWith(prefix), qPrintable(t.todoIndexId));
            for (const TodoTag &l : d->db->database().select<TodoTag>(QStringLiteral("SELECT * FROM todo_tags;")))
                QVERIFY2(l.todoTagsIndexId.startsWith(prefix), qPrintable(l.todoTagsIndexId));
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }
};

QTEST_MAIN(TstSyncRules)
#include "tst_sync_rules.moc"
