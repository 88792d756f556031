// The database facade: restored selection, the bookkeeping of edits and deletes, tags
// of a new task, the next occurrence of a repeating task, completion cascades, the
// completion guard and emptying at sign-out. Uploads are appended but find no network.
#include "engine/plugin_interfaces.h"

#include <QObject>
#include <limits>

// Connectivity whose answer comes from a public flag rather than from the network: online reports
// Wifi, offline reports Disconnected, and no other Reachability value is ever returned.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    // Starts true; init turns it off only after the fixture has started.
    bool online = true;
};

#include "sync_fixture.h"

#include "db/app_database.h"
#include "provider/global_setting_provider.h"
#include "provider/todo_running_provider.h"
#include "ui/app/overlay_host.h"
#include "utils/toast_util.h"

#include <QLabel>

// Each slot runs against a fresh SyncFixture built in init and destroyed in cleanup, with the
// clock pinned to 3 May 2022 09:00, so no state carries over between slots.
class TstDatabaseProvider : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    // Reads the message of whatever toast is showing. It yields an empty string when no toast
    // exists or the toast has no label named ToastText, so a comparison fails instead of
    // dereferencing null.
    static QString toastText()
    {
        QWidget *t = ToastUtil::current();
        auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
        return label ? label->text() : QString();
    }
    // Counts SyncTodo uploads appended under one label ("add", "update", "delete") since the last
    // SyncFixture::resetCounts().
    static int todoUploads(const QString &label) { return SyncFixture::appended(QStringLiteral("SyncTodo"), label); }

    // Inserts a task, then forces its bookkeeping: the given syncState, version 3, and uuid 42 for
    // any nonzero state or 0 for state 0. The copy returned matches the stored row, so tests can
    // hand it back as a stale or undo copy.
    Todo withState(const QString &title, qint64 state)
    {
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(title));
        Todo t = *f->todo(key);
        t.syncState = state;
        t.version = 3;
        t.uuid = state == 0 ? 0 : 42;
        // Written through the DAO rather than f->db->updateTodo, so the forced values are stored
        // as set instead of passing through the facade's edit rules that the slots below check.
        f->db->todosDao().updateTodo(t);
        return t;
    }

