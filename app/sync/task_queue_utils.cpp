/*
 * Keeps every queue of the process in one registry, together with the counter that names the
 * current sync session. addTask wraps a task in an item whose done callback settles the caller's
 * future, removes the head and starts the next item. doTask starts items one at a time, and
 * runHead awaits the task and turns its result or throw into a call to done. Ending a session
 * bumps the counter and has each registered queue drop its waiting items.
 */
#include "task_queue_utils.h"

#include <QPromise>

namespace {
QList<TaskQueueUtils *> &registry()
{
    static QList<TaskQueueUtils *> queues;
    return queues;
}
quint64 &sessionId()
{
    // Starts at 1 and only grows, so an id saved by a task never matches again once end() has run.
    static quint64 id = 1;
    return id;
}
} // namespace

TaskQueueUtils::TaskQueueUtils(QString name) : m_name(std::move(name))
{
    registry().append(this);
}

TaskQueueUtils::~TaskQueueUtils()
{
    *m_alive = false;
    registry().removeOne(this);
}

const QList<TaskQueueUtils *> &TaskQueueUtils::all()
{
    return registry();
}

QFuture<QVariant> TaskQueueUtils::addTask(Run run, const QString &label)
{
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();

    auto item = std::make_shared<TaskItem>();
    item->run = std::move(run);
    std::weak_ptr<bool> alive = m_alive;
    TaskItem *raw = item.get();
    // `raw` identifies this item without the callback owning it, so comparing against the head
    // does not keep the item alive.
    item->done = [this, promise, alive, raw](bool ok, const QVariant &value) {
        if (ok) {
            promise->addResult(value);
        } else {
            promise->setException(std::make_exception_ptr(TaskQueueError(value.toString())));
        }
        promise->finish();
        if (alive.expired())
            return;
        // The head is the running item, unless the queue dropped it meanwhile.
        if (!m_taskList.isEmpty() && m_taskList.first().get() == raw)
            m_taskList.removeFirst();
        m_isRunning = false;
        doTask();
    };
    item->drop = [promise] {
        promise->setException(std::make_exception_ptr(TaskQueueError(QStringLiteral("dropped"))));
        promise->finish();
    };
    m_taskList.append(item);
    ++m_appended[label];
    doTask();
    return future;
}

void TaskQueueUtils::doTask()
{
    // Tasks that end without waiting would otherwise start the next one from inside
    // their own completion, deeper and deeper: the outermost call keeps the loop.
    if (m_draining)
        return;
    m_draining = true;
    // A task that ends without suspending clears m_isRunning inside runHead, so the loop goes on
    // to the next item. A task that suspends leaves m_isRunning set and the loop ends; its later
    // done starts the next item through a fresh doTask call.
    while (!m_isRunning && !m_taskList.isEmpty()) {
        m_isRunning = true;
        runHead(m_taskList.first());
    }
    m_draining = false;
}

QCoro::Task<> TaskQueueUtils::runHead(std::shared_ptr<TaskItem> item)
{
    bool ok = true;
    QVariant value;
    try {
        value = co_await item->run();
    } catch (const std::exception &e) {
        ok = false;
        value = QString::fromUtf8(e.what());
    } catch (...) {
        ok = false;
        value = QStringLiteral("unknown error");
    }
    item->done(ok, value);
}

void TaskQueueUtils::dropWaiting()
{
    // The running item is the head at index 0, so it is skipped and removal starts after it.
    const int keep = m_isRunning ? 1 : 0;
    while (m_taskList.size() > keep) {
        auto item = m_taskList.takeAt(keep);
        item->drop();
    }
}

quint64 SyncSession::current()
{
    return sessionId();
}

void SyncSession::end()
{
    ++sessionId();
    for (TaskQueueUtils *q : registry())
        q->dropWaiting();
}
