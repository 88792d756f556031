/*
 * Serves HTTPS on a listening socket and parses HTTP/1.1 requests itself. StandinHttpServer
 * accepts each socket and gives it the certificate and key. It then either starts TLS at once or
 * parks the socket while handshakes are held; starting TLS attaches a StandinConnection. That
 * connection buffers incoming bytes, cuts each complete request out of the buffer and passes it to
 * the single handler together with an HttpResponder. A connection answers one request at a time:
 * m_busy stays set while an answer is pending, later bytes only accumulate, and respond() clears
 * the flag and resumes parsing.
 */
#include "standin_http.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace {

// Caps the bytes buffered before the blank line that ends the headers. A connection that exceeds
// this without sending that line is dropped.
constexpr qsizetype kMaxHeader = 64 * 1024;

// Gives only the phrase that follows the status code. Codes missing from the table still go out
// with the generic phrase, e.g. 418 becomes "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

// Splits on '&', then on the first '=' of each pair. Example: "a=1&&b&c=x+y%2B" gives (a,"1"),
// (b,"") and (c,"x y+"). The empty pair is skipped, and '+' becomes a space before
// percent-decoding, so an encoded %2B stays a plus.
FieldList parseUrlEncoded(const QByteArray &text)
{
    FieldList out;
    if (text.isEmpty())
        return out;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                    QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
    }
    return out;
}

// multipart/form-data: each part's name from its Content-Disposition, its body as text.
bool parseMultipart(const QByteArray &body, QByteArray boundary, FieldList *out)
{
    // Strips the quotes from a quoted boundary parameter, so boundary="xyz" becomes xyz.
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    // On every pass, pos points at the start of a delimiter. What follows it is either "--", which
    // is the closing delimiter and means success, or CRLF and then that part's headers. A part
    // with no header end, no following CRLF-delimiter or no name makes the whole body unreadable.
    while (true) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return true; // the closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> headerLines = body.mid(pos, headerEnd - pos).split('\n');
        // The part's content ends just before the CRLF that precedes the next delimiter, so that
        // CRLF is not part of the value.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            return false;
        const QByteArray content = body.mid(headerEnd + 4, next - headerEnd - 4);
        QString name;
        bool named = false;
        // Header lines are split on LF and trimmed, which drops their CR. If several
        // Content-Disposition lines carry a name, the last one wins.
        for (QByteArray line : headerLines) {
            line = line.trimmed();
            if (!line.toLower().startsWith("content-disposition:"))
                continue;
            const qsizetype at = line.indexOf("name=\"");
            if (at < 0)
                continue;
            const qsizetype end = line.indexOf('"', at + 6);
            if (end < 0)
                return false;
            name = QString::fromUtf8(line.mid(at + 6, end - at - 6));
            named = true;
        }
        if (!named)
            return false;
        out->append({name, QString::fromUtf8(content)});
        // Skips the CRLF, so pos lands on the dashes of the next delimiter for the next pass.
        pos = next + 2;
    }
}

} // namespace

// Matches the name case-insensitively and returns the first match in sent order. An absent header
// gives an empty string, which callers cannot tell apart from an empty value; hasHeader can.
QString HttpRequest::header(const QString &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QString();
}

bool HttpRequest::hasHeader(const QString &name) const
{
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

HttpResponder::HttpResponder(StandinConnection *connection) : m_connection(connection) {}

// Becomes false once the connection object is deleted. That happens when its parent socket is
// deleted after disconnecting.
bool HttpResponder::alive() const
{
    return !m_connection.isNull();
}

// Always answers keep-alive with an exact Content-Length, so the client can send its next request
// on the same connection.
void HttpResponder::send(int status, const QByteArray &body, const QByteArray &contentType)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    sendRaw(head + body, false);
}

void HttpResponder::sendRaw(const QByteArray &bytes, bool closeAfter)
{
    if (m_connection)
        m_connection->respond(bytes, closeAfter);
}

void HttpResponder::drop()
{
    if (m_connection)
        m_connection->drop();
}

StandinHttpServer::StandinHttpServer(QObject *parent) : QTcpServer(parent) {}

