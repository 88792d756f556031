/*
 * Runs sign-in: a welcome heading over a stack of two views, the main one (a QR card on desktop
 * layouts) and a phone-code one. Each request goes through send; its callbacks dismiss the loading
 * overlay, then toast an error or pass the answer to onLoginAnswer, which stores the user through
 * UserInfoProvider. The desktop QR flow starts after the first frame: it fetches a temporary
 * token, then asks for its scan state answer by answer until it is confirmed, expired or replaced.
 * m_qrGeneration goes up on each new token, on sign-in and on destruction; a QR callback returns
 * when its captured generation no longer matches.
 */
#include "login_page.h"

#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "provider/welcome_provider.h"
#include "qr_login_card.h"
#include "responsive.h"
#include "social_login.h"
#include "ui/app/app_style.h"
#include "utils/check_util.h"
#include "utils/device_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/loading_util.h"
#include "utils/log.h"
#include "utils/overlay_timer.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

const QString LoginPage::kQrPrefix = QStringLiteral("请使用Kestu客户端扫码-");

namespace {

// Works on a copy, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

QString errorText(const ErrorEntity &error)
{
    return error.toastText();
}

// Sends one request on behalf of `page`: an answer that arrives after the page has gone
// is dropped by the client.
template <class T>
void send(QObject *page, ApiMethod method, const QString &path, const OrderedMap &fields,
          std::function<void(const T &)> success, std::function<void(const ErrorEntity &)> error)
{
    // GET fields go out as query parameters; every other method's fields go in the request body.
    typename DioManager::Options<T> options;
    if (method == ApiMethod::GET)
        options.params = fields;
    else
        options.data = fields;
    options.success = std::move(success);
    options.error = std::move(error);
    options.context = page;
    // The call runs on by itself; its callbacks carry the result.
    auto call = DioManager::instance().request<T>(method, path, std::move(options));
    Q_UNUSED(call)
}

// A flat text button in the scheme's secondary colour.
QPushButton *textButton(const QString &text, QWidget *parent, double size = 14, bool underline = false)
{
    auto *b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Taken by Tab only, so that a click leaves no ring behind; the keyboard focus shows a ring.
    b->setFocusPolicy(Qt::TabFocus);
    // Re-run on each theme change; the focus rule cuts the padding by the border's 2 px, so a
    // focused button keeps its size and its text does not move.
    AppStyle::follow(b, [b, size, underline] {
        QFont f = AppStyle::font(size);
        f.setUnderline(underline);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; padding: 8px; }"
                                        "QPushButton:focus { border: 2px solid %1; border-radius: 6px; padding: 6px; }")
                             .arg(AppStyle::theme().secondary.name(QColor::HexArgb)));
    });
    return b;
}

QPushButton *filledButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setFocusPolicy(Qt::TabFocus);
    AppStyle::follow(b, [b] {
        const ThemeData &theme = AppStyle::theme();
        b->setFont(AppStyle::font(14));
        // The pressed background is a shade darker than the secondary colour; the focus border
        // uses the text colour so it stands out from the fill.
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 4px; background: %1; color: %2; }"
                                        "QPushButton:pressed { background: %3; }"
                                        "QPushButton:focus { border: 2px solid %4; }")
                             .arg(theme.secondary.name(), theme.onSecondary.name(), theme.secondary.darker(115).name(),
                                  theme.textColor.name()));
    });
    return b;
}

QLineEdit *textField(const QString &label, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    // Both fields made from this, phone and code, take digits only, so the input method is asked
    // for a digit keyboard.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMinimumHeight(44);
    AppStyle::follow(field, [field] {
        const ThemeData &theme = AppStyle::theme();
        field->setFont(AppStyle::font(16));
        field->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %1; background: transparent;"
                                            " color: %2; padding: 4px 0; }"
                                            "QLineEdit:focus { border-bottom: 2px solid %3; }")
                                 .arg(withAlpha(theme.bodyTextColor, 0.4).name(QColor::HexArgb),
                                      theme.bodyTextColor.name(), theme.secondary.name()));
    });
    return field;
}

} // namespace

