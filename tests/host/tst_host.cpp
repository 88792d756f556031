#include "app_delegate.h"
#include "engine/engine_view.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "main.h"
#include "main_window.h"
#include "linux_plugins.h"
#include "register_platform_plugins.h"
#include "test_env.h"
#include "utils/secret_store.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList g_keysAtEntry;
int g_entryRuns = 0;

EngineViewHandle *createRecordingView(QWidget *parent)
{
    return new EngineView(parent, [](EngineView *) {
        ++g_entryRuns;
        g_keysAtEntry = PluginRegistry::instance().keys();
    });
}

EngineViewHandle *createRealView(QWidget *parent)
{
    return new EngineView(parent);
}

QJsonObject readPrefs(const QString &configHome)
{
    QFile f(configHome + QStringLiteral("/kestu/shared_preferences.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

class TestHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void registersPluginsInOrderThenRunsEntryOnce();
    void pluginsBelongToTheApplication();
    void windowKeepsItsOwnFrame();
    void windowIsNeverSmallerThanTheView();
    void firstAndSecondStart();
    void missingLibraryStopsWithAMessage();
    void lastWindowClosedQuits();
    void realAudioPlayerCanBeMade();

private:
    QTemporaryDir m_home;
};

void TestHost::initTestCase()
{
    // The real plug-ins use the standard folders: keep them inside the test's own folder.
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (m_home.path() + QStringLiteral("/cache")).toUtf8());
    QCoreApplication::setApplicationName(QStringLiteral("kestu"));
    // The real start talks to nothing but loopback.
    NetworkGuard::install();
    const QString config = m_home.path() + QStringLiteral("/loopback.conf");
    TestEnv::writeLoopbackConfig(config);
    qputenv("KESTU_CONFIG", config.toUtf8());
}

void TestHost::init()
{
    PluginRegistry::instance().clear();
    SpUtil::resetForTesting();
    SecretStore::setInstance(std::make_unique<FileSecretStore>(m_home.path() + QStringLiteral("/secrets.json")));
}

void TestHost::registersPluginsInOrderThenRunsEntryOnce()
{
    g_entryRuns = 0;
    g_keysAtEntry.clear();
    MainWindow window;
    window.awakeFromNib(&createRecordingView);
    // Registration happens inside awakeFromNib; the entry only once control is back on the loop.
    QCOMPARE(g_entryRuns, 0);
    QTRY_COMPARE(g_entryRuns, 1);
    QTest::qWait(50);
    QCOMPARE(g_entryRuns, 1);

    const QStringList expected = {
        "AudioSessionPlugin",    "ConnectivityPlugin",   "DeviceInfoPlugin",    "LocalNotificationsPlugin",
        "AudioPlayerPlugin",     "PackageInfoPlugin",    "PathProviderPlugin",  "SharePlugin",
        "SharedPreferencesPlugin", "SignInWithApplePlugin", "SqfliteChannelPlugin", "SqliteLibraryPlugin",
        "UrlLauncherPlugin",     "WakelockPlugin"};
    QCOMPARE(g_keysAtEntry, expected);
    int count = 0;
    platformPluginKeys(&count);
    QCOMPARE(count, 14);
    QVERIFY(PluginRegistry::get<SharedPreferencesInterface>());
    QVERIFY(PluginRegistry::get<WakelockInterface>());
}

void TestHost::pluginsBelongToTheApplication()
{
    // The engine keeps the plug-ins for the rest of the process: they outlive the window,
    // and the application frees them when it goes.
    QPointer<QObject> wakelock;
    QPointer<QObject> preferences;
    {
        MainWindow window;
        window.awakeFromNib(&createRecordingView);
        wakelock = dynamic_cast<QObject *>(PluginRegistry::get<WakelockInterface>());
        preferences = dynamic_cast<QObject *>(PluginRegistry::get<SharedPreferencesInterface>());
        QVERIFY(wakelock && preferences);
    }
    QVERIFY(wakelock && preferences);
    QCOMPARE(wakelock->parent(), QCoreApplication::instance());
    QCOMPARE(preferences->parent(), QCoreApplication::instance());
}

void TestHost::windowKeepsItsOwnFrame()
{
    MainWindow window;
    const QRect frame = window.geometry();
    QCOMPARE(frame.size(), QSize(1280, 820));
    window.awakeFromNib(&createRecordingView);
    QCOMPARE(window.geometry(), frame);
    QVERIFY(window.centralWidget() == window.engineView()->widget());
}

// The window's least size is what the view needs, beside the menu bar: made as small as
// it goes, it still gives the view all of its least size.
void TestHost::windowIsNeverSmallerThanTheView()
{
    MainWindow window;
    window.awakeFromNib(&createRecordingView);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(400, 500);
    QCoreApplication::processEvents();
    QWidget *view = window.engineView()->widget();
    QCOMPARE(view->minimumSize(), EngineView::kMinimumSize);
    QTRY_VERIFY(window.width() >= EngineView::kMinimumSize.width());
    QCOMPARE(view->size().expandedTo(EngineView::kMinimumSize), view->size());
}

void TestHost::firstAndSecondStart()
{
    const QString configHome = m_home.path() + QStringLiteral("/config");
    QString firstId;
    {
        MainWindow window;
        window.awakeFromNib(&createRealView);
        auto *view = static_cast<EngineView *>(window.engineView());
        QTRY_VERIFY(view->rootView() != nullptr);
        QVERIFY(loadingConfig().configured);
        QCOMPARE(loadingConfig().indicatorSize, 45);
        QTRY_VERIFY(readPrefs(configHome).contains(SpKeys::deviceId));
        firstId = readPrefs(configHome).value(SpKeys::deviceId).toString();
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(firstId)
                    .hasMatch());
        QVERIFY(SpUtil::getData<bool>(SpKeys::agreePrivacy20211011, true));
    }
    // Second start: the same id.
    PluginRegistry::instance().clear();
    SpUtil::resetForTesting();
    {
        MainWindow window;
        window.awakeFromNib(&createRealView);
        auto *view = static_cast<EngineView *>(window.engineView());
        QTRY_VERIFY(view->rootView() != nullptr);
        QCOMPARE(SpUtil::getData(SpKeys::deviceId, "xxx"), firstId);
        QCOMPARE(readPrefs(configHome).value(SpKeys::deviceId).toString(), firstId);
    }
}

void TestHost::missingLibraryStopsWithAMessage()
{
    QTemporaryDir dir;
    const QString copy = dir.path() + QStringLiteral("/kestu");
    QVERIFY(QFile::copy(QStringLiteral(KESTU_BINARY_DIR "/bin/kestu"), copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess process;
    process.start(copy, {});
    QVERIFY(process.waitForFinished(20000));
    QVERIFY(process.exitCode() != 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("libApp.so")), qPrintable(err));
}

void TestHost::lastWindowClosedQuits()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    app->setQuitOnLastWindowClosed(false);
    new AppDelegate(app); // owned by the application, as in kestu
    QVERIFY(app->quitOnLastWindowClosed());
}

void TestHost::realAudioPlayerCanBeMade()
{
    // Qt Multimedia's GStreamer back end crashes while making a player when the base
    // GStreamer elements are missing; the root page makes one at every sign-in.
    AudioPlayerPlugin plugin;
    std::unique_ptr<AudioPlayer> player(plugin.createPlayer());
    QVERIFY(player);
    player->setSource(QUrl(QStringLiteral("qrc:/assets/audios/empty.mp3")));
    player->setLooping(false);
}

QTEST_MAIN(TestHost)
#include "tst_host.moc"
