// The stand-in's HTTP layer under clients that misbehave: ambiguous or oversized bodies are
// refused, connections that go quiet are closed, its request log keeps the latest entries,
// and the configuration it writes keeps every address of the planner on loopback.
#include "config/my_config.h"
#include "standin_server.h"
#include "test_env.h"

#include <QFile>
#include <QImage>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>
#include <QUrlQuery>
#include <memory>

namespace {

// A client that writes raw bytes and keeps everything it receives.
class RawClient {
public:
    explicit RawClient(const StandinServer &server)
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem));
        socket.setSslConfiguration(config);
        socket.setPeerVerifyName(QStringLiteral("127.0.0.1"));
        // Every byte received is appended, so received holds all answers on the connection in
        // order, headers and bodies together.
        QObject::connect(&socket, &QSslSocket::readyRead, [this] { received += socket.readAll(); });
        // Set only by the disconnected signal, which is what waitForClose() polls.
        QObject::connect(&socket, &QSslSocket::disconnected, [this] { closed = true; });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.port());
        // Waited for on the event loop: the server answers the handshake on this thread.
        encrypted = QTest::qWaitFor([this] { return socket.isEncrypted(); }, 10000);
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        // Pushes the bytes to the socket now instead of waiting for the event loop to write them.
        socket.flush();
    }
    bool waitForClose(int ms = 10000)
    {
        return QTest::qWaitFor([this] { return closed; }, ms);
    }
    bool waitForAnswers(int count, int ms = 10000)
    {
        // Counts answers by their status-line prefix: after two answers "HTTP/1.1 " appears twice.
        // The same text inside a body would also be counted.
        return QTest::qWaitFor([&] { return received.count("HTTP/1.1 ") >= count; }, ms);
    }
    // The first line of the first answer only; for "HTTP/1.1 404 Not Found" the tests take mid(9,
    // 3), which is "404".
    QByteArray statusLine() const { return received.left(received.indexOf("\r\n")); }

    QSslSocket socket;
    QByteArray received;
    bool closed = false;
    bool encrypted = false;
};

QByteArray request(const QByteArray &headers, const QByteArray &body = {})
{
    // headers must end each line with "\r\n". The extra "\r\n" closes the header block, so
    // request("Content-Length: 0\r\n") ends in "Content-Length: 0\r\n\r\n" followed by the body.
    return "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

} // namespace

