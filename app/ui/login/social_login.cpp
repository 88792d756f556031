/*
 * Turns a WeChat, QQ or Apple sign-in made through the native bridges into a SocialIdentity and
 * hands it to the page's login callback. setUp registers the app with each bridge that is present
 * and connects to its answers. Each login method asks the gate first. A WeChat answer carries a
 * code that is traded for a token and then a profile; a QQ answer carries a token that goes
 * straight to the profile; Apple returns its credential directly. Web requests go through
 * SocialWebClient, and tests can replace both it and the bridges through setters.
 */
#include "social_login.h"

#include "config/my_config.h"
#include "utils/clock.h"
#include "utils/toast_util.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>

namespace {

const QString kWechatBase = QStringLiteral("https://api.weixin.qq.com");
const QString kQqBase = QStringLiteral("https://graph.qq.com");

// Reads a string field, or turns a number into text with up to 16 significant digits; any other
// type gives an empty string.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 16);
    return QString();
}

// The outside services answer "errcode"/"ret" as numbers; a missing one is success.
int number(const QJsonObject &o, const char *key)
{
    // A number sent as text is parsed too; text that does not parse and any other non-number value
    // also give 0.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString().toInt();
    return v.toInt(0);
}

QUrl withQuery(const QString &base, const QString &path, const QList<QPair<QString, QString>> &items)
{
    QUrl url(base + path);
    QUrlQuery query;
    for (const auto &[key, value] : items)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

class NetworkWebClient : public SocialWebClient {
public:
    void get(const QUrl &url, QObject *context,
             std::function<void(int, const QByteArray &, const QString &)> done) override
    {
        // The context is watched through a QPointer, and done is only called while it lives, both
        // for the early refusal and after the reply.
        const QPointer<QObject> alive(context);
        // Only https URLs with a host are fetched. Anything else reports status 0 with an empty
        // body straight away, which every caller here treats as a failure because it is not 200.
        if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            if (alive)
                done(0, {}, {});
            return;
        }
        QNetworkReply *reply = network()->get(QNetworkRequest(url));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, alive, done] {
            // Scheduled first, so the reply is freed even when the context has gone.
            reply->deleteLater();
            if (!alive)
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            done(reply->error() == QNetworkReply::NoError ? status : (status ? status : 0), reply->readAll(),
                 reply->header(QNetworkRequest::ContentTypeHeader).toString());
        });
    }

private:
    // Made at the first call; freed while the application goes, so that its network thread
    // never outlives it.
    static QNetworkAccessManager *network()
    {
        static QPointer<QNetworkAccessManager> nam;
        if (!nam) {
            nam = new QNetworkAccessManager;
            qAddPostRoutine([] { delete nam; });
        }
        return nam;
    }
};

// Function-local statics, so the bridge store and the test client are created on first use,
// whatever order the calls come in.
SocialLogin::Bridges &bridgeStore()
{
    static SocialLogin::Bridges b;
    return b;
}

SocialWebClient *&webClientOverride()
{
    static SocialWebClient *c = nullptr;
    return c;
}

} // namespace

