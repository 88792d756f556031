// scripts/run.sh (what `make run` starts) on a machine without a display: the Xvfb it starts
// admits only clients holding the cookie made for that run, and the cookie goes with the run.
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kStarted = QStringLiteral("kestu started");

struct ProcessInfo {
    QByteArray name;
    pid_t parent = 0;
    char state = 0;
};

// What /proc says of `pid`; nothing when there is no such process.
std::optional<ProcessInfo> processInfo(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state parent ...": the name may hold spaces and parentheses.
    const QByteArray line = file.readAll();
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> rest = line.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest[0].isEmpty())
        return std::nullopt;
    return ProcessInfo{line.mid(open + 1, close - open - 1), pid_t(rest[1].toInt()), rest[0][0]};
}

// A process that has ended (an unreaped zombie included).
bool gone(pid_t pid)
{
    const auto info = processInfo(pid);
    return !info || info->state == 'Z' || info->state == 'X';
}

QList<pid_t> childrenOf(pid_t parent, const QByteArray &name = {})
{
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const auto pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const auto info = processInfo(pid);
        if (info && info->parent == parent && (name.isEmpty() || info->name == name) && !gone(pid))
            found.append(pid);
    }
    return found;
}

// The environment `pid` was started with.
QProcessEnvironment environmentOf(pid_t pid)
{
    QProcessEnvironment env;
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return env;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype eq = entry.indexOf('=');
        if (eq > 0)
            env.insert(QString::fromLocal8Bit(entry.left(eq)), QString::fromLocal8Bit(entry.mid(eq + 1)));
    }
    return env;
}

// The permission bits of `path` (-1: no such file).
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// An X client (xdpyinfo) on `display`, with `authority` as its authority file: whether the
// display let it in. What it printed goes to `output`.
bool admitted(const QString &display, const QString &authority, QString *output)
{
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("XAUTHORITY"), authority);
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("xdpyinfo"), {});
    const bool finished = client.waitForFinished(30000);
    *output = QString::fromLocal8Bit(client.readAll());
    if (!finished) {
        client.kill();
        client.waitForFinished(10000);
        return false;
    }
    return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
}

// scripts/run.sh started as `make run` starts it, without a display, on a build folder of
// its own under `root` whose bin/ is the real build's: the script writes its stand-in's files
// there and the real build's run/ stays untouched. The planner gets private folders under
// `root`. The script leads a process group of its own, as a command in a terminal does.
// Whatever the run left when the test stops early is ended.
class Run {
public:
    Run(const QString &root, const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                                 "QT_QPA_PLATFORM", "KESTU_CONFIG"})
            env.remove(QString::fromLatin1(name));
        for (const char *dir : {"config", "data", "cache", "runtime", "tmp"})
            QDir().mkpath(root + QStringLiteral("/home/") + QString::fromLatin1(dir));
        QFile::setPermissions(root + QStringLiteral("/home/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/home/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/home/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/home/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/home/runtime"));
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/home/tmp"));
        // The script points the planner at its stand-in; were it not to, loopback all the same.
        TestEnv::writeLoopbackConfig(root + QStringLiteral("/loopback.conf"));
        env.insert(QStringLiteral("KESTU_CONFIG"), root + QStringLiteral("/loopback.conf"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestu.debug=true"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
        env.insert(extra);
        QDir().mkpath(root + QStringLiteral("/build"));
        QFile::link(QStringLiteral(KESTU_BINARY_DIR "/bin"), root + QStringLiteral("/build/bin"));

        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setChildProcessModifier([] {
            ::setpgid(0, 0);
            struct sigaction byDefault {};
            byDefault.sa_handler = SIG_DFL;
            for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
                ::sigaction(signalNumber, &byDefault, nullptr);
        });
        QObject::connect(&m_process, &QProcess::readyRead,
                         [this] { m_output += QString::fromLocal8Bit(m_process.readAll()); });
        m_process.start(QStringLiteral("bash"),
                        {QStringLiteral(KESTU_SOURCE_DIR "/scripts/run.sh"), root + QStringLiteral("/build")});
        m_process.waitForStarted(10000);
    }
    ~Run()
    {
        if (running()) {
            note(childrenOf(pid()));
            // The script's own ending first; then by force.
            ::kill(pid(), SIGTERM);
            if (!m_process.waitForFinished(30000)) {
                ::kill(-pid(), SIGKILL);
                m_process.waitForFinished(10000);
            }
        }
        for (const auto &[child, name] : m_children) {
            const auto info = processInfo(child);
            if (info && info->name == name && !gone(child))
                ::kill(child, SIGKILL);
        }
    }
    // Processes the run started, which are ended with it if the test stops early.
    void note(const QList<pid_t> &children)
    {
        for (const pid_t child : children) {
            if (const auto info = processInfo(child))
                m_children.append({child, info->name});
        }
    }
    pid_t pid() const { return pid_t(m_process.processId()); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess &process() { return m_process; }
    const QString &output() const { return m_output; }

private:
    QString m_output;
    QProcess m_process;
    QList<std::pair<pid_t, QByteArray>> m_children;
};

} // namespace

