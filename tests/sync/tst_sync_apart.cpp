// Two devices of one account that change the same things while apart, then sync: each
// case ends with both devices and the stand-in holding the same records, none lost, none
// twice, none waiting for upload.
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

#include "sync/sync_todo.h"
#include "utils/my_time_util.h"

class TstSyncApart : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    qint64 clockMs = 1651536000000LL; // 2022-05-03 00:00 UTC
    int accounts = 0;

    // Each step a few seconds after the one before: sync times then follow the story.
    void tick() { clockMs += 5000; }

    static QList<Todo> alive(DatabaseProvider &db, const QString &title)
    {
        return db.database().select<Todo>(
            QStringLiteral("SELECT * FROM todos WHERE title = ? AND sync_state > -1 ORDER BY id;"), {title});
    }
    static QString keyOf(DatabaseProvider &db, const QString &title)
    {
        const QList<Todo> rows = alive(db, title);
        return rows.size() == 1 ? rows.first().todoIndexId : QString();
    }

    // Empty when A, B and the stand-in give every live task the same synced fields (the ones
    // an add sends, its version among them); otherwise the first field that differs.
    QString sameContents(TwoDevices &two)
    {
        QString out;
        std::map<QString, QJsonObject> server;
        for (const QJsonObject &o : f->server->records(two.userId, QStringLiteral("todo")))
            if (o.value(QStringLiteral("syncState")).toInt() == 100)
                server[o.value(QStringLiteral("todoIndexId")).toString()] = o;
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Todo> rows = d->db->database().select<Todo>(
                QStringLiteral("SELECT * FROM todos WHERE sync_state > -1 ORDER BY id;"));
            if (rows.size() != qsizetype(server.size()))
                out += QStringLiteral(" %1 holds %2 tasks, the server %3;")
                           .arg(d == &two.a ? "A" : "B")
                           .arg(rows.size())
                           .arg(server.size());
            for (const Todo &row : rows) {
                const auto found = server.find(row.todoIndexId);
                const QJsonObject there = found != server.end() ? found->second : QJsonObject();
                for (const auto &[name, value] : SyncTodo::todoToMapAdd(row))
                    if (value.toString() != there.value(name).toVariant().toString()) {
                        out += QStringLiteral(" task %1 has %2 '%3' on %4, '%5' on the server;")
                                   .arg(row.todoIndexId, name, value.toString(), d == &two.a ? "A" : "B",
                                        there.value(name).toVariant().toString());
                        break;
                    }
            }
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(clockMs); });
    }
    void cleanupTestCase()
    {
        f.reset();
        Clock::setNowForTesting({});
    }
    void init() { clockMs += 86400000; }

    // Both devices complete the same occurrence of a repeating task (with a sub-task and a
    // tag) while apart: the next occurrence, its sub-task copy and its tag link are one
    // record each, everywhere. B completes it after A's upload (its copy is the newer one) or
    // before (the copy it pulls is newer than its own, which has no server key yet).
    void repeatingTaskCompletedOnBoth_data()
    {
        QTest::addColumn<bool>("bFirst");
        QTest::newRow("B completes later") << false;
        QTest::newRow("B completes first") << true;
    }
    void repeatingTaskCompletedOnBoth()
    {
        QFETCH(bool, bFirst);
        TwoDevices two(*f, QString::number(++accounts));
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
        QVERIFY(two.sync(two.b));

        // A completes it and syncs; B, which has not heard of that, completes it too.
        const auto complete = [&](TwoDevices::Device &d) {
            tick();
            DatabaseProvider *here = two.on(d, false);
            QVERIFY(here);
            here->completeTodo(*here->todosWithIndexId(key).begin(), true);
        };
        if (bFirst)
            complete(two.b);
        complete(two.a);
        QVERIFY(two.sync(two.a));
        if (!bFirst)
            complete(two.b);
        QVERIFY(two.use(two.b));
        QVERIFY(two.restart(two.b));
        QVERIFY(two.syncInTurns(two.b, two.a, [this] { tick(); }));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Todo> occurrences = alive(*d->db, QStringLiteral("daily"));
            QCOMPARE(occurrences.size(), 2); // the completed occurrence and the next one
            QCOMPARE(int(std::count_if(occurrences.begin(), occurrences.end(), [](const Todo &t) { return !t.complete; })),
                     1);
            QCOMPARE(alive(*d->db, QStringLiteral("step")).size(), 2);
            for (const Todo &t : occurrences)
                QCOMPARE(tagsOf(*d->db, t.todoIndexId), QStringList{QStringLiteral("habit")});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A change of a daily task's sub-tasks reached B while the task's "has sub-tasks" mark
    // still waited on A: a sub-task A added (B's copy of the next occurrence has one), or the
    // only one A deleted (B's copy has none). Apart, both complete the task, and A renames the
    // next occurrence. B's copy of it is born untouched (version 0, its own mark set as it is
    // made), so A's rename stays, on both devices and the server, whether A syncs before B
    // completes the task or B syncs first.
    void renamedNextOccurrenceKept_data()
    {
        QTest::addColumn<bool>("subTask");
        QTest::addColumn<bool>("bSyncsFirst");
        QTest::newRow("with a sub-task, A syncs first") << true << false;
        QTest::newRow("with a sub-task, B syncs first") << true << true;
        QTest::newRow("without a sub-task, A syncs first") << false << false;
        QTest::newRow("without a sub-task, B syncs first") << false << true;
    }
    void renamedNextOccurrenceKept()
    {
        QFETCH(bool, subTask);
        QFETCH(bool, bSyncsFirst);
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QDate today = Clock::now().date();
        TodosCompanion daily = SyncFixture::dailyTodo(QStringLiteral("daily"), today);
        const QString key = db->insertTodoCompanion(daily);
        if (!subTask)
            db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("gone"), key));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        // The sub-task's add or deletion goes up at once; the task's mark waits on A for the
        // next task upload.
        tick();
        db = two.on(two.a, true);
        QVERIFY(db);
        if (subTask)
            db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("step"), key));
        else
            db->deleteTodo(alive(*db, QStringLiteral("gone")).first());
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(db->todosWithIndexId(key).first().syncState, 1);
        tick();
        QVERIFY(two.sync(two.b));
        QCOMPARE(alive(*two.b.db, QStringLiteral("step")).size(), subTask ? 1 : 0);
        QCOMPARE(alive(*two.b.db, QStringLiteral("gone")).size(), 0);
        QCOMPARE(two.b.db->todosWithIndexId(key).first().hasSubTodos, !subTask);

        // Offline, A completes the task and renames the next occurrence.
        tick();
        db = two.on(two.a, false);
        QVERIFY(db);
        db->completeTodo(*db->todosWithIndexId(key).begin(), true);
        QString next;
        for (const Todo &t : alive(*db, QStringLiteral("daily")))
            if (!t.complete)
                next = t.todoIndexId;
        QVERIFY(!next.isEmpty());
        tick();
        QVERIFY(db->updateStoredTodo(next, [](Todo &t) { t.title = QStringLiteral("renamed"); }));
        if (!bSyncsFirst) {
            tick();
            QVERIFY(two.sync(two.a));
        }

        // B, offline, completes it too, after A did: the same next occurrence, untouched, with
        // its own mark.
        tick();
        db = two.on(two.b, false);
        QVERIFY(db);
        db->completeTodo(*db->todosWithIndexId(key).begin(), true);
        const QList<Todo> copies = db->todosWithIndexId(next);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().title, QStringLiteral("daily"));
        QCOMPARE(copies.first().version, 0);
        QCOMPARE(copies.first().hasSubTodos, subTask);
        tick();
        QVERIFY(two.sync(two.b));
        if (bSyncsFirst) {
            tick();
            QVERIFY(two.sync(two.a));
        }
        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));

        const QJsonObject server = [&] {
            for (const QJsonObject &o : f->server->records(two.userId, QStringLiteral("todo")))
                if (o.value(QStringLiteral("todoIndexId")).toString() == next)
                    return o;
            return QJsonObject();
        }();
        QCOMPARE(server.value(QStringLiteral("title")).toString(), QStringLiteral("renamed"));
        QCOMPARE(server.value(QStringLiteral("hasSubTodos")).toBool(), subTask);
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QCOMPARE(alive(*d->db, QStringLiteral("renamed")).size(), 1);
            QCOMPARE(alive(*d->db, QStringLiteral("step")).size(), subTask ? 2 : 0);
            QCOMPARE(alive(*d->db, QStringLiteral("gone")).size(), 0);
        }
        const QString contents = sameContents(two);
        QVERIFY2(contents.isEmpty(), qPrintable(contents));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // Both devices put the same task on today's board while apart (offline, or each
    // uploading at once without pulling): one entry stays, the same on every device.
    void velkEntryMadeOnBoth_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline, one syncs after the other") << false;
        QTest::newRow("each uploaded before the other pulled") << true;
    }
    void velkEntryMadeOnBoth()
    {
        QFETCH(bool, online);
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString key = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("key task")));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            tick();
            db = two.on(*d, online);
            VelksCompanion v;
            v.todoIndexId = key;
            v.velkType = 1;
            v.startDate = MyTimeUtil::getStartTime(1);
            v.trend = 0;
            v.syncState = 0;
            v.syncTime = 0;
            v.uuid = 0;
            v.version = 0;
            db->insertVelkCompanion(v);
        }
        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));

        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(d->db->getVelkListFromType(1).size(), 1);
        QCOMPARE(int(two.serverRecords(QStringLiteral("velk"), QStringLiteral("velkIndexId")).size()), 1);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // Two tags of one title made apart end as one tag on every device, with the links of
    // both: a rename on A against a new tag on B, the same new tag on both (one after the
    // other, or each uploaded before the other pulled).
    void tagTitleMadeOnBoth_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<bool>("online");
        QTest::newRow("A renames x to y, B makes y") << true << false;
        QTest::newRow("both make work, offline") << false << false;
        QTest::newRow("both make work, each uploaded at once") << false << true;
    }
    void tagTitleMadeOnBoth()
    {
        QFETCH(bool, rename);
        QFETCH(bool, online);
        const QString title = rename ? QStringLiteral("y") : QStringLiteral("work");
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString ta = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("ta")));
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")));
        if (rename) {
            InsertTodoOptions x;
            x.tags = {QStringLiteral("x")};
            db->insertTags(ta, x.tags);
        }
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, online);
        if (rename) {
            Tag x = aliveTags(*db).first();
            x.title = title;
            QVERIFY(db->updateTag(x));
        } else {
            db->insertTags(ta, {title});
        }
        if (!online)
            QVERIFY(two.sync(two.a));
        tick();
        db = two.on(two.b, online);
        db->insertTags(tb, {title});
        // When both went up, A pulls first: it meets B's tag while B still holds it.
        TwoDevices::Device *first = online ? &two.a : &two.b;
        TwoDevices::Device *second = online ? &two.b : &two.a;
        QVERIFY(two.syncInTurns(*first, *second, [this] { tick(); }));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().title, title);
            QCOMPARE(tagsOf(*d->db, ta), QStringList{title});
            QCOMPARE(tagsOf(*d->db, tb), QStringList{title});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A's tag reached the server first; B's tag of that title went up before B pulled A's.
    // A pulls B's tag and then renames its own before B has pulled it under the old title:
    // B's tag still becomes A's, on both devices, with the links of both.
    void tagTitleWinnerRenamedBeforeOtherPulled()
    {
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString ta = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("ta")));
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, true);
        db->insertTags(ta, {QStringLiteral("work")});
        tick();
        db = two.on(two.b, true);
        db->insertTags(tb, {QStringLiteral("work")});
        tick();
        QVERIFY(two.sync(two.a));
        tick();
        db = two.on(two.a, true);
        const QList<Tag> mine = aliveTags(*db);
        QCOMPARE(mine.size(), 1);
        Tag renamed = mine.first();
        renamed.title = QStringLiteral("home");
        QVERIFY(db->updateTag(renamed));
        QVERIFY(two.syncInTurns(two.b, two.a, [this] { tick(); }));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().title, QStringLiteral("home"));
            QCOMPARE(tagsOf(*d->db, ta), QStringList{QStringLiteral("home")});
            QCOMPARE(tagsOf(*d->db, tb), QStringList{QStringLiteral("home")});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A moves L2 under L1 while B deletes L1: L2 stays reachable at the top level of every
    // read of lists, on both devices, and can still be moved.
    void listMovedUnderDeletedList()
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
        db = two.on(two.a, false);
        Category l2 = db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L2")).first();
        l2.parentIndexId = QStringLiteral("L1");
        QVERIFY(db->updateCategory(l2));
        tick();
        db = two.on(two.b, false);
        db->deleteCategory(db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L1")).first());
        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));

        auto titles = [](const QList<Category> &lists) {
            QStringList out;
            for (const Category &c : lists)
                out << c.title;
            return out;
        };
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QVERIFY(two.use(*d));
            CategoriesDao &lists = d->db->categoriesDao();
            QCOMPARE(lists.getAllCategoriesWithIndexId(QStringLiteral("L2")).first().parentIndexId,
                     QStringLiteral("L1"));
            QCOMPARE(titles(lists.getAllCategoriesWithParentIndexId(QString())), QStringList{QStringLiteral("L2")});
            QStringList watched;
            auto stream = lists.watchAllCategories(QString());
            stream->listen(this, [&](const QList<Category> &rows) { watched = titles(rows); });
            QTRY_COMPARE(watched, QStringList{QStringLiteral("L2")});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));

        // Moved back to the top level from either device, it syncs as any list does.
        tick();
        db = two.on(two.b, true);
        Category moved = db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L2")).first();
        moved.parentIndexId.clear();
        QVERIFY(db->updateCategory(moved));
        tick();
        QVERIFY(two.sync(two.b));
        tick();
        QVERIFY(two.sync(two.a));
        QCOMPARE(two.a.db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L2")).first().parentIndexId,
                 QString());
        const QString after = two.agree();
        QVERIFY2(after.isEmpty(), qPrintable(after));
    }
};

QTEST_MAIN(TstSyncApart)
#include "tst_sync_apart.moc"
