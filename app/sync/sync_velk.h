#pragma once
// Keeps the Velk entries of the local database in step with the app server, through one serial
// queue: the pull merges what changed elsewhere and then runs the add, the update and
// the delete of the rows waiting here.
#include "sync/task_queue_utils.h"

class SyncVelk {
    KESTU_SYNC_FAMILY_DECL(syncVelkQueue)
};
