#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

class DialogRoute;
class OverlayTimer;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QrLoginCard;
class SocialLoginFlows;
struct LoginResultEntity;
struct ErrorEntity;
struct SocialIdentity;

// The home screen while nobody is signed in: the QR code that the phone app confirms
// (main view) and the phone number with an SMS code (phone-code view). A successful
// sign-in stores the user in UserInfoProvider; the app root then replaces this page.
// The page's timers, its QR poll and its server answers end with it.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // The text of the QR code, before the temporary token.
    static const QString kQrPrefix;

    // The fields of one sign-in request.
    struct LoginFields {
        QString uid;
        QString username;
        QString avatar;
        QString phone;
        QString code;
        int gender = 0;
        int needCheck = 1; // 1: existing accounts only; 0: register when there is none
    };

    explicit LoginPage(QWidget *parent = nullptr);
    ~LoginPage() override;

    // The agreement gate: passes on a desktop, where there is no agreement box.
    bool checkIfAgree();
    // Sends the one sign-in request: socialType 0 the phone code, 1 QQ, 2 WeChat,
    // 3 Apple; and handles its answer, including the registration offer.
    void startLogin(int socialType, const LoginFields &fields);
    void startLogin(const SocialIdentity &identity);
    // Asks the server to send a code to the typed phone number.
    void getVerifyCode();
    // The code sign-in behind "验证码登录".
    void codeLogin();
    void startCountdownTimer();
    // What follows a given consent: the device facts are loaded.
    void agreePrivacy();

    // Desktop QR sign-in.
    void refreshQr();
    void refreshQrState();
    void tempTokenLogin();

    // 0 the main view, 1 the phone-code view.
    int view() const { return m_view; }
    void setView(int view);
    int countdown() const { return m_countdown; }
    int qrState() const { return m_qrState; }
    // Whether a question about the QR state is on its way.
    bool isQrStateQuestionOpen() const { return m_qrQuestionOpen; }
    // The pause before the state is asked again after `failures` failed questions in a row.
    static int qrRetryDelayMs(int failures);

    SocialLoginFlows *socialFlows() const { return m_social; }
    QrLoginCard *qrCard() const { return m_qrCard; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildMainView(QWidget *view);
    void buildCodeView(QWidget *view);
    void afterFirstFrame();
    void countdownTick();
    void updateCodeButton();
    void unfocusFields();
    void onLoginAnswer(const LoginResultEntity &answer);
    void onLoginError(int socialType, const LoginFields &fields, const ErrorEntity &error);
    void onScanStateFailed(const ErrorEntity &error);
    void setQrState(int state);
    void showQr();
    void loadScannerAvatar(const QString &address);
    void showLoading(const QString &status);
    void dismissLoading();

    QStackedWidget *m_views = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_codeButton = nullptr;
    QrLoginCard *m_qrCard = nullptr;
    SocialLoginFlows *m_social = nullptr;

    int m_view = 0;
    int m_countdown = 0;
    bool m_agreed = false; // the agreement box (phones only)
    std::unique_ptr<OverlayTimer> m_countdownTimer;
    bool m_countdownRunning = false;
    bool m_started = false;
    bool m_loadingShown = false; // shown for a request of this page that is still open

    // QR sign-in.
    int m_qrState = 4;
    QString m_qrToken;
    qint64 m_scanUserId = -1;
    QString m_scanAvatar;
    int m_qrGeneration = 0;     // a new token or the page's end makes older answers stale
    bool m_qrQuestionOpen = false;
    int m_qrFailures = 0;       // failed state questions in a row (one outage)
    std::unique_ptr<OverlayTimer> m_qrRetryTimer;

    QPointer<DialogRoute> m_registerOffer; // "温馨提示" while it is open
};
