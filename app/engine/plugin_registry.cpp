/*
 * Keeps one process-wide list of published plug-ins in registration order; publish appends even
 * for a repeated key, and clear empties it.
 */
#include "plugin_registry.h"

PluginRegistry &PluginRegistry::instance()
{
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::publish(const QString &key, QObject *plugin)
{
    m_entries.append({key, plugin});
}

void PluginRegistry::clear()
{
    m_entries.clear();
}

QStringList PluginRegistry::keys() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.key;
    return out;
}
