// Start-up: from the start of the process to the first painted frame of the root page,
// for a signed-in user with 10,000 tasks in the database, against a bare Qt Widgets
// window (startup_bare_window: a QMainWindow with a QLabel, built the same way). The
// benchmark prepares the user's folders, then starts both programs by turns, median of 7
// runs each after one warm-up run of each; the ratio of the two medians is what counts.
//
// Both programs report when their window was first exposed ("map") and when the frame
// with their content was painted ("paint"), in milliseconds since the benchmark started
// the process. kestu also reports a frame painted before its home screen existed ("early").
//
// The display: the one in DISPLAY when there is one; otherwise a private Xvfb that the
// benchmark starts; without Xvfb, the offscreen platform. Every configured address points
// at loopback on a closed port, so nothing leaves the machine.
//
// Options:
//   --tasks N    the number of tasks (default 10,000).
//   --keyring    the token lives in a keyring that answers: the benchmark starts a private
//                session bus (dbus-daemon) with gnome-keyring-daemon's Secret Service on it,
//                unlocked, and stores the token there. Needs the Debian package gnome-keyring
//                (not installed by scripts/install-deps.sh: the benchmark alone uses it).
//                Without it the session bus is out of reach and the keyring falls back to its
//                file.
// kestu also reports the steps of its start ("mark <name> <ms>": entry of the library,
// settings store loaded with the token, database open, root view built, the task list's
// tasks read, its rows built); their medians are printed to show where the time goes.
#include "db/app_database.h"
#include "db/list_tag_daos.h"
#include "db/todos_dao.h"
#include "engine/plugin_registry.h"
#include "linux_plugins.h"
#include "utils/app_paths.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/startup_probe.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>

using namespace db;

namespace {

int g_tasks = 10000;
constexpr int kRuns = 7;

struct Run {
    double map = -1;
    double paint = -1;
    double blank = -1;
    QString screen;
    QMap<QString, double> marks;
};

double median(std::vector<double> v)
{
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TodosCompanion makeTask(int i)
{
    TodosCompanion c;
    c.todoIndexId = QStringLiteral("1001_task-%1").arg(i);
    c.title = QStringLiteral("任务 %1 with a title of ordinary length").arg(i);
    c.content = QStringLiteral("some notes");
    c.categoryIndexId = QStringLiteral("1001_list-%1").arg(i % 5);
    c.importantLevel = i % 3;
    c.dateYear = 2026;
    c.dateMonth = 1 + i % 12;
    c.dateDay = 1 + i % 28;
    c.timeHour = i % 24;
    c.timeMinute = i % 60;
    c.complete = i % 4 == 0;
    c.generateTime = 1780000000000 + i;
    return c;
}

bool waitFor(QFuture<bool> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 10000) && future.result();
}

// A signed-in user who has been through onboarding, with g_tasks tasks in five lists.
bool prepareUser(QString *error)
{
    auto &registry = PluginRegistry::instance();
    registry.publish(QStringLiteral("ConnectivityPlugin"), new ConnectivityPlugin);
    registry.publish(QStringLiteral("PathProviderPlugin"), new PathProviderPlugin);
    registry.publish(QStringLiteral("SharedPreferencesPlugin"), new SharedPreferencesPlugin);
    auto loading = SpUtil::getInstance();
    if (!QTest::qWaitFor([&] { return loading.isFinished(); }, 10000)) {
        *error = QStringLiteral("the settings store did not load");
        return false;
    }
    for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                               SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
        if (!waitFor(SpUtil::saveData(key, true))) {
            *error = QStringLiteral("could not store %1").arg(key);
            return false;
        }
    if (!waitFor(SpUtil::saveData(SpKeys::userId, 1001)) ||
        !waitFor(SpUtil::saveData(SpKeys::userName, QStringLiteral("基准用户"))) ||
        !waitFor(SpUtil::saveData(SpKeys::avatar, QString())) ||
        !waitFor(SpUtil::saveData(SpKeys::stateLastPageIndex, 1)) ||
        !waitFor(SpUtil::saveData(SpKeys::token, QStringLiteral("bench-token")))) {
        *error = QStringLiteral("could not store the user");
        return false;
    }

    AppDatabase database;
    try {
        CategoriesDao categories(&database);
        QList<CategoriesCompanion> lists;
        for (int i = 0; i < 5; ++i)
            lists << CategoriesCompanion{.categoryIndexId = QStringLiteral("1001_list-%1").arg(i),
                                         .title = QStringLiteral("清单 %1").arg(i)};
        categories.insertAllCategory(lists);
        TodosDao todos(&database);
        QList<TodosCompanion> batch;
        for (int i = 0; i < g_tasks; ++i)
            batch << makeTask(i);
        todos.insertAllTodo(batch);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void writeLoopbackConfig(const QString &path)
{
    // Port 9 on loopback: nothing listens, nothing is looked up.
    const QString base = QStringLiteral("https://127.0.0.1:9");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(QStringLiteral("[server]\nbaseUrl=%1\n[storage]\navatarPublicBase=%1/avatar/\n"
                              "subImagePublicBase=%1/subimage/\n[web]\nproductPageUrl=%1/\n"
                              "userAgreementUrl=%1/agreement.html\nprivacyPolicyUrl=%1/privacy.html\n"
                              "[app]\ndefaultAvatar=%1/avatar/default.png\n")
                   .arg(base)
                   .toUtf8());
}

// A private X server for the runs, or nothing (then the offscreen platform is used).
class PrivateDisplay {
public:
    ~PrivateDisplay()
    {
        if (m_server) {
            m_server->terminate();
            m_server->waitForFinished(3000);
        }
    }
    // The platform and display the programs get; `label` says which it is.
    bool start(QProcessEnvironment *env, QString *label)
    {
        const QString existing = qEnvironmentVariable("DISPLAY");
        if (!existing.isEmpty()) {
            env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            *label = QStringLiteral("xcb on the display %1").arg(existing);
            return true;
        }
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (!xvfb.isEmpty()) {
            for (int n = 90; n < 140; ++n) {
                if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                    QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                    continue;
                auto server = std::make_unique<QProcess>();
                server->setProgram(xvfb);
                server->setArguments({QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                      QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")});
                server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                server->start();
                if (!server->waitForStarted(3000))
                    continue;
                const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
                if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket) || server->state() != QProcess::Running; },
                                     5000) ||
                    server->state() != QProcess::Running)
                    continue;
                m_server = std::move(server);
                env->insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(n));
                env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
                *label = QStringLiteral("xcb on a private Xvfb :%1").arg(n);
                return true;
            }
        }
        env->insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        *label = QStringLiteral("offscreen (no X server found)");
        return true;
    }

private:
    std::unique_ptr<QProcess> m_server;
};

