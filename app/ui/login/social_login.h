#pragma once
// Sign-in with WeChat, QQ and Apple: the identity each way hands to the sign-in request,
// the bridges to the outside apps, and the flows from a bridge's answer to that request.
// No bridge exists on a Linux desktop, so the buttons are not shown there; the flows run
// wherever bridges are installed (tests install fakes).

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// What `LoginPage::startLogin` sends for a social sign-in.
struct SocialIdentity {
    int socialType = 0; // 1 QQ, 2 WeChat, 3 Apple
    QString uid;
    QString username;
    QString avatar;
    int gender = 0; // 0 none, 1 male, 2 female
    bool operator==(const SocialIdentity &) const = default;
};

// The WeChat app's authorisation answer.
struct WechatAuthAnswer {
    int errCode = 0; // 0 success
    QString code;    // the authorisation code
};

// The QQ app's sign-in answer.
struct QqLoginAnswer {
    int ret = 0; // 0 success
    QString openid;
    QString accessToken;
    qint64 expiresIn = 0; // validity of the token, seconds
    qint64 createAt = 0;  // when the answer was made, ms since the epoch
};

// A Sign in with Apple credential.
struct AppleCredential {
    QString userIdentifier;
    QString givenName;
};

class WechatBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void registerApp(const QString &appId, const QString &universalLink) = 0;
    virtual bool isWechatInstalled() = 0;
    // Asks the WeChat app for authorisation; the answer comes through authAnswer.
    virtual void sendAuth(const QStringList &scopes) = 0;
signals:
    void authAnswer(const WechatAuthAnswer &answer);
};

class QqBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void registerApp(const QString &appId) = 0;
    virtual bool isQQInstalled() = 0;
    // Asks the QQ app to sign in; the answer comes through loginAnswer.
    virtual void login(const QStringList &scopes) = 0;
signals:
    void loginAnswer(const QqLoginAnswer &answer);
};

class AppleSignIn {
public:
    virtual ~AppleSignIn() = default;
    // Calls `done` with the credential, or with none when the user cancelled or the
    // service refused.
    virtual void getAppleIDCredential(std::function<void(std::optional<AppleCredential>)> done) = 0;
};

// GET requests to the WeChat and QQ web services: `done` gets the HTTP status, the body
// and the content type, or status 0 on a failure of the transport. Nothing is called
// once `context` has gone.
class SocialWebClient {
public:
    virtual ~SocialWebClient() = default;
    virtual void get(const QUrl &url, QObject *context,
                     std::function<void(int status, const QByteArray &body, const QString &contentType)> done) = 0;
};

namespace SocialLogin {

// The identity table.
SocialIdentity wechatIdentity(const QJsonObject &profile);
SocialIdentity qqIdentity(const QString &openid, const QJsonObject &profile);
SocialIdentity appleIdentity(const AppleCredential &credential);
// A QQ answer is used when it succeeded and its token is still valid at `nowMs`.
bool isQqAnswerUsable(const QqLoginAnswer &answer, qint64 nowMs);
// A profile answer in plain map form: "{key: value, key: value}".
QString plainMapText(const QJsonObject &object);
// Decodes a web service's JSON body in the character set its content type names.
QJsonObject decodeJson(const QByteArray &body, const QString &contentType);

QUrl wechatAccessTokenUrl(const QString &code);
QUrl wechatUserInfoUrl(const QString &accessToken, const QString &openid);
QUrl qqUserInfoUrl(const QString &accessToken, const QString &openid);

// The bridges of this platform: none on a desktop.
struct Bridges {
    QPointer<WechatBridge> wechat;
    QPointer<QqBridge> qq;
    AppleSignIn *apple = nullptr;
};
const Bridges &bridges();
void setBridgesForTesting(const Bridges &bridges);

// The client of the web services (HTTPS only); tests install their own.
SocialWebClient &webClient();
void setWebClientForTesting(SocialWebClient *client);

} // namespace SocialLogin

// The three flows of one sign-in page. `gate` is the page's agreement gate and `login`
// its sign-in request; the subscriptions end with this object (a child of the page).
class SocialLoginFlows : public QObject {
    Q_OBJECT
public:
    SocialLoginFlows(QObject *page, std::function<bool()> gate, std::function<void(const SocialIdentity &)> login);

    // Registers with the bridges that exist and listens to their answers.
    void setUp();

    // The buttons.
    void wechatLogin();
    void qqLogin();
    void appleLogin();

    // The bridges' answers.
    void listenAuth(const WechatAuthAnswer &answer);
    void listenLogin(const QqLoginAnswer &answer);

    std::optional<WechatAuthAnswer> lastAuthAnswer() const { return m_lastAuth; }
    std::optional<QqLoginAnswer> lastLoginAnswer() const { return m_lastLogin; }

private:
    std::function<bool()> m_gate;
    std::function<void(const SocialIdentity &)> m_login;
    std::optional<WechatAuthAnswer> m_lastAuth;
    std::optional<QqLoginAnswer> m_lastLogin;
};
