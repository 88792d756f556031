#include "sync/sync_all.h"

#include "db/app_database.h"
#include "provider/database_provider.h"
#include "provider/user_info_provider.h"
#include "sync/sync_category.h"
#include "sync/sync_tag.h"
#include "sync/sync_todo.h"
#include "sync/sync_todo_tags.h"
#include "sync/sync_tomato.h"
#include "sync/sync_velk.h"
#include "utils/log.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QTimer>

namespace {
// The tables hold nothing the server sent: the next pulls ask for everything.
void forgetLastPullTimes()
{
    for (const QString *key : {&SpKeys::lastPullTimeCategory, &SpKeys::lastPullTimeTodoTags, &SpKeys::lastPullTimeTag,
                               &SpKeys::lastPullTimeTodo, &SpKeys::lastPullTimeVelk})
        if (SpUtil::getData<qint64>(*key, 0) != 0)
            SpUtil::saveData(*key, qint64(0));
}

// The tables hold nothing the server sent: the last pull times go back to 0 with them, and
// a forced full sync starts from the event loop, once the open is done. That sync may fail
// (offline, no answer): every later pull then still asks for everything until one has
// brought the records back. With nobody signed in nothing is asked of the server; the
// first sync after the sign-in asks for everything.
void refillFromTheServer()
{
    forgetLastPullTimes();
    QTimer::singleShot(0, [] {
        if (SpUtil::getData<qint64>(SpKeys::userId, -1) != -1)
            SyncAll::doAllWork(true);
    });
}
} // namespace

void SyncAll::doAllWork(bool force)
{
    // The check the open left runs before the first pull asks for anything: a damaged file
    // is set aside, and the damaged-file hook then starts a forced full sync into the new one.
    try {
        if (!DatabaseProvider::current().database().runPendingCheck())
            return;
    } catch (const db::DbError &e) {
        // The check could not run (no damage found): each write tries it again first.
        Log::d(QStringLiteral("sync: the database check could not run: ") + e.message());
    }
    SyncCategory::startPullTask(force);
    SyncTodoTags::startPullTask(force);
    SyncTag::startPullTask(force);
    SyncTodo::startPullTask(force);
    SyncVelk::startPullTask(force);
    SyncTomato::startAddTask();
}

void SyncAll::installHooks()
{
    LogoutHooks &hooks = LogoutHooks::instance();
    hooks.endSyncSession = [] { SyncSession::end(); };
    hooks.deleteAll = [] { return DatabaseProvider::current().deleteAll(); };
    // A rebuild, or a file the open made anew (none was there, or an empty one), runs
    // inside the first statement: the sync starts after it.
    db::AppDatabase::setForcedSyncHook([] { refillFromTheServer(); });
    // A damaged file was set aside: the new one holds nothing either, so the same holds.
    // And as at sign-out, the session ends first: an answer still under way belongs to the
    // old file, and what it would conclude there (a row gone, so "deleted here"; a pull
    // time) is wrong for the new one. The refill starts from the event loop, in the new
    // session.
    db::AppDatabase::setDamagedFileHook([] {
        SyncSession::end();
        refillFromTheServer();
    });
}

bool SyncAll::isIdle()
{
    for (const TaskQueueUtils *q : TaskQueueUtils::all())
        if (!q->isIdle())
            return false;
    return true;
}