// A private session bus with gnome-keyring-daemon's Secret Service on it, its login keyring
// created and unlocked with a password of the benchmark's own.
class PrivateKeyring {
public:
    ~PrivateKeyring()
    {
        for (auto *p : {m_keyring.get(), m_bus.get()}) {
            if (p && p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(1000);
                }
            }
        }
    }
    // Answers the bus address, or "" with `error` set.
    QString start(const QString &folder, QString *error)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (daemon.isEmpty() || keyring.isEmpty()) {
            *error = QStringLiteral("--keyring needs dbus-daemon and gnome-keyring-daemon (apt-get install gnome-keyring)");
            return QString();
        }
        const QString address = QStringLiteral("unix:path=") + folder + QStringLiteral("/bus");
        m_bus = std::make_unique<QProcess>();
        m_bus->setProgram(daemon);
        m_bus->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                             QStringLiteral("--address=") + address, QStringLiteral("--print-address=1")});
        m_bus->start();
        if (!m_bus->waitForStarted(3000) || !m_bus->waitForReadyRead(5000)) {
            *error = QStringLiteral("the private session bus did not start");
            return QString();
        }
        m_keyring = std::make_unique<QProcess>();
        m_keyring->setProgram(keyring);
        m_keyring->setArguments({QStringLiteral("--foreground"), QStringLiteral("--components=secrets"),
                                 QStringLiteral("--unlock"), QStringLiteral("--control-directory=") + folder});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_keyring->setProcessEnvironment(env);
        m_keyring->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring->start();
        if (!m_keyring->waitForStarted(3000)) {
            *error = QStringLiteral("gnome-keyring-daemon did not start");
            return QString();
        }
        // The password of the login keyring, on standard input.
        m_keyring->write("bench-keyring-password");
        m_keyring->closeWriteChannel();
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench-keyring-check"));
        const bool up = QTest::qWaitFor(
            [&] { return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")); },
            10000);
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-keyring-check"));
        if (!up) {
            *error = QStringLiteral("no Secret Service appeared on the private bus");
            return QString();
        }
        return address;
    }

private:
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
};

