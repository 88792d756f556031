#pragma once
#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (the desktop's log-out and shut-down, a closed terminal,
// Ctrl+C) end the planner as Ctrl+Q does: through the event loop, so that what ends with it
// (the held texts, the database and its log, the lock) is put away as at every quit.
//
// The handler only writes the signal's number into a pipe (all it may do inside a signal);
// a notifier on the UI thread reads it there. catchFromNow() is called first thing in
// main, before the application object: a signal from then on is kept in the pipe until the
// event loop runs and reads it. A signal that is ignored when the program starts (SIGHUP
// under nohup, SIGINT for a job started in the background of a shell) stays ignored.
class EndingSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handler for the three signals. False (with the reason) when it could not.
    static bool catchFromNow(QString *error = nullptr);

    // Reads the pipe on the UI thread; needs the application object.
    explicit EndingSignals(QObject *parent = nullptr);
    ~EndingSignals() override;

signals:
    // The first of the signals to arrive, once; later ones change nothing.
    void received(int signalNumber);

private:
    void read();

    QSocketNotifier *m_notifier = nullptr;
    bool m_received = false;
};