private slots:
    void init()
    {
        // Fixing the zone and calling tzset() before the fixture starts makes local dates and
        // times derived from the pinned clock the same on any machine.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        f->connectivity->online = false; // uploads end at once
        Clock::setNowForTesting([] { return QDateTime(QDate(2022, 5, 3), QTime(9, 0)); });
    }
    void cleanup()
    {
        // The fixture is destroyed first and the clock hook cleared after, so the next init starts
        // from an unpinned clock.
        f.reset();
        Clock::setNowForTesting({});
    }

    // Every row stores list L1. A stored tag that exists wins over the list. A stored tag id that
    // matches nothing ("nope") restores neither, not even the list. No stored tag restores the
    // list.
    void restoredSelection_data()
    {
        QTest::addColumn<bool>("storeTag");
        QTest::addColumn<bool>("tagExists");
        QTest::addColumn<QString>("expected"); // "tag", "list", "none"
        QTest::newRow("tag") << true << true << "tag";
        QTest::newRow("unknown tag: nothing, not even the list") << true << false << "none";
        QTest::newRow("list") << false << false << "list";
    }
    void restoredSelection()
    {
        QFETCH(bool, storeTag);
        QFETCH(bool, tagExists);
        QFETCH(QString, expected);
        f->db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("L1"));
        if (tagExists)
            f->db->insertTag(QStringLiteral("t"), QString());
        const auto tags = f->db->tagsDao().getAllTagsWithState(0);
        SpUtil::saveData(SpKeys::selectedCategory, QStringLiteral("L1"));
        // An empty string stands for "no tag selected", which the "list" row relies on.
        SpUtil::saveData(SpKeys::selectedTag, storeTag ? (tagExists ? tags.first().tagIndexId : QStringLiteral("nope"))
                                                       : QString());
        SpUtil::saveData(SpKeys::selectedDateMode, -1);
        // A second provider on the same file reads the saved keys. Its selection is filled in only
        // after construction, hence the check straight after it, the short wait, and the spy on
        // changed.
        DatabaseProvider other(f->env->dataDir() + QStringLiteral("/db.sqlite"));
        int notified = 0;
        connect(&other, &ChangeNotifier::changed, this, [&] { ++notified; });
        QVERIFY(!other.selectedTag && !other.selectedCategory); // restored after the constructor
        QTest::qWait(20);
        QCOMPARE(other.selectedDateMode(), -1);
        QCOMPARE(bool(other.selectedTag), expected == QLatin1String("tag"));
        QCOMPARE(bool(other.selectedCategory), expected == QLatin1String("list"));
        // One change notification when a tag or a list was restored, none when the unknown tag
        // leaves nothing selected.
        QCOMPARE(notified, expected == QLatin1String("none") ? 0 : 1);
    }

    // Edits from states 0, 1 and 100; deletes of 0 and 100; an edit of -1 is refused.
    void bookkeeping_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("state");
        QTest::addColumn<qint64>("newState"); // -2: the row is gone
        QTest::addColumn<int>("deleteUploads");
        QTest::newRow("edit of a new row") << "edit" << 0LL << 0LL << 0;
        QTest::newRow("edit of a changed row") << "edit" << 1LL << 1LL << 0;
        QTest::newRow("edit of an uploaded row") << "edit" << 100LL << 1LL << 0;
        QTest::newRow("delete of a new row") << "delete" << 0LL << -2LL << 0;
        QTest::newRow("delete of an uploaded row") << "delete" << 100LL << -1LL << 1;
    }
    void bookkeeping()
    {
        QFETCH(QString, action);
        QFETCH(qint64, state);
        QFETCH(qint64, newState);
        QFETCH(int, deleteUploads);
        const Todo t = withState(QStringLiteral("row"), state);
        SyncFixture::resetCounts();
        // Moving the clock to 10:00 makes the syncTime written by the edit or delete
        // distinguishable from the 09:00 insert.
        Clock::setNowForTesting([] { return QDateTime(QDate(2022, 5, 3), QTime(10, 0)); });
        if (action == QLatin1String("edit")) {
            Todo stale = t;
            stale.title = QStringLiteral("edited");
            stale.syncState = 0; // a stale copy's bookkeeping is not trusted
            stale.version = 0;
            stale.uuid = 0;
            // The facade takes bookkeeping from the stored row, not the copy. Although the copy
            // carries version 0 and uuid 0, the row ends at version 4 (stored 3 plus one) with its
            // stored uuid.
            QVERIFY(f->db->updateTodo(stale));
            QCOMPARE(todoUploads(QStringLiteral("update")), 1);
        } else {
            f->db->deleteTodo(t);
            QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodoTags"), QStringLiteral("delete")), 1);
        }
        QCOMPARE(todoUploads(QStringLiteral("delete")), deleteUploads);
        const auto row = f->todo(t.todoIndexId);
        if (newState == -2) {
            QVERIFY(!row);
            return;
        }
        QCOMPARE(row->syncState, newState);
        // Version 3 from withState plus one, for an edit and for a tombstone alike.
        QCOMPARE(row->version, 4);
        QCOMPARE(row->uuid, t.uuid);
        QCOMPARE(row->syncTime, QDateTime(QDate(2022, 5, 3), QTime(10, 0)).toMSecsSinceEpoch());
    }

    // A shown host is installed so the refusal's toast has somewhere to appear. The tombstoned row
    // (state -1) must refuse both a title edit and a focus credit, keep its title, and upload
    // nothing.
    void editOfADeletedRowIsRefused()
    {
        QWidget host;
        host.resize(800, 600);
        host.show();
        OverlayHost::set(&host);
        const Todo t = withState(QStringLiteral("row"), 100);
        f->db->deleteTodo(t);
        SyncFixture::resetCounts();
        Todo stale = t; // the undo copy, the focus timer's task, a screen's row
        stale.title = QStringLiteral("back?");
        QVERIFY(!f->db->updateTodo(stale));
        QCOMPARE(toastText(), QStringLiteral("无法修改已删除事件"));
        QVERIFY(!f->db->addFocusLength(t.todoIndexId, 60));
        QCOMPARE(f->todo(t.todoIndexId)->syncState, -1);
        QCOMPARE(f->todo(t.todoIndexId)->title, QStringLiteral("row"));
        QCOMPARE(todoUploads(QStringLiteral("update")), 0);
        // The host is cleared before the stack widget it points to is destroyed at the end of the
        // slot.
        OverlayHost::set(nullptr);
    }

    // The credit is added to the value read from the database, not to the caller's copy. After 60
    // seconds, the stale copy's 30 gives 90 rather than 30, and the uploaded row (100) becomes
    // changed (1).
    void focusTimeAddsToTheStoredValue()
    {
        Todo t = withState(QStringLiteral("focus"), 100);
        Todo stale = t;
        QVERIFY(f->db->addFocusLength(t.todoIndexId, 60));
        QVERIFY(f->db->addFocusLength(stale.todoIndexId, 30));
        QCOMPARE(f->todo(t.todoIndexId)->focusLength, 90);
        QCOMPARE(f->todo(t.todoIndexId)->syncState, 1);
    }

    // A stored (pulled) length near the end of the range: the credit stops there.
    void focusTimeStopsAtTheLargestLength_data()
    {
        // The sum saturates at the qint64 maximum. For example, kMax - 10 plus 60 would overflow
        // and is stored as kMax. kMax - 60 plus 60 lands exactly on kMax, and 5 plus 60 is a plain
        // 65.
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("sum");
        QTest::newRow("at the largest") << kMax << qint64(60) << kMax;
        QTest::newRow("just below") << kMax - 10 << qint64(60) << kMax;
        QTest::newRow("exactly to it") << kMax - 60 << qint64(60) << kMax;
        QTest::newRow("credit of the largest") << qint64(5) << kMax << kMax;
        QTest::newRow("plain") << qint64(5) << qint64(60) << qint64(65);
    }
    void focusTimeStopsAtTheLargestLength()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, seconds);
        QFETCH(qint64, sum);
        Todo t = withState(QStringLiteral("focus"), 100);
        t.focusLength = stored;
        // The extreme stored length goes in through the DAO, as a pulled value would.
        f->db->todosDao().updateTodo(t);
        QVERIFY(f->db->addFocusLength(t.todoIndexId, seconds));
        QCOMPARE(f->todo(t.todoIndexId)->focusLength, sum);
    }

    // Two tag titles, one of which exists: one new tag, two links, one upload of each.
    void newTaskWithTags()
    {
        // "work" already exists, so only "home" is created. The test expects two tags, two links,
        // one SyncTag add for "home" and a single SyncTodoTags add covering both links.
        f->db->insertTag(QStringLiteral("work"), QString());
        SyncFixture::resetCounts();
        InsertTodoOptions o;
        o.tags = {QStringLiteral("work"), QStringLiteral("home")};
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("t")), o);
        QCOMPARE(f->count(QStringLiteral("tags")), 2);
        QCOMPARE(f->db->todoTagsDao().getAllTodoTagsWithTodoIndexId(key).size(), 2);
        QCOMPARE(todoUploads(QStringLiteral("add")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTag"), QStringLiteral("add")), 1);
        QCOMPARE(SyncFixture::appended(QStringLiteral("SyncTodoTags"), QStringLiteral("add")), 1);
        // Sub-task: the parent learns it has one, without an upload of its own.
        SyncFixture::resetCounts();
        // The second argument of newTodo is the parent's key.
        const QString sub = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("s"), key));
        QVERIFY(f->todo(key)->hasSubTodos);
        QCOMPARE(todoUploads(QStringLiteral("update")), 0);
        f->db->deleteTodo(*f->todo(sub));
        // Deleting the only sub-task clears the parent's mark again.
        QVERIFY(!f->todo(key)->hasSubTodos);
    }

    // A daily task dated 3 May, number 1, with a sub-task and a tag.
    void nextOccurrence()
    {
        // Worked trace: completing the task dated 3 May, number 1, makes a new root task dated 4
        // May, number 2, in the same group with repeatMode 1 and state 0. The completed one drops
        // to repeatMode 0, and its sub-task and tag link are copied to the new task.
        TodosCompanion c = SyncFixture::dailyTodo(QStringLiteral("daily"), QDate(2022, 5, 3));
        c.number = 1;
        InsertTodoOptions o;
        o.tags = {QStringLiteral("habit")};
        const QString key = f->db->insertTodoCompanion(c, o);
        const QString sub = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("step"), key));
        SyncFixture::resetCounts();
        f->db->completeTodo(*f->todo(key), true);

        const Todo done = *f->todo(key);
        QVERIFY(done.complete);
        QCOMPARE(done.repeatMode, 0);
        QVERIFY(f->todo(sub)->complete); // the cascade, without a next occurrence of its own
        QList<Todo> next;
        // The next occurrence is picked as the only root task other than the completed one. This
        // holds because every other row here is a sub-task.
        for (const Todo &t : f->allTodos())
            if (t.parentIndexId.isEmpty() && t.todoIndexId != key)
                next << t;
        QCOMPARE(next.size(), 1);
        const Todo n = next.first();
        QCOMPARE(QDate(n.dateYear, n.dateMonth, n.dateDay), QDate(2022, 5, 4));
        QCOMPARE(n.number, 2);
        QCOMPARE(n.groupIndexId, done.groupIndexId);
        QCOMPARE(n.repeatMode, 1);
        QVERIFY(!n.complete);
        QCOMPARE(n.syncState, 0);
        const auto copies = f->db->todosDao().getAllTodosWithParentIndexId(n.todoIndexId);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(copies.first().title, QStringLiteral("step"));
        QVERIFY(!copies.first().complete);
        QCOMPARE(f->db->todoTagsDao().getAllTodoTagsWithTodoIndexId(n.todoIndexId).size(), 1);
        QCOMPARE(todoUploads(QStringLiteral("add")), 0);
        // The guard set that marks tasks mid-completion must be empty once completeTodo returns.
        QVERIFY(f->db->completingTodos.isEmpty());
    }

    // Sub-task marks that are out of date (a sub-task pulled before its parent's mark, or the
    // last one deleted elsewhere): the next occurrence and its sub-task copies are born with
    // marks of their own, untouched (version 0), like on every device that makes them.
    void nextOccurrenceBornUntouched_data()
    {
        // Rows: stored marks say "no sub-tasks" although sub-tasks and a deepest part exist; or
        // marks claim sub-tasks under the step, which has none. The copies must take their marks
        // from the real tree, not the stored marks.
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("deepest");
        QTest::newRow("marks that miss their sub-tasks") << false << true;
        QTest::newRow("marks of sub-tasks that are gone") << true << false;
    }
    void nextOccurrenceBornUntouched()
    {
        QFETCH(bool, marked);
        QFETCH(bool, deepest);
        TodosCompanion c = SyncFixture::dailyTodo(QStringLiteral("daily"), QDate(2022, 5, 3));
        const QString key = f->db->insertTodoCompanion(c);
        const QString sub = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("step"), key));
        if (deepest)
            f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("part"), sub));
        // The marks are written through the DAO so they disagree with the rows actually present.
        for (const QString &k : {key, sub}) {
            Todo t = *f->todo(k);
            t.hasSubTodos = marked;
            f->db->todosDao().updateTodo(t);
        }
        f->db->completeTodo(*f->todo(key), true);

        QString next;
        // Found by title and incompleteness; the copies of sub-tasks carry other titles.
        for (const Todo &t : f->allTodos())
            if (t.title == QLatin1String("daily") && !t.complete)
                next = t.todoIndexId;
        QVERIFY(!next.isEmpty());
        const QList<Todo> steps = f->db->todosDao().getAllTodosWithParentIndexId(next);
        QCOMPARE(steps.size(), 1);
        const QList<Todo> parts = f->db->todosDao().getAllTodosWithParentIndexId(steps.first().todoIndexId);
        QCOMPARE(parts.size(), deepest ? 1 : 0);
        QList<Todo> made{*f->todo(next), steps.first()};
        made << parts;
        for (const Todo &t : made) {
            // Every row the completion makes starts untouched: version 0 and state 0.
            QCOMPARE(t.version, 0);
            QCOMPARE(t.syncState, 0);
        }
        QVERIFY(made[0].hasSubTodos);
        // The new root always has its step. The step's copy is marked only when a part lies under
        // it.
        QCOMPARE(made[1].hasSubTodos, deepest);
    }

    // Completing the root cascades down to b and c. Reopening the deepest task must reopen every
    // ancestor up to the root.
    void reopeningASubTaskReopensItsParents()
    {
        const QString a = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("a")));
        const QString b = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("b"), a));
        const QString c = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("c"), b));
        f->db->completeTodo(*f->todo(a), true);
        QVERIFY(f->todo(b)->complete && f->todo(c)->complete);
        f->db->completeTodo(*f->todo(c), false);
        QVERIFY(!f->todo(a)->complete && !f->todo(b)->complete && !f->todo(c)->complete);
    }

    // A step that fails does not leave the task marked as being completed; the failure is
    // reported, not thrown, and nothing of the completion is stored.
    void completionGuardIsReleasedOnFailure()
    {
        TodosCompanion c = SyncFixture::dailyTodo(QStringLiteral("daily"), QDate(2022, 5, 3));
        const QString key = f->db->insertTodoCompanion(c);
        f->db->database().connection().exec(QStringLiteral("DROP TABLE todo_tags;"));
        bool threw = false;
        try {
            f->db->completeTodo(*f->todo(key), true);
        } catch (const db::DbError &) {
            threw = true;
        }
        QVERIFY(!threw);
        QVERIFY(f->db->completingTodos.isEmpty());
        QVERIFY(!f->todo(key)->complete);
        QCOMPARE(f->todo(key)->repeatMode, 1);
    }

    void deletingAListDeletesItsTasks()
    {
        f->db->insertCategory(QStringLiteral("L"), QString(), QStringLiteral("L1"));
        TodosCompanion c = SyncFixture::newTodo(QStringLiteral("in list"));
        c.categoryIndexId = QStringLiteral("L1");
        const QString t = f->db->insertTodoCompanion(c);
        const QString sub = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("sub elsewhere"), t));
        SyncFixture::resetCounts();
        f->db->deleteCategory(f->db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("L1")).first());
        QCOMPARE(f->count(QStringLiteral("categories")), 0);
        QVERIFY(!f->todo(t) && !f->todo(sub));
        QCOMPARE(todoUploads(QStringLiteral("delete")), 1);
    }

    void deleteAllEmptiesTheSyncedTables()
    {
        InsertTodoOptions o;
        o.tags = {QStringLiteral("x")};
        f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("t")), o);
        f->db->insertCategory(QStringLiteral("L"), QString());
        TomatoesCompanion tomato;
        // A tomato linked to no task; deleteAll must keep the tomatoes table.
        tomato.todoIndexId = QString();
        tomato.completeType = 1;
        tomato.focusLength = 1;
        tomato.startTime = 1;
        tomato.endTime = 2;
        f->db->insertTomatoesCompanion(tomato);
        // deleteAll is expected to reset this key to 0. The read's default of -1 would show if the
        // key were removed instead.
        SpUtil::saveData(SpKeys::lastPullTimeTodo, 99);
        f->db->deleteAll();
        for (const char *t : {"todos", "categories", "tags", "todo_tags", "velks", "notices"})
            QCOMPARE(f->count(QLatin1String(t)), 0);
        QCOMPARE(f->count(QStringLiteral("tomatoes")), 1);
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, -1), 0);
    }

    void deletingTheShownTaskSelectsItsParent()
    {
        const QString a = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("a")));
        const QString b = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("b"), a));
        ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(b);
        // With delete confirmation off, deleteTodoWithDialog deletes without asking.
        ThemeWrapper::of<GlobalSettingProvider>().confirmDelete = false;
        f->db->deleteTodoWithDialog(*f->todo(b), false);
        // Deleting the selected sub-task moves the running selection to its parent.
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, a);
        QVERIFY(!f->todo(b));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because Q_OBJECT classes are declared in this .cpp.
QTEST_MAIN(TstDatabaseProvider)
#include "tst_database_provider.moc"
