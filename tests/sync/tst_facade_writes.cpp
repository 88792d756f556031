// The facade's writes as wholes: a sub-task lives in its parent's list (added, moved,
// healed, and what a list's deletion takes), a write refused half-way leaves every table as
// it was and the planner running, the delete bookkeeping of a large cascade, and no cascade
// that follows an empty key, and uploads that wait until the outermost transaction around a
// write is stored. Uploads are appended but find no network, unless a test goes online.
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
#include "table_rows.h"

#include "db/app_database.h"
#include "sync/sync_todo.h"
#include "ui/app/overlay_host.h"
#include "utils/toast_util.h"

#include <QLabel>
#include <QSignalSpy>
#include <sqlite3.h>

class TstFacadeWrites : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    std::unique_ptr<QWidget> host;

    static QString toastText()
    {
        QWidget *t = ToastUtil::current();
        auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
        return label ? label->text() : QString();
    }

    // A row as an older version or another device stored it: key, parent, list, state.
    void storeTodo(const QString &key, const QString &parent, const QString &list, qint64 state = 100,
                   int repeatMode = 0)
    {
        TodosCompanion c = SyncFixture::newTodo(key, parent);
        c.todoIndexId = key;
        c.groupIndexId = key;
        c.categoryIndexId = list;
        c.syncState = state;
        c.uuid = state == 0 ? 0 : 7;
        c.version = 3;
        c.repeatMode = repeatMode;
        if (repeatMode) {
            c.dateYear = 2022;
            c.dateMonth = 5;
            c.dateDay = 3;
        }
        f->db->todosDao().insertAllTodo({c});
    }
    void storeList(const QString &key, qint64 state = 100)
    {
        f->db->categoriesDao().insertAllCategory(
            {CategoriesCompanion{.categoryIndexId = key, .title = key, .syncState = state, .uuid = 5}});
    }
    void storeLink(const QString &key, const QString &todo, qint64 state = 100)
    {
        f->db->todoTagsDao().insertAllTodoTags({TodoTagsCompanion{.todoTagsIndexId = key, .todoIndexId = todo,
                                                                  .tagIndexId = QStringLiteral("tag"),
                                                                  .syncState = state, .uuid = state ? 9 : 0}});
    }
    void storeVelk(const QString &key, const QString &todo, qint64 state = 100)
    {
        VelksCompanion v;
        v.velkIndexId = key;
        v.todoIndexId = todo;
        v.velkType = 0;
        v.startDate = QDateTime(QDate(2022, 5, 2), QTime(0, 0));
        v.syncState = state;
        v.uuid = state ? 11 : 0;
        f->db->velksDao().insertAllVelk({v});
    }
    void renameTodo(const QString &from, const QString &to)
    {
        f->db->database().write(db::todosTable(), QStringLiteral("UPDATE todos SET todo_index_id = ? WHERE todo_index_id = ?;"),
                                {to, from});
    }
    std::optional<Todo> alive(const QString &key)
    {
        auto t = f->todo(key);
        return t && t->syncState > -1 ? t : std::nullopt;
    }
    Category list(const QString &key)
    {
        return f->db->categoriesDao().getAllCategoriesWithIndexId(key).first();
    }

    // The uploads appended to every queue since the counts were reset.
    static int uploadsAppended()
    {
        int n = 0;
        for (TaskQueueUtils *q : TaskQueueUtils::all())
            for (const char *label : {"add", "update", "delete"})
                n += q->appendedCount(QLatin1String(label));
        return n;
    }

    // Every row of the synced tables, as text.
    QStringList snapshot()
    {
        return tableRows(f->db->database(), {"todos", "todo_tags", "tags", "velks", "categories"});
    }

