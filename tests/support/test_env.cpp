/*
 * Implements the per-test environment and the network guard declared beside it. The constructor
 * installs the guard and makes data, config, tmp and cache folders under a fresh temporary
 * directory. It resets the plug-in registry, settings store, clocks and secret store, publishes a
 * path provider over those folders, then writes a loopback config and reloads it. The destructor
 * undoes the global parts, while plug-ins published through publishOwned stay owned here and the
 * registry only refers to them.
 */
#include "test_env.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "linux_plugins.h"
#include "utils/clock.h"
#include "utils/secret_store.h"
#include "utils/sp_util.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QTextStream>
#include <QTest>

namespace {

class TestPathProvider : public QObject, public PathProviderInterface {
    Q_OBJECT
    Q_INTERFACES(PathProviderInterface)
public:
    explicit TestPathProvider(QString root) : m_root(std::move(root)) {}
    QString applicationDataDirectory() const override { return m_root + QStringLiteral("/data"); }
    QString applicationConfigDirectory() const override { return m_root + QStringLiteral("/config"); }
    QString temporaryDirectory() const override { return m_root + QStringLiteral("/tmp"); }
    QString cacheDirectory() const override { return m_root + QStringLiteral("/cache"); }

private:
    QString m_root;
};

// Handler shared by every guard lookup; empty means the default of stopping the program. It is
// read and written only under guardMutex(), because proxy queries may run on network threads.
NetworkGuard::Handler &guardHandler()
{
    static NetworkGuard::Handler handler;
    return handler;
}

QMutex &guardMutex()
{
    static QMutex mutex;
    return mutex;
}

class LoopbackOnlyProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        // A listening server has no peer; a URL without a host (a file) goes nowhere.
        if (query.queryType() == QNetworkProxyQuery::TcpServer || host.isEmpty()
            || host == QLatin1String("127.0.0.1"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        // Copied under the lock and called outside it, so a handler may itself call
        // setViolationHandler without deadlocking on the non-recursive mutex.
        NetworkGuard::Handler handler;
        {
            QMutexLocker lock(&guardMutex());
            handler = guardHandler();
        }
        if (handler)
            handler(host);
        else
            qFatal("NetworkGuard: a connection to %s was stopped: tests talk only to 127.0.0.1",
                   qPrintable(host));
        // Port 9 on loopback: refused at once, and the name is never looked up.
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9)};
    }
};

} // namespace

void TestEnv::writeLoopbackConfig(const QString &path)
{
    const QString base = TestEnv::loopbackBase();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("could not write the test configuration");
    QTextStream out(&file);
    out << "[server]\nbaseUrl=" << base << "\n"
        << "[storage]\navatarPublicBase=" << base << "/avatar/\nsubImagePublicBase=" << base << "/subimage/\n"
        << "[web]\nproductPageUrl=" << base << "/\nuserAgreementUrl=" << base << "/agreement.html\n"
        << "privacyPolicyUrl=" << base << "/privacy.html\n"
        << "[app]\ndefaultAvatar=" << base << "/avatar/default.png\n";
}

void NetworkGuard::install()
{
    // A plain static flag means only the first call sets the factory; later calls, including the
    // one from each new TestEnv, do nothing.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnlyProxyFactory); // owned by Qt
}

void NetworkGuard::setViolationHandler(Handler handler)
{
    QMutexLocker lock(&guardMutex());
    guardHandler() = std::move(handler);
}

QString TestEnv::loopbackBase()
{
    return QStringLiteral("https://127.0.0.1:9");
}

TestEnv::TestEnv() : m_dir(std::make_unique<QTemporaryDir>())
{
    NetworkGuard::install();
    // The four names match the folders TestPathProvider hands out, so each directory it reports
    // already exists.
    for (const char *sub : {"data", "config", "tmp", "cache"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(sub));
    // Clearing the registry first drops plug-ins a previous environment may have left, before this
    // one publishes its own.
    PluginRegistry::instance().clear();
    SpUtil::resetForTesting();
    Clock::setNowForTesting({});
    Clock::setElapsedForTesting({});
    SecretStore::setInstance(std::make_unique<FileSecretStore>(configDir() + QStringLiteral("/secrets.json")));
    publishOwned(QStringLiteral("TestPathProvider"), new TestPathProvider(m_dir->path()));
    writeLoopbackConfig(configDir() + QStringLiteral("/kestu.conf"));
    MyConfig::reload();
}

TestEnv::~TestEnv()
{
    SpUtil::resetForTesting();
    PluginRegistry::instance().clear();
    SecretStore::setInstance(nullptr);
    Clock::setNowForTesting({});
    Clock::setElapsedForTesting({});
    // Destroying the plug-ins last keeps the registry from holding pointers to deleted objects in
    // between.
    m_plugins.clear(); // after the registry has forgotten them
}

void TestEnv::publishOwned(const QString &key, QObject *plugin)
{
    m_plugins.emplace_back(plugin);
    PluginRegistry::instance().publish(key, plugin);
}

QString TestEnv::configDir() const
{
    return m_dir->path() + QStringLiteral("/config");
}

QString TestEnv::dataDir() const
{
    return m_dir->path() + QStringLiteral("/data");
}

QString TestEnv::prefsPath() const
{
    return configDir() + QStringLiteral("/shared_preferences.json");
}

void TestEnv::registerBasicPlugins()
{
    publishOwned(QStringLiteral("ConnectivityPlugin"), new ConnectivityPlugin);
    publishOwned(QStringLiteral("SharedPreferencesPlugin"), new SharedPreferencesPlugin(prefsPath()));
}

void TestEnv::loadSettings()
{
    auto future = SpUtil::getInstance();
    // Waits up to 5000 ms for the settings store's future, processing events meanwhile; on timeout
    // the test program stops.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000))
        qFatal("the settings store did not load");
}

#include "test_env.moc"
