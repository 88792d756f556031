/*
 * Keeps the local task table in step with the server by plugging task-specific traits into the
 * generic SyncEngine. Every pull, add, update and delete pass runs as a task on the single
 * syncTodoQueue. A pull records its mark and the session before it starts, and raises the
 * indicator event while it runs. Only a pull that merged records, with its session still current,
 * enqueues the add, update and delete passes; the add and delete get the pull mark. The conversion
 * helpers turn rows into ordered upload field maps and copy pulled or answered server fields onto
 * local rows.
 */
#include "sync/sync_todo.h"

#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/sp_keys.h"

namespace {

struct TodoTraits : SyncTraitsBase<Todo, AddTodoEntity, UpdateTodoEntity> {
    using Row = Todo;
    using Companion = TodosCompanion;
    using Pull = PullTodoEntity;
    using Add = AddTodoEntity;
    using Update = UpdateTodoEntity;

    static QString noun() { return QStringLiteral("Todo"); }
    static const QString &lastPullKey() { return SpKeys::lastPullTimeTodo; }
    static QString key(const Row &r) { return r.todoIndexId; }
    static QString pulledKey(const Pull &r) { return r.todoIndexId(); }

    static QList<Row> withState(DatabaseProvider &p, int s) { return p.todosDao().getAllTodosWithState(s); }
    static QList<Row> withKey(DatabaseProvider &p, const QString &k) { return p.todosWithIndexId(k); }
    // Most records of a large pull are new here: a one-column look-up answers those.
    static QList<Row> matchPulled(DatabaseProvider &p, const Pull &r)
    {
        // An existence probe comes first; the full row load runs only when this probe finds a row.
        const QString key = r.todoIndexId();
        const bool known = p.database().readWith<bool>(
            QStringLiteral("SELECT 1 FROM todos WHERE todo_index_id = ? LIMIT 1;"), {key},
            [](db::Statement &st, const db::ColumnIndex &) { return st.step(); });
        // For example, a pull of 500 records of which 490 are unknown runs 490 cheap probes, and
        // loads rows only for the 10 keys already stored.
        return known ? withKey(p, key) : QList<Row>();
    }
    // This deletes every local row with the pulled key, not just one row.
    static void deleteMatched(DatabaseProvider &p, const Pull &r) { p.deleteTodosWithIndexId(r.todoIndexId()); }
    static void insertOne(DatabaseProvider &p, const Companion &c) { p.todosDao().insertTodo(c); }
    static void update(DatabaseProvider &p, const Row &r) { p.todosDao().updateTodo(r); }
    static void remove(DatabaseProvider &p, const Row &r) { p.todosDao().deleteTodo(r); }
    static void insertTombstone(DatabaseProvider &p, const Row &row)
    {
        Companion c;
        // The macro copies each listed field of the row into the companion.
        KESTU_TODO_FIELDS(KESTU_SYNC_ROW_TO_COMPANION)
        c.id.reset();
        p.todosDao().insertTodo(c);
    }

    static OrderedMap addFields(const Row &r) { return SyncTodo::todoToMapAdd(r); }
    static OrderedMap updateFields(const Row &r)
    {
        // Starts from the add map, so an update sends the same fields in the same order, followed
        // by trend, syncTime and uuid.
        OrderedMap m = SyncTodo::todoToMapAdd(r);
        m.append({QStringLiteral("trend"), r.trend});
        m.append({QStringLiteral("syncTime"), r.syncTime});
        m.append({QStringLiteral("uuid"), r.uuid});
        return m;
    }
    static OrderedMap deleteFields(const Row &r)
    {
        // A delete sends only what identifies the row on the server, and the version and syncTime
        // it last had.
        return {{"uuid", r.uuid}, {"todoIndexId", r.todoIndexId}, {"version", r.version}, {"syncTime", r.syncTime}};
    }