LoginPage::LoginPage(QWidget *parent)
    : QWidget(parent), m_countdownTimer(OverlayTimer::create()), m_qrRetryTimer(OverlayTimer::create())
{
    setObjectName(QStringLiteral("LoginPage"));
    Log::d(QStringLiteral("login_page initState"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addSpacing(40);
    auto *welcome = new QLabel(QStringLiteral("Welcome!"), this);
    welcome->setObjectName(QStringLiteral("LoginWelcome"));
    column->addWidget(welcome);
    column->addSpacing(4);
    auto *subtitle = new QLabel(QStringLiteral("欢迎您注册并使用Kestu"), this);
    subtitle->setObjectName(QStringLiteral("LoginSubtitle"));
    column->addWidget(subtitle);
    AppStyle::follow(this, [welcome, subtitle] {
        welcome->setFont(AppStyle::font(32, true));
        subtitle->setFont(AppStyle::font(14, true));
        QPalette pal = subtitle->palette();
        pal.setColor(QPalette::WindowText, withAlpha(AppStyle::theme().bodyTextColor, 0.3));
        subtitle->setPalette(pal);
    });

    m_views = new QStackedWidget(this);
    m_views->setObjectName(QStringLiteral("LoginViews"));
    auto *mainView = new QWidget(m_views);
    mainView->setObjectName(QStringLiteral("MainView"));
    auto *codeView = new QWidget(m_views);
    codeView->setObjectName(QStringLiteral("CodeView"));
    buildMainView(mainView);
    buildCodeView(codeView);
    m_views->addWidget(mainView);
    m_views->addWidget(codeView);
    column->addWidget(m_views, 1);
    column->addSpacing(48);
    // The agreement row exists on phones only.

    // Social sign-in: the bridges exist on phones only; where none is installed this
    // registers nothing and listens to nothing.
    m_social = new SocialLoginFlows(
        this, [this] { return checkIfAgree(); },
        [this](const SocialIdentity &identity) { startLogin(identity); });
    // Called after the object exists, since setting up may call back into this page through the
    // two lambdas.
    m_social->setUp();
}

LoginPage::~LoginPage()
{
    // The poll and the countdown end here; answers still under way are dropped.
    ++m_qrGeneration;
    // The retry timer's callback uses this page, so it must not fire once the page is gone.
    if (m_countdownTimer)
        m_countdownTimer->stop();
    if (m_qrRetryTimer)
        m_qrRetryTimer->stop();
    // An answer that will never be handled must not leave the overlay up.
    if (m_loadingShown)
        LoadingUtil::dismiss();
    if (m_registerOffer)
        m_registerOffer->close();
}

void LoginPage::showLoading(const QString &status)
{
    // Tracks whether this page put the overlay up, so the destructor dismisses only an overlay it
    // showed.
    m_loadingShown = true;
    LoadingUtil::show(status);
}

void LoginPage::dismissLoading()
{
    m_loadingShown = false;
    LoadingUtil::dismiss();
}

void LoginPage::buildMainView(QWidget *view)
{
    auto *v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addStretch(3);
    if (Responsive::isPC()) {
        m_qrCard = new QrLoginCard(view);
        // The card shows state 4 at once; refreshQr then bumps the generation, so the old token's
        // poll and retries stop.
        connect(m_qrCard, &QrLoginCard::refreshRequested, this, [this] {
            setQrState(4);
            refreshQr();
        });
        v->addWidget(m_qrCard, 0, Qt::AlignHCenter);
    }
    // Phones show the app picture here, and the Apple and WeChat buttons below.
    v->addStretch(4);
    v->addSpacing(8);
    auto *other = textButton(QStringLiteral("其它登录方式"), view);
    other->setObjectName(QStringLiteral("OtherLoginButton"));
    connect(other, &QPushButton::clicked, this, [this] { setView(1); });
    v->addWidget(other, 0, Qt::AlignHCenter);
}

void LoginPage::buildCodeView(QWidget *view)
{
    auto *v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addStretch(2);

    m_phone = textField(QStringLiteral("手机号"), view);
    m_phone->setObjectName(QStringLiteral("PhoneField"));
    // The done key asks for a code without the agreement gate, then moves on.
    connect(m_phone, &QLineEdit::returnPressed, this, [this] {
        // Focus moves on even when getVerifyCode refuses (empty number, wrong length, countdown
        // running).
        getVerifyCode();
        m_code->setFocus();
    });
    v->addWidget(m_phone);
    v->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_code = textField(QStringLiteral("验证码"), view);
    m_code->setObjectName(QStringLiteral("CodeField"));
    // Enter signs in, as the sign-in button does.
    connect(m_code, &QLineEdit::returnPressed, this, &LoginPage::codeLogin);
    row->addWidget(m_code, 1);
    m_codeButton = textButton(QStringLiteral("获取验证码"), view, 12, true);
    m_codeButton->setObjectName(QStringLiteral("CodeButton"));
    connect(m_codeButton, &QPushButton::clicked, this, [this] {
        // Unlike the done key, the button checks the agreement first; on phones without consent
        // only a warning is shown.
        if (checkIfAgree())
            getVerifyCode();
    });
    row->addWidget(m_codeButton);
    v->addLayout(row);
    v->addSpacing(16);

    auto *login = filledButton(QStringLiteral("验证码登录"), view);
    login->setObjectName(QStringLiteral("CodeLoginButton"));
    connect(login, &QPushButton::clicked, this, &LoginPage::codeLogin);
    v->addWidget(login);
    v->addStretch(4);
    // Phones show the QQ button here.
    v->addSpacing(8);
    auto *back = textButton(QStringLiteral("返回"), view);
    back->setObjectName(QStringLiteral("BackButton"));
    connect(back, &QPushButton::clicked, this, [this] { setView(0); });
    v->addWidget(back, 0, Qt::AlignHCenter);

    // Tab: phone, code, sign-in; the code link and the way back after them.
    setTabOrder(m_phone, m_code);
    setTabOrder(m_code, login);
    setTabOrder(login, m_codeButton);
    setTabOrder(m_codeButton, back);
}

void LoginPage::setView(int view)
{
    // Any value other than 1 falls back to the main view, 0.
    m_view = view == 1 ? 1 : 0;
    m_views->setCurrentIndex(m_view);
    // The phone-code view starts with the cursor in the phone field.
    if (m_view == 1 && isVisible())
        m_phone->setFocus(Qt::OtherFocusReason);
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the page again after hiding it does not restart the QR flow.
    if (m_started)
        return;
    m_started = true;
    // After the first frame.
    QTimer::singleShot(0, this, &LoginPage::afterFirstFrame);
}

void LoginPage::afterFirstFrame()
{
    // The consent sheet of phones; a desktop answers at once and nothing follows.
    const QPointer<LoginPage> self(this);
    // checkPrivacy may answer inside the call (desktop) or later from a sheet; only a later answer
    // should save consent, so the flag stays true until the call returns.
    auto answeredAtOnce = std::make_shared<bool>(true);
    const bool agreed = CheckUtil::checkPrivacy(this, [self, answeredAtOnce](bool consent) {
        if (*answeredAtOnce || !self)
            return;
        if (consent)
            self->agreePrivacy();
        SpUtil::saveData(SpKeys::agreePrivacy20211011, consent);
        self->update();
    });
    Q_UNUSED(agreed)
    *answeredAtOnce = false;
    refreshQr();
}

void LoginPage::mousePressEvent(QMouseEvent *event)
{
    // A click on the page's background takes the keyboard focus off both fields before normal
    // handling.
    unfocusFields();
    QWidget::mousePressEvent(event);
}

void LoginPage::unfocusFields()
{
    m_phone->clearFocus();
    m_code->clearFocus();
}

// ---- the agreement gate and consent

bool LoginPage::checkIfAgree()
{
    // Desktop layouts never gate sign-in on the agreement.
    if (m_agreed || Responsive::isPC())
        return true;
    unfocusFields();
    ToastUtil::showWarning(QStringLiteral("需要先阅读并勾选本页底部同意《用户协议》和《隐私政策》才能登录"));
    return false;
}

void LoginPage::agreePrivacy()
{
    // Only reaches the DeviceUtil instance, so this happens once consent is given and not before.
    DeviceUtil::getInstance();
}

// ---- the phone code

void LoginPage::getVerifyCode()
{
    const QString phone = m_phone->text();
    if (phone.isEmpty()) {
        ToastUtil::showWarning(QStringLiteral("手机号不能为空"));
        return;
    }
    // Counts code points, not UTF-16 units; a 10- or 12-digit entry is refused with the 11-digit
    // warning.
    if (phone.toUcs4().size() != 11) {
        ToastUtil::showWarning(QStringLiteral("请输入正确的11位手机号"));
        return;
    }
    // A second request during the countdown only reports the seconds left, e.g. "42s后再试" with 42
    // left.
    if (m_countdown > 0) {
        ToastUtil::showInfo(QString::number(m_countdown) + QStringLiteral("s后再试"));
        return;
    }
    showLoading(QStringLiteral("正在获取验证码..."));
    send<Dynamic>(
        this, ApiMethod::POST, QStringLiteral("/account/getVerifyCode"),
        {{QStringLiteral("phone"), phone}, {QStringLiteral("codeType"), 1}},
        [this](const Dynamic &) {
            ToastUtil::showSuccess(QStringLiteral("验证码已发送"));
            dismissLoading();
            // The button keeps its label until the first tick, one second later, turns 60 into 59
            // and shows "59s".
            m_countdown = 60; // shown from the first tick on
            startCountdownTimer();
            m_code->setFocus();
        },
        [this](const ErrorEntity &error) {
            ToastUtil::showError(errorText(error));
            dismissLoading();
        });
}

void LoginPage::startCountdownTimer()
{
    // Stopping first makes a later successful request restart the count instead of running a
    // second chain of ticks.
    m_countdownTimer->stop();
    m_countdownTimer->start(1000, [this] { countdownTick(); });
}

void LoginPage::countdownTick()
{
    // At 1 the tick lowers it to 0, restores the button label and arms one more tick; that tick
    // finds 0 and arms nothing.
    if (m_countdown <= 0)
        return; // the timer stops
    --m_countdown;
    updateCodeButton();
    // Each tick arms the next, so the count runs by chained one-second starts.
    m_countdownTimer->start(1000, [this] { countdownTick(); });
}

void LoginPage::updateCodeButton()
{
    m_codeButton->setText(m_countdown > 0 ? QString::number(m_countdown) + QStringLiteral("s")
                                          : QStringLiteral("获取验证码"));
}

void LoginPage::codeLogin()
{
    if (!checkIfAgree())
        return;
    if (m_code->text().isEmpty()) {
        ToastUtil::showWarning(QStringLiteral("验证码不能为空"));
        return;
    }
    showLoading(QStringLiteral("验证中，请稍候..."));
    LoginFields fields;
    fields.phone = m_phone->text();
    fields.code = m_code->text();
    // Social type 0 takes the phone-code branch of startLogin.
    startLogin(0, fields);
}

// ---- the sign-in request

void LoginPage::startLogin(const SocialIdentity &identity)
{
    LoginFields fields;
    fields.uid = identity.uid;
    fields.username = identity.username;
    fields.avatar = identity.avatar;
    fields.gender = identity.gender;
    startLogin(identity.socialType, fields);
}

void LoginPage::startLogin(int socialType, const LoginFields &fields)
{
    showLoading(QStringLiteral("正在登录..."));
    QString path;
    OrderedMap data;
    // Any non-zero social type goes to the social endpoint with the identity fields; 0 sends only
    // needCheck, phone and code.
    if (socialType != 0) {
        path = QStringLiteral("/account/socialAccountLogin");
        data = {{QStringLiteral("socialType"), socialType}, {QStringLiteral("needCheck"), fields.needCheck},
                {QStringLiteral("uid"), fields.uid},        {QStringLiteral("username"), fields.username},
                {QStringLiteral("avatar"), fields.avatar},  {QStringLiteral("gender"), fields.gender}};
    } else {
        path = QStringLiteral("/account/verifyCode");
        data = {{QStringLiteral("needCheck"), fields.needCheck},
                {QStringLiteral("phone"), fields.phone},
                {QStringLiteral("code"), fields.code}};
    }
    send<LoginResultEntity>(
        this, ApiMethod::POST, path, data,
        [this](const LoginResultEntity &answer) {
            dismissLoading();
            onLoginAnswer(answer);
        },
        [this, socialType, fields](const ErrorEntity &error) {
            dismissLoading();
            onLoginError(socialType, fields, error);
        });
}

void LoginPage::onLoginAnswer(const LoginResultEntity &answer)
{
    // A missing userId reads as −1 and is refused before anything is stored.
    if (answer.userId.valueOr(-1) < 0) {
        // A success without a user signs nobody in.
        ToastUtil::showError(errorText(ErrorEntity{-1, DioManager::parseFailureText()}));
        return;
    }
    const qint64 type = answer.type.valueOr(-1);
    auto &welcome = ThemeWrapper::of<WelcomeProvider>();
    // A type other than 0 or 1 shows no toast and leaves the onboarding pages as they are, yet
    // still signs in below.
    if (type == 1) {
        ToastUtil::showSuccess(QStringLiteral("注册成功"));
    } else if (type == 0) {
        ToastUtil::showSuccess(QStringLiteral("登录成功"));
        // An existing account skips the onboarding pages that create starter data.
        welcome.page7Finish();
        welcome.page8Finish();
    }
    // The sign-in ends the QR poll.
    ++m_qrGeneration;
    m_qrRetryTimer->stop();
    // Missing fields are stored as empty text, false, or −1 for the id.
    ThemeWrapper::of<UserInfoProvider>().saveUserInfo(answer.userId.valueOr(-1), answer.username.valueOr({}),
                                                      answer.avatar.valueOr({}), answer.isSeedUser.valueOr(false),
                                                      answer.token.valueOr({}));
}

void LoginPage::onLoginError(int socialType, const LoginFields &fields, const ErrorEntity &error)
{
    // A missing code reads as 0, so only 20117 offers registration; every other error is a toast.
    if (error.codeOr(0) != 20117) {
        ToastUtil::showError(errorText(error));
        return;
    }
    // No account yet: offer to register, with the same fields.
    SimpleDialogOptions options;
    options.textCancel = QStringLiteral("取消");
    options.textOK = QStringLiteral("注册");
    const QPointer<LoginPage> self(this);
    options.onOKCallback = [self, socialType, fields] {
        if (!self)
            return;
        LoginFields again = fields;
        // The resend differs from the first request only in carrying needCheck 0.
        again.needCheck = 0;
        self->startLogin(socialType, again);
    };
    DialogUtil::showSimpleDialog(this, error.messageOr(), QStringLiteral("温馨提示"), options);
    // The offer belongs to this page: it goes with it (a QR sign-in may replace the page
    // while it is open, and its "注册" would then do nothing).
    m_registerOffer = DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1);
}

// ---- the desktop QR sign-in

int LoginPage::qrRetryDelayMs(int failures)
{
    // The first failure, and any count below it, waits 2000 ms.
    if (failures <= 1)
        return 2000;
    if (failures >= 5)
        return 30000;
    // 2 failures wait 4000 ms, 3 wait 8000, 4 wait 16000; from 5 on the wait stays at 30000, which
    // also keeps the shift small.
    return std::min(30000, 2000 << (failures - 1));
}

void LoginPage::setQrState(int state)
{
    m_qrState = state;
    // Off desktop layouts there is no card; the state is still kept in m_qrState.
    if (m_qrCard)
        m_qrCard->setQrState(state);
}

void LoginPage::showQr()
{
    if (m_qrCard)
        m_qrCard->setQrText(kQrPrefix + m_qrToken);
}

void LoginPage::refreshQr()
{
    // Only desktop layouts have the QR flow; elsewhere no token is ever fetched.
    if (!Responsive::isPC())
        return;
    // A new token: whatever the old one still waits for is dropped.
    const int generation = ++m_qrGeneration;
    m_qrRetryTimer->stop();
    // Resetting the failure count makes the first failure for the new token toast again.
    m_qrQuestionOpen = false;
    m_qrFailures = 0;
    send<TempTokenEntity>(
        this, ApiMethod::GET, QStringLiteral("/account/pcGetTempToken"), {},
        [this, generation](const TempTokenEntity &answer) {
            if (generation != m_qrGeneration)
                return;
            const QString token = answer.tempToken.valueOr({});
            // An answer without a token shows failure state 5 and starts no poll, leaving the
            // refresh to the user.
            if (token.isEmpty()) {
                const QString text = errorText(ErrorEntity{-1, DioManager::parseFailureText()});
                Log::d(text);
                ToastUtil::showError(text);
                setQrState(5);
                return;
            }
            m_qrToken = token;
            // Forgetting the last scanner makes a scan of the new token load its avatar even when
            // it is the same picture.
            m_scanUserId = -1;
            m_scanAvatar.clear();
            showQr();
            setQrState(0);
            refreshQrState();
        },
        [this, generation](const ErrorEntity &error) {
            if (generation != m_qrGeneration)
                return;
            const QString text = errorText(error);
            Log::d(text);
            ToastUtil::showError(text);
            setQrState(5);
        });
}

void LoginPage::refreshQrState()
{
    // Without a token there is nothing to ask about.
    if (!Responsive::isPC() || m_qrToken.isEmpty())
        return;
    // Read, not bumped: the answer belongs to the token that is current now.
    const int generation = m_qrGeneration;
    m_qrQuestionOpen = true;
    send<ScanStateEntity>(
        this, ApiMethod::POST, QStringLiteral("/account/getScanState"), {{QStringLiteral("tempToken"), m_qrToken}},
        [this, generation](const ScanStateEntity &answer) {
            if (generation != m_qrGeneration)
                return;
            m_qrQuestionOpen = false;
            m_qrFailures = 0; // the outage, if any, is over
            // A missing state counts as 3, so an unclear answer ends the poll rather than looping.
            int state = int(answer.resultTempTokenState.valueOr(3));
            if (state < 0 || state > 3)
                state = 3; // a state this page does not know: the code counts as expired
            m_qrState = state;
            switch (state) {
            case 0:
                // Still waiting: the next question goes out as soon as this answer arrives.
                refreshQrState();
                break;
            case 1:
                m_scanUserId = answer.resultUserId.valueOr(-1);
                // Only a changed avatar is fetched, so repeated answers in state 1 do not download
                // it again.
                if (answer.resultAvatar.valueOr({}) != m_scanAvatar) {
                    m_scanAvatar = answer.resultAvatar.valueOr({});
                    loadScannerAvatar(m_scanAvatar);
                }
                refreshQrState();
                break;
            case 2:
                tempTokenLogin();
                break;
            default:
                break; // expired: no more questions
            }
            // The card gets the state after the switch, so in state 2 it shows that state while
            // tempTokenLogin runs.
            setQrState(m_qrState);
        },
        [this, generation](const ErrorEntity &error) {
            if (generation != m_qrGeneration)
                return;
            onScanStateFailed(error);
        });
}

void LoginPage::onScanStateFailed(const ErrorEntity &error)
{
    m_qrQuestionOpen = false;
    // Counted per outage: a successful answer or a new token sets it back to 0.
    ++m_qrFailures;
    const QString text = errorText(error);
    Log::d(text);
    // One toast per outage; the question is asked again after a growing pause.
    if (m_qrFailures == 1)
        ToastUtil::showError(text);
    const int generation = m_qrGeneration;
    // The retry checks the generation, so a retry armed for an old token or after sign-in does
    // nothing.
    m_qrRetryTimer->start(qrRetryDelayMs(m_qrFailures), [this, generation] {
        if (generation == m_qrGeneration)
            refreshQrState();
    });
}

void LoginPage::tempTokenLogin()
{
    showLoading(QStringLiteral("正在登录..."));
    // Captured for the error path, so that an error after the token was replaced starts nothing.
    const int generation = m_qrGeneration;
    send<LoginResultEntity>(
        this, ApiMethod::POST, QStringLiteral("/account/tempTokenLogin"),
        {{QStringLiteral("userId"), m_scanUserId}, {QStringLiteral("tempToken"), m_qrToken}},
        [this](const LoginResultEntity &answer) {
            dismissLoading();
            if (answer.userId.valueOr(-1) < 0) {
                ToastUtil::showError(errorText(ErrorEntity{-1, DioManager::parseFailureText()}));
                // A success without a user gets a fresh token, since the used one cannot sign in
                // again.
                refreshQr();
                return;
            }
            ToastUtil::showSuccess(QStringLiteral("登录成功"));
            // A QR sign-in always joins an existing account.
            auto &welcome = ThemeWrapper::of<WelcomeProvider>();
            welcome.page7Finish();
            welcome.page8Finish();
            // The answer without its token.
            Log::d(QStringLiteral("tempTokenLogin: type=%1, userId=%2, username=%3")
                       .arg(answer.type.valueOr(-1))
                       .arg(answer.userId.valueOr(-1))
                       .arg(answer.username.valueOr({})));
            // Ends any poll or retry still tied to this token.
            ++m_qrGeneration;
            ThemeWrapper::of<UserInfoProvider>().saveUserInfo(answer.userId.valueOr(-1),
                                                              answer.username.valueOr({}),
                                                              answer.avatar.valueOr({}),
                                                              answer.isSeedUser.valueOr(false),
                                                              answer.token.valueOr({}));
        },
        [this, generation](const ErrorEntity &error) {
            dismissLoading();
            ToastUtil::showError(errorText(error));
            if (generation == m_qrGeneration)
                refreshQr(); // a new token; the state stays until it arrives
        });
}

void LoginPage::loadScannerAvatar(const QString &address)
{
    if (!m_qrCard)
        return;
    // The previous scanner's picture is cleared first, so it never shows beside a new scan, even
    // when the new address is refused.
    m_qrCard->setScannerAvatar(QPixmap());
    const QUrl url(address);
    if (!DialogUtil::isAllowedImageUrl(url))
        return; // only pictures under the configured public bases
    // One network manager per page, made on first use as the page's child, so it goes with the
    // page.
    auto *nam = findChild<QNetworkAccessManager *>();
    if (!nam)
        nam = new QNetworkAccessManager(this);
    QNetworkReply *reply = nam->get(QNetworkRequest(url));
    const QPointer<LoginPage> self(this);
    connect(reply, &QNetworkReply::finished, this, [self, reply, address] {
        reply->deleteLater();
        // A reply for an avatar that was replaced meanwhile is dropped, so a slow older download
        // cannot overwrite a newer one.
        if (!self || reply->error() != QNetworkReply::NoError || address != self->m_scanAvatar)
            return;
        QPixmap pixmap;
        // Data that does not decode leaves the avatar cleared.
        if (pixmap.loadFromData(reply->readAll()) && self->m_qrCard)
            self->m_qrCard->setScannerAvatar(pixmap);
    });
}
