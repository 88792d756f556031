#include "single_instance.h"
#include "host_log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSet>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

namespace {
// A later start's message: its command line as one line of compact JSON (a list of texts).
constexpr qsizetype kMaxMessage = 64 * 1024;
constexpr int kReadMs = 5000;
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// Room a local socket's path must leave: the system allows 107 bytes, and Qt binds it first
// under a temporary name a few characters longer.
constexpr qsizetype kMaxSocketPath = 90;

// The locks that planners of this process hold (one, outside tests).
QSet<QString> &heldHere()
{
    static QSet<QString> held;
    return held;
}
} // namespace

SingleInstance::SingleInstance(const QString &dataDir, QObject *parent)
    : QObject(parent), m_dataDir(dataDir), m_lock(lockPath(dataDir))
{
    // Only a planner that is gone leaves a stale lock, however old the lock is.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    if (m_lock.isLocked())
        heldHere().remove(lockPath(m_dataDir));
}

QString SingleInstance::lockPath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/planner.lock");
}

QString SingleInstance::socketPath(const QString &dataDir)
{
    const QString beside = dataDir + QStringLiteral("/planner.socket");
    if (QFile::encodeName(beside).size() <= kMaxSocketPath)
        return beside;
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(dataDir), QCryptographicHash::Sha256).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/kestu-")
           + QString::fromLatin1(key.left(16)) + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        bool locked = m_lock.tryLock(0);
        if (!locked && m_lock.error() == QLockFile::LockFailedError && namesThisProcess()) {
            // Left by a planner that died and had this process's id (a container gives every
            // start the same small id): that planner is gone, whatever the id says.
            m_lock.removeStaleLockFile();
            locked = m_lock.tryLock(0);
        }
        if (locked) {
            heldHere().insert(lockPath(m_dataDir));
            qCDebug(lcHost).noquote() << QStringLiteral("%1 is taken: this process runs the planner")
                                                 .arg(lockPath(m_dataDir));
            listen();
            return Role::First;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            // No lock can be made here (a folder that can't be written): the planner runs
            // unguarded and its database reports the folder's fault.
            m_error = QStringLiteral("Kestu could not take its lock %1.").arg(lockPath(m_dataDir));
            return Role::First;
        }
        if (handOver(arguments, int(std::max<qint64>(1, deadline.remainingTime()))))
            return Role::HandedOver;
        if (deadline.hasExpired())
            break;
        // The planner that holds the lock may still be starting; or it has just ended.
        QThread::msleep(100);
    }
    m_error = QStringLiteral("Kestu is already running (its lock is %1) but does not answer.").arg(lockPath(m_dataDir));
    return Role::Failed;
}

bool SingleInstance::namesThisProcess() const
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (!m_lock.getLockInfo(&pid, &host, &app))
        return false;
    return pid == QCoreApplication::applicationPid()
           && (host.isEmpty() || host == QSysInfo::machineHostName())
           && !heldHere().contains(lockPath(m_dataDir));
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(m_dataDir);
    // A socket left by a planner that died: this process holds the lock, so nobody listens on it.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        m_error = QStringLiteral("Kestu could not listen on %1: %2").arg(path, m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A caller that never finishes its message is dropped.
        QTimer::singleShot(kReadMs, socket, [socket] { socket->abort(); socket->deleteLater(); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessage).trimmed();
    const QJsonDocument message = QJsonDocument::fromJson(line);
    socket->write(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    if (!message.isArray())
        return;
    QStringList arguments;
    for (const QJsonValue &value : message.array())
        arguments << value.toString();
    emit received(arguments);
}

bool SingleInstance::handOver(const QStringList &arguments, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_dataDir));
    if (!socket.waitForConnected(int(std::min<qint64>(1000, deadline.remainingTime()))))
        return false;
    socket.write(QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith(kAnswer);
}