namespace SocialLogin {

// WeChat identity: social type 2, keyed by unionid. A sex of 1 or 2 passes through and any other
// value becomes 0.
SocialIdentity wechatIdentity(const QJsonObject &profile)
{
    const int sex = number(profile, "sex");
    return SocialIdentity{2, text(profile, "unionid"), text(profile, "nickname"), text(profile, "headimgurl"),
                          sex == 1 || sex == 2 ? sex : 0};
}

// QQ identity: type 1, keyed by the openid from the login answer rather than the profile. The
// avatar prefers figureurl_qq_2 and falls back to figureurl_qq_1; the gender text 男 maps to 1, 女
// to 2 and anything else to 0.
SocialIdentity qqIdentity(const QString &openid, const QJsonObject &profile)
{
    QString avatar = text(profile, "figureurl_qq_2");
    if (avatar.isEmpty())
        avatar = text(profile, "figureurl_qq_1");
    const QString gender = text(profile, "gender");
    return SocialIdentity{1, openid, text(profile, "nickname"), avatar,
                          gender == QStringLiteral("男")   ? 1
                          : gender == QStringLiteral("女") ? 2
                                                           : 0};
}

// Apple identity: type 3 with no avatar; an empty given name becomes 佚名 ("anonymous").
SocialIdentity appleIdentity(const AppleCredential &credential)
{
    return SocialIdentity{3, credential.userIdentifier,
                          credential.givenName.isEmpty() ? QStringLiteral("佚名") : credential.givenName, QString(),
                          0};
}

// Usable when ret is 0 and the answer's age in milliseconds is below expiresIn seconds. For
// example, with createAt 1000 and expiresIn 60, a now of 60999 passes (59999 < 60000) and a now of
// 61000 does not.
bool isQqAnswerUsable(const QqLoginAnswer &answer, qint64 nowMs)
{
    return answer.ret == 0 && nowMs - answer.createAt < answer.expiresIn * 1000;
}

// Renders an object as {key: value, ...} for error toasts: strings without quotes, bools and null
// as words, numbers with up to 16 digits, and arrays and objects as compact JSON. Keys come in
// QJsonObject's sorted order.
QString plainMapText(const QJsonObject &object)
{
    QStringList parts;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        QString value;
        if (v.isString())
            value = v.toString();
        else if (v.isBool())
            value = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (v.isDouble())
            value = QString::number(v.toDouble(), 'g', 16);
        else if (v.isNull() || v.isUndefined())
            value = QStringLiteral("null");
        else
            value = QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                          .toJson(QJsonDocument::Compact));
        parts << it.key() + QStringLiteral(": ") + value;
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Decodes the body with the charset named in the content type, for example GBK from "text/html;
// charset=GBK", and falls back to UTF-8 when none is named or the name is unknown. A body that is
// not a JSON object gives an empty object.
QJsonObject decodeJson(const QByteArray &body, const QString &contentType)
{
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString charset = QStringLiteral("utf-8");
    const auto match = charsetRe.match(contentType);
    if (match.hasMatch())
        charset = match.captured(1);
    QStringDecoder decoder(charset.toLatin1().constData());
    const QString decoded = decoder.isValid() ? decoder.decode(body) : QString::fromUtf8(body);
    return QJsonDocument::fromJson(decoded.toUtf8()).object();
}

// The authorization_code exchange, which sends the bridge's one-time code along with the app id
// and key from MyConfig.
QUrl wechatAccessTokenUrl(const QString &code)
{
    const MyConfig &config = MyConfig::instance();
    return withQuery(kWechatBase, QStringLiteral("/sns/oauth2/access_token"),
                     {{QStringLiteral("appid"), config.wechatAppId},
                      {QStringLiteral("secret"), config.wechatAppSecret},
                      {QStringLiteral("code"), code},
                      {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}});
}

QUrl wechatUserInfoUrl(const QString &accessToken, const QString &openid)
{
    return withQuery(kWechatBase, QStringLiteral("/sns/userinfo"),
                     {{QStringLiteral("access_token"), accessToken}, {QStringLiteral("openid"), openid}});
}

QUrl qqUserInfoUrl(const QString &accessToken, const QString &openid)
{
    return withQuery(kQqBase, QStringLiteral("/user/get_user_info"),
                     {{QStringLiteral("access_token"), accessToken},
                      {QStringLiteral("oauth_consumer_key"), MyConfig::instance().qqAppId},
                      {QStringLiteral("openid"), openid}});
}

const Bridges &bridges()
{
    return bridgeStore();
}

// The store is read again on each setUp and each login call, so a replacement only affects later
// calls; connections that setUp has already made stay in place.
void setBridgesForTesting(const Bridges &b)
{
    bridgeStore() = b;
}

SocialWebClient &webClient()
{
    // A set override takes priority over the network client; setting nullptr brings the network
    // client back.
    if (webClientOverride())
        return *webClientOverride();
    static NetworkWebClient client;
    return client;
}

// The pointer is not owned; the caller keeps the client alive while it is set.
void setWebClientForTesting(SocialWebClient *client)
{
    webClientOverride() = client;
}

} // namespace SocialLogin

// ---- the flows

SocialLoginFlows::SocialLoginFlows(QObject *page, std::function<bool()> gate,
                                   std::function<void(const SocialIdentity &)> login)
    : QObject(page), m_gate(std::move(gate)), m_login(std::move(login))
{
}

void SocialLoginFlows::setUp()
{
    const auto &b = SocialLogin::bridges();
    const MyConfig &config = MyConfig::instance();
    // A missing bridge is skipped here; wechatLogin and qqLogin then show their not-installed
    // message instead.
    if (b.wechat) {
        b.wechat->registerApp(config.wechatAppId, config.wechatUniversalLink);
        connect(b.wechat, &WechatBridge::authAnswer, this, &SocialLoginFlows::listenAuth);
    }
    if (b.qq) {
        b.qq->registerApp(config.qqAppId);
        connect(b.qq, &QqBridge::loginAnswer, this, &SocialLoginFlows::listenLogin);
    }
}

