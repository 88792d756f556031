/*
 * Sends every server call. send() builds the URL with a percent-encoded query, sets the signed
 * headers from getHeader() and, for any method but GET, a multipart body. It then waits on the
 * reply in a coroutine under connect and receive timers and reduces the result to a RawAnswer.
 * request() in the header passes that answer to readEnvelope() or createErrorEntity() and runs the
 * caller's callbacks through guarded(). The singleton is never destroyed. Its network manager is
 * deleted by a post routine, after which send() reports a cancellation, and m_waiting lets that
 * routine detach the replies still in flight.
 */
#include "network/api/dio_manager.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "utils/clock.h"
#include "utils/device_util.h"
#include "utils/generate_util.h"
#include "utils/package_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace {

// deviceType goes out as a header but is not part of the signed text. The three strings are in
// both.
struct PlatformFacts {
    int deviceType;
    QString model;
    QString brand;
    QString sdkVersion;
};

// The platform is chosen at compile time. Only the phone builds ask DeviceUtil, and desktops send
// fixed strings.
PlatformFacts platformFacts()
{
#if defined(Q_OS_ANDROID)
    const QVariantMap info = DeviceUtil::deviceInfo();
    return {1, info.value(QStringLiteral("model")).toString(), info.value(QStringLiteral("brand")).toString(),
            info.value(QStringLiteral("sdkInt")).toString()};
#elif defined(Q_OS_IOS)
    const QVariantMap info = DeviceUtil::deviceInfo();
    return {2, info.value(QStringLiteral("model")).toString(), info.value(QStringLiteral("name")).toString(),
            info.value(QStringLiteral("systemVersion")).toString()};
#elif defined(Q_OS_WIN)
    return {3, QStringLiteral("windows"), QStringLiteral("windows"), QStringLiteral("unknown")};
#elif defined(Q_OS_MACOS)
    return {4, QStringLiteral("mac"), QStringLiteral("mac"), QStringLiteral("unknown")};
#elif defined(Q_OS_LINUX)
    return {5, QStringLiteral("linux"), QStringLiteral("linux"), QStringLiteral("unknown")};
#else
    return {0, QStringLiteral("unknown"), QStringLiteral("unknown"), QStringLiteral("unknown")};
#endif
}

// The system's CAs plus the one extra file that the settings may name.
QSslConfiguration sslConfiguration(const QString &extraCaFile)
{
    // The configuration is cached per path. Changing the configured file reloads it, while
    // repeated calls with the same path reuse it, so the warning below shows once per path.
    static QString cachedPath;
    static std::optional<QSslConfiguration> cached;
    if (cached && cachedPath == extraCaFile)
        return *cached;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!extraCaFile.isEmpty()) {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
        // A file with no certificate leaves the default configuration unchanged. Otherwise
        // setCaCertificates replaces the whole list, which is why the system CAs are added back in
        // front of the extra ones.
        if (extra.isEmpty())
            qWarning("The extra CA file named in the settings holds no certificate.");
        else
            config.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    cachedPath = extraCaFile;
    cached = config;
    return config;
}

// Encodes everything but unreserved characters, e.g. "a b&c" becomes "a%20b%26c", so keys and
// values can't break the query apart.
QString percent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

