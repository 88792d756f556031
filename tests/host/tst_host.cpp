#include "app_delegate.h"
#include "db/app_database.h"
#include "db/todos_dao.h"
#include "host_style.h"
#include "engine/engine_view.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "main.h"
#include "main_window.h"
#include "linux_plugins.h"
#include "register_platform_plugins.h"
#include "single_instance.h"
#include "test_env.h"
#include "utils/launch_link.h"
#include "utils/secret_store.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sqlite3.h>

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

// The built planner, started on private folders: offscreen, loopback only, no session bus,
// its debug lines on. What it writes to its error output is gathered in `output`.
class Planner {
public:
    // `extra` is added to the environment; `ignored` is a signal that the planner finds
    // ignored when it starts (as under nohup).
    Planner(const QString &root, QStringList arguments = {}, const QProcessEnvironment &extra = {}, int ignored = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("KESTU_CONFIG"), root + QStringLiteral("/loopback.conf"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestu.debug=true"));
        env.insert(extra);
        m_process.setProcessEnvironment(env);
        // The ending signals as a desktop sends them, whatever this test's runner ignores.
        m_process.setChildProcessModifier([ignored] {
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
                ::sigaction(signalNumber, &byDefault, nullptr);
            if (ignored) {
                struct sigaction ignore {};
                ignore.sa_handler = SIG_IGN;
                ::sigaction(ignored, &ignore, nullptr);
            }
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_output += QString::fromUtf8(m_process.readAllStandardError()); });
        m_process.start(QStringLiteral(KESTU_BINARY_DIR "/bin/kestu"), arguments);
        m_process.waitForStarted(10000);
    }
    ~Planner()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    QProcess &process() { return m_process; }
    const QString &output() const { return m_output; }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QString m_output; // outlives the process, which may still report while it goes
    QProcess m_process;
};

// Folders for planners started as programs, with a signed-in user whose onboarding is done,
// so that the root page shows.
void preparePlannerFolders(const QString &root)
{
    for (const char *dir : {"config/kestu", "data", "cache", "runtime"})
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + QString::fromLatin1(dir)));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TestEnv::writeLoopbackConfig(root + QStringLiteral("/loopback.conf"));
    QJsonObject prefs;
    for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                               SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
        prefs.insert(key, true);
    prefs.insert(SpKeys::userId, 7);
    QFile file(root + QStringLiteral("/config/kestu/shared_preferences.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(prefs).toJson());
}

// The database file db.sqlite in `dataDir` (made when missing), holding one task `key` with
// the title "report" and the notes "draft", dated `date` when it is given. Its path.
QString plannerFileWithTask(const QString &dataDir, const QString &key, const QDate &date = {})
{
    QDir().mkpath(dataDir);
    const QString file = dataDir + QStringLiteral("/db.sqlite");
    db::AppDatabase made(file);
    TodosCompanion c;
    c.todoIndexId = key;
    c.title = QStringLiteral("report");
    c.content = QStringLiteral("draft");
    if (date.isValid()) {
        c.dateYear = date.year();
        c.dateMonth = date.month();
        c.dateDay = date.day();
    }
    TodosDao(&made).insertTodo(c);
    made.close();
    return file;
}

// Runs `sql` on the database file from a connection of its own (beside the planner's).
bool execIn(const QString &file, const char *sql)
{
    sqlite3 *h = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_busy_timeout(h, 10000) == SQLITE_OK;
    ok = ok && sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// What the database file holds of the task `key`.
struct StoredTask {
    QString title;
    QString notes;
    qint64 version = -1;
    int syncState = -2;
};

StoredTask storedTask(const QString &file, const QString &key)
{
    StoredTask task;
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        const QByteArray k = key.toUtf8();
        if (sqlite3_prepare_v2(h, "SELECT title, content, version, sync_state FROM todos WHERE todo_index_id = ?", -1,
                               &st, nullptr)
                == SQLITE_OK
            && sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            task.title = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            task.notes = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
            task.version = sqlite3_column_int64(st, 2);
            task.syncState = sqlite3_column_int(st, 3);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return task;
}

// Stores `text` as the title (or the notes) of the task `key` from a connection of its own,
// as the sync stores a newer record pulled from another computer: one version up, nothing
// left to upload.
bool storeAsPulled(const QString &file, const QString &key, bool notes, const QString &text)
{
    sqlite3 *h = nullptr;
    sqlite3_stmt *st = nullptr;
    const QByteArray t = text.toUtf8();
    const QByteArray k = key.toUtf8();
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_busy_timeout(h, 10000) == SQLITE_OK;
    ok = ok
        && sqlite3_prepare_v2(h,
                              notes ? "UPDATE todos SET content = ?, version = version + 1, sync_state = 100 "
                                      "WHERE todo_index_id = ?"
                                    : "UPDATE todos SET title = ?, version = version + 1, sync_state = 100 "
                                      "WHERE todo_index_id = ?",
                              -1, &st, nullptr)
            == SQLITE_OK;
    ok = ok && sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_bind_text(st, 2, k.constData(), int(k.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(h) == 1;
    sqlite3_finalize(st);
    sqlite3_close(h);
    return ok;
}

// What the planner's data folder holds beside db.sqlite (its log, its index, the lock, ...).
QStringList besideTheFile(const QString &dataDir)
{
    QStringList names =
        QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.removeOne(QStringLiteral("db.sqlite"));
    return names;
}

const QString kStarted = QStringLiteral("kestu started");
const QString kTimetable = QStringLiteral("link: the class timetable");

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
    void secondStartHandsItsLinkOver();
    void lockOfADeadPlannerIsTakenOver();
    void lockNamingThisProcessIsTakenOver();
    void handedOverStartRaisesTheWindow();
    void endingSignalEndsAsQuitDoes_data();
    void endingSignalEndsAsQuitDoes();
    void endingSignalWhileItStarts_data();
    void endingSignalWhileItStarts();
    void signalIgnoredAtTheStartStaysIgnored();
    void styleIconsAreThePlatformStyles_data();
    void styleIconsAreThePlatformStyles();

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

void TestHost::secondStartHandsItsLinkOver()
{
    QTemporaryDir root;
    preparePlannerFolders(root.path());
    const QString dataDir = root.path() + QStringLiteral("/data/kestu");
    Planner first(root.path());
    QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(kStarted) || !first.running(), 30000);
    QVERIFY2(first.running(), qPrintable(first.output()));
    QVERIFY(!first.output().contains(kTimetable));
    // The lock and the socket beside it, which only the user can reach.
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath(dataDir)));
    const QFileInfo socket(SingleInstance::socketPath(dataDir));
    QCOMPARE(socket.absolutePath(), dataDir);
    QVERIFY(socket.exists());
    QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(dataDir).permissions() & (QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());

    // A second start with the link ends at once; the first opens the timetable.
    Planner second(root.path(), {QStringLiteral("kestu://classtable")});
    QVERIFY(second.process().waitForFinished(20000));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY2(!second.output().contains(kStarted), qPrintable(second.output()));
    QTRY_VERIFY_WITH_TIMEOUT(first.output().contains(kTimetable), 20000);
    QVERIFY(first.running());

    // A start without a link only hands over too.
    Planner third(root.path());
    QVERIFY(third.process().waitForFinished(20000));
    QCOMPARE(third.process().exitCode(), 0);
    QVERIFY(!third.output().contains(kStarted));
    QVERIFY(first.running());
}

void TestHost::lockOfADeadPlannerIsTakenOver()
{
    QTemporaryDir root;
    preparePlannerFolders(root.path());
    const QString dataDir = root.path() + QStringLiteral("/data/kestu");
    {
        Planner dead(root.path());
        QTRY_VERIFY_WITH_TIMEOUT(dead.output().contains(kStarted) || !dead.running(), 30000);
        QVERIFY2(dead.running(), qPrintable(dead.output()));
        dead.process().kill(); // no chance to clean up
        QVERIFY(dead.process().waitForFinished(10000));
    }
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath(dataDir)));
    QVERIFY(QFileInfo::exists(SingleInstance::socketPath(dataDir)));

    // The next start takes the lock over and runs the planner; it is the one that a later
    // start hands its link to.
    Planner next(root.path());
    QTRY_VERIFY_WITH_TIMEOUT(next.output().contains(kStarted) || !next.running(), 30000);
    QVERIFY2(next.running(), qPrintable(next.output()));
    Planner later(root.path(), {QStringLiteral("kestu://classtable")});
    QVERIFY(later.process().waitForFinished(20000));
    QCOMPARE(later.process().exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(next.output().contains(kTimetable), 20000);
}

void TestHost::lockNamingThisProcessIsTakenOver()
{
    // A planner that died left its lock, and this start got its process id (a container gives
    // every start the same small id): the lock names this very process and this program.
    QTemporaryDir dir;
    const QString path = SingleInstance::lockPath(dir.path());
    {
        QLockFile left(path);
        QVERIFY(left.tryLock(0));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        left.unlock();
        QVERIFY(lines.size() >= 3);
        lines[1] = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n'));
    }
    qint64 pid = 0;
    QString host, app;
    QLockFile probe(path);
    QVERIFY(probe.getLockInfo(&pid, &host, &app));
    QCOMPARE(pid, QCoreApplication::applicationPid());
    probe.setStaleLockTime(0);
    QVERIFY(!probe.tryLock(0)); // Qt itself takes it for the lock of a live planner

    SingleInstance planner(dir.path());
    QCOMPARE(planner.start({QStringLiteral("kestu")}, 500), SingleInstance::Role::First);
    QVERIFY2(planner.errorString().isEmpty(), qPrintable(planner.errorString()));
    QVERIFY(QFileInfo::exists(SingleInstance::socketPath(dir.path())));
    // The lock this process now holds is not stale to it.
    SingleInstance again(dir.path());
    QVERIFY(again.start({QStringLiteral("kestu")}, 300) != SingleInstance::Role::First);
}

void TestHost::handedOverStartRaisesTheWindow()
{
    // The window comes back from the task bar, and the link waits for the root page when
    // there is none yet.
    LaunchLink::setForTesting(std::nullopt);
    (void)LaunchLink::take(); // this process's own link is taken
    MainWindow window;
    window.awakeFromNib(&createRecordingView);
    window.showMinimized();
    QTRY_VERIFY(window.isMinimized());
    window.handOver({QStringLiteral("kestu"), QStringLiteral("kestu://classtable")});
    QTRY_VERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QCOMPARE(LaunchLink::take(), QUrl(QStringLiteral("kestu://classtable")));
    QVERIFY(LaunchLink::take().isEmpty());
    LaunchLink::setForTesting(std::nullopt);
}

// The desktop's log-out or shut-down (SIGTERM), a closed terminal (SIGHUP) and Ctrl+C
// (SIGINT) end the planner as Ctrl+Q does: exit code 0, the title typed while the disk
// refused it stored, the database's log written back into the file, the lock given back.
// A title or notes still in its focused field when the planner ends (by SIGTERM or by
// Ctrl+Q typed into the window) is stored at the end as well, where the stored field still
// holds what it was typed over: the focus that the closing window takes from the field is
// no leaving of it, so a newer text pulled from another computer meanwhile stays, with its
// version and nothing to upload.
void TestHost::endingSignalEndsAsQuitDoes_data()
{
    QTest::addColumn<int>("signalNumber"); // 0: Ctrl+Q, typed into the window
    QTest::addColumn<int>("second");       // sent once the planner has begun to end (0: none)
    QTest::addColumn<bool>("notes");       // typed into the notes, else into the title
    QTest::addColumn<bool>("focused");     // the field keeps the focus until the end
    QTest::addColumn<bool>("newer");       // a newer text pulled once the disk is freed
    QTest::newRow("SIGTERM") << int(SIGTERM) << 0 << false << false << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 0 << false << false << false;
    QTest::newRow("SIGINT") << int(SIGINT) << 0 << false << false << false;
    QTest::newRow("SIGTERM, then SIGINT while it ends") << int(SIGTERM) << int(SIGINT) << false << false << false;
    for (const bool notes : {false, true}) {
        for (const int signalNumber : {int(SIGTERM), 0}) {
            for (const bool newer : {false, true}) {
                const QString row = QStringLiteral("%1 focused, %2%3")
                                        .arg(notes ? QStringLiteral("notes") : QStringLiteral("title"),
                                             signalNumber ? QStringLiteral("SIGTERM") : QStringLiteral("Ctrl+Q"),
                                             newer ? (notes ? QStringLiteral(", newer notes pulled")
                                                            : QStringLiteral(", a newer title pulled"))
                                                   : QString());
                QTest::newRow(qPrintable(row)) << signalNumber << 0 << notes << true << newer;
            }
        }
    }
}

void TestHost::endingSignalEndsAsQuitDoes()
{
    QFETCH(int, signalNumber);
    QFETCH(int, second);
    QFETCH(bool, notes);
    QFETCH(bool, focused);
    QFETCH(bool, newer);
    QTemporaryDir root;
    preparePlannerFolders(root.path());
    const QString dataDir = root.path() + QStringLiteral("/data/kestu");
    const QString key = QStringLiteral("task-ended-by-signal");
    // On today's list, which the task tab shows first.
    const QString file = plannerFileWithTask(dataDir, key, QDate::currentDate());
    const auto field = [notes](const StoredTask &task) { return notes ? task.notes : task.title; };
    const QString before = field(storedTask(file, key));
    // The disk refuses the field (as a full disk would) until the test frees it.
    QVERIFY(execIn(file, notes ? "CREATE TRIGGER refused BEFORE UPDATE OF content ON todos "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                               : "CREATE TRIGGER refused BEFORE UPDATE OF title ON todos "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));

    // The typist types into the field; the file tells it when to type Ctrl+Q.
    const QString quitNow = root.path() + QStringLiteral("/quit-now");
    QProcessEnvironment hand;
    hand.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KESTU_BINARY_DIR "/test-plugins"));
    hand.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kestutypist"));
    if (notes)
        hand.insert(QStringLiteral("KESTU_TYPIST_FIELD"), QStringLiteral("notes"));
    if (focused)
        hand.insert(QStringLiteral("KESTU_TYPIST_KEEP_FOCUS"), QStringLiteral("1"));
    if (!signalNumber)
        hand.insert(QStringLiteral("KESTU_TYPIST_QUIT_AT"), quitNow);
    Planner planner(root.path(), {}, hand);
    QVERIFY2(planner.running(), qPrintable(planner.output()));
    QTRY_VERIFY_WITH_TIMEOUT(planner.output().contains(QStringLiteral("typist: ")) || !planner.running(), 40000);
    QVERIFY2(planner.output().contains(QStringLiteral("typist: held")), qPrintable(planner.output()));
    QCOMPARE(field(storedTask(file, key)), before);
    // Room on the disk again; the text stays held until the planner ends (or its field is
    // left).
    QVERIFY(execIn(file, "DROP TRIGGER refused;"));
    const QString typed = before + QStringLiteral(" typed");
    const QString pulled = notes ? QStringLiteral("draft, as changed elsewhere") : QStringLiteral("final report");
    StoredTask asPulled;
    if (newer) {
        QVERIFY(storeAsPulled(file, key, notes, pulled));
        asPulled = storedTask(file, key);
        QCOMPARE(field(asPulled), pulled);
    }
    QVERIFY2(planner.running(), qPrintable(planner.output()));

    const auto pid = pid_t(planner.process().processId());
    if (signalNumber) {
        QCOMPARE(::kill(pid, signalNumber), 0);
    } else {
        QFile told(quitNow);
        QVERIFY(told.open(QIODevice::WriteOnly));
        told.close();
    }
    if (second) {
        // Once the planner has begun to end (it may be gone by then).
        QTRY_VERIFY_WITH_TIMEOUT(planner.output().contains(QStringLiteral("received: the planner ends"))
                                     || !planner.running(),
                                 30000);
        ::kill(pid, second);
    }
    QVERIFY(!planner.running() || planner.process().waitForFinished(30000));
    QVERIFY2(planner.process().exitStatus() == QProcess::NormalExit, qPrintable(planner.output()));
    QCOMPARE(planner.process().exitCode(), 0);
    if (!signalNumber) {
        // Ended by the Quit action's shortcut, typed while the field had the focus.
        QVERIFY2(planner.output().contains(QStringLiteral("typist: Ctrl+Q into the focused field")),
                 qPrintable(planner.output()));
        QVERIFY2(planner.output().contains(QStringLiteral("typist: quit by its shortcut")),
                 qPrintable(planner.output()));
    }
    QCOMPARE(besideTheFile(dataDir), QStringList());
    QLockFile lock(SingleInstance::lockPath(dataDir));
    QVERIFY(lock.tryLock(0));
    lock.unlock();
    const StoredTask now = storedTask(file, key);
    if (newer) {
        QCOMPARE(field(now), pulled);
        QCOMPARE(now.version, asPulled.version);
        QCOMPARE(now.syncState, 100);
        QVERIFY2(planner.output().contains(QStringLiteral("is not stored (the stored one is not the one it was "
                                                          "typed over)")),
                 qPrintable(planner.output()));
    } else {
        QCOMPARE(field(now), typed);
    }
}