// Uses only the first certificate in the PEM file, and the key must be an EC key in PEM form,
// which is what StandinCertificates::generate makes. incomingConnection copies both into each new
// socket's configuration, so this must be called before connections are accepted.
bool StandinHttpServer::setIdentity(const QString &certificateFile, const QString &keyFile, QString *error)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    QFile keyIn(keyFile);
    if (certificates.isEmpty() || !keyIn.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read the server certificate or key");
        return false;
    }
    m_certificate = certificates.first();
    m_key = QSslKey(keyIn.readAll(), QSsl::Ec, QSsl::Pem);
    if (m_key.isNull()) {
        if (error)
            *error = QStringLiteral("the server key is not an EC key in PEM form");
        return false;
    }
    return true;
}

// Holding first drops every open connection, so clients have to reconnect and their handshakes
// then wait. Releasing copies and clears the held list before starting TLS, and it skips sockets
// that have already disconnected and been deleted.
void StandinHttpServer::setHoldHandshake(bool hold)
{
    m_hold = hold;
    if (hold) {
        // Kept-alive connections would let a client skip the handshake.
        closeAllConnections();
        return;
    }
    const auto held = m_held;
    m_held.clear();
    for (const auto &socket : held)
        if (socket)
            startEncryption(socket);
}

void StandinHttpServer::closeAllConnections()
{
    // The list is emptied before any connection is dropped, and entries whose connection is
    // already gone are skipped.
    const auto connections = m_connections;
    m_connections.clear();
    for (const auto &connection : connections)
        if (connection)
            connection->drop();
}

// The socket is owned by the server and deletes itself later, once it has disconnected. Its
// StandinConnection is a child of the socket and is deleted with it. Peers are never asked for a
// certificate.
void StandinHttpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(m_key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
    socket->setSslConfiguration(config);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // A held socket has no StandinConnection yet, so nothing is read from it and no idle timer
    // runs for it until it is released.
    if (m_hold) {
        m_held.append(socket);
        return;
    }
    startEncryption(socket);
}

void StandinHttpServer::startEncryption(QSslSocket *socket)
{
    // The connection object is created before the handshake starts, so its readyRead slot is
    // already connected when the first decrypted data arrives.
    auto *connection = new StandinConnection(socket, this);
    m_connections.append(connection);
    socket->startServerEncryption();
}

// Any TLS error aborts the socket. The idle timer closes the connection only when no answer is
// pending, so a handler that answers late, or never, is not cut off by the timer.
StandinConnection::StandinConnection(QSslSocket *socket, StandinHttpServer *server)
    : QObject(socket), m_socket(socket), m_server(server), m_idle(new QTimer(this))
{
    connect(socket, &QSslSocket::readyRead, this, &StandinConnection::readMore);
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (!m_busy)
            drop();
    });
    rearmIdle();
}

void StandinConnection::readMore()
{
    m_buffer += m_socket->readAll();
    parseWhileFree();
}

// Parses complete requests one after another until one leaves an answer pending or no complete
// request is left. It then re-arms the idle timer, which stays stopped while an answer is pending.
void StandinConnection::parseWhileFree()
{
    while (!m_busy && parseOne()) {
    }
    rearmIdle();
}

void StandinConnection::rearmIdle()
{
    if (m_busy)
        m_idle->stop();
    else
        m_idle->start(m_server->idleTimeoutMs());
}