DioManager::DioManager() : m_nam(new QNetworkAccessManager)
{
    // This object lives as long as the process, its network access only as long as the
    // application: it is freed while the application goes, so that the network thread never
    // runs (say, for a connection the server closes) while the process ends.
    // A call still waiting then stays unanswered: its reply is kept out of the manager.
    qAddPostRoutine([] {
        DioManager &self = DioManager::instance();
        // Detached replies survive the manager's deletion, so a coroutine still waiting on one
        // keeps a live object.
        for (QNetworkReply *reply : std::as_const(self.m_waiting))
            reply->setParent(nullptr);
        // Deleting through the QPointer nulls m_nam, which is what send() checks before making a
        // request.
        delete self.m_nam;
    });
    // Redirects are followed only to the same or a safer scheme.
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

QSslConfiguration DioManager::tlsConfiguration()
{
    return sslConfiguration(MyConfig::instance().extraCaFile);
}

DioManager &DioManager::instance()
{
    // Allocated and never freed, so the post routine can still reach it while the application
    // ends.
    static DioManager *shared = new DioManager;
    return *shared;
}

void DioManager::clearConnectionsForTesting()
{
    if (m_nam)
        m_nam->clearConnectionCache();
}

QString DioManager::parseFailureText()
{
    return QStringLiteral("数据解析失败");
}

QString DioManager::offlineText()
{
    return QStringLiteral("未连接到网络，请先连接网络");
}

// Example: true gives "true", 42 gives "42", a double 3.0 gives "3" and 0.1 gives "0.1". Anything
// else takes QVariant's own text form.
std::optional<QString> DioManager::valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

bool DioManager::isConnectedNetwork() const
{
    auto *connectivity = PluginRegistry::get<ConnectivityInterface>();
    return !connectivity || connectivity->reachability() != ConnectivityInterface::Reachability::Disconnected;
}

OrderedMap DioManager::getHeader(ApiMethod method, const OrderedMap &params, const OrderedMap &data) const
{
    // -1 stands for "no user" when none is saved. It is both signed and sent as the userId header.
    const qint64 userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    const QString token = SpUtil::getData<QString>(SpKeys::token, QString());
    const QString deviceId = SpUtil::getData<QString>(SpKeys::deviceId, QStringLiteral("xxx"));
    const qint64 timestamp = Clock::currentMSecsSinceEpoch();
    const QString packageName = PackageUtil::getPackageName();
    const QString appVersion = PackageUtil::getBuildNumber();
    const PlatformFacts platform = platformFacts();
    const QString channel = QStringLiteral("unknown");
    const QString apiVersion = QStringLiteral("v1");

    // The order and spelling of these pairs decide the sign; changing either changes every
    // signature.
    QString text = QStringLiteral("userId=") + QString::number(userId) + QStringLiteral("&token=") + token
                   + QStringLiteral("&timestamp=") + QString::number(timestamp) + QStringLiteral("&package=")
                   + packageName + QStringLiteral("&appVersion=") + appVersion + QStringLiteral("&deviceId=")
                   + deviceId + QStringLiteral("&model=") + platform.model + QStringLiteral("&brand=")
                   + platform.brand + QStringLiteral("&channel=") + channel + QStringLiteral("&sdkVersion=")
                   + platform.sdkVersion + QStringLiteral("&apiVersion=") + apiVersion;

    // GET signs its query, POST its form. DELETE and PUT sign only the fixed facts, although
    // send() still posts their data.
    OrderedMap fields;
    if (method == ApiMethod::GET)
        fields = params;
    else if (method == ApiMethod::POST)
        fields = data;
    // Fields are appended in the order sortMap returns, not insertion order. An absent value is
    // signed as "null", though send() leaves it out of the query or form.
    for (const auto &[key, value] : ConvertUtil::sortMap(fields))
        text += QLatin1Char('&') + key + QLatin1Char('=') + valueText(value).value_or(QStringLiteral("null"));

    // Two passes of MD5, each in upper-case hex: first over the text, then over that digest with
    // the configured salt appended.
    const QString first = GenerateUtil::generateMd5(text).toUpper();
    const QString sign = GenerateUtil::generateMd5(first + MyConfig::instance().signSalt).toUpper();

    // send() turns each value into header text through valueText, e.g. userId -1 becomes "-1".
    return OrderedMap{
        {QStringLiteral("userId"), userId},
        {QStringLiteral("token"), token},
        {QStringLiteral("timestamp"), timestamp},
        {QStringLiteral("package"), packageName},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("deviceId"), deviceId},
        {QStringLiteral("deviceType"), platform.deviceType},
        {QStringLiteral("model"), platform.model},
        {QStringLiteral("brand"), platform.brand},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("sdkVersion"), platform.sdkVersion},
        {QStringLiteral("apiVersion"), apiVersion},
        {QStringLiteral("sign"), sign},
    };
}

ErrorEntity DioManager::createErrorEntity(const TransportFailure &failure)
{
    using Kind = TransportFailure::Kind;
    // Cancellation and the time-outs carry code -1 and a fixed text. A bad status keeps the HTTP
    // status and reason phrase, e.g. 503 with the server's phrase.
    switch (failure.kind) {
    case Kind::Cancelled: return {-1, QStringLiteral("请求取消")};
    case Kind::ConnectTimeout: return {-1, QStringLiteral("连接超时")};
    case Kind::SendTimeout: return {-1, QStringLiteral("请求超时")};
    case Kind::ReceiveTimeout: return {-1, QStringLiteral("响应超时")};
    case Kind::BadStatus: return {failure.status, failure.text};
    case Kind::Other: return {-1, failure.text};
    }
    return {-1, QString()};
}

std::optional<DioManager::Envelope> DioManager::readEnvelope(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Only broken UTF-8 gets a second try; any other parse error, or a top level that isn't an
    // object, yields none.
    if (error.error == QJsonParseError::IllegalUTF8String) {
        // Broken bytes inside one text must not cost every other record of the answer:
        // decoded with replacement characters, only that text is marked.
        document = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8(), &error);
    }
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QStringLiteral("code"));
    const QJsonValue msg = object.value(QStringLiteral("msg"));
    // code must be a JSON integer and msg a string. "code": 200 passes, while "code": 200.5 (a
    // double variant) or "code": "200" yields none.
    if (!code.isDouble() || code.toVariant().typeId() != QMetaType::LongLong || !msg.isString())
        return std::nullopt;
    const qint64 codeValue = code.toVariant().toLongLong();
    // Keeps the value inside int, e.g. 3000000000 is rejected rather than wrapped. A missing
    // "data" arrives as an undefined QJsonValue.
    if (codeValue < std::numeric_limits<int>::min() || codeValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return Envelope{int(codeValue), msg.toString(), object.value(QStringLiteral("data"))};
}

