#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The plug-ins published to the engine, in the order they were registered.
// The planner looks them up by interface: PluginRegistry::get<ConnectivityInterface>().
class PluginRegistry {
public:
    struct Entry {
        QString key;
        QPointer<QObject> plugin;
    };

    static PluginRegistry &instance();

    void publish(const QString &key, QObject *plugin);
    // Forgets every plug-in (tests start each case from a clean registry).
    void clear();
    QStringList keys() const;

    template <class Interface> static Interface *get()
    {
        const auto &entries = instance().m_entries;
        // The last registration of an interface wins, so a test can override one.
        for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
            if (it->plugin)
                if (auto *found = qobject_cast<Interface *>(it->plugin.data()))
                    return found;
        }
        return nullptr;
    }

private:
    QList<Entry> m_entries;
};
