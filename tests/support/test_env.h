#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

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

    // Registers the real Linux preferences, directories and connectivity plug-ins
    // over the private folders, then loads the settings store.
    void registerBasicPlugins();
    void loadSettings();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};