    static Companion fromPulled(const Pull &r) { return SyncTodo::remoteToTodosComp(r); }
    // Pulled fields overwrite the local copy, but the local uuid is kept (see
    // changeTodosCompByPullRemote).
    static Row mergePulled(const Row &local, const Pull &r) { return SyncTodo::changeTodosCompByPullRemote(local, r); }
    static Row serverCopy(const Row &local, const Update &u) { return SyncTodo::changeTodosCompByUpdateRemote(local, u); }
    static void beforeUpdate(const Row &r)
    {
        Log::d(QStringLiteral("sync todo update: %1 complete=%2 repeatMode=%3")
                   .arg(r.todoIndexId)
                   .arg(r.complete)
                   .arg(r.repeatMode));
    }
    static void afterUpdate(const Update &u, bool serverLeads)
    {
        // Fields absent from the answer are logged as empty, false or 0 by their valueOr defaults.
        Log::d(QStringLiteral("sync todo update answer: %1 complete=%2 repeatMode=%3, %4")
                   .arg(u.todoIndexId.valueOr(QString()))
                   .arg(u.complete.valueOr(false))
                   .arg(u.repeatMode.valueOr(0))
                   .arg(serverLeads ? QStringLiteral("the server's copy wins")
                                    : QStringLiteral("this copy is in step")));
    }
    static void startUpdateTask() { SyncTodo::startUpdateTask(); }
    static void startDeleteTask() { SyncTodo::startDeleteTask(); }
    static void startPullTask() { SyncTodo::startPullTask(); }
};

using Engine = SyncEngine<TodoTraits>;

// The pass receives the session that is current when it starts. If the pass throws, the end line
// is not written.
QCoro::Task<> runPass(QString name, std::function<QCoro::Task<>(quint64)> pass)
{
    sync_support::consoleLine(QString::fromUtf8("sync todo %1 start ").arg(name));
    co_await pass(SyncSession::current());
    sync_support::consoleLine(QString::fromUtf8("sync todo %1 end ").arg(name));
}

// The three uploads that a pull appends; the add and the delete know that pull.
void appendPassesAfterPull(Engine::PulledAt pulledAt)
{
    // These passes are enqueued as add, then update, then delete. The update comes from
    // startUpdateTask and so carries no pull mark.
    SyncTodo::syncTodoQueue.addTask(
        [pulledAt] {
            return sync_support::asQueueTask(runPass(QStringLiteral("add"), [pulledAt](quint64 session) {
                return Engine::add(session, pulledAt);
            }));
        },
        QStringLiteral("add"));
    SyncTodo::startUpdateTask();
    SyncTodo::syncTodoQueue.addTask(
        [pulledAt] {
            return sync_support::asQueueTask(runPass(QStringLiteral("delete"), [pulledAt](quint64 session) {
                return Engine::remove(session, pulledAt);
            }));
        },
        QStringLiteral("delete"));
}

QCoro::Task<> runPull(bool force)
{
    // The session and pull mark are captured before the network wait, so the appended passes refer
    // to the moment this pull began.
    const quint64 session = SyncSession::current();
    const Engine::PullMark pulledAt = Engine::pullMark();
    sync_support::consoleLine(QString::fromUtf8("sync todo pull start "));
    eventBus().fire(ShowIndicatorEvent{true});
    Engine::PullResult result = Engine::PullResult::NoData;
    // The exception is held instead of propagated at once, so the indicator-off event and the end
    // line are still emitted before it is rethrown below.
    std::exception_ptr failure;
    try {
        result = co_await Engine::pullAndMerge(force, session);
    } catch (...) {
        failure = std::current_exception();
    }
    // A pull that belongs to an ended session appends nothing either.
    if (!failure && result == Engine::PullResult::Merged && SyncSession::isCurrent(session))
        appendPassesAfterPull(pulledAt);
    eventBus().fire(ShowIndicatorEvent{false});
    sync_support::consoleLine(QString::fromUtf8("sync todo pull end "));
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

TaskQueueUtils SyncTodo::syncTodoQueue(QStringLiteral("SyncTodo"));

void SyncTodo::startPullTask(bool force)
{
    // Only the force flag is captured; the pull itself starts when the queue reaches this task.
    syncTodoQueue.addTask([force] { return sync_support::asQueueTask(pull(force)); }, QStringLiteral("pull"));
}

void SyncTodo::startAddTask()
{
    syncTodoQueue.addTask([] { return sync_support::asQueueTask(add()); }, QStringLiteral("add"));
}

void SyncTodo::startUpdateTask()
{
    syncTodoQueue.addTask([] { return sync_support::asQueueTask(update()); }, QStringLiteral("update"));
}

void SyncTodo::startDeleteTask()
{
    syncTodoQueue.addTask([] { return sync_support::asQueueTask(deleteTask()); }, QStringLiteral("delete"));
}

QCoro::Task<> SyncTodo::pull(bool force)
{
    return runPull(force);
}

QCoro::Task<> SyncTodo::forcePull()
{
    // Same as pull(true).
    return runPull(true);
}

QCoro::Task<> SyncTodo::add()
{
    // Unlike the add that follows a pull, this one gets no pull mark.
    return runPass(QStringLiteral("add"), [](quint64 session) { return Engine::add(session); });
}

QCoro::Task<> SyncTodo::update()
{
    return runPass(QStringLiteral("update"), [](quint64 session) { return Engine::update(session); });
}

QCoro::Task<> SyncTodo::deleteTask()
{
    return runPass(QStringLiteral("delete"), [](quint64 session) { return Engine::remove(session); });
}

void SyncTodo::merge(const QList<PullTodoEntity> &records, qint64 latestSent)
{
    // Merging is left entirely to the engine, which uses the traits above for matching, inserting
    // and updating.
    Engine::merge(records, latestSent);
}

OrderedMap SyncTodo::todoToMapAdd(const Todo &t)
{
    // The keys go out in this order. The add map has no uuid, syncTime or trend; updateFields
    // appends those.
    return OrderedMap{
        {"parentIndexId", t.parentIndexId},
        {"subImages", t.subImages},
        {"todoIndexId", t.todoIndexId},
        {"todoNoticeList", t.todoNoticeList},
        {"categoryIndexId", t.categoryIndexId},
        {"groupIndexId", t.groupIndexId},
        {"title", t.title},
        {"focusLength", t.focusLength},
        {"content", t.content},
        {"dateYear", t.dateYear},
        {"dateMonth", t.dateMonth},
        {"dateDay", t.dateDay},
        {"complete", t.complete},
        {"importantLevel", t.importantLevel},
        {"generateTime", t.generateTime},
        {"completeTime", t.completeTime},
        {"hasSubTodos", t.hasSubTodos},
        {"repeatMode", t.repeatMode},
        {"endMode", t.endMode},
        {"endCount", t.endCount},
        {"number", t.number},
        {"endDateYear", t.endDateYear},
        {"endDateMonth", t.endDateMonth},
        {"endDateDay", t.endDateDay},
        {"festivalMode", t.festivalMode},
        {"lunarMode", t.lunarMode},
        {"timeHour", t.timeHour},
        {"timeMinute", t.timeMinute},
        {"selectedWeeks", t.selectedWeeks},
        {"selectedMonths", t.selectedMonths},
        {"selectedYearsMonth", t.selectedYearsMonth},
        {"selectedYearsDay", t.selectedYearsDay},
        {"selectedYearsMonthLunar", t.selectedYearsMonthLunar},
        {"selectedYearsDayLunar", t.selectedYearsDayLunar},
        {"dateYear2", t.dateYear2},
        {"dateMonth2", t.dateMonth2},
        {"dateDay2", t.dateDay2},
        {"timeHour2", t.timeHour2},
        {"timeMinute2", t.timeMinute2},
        {"workMode", t.workMode},
        {"repeatPeriod", t.repeatPeriod},
        {"isAllDay", t.isAllDay},
        {"isPeriod", t.isPeriod},
        {"isJumpWeekends", t.isJumpWeekends},
        {"version", t.version},
    };
}

// Each macro expands once per field in the remote field list. The first writes into a companion c,
// the second into a row x, each from the remote getter of the same name.
#define KESTU_SYNC_REMOTE_TO_COMP(type, name) c.name = remote.name();
#define KESTU_SYNC_REMOTE_TO_ROW(type, name) x.name = remote.name();

TodosCompanion SyncTodo::remoteToTodosComp(const PullTodoEntity &remote)
{
    TodosCompanion c;
    KESTU_TODO_REMOTE_FIELDS(KESTU_SYNC_REMOTE_TO_COMP)
    c.syncState = remote.syncState();
    return c;
}

Todo SyncTodo::changeTodosCompByPullRemote(const Todo &local, const PullTodoEntity &remote)
{
    Todo x = local;
    // The remote fields overwrite the copy; fields outside that list keep their local values.
    KESTU_TODO_REMOTE_FIELDS(KESTU_SYNC_REMOTE_TO_ROW)
    x.syncState = remote.syncState();
    // Whatever the field list copied, the uuid stays the local row's uuid.
    x.uuid = local.uuid;
    return x;
}

Todo SyncTodo::changeTodosCompByUpdateRemote(const Todo &local, const UpdateTodoEntity &remote)
{
    Todo x = local;
    KESTU_TODO_REMOTE_FIELDS(KESTU_SYNC_REMOTE_TO_ROW)
    x.syncState = 100;
    x.uuid = local.uuid;
    return x;
}
