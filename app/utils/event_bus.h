#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The app-wide bus for small signals between screens. fire() only queues the event;
// listeners run later on the event loop, in the order the events were fired, and each
// event reaches the listeners that were subscribed when it was fired. A subscription
// ends with its owner or when it is cancelled.
class EventBus : public QObject {
    Q_OBJECT
public:
    class Subscription {
    public:
        Subscription() = default;
        void cancel();
        bool isActive() const;

    private:
        friend class EventBus;
        std::weak_ptr<bool> m_alive;
    };

    static EventBus &instance();

    template <class E> Subscription on(QObject *owner, std::function<void(const E &)> listener)
    {
        return subscribe(std::type_index(typeid(E)), owner,
                         [listener = std::move(listener)](const void *event) {
                             listener(*static_cast<const E *>(event));
                         });
    }

    template <class E> void fire(const E &event)
    {
        auto shared = std::make_shared<E>(event);
        post(std::type_index(typeid(E)), std::shared_ptr<const void>(shared, shared.get()));
    }

private:
    struct Listener {
        QPointer<QObject> owner;
        std::shared_ptr<bool> alive;
        std::function<void(const void *)> call;
    };

    Subscription subscribe(std::type_index type, QObject *owner, std::function<void(const void *)> call);
    void post(std::type_index type, std::shared_ptr<const void> event);

    std::unordered_map<std::type_index, std::vector<std::shared_ptr<Listener>>> m_listeners;
};

// The one bus.
inline EventBus &eventBus()
{
    return EventBus::instance();
}