// A signal that comes while the planner starts (the desktop logs out or shuts down as it
// opens) ends it as Ctrl+Q does, at every moment from the lock's taking through the first
// frame: exit code 0, the lock given back, and db.sqlite alone in the data folder with its
// rows, also when the check of the file had not run yet. Each row's signal comes at the
// moment the planner writes the row's debug line: a hand loaded into the planner sends it
// there, before the planner goes on.
void TestHost::endingSignalWhileItStarts_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("lock taken") << QStringLiteral("planner.lock is taken");
    QTest::newRow("engine entry runs") << QStringLiteral("engine: the application's entry runs");
    QTest::newRow("database open, its check pending") << QStringLiteral("database: opened; its check waits");
    QTest::newRow("root page built") << kStarted;
    QTest::newRow("first frame") << QStringLiteral("first frame shown");
    QTest::newRow("file checked") << QStringLiteral("database: the check found the file sound");
}

void TestHost::endingSignalWhileItStarts()
{
    QFETCH(QString, moment);
    QTemporaryDir root;
    preparePlannerFolders(root.path());
    const QString dataDir = root.path() + QStringLiteral("/data/kestu");
    const QString key = QStringLiteral("task-before-the-signal");
    const QString file = plannerFileWithTask(dataDir, key);
    QCOMPARE(besideTheFile(dataDir), QStringList());

    QProcessEnvironment hand;
    hand.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(KESTU_BINARY_DIR "/test-plugins"));
    hand.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("kestusignaller"));
    hand.insert(QStringLiteral("KESTU_SIGNAL_AT"), moment);
    hand.insert(QStringLiteral("KESTU_SIGNAL"), QString::number(SIGTERM));
    Planner planner(root.path(), {}, hand);
    QVERIFY(!planner.running() || planner.process().waitForFinished(30000));
    QVERIFY2(planner.output().contains(QStringLiteral("signaller: signal %1 at: ").arg(SIGTERM)),
             qPrintable(planner.output()));
    QVERIFY2(planner.process().exitStatus() == QProcess::NormalExit, qPrintable(planner.output()));
    QCOMPARE(planner.process().exitCode(), 0);
    QCOMPARE(besideTheFile(dataDir), QStringList());
    QCOMPARE(storedTask(file, key).title, QStringLiteral("report"));
    QLockFile lock(SingleInstance::lockPath(dataDir));
    QVERIFY(lock.tryLock(0));
    lock.unlock();
}

