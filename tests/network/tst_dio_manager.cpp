// The server client against the stand-in server: signing, envelopes, failures and time-outs.
#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "network/model/sync_entities.h"
#include "standin_server.h"
#include "test_env.h"
#include "utils/clock.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

// Test double for the connectivity plugin, whose reachability is fixed when it is built; the
// reachability test publishes one into the plugin registry so the request path sees the chosen
// state.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    explicit FakeConnectivity(Reachability r) : m_r(r) {}
    Reachability reachability() const override { return m_r; }

private:
    Reachability m_r;
};

// Everything one request left behind. The result holds the envelope the request returned, or
// nothing when it returned none. The counters show how often each callback ran. The error and the
// value keep the last argument each callback got.
template <class T> struct Outcome {
    std::optional<BaseEntity<T>> result;
    int successCalls = 0;
    int errorCalls = 0;
    ErrorEntity error;
    std::optional<T> value;
};

// Runs one request to its end and gathers its outcome. The callbacks capture the local outcome by
// reference; this is sound only because the call blocks until the request's coroutine is finished,
// before the outcome is returned.
template <class T>
Outcome<T> call(ApiMethod method, const QString &path, const OrderedMap &data = {}, const OrderedMap &params = {},
                bool withSuccess = true)
{
    Outcome<T> out;
    DioManager::Options<T> options;
    options.data = data;
    options.params = params;
    // Passing false leaves the success callback unset; missingDataCases relies on this, because
    // the client treats 200 answers without usable data differently when nobody waits for a value.
    if (withSuccess)
        options.success = [&out](const T &value) {
            ++out.successCalls;
            out.value = value;
        };
    options.error = [&out](const ErrorEntity &error) {
        ++out.errorCalls;
        out.error = error;
    };
    out.result = QCoro::waitFor(DioManager::instance().request<T>(method, path, options));
    return out;
}

// The threads of this process that Qt's network access runs its connections on.
int networkThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccessM"))
            ++count;
    }
    return count;
}

// main compares argv[1] with this flag to run runChild instead of the test suite.
const char kChildArg[] = "--client-in-an-application-that-goes";

// Makes one call in an application of its own (against the stand-in named by KESTU_CONFIG),
// lets the application go, then prints how many network threads are still running.
int runChild(int argc, char **argv)
{
    {
        // The application and the test environment live in this inner block, so leaving the block
        // destroys them; what is measured below is whether the network threads end after that.
        QCoreApplication app(argc, argv);
        TestEnv env;
        env.registerBasicPlugins();
        env.loadSettings();
        MyConfig::reload();
        call<Dynamic>(ApiMethod::GET, "/console/sendTestMsg", {}, {{"isDebug", false}});
        // Without a network thread during the call, a later count of 0 would prove nothing, so the
        // child fails with a message on stderr instead.
        if (networkThreads() == 0) {
            std::fprintf(stderr, "the call ran on no network thread\n");
            return 1;
        }
    }
    // Threads get up to 3 s to finish, checked every 20 ms; whatever is still running when time
    // runs out is the count printed.
    QDeadlineTimer deadline(3000);
    int left = networkThreads();
    while (left > 0 && !deadline.hasExpired()) {
        QThread::msleep(20);
        left = networkThreads();
    }
    // The parent reads this number from stdout and expects exactly "0".
    std::printf("%d\n", left);
    return 0;
}

// Upper-case hex MD5 of the UTF-8 bytes. The signature test rebuilds the expected sign as
// md5Upper(md5Upper(head + tail) + salt).
QString md5Upper(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

// Salt that the signature test writes into its own config file.
const QString kVectorSalt = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
// The signing text that the fixed identity in signature() should produce before any field tail:
// user 42, token tok-42, the pinned clock, package app.test and device dev-1. deviceType is among
// the headers but has no part here.
const QString kVectorHead = QStringLiteral(
    "userId=42&token=tok-42&timestamp=1700000000000&package=app.test&appVersion=25200&deviceId=dev-1"
    "&model=linux&brand=linux&channel=unknown&sdkVersion=unknown&apiVersion=v1");

} // namespace

class TestDioManager : public QObject {
    Q_OBJECT
private:
    // Created in initTestCase, after the test-side QCoreApplication exists.
    std::unique_ptr<TestEnv> env;
    StandinServer server;
    QString configPath;
    qint64 userId = 0;

