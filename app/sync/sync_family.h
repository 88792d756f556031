#pragma once
// What the four members of the family (lists, tags, task-tag links, Velk entries) have in
// common: the start operations that append one task to the member's queue, and the pull
// that runs the member's add, update and delete itself before it ends.
#include "sync/sync_engine.h"

#include <QVariant>

namespace sync_support {

// A task of a queue: the sync task, with no value.
inline QCoro::Task<QVariant> asQueueTask(QCoro::Task<> task)
{
    co_await task;
    co_return QVariant();
}

// A row as the change set that inserts it again (every field but the row id).
#define KESTU_SYNC_ROW_TO_COMPANION(type, name, column) c.name = row.name;

template <class K> QCoro::Task<> familyPull(bool force)
{
    const quint64 session = SyncSession::current();
    const auto pulledAt = SyncEngine<K>::pullMark();
    const auto result = co_await SyncEngine<K>::pullAndMerge(force, session);
    if (result != SyncEngine<K>::PullResult::Merged)
        co_return;
    // A kind with a rule across its rows restores it over what the pull brought, before
    // the uploads run (so that what yields is never sent, or its deletion goes with them).
    if constexpr (requires { K::afterMerge(provider()); })
        K::afterMerge(provider());
    if constexpr (requires { K::upload(session, pulledAt); }) {
        co_await K::upload(session, pulledAt);
    } else {
        co_await SyncEngine<K>::add(session, pulledAt);
        co_await SyncEngine<K>::update(session);
        co_await SyncEngine<K>::remove(session, pulledAt);
    }
}

// What a local write of the kind starts: the kind's one upload of every waiting change,
// in its own order, when it has one; else the pass of the write.
template <class K> QCoro::Task<> familyUpload(QCoro::Task<> (*pass)())
{
    if constexpr (requires { K::upload(quint64(), typename SyncEngine<K>::PulledAt()); })
        co_await K::upload(SyncSession::current(), typename SyncEngine<K>::PulledAt());
    else
        co_await pass();
}

} // namespace sync_support

// The member class's operations, given its traits and its queue.
#define KESTU_SYNC_FAMILY_IMPL(Class, Traits, queueMember)                                                            \
    TaskQueueUtils Class::queueMember(QStringLiteral(#Class));                                                       \
    void Class::startPullTask(bool force)                                                                            \
    {                                                                                                                \
        queueMember.addTask([force] { return sync_support::asQueueTask(pull(force)); }, QStringLiteral("pull"));   \
    }                                                                                                                \
    void Class::startAddTask()                                                                                       \
    {                                                                                                                \
        queueMember.addTask([] { return sync_support::asQueueTask(sync_support::familyUpload<Traits>(&add)); },      \
                            QStringLiteral("add"));                                                                  \
    }                                                                                                                \
    void Class::startUpdateTask()                                                                                    \
    {                                                                                                                \
        queueMember.addTask([] { return sync_support::asQueueTask(sync_support::familyUpload<Traits>(&update)); },   \
                            QStringLiteral("update"));                                                               \
    }                                                                                                                \
    void Class::startDeleteTask()                                                                                    \
    {                                                                                                                \
        queueMember.addTask([] { return sync_support::asQueueTask(sync_support::familyUpload<Traits>(&deleteTask)); },\
                            QStringLiteral("delete"));                                                               \
    }                                                                                                                \
    QCoro::Task<> Class::pull(bool force) { return sync_support::familyPull<Traits>(force); }                        \
    QCoro::Task<> Class::forcePull() { return pull(true); }                                                          \
    QCoro::Task<> Class::add() { return SyncEngine<Traits>::add(SyncSession::current()); }                           \
    QCoro::Task<> Class::update() { return SyncEngine<Traits>::update(SyncSession::current()); }                     \
    QCoro::Task<> Class::deleteTask() { return SyncEngine<Traits>::remove(SyncSession::current()); }

