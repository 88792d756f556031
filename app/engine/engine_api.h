#pragma once
// What the host program sees of the engine inside libApp.so. The host resolves one
// C symbol, kestu_engine_view_create, and talks to the view through these classes.

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    // Hands the plug-in object to the engine, which keeps it for the rest of the process.
    virtual void publish(QObject *plugin) = 0;
};

class EngineViewHandle {
public:
    virtual ~EngineViewHandle() = default;
    virtual QWidget *widget() = 0;
    // A registrar for the plug-in whose native class name is `key`.
    virtual PluginRegistrar *registrarForPlugin(const QString &key) = 0;
    // The command line of a later start of the program (its name first), which handed it to
    // this running one: its link opens here.
    virtual void openLink(const QStringList &arguments) = 0;
};

// Creates the engine's view. The view runs the library's `main` once, on the event
// loop, after the caller has returned: plug-ins registered right after creation are
// all in place before it runs.
using EngineViewCreateFn = EngineViewHandle *(*)(QWidget *parent);
inline constexpr const char *kEngineViewCreateSymbol = "kestu_engine_view_create";