std::optional<Run> runOnce(const QString &program, QProcessEnvironment env, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    env.insert(QStringLiteral("KESTU_STARTUP_PROBE_QUIT"), QStringLiteral("1"));
    const long long start = StartupProbe::nowNs();
    env.insert(QStringLiteral("KESTU_STARTUP_PROBE"), QString::number(start));
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(3000);
        *error = QStringLiteral("%1 did not finish").arg(QFileInfo(program).fileName());
        return std::nullopt;
    }
    Run run;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() < 2)
            continue;
        const double ms = parts.at(1).toDouble();
        if (parts.at(0) == "map")
            run.map = ms;
        else if (parts.at(0) == "mark" && parts.size() >= 3)
            run.marks.insert(QString::fromLatin1(parts.at(1)), parts.at(2).toDouble());
        else if (parts.at(0) == "paint") {
            run.paint = ms;
            run.screen = QString::fromLatin1(parts.value(2));
        } else if (parts.at(0) == "early")
            run.blank = ms;
    }
    if (run.paint < 0) {
        *error = QStringLiteral("%1 reported no paint: %2")
                     .arg(QFileInfo(program).fileName(), QString::fromLocal8Bit(process.readAllStandardError()).left(400));
        return std::nullopt;
    }
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    // The user's folders, the configuration and an unreachable session bus, for this
    // process (which prepares the user) and for the programs it starts.
    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    for (const char *sub : {"home", "config", "data", "cache", "runtime"})
        QDir(root.path()).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString configFile = root.filePath(QStringLiteral("kestu-bench.conf"));
    writeLoopbackConfig(configFile);
    const QList<QPair<const char *, QString>> vars = {
        {"HOME", root.filePath(QStringLiteral("home"))},
        {"XDG_CONFIG_HOME", root.filePath(QStringLiteral("config"))},
        {"XDG_DATA_HOME", root.filePath(QStringLiteral("data"))},
        {"XDG_CACHE_HOME", root.filePath(QStringLiteral("cache"))},
        {"XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime"))},
        {"DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=") + root.filePath(QStringLiteral("no-bus"))},
        {"KESTU_CONFIG", configFile},
    };
    for (const auto &[name, value] : vars)
        qputenv(name, value.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestu"));
    bool useKeyring = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--tasks") && i + 1 < args.size())
            g_tasks = std::max(0, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--keyring"))
            useKeyring = true;
        else {
            std::fprintf(stderr, "usage: bench_startup [--tasks N] [--keyring]\n");
            return 2;
        }
    }
    PrivateKeyring keyring;
    if (useKeyring) {
        QString error;
        const QString address = keyring.start(root.filePath(QStringLiteral("runtime")), &error);
        if (address.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    }
    const QString dir = QCoreApplication::applicationDirPath();
    const QString kestu = dir + QStringLiteral("/kestu");
    const QString bare = dir + QStringLiteral("/startup_bare_window");
    for (const QString &p : {kestu, bare})
        if (!QFileInfo(p).isExecutable()) {
            std::fprintf(stderr, "missing %s: build it first\n", qPrintable(p));
            return 1;
        }

    QString error;
    if (!prepareUser(&error)) {
        std::fprintf(stderr, "could not prepare the user: %s\n", qPrintable(error));
        return 1;
    }
    // The token is in the keyring when its file fallback holds none.
    const bool tokenInFile = [&] {
        QDirIterator files(root.path(), {QStringLiteral("secrets.json")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile secrets(files.next());
            if (secrets.open(QIODevice::ReadOnly) && secrets.readAll().contains("bench-token"))
                return true;
        }
        return false;
    }();
    if (useKeyring && tokenInFile) {
        std::fprintf(stderr, "the keyring did not take the token (it went to the file)\n");
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    PrivateDisplay display;
    QString displayLabel;
    display.start(&env, &displayLabel);

    std::printf("bench_startup: kestu signed in with %d tasks vs a bare QMainWindow + QLabel, %s; token %s\n",
                g_tasks, qPrintable(displayLabel),
                useKeyring ? "in a private gnome-keyring" : (tokenInFile ? "in the file (no keyring)" : "nowhere?"));
    std::vector<double> kestuMap, kestuPaint, kestuBlank, bareMap, barePaint;
    QMap<QString, std::vector<double>> marks;
    QString screen;
    int blankRuns = 0;
    for (int i = -1; i < kRuns; ++i) { // run -1 warms the caches and is not counted
        const auto b = runOnce(bare, env, &error);
        const auto k = runOnce(kestu, env, &error);
        if (!b || !k) {
            std::fprintf(stderr, "run failed: %s\n", qPrintable(error));
            return 1;
        }
        if (i < 0)
            continue;
        bareMap.push_back(b->map);
        barePaint.push_back(b->paint);
        kestuMap.push_back(k->map);
        kestuPaint.push_back(k->paint);
        screen = k->screen;
        for (auto it = k->marks.cbegin(); it != k->marks.cend(); ++it)
            marks[it.key()].push_back(it.value());
        if (k->blank >= 0) {
            ++blankRuns;
            kestuBlank.push_back(k->blank);
        }
        std::printf("  run %d: bare map %.1f paint %.1f | kestu map %.1f paint %.1f%s\n", i + 1, b->map, b->paint,
                    k->map, k->paint,
                    k->blank >= 0 ? qPrintable(QStringLiteral(" (theme background shown at %1)").arg(k->blank))
                                  : "");
    }
    const double kp = median(kestuPaint), bp = median(barePaint);
    std::printf("bare window:  map %7.1f ms   first paint %7.1f ms   (median of %d)\n", median(bareMap), bp, kRuns);
    std::printf("kestu:        map %7.1f ms   first paint %7.1f ms   of %s\n", median(kestuMap), kp, qPrintable(screen));
    std::printf("ratio to first paint: %.2f (goal: at most 2)\n", bp > 0 ? kp / bp : -1.0);
    // The steps of kestu's start, in the order they come.
    QList<QPair<double, QString>> steps;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        steps.append({median(it.value()), it.key()});
    std::sort(steps.begin(), steps.end());
    std::printf("kestu's steps (medians):");
    for (const auto &[ms, name] : steps)
        std::printf(" %s %.1f;", qPrintable(name), ms);
    std::printf(" map %.1f; paint %.1f\n", median(kestuMap), kp);
    std::printf("runs that showed the theme background before the home screen: %d of %d\n", blankRuns, kRuns);
    return 0;
}
