#pragma once
// Keeps the task table in step with the app server through one serial queue. The pull
// announces its start and end with ShowIndicatorEvent and, when it went well, appends the
// add, the update and the delete of the tasks waiting here.
#include "sync/task_queue_utils.h"

#include "db/rows.h"
#include "utils/convert_util.h"

struct PullTodoEntity;
struct UpdateTodoEntity;

class SyncTodo {
    KESTU_SYNC_FAMILY_DECL(syncTodoQueue)

    // Merges pulled records into the task table (latestSent: the last pull time sent).
    static void merge(const QList<PullTodoEntity> &records, qint64 latestSent);

    // Row conversions.
    static OrderedMap todoToMapAdd(const Todo &todo);
    static TodosCompanion remoteToTodosComp(const PullTodoEntity &remote);
    static Todo changeTodosCompByPullRemote(const Todo &local, const PullTodoEntity &remote);
    static Todo changeTodosCompByUpdateRemote(const Todo &local, const UpdateTodoEntity &remote);
};
