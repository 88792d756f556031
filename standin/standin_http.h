#pragma once
// HTTPS on loopback with a small HTTP/1.1 parser of its own, so that every fault can be
// made: held handshakes, delayed or missing answers, cut connections, broken bodies.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <functional>

class QSslSocket;
class QTimer;

using FieldList = QList<QPair<QString, QString>>;

struct HttpRequest {
    QByteArray method;
    QString path;     // without the query
    FieldList query;  // decoded, in order
    FieldList headers; // names as sent, in order
    QByteArray body;
    FieldList form;   // the multipart or url-encoded fields, in order
    bool formReadable = true;

    QString header(const QString &name) const;
    bool hasHeader(const QString &name) const;
};

class StandinConnection;

// Answers one request, now or later. Does nothing once the connection has gone.
class HttpResponder {
public:
    HttpResponder() = default;
    explicit HttpResponder(StandinConnection *connection);
    bool alive() const;
    void send(int status, const QByteArray &body, const QByteArray &contentType = "application/json; charset=utf-8");
    // Bytes written as they are; closes the connection afterwards when asked.
    void sendRaw(const QByteArray &bytes, bool closeAfter);
    // Closes the connection at once, without an answer.
    void drop();

private:
    QPointer<StandinConnection> m_connection;
};

class StandinHttpServer : public QTcpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(const HttpRequest &, HttpResponder)>;

    explicit StandinHttpServer(QObject *parent = nullptr);
    bool setIdentity(const QString &certificateFile, const QString &keyFile, QString *error);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // While held, accepted connections wait before their TLS handshake; releasing
    // starts the held ones.
    void setHoldHandshake(bool hold);
    bool holdHandshake() const { return m_hold; }
    void closeAllConnections();

    // A body larger than this is answered 413 without being read.
    static constexpr qsizetype kMaxBody = 32 * 1024 * 1024;
    // A connection that sends nothing for this long while no answer is pending (an idle
    // kept-alive connection, a request whose body never comes) is closed.
    static constexpr int kDefaultIdleTimeoutMs = 30000;
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    int idleTimeoutMs() const { return m_idleTimeoutMs; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class StandinConnection;
    void startEncryption(QSslSocket *socket);

    QSslCertificate m_certificate;
    QSslKey m_key;
    Handler m_handler;
    bool m_hold = false;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    QList<QPointer<QSslSocket>> m_held;
    QList<QPointer<StandinConnection>> m_connections;
};

class StandinConnection : public QObject {
    Q_OBJECT
public:
    StandinConnection(QSslSocket *socket, StandinHttpServer *server);
    void respond(const QByteArray &bytes, bool closeAfter);
    void drop();

private:
    void readMore();
    bool parseOne();
    void parseWhileFree();
    // Starts the idle clock again, or stops it while an answer is pending.
    void rearmIdle();
    void refuse(const QByteArray &statusLine);

    QSslSocket *m_socket;
    StandinHttpServer *m_server;
    QTimer *m_idle;
    QByteArray m_buffer;
    bool m_busy = false; // an answer is pending; later requests wait
};