// Sets busy first, because respond ignores calls when no answer is pending. Clearing the buffer
// discards whatever followed, and the connection closes once the status line has been written.
void StandinConnection::refuse(const QByteArray &statusLine)
{
    m_busy = true;
    m_buffer.clear();
    HttpResponder(this).sendRaw("HTTP/1.1 " + statusLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", true);
}

// After a keep-alive answer, busy is cleared and parsing resumes from the event loop. If the
// handler answered synchronously, the loop in parseWhileFree has already moved on, and the queued
// call finds either nothing new or the requests that remain.
void StandinConnection::respond(const QByteArray &bytes, bool closeAfter)
{
    if (!m_busy)
        return; // answered already
    m_socket->write(bytes);
    if (closeAfter) {
        // Stays busy: nothing more is read or answered on this connection.
        m_socket->disconnectFromHost();
        return;
    }
    m_busy = false;
    rearmIdle();
    // Requests that arrived meanwhile on this connection.
    QMetaObject::invokeMethod(this, [this] { parseWhileFree(); }, Qt::QueuedConnection);
}

// abort() discards any unwritten data and closes at once, unlike disconnectFromHost in respond,
// which lets the answer go out first.
void StandinConnection::drop()
{
    m_busy = true; // nothing more is read or answered
    m_socket->abort();
}

// Returns true only when a request has been handed to the handler. False means either that more
// bytes are needed or that the request was refused, in which case busy stays set.
bool StandinConnection::parseOne()
{
    const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        // There is no header end yet. Once more than 64 KiB has arrived without one, the
        // connection is dropped.
        if (m_buffer.size() > kMaxHeader)
            drop();
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    HttpRequest request;
    // The request line must be exactly three space-separated parts, the last starting with an
    // HTTP/1. version, as in "GET /a?b=1 HTTP/1.1".
    bool bad = requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.");
    qsizetype contentLength = 0;
    bool sized = false;
    for (qsizetype i = 1; i < lines.size() && !bad; ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            bad = true;
            break;
        }
        const QString name = QString::fromLatin1(line.left(colon).trimmed());
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        request.headers.append({name, value});
        if (name.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) == 0) {
            // Digits only; a second Content-Length must say the same (else the body's end is
            // ambiguous and the request is refused).
            bool ok = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
            // toLongLong still fails for digit strings beyond the 64-bit range, and that also
            // counts as bad. Example: "Content-Length: 5" sent twice is accepted, 5 followed by 6
            // is refused, and "-5" or "5a" fail the digit check.
            const qsizetype length = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (sized && length != contentLength))
                bad = true;
            contentLength = length;
            sized = true;
        }
        if (name.compare(QLatin1String("Transfer-Encoding"), Qt::CaseInsensitive) == 0)
            bad = true; // only sized bodies are read
    }
    if (bad) {
        refuse("400 Bad Request");
        return false;
    }
    // This is checked before any of the body has arrived, so an oversized body is refused without
    // being buffered.
    if (contentLength > StandinHttpServer::kMaxBody) {
        refuse("413 Payload Too Large");
        return false;
    }
    HttpResponder responder(this);
    // An incomplete body leaves the buffer untouched, and the whole request is parsed again from
    // the start when more bytes arrive.
    if (m_buffer.size() < headerEnd + 4 + contentLength)
        return false; // the body is still coming
    request.method = requestLine.at(0);
    const QByteArray target = requestLine.at(1);
    const qsizetype question = target.indexOf('?');
    // The query is split off before percent-decoding, so a '?' that only appears after decoding
    // stays part of the path.
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(question < 0 ? target : target.left(question)));
    if (question >= 0)
        request.query = parseUrlEncoded(target.mid(question + 1));
    request.body = m_buffer.mid(headerEnd + 4, contentLength);
    // Removes exactly this request, so any pipelined request that followed stays at the front of
    // the buffer.
    m_buffer.remove(0, headerEnd + 4 + contentLength);

    const QString contentType = request.header(QStringLiteral("Content-Type"));
    if (contentType.startsWith(QLatin1String("multipart/form-data"), Qt::CaseInsensitive)) {
        // The boundary is the text after "boundary=" up to the next ';'. For example,
        // "multipart/form-data; boundary=xy; charset=utf-8" gives "xy". formReadable becomes false
        // when there is no boundary or parsing fails. Other content types leave form empty and
        // formReadable true.
        const qsizetype at = contentType.indexOf(QLatin1String("boundary="), 0, Qt::CaseInsensitive);
        request.formReadable = at >= 0
                               && parseMultipart(request.body, contentType.mid(at + 9).section(QLatin1Char(';'), 0, 0)
                                                                   .trimmed().toUtf8(),
                                                 &request.form);
    } else if (contentType.startsWith(QLatin1String("application/x-www-form-urlencoded"), Qt::CaseInsensitive)) {
        request.form = parseUrlEncoded(request.body);
    }

    // Busy is set before the handler runs, so that respond, which requires it, accepts an answer
    // given synchronously inside the handler.
    m_busy = true;
    if (m_server->m_handler)
        m_server->m_handler(request, responder);
    return true;
}
