#pragma once
// A serial queue of asynchronous tasks: a task starts only when the one before it in the
// same queue has ended, in the order of arrival. The sync keeps one queue per synced kind.
//
// The sync session: each sign-in starts one and sign-out ends it. Ending it drops every
// task still waiting in every queue; a task that is running finds the session over at its
// next wait and writes nothing more.
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

// A task of a queue ended with this error; the text is what the task threw.
class TaskQueueError : public std::runtime_error {
public:
    explicit TaskQueueError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct TaskItem {
    std::function<QCoro::Task<QVariant>()> run;
    std::function<void(bool, const QVariant &)> done;
    std::function<void()> drop; // fails the caller's future of a task that never ran
};

class TaskQueueUtils {
public:
    using Run = std::function<QCoro::Task<QVariant>()>;

    explicit TaskQueueUtils(QString name = QString());
    ~TaskQueueUtils();
    TaskQueueUtils(const TaskQueueUtils &) = delete;
    TaskQueueUtils &operator=(const TaskQueueUtils &) = delete;

    // Appends a task and returns at once. On an idle queue the task starts before this
    // returns (it runs up to its first wait). The future delivers the task's value, or
    // fails with a TaskQueueError holding the text of what the task threw.
    QFuture<QVariant> addTask(Run run, const QString &label = QString());

    bool isRunning() const { return m_isRunning; }
    bool isIdle() const { return !m_isRunning && m_taskList.isEmpty(); }
    int waiting() const { return int(m_taskList.size()) - (m_isRunning ? 1 : 0); }
    const QString &name() const { return m_name; }

    // How many tasks of each label were appended since the start (for diagnostics).
    int appendedCount(const QString &label) const { return m_appended.value(label); }
    void resetCountsForTesting() { m_appended.clear(); }

    // Drops the tasks that wait (the running one goes on); their futures fail.
    void dropWaiting();

    // Every queue of the process.
    static const QList<TaskQueueUtils *> &all();

private:
    void doTask();
    QCoro::Task<> runHead(std::shared_ptr<TaskItem> item);

    QString m_name;
    bool m_isRunning = false;
    bool m_draining = false;
    QList<std::shared_ptr<TaskItem>> m_taskList;
    QHash<QString, int> m_appended;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The sync session. An id that changes when a session ends; the tasks remember the id
// they started under and stop writing once it is no longer the current one.
class SyncSession {
public:
    static quint64 current();
    static bool isCurrent(quint64 id) { return id == current(); }
    // Ends the session: the queues drop what waits, running tasks write nothing more.
    static void end();
};

// Thrown inside a task whose session has ended; the task stops there.
class SessionEndedError : public std::runtime_error {
public:
    SessionEndedError() : std::runtime_error("the sync session has ended") {}
};

// Throws SessionEndedError when `id` is not the current session.
inline void ensureSession(quint64 id)
{
    if (!SyncSession::isCurrent(id))
        throw SessionEndedError();
}

// The member class's declaration.
#define KESTU_SYNC_FAMILY_DECL(queueMember)                                                                          \
public:                                                                                                              \
    static TaskQueueUtils queueMember;                                                                               \
    /* Each appends one task to the queue and returns at once. */                                                    \
    static void startPullTask(bool force = false);                                                                   \
    static void startAddTask();                                                                                      \
    static void startUpdateTask();                                                                                   \
    static void startDeleteTask();                                                                                   \
    /* The tasks. */                                                                                                 \
    static QCoro::Task<> pull(bool force = false);                                                                   \
    static QCoro::Task<> forcePull();                                                                                \
    static QCoro::Task<> add();                                                                                      \
    static QCoro::Task<> update();                                                                                   \
    static QCoro::Task<> deleteTask();
