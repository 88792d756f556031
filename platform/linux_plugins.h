#pragma once
// The Linux halves of the platform plug-ins, in the order the host registers them.
// Each registers itself with the registrar it is given, under its own class name.

#include "engine_api.h"
#include "plugin_interfaces.h"

#include <QObject>
#include <QVariantMap>

#define KESTU_PLUGIN_REGISTRATION(Class)                                                         \
public:                                                                                          \
    static constexpr const char *kRegistrarKey = #Class;                                         \
    static void registerWithRegistrar(PluginRegistrar *registrar)                                \
    {                                                                                            \
        registrar->publish(new Class);                                                           \
    }

class AudioSessionPlugin : public QObject, public AudioSessionInterface {
    Q_OBJECT
    Q_INTERFACES(AudioSessionInterface)
    KESTU_PLUGIN_REGISTRATION(AudioSessionPlugin)
public:
    void configureForPlayback() override {} // Linux mixes every app's sound
};

class ConnectivityPlugin : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
    KESTU_PLUGIN_REGISTRATION(ConnectivityPlugin)
public:
    Reachability reachability() const override;
};

class DeviceInfoPlugin : public QObject, public DeviceInfoInterface {
    Q_OBJECT
    Q_INTERFACES(DeviceInfoInterface)
    KESTU_PLUGIN_REGISTRATION(DeviceInfoPlugin)
public:
    QVariantMap deviceInfo() const override;
};

class LocalNotificationsPlugin : public QObject, public LocalNotificationsInterface {
    Q_OBJECT
    Q_INTERFACES(LocalNotificationsInterface)
    KESTU_PLUGIN_REGISTRATION(LocalNotificationsPlugin)
public:
    bool isSupported() const override { return false; }
};

class AudioPlayerPlugin : public QObject, public AudioPlayerInterface {
    Q_OBJECT
    Q_INTERFACES(AudioPlayerInterface)
    KESTU_PLUGIN_REGISTRATION(AudioPlayerPlugin)
public:
    AudioPlayer *createPlayer() override;
};

class PackageInfoPlugin : public QObject, public PackageInfoInterface {
    Q_OBJECT
    Q_INTERFACES(PackageInfoInterface)
    KESTU_PLUGIN_REGISTRATION(PackageInfoPlugin)
public:
    QString appName() const override { return QStringLiteral("Kestu"); }
    QString packageName() const override { return QStringLiteral("app.kestu.planner.linux"); }
    QString version() const override { return QStringLiteral("2.5.2"); }
    QString buildNumber() const override { return QStringLiteral("25200"); }
};

class PathProviderPlugin : public QObject, public PathProviderInterface {
    Q_OBJECT
    Q_INTERFACES(PathProviderInterface)
    KESTU_PLUGIN_REGISTRATION(PathProviderPlugin)
public:
    QString applicationDataDirectory() const override;
    QString applicationConfigDirectory() const override;
    QString temporaryDirectory() const override;
    QString cacheDirectory() const override;
};

class SharePlugin : public QObject, public ShareInterface {
    Q_OBJECT
    Q_INTERFACES(ShareInterface)
    KESTU_PLUGIN_REGISTRATION(SharePlugin)
public:
    // A desktop has no share sheet: the text goes to the clipboard.
    void shareText(const QString &text) override;
};

class SharedPreferencesPlugin : public QObject, public SharedPreferencesInterface {
    Q_OBJECT
    Q_INTERFACES(SharedPreferencesInterface)
    KESTU_PLUGIN_REGISTRATION(SharedPreferencesPlugin)
public:
    SharedPreferencesPlugin();
    // The store lives in `path` (tests give their own).
    explicit SharedPreferencesPlugin(QString path);
    QVariantMap loadAll(QString *warning) override;
    bool persist(const QVariantMap &values) override;
    QString path() const { return m_path; }

private:
    // The store is never read or written through a symbolic link: it would land in (and
    // take the mode of the store over) a file elsewhere.
    bool refusesLink();
    QString m_path;
    bool m_linkReported = false;
};

class SignInWithApplePlugin : public QObject, public SignInWithAppleInterface {
    Q_OBJECT
    Q_INTERFACES(SignInWithAppleInterface)
    KESTU_PLUGIN_REGISTRATION(SignInWithApplePlugin)
public:
    bool isAvailable() const override { return false; }
};

class SqfliteChannelPlugin : public QObject, public SqliteChannelInterface {
    Q_OBJECT
    Q_INTERFACES(SqliteChannelInterface)
    KESTU_PLUGIN_REGISTRATION(SqfliteChannelPlugin)
public:
    // The planner links SQLite itself; nothing uses this channel on Linux.
    bool isAvailable() const override { return false; }
};

class SqliteLibraryPlugin : public QObject, public SqliteLibraryInterface {
    Q_OBJECT
    Q_INTERFACES(SqliteLibraryInterface)
    KESTU_PLUGIN_REGISTRATION(SqliteLibraryPlugin)
public:
    bool isAvailable() const override { return false; }
};

class UrlLauncherPlugin : public QObject, public UrlLauncherInterface {
    Q_OBJECT
    Q_INTERFACES(UrlLauncherInterface)
    KESTU_PLUGIN_REGISTRATION(UrlLauncherPlugin)
public:
    // http(s): always; another scheme: when the desktop has a handler for it.
    bool canLaunch(const QUrl &url) const override;
    bool launch(const QUrl &url) override;

    // Whether an application handles "x-scheme-handler/<scheme>": a default or added
    // association of the XDG mimeapps.list files, or a desktop file that lists the type.
    static bool hasSchemeHandler(const QString &scheme);
};

class WakelockPlugin : public QObject, public WakelockInterface {
    Q_OBJECT
    Q_INTERFACES(WakelockInterface)
    KESTU_PLUGIN_REGISTRATION(WakelockPlugin)
public:
    ~WakelockPlugin() override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }

private:
    bool m_enabled = false;
    uint m_cookie = 0;
};
