/*
 * Resolves the application's folders, preferring a registered PathProviderInterface plug-in and
 * otherwise falling back to QStandardPaths. The data, config and cache folders pass through
 * ensurePrivate, which creates them with owner-only permissions. The temporary folder is returned
 * as given.
 */
#include "app_paths.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Creates the folder readable by the user alone; one that exists keeps its mode.
QString ensurePrivate(const QString &path)
{
    // An empty path, where no location is known, or an existing folder is returned untouched, so
    // an existing folder keeps its current mode.
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    // mkpath also creates missing parents, but only the last folder gets owner-only permissions.
    // If creation fails, the path is returned anyway.
    if (QDir().mkpath(path))
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
} // namespace

QString AppPaths::dataDir()
{
    if (auto *p = PluginRegistry::get<PathProviderInterface>())
        return ensurePrivate(p->applicationDataDirectory());
    return ensurePrivate(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString AppPaths::configDir()
{
    if (auto *p = PluginRegistry::get<PathProviderInterface>())
        return ensurePrivate(p->applicationConfigDirectory());
    return ensurePrivate(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString AppPaths::tempDir()
{
    // The temporary folder is neither created nor restricted.
    if (auto *p = PluginRegistry::get<PathProviderInterface>())
        return p->temporaryDirectory();
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString AppPaths::cacheDir()
{
    if (auto *p = PluginRegistry::get<PathProviderInterface>())
        return ensurePrivate(p->cacheDirectory());
    return ensurePrivate(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}
