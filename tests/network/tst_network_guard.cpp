// The tests' network guard: a connection to any host but 127.0.0.1 is reported and fails
// without a name being looked up; loopback traffic passes untouched.
#include "standin_server.h"
#include "test_env.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>
#include <memory>

// Each test gets a fresh TestEnv and its own list of hosts the guard refused; the tests read that
// list through stoppedHosts().
class TestNetworkGuard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;
    // Guards stopped: the violation handler appends to it and the tests read it, and every access
    // locks this mutex first.
    QMutex mutex;
    QStringList stopped;

    // Returns a copy taken under the lock, so a test compares a snapshot and not a list the
    // handler can still append to.
    QStringList stoppedHosts()
    {
        QMutexLocker lock(&mutex);
        return stopped;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        {
            QMutexLocker lock(&mutex);
            // Cleared before the handler is installed, so a test sees only the hosts refused
            // during its own run.
            stopped.clear();
        }
        NetworkGuard::setViolationHandler([this](const QString &host) {
            QMutexLocker lock(&mutex);
            stopped << host;
        });
    }
    void cleanup()
    {
        // The handler captures this, so it is removed before the environment is torn down and no
        // later refusal reaches a finished test object.
        NetworkGuard::setViolationHandler({});
        env.reset();
    }

    void requestsElsewhereFail_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::newRow("the makers' server") << "https://api.kestu.app:33333/sync/addTodo" << "api.kestu.app";
        QTest::newRow("an avatar host") << "https://avatar.kestu.app/default.png" << "avatar.kestu.app";
        QTest::newRow("plain http") << "http://example.com/" << "example.com";
        // (Qt connects to loopback names and addresses without asking for a proxy: they
        // never leave the machine.)
    }
    void requestsElsewhereFail()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QNetworkAccessManager nam;
        // reply is declared after nam, so it is destroyed before the manager that created it.
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 20000));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // Sent to the dead proxy: no name was looked up (that would fail as HostNotFound).
        QVERIFY2(reply->error() != QNetworkReply::HostNotFoundError, qPrintable(reply->errorString()));
        QVERIFY(stoppedHosts().contains(host));
    }

    void socketsElsewhereFail()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("example.org"), 80);
        QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 20000));
        QVERIFY(socket.error() != QAbstractSocket::HostNotFoundError);
        // An exact comparison: one connect attempt must produce exactly one report, naming that
        // host.
        QCOMPARE(stoppedHosts(), QStringList{QStringLiteral("example.org")});
    }

    void loopbackPasses()
    {
        StandinServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QNetworkRequest request(QUrl(server.baseUrl() + QLatin1String(StandinServer::kDefaultAvatarPath)));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(server.caCertificateFile(), QSsl::Pem));
        request.setSslConfiguration(config);
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 20000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), StandinServer::defaultAvatarPng());
        // Loopback traffic must pass without the guard reporting anything.
        QVERIFY(stoppedHosts().isEmpty());
    }
};

QTEST_MAIN(TestNetworkGuard)
#include "tst_network_guard.moc"
