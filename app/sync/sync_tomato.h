#pragma once
// Uploads the focus records in one request through one serial queue; it never pulls.
#include "sync/task_queue_utils.h"

#include "db/rows.h"

class SyncTomato {
public:
    static TaskQueueUtils syncTomatoQueue;
    // Appends the upload of the focus records not uploaded yet and returns at once.
    static void startAddTask();
    static QCoro::Task<> add();
    // The JSON text of the "dataList" field.
    static QString dataList(const QList<Tomato> &records);
};