class TestStandinHttp : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<StandinServer> server;

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        server = std::make_unique<StandinServer>();
        QVERIFY2(server->start(), qPrintable(server->errorString()));
    }
    void cleanup()
    {
        server.reset();
        env.reset();
    }

    void bodyLengths_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("closes");
        // "/nowhere" is answered 404 by a stand-in that read the request.
        QTest::newRow("one length") << QByteArray("Content-Length: 2\r\n") << QByteArray("ab") << QByteArray("404")
                                    << false;
        // Repeating an identical length, even with different case in the header name, is accepted
        // and the connection stays open.
        QTest::newRow("the same length twice")
            << QByteArray("Content-Length: 2\r\ncontent-length: 2\r\n") << QByteArray("ab") << QByteArray("404") << false;
        QTest::newRow("two different lengths")
            << QByteArray("Content-Length: 2\r\nContent-Length: 3\r\n") << QByteArray("abc") << QByteArray("400") << true;
        QTest::newRow("a signed length") << QByteArray("Content-Length: +2\r\n") << QByteArray("ab") << QByteArray("400")
                                         << true;
        QTest::newRow("a list of lengths") << QByteArray("Content-Length: 2, 3\r\n") << QByteArray("abc")
                                           << QByteArray("400") << true;
        // Refused from the header alone, before any of the body is sent.
        QTest::newRow("32 MB + 1") << QByteArray("Content-Length: 33554433\r\n") << QByteArray() << QByteArray("413")
                                   << true;
        // Expected to be 400, not 413: a length too large to read as a number is refused as
        // malformed. 33554433 is a readable length one byte over 32 × 1024 × 1024.
        QTest::newRow("1e30 bytes") << QByteArray("Content-Length: 1000000000000000000000000000000\r\n")
                                    << QByteArray() << QByteArray("400") << true;
    }
    void bodyLengths()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, status);
        QFETCH(bool, closes);
        RawClient client(*server);
        QVERIFY(client.encrypted);
        client.send(request(headers, body));
        QVERIFY(client.waitForAnswers(1));
        QCOMPARE(client.statusLine().mid(9, 3), status);
        if (closes) {
            QVERIFY(client.waitForClose());
        } else {
            // Kept alive: a second request on the same connection is answered too.
            client.send(request("Content-Length: 0\r\n"));
            QVERIFY(client.waitForAnswers(2));
            QVERIFY(!client.closed);
        }
    }

    void quietConnectionsAreClosed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("half a header") << QByteArray("POST /nowhere HTTP/1.1\r\nContent-Le");
        QTest::newRow("a short body") << request("Content-Length: 10\r\n", "abc");
        QTest::newRow("idle after an answer") << request("Content-Length: 0\r\n");
    }
    void quietConnectionsAreClosed()
    {
        QFETCH(QByteArray, bytes);
        RawClient client(*server);
        QVERIFY(client.encrypted);
        // Short from here on (a slow handshake must not count as quiet).
        server->setIdleTimeoutMs(200);
        client.send(bytes);
        QVERIFY(client.waitForClose());
        // Only "idle after an answer" ends in a blank line and a complete empty body, so only that
        // row expects a 404 before the close. The other rows must be closed without any answer.
        const bool answered = bytes.endsWith("\r\n\r\n");
        QCOMPARE(client.received.startsWith("HTTP/1.1 404"), answered);
    }

    void aPendingAnswerKeepsTheConnection()
    {
        // The stand-in itself holds the answer: the client is not the one that went quiet.
        server->setFault(QStringLiteral("/nowhere"), StandinServer::Fault::gate());
        RawClient client(*server);
        QVERIFY(client.encrypted);
        server->setIdleTimeoutMs(100);
        client.send(request("Content-Length: 0\r\n"));
        QVERIFY(QTest::qWaitFor([&] { return !server->log().isEmpty(); }, 10000));
        QTest::qWait(600); // six idle periods
        QVERIFY(!client.closed);
        server->releaseGate(QStringLiteral("/nowhere"));
        QVERIFY(client.waitForAnswers(1));
        QVERIFY(client.received.startsWith("HTTP/1.1 404"));
        // Once the answer is sent, the 100 ms idle limit applies again and the connection is
        // closed.
        QVERIFY(client.waitForClose()); // and quiet again afterwards
    }

    void logKeepsTheLatestThousand()
    {
        RawClient client(*server);
        QVERIFY(client.encrypted);
        QByteArray pipelined;
        // 1005 requests are pipelined in one write. With 1000 kept, i = 1 to 5 fall out of the
        // log, so its first entry carries i = 6.
        for (int i = 1; i <= 1005; ++i)
            pipelined += "GET /nowhere?i=" + QByteArray::number(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        client.send(pipelined);
        QVERIFY(client.waitForAnswers(1005, 30000));
        const auto log = server->log();
        QCOMPARE(log.size(), 1000);
        QCOMPARE(log.first().fields, (FieldList{{QStringLiteral("i"), QStringLiteral("6")}}));
        QCOMPARE(log.last().fields, (FieldList{{QStringLiteral("i"), QStringLiteral("1005")}}));
    }

    void configKeepsEveryAddressHere()
    {
        const QString path = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server->writeConfig(path));
        const MyConfig config = MyConfig::fromFile(path);
        const QString base = server->baseUrl();
        const QStringList addresses = {config.serverBaseUrl,    config.avatarPublicBase, config.subImagePublicBase,
                                       config.productPageUrl,   config.userAgreementUrl, config.privacyPolicyUrl,
                                       config.defaultAvatar};
        for (const QString &address : addresses)
            QVERIFY2(address == base || address.startsWith(base + QLatin1Char('/')), qPrintable(address));
        // The default avatar lies under the avatar base and is a picture this server serves.
        QVERIFY(config.defaultAvatar.startsWith(config.avatarPublicBase));
        RawClient client(*server);
        QVERIFY(client.encrypted);
        // Only the path is sent, because the raw client is already connected to this server.
        client.send("GET " + QUrl(config.defaultAvatar).path().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const int length = int(StandinServer::defaultAvatarPng().size());
        QVERIFY(QTest::qWaitFor([&] { return client.received.size() >= length; }, 10000));
        QVERIFY(client.waitForAnswers(1));
        QCOMPARE(client.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(client.received.contains("Content-Type: image/png\r\n"));
        // The body starts after the first blank line; the + 4 skips "\r\n\r\n".
        const QByteArray body = client.received.mid(client.received.indexOf("\r\n\r\n") + 4);
        const QImage picture = QImage::fromData(body, "PNG");
        QCOMPARE(picture.size(), QSize(64, 64));
    }
};

QTEST_MAIN(TestStandinHttp)
#include "tst_standin_http.moc"
