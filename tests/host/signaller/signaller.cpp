// A hand for the tests that end the real planner by a signal at a given moment of its start:
// loaded into it as a Qt input plug-in (QT_QPA_GENERIC_PLUGINS=kestusignaller), it reads
// the planner's debug lines as they are written. At the first line that contains the text
// in KESTU_SIGNAL_AT it writes "signaller: signal <n> at: <line>" to the error output and
// sends the signal numbered KESTU_SIGNAL to the thread that wrote the line, which takes it
// before it goes on: the signal reaches the planner at that very moment of its start, as
// one from outside would.
#include <QGenericPlugin>
#include <QObject>
#include <QString>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

QtMessageHandler g_previous = nullptr;
QString g_at;
int g_signal = 0;
std::atomic<bool> g_sent = false;

void watch(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (g_at.isEmpty() || !message.contains(g_at) || g_sent.exchange(true))
        return;
    std::fprintf(stderr, "signaller: signal %d at: %s\n", g_signal, qPrintable(message));
    std::fflush(stderr);
    std::raise(g_signal);
}

} // namespace

class SignallerPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "signaller.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("kestusignaller"), Qt::CaseInsensitive) != 0)
            return nullptr;
        g_at = qEnvironmentVariable("KESTU_SIGNAL_AT");
        g_signal = qEnvironmentVariableIntValue("KESTU_SIGNAL");
        if (!g_at.isEmpty() && g_signal > 0)
            g_previous = qInstallMessageHandler(watch);
        return new QObject; // the application frees it
    }
};

#include "signaller.moc"