class TestRunScript : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void displayAdmitsOnlyTheRunsCookie_data();
    void displayAdmitsOnlyTheRunsCookie();
    void cookieGoesWhenTheDisplayFailsToStart();
};

void TestRunScript::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(), "xvfb: scripts/install-deps.sh");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdpyinfo")).isEmpty(),
             "x11-utils: scripts/install-deps.sh");
    QVERIFY(QFileInfo(QStringLiteral(KESTU_BINARY_DIR "/bin/kestu")).isExecutable());
    QVERIFY(QFileInfo(QStringLiteral(KESTU_BINARY_DIR "/bin/kestu-standin")).isExecutable());
}

// However the run ends (Ctrl+C, a closed terminal, a signal to the script), the planner ends
// as at Ctrl+Q, then the display and the cookie go.
void TestRunScript::displayAdmitsOnlyTheRunsCookie_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toTheGroup"); // else to the script alone
    QTest::newRow("Ctrl+C") << int(SIGINT) << true;
    QTest::newRow("closed terminal") << int(SIGHUP) << true;
    QTest::newRow("SIGTERM to the script") << int(SIGTERM) << false;
}

void TestRunScript::displayAdmitsOnlyTheRunsCookie()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toTheGroup);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    Run run(root.path());
    QVERIFY2(run.running(), qPrintable(run.output()));
    QTRY_VERIFY_WITH_TIMEOUT(run.output().contains(kStarted) || !run.running(), 60000);
    QVERIFY2(run.running(), qPrintable(run.output()));
    run.note(childrenOf(run.pid()));

    const QList<pid_t> planners = childrenOf(run.pid(), "kestu");
    QCOMPARE(planners.size(), 1);
    const pid_t planner = planners.first();
    const QList<pid_t> servers = childrenOf(run.pid(), "Xvfb");
    QCOMPARE(servers.size(), 1);
    const pid_t server = servers.first();
    const QList<pid_t> standins = childrenOf(run.pid(), "kestu-standin");
    QCOMPARE(standins.size(), 1);

    // A client without the cookie, or with a cookie of its own, is refused.
    const QProcessEnvironment env = environmentOf(planner);
    const QString display = env.value(QStringLiteral("DISPLAY"));
    QVERIFY2(display.startsWith(QLatin1Char(':')), qPrintable(display));
    QString said;
    const QString none = root.path() + QStringLiteral("/no-cookie");
    QVERIFY(QFile(none).open(QIODevice::WriteOnly));
    QVERIFY2(!admitted(display, none, &said), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Authorization required")), qPrintable(said));

    const QString forged = root.path() + QStringLiteral("/forged-cookie");
    {
        QFile file(forged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An authority record for any display: family, address, display number, protocol
        // name and cookie, each but the family after its length.
        file.write(QByteArray("\xff\xff\0\0\0\0\0\x12", 8) + "MIT-MAGIC-COOKIE-1" + QByteArray("\0\x10", 2)
                   + QByteArray("0123456789abcdef"));
    }
    QVERIFY2(!admitted(display, forged, &said), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Invalid MIT-MAGIC-COOKIE-1")), qPrintable(said));

    // The planner got in (it has started) with the run's cookie, in a file and a folder that
    // only this user can reach; another client holding it is let in too.
    const QString cookie = env.value(QStringLiteral("XAUTHORITY"));
    QVERIFY2(QFileInfo(cookie).isAbsolute(), qPrintable(cookie));
    QVERIFY(QFileInfo(cookie).isFile());
    QCOMPARE(modeOf(cookie), 0600);
    const QString cookieFolder = QFileInfo(cookie).absolutePath();
    QCOMPARE(modeOf(cookieFolder) & 077, 0);
    QVERIFY2(admitted(display, cookie, &said), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("name of display:")), qPrintable(said));

    // The ending: the planner first, then the stand-in, the display and the cookie.
    QCOMPARE(::kill(toTheGroup ? -run.pid() : run.pid(), signalNumber), 0);
    QVERIFY2(run.process().waitForFinished(60000), qPrintable(run.output()));
    QVERIFY2(run.process().exitStatus() == QProcess::NormalExit, qPrintable(run.output()));
    QCOMPARE(run.process().exitCode(), 0);
    QVERIFY(run.output().contains(QStringLiteral("received: the planner ends")));
    QVERIFY(gone(planner));
    QVERIFY(gone(server));
    QVERIFY(!QFileInfo::exists(cookie));
    QVERIFY(!QFileInfo::exists(cookieFolder));
    QTRY_VERIFY_WITH_TIMEOUT(gone(standins.first()), 30000);
}

// When Xvfb does not start, the run ends with its cookie gone. A stand-in Xvfb reports what
// it was given (the authority file, its mode and size) and fails.
void TestRunScript::cookieGoesWhenTheDisplayFailsToStart()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString fakes = root.path() + QStringLiteral("/fakes");
    QVERIFY(QDir().mkpath(fakes));
    {
        QFile fake(fakes + QStringLiteral("/Xvfb"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\n"
                   "while [ $# -gt 0 ]; do\n"
                   "  if [ \"$1\" = -auth ]; then\n"
                   "    echo \"$2\" >\"$(dirname \"$0\")/auth\"\n"
                   "    stat -c '%a %s' \"$2\" >\"$(dirname \"$0\")/seen\"\n"
                   "  fi\n"
                   "  shift\n"
                   "done\n"
                   "echo 'Xvfb: no screens' >&2\n"
                   "exit 1\n");
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment path;
    path.insert(QStringLiteral("PATH"), fakes + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    Run run(root.path(), path);
    QVERIFY2(run.process().waitForFinished(60000), qPrintable(run.output()));
    QCOMPARE(run.process().exitCode(), 1);
    QVERIFY2(run.output().contains(QStringLiteral("Xvfb did not start")), qPrintable(run.output()));

    QFile auth(fakes + QStringLiteral("/auth"));
    QVERIFY2(auth.open(QIODevice::ReadOnly), "Xvfb was given no authority file");
    const QString cookie = QString::fromLocal8Bit(auth.readAll()).trimmed();
    QFile seen(fakes + QStringLiteral("/seen"));
    QVERIFY(seen.open(QIODevice::ReadOnly));
    QCOMPARE(seen.readAll().trimmed(), QByteArray("600 44")); // one whole record, private
    QVERIFY(!QFileInfo::exists(cookie));
    QVERIFY(!QFileInfo::exists(QFileInfo(cookie).absolutePath()));
}

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_run_script.moc"
