// kestu-standin: the stand-in app server on loopback, for `make run`.
//   kestu-standin --config-out FILE [--port N] [--state FILE]
// Writes the INI file that points the planner at it, prints the SMS codes and the QR
// sign-in tokens it would have sent, and reads commands on its standard input:
//   scan TOKEN USERID | confirm TOKEN | expire TOKEN | users
// With --state its accounts, tokens and stores outlive the process.
#include "standin_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The pipe carries a quit request from the signal handler into the event loop; both ends are -1
// until quitOnSignals creates it.
int signalPipe[2] = {-1, -1};

// Only write(), which is async-signal-safe, is used here. Its result is ignored because a handler
// can do nothing useful on failure.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that the process never stops half-way
// through writing its state file.
void quitOnSignals(QCoreApplication *app)
{
    // If the pipe cannot be made, the signals keep their default action and end the process at
    // once.
    if (::pipe(signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal, such as the stdin read, resume
    // instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // The notifier belongs to the application. Its activation calls quit, after which exec returns
    // and main saves the state.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, &QCoreApplication::quit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestu-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the Kestu app server (loopback only)."));
    parser.addHelpOption();
    QCommandLineOption configOut(QStringLiteral("config-out"), QStringLiteral("Write the planner's INI file here."),
                                 QStringLiteral("FILE"));
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Listen on this port (default: a free one)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption stateOption(QStringLiteral("state"),
                                   QStringLiteral("Keep users, tokens and records in this file between runs."),
                                   QStringLiteral("FILE"));
    parser.addOption(configOut);
    parser.addOption(portOption);
    parser.addOption(stateOption);
    // process exits on --help or on an unknown option.
    parser.process(app);

    QTextStream out(stdout);
    if (!parser.isSet(configOut)) {
        out << "kestu-standin: --config-out FILE is required\n";
        return 2;
    }
    const QString configPath = QFileInfo(parser.value(configOut)).absoluteFilePath();
    // The run folder sits beside the config file: a config at dir/planner.ini gives dir/standin.
    const QString runFolder = QFileInfo(configPath).absolutePath() + QStringLiteral("/standin");

    StandinServer server;
    // The state file is loaded before start, so restored accounts exist from the first request; a
    // state warning is printed but does not stop the run.
    if (parser.isSet(stateOption)) {
        if (!server.setStateFile(QFileInfo(parser.value(stateOption)).absoluteFilePath())) {
            out << "kestu-standin: " << server.errorString() << "\n";
            return 1;
        }
        if (!server.stateWarning().isEmpty())
            out << "kestu-standin: warning: " << server.stateWarning() << "\n";
    }
    if (!server.start(quint16(parser.value(portOption).toUInt()), runFolder)) {
        out << "kestu-standin: " << server.errorString() << "\n";
        return 1;
    }
    const QString demoPhone = QStringLiteral("13800000000");
    // A demo user is seeded only when no account exists, so a restored state gets no duplicate.
    if (server.userIds().isEmpty())
        server.seedUser(QString(), demoPhone, QStringLiteral("演示用户"));
    // demo starts as the first id, or 0 with no accounts, and becomes the last account whose phone
    // matches the demo phone.
    qint64 demo = server.userIds().value(0);
    for (const qint64 id : server.userIds())
        if (server.user(id)->phone == demoPhone)
            demo = id;
    quitOnSignals(&app);

    // Each line is flushed at once, so a script reading stdout sees codes as they are issued.
    QObject::connect(&server, &StandinServer::smsCodeSent, [&out](const QString &phone, const QString &code) {
        out << "SMS code for " << phone << ": " << code << "\n";
        out.flush();
    });
    // Prints the exact commands to type, using the demo user's id.
    QObject::connect(&server, &StandinServer::tempTokenIssued, [&out, demo](const QString &token) {
        out << "QR sign-in token: " << token << "  (type: scan " << token << " " << demo << ", then: confirm "
            << token << ")\n";
        out.flush();
    });

    // Commands are read through a notifier, so they are handled in the event loop between server
    // requests.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, [&server, &out, input] {
        char line[512];
        if (!std::fgets(line, sizeof line, stdin)) {
            input->setEnabled(false); // standard input closed: keep serving
            return;
        }
        // Missing words reach the server as empty strings and a user id of 0.
        const QStringList words = QString::fromLocal8Bit(line).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        bool done = false;
        if (command == QLatin1String("scan"))
            done = server.scanTempToken(words.value(1), words.value(2).toLongLong());
        else if (command == QLatin1String("confirm"))
            done = server.confirmTempToken(words.value(1));
        else if (command == QLatin1String("expire"))
            done = server.expireTempToken(words.value(1));
        else if (command == QLatin1String("users")) {
            for (const qint64 id : server.userIds())
                if (const auto user = server.user(id))
                    out << id << " " << user->phone << " " << user->username << "\n";
            done = true;
        } else if (!command.isEmpty()) {
            // After this help text, "no such token or state" also follows, because done stays
            // false.
            out << "commands: scan TOKEN USERID | confirm TOKEN | expire TOKEN | users\n";
        }
        // Blank lines print nothing at all.
        if (!command.isEmpty())
            out << (done ? "ok\n" : "no such token or state\n");
        out.flush();
    });

    // The config file is written last: its presence tells run.sh that the server is up.
    const QString partial = configPath + QStringLiteral(".part");
    // QFile::rename does not replace an existing file, so on failure the old config is removed and
    // the rename is retried. If writeConfig itself failed, the retry fails as well and the process
    // exits with 1.
    if (!server.writeConfig(partial) || !QFile::rename(partial, configPath)) {
        QFile::remove(configPath);
        if (!QFile::rename(partial, configPath)) {
            out << "kestu-standin: cannot write " << configPath << "\n";
            return 1;
        }
    }
    out << "kestu-standin listening on " << server.baseUrl() << " (config: " << configPath << ")\n";
    if (!server.stateFile().isEmpty())
        out << "state kept in " << server.stateFile() << ", accounts: " << server.userIds().size() << "\n";
    if (const auto user = server.user(demo))
        out << "demo user " << demo << ", phone " << user->phone << "\n";
    out.flush();
    // exec returns after quit, whether from a signal or another caller.
    const int result = app.exec();
    // The state is saved once after the loop ends; a failed save turns even a clean run into exit
    // status 1.
    return server.saveState() ? result : 1;
}
