#pragma once
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// Keeps a test program's connections on 127.0.0.1. Every connection of the process (each
// QNetworkAccessManager, each socket) asks the application's proxy factory before any name
// is looked up; the guard answers "no proxy" for 127.0.0.1 and, for any other host, reports
// the host and sends the connection to a proxy on a loopback port where nothing listens, so
// it fails without a DNS look-up. (Qt WebEngine has a network stack of its own.)
class NetworkGuard {
public:
    // Installed by TestEnv; safe to call again.
    static void install();
    // Called with the host of each stopped connection, possibly on a network thread. The
    // default stops the test program with the host named.
    using Handler = std::function<void(const QString &host)>;
    static void setViolationHandler(Handler handler); // empty: the default
};

// A clean world for one test: private config and data folders, an empty plug-in
// registry, no settings store loaded, the secret store in a private file and the
// system clock, and a kestu.conf that points every configured address at loopback.
// Create it in initTestCase() or init().
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    QString configDir() const;
    QString dataDir() const;
    QString prefsPath() const;
    // Where every configured address of a test points unless the test starts the stand-in:
    // loopback, on a port nothing listens to, so no name is ever looked up.
    static QString loopbackBase();
    // Writes a kestu.conf that points every configured address at loopbackBase().
    static void writeLoopbackConfig(const QString &path);

    // Registers the real Linux preferences, directories and connectivity plug-ins
    // over the private folders, then loads the settings store.
    void registerBasicPlugins();
    void loadSettings();

private:
    // Publishes a plug-in this environment owns: it goes with the environment.
    void publishOwned(const QString &key, QObject *plugin);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<QObject>> m_plugins;
};
