#pragma once
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One planner per user and data folder. The first start holds a lock in the private data
// folder and listens on a local socket that only the user can reach; a later start hands its
// command line to the first over that socket and ends. A lock left by a planner that died is
// taken over, also one that names this very process (a dead planner that had the same id).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,      // this process holds the lock: it runs the planner
        HandedOver, // the running planner took this start's command line
        Failed      // a planner holds the lock but did not answer
    };

    explicit SingleInstance(const QString &dataDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands `arguments` (the program's name first) to the
    // planner that holds it, trying for up to `waitMs` while that one is still starting.
    Role start(const QStringList &arguments, int waitMs = 10000);
    QString errorString() const { return m_error; }

    static QString lockPath(const QString &dataDir);
    // The socket beside the lock; in the user's runtime folder when that path would be too
    // long for a local socket.
    static QString socketPath(const QString &dataDir);

signals:
    // The command line of a later start (its program's name first).
    void received(const QStringList &arguments);

private:
    // Whether the lock file names this process, which holds no lock of it: a stale one.
    bool namesThisProcess() const;
    void listen();
    void accept();
    void read(QLocalSocket *socket);
    bool handOver(const QStringList &arguments, int waitMs);

    QString m_dataDir;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};