void DioManager::guarded(const std::function<void()> &callback)
{
    // Only std::exception and its subclasses are caught, such as the UnsetFieldError a Field
    // throws when read while unset.
    try {
        callback();
    } catch (const std::exception &e) {
        // A callback that reads a field the answer lacks ends here; nothing else runs.
        Log::d(QStringLiteral("a server callback stopped: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<DioManager::RawAnswer> DioManager::send(ApiMethod method, QString path, OrderedMap data, OrderedMap params)
{
    const MyConfig &config = MyConfig::instance();
    // The path is appended as given; no slash is inserted between base URL and path.
    QUrl url(config.serverBaseUrl + path);
    if (!params.isEmpty()) {
        QStringList items;
        for (const auto &[key, value] : params) {
            // Absent values are dropped from the query, though getHeader() still signs them as
            // "null".
            if (const auto text = valueText(value))
                items << percent(key) + QLatin1Char('=') + percent(*text);
        }
        // The items are already encoded, and strict mode takes the text as it stands.
        url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration(config.extraCaFile));
    // An absent header value is sent as an empty header.
    for (const auto &[name, value] : getHeader(method, params, data))
        request.setRawHeader(name.toLatin1(), valueText(value).value_or(QString()).toUtf8());

    // After the post routine has run, no request is made and the caller sees a cancellation.
    if (!m_nam) // the application has gone
        co_return RawAnswer{TransportFailure{TransportFailure::Kind::Cancelled, 0, QString()}, {}};
    QNetworkReply *reply = nullptr;
    if (method == ApiMethod::GET) {
        reply = m_nam->get(request);
    } else {
        // Every method but GET sends its data as this form, with absent values skipped.
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[key, value] : data) {
            const auto text = valueText(value);
            if (!text)
                continue;
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QStringLiteral("form-data; name=\"%1\"").arg(key));
            part.setBody(text->toUtf8());
            form->append(part);
        }
        // The method name goes out upper-cased, e.g. "POST". The form is given to the reply below,
        // so it is freed with the reply.
        reply = m_nam->sendCustomRequest(request, ApiMethods::value(method).toUpper().toLatin1(), form);
        form->setParent(reply);
    }

    // Until the reply goes: its call may still be on its way back to the caller.
    m_waiting.insert(reply);
    // Removing the reply on destruction keeps m_waiting limited to live replies, the only ones the
    // post routine may touch.
    QObject::connect(reply, &QObject::destroyed, this, [this, reply] { m_waiting.remove(reply); });

    // Connect time-out until the request has gone out, then a receive time-out that
    // starts again with every piece of the answer.
    auto timedOut = std::make_shared<std::optional<TransportFailure::Kind>>();
    // Children of the reply, so both timers go when the reply is deleted.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    auto *receiveTimer = new QTimer(reply);
    receiveTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = TransportFailure::Kind::ConnectTimeout;
        reply->abort();
    });
    QObject::connect(receiveTimer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = TransportFailure::Kind::ReceiveTimeout;
        reply->abort();
    });
    // Once the whole request is out, the connect limit no longer applies and the receive limit
    // starts.
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [connectTimer, receiveTimer, ms = config.receiveTimeoutMs] {
        connectTimer->stop();
        receiveTimer->start(ms);
    });
    // Restarts the receive limit on each piece of answer, but only after the request has gone out,
    // while the connect timer is no longer active. Example: with a 10000 ms limit, a pause longer
    // than 10 s between pieces aborts the call.
    auto progress = [connectTimer, receiveTimer, ms = config.receiveTimeoutMs] {
        if (!connectTimer->isActive())
            receiveTimer->start(ms);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, progress);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, progress);
    connectTimer->start(config.connectTimeoutMs);

    // A reply that has already finished won't emit finished again, so awaiting it would never
    // return.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Stopped so that neither timer can abort the reply while the result is read.
    connectTimer->stop();
    receiveTimer->stop();

    RawAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Checked in this order: a time-out wins over everything, then any non-2xx status. For
    // example, a 404 is reported as BadStatus 404 even though the reply also has an error. Only
    // then come cancellation and other errors.
    if (*timedOut) {
        answer.failure = TransportFailure{**timedOut, 0, QString()};
    } else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        answer.failure = TransportFailure{TransportFailure::Kind::BadStatus, status.toInt(),
                                          reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()};
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        answer.failure = TransportFailure{TransportFailure::Kind::Cancelled, 0, QString()};
    } else if (reply->error() != QNetworkReply::NoError) {
        answer.failure = TransportFailure{TransportFailure::Kind::Other, 0, reply->errorString()};
    } else {
        // Only a 2xx or status-less answer without an error gets its body read.
        answer.body = reply->readAll();
    }
    // Deleted later so that its destroyed signal removes it from m_waiting.
    reply->deleteLater();
    co_return answer;
}
