#include "ending_signals.h"
#include "host_log.h"

#include <QSocketNotifier>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {
// The pipe's two ends. They stay open to the end of the process, and so does the handler:
// a signal that comes while the planner is putting things away, or after, writes into a
// pipe that nobody reads any more, which does no harm (closing the write end could hand
// its number to another file, which the handler would then write into).
int g_readEnd = -1;
int g_writeEnd = -1;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void onEndingSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal to act on: this one may go.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}
} // namespace

bool EndingSignals::catchFromNow(QString *error)
{
    const auto fail = [error](const char *what) {
        if (error)
            *error = QStringLiteral("Kestu could not catch its ending signals (%1: %2).")
                         .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    if (g_writeEnd < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return fail("pipe");
        g_readEnd = ends[0];
        g_writeEnd = ends[1];
    }
    for (const int signalNumber : kSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) != 0)
            return fail("sigaction");
        if (current.sa_handler == SIG_IGN)
            continue; // ignored by whoever started the planner (nohup, a background job)
        struct sigaction action {};
        action.sa_handler = onEndingSignal;
        sigemptyset(&action.sa_mask);
        // The planner's own system calls go on as if nothing had come.
        action.sa_flags = SA_RESTART;
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return fail("sigaction");
    }
    return true;
}

EndingSignals::EndingSignals(QObject *parent) : QObject(parent)
{
    if (g_readEnd < 0)
        return;
    // Read only while an event loop runs: a signal that came before (during the start) is
    // acted on once the application's loop has begun, where a quit takes effect.
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndingSignals::read);
}

EndingSignals::~EndingSignals() = default;

void EndingSignals::read()
{
    unsigned char bytes[64];
    int first = 0;
    ssize_t n = 0;
    while ((n = ::read(g_readEnd, bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0 && first == 0)
            first = bytes[0];
    }
    if (first == 0 || std::exchange(m_received, true))
        return;
    const char *name = first == SIGTERM ? "SIGTERM" : first == SIGHUP ? "SIGHUP" : first == SIGINT ? "SIGINT" : "?";
    qCDebug(lcHost).noquote() << QStringLiteral("%1 received: the planner ends as at Ctrl+Q")
                                       .arg(QString::fromLatin1(name));
    emit received(first);
}