private slots:
    void init()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        f->connectivity->online = false; // uploads end at once
        Clock::setNowForTesting([] { return QDateTime(QDate(2022, 5, 3), QTime(9, 0)); });
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        host->show();
        OverlayHost::set(host.get());
        storeList(QStringLiteral("A"));
        storeList(QStringLiteral("B"));
    }
    void cleanup()
    {
        OverlayHost::set(nullptr);
        host.reset();
        f.reset();
        Clock::setNowForTesting({});
    }

    // P lives in list B and has the sub-task S; list A is deleted. P and S stay, the task of A
    // and its sub-task go.
    void aSubTaskLivesInItsParentsList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("sub-task added from list A's page") << "added from A";
        QTest::newRow("parent moved from A to B") << "moved";
        QTest::newRow("rows stored in A under a task of B by an older version") << "old rows";
        QTest::newRow("sub-task pulled into A under a task of B, no start since") << "pulled";
    }
    void aSubTaskLivesInItsParentsList()
    {
        QFETCH(QString, how);
        storeTodo(QStringLiteral("T"), QString(), QStringLiteral("A"));
        storeTodo(QStringLiteral("T-sub"), QStringLiteral("T"), QStringLiteral("A"));
        QString p = QStringLiteral("P");
        QString s;
        if (how == QLatin1String("added from A")) {
            storeTodo(p, QString(), QStringLiteral("B"));
            TodosCompanion c = SyncFixture::newTodo(QStringLiteral("S"), p);
            c.categoryIndexId = QStringLiteral("A"); // the list the screen had selected
            s = f->db->insertTodoCompanion(c);
        } else if (how == QLatin1String("moved")) {
            storeTodo(p, QString(), QStringLiteral("A"));
            storeTodo(QStringLiteral("S"), p, QStringLiteral("A"));
            storeTodo(QStringLiteral("S2"), QStringLiteral("S"), QStringLiteral("A"));
            s = QStringLiteral("S");
            SyncFixture::resetCounts();
            QVERIFY(f->db->updateStoredTodo(p, [](Todo &t) { t.categoryIndexId = QStringLiteral("B"); }));
            // The move goes up as an edit of each sub-task.
            QCOMPARE(f->todo(s)->syncState, 1);
            QCOMPARE(f->todo(s)->version, 4);
            QCOMPARE(f->todo(QStringLiteral("S2"))->categoryIndexId, QStringLiteral("B"));
            QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodo"), QStringLiteral("update")), 1);
        } else if (how == QLatin1String("pulled")) {
            // Another device (an older version) stored it so; this one pulls it while running.
            storeTodo(p, QString(), QStringLiteral("B"));
            QJsonObject record = SyncFixture::taskRecord(QStringLiteral("S"), QStringLiteral("S"));
            record.insert(QStringLiteral("parentIndexId"), p);
            record.insert(QStringLiteral("groupIndexId"), QStringLiteral("S"));
            record.insert(QStringLiteral("categoryIndexId"), QStringLiteral("A"));
            f->server->putRecord(f->userId, QStringLiteral("todo"), record);
            f->connectivity->online = true;
            SyncTodo::startPullTask();
            QVERIFY(SyncFixture::waitIdle());
            f->connectivity->online = false;
            s = QStringLiteral("S");
            QVERIFY(alive(s));
        } else {
            storeTodo(p, QString(), QStringLiteral("B"));
            storeTodo(QStringLiteral("S"), p, QStringLiteral("A"));
            storeTodo(QStringLiteral("S2"), QStringLiteral("S"), QStringLiteral("A"));
            storeTodo(QStringLiteral("S0"), p, QStringLiteral("A"), 0);
            s = QStringLiteral("S");
            // The next start mends them, as edits that go up.
            SyncFixture::resetCounts();
            DatabaseProvider restarted(f->db->database().path());
            QTRY_COMPARE(f->todo(QStringLiteral("S2"))->categoryIndexId, QStringLiteral("B"));
            for (const char *k : {"S", "S2"}) {
                QCOMPARE(f->todo(QLatin1String(k))->categoryIndexId, QStringLiteral("B"));
                QCOMPARE(f->todo(QLatin1String(k))->syncState, 1);
                QCOMPARE(f->todo(QLatin1String(k))->version, 4);
            }
            QCOMPARE(f->todo(QStringLiteral("S0"))->syncState, 0);
            QCOMPARE(f->todo(QStringLiteral("T-sub"))->version, 3); // in its parent's list already
            QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodo"), QStringLiteral("update")), 1);
        }
        // (A pulled row keeps its list until the next start mends it.)
        if (how != QLatin1String("pulled"))
            QCOMPARE(f->todo(s)->categoryIndexId, QStringLiteral("B"));

        f->db->deleteCategory(list(QStringLiteral("A")));
        QVERIFY(alive(p));
        QVERIFY(alive(s));
        QVERIFY(!alive(QStringLiteral("T")));
        QVERIFY(!alive(QStringLiteral("T-sub")));
        // List B takes its task with its sub-task.
        f->db->deleteCategory(list(QStringLiteral("B")));
        QVERIFY(!alive(p));
        QVERIFY(!alive(s));
    }

    // A statement refused half-way (as a full disk or an I/O error would): every table stays
    // as it was, the planner runs on, the user is told, and the same write goes through once
    // the fault is gone. Refused twice in a row, so that what one refusal leaves behind shows
    // in the next; the write that goes through then appends its uploads.
    void aRefusedWriteChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refused"); // the table whose changes are refused
        QTest::addColumn<QStringList>("kinds"); // ... and which changes
        const QStringList all{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
        QTest::newRow("completing a repeating task: its next occurrence")
            << "complete" << "todos" << QStringList{QStringLiteral("INSERT")};
        QTest::newRow("deleting a task with sub-tasks and tags: its links") << "delete task" << "todo_tags" << all;
        QTest::newRow("deleting a list: its Velk entries") << "delete list" << "velks" << all;
    }
    void aRefusedWriteChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, refused);
        QFETCH(QStringList, kinds);
        storeTodo(QStringLiteral("R"), QString(), QStringLiteral("A"), 100, 1);
        storeTodo(QStringLiteral("R-sub"), QStringLiteral("R"), QStringLiteral("A"));
        storeTodo(QStringLiteral("R-sub-new"), QStringLiteral("R"), QStringLiteral("A"), 0);
        f->db->tagsDao().insertAllTags({TagsCompanion{.tagIndexId = QStringLiteral("tag"), .title = QStringLiteral("t")}});
        storeLink(QStringLiteral("l1"), QStringLiteral("R"));
        storeLink(QStringLiteral("l2"), QStringLiteral("R-sub"), 0);
        storeVelk(QStringLiteral("v1"), QStringLiteral("R-sub"));
        storeVelk(QStringLiteral("v2"), QStringLiteral("R"), 0);
        for (const QString &kind : kinds)
            f->db->database().connection().exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 "
                                                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                                                    .arg(kind, refused));
        const QStringList before = snapshot();
        QSignalSpy failed(f->db.get(), &DatabaseProvider::writeFailed);
        SyncFixture::resetCounts();

        auto act = [&] {
            if (action == QLatin1String("complete"))
                f->db->completeTodo(*f->todo(QStringLiteral("R")), true);
            else if (action == QLatin1String("delete task"))
                f->db->deleteTodo(*f->todo(QStringLiteral("R")));
            else
                f->db->deleteCategory(list(QStringLiteral("A")));
        };
        act(); // an exception here would end the planner
        act();
        QCOMPARE(snapshot(), before);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.first().at(0).toInt(), SQLITE_CONSTRAINT_TRIGGER);
        QCOMPARE(failed.last().at(0).toInt(), SQLITE_CONSTRAINT_TRIGGER);
        QCOMPARE(toastText(), QStringLiteral("保存失败"));
        QVERIFY(f->db->completingTodos.isEmpty());
        for (const char *queue : {"SyncTodo", "SyncTodoTags", "SyncVelk", "SyncCategory"})
            for (const char *label : {"add", "update", "delete"})
                QCOMPARE(SyncFixture::appended(QLatin1String(queue), QLatin1String(label)), 0);

        for (const QString &kind : kinds)
            f->db->database().connection().exec(QStringLiteral("DROP TRIGGER refuse_%1;").arg(kind));
        act();
        QCOMPARE(failed.size(), 2);
        const QString uploaded = action == QLatin1String("delete list") ? QStringLiteral("SyncCategory")
                                                                        : QStringLiteral("SyncTodo");
        const QString label = action == QLatin1String("complete") ? QStringLiteral("update") : QStringLiteral("delete");
        QCOMPARE(SyncFixture::appended(uploaded, label), 1);
        if (action == QLatin1String("complete")) {
            QVERIFY(f->todo(QStringLiteral("R"))->complete);
            QVERIFY(f->todo(QStringLiteral("R-sub"))->complete);
            QCOMPARE(f->todo(QStringLiteral("R"))->repeatMode, 0);
            QCOMPARE(f->count(QStringLiteral("todos")), 6); // the next occurrence and its two copies
        } else {
            QVERIFY(!alive(QStringLiteral("R")));
            QVERIFY(!alive(QStringLiteral("R-sub")));
            QVERIFY(!f->todo(QStringLiteral("R-sub-new")));
        }
    }

    // The delete bookkeeping of a list's cascade, row by row: rows never uploaded go, any
    // other is marked deleted (again, for one deleted already), an add that went out
    // unanswered stays as a tombstone; Velk entries in any state, alive links only; a parent
    // outside learns it lost its last sub-task; one upload of each kind.
    void deletingAListKeepsTheDeleteBookkeeping()
    {
        storeTodo(QStringLiteral("Outside"), QString(), QStringLiteral("B"));
        storeTodo(QStringLiteral("Orphan"), QStringLiteral("Outside-gone"), QStringLiteral("A"));
        storeTodo(QStringLiteral("New"), QString(), QStringLiteral("A"), 0);
        storeTodo(QStringLiteral("Synced"), QString(), QStringLiteral("A"));
        storeTodo(QStringLiteral("Gone"), QString(), QStringLiteral("A"), -1);
        storeTodo(QStringLiteral("Unanswered"), QString(), QStringLiteral("A"), 0);
        Todo u = *f->todo(QStringLiteral("Unanswered"));
        u.uuid = kUuidAddUnanswered;
        f->db->todosDao().updateTodo(u);
        storeTodo(QStringLiteral("Synced-sub"), QStringLiteral("Synced"), QString());
        storeTodo(QStringLiteral("Synced-sub-sub"), QStringLiteral("Synced-sub"), QString(), 0);
        storeTodo(QStringLiteral("Dead-sub"), QStringLiteral("Synced"), QString(), -1);
        storeTodo(QStringLiteral("Other"), QStringLiteral("Outside"), QStringLiteral("B"));
        Todo outside = *f->todo(QStringLiteral("Outside"));
        outside.hasSubTodos = true;
        f->db->todosDao().updateTodo(outside);
        storeLink(QStringLiteral("l-synced"), QStringLiteral("Synced"));
        storeLink(QStringLiteral("l-new"), QStringLiteral("Synced-sub"), 0);
        storeLink(QStringLiteral("l-gone"), QStringLiteral("Synced-sub"), -1);
        storeLink(QStringLiteral("l-other"), QStringLiteral("Other"));
        storeVelk(QStringLiteral("v-synced"), QStringLiteral("Synced-sub-sub"));
        storeVelk(QStringLiteral("v-new"), QStringLiteral("New"), 0);
        storeVelk(QStringLiteral("v-gone"), QStringLiteral("Gone"), -1);
        storeVelk(QStringLiteral("v-other"), QStringLiteral("Other"));
        SyncFixture::resetCounts();
        Clock::setNowForTesting([] { return QDateTime(QDate(2022, 5, 3), QTime(10, 0)); });
        const qint64 now = QDateTime(QDate(2022, 5, 3), QTime(10, 0)).toMSecsSinceEpoch();

        f->db->deleteCategory(list(QStringLiteral("A")));

        for (const char *k : {"New", "Synced-sub-sub"})
            QVERIFY2(!f->todo(QLatin1String(k)), k);
        for (const char *k : {"Orphan", "Synced", "Gone", "Unanswered", "Synced-sub"}) {
            const Todo t = *f->todo(QLatin1String(k));
            QVERIFY2(t.syncState == -1 && t.version == 4 && t.syncTime == now, k);
        }
        QCOMPARE(f->todo(QStringLiteral("Dead-sub"))->version, 3); // below a task, deleted before
        QCOMPARE(f->todo(QStringLiteral("Other"))->syncState, 100);
        QCOMPARE(f->todo(QStringLiteral("Outside"))->version, 3);
        auto link = [&](const char *k) {
            const auto rows = f->db->database().select<TodoTag>(
                QStringLiteral("SELECT * FROM todo_tags WHERE todo_tags_index_id = ?;"), {QLatin1String(k)});
            return rows.isEmpty() ? std::nullopt : std::optional<TodoTag>(rows.first());
        };
        QVERIFY(!link("l-new"));
        QCOMPARE(link("l-synced")->syncState, -1);
        QCOMPARE(link("l-synced")->version, link("l-other")->version + 1);
        QCOMPARE(link("l-gone")->version, link("l-other")->version); // deleted before: left alone
        QCOMPARE(link("l-other")->syncState, 100);
        auto velk = [&](const char *k) {
            const auto rows = f->db->velksDao().getAllVelksWithIndexId(QLatin1String(k));
            return rows.isEmpty() ? std::nullopt : std::optional<Velk>(rows.first());
        };
        QVERIFY(!velk("v-new"));
        QCOMPARE(velk("v-synced")->syncState, -1);
        QCOMPARE(velk("v-synced")->syncTime, now);
        QCOMPARE(velk("v-gone")->version, velk("v-other")->version + 1);
        QCOMPARE(velk("v-other")->syncState, 100);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodo"), QStringLiteral("delete")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncVelk"), QStringLiteral("delete")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodoTags"), QStringLiteral("delete")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncCategory"), QStringLiteral("delete")), 1);

        // Deleting the last sub-task of a task tells the task, without an upload.
        SyncFixture::resetCounts();
        f->db->deleteTodo(*f->todo(QStringLiteral("Other")));
        QVERIFY(!f->todo(QStringLiteral("Outside"))->hasSubTodos);
        QCOMPARE(f->todo(QStringLiteral("Outside"))->syncState, 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodo"), QStringLiteral("update")), 0);
    }

    // A write of the facade inside a transaction that its caller opened (a pull's merge, a
    // batch) appends its uploads once that transaction is committed, never before: an upload
    // would read and send rows that may still be undone. When the caller's transaction, or
    // the caller's savepoint around the write, is undone, nothing of the write is sent; a
    // savepoint kept hands its uploads to the transaction, whatever is undone after it.
    void uploadsWaitForTheOutermostCommit_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("end");
        for (const char *write : {"a tag made", "a tag merged"})
            for (const char *end :
                 {"committed", "undone", "its savepoint undone", "its savepoint kept, a later one undone"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(write), QLatin1String(end))))
                    << QString::fromLatin1(write) << QString::fromLatin1(end);
    }
    void uploadsWaitForTheOutermostCommit()
    {
        QFETCH(QString, write);
        QFETCH(QString, end);
        f->connectivity->online = true;
        for (const char *key : {"K1", "K2"})
            f->server->putRecord(f->userId, QStringLiteral("tag"),
                                 {{"tagIndexId", key}, {"title", QString::fromLatin1(key).toLower()}, {"color", ""}});
        SyncAll::doAllWork();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(aliveTags(*f->db).size(), 2);
        const QStringList before = snapshot();
        f->server->clearLog();
        SyncFixture::resetCounts();

        const auto act = [&] {
            if (write == QLatin1String("a tag made"))
                f->db->insertTag(QStringLiteral("new"), QString());
            else
                f->db->mergeTagInto(f->db->tagsDao().getAllTagsWithIndexId(QStringLiteral("K2")).first(),
                                    QStringLiteral("K1"));
        };
        int appendedInside = -1;
        bool undone = false;
        try {
            f->db->database().batch([&] {
                if (end == QLatin1String("its savepoint undone")) {
                    try {
                        f->db->database().batch([&] {
                            act();
                            throw std::runtime_error("undone by the caller");
                        });
                    } catch (const std::runtime_error &) {
                    }
                } else if (end.startsWith(QLatin1String("its savepoint kept"))) {
                    f->db->database().batch(act);
                    try {
                        f->db->database().batch([&] { throw std::runtime_error("undone by the caller"); });
                    } catch (const std::runtime_error &) {
                    }
                } else {
                    act();
                }
                appendedInside = uploadsAppended();
                if (end == QLatin1String("undone"))
                    throw std::runtime_error("undone by the caller");
            });
        } catch (const std::runtime_error &) {
            undone = true;
        }
        QCOMPARE(undone, end == QLatin1String("undone"));
        QCOMPARE(appendedInside, 0);
        const bool committed =
            end == QLatin1String("committed") || end.startsWith(QLatin1String("its savepoint kept"));
        QCOMPARE(uploadsAppended(), committed ? 1 : 0);
        QVERIFY(SyncFixture::waitIdle());

        QMap<QString, int> server; // title -> sync state
        for (const QJsonObject &o : f->server->records(f->userId, QStringLiteral("tag")))
            server.insert(o.value(QStringLiteral("title")).toString(), o.value(QStringLiteral("syncState")).toInt());
        if (!committed) {
            QCOMPARE(snapshot(), before);
            QVERIFY(f->server->log(QStringLiteral("/sync/addTag")).isEmpty());
            QVERIFY(f->server->log(QStringLiteral("/sync/deleteTag")).isEmpty());
            QCOMPARE(server, (QMap<QString, int>{{QStringLiteral("k1"), 100}, {QStringLiteral("k2"), 100}}));
        } else if (write == QLatin1String("a tag made")) {
            QCOMPARE(server.value(QStringLiteral("new")), 100);
            QCOMPARE(aliveTags(*f->db).size(), 3);
        } else {
            QCOMPARE(server.value(QStringLiteral("k2")), -1);
            QCOMPARE(aliveTags(*f->db).size(), 1);
        }
    }

    // Rows whose key is the empty text (stored by a fault elsewhere): the empty key is how a
    // top-level task names "no parent" and an inbox task "no list", so no cascade follows it.
    void noCascadeFollowsAnEmptyKey_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("deleting the list") << "delete list";
        QTest::newRow("deleting the task") << "delete task";
        QTest::newRow("completing the task") << "complete";
    }
    void noCascadeFollowsAnEmptyKey()
    {
        QFETCH(QString, action);
        storeTodo(QStringLiteral("Inbox"), QString(), QString());
        storeTodo(QStringLiteral("Inbox-sub"), QStringLiteral("Inbox"), QString());
        storeTodo(QStringLiteral("Listed"), QString(), QStringLiteral("A"));
        storeTodo(QStringLiteral("Empty"), QString(), QString(), 100, 1);
        renameTodo(QStringLiteral("Empty"), QString());
        storeLink(QStringLiteral("l"), QStringLiteral("Listed"));
        storeVelk(QStringLiteral("v"), QStringLiteral("Inbox"));
        f->db->database().write(db::categoriesTable(),
                                QStringLiteral("UPDATE categories SET category_index_id = '' WHERE category_index_id = ?;"),
                                {QStringLiteral("B")});
        const Todo empty = *f->todo(QString());

        if (action == QLatin1String("delete list")) {
            f->db->deleteCategory(list(QString()));
            QCOMPARE(list(QString()).syncState, -1);
            QCOMPARE(f->todo(QString())->syncState, 100);
        } else if (action == QLatin1String("delete task")) {
            f->db->deleteTodo(empty);
            QCOMPARE(f->todo(QString())->syncState, -1);
        } else {
            f->db->completeTodo(empty, true);
            QVERIFY(f->todo(QString())->complete);
            // Its next occurrence copies no sub-task: it has none.
            const auto next = f->allTodos().last();
            QCOMPARE(next.dateDay, 4);
            QVERIFY(f->db->todosDao().getAllTodosWithParentIndexId(next.todoIndexId).isEmpty());
        }
        for (const char *k : {"Inbox", "Inbox-sub", "Listed"}) {
            const Todo t = *f->todo(QLatin1String(k));
            QVERIFY2(t.syncState == 100 && t.version == 3 && !t.complete, k);
        }
        QCOMPARE(f->db->todoTagsDao().getAllTodoTagsWithTodoIndexId(QStringLiteral("Listed")).size(), 1);
        QCOMPARE(f->db->velksDao().getAllVelksWithIndexId(QStringLiteral("v")).first().syncState, 100);
    }
};

QTEST_MAIN(TstFacadeWrites)
#include "tst_facade_writes.moc"