void SocialLoginFlows::wechatLogin()
{
    // The gate comes first, so a refused agreement stops the attempt before any bridge is asked.
    if (!m_gate())
        return;
    const auto &b = SocialLogin::bridges();
    if (!b.wechat || !b.wechat->isWechatInstalled()) {
        ToastUtil::showError(QStringLiteral("您尚未安装微信，请使用其它登录方式"));
        return;
    }
    // Only starts the consent; the answer arrives later through authAnswer in listenAuth.
    b.wechat->sendAuth({QStringLiteral("snsapi_userinfo")});
}

void SocialLoginFlows::qqLogin()
{
    if (!m_gate())
        return;
    const auto &b = SocialLogin::bridges();
    if (!b.qq || !b.qq->isQQInstalled()) {
        ToastUtil::showError(QStringLiteral("您尚未安装QQ，请使用其它登录方式"));
        return;
    }
    // The answer arrives later through loginAnswer in listenLogin.
    b.qq->login({QStringLiteral("get_simple_userinfo")});
}

void SocialLoginFlows::appleLogin()
{
    if (!m_gate())
        return;
    AppleSignIn *apple = SocialLogin::bridges().apple;
    if (!apple)
        return;
    // If the flows object is gone before the credential arrives, the callback does nothing.
    const QPointer<SocialLoginFlows> self(this);
    apple->getAppleIDCredential([self](std::optional<AppleCredential> credential) {
        if (!self || !credential)
            return; // cancelled or refused: the attempt ends without a message
        self->m_login(SocialLogin::appleIdentity(*credential));
    });
}

void SocialLoginFlows::listenAuth(const WechatAuthAnswer &answer)
{
    m_lastAuth = answer;
    if (answer.errCode != 0)
        return; // refused or cancelled
    const QPointer<SocialLoginFlows> self(this);
    // The first request trades the one-time code for a token; passing this as context drops the
    // callback if the flows object is destroyed.
    SocialLogin::webClient().get(
        SocialLogin::wechatAccessTokenUrl(answer.code), this,
        [self](int status, const QByteArray &body, const QString &contentType) {
            if (!self || status != 200)
                return;
            Q_UNUSED(contentType) // always UTF-8
            const QJsonObject token = QJsonDocument::fromJson(body).object();
            // An errcode in the token answer ends the flow without a message; only the profile
            // stage shows an error toast.
            if (number(token, "errcode") != 0)
                return;
            // The second request uses the token answer's access_token and openid, with the guarded
            // self as context.
            SocialLogin::webClient().get(
                SocialLogin::wechatUserInfoUrl(text(token, "access_token"), text(token, "openid")), self,
                [self](int status, const QByteArray &body, const QString &) {
                    if (!self || status != 200)
                        return;
                    const QJsonObject profile = QJsonDocument::fromJson(body).object();
                    // A profile error is shown as the whole answer, flattened by plainMapText.
                    if (number(profile, "errcode") != 0) {
                        ToastUtil::showError(SocialLogin::plainMapText(profile));
                        return;
                    }
                    self->m_login(SocialLogin::wechatIdentity(profile));
                });
        });
}

void SocialLoginFlows::listenLogin(const QqLoginAnswer &answer)
{
    m_lastLogin = answer;
    // An answer with a non-zero ret, or with a token already expired by Clock's time, ends here
    // without a message.
    if (!SocialLogin::isQqAnswerUsable(answer, Clock::currentMSecsSinceEpoch()))
        return;
    const QPointer<SocialLoginFlows> self(this);
    // The openid is captured for qqIdentity, which takes it from the login answer rather than from
    // the profile.
    const QString openid = answer.openid;
    SocialLogin::webClient().get(SocialLogin::qqUserInfoUrl(answer.accessToken, openid), this,
                                 [self, openid](int status, const QByteArray &body, const QString &contentType) {
                                     if (!self || status != 200)
                                         return;
                                     // Unlike the WeChat path, the QQ profile is decoded using the
                                     // charset its content type declares.
                                     const QJsonObject profile = SocialLogin::decodeJson(body, contentType);
                                     if (number(profile, "ret") != 0) {
                                         ToastUtil::showError(SocialLogin::plainMapText(profile));
                                         return;
                                     }
                                     self->m_login(SocialLogin::qqIdentity(openid, profile));
                                 });
}
