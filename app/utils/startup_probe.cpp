/*
 * Measures start-up milestones, but only when the environment supplies the process start time.
 * installIfAsked parses that time, stores it in g_probeStart and installs one Probe as an event
 * filter on the application object, so the probe sees the events of every object. Probe reports
 * the first exposure of a top-level window, one early paint of a window that holds no MyApp, and
 * the first paint of the MyApp home widget, and may then end the process. mark uses g_probeStart
 * as its on switch.
 */
#include "startup_probe.h"

#include "ui/app/my_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace {

class Probe : public QObject {
public:
    Probe(long long startNs, bool quit) : m_start(startNs), m_quit(quit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_mapped makes only the first exposure of a top-level window count; later exposures are
        // ignored.
        if (event->type() == QEvent::Expose && !m_mapped) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                m_mapped = true;
                say(QStringLiteral("map %1").arg(StartupProbe::msSince(m_start), 0, 'f', 1));
            }
        } else if (event->type() == QEvent::Paint && !m_painted) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (!widget)
                return false;
            // Only a widget whose direct parent is a MyApp can be the home screen, and only the
            // one that MyApp reports as its home widget.
            auto *app = qobject_cast<MyApp *>(widget->parentWidget());
            if (app && widget == app->homeWidget()) {
                m_painted = true;
                const QString screen = widget->objectName();
                // The frame is on the screen once this paint and the flush after it are done.
                QTimer::singleShot(0, this, [this, screen] {
                    say(QStringLiteral("paint %1 %2").arg(StartupProbe::msSince(m_start), 0, 'f', 1).arg(screen));
                    if (m_quit)
                        QCoreApplication::exit(0);
                });
            } else if (!m_blankSeen && widget->isWindow() && !widget->findChild<MyApp *>()) {
                m_blankSeen = true;
                say(QStringLiteral("early %1").arg(StartupProbe::msSince(m_start), 0, 'f', 1));
            }
        }
        // Always false, so every event still reaches its target; the probe only watches.
        return false;
    }

private:
    static void say(const QString &line)
    {
        // Each line is flushed at once so a reader on a pipe sees it without waiting for the
        // buffer to fill.
        std::fprintf(stdout, "%s\n", qPrintable(line));
        std::fflush(stdout);
    }

    long long m_start;
    bool m_quit;
    bool m_mapped = false;
    bool m_painted = false;
    bool m_blankSeen = false;
};

} // namespace

namespace {
long long g_probeStart = 0;
} // namespace

void StartupProbe::mark(const char *name)
{
    // The set lives for the whole process and compares names by content, so a second mark with an
    // equal name prints nothing.
    static QSet<QByteArray> said;
    // A start of 0 means the probe is off, so marks before installIfAsked, or without the
    // variable, are dropped; a variable holding "0" also keeps marks silent.
    if (!g_probeStart || said.contains(name))
        return;
    said.insert(name);
    std::fprintf(stdout, "mark %s %.1f\n", name, msSince(g_probeStart));
    std::fflush(stdout);
}

long long StartupProbe::nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 5 ns give 2000000005 ns.
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

double StartupProbe::msSince(long long startNs)
{
    // For example, a difference of 1500000 ns gives 1.5 ms.
    return double(nowNs() - startNs) / 1e6;
}

void StartupProbe::installIfAsked()
{
    static bool installed = false;
    const QByteArray start = qgetenv("KESTU_STARTUP_PROBE");
    // The probe needs the application object, because it is parented to it and filters its events.
    if (installed || start.isEmpty() || !QCoreApplication::instance())
        return;
    bool ok = false;
    const long long startNs = start.toLongLong(&ok);
    // A value that is not a whole number leaves the probe off.
    if (!ok)
        return;
    installed = true;
    g_probeStart = startNs;
    auto *probe = new Probe(startNs, !qgetenv("KESTU_STARTUP_PROBE_QUIT").isEmpty());
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}