    // The variable is set before the reload because the reload reads it. A child process started
    // later inherits it as well.
    void useConfig(const QString &path)
    {
        qputenv("KESTU_CONFIG", path.toLocal8Bit());
        MyConfig::reload();
    }
    // The stored user id and token are what getHeader puts into the headers and signs, as the
    // signature vector shows with userId=42&token=tok-42.
    void signIn(qint64 id, const QString &token)
    {
        SpUtil::saveData(SpKeys::userId, id);
        SpUtil::saveData(SpKeys::token, token);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Fails the whole suite with the server's own error text when it cannot start.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        configPath = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server.writeConfig(configPath));
        {
            QSettings ini(configPath, QSettings::IniFormat);
            // 1500 ms connect and receive timeouts keep the silent-server and held-handshake cases
            // short. The inner block destroys the QSettings, which writes the file, before
            // useConfig reads it.
            ini.setValue(QStringLiteral("server/connectTimeoutMs"), 1500);
            ini.setValue(QStringLiteral("server/receiveTimeoutMs"), 1500);
        }
        useConfig(configPath);
        // The seeded id and token are the sign-in that cleanup restores after tests that sign out
        // or use a bad token.
        userId = server.seedUser(QStringLiteral("tok-good"), QStringLiteral("13900000000"));
        signIn(userId, QStringLiteral("tok-good"));
    }

    // Qt Test calls this after every test function, even after a failed one. signature,
    // refusalReachesTheErrorCallback and the sign-in tests change the config or the identity, and
    // they are undone here.
    void cleanup()
    {
        server.clearFaults();
        server.setHoldHandshake(false);
        server.setClock({}); // a test's clock may be a local of a test that failed early
        useConfig(configPath);
        signIn(userId, QStringLiteral("tok-good"));
        // An empty function returns Clock to real time after signature pinned it.
        Clock::setNowForTesting({});
    }

