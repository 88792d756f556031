/*
 * Keeps, per event type, a list of listeners, each with a guarded owner and a shared alive flag,
 * of which a Subscription holds only a weak reference. post copies the type's list and queues one
 * call on the bus that delivers the event to each copied listener still alive with an owner.
 * Cancelled or ownerless listeners are pruned only when a listener of the same type subscribes.
 */
#include "event_bus.h"

#include <QMetaObject>

EventBus &EventBus::instance()
{
    // Allocated once and never deleted.
    static EventBus *bus = new EventBus;
    return *bus;
}

void EventBus::Subscription::cancel()
{
    // Cancelling after the listener was pruned does nothing, since the weak pointer no longer
    // locks.
    if (auto alive = m_alive.lock())
        *alive = false;
}

bool EventBus::Subscription::isActive() const
{
    auto alive = m_alive.lock();
    return alive && *alive;
}

EventBus::Subscription EventBus::subscribe(std::type_index type, QObject *owner,
                                           std::function<void(const void *)> call)
{
    auto listener = std::make_shared<Listener>();
    listener->owner = owner;
    listener->alive = std::make_shared<bool>(true);
    listener->call = std::move(call);
    auto &list = m_listeners[type];
    // Drop the listeners whose owner or subscription has gone.
    std::erase_if(list, [](const auto &l) { return !*l->alive || !l->owner; });
    list.push_back(listener);
    Subscription sub;
    sub.m_alive = listener->alive;
    return sub;
}

void EventBus::post(std::type_index type, std::shared_ptr<const void> event)
{
    std::vector<std::shared_ptr<Listener>> targets;
    // The copy is the snapshot: listeners added later miss this event, while ones cancelled before
    // delivery are skipped below.
    if (auto it = m_listeners.find(type); it != m_listeners.end())
        targets = it->second;
    if (targets.empty())
        return;
    QMetaObject::invokeMethod(
        this,
        [targets = std::move(targets), event = std::move(event)] {
            for (const auto &l : targets) {
                if (*l->alive && l->owner)
                    l->call(event.get());
            }
        },
        Qt::QueuedConnection);
}