// Started under nohup, the planner outlives the terminal; it still ends at SIGTERM.
void TestHost::signalIgnoredAtTheStartStaysIgnored()
{
    QTemporaryDir root;
    preparePlannerFolders(root.path());
    Planner planner(root.path(), {}, {}, SIGHUP);
    QTRY_VERIFY_WITH_TIMEOUT(planner.output().contains(kStarted) || !planner.running(), 30000);
    const auto pid = pid_t(planner.process().processId());
    QCOMPARE(::kill(pid, SIGHUP), 0);
    QTest::qWait(1000);
    QVERIFY2(planner.running(), qPrintable(planner.output()));
    QCOMPARE(::kill(pid, SIGTERM), 0);
    QVERIFY(planner.process().waitForFinished(30000));
    QCOMPARE(planner.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(planner.process().exitCode(), 0);
}

QTEST_MAIN(TestHost)
// The host's style draws every standard icon as the platform's style does, the menu bar's
// overflow icons (read only when first drawn) included.
void TestHost::styleIconsAreThePlatformStyles_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("overflow, horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
    QTest::newRow("overflow, vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton);
    QTest::newRow("another icon") << int(QStyle::SP_ArrowBack);
}

void TestHost::styleIconsAreThePlatformStyles()
{
    QFETCH(int, which);
    HostStyle style;
    const auto sp = QStyle::StandardPixmap(which);
    const QIcon icon = style.standardIcon(sp);
    const QIcon own = style.baseStyle()->standardIcon(sp);
    QVERIFY(!own.isNull());
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), own.availableSizes());
    for (int size : {8, 16, 32}) {
        QCOMPARE(icon.actualSize(QSize(size, size)), own.actualSize(QSize(size, size)));
        QCOMPARE(icon.pixmap(size).toImage(), own.pixmap(size).toImage());
        QCOMPARE(icon.pixmap(size, QIcon::Disabled).toImage(), own.pixmap(size, QIcon::Disabled).toImage());
    }
    // A copy made before the first drawing draws the same.
    const QIcon copy = style.standardIcon(sp);
    QIcon second = copy;
    QCOMPARE(second.pixmap(16).toImage(), own.pixmap(16).toImage());
}

#include "tst_host.moc"