    // Each row gives the method, the fields to sign and the tail expected after kVectorHead.
    // Absent values sign as null, UTF-8 stays raw, and keys sort as plain text. For example,
    // dateYear2, completeTime, dateYear and complete become complete, completeTime, dateYear,
    // dateYear2. Booleans sign as true or false.
    void signature_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<OrderedMap>("fields");
        QTest::addColumn<QString>("signedTail");
        QTest::newRow("vector") << int(ApiMethod::POST) << OrderedMap{{"latestTime", 0}} << "&latestTime=0";
        QTest::newRow("absent field signs null")
            << int(ApiMethod::POST) << OrderedMap{{"title", QVariant()}, {"uuid", 7}} << "&title=null&uuid=7";
        QTest::newRow("utf-8 title") << int(ApiMethod::POST) << OrderedMap{{"title", QStringLiteral("买菜🍎")}}
                                     << QStringLiteral("&title=买菜🍎");
        QTest::newRow("sorted, prefix first, booleans")
            << int(ApiMethod::POST)
            << OrderedMap{{"dateYear2", 1}, {"completeTime", 2}, {"dateYear", 3}, {"complete", true}}
            << "&complete=true&completeTime=2&dateYear=3&dateYear2=1";
        QTest::newRow("GET signs its query") << int(ApiMethod::GET) << OrderedMap{{"isDebug", false}}
                                             << "&isDebug=false";
    }
    // Builds a separate config with a known salt and package, then pins the user, token, device
    // and clock, so the sign depends only on the row's fields.
    void signature()
    {
        QFETCH(int, method);
        QFETCH(OrderedMap, fields);
        QFETCH(QString, signedTail);
        const QString vectorConfig = env->configDir() + QStringLiteral("/vector.conf");
        {
            QSettings ini(vectorConfig, QSettings::IniFormat);
            ini.setValue(QStringLiteral("server/signSalt"), kVectorSalt);
            ini.setValue(QStringLiteral("app/linuxPackageName"), QStringLiteral("app.test"));
        }
        useConfig(vectorConfig);
        signIn(42, QStringLiteral("tok-42"));
        SpUtil::saveData(SpKeys::deviceId, QStringLiteral("dev-1"));
        // The pinned instant is the timestamp written into kVectorHead.
        Clock::setNowForTesting([] { return QDateTime::fromMSecsSinceEpoch(1700000000000); });

        const ApiMethod m = ApiMethod(method);
        // getHeader takes the query parameters before the body fields. Here a GET row's fields go
        // in as query and a POST row's as body, the kind each method signs.
        const OrderedMap headers = DioManager::instance().getHeader(
            m, m == ApiMethod::GET ? fields : OrderedMap(), m == ApiMethod::POST ? fields : OrderedMap());
        QStringList names;
        for (const auto &entry : headers)
            names << entry.first;
        // Order matters: the headers form an ordered map of thirteen names, with sign last.
        QCOMPARE(names, QStringList({"userId", "token", "timestamp", "package", "appVersion", "deviceId", "deviceType",
                                     "model", "brand", "channel", "sdkVersion", "apiVersion", "sign"}));
        // Index 2 is timestamp and index 6 is deviceType, going by the name order checked above.
        QCOMPARE(headers.at(2).second.toLongLong(), 1700000000000);
        QCOMPARE(headers.at(6).second.toInt(), 5);
        // Inner MD5 over head plus tail, then MD5 of that hex text plus the salt.
        const QString expected = md5Upper(md5Upper(kVectorHead + signedTail) + kVectorSalt);
        QCOMPARE(headers.last().second.toString(), expected);
        // The fixed digest for the vector row guards md5Upper itself; comparing only with a
        // recomputed value would pass even if both sides hashed wrongly.
        if (QTest::currentDataTag() == QLatin1String("vector"))
            QCOMPARE(headers.last().second.toString(), QStringLiteral("80BBF1CD0B4471205808F6869E1F2973"));
        // Fields of the other kind are not signed.
        const OrderedMap swapped = DioManager::instance().getHeader(
            m, m == ApiMethod::GET ? OrderedMap() : fields, m == ApiMethod::GET ? fields : OrderedMap());
        QCOMPARE(swapped.last().second.toString(), md5Upper(md5Upper(kVectorHead) + kVectorSalt));
        // cleanup leaves the device id alone, so it is moved off the vector value here.
        SpUtil::saveData(SpKeys::deviceId, QStringLiteral("xxx"));
    }

    void signedCallsAreAccepted()
    {
        server.clearLog();
        auto pull = call<QList<PullTagEntity>>(ApiMethod::POST, "/sync/pullTag", {{"latestTime", 0}});
        QVERIFY(pull.result);
        QCOMPARE(pull.result->code, 200);
        QCOMPARE(pull.successCalls, 1);
        QCOMPARE(pull.errorCalls, 0);

        // A non-ASCII title and an absent field travel signed; the absent one is not sent.
        auto add = call<AddTagEntity>(ApiMethod::POST, "/sync/addTag",
                                      {{"tagIndexId", "t-1"}, {"title", QStringLiteral("标签🍎")}, {"version", 1}});
        QVERIFY(add.result && add.result->data);
        QVERIFY(add.result->data->uuid > 0);
        // The stored title equals the sent one, so non-ASCII text survives both signing and the
        // form body.
        QCOMPARE(server.records(userId, "tag").first().value("title").toString(), QStringLiteral("标签🍎"));
        // An absent value is signed as null, as in signature, yet the logged request has no
        // fields, and the server still accepts the signature.
        auto absent = call<QList<PullTagEntity>>(ApiMethod::POST, "/sync/pullTag", {{"latestTime", QVariant()}});
        QCOMPARE(absent.result->code, 200);
        QVERIFY(server.log().last().fields.isEmpty());

        // Twelve date parameters: names ending in Year get 2024 and the rest get 3. With the type
        // parameter that makes the 13 fields checked at the end.
        OrderedMap params;
        for (const char *name : {"focusAndThingsYear", "focusAndThingsMonth", "focusAndThingsDay",
                                 "timeLengthDistributeFromYear", "timeLengthDistributeFromMonth",
                                 "timeLengthDistributeFromDay", "timeLengthDistributeToYear",
                                 "timeLengthDistributeToMonth", "timeLengthDistributeToDay", "monthTimeDistributeYear",
                                 "monthTimeDistributeMonth", "yearTimeDistributeYear"})
            params.append({QString::fromLatin1(name), QString::fromLatin1(name).endsWith("Year") ? 2024 : 3});
        params.append({"timeLengthDistributeType", 0});
        auto stats = call<StatisticsDataEntity>(ApiMethod::GET, "/statistics/getStatisticsData/v1", {}, params);
        QVERIFY(stats.value);
        QCOMPARE(stats.value->focusAverageList().size(), 24);
        QCOMPARE(stats.value->monthLengthList().size(), 31);

        for (const auto &entry : server.log())
            QVERIFY2(entry.signatureValid, qPrintable(entry.path));
        QCOMPARE(server.log().last().method, QStringLiteral("GET"));
        QCOMPARE(server.log().last().fields.size(), 13);
    }

    void tamperedFieldIsRefused()
    {
        // Signed for latestTime=0, sent with latestTime=1.
        const OrderedMap headers =
            DioManager::instance().getHeader(ApiMethod::POST, {}, OrderedMap{{"latestTime", 0}});
        QNetworkRequest request(QUrl(server.baseUrl() + "/sync/pullTodo"));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromPath(server.caCertificateFile()));
        request.setSslConfiguration(ssl);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name.toLatin1(), DioManager::valueText(value)->toUtf8());
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"latestTime\"");
        part.setBody("1");
        form->append(part);
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.post(request, form);
        // The multipart must outlive the upload; parenting it to the reply frees it when the reply
        // is deleted below.
        form->setParent(reply);
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(body.value("code").toInt(), 20001);
        QVERIFY(!server.log().last().signatureValid);
        delete reply;
    }

    // Only Disconnected should stop the request; Unknown and Other still let it go out.
    void reachability_data()
    {
        QTest::addColumn<int>("reach");
        QTest::addColumn<bool>("sent");
        QTest::newRow("disconnected") << int(ConnectivityInterface::Reachability::Disconnected) << false;
        QTest::newRow("unknown") << int(ConnectivityInterface::Reachability::Unknown) << true;
        QTest::newRow("other") << int(ConnectivityInterface::Reachability::Other) << true;
    }
    // Publishes the fake under a name, makes one call and counts what reached the server. When
    // blocked, there is no envelope, one error callback with code 404 and the fixed not-connected
    // message, and nothing in the log.
    void reachability()
    {
        QFETCH(int, reach);
        QFETCH(bool, sent);
        auto *fake = new FakeConnectivity(ConnectivityInterface::Reachability(reach));
        PluginRegistry::instance().publish(QStringLiteral("FakeConnectivity"), fake);
        server.clearLog();
        auto out = call<Dynamic>(ApiMethod::GET, "/console/sendTestMsg", {}, {{"isDebug", false}});
        delete fake;
        QCOMPARE(server.log().size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(out.result->code, 200);
        } else {
            QVERIFY(!out.result);
            QCOMPARE(out.errorCalls, 1);
            QCOMPARE(out.error.code, 404);
            QCOMPARE(out.error.message, QStringLiteral("未连接到网络，请先连接网络"));
        }
    }

    void networkThreadEndsWithTheApplication()
    {
        // The client lives as long as the process; its network thread must not outlive the
        // application, or it answers (say) the server's closing of a kept-alive connection
        // while the process ends, after the application has gone.
        QProcess child;
        // Starts this same test binary with the child flag, so main runs runChild in a fresh
        // process.
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildArg)});
        QVERIFY(child.waitForStarted(10000));
        // The stand-in answers the child's call from this event loop.
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, 30000);
        // The child's stderr becomes the failure message, which covers its "no network thread"
        // case.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        // "0" means every network thread ended within 3 s of the child's application going away.
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("0"));
    }

    // A status fault expects the HTTP code with its reason text; a silent server expects -1 with
    // the receive-timeout message. A dropped connection expects -1 with whatever text the
    // transport gives, so its row leaves the message empty.
    void transportFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        using K = StandinServer::Fault::Kind;
        QTest::newRow("502") << int(K::Status) << 502 << "Bad Gateway";
        QTest::newRow("silent server") << int(K::Silent) << -1 << QStringLiteral("响应超时");
        QTest::newRow("dropped connection") << int(K::Drop) << -1 << QString();
    }
    void transportFailures()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The status is set for every kind; the 502 row is the one whose expected code is that
        // status.
        auto fault = StandinServer::Fault::make(StandinServer::Fault::Kind(kind));
        fault.status = 502;
        server.setFault("/account/refreshState", fault);
        auto out = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QVERIFY(!out.result);
        QCOMPARE(out.successCalls, 0);
        QCOMPARE(out.errorCalls, 1);
        QCOMPARE(out.error.code, code);
        // An empty expected message means only that some text must be present.
        if (!message.isEmpty())
            QCOMPARE(out.error.message, message);
        else
            QVERIFY(!out.error.messageOr().isEmpty()); // the transport's own text
        // Drops pooled connections so a connection broken or left hanging by this fault is not
        // reused by the next row or test.
        DioManager::instance().clearConnectionsForTesting();
    }

    void heldHandshakeIsAConnectTimeout()
    {
        // A TLS handshake happens only on a new connection, so pooled connections are dropped
        // first; otherwise the call could reuse one and never meet the held handshake.
        DioManager::instance().clearConnectionsForTesting();
        server.setHoldHandshake(true);
        auto out = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QVERIFY(!out.result);
        QCOMPARE(out.errorCalls, 1);
        QCOMPARE(out.error.code, -1);
        QCOMPARE(out.error.message, QStringLiteral("连接超时"));
        server.setHoldHandshake(false);
        DioManager::instance().clearConnectionsForTesting();
        auto again = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QCOMPARE(again.result->code, 200);
    }

    void refusalReachesTheErrorCallback()
    {
        // An unknown token makes the server refuse with its own code.
        signIn(userId, QStringLiteral("not-a-token"));
        auto out = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        // A refusal still returns its envelope, code 20003, while the error callback also runs
        // once and the success callback never does.
        QVERIFY(out.result);
        QCOMPARE(out.result->code, 20003);
        QCOMPARE(out.errorCalls, 1);
        QCOMPARE(out.successCalls, 0);
        QCOMPARE(out.error.code, 20003);
        QCOMPARE(out.error.message, QStringLiteral("登录已过期，请重新登录"));
    }

    // Each row is an answer that cannot become a RefreshStateEntity envelope: not JSON, cut short,
    // fields missing or of the wrong JSON type, or a list body.
    void unreadableAnswers_data()
    {
        QTest::addColumn<StandinServer::Fault>("fault");
        QTest::newRow("not json") << StandinServer::Fault::malformed();
        QTest::newRow("cut envelope") << StandinServer::Fault::truncated();
        QTest::newRow("200 without data") << StandinServer::Fault::rawBody(R"({"code":200,"msg":"ok"})");
        QTest::newRow("data is a text") << StandinServer::Fault::rawBody(R"({"code":200,"msg":"ok","data":"x"})");
        QTest::newRow("code is a text") << StandinServer::Fault::rawBody(R"({"code":"200","msg":"ok","data":{}})");
        QTest::newRow("msg missing") << StandinServer::Fault::rawBody(R"({"code":200,"data":{}})");
        QTest::newRow("body is a list") << StandinServer::Fault::rawBody(R"([1,2])");
        QTest::newRow("list of non-objects") << StandinServer::Fault::rawBody(R"({"code":200,"msg":"ok","data":[1]})");
    }
    // Every row must end the same way: no envelope, no success, and one error with code -1 and the
    // client's parse-failure text.
    void unreadableAnswers()
    {
        QFETCH(StandinServer::Fault, fault);
        server.setFault("/account/refreshState", fault);
        auto out = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QVERIFY(!out.result);
        QCOMPARE(out.successCalls, 0);
        QCOMPARE(out.errorCalls, 1);
        QCOMPARE(out.error.code, -1);
        QCOMPARE(out.error.message, DioManager::parseFailureText());
    }

    // A 200 answer without usable data ends differently depending on the target type and on
    // whether a success callback is waiting.
    void missingDataCases()
    {
        server.setFault("/account/refreshState", StandinServer::Fault::rawBody(R"({"code":200,"msg":"ok"})"));
        // The generic type: success gets the placeholder.
        auto generic = call<Dynamic>(ApiMethod::GET, "/account/refreshState");
        QVERIFY(generic.result);
        QCOMPARE(generic.successCalls, 1);
        // For Dynamic, the success callback gets a placeholder value instead of a failure.
        QVERIFY(generic.value->isPlaceholder());
        // A record type without a success callback: the envelope without data.
        auto bare = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState", {}, {}, false);
        QVERIFY(bare.result);
        QCOMPARE(bare.result->code, 200);
        QVERIFY(!bare.result->data);
        QCOMPARE(bare.errorCalls, 0);
        // Data that does not fit the record: the same envelope without data when nobody
        // waits for a record; a failure when a success callback does.
        server.setFault("/account/refreshState", StandinServer::Fault::rawBody(R"({"code":200,"msg":"ok","data":[]})"));
        auto misfit = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState", {}, {}, false);
        QVERIFY(misfit.result);
        QCOMPARE(misfit.result->code, 200);
        QVERIFY(!misfit.result->data);
        QCOMPARE(misfit.errorCalls, 0);
        // The same misfit data with a success callback set turns into a parse failure, with no
        // envelope.
        auto waited = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QVERIFY(!waited.result);
        QCOMPARE(waited.successCalls, 0);
        QCOMPARE(waited.errorCalls, 1);
        QCOMPARE(waited.error.message, DioManager::parseFailureText());
        // A refusal whose data is unreadable still gives the server's code and message.
        server.setFault("/account/refreshState",
                        StandinServer::Fault::rawBody(R"({"code":20117,"msg":"no account","data":""})"));
        // Code 20117 and its message come through even though data is an empty text.
        auto refused = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QCOMPARE(refused.result->code, 20117);
        QCOMPARE(refused.error.message, QStringLiteral("no account"));
    }

    // The gate fault holds the answer until it is released, so the context object can be deleted
    // while the request is still open.
    void callbacksDroppedWithTheirContext()
    {
        server.setFault("/account/refreshState", StandinServer::Fault::gate());
        auto *page = new QObject;
        int called = 0;
        DioManager::Options<RefreshStateEntity> options;
        options.context = page;
        options.success = [&called](const RefreshStateEntity &) { ++called; };
        options.error = [&called](const ErrorEntity &) { ++called; };
        auto task = DioManager::instance().request<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState", options);
        QVERIFY(QTest::qWaitFor([this] { return !server.log("/account/refreshState").isEmpty(); }, 5000));
        delete page;
        server.releaseGate("/account/refreshState");
        // The task still returns the full envelope after its context is gone; only the callbacks
        // are skipped, which the zero count shows.
        const auto result = QCoro::waitFor(std::move(task));
        QVERIFY(result && result->data);
        QCOMPARE(result->data->userId(), userId);
        QCOMPARE(called, 0);
    }

    void syncRoundTrip()
    {
        int clock = 5000;
        server.setClock([&clock] { return qint64(clock); });
        auto add = call<AddCategoryEntity>(ApiMethod::POST, "/sync/addCategory",
                                           {{"categoryIndexId", "c-1"}, {"parentIndexId", ""}, {"title", "Work"}, {"version", 1}},
                                           {}, false);
        QVERIFY(add.result && add.result->data);
        const qint64 uuid = add.result->data->uuid;
        const qint64 addedAt = add.result->data->syncTime;
        // The server stamps syncTime from its clock, which starts at 5000.
        QVERIFY(addedAt >= 5000);

        // Another device moves the record ahead; this device's older version loses.
        QJsonObject stored = server.records(userId, "category").first();
        QCOMPARE(stored.value("syncState").toInt(), 100);
        // Version 2 is newer than the stored version 1, so the update wins and isServerLead is 0.
        // The next call sends version 1 with the same syncTime, so it loses: isServerLead is 1 and
        // the server's title "Mine" comes back.
        auto mine = call<UpdateCategoryEntity>(ApiMethod::POST, "/sync/updateCategory",
                                               {{"categoryIndexId", "c-1"}, {"parentIndexId", ""}, {"title", "Mine"},
                                                {"trend", 1}, {"version", 2}, {"syncTime", addedAt}, {"uuid", uuid}},
                                               {}, false);
        QCOMPARE(mine.result->data->isServerLead(), 0);
        auto stale = call<UpdateCategoryEntity>(ApiMethod::POST, "/sync/updateCategory",
                                                {{"categoryIndexId", "c-1"}, {"parentIndexId", ""}, {"title", "Old"},
                                                 {"trend", 1}, {"version", 1}, {"syncTime", addedAt}, {"uuid", uuid}},
                                                {}, false);
        QCOMPARE(stale.result->data->isServerLead(), 1);
        QCOMPARE(stale.result->data->title(), QStringLiteral("Mine"));

        // Pulling from addedAt returns the updated record at version 2. Pulling from that record's
        // own syncTime returns nothing, so latestTime is exclusive.
        auto pulled = call<QList<PullCategoryEntity>>(ApiMethod::POST, "/sync/pullCategory", {{"latestTime", addedAt}}, {}, false);
        QCOMPARE(pulled.result->data->size(), 1);
        QCOMPARE(pulled.result->data->first().version(), 2);
        const qint64 latest = pulled.result->data->first().syncTime();
        auto none = call<QList<PullCategoryEntity>>(ApiMethod::POST, "/sync/pullCategory", {{"latestTime", latest}}, {}, false);
        QCOMPARE(none.result->data->size(), 0);

        auto deleted = call<Dynamic>(ApiMethod::POST, "/sync/deleteCategory",
                                     {{"uuid", uuid}, {"todoIndexId", "c-1"}, {"version", 3}, {"syncTime", latest}}, {}, false);
        QCOMPARE(deleted.result->code, 200);
        // After the delete, the record still comes back from a pull, now marked with syncState -1.
        auto gone = call<QList<PullCategoryEntity>>(ApiMethod::POST, "/sync/pullCategory", {{"latestTime", latest}}, {}, false);
        QCOMPARE(gone.result->data->first().syncState(), -1);
    }

    void phoneSignInWithRegistration()
    {
        signIn(-1, QString());
        const QString phone = QStringLiteral("13700000001");
        QCOMPARE(call<Dynamic>(ApiMethod::POST, "/account/getVerifyCode", {{"phone", phone}, {"codeType", 1}}).result->code, 200);
        const QString code = server.lastSmsCode(phone);
        QCOMPARE(code.size(), 4); // what the account page's code field takes
        auto offer = call<LoginResultEntity>(ApiMethod::POST, "/account/verifyCode",
                                             {{"needCheck", 1}, {"phone", phone}, {"code", code}});
        // With needCheck 1, a phone that has no account is refused with 20117; repeating the call
        // with needCheck 0 registers the phone, and the login type is 1.
        QCOMPARE(offer.error.code, 20117);
        auto registered = call<LoginResultEntity>(ApiMethod::POST, "/account/verifyCode",
                                                  {{"needCheck", 0}, {"phone", phone}, {"code", code}});
        QVERIFY(registered.value);
        QCOMPARE(registered.value->type(), 1);
        // Signing in with the returned id and token makes refreshState answer for the new user.
        signIn(registered.value->userId(), registered.value->token());
        auto state = call<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState");
        QCOMPARE(state.value->userId(), registered.value->userId());
    }

    void desktopQrSignIn()
    {
        server.setScanPollHoldMs(20);
        signIn(-1, QString());
        auto temp = call<TempTokenEntity>(ApiMethod::GET, "/account/pcGetTempToken");
        const QString token = temp.value->tempToken();
        auto waiting = call<ScanStateEntity>(ApiMethod::POST, "/account/getScanState", {{"tempToken", token}});
        QCOMPARE(waiting.value->resultTempTokenState(), 0);
        QVERIFY(server.scanTempToken(token, userId));
        auto scanned = call<ScanStateEntity>(ApiMethod::POST, "/account/getScanState", {{"tempToken", token}});
        QCOMPARE(scanned.value->resultTempTokenState(), 1);
        QCOMPARE(scanned.value->resultUserId(), userId);
        QVERIFY(server.confirmTempToken(token));
        auto confirmed = call<ScanStateEntity>(ApiMethod::POST, "/account/getScanState", {{"tempToken", token}});
        QCOMPARE(confirmed.value->resultTempTokenState(), 2);
        auto login = call<LoginResultEntity>(ApiMethod::POST, "/account/tempTokenLogin",
                                             {{"userId", userId}, {"tempToken", token}});
        QVERIFY(login.value);
        QCOMPARE(login.value->type(), 0);
        // The token returned by the temporary-token login maps back to the seeded user on the
        // server.
        QCOMPARE(server.userIdForToken(login.value->token()), userId);
    }
};

// A custom main instead of QTEST_MAIN, so the same binary can run as the child process without
// running the suite.
int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kChildArg) == 0)
        return runChild(argc, argv);
    // The test run's application; the suite's TestEnv is built later, in initTestCase.
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestDioManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dio_manager.moc"
