#pragma once
// The interfaces through which the planner reaches the platform. The host program
// registers one implementation of each (its Linux halves live in platform/); tests
// register fakes. Every interface is looked up by its IID, so lookups work across
// the boundary between kestu and libApp.so.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

// 1. Audio session: how the app's audio mixes with other apps. Nothing to do on Linux.
class AudioSessionInterface {
public:
    virtual ~AudioSessionInterface() = default;
    virtual void configureForPlayback() = 0;
};

// 2. Network reachability.
class ConnectivityInterface {
public:
    enum class Reachability { Unknown, Disconnected, Wifi, Ethernet, Mobile, Other };
    virtual ~ConnectivityInterface() = default;
    virtual Reachability reachability() const = 0;
};

// 3. Device information (brand, model, system version and the like).
class DeviceInfoInterface {
public:
    virtual ~DeviceInfoInterface() = default;
    virtual QVariantMap deviceInfo() const = 0;
};

// 4. Local notifications. Registered, never called by the planner.
class LocalNotificationsInterface {
public:
    virtual ~LocalNotificationsInterface() = default;
    virtual bool isSupported() const = 0;
};

// 5. Audio playback of asset files.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    virtual void setSource(const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;
    virtual void setLooping(bool looping) = 0;
    virtual bool isPlaying() const = 0;
};

class AudioPlayerInterface {
public:
    virtual ~AudioPlayerInterface() = default;
    // The caller owns the player and deletes it to release it.
    virtual AudioPlayer *createPlayer() = 0;
};

// 6. Application information.
class PackageInfoInterface {
public:
    virtual ~PackageInfoInterface() = default;
    virtual QString appName() const = 0;
    virtual QString packageName() const = 0;
    virtual QString version() const = 0;
    virtual QString buildNumber() const = 0;
};

// 7. Standard directories.
class PathProviderInterface {
public:
    virtual ~PathProviderInterface() = default;
    virtual QString applicationDataDirectory() const = 0;   // private data of the app
    virtual QString applicationConfigDirectory() const = 0; // settings and secrets
    virtual QString temporaryDirectory() const = 0;
    virtual QString cacheDirectory() const = 0;
};

// 8. Share sheet.
class ShareInterface {
public:
    virtual ~ShareInterface() = default;
    virtual void shareText(const QString &text) = 0;
};

// 9. Preferences store: a flat map of text, integer and boolean values.
class SharedPreferencesInterface {
public:
    virtual ~SharedPreferencesInterface() = default;
    // Reads the whole store. A store that cannot be read is set aside by the
    // implementation, which reports that in *warning and answers an empty map.
    virtual QVariantMap loadAll(QString *warning) = 0;
    // Persists the whole map atomically; false when it could not be written.
    virtual bool persist(const QVariantMap &values) = 0;
};

// 10. Sign in with Apple.
class SignInWithAppleInterface {
public:
    virtual ~SignInWithAppleInterface() = default;
    virtual bool isAvailable() const = 0;
};

// 11. SQLite over a message channel (used by the picture cache on other platforms).
class SqliteChannelInterface {
public:
    virtual ~SqliteChannelInterface() = default;
    virtual bool isAvailable() const = 0;
};

// 12. SQLite library provider.
class SqliteLibraryInterface {
public:
    virtual ~SqliteLibraryInterface() = default;
    virtual bool isAvailable() const = 0;
};

// 13. URL launcher.
class UrlLauncherInterface {
public:
    virtual ~UrlLauncherInterface() = default;
    virtual bool canLaunch(const QUrl &url) const = 0;
    virtual bool launch(const QUrl &url) = 0;
};

// 14. Keep the screen awake.
class WakelockInterface {
public:
    virtual ~WakelockInterface() = default;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

#define KESTU_IID(name) "app.kestu.platform." #name "/1"
Q_DECLARE_INTERFACE(AudioSessionInterface, KESTU_IID(AudioSession))
Q_DECLARE_INTERFACE(ConnectivityInterface, KESTU_IID(Connectivity))
Q_DECLARE_INTERFACE(DeviceInfoInterface, KESTU_IID(DeviceInfo))
Q_DECLARE_INTERFACE(LocalNotificationsInterface, KESTU_IID(LocalNotifications))
Q_DECLARE_INTERFACE(AudioPlayerInterface, KESTU_IID(AudioPlayer))
Q_DECLARE_INTERFACE(PackageInfoInterface, KESTU_IID(PackageInfo))
Q_DECLARE_INTERFACE(PathProviderInterface, KESTU_IID(PathProvider))
Q_DECLARE_INTERFACE(ShareInterface, KESTU_IID(Share))
Q_DECLARE_INTERFACE(SharedPreferencesInterface, KESTU_IID(SharedPreferences))
Q_DECLARE_INTERFACE(SignInWithAppleInterface, KESTU_IID(SignInWithApple))
Q_DECLARE_INTERFACE(SqliteChannelInterface, KESTU_IID(SqliteChannel))
Q_DECLARE_INTERFACE(SqliteLibraryInterface, KESTU_IID(SqliteLibrary))
Q_DECLARE_INTERFACE(UrlLauncherInterface, KESTU_IID(UrlLauncher))
Q_DECLARE_INTERFACE(WakelockInterface, KESTU_IID(Wakelock))
