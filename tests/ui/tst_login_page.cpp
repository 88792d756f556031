// The sign-in page against the stand-in server: the phone code with its checks and
// countdown, the registration offer, the desktop QR sign-in with its back-off, social
// sign-in through fake bridges, and the end of everything with the page.
#include "test_env.h"

#include "../utils/fake_overlay_timer.h"

#include "config/my_config.h"
#include "network/api/dio_manager.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "provider/welcome_provider.h"
#include "standin_server.h"
#include "ui/app/my_app.h"
#include "ui/login/left_login_page.h"
#include "ui/login/login_page.h"
#include "ui/login/qr_login_card.h"
#include "ui/login/social_login.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/feed_back_util.h"
#include "utils/loading_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include <zbar.h>

namespace {

// Reads the label named "ToastText" inside the toast ToastUtil reports as current. It gives an
// empty string when no toast is up or the label is absent, so tests can treat isEmpty() as "no
// toast shown" and compare it right after a click.
QString toastText()
{
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

// Goes through the request's key/value pairs in order and returns the value of the first matching
// key. A missing key also yields an empty QString, so comparing with QString() cannot tell
// "absent" from "sent empty".
QString field(const StandinServer::LoggedRequest &request, const QString &name)
{
    for (const auto &[key, value] : request.fields)
        if (key == name)
            return value;
    return QString();
}

// Turns a grabbed widget image into the text of the first barcode zbar finds, or an empty string
// when none is found. The tests use it to check that the QR square carries kQrPrefix plus the
// current temp token.
QString decodeQr(const QImage &picture)
{
    using namespace zbar;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // QImage pads each scanline to a 4-byte boundary, so a 201-pixel-wide grey image has 204-byte
    // lines. Copying only width() bytes per row gives the tightly packed width×height buffer that
    // a Y800 image must have.
    QByteArray pixels;
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    // ZBAR_NONE applies the setting to every symbology, so any code type in the picture is looked
    // for.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t *image = zbar_image_create();
    // Y800 is zbar's fourcc for plain 8-bit greyscale, which matches the Format_Grayscale8 copy
    // made above.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    // The null cleanup handler means zbar does not free the buffer. pixels stays alive until after
    // zbar_image_destroy, so zbar never reads freed memory.
    zbar_image_set_data(image, pixels.constData(), unsigned(pixels.size()), nullptr);
    QString text;
    // zbar_scan_image returns the number of symbols found, and only the first one is read. A
    // result of zero or below leaves text empty.
    if (zbar_scan_image(scanner, image) > 0) {
        const zbar_symbol_t *symbol = zbar_image_first_symbol(image);
        text = QString::fromUtf8(zbar_symbol_get_data(symbol), int(zbar_symbol_get_data_length(symbol)));
    }
    // The image is destroyed before the scanner that was used to scan it, and before pixels goes
    // out of scope.
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// Debug lines, kept while a test runs.
QStringList g_lines;
// Used as the Qt message handler while sign-in runs. It ignores type and context and keeps only
// the text, so tests can search every logged line for token text. While it is installed, messages
// are not passed on to the previous handler.
void keepLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_lines << text;
}

// ---- fake bridges

class FakeWechat : public WechatBridge {
public:
    // Counts registrations; wechatSignInThroughBridge expects exactly one after the app is built.
    void registerApp(const QString &, const QString &) override { ++registered; }
    // Defaults to reporting WeChat as installed.
    bool isWechatInstalled() override { return installed; }
    // Each call appends its scope list, so the test can check both how many times authorisation
    // was asked and with what.
    void sendAuth(const QStringList &scopes) override { asked << scopes; }
    int registered = 0;
    bool installed = true;
    QList<QStringList> asked;
};

// Says QQ is installed and ignores login calls. QQ answers reach the page only when the test emits
// loginAnswer itself.
class FakeQq : public QqBridge {
public:
    void registerApp(const QString &) override {}
    bool isQQInstalled() override { return true; }
    void login(const QStringList &) override {}
};

class FakeApple : public AppleSignIn {
public:
    // Calls back before returning, with whatever credential is set. An empty optional plays a
    // cancelled sign-in, so appleLogin's effects start inside the call.
    void getAppleIDCredential(std::function<void(std::optional<AppleCredential>)> done) override
    {
        done(credential);
    }
    std::optional<AppleCredential> credential;
};

// Answers the outside web services by path.
class FakeWeb : public SocialWebClient {
public:
    // Records the URL and answers by path alone, ignoring the query and the host. An unknown path
    // gets status 404 with an empty body. The callback runs synchronously, so tests can check
    // asked right after emitting a bridge signal, with no QTRY.
    void get(const QUrl &url, QObject *, std::function<void(int, const QByteArray &, const QString &)> done) override
    {
        asked << url;
        const auto answer = answers.value(url.path(), {404, QByteArray()});
        done(answer.first, answer.second, QStringLiteral("application/json"));
    }
    // Status code and body, keyed by URL path, such as "/sns/userinfo".
    QHash<QString, QPair<int, QByteArray>> answers;
    // Every URL asked, in order, with its query intact for QUrlQuery checks.
    QList<QUrl> asked;
};

} // namespace

// Each test function gets a fresh TestEnv, fake clock and app through init() and cleanup(). The
// server, its config file and the seeded demo user last for the whole run.
class TstLoginPage : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase. Its faults and request log are cleared for each test; users
    // seeded or marked stay unless a test unmarks them.
    StandinServer server;
    // Holds standin.conf and, in the back-off test, dead.conf. Both files go away when the
    // directory object is destroyed.
    QTemporaryDir runDir;
    QString configPath;
    // The id the server gave the seeded demo account; compared against the user provider and the
    // token owner.
    qint64 demoUser = 0;
    const QString demoPhone = QStringLiteral("13900000000");

    std::unique_ptr<TestEnv> env;
    // Created in init before the app, so the page's countdown and retry timers can be driven with
    // advance() instead of real time.
    std::unique_ptr<FakeOverlayClock> clock;
    // Owns the whole widget tree. MyApp is created as its child, so resetting it deletes the app,
    // the login page and their timers.
    std::unique_ptr<QWidget> window;
    // Non-owning pointer. It must be set to nullptr whenever window is reset, because page()
    // dereferences it.
    MyApp *app = nullptr;

    // Searches the app's children on every call, so it always returns the current login page, or
    // null once the app is gone or the page has been replaced.
    LoginPage *page() const { return app ? app->findChild<LoginPage *>() : nullptr; }
    // Calls page() without a null check, so it may only be used while a login page exists.
    template <class W> W *pageChild(const QString &name) const { return page()->findChild<W *>(name); }
    // value() with index -1 returns a default-constructed null pointer when no dialog is open.
    // That makes topDialog() usable directly inside QTRY_VERIFY as "a dialog is up".
    DialogRoute *topDialog() const { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }

    // Theme providers are reset first so user or welcome state from an earlier window does not
    // carry over. The 1280×800 size is the one layoutOnADesktop checks its row and panel ratio
    // against.
    void openApp()
    {
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        // A failing QVERIFY here returns only from openApp. The test is marked failed, but the
        // calling test function carries on.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(page());
    }
    // The page has its first token and asks for its state.
    void waitForQr()
    {
        // Both parts are needed: state 0 alone is also true before the first token has been
        // fetched.
        QTRY_VERIFY(page()->qrState() == 0 && !server.lastTempToken().isEmpty());
    }
    // Switches to view 1, the phone form, and clicks the code button. setText does not emit
    // returnPressed, so the click alone sends the request.
    void typePhoneAndAskCode(const QString &phone)
    {
        page()->setView(1);
        pageChild<QLineEdit>(QStringLiteral("PhoneField"))->setText(phone);
        pageChild<QPushButton>(QStringLiteral("CodeButton"))->click();
    }
    // Waits for the "sent" toast before reading the code, because the server only records it for
    // the phone once the code request has been handled.
    void signInWithCode(const QString &phone)
    {
        typePhoneAndAskCode(phone);
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        pageChild<QLineEdit>(QStringLiteral("CodeField"))->setText(server.lastSmsCode(phone));
        pageChild<QPushButton>(QStringLiteral("CodeLoginButton"))->click();
    }
    QString qrRefreshText() const { return pageChild<QLabel>(QStringLiteral("QrRefreshText"))->text(); }
    // Counts from DioManager for one path: sent is every request issued so far, open is those
    // still waiting for an answer.
    static int sent(const char *path) { return DioManager::instance().sentCount(QString::fromLatin1(path)); }
    static int open(const char *path) { return DioManager::instance().openCount(QString::fromLatin1(path)); }
    // The QR poll has stopped: its last question has been answered (and dropped) and no
    // other is under way. A poll that goes on asks again from inside each answer, so its
    // path never stands without an open call.
    void qrPollStopped()
    {
        // Waits until no scan-state request is in flight.
        QTRY_COMPARE(open("/account/getScanState"), 0);
        const int asked = sent("/account/getScanState");
        // One pass of the event loop gives any queued re-ask a chance to go out. An unchanged sent
        // count afterwards shows the poll really ended, rather than being between two requests.
        QCoreApplication::processEvents();
        QCOMPARE(sent("/account/getScanState"), asked);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        // Set once for the whole run. clearFaults and clearLog in init do not reset it.
        server.setScanPollHoldMs(30);
        configPath = runDir.filePath(QStringLiteral("standin.conf"));
        QVERIFY(server.writeConfig(configPath));
        // The app reads its config through this variable. qrBackOffWhileUnreachable points it
        // elsewhere for a while and always puts it back, and cleanupTestCase unsets it.
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        // The first argument is left empty; the phone and the name are what the sign-in tests
        // later compare.
        demoUser = server.seedUser(QString(), demoPhone, QStringLiteral("演示用户"));
    }

    void init()
    {
        // A new TestEnv for each test, with plugins registered and settings loaded before anything
        // saves to SpUtil.
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // The four welcome-page keys are stored as true before the app is built, so every test
        // starts with the same stored flags.
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44})
            SpUtil::saveData(key, true);
        clock = std::make_unique<FakeOverlayClock>();
        // Faults and the log are cleared before openApp, so the page's first token fetch and
        // scan-state questions in this test get normal answers and are logged afresh.
        server.clearFaults();
        server.clearLog();
        openApp();
    }

    void cleanup()
    {
        // Dialogs are closed before the window goes, so none outlives the page it belongs to.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        app = nullptr;
        // Delivers deferred deletes and any late network signals while the server's faults from
        // this test are still set, before they are cleared below.
        QCoreApplication::processEvents();
        server.clearFaults();
        clock.reset();
        ThemeWrapper::resetForTesting();
        // The social tests install fakes that live on their own stack. Clearing the bridges and
        // the web client keeps later tests from reaching destroyed objects.
        SocialLogin::setBridgesForTesting({});
        SocialLogin::setWebClientForTesting(nullptr);
        // The environment goes last, after everything that might still save settings through it.
        env.reset();
    }

    void cleanupTestCase() { qunsetenv("KESTU_CONFIG"); }

    // ---- the page

    void layoutOnADesktop()
    {
        // At 1280×800 the home widget is the row that holds the left panel and the login page.
        auto *row = app->homeWidget();
        QCOMPARE(row->objectName(), QStringLiteral("LoginRow"));
        auto *left = row->findChild<LeftLoginPage *>();
        QVERIFY(left);
        // The panel's pictures load (light and dark).
        for (bool dark : {false, true})
            QVERIFY(!QImage(QStringLiteral(":/") + LeftLoginPage::picturePath(dark)).isNull());
        // 9 : 8 beside the panel.
        QVERIFY(qAbs(double(left->width()) / page()->width() - 9.0 / 8.0) < 0.02);
        // View 0 is the QR card view and view 1 is the phone form; the page opens on 0.
        QCOMPARE(page()->view(), 0);
        QVERIFY(page()->qrCard() && page()->qrCard()->isVisible());
        QVERIFY(pageChild<QPushButton>(QStringLiteral("OtherLoginButton"))->isVisible());
        // No social buttons without bridges, and no agreement row.
        QVERIFY(page()->checkIfAgree());
        // The views keep what was typed.
        pageChild<QPushButton>(QStringLiteral("OtherLoginButton"))->click();
        // The other-login button switches to the phone form.
        QCOMPARE(page()->view(), 1);
        pageChild<QLineEdit>(QStringLiteral("PhoneField"))->setText(QStringLiteral("138"));
        pageChild<QPushButton>(QStringLiteral("BackButton"))->click();
        QCOMPARE(page()->view(), 0);
        // Setting the view directly after going back shows that the text is kept across both kinds
        // of switch.
        page()->setView(1);
        QCOMPARE(pageChild<QLineEdit>(QStringLiteral("PhoneField"))->text(), QStringLiteral("138"));
    }

    // Each row gives the input, which button is clicked, and the toast its check must show before
    // any request is made.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("codeLogin");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty phone") << "" << "" << false << QStringLiteral("手机号不能为空");
        // 10 and 12 digits both fail the same length check; a row of exactly 11 characters passes
        // even with a letter in it, as elevenCharactersAreSentAsTyped shows.
        QTest::newRow("10 digits") << "1380000000" << "" << false << QStringLiteral("请输入正确的11位手机号");
        QTest::newRow("12 digits") << "138000000001" << "" << false << QStringLiteral("请输入正确的11位手机号");
        // A valid phone with an empty code, clicking the sign-in button instead of the code
        // button.
        QTest::newRow("empty code") << "13800000000" << "" << true << QStringLiteral("验证码不能为空");
    }
    void inputChecks()
    {
        QFETCH(QString, phone);
        QFETCH(QString, code);
        QFETCH(bool, codeLogin);
        QFETCH(QString, toast);
        // Counts are taken before the click and compared after it, so earlier tests' requests do
        // not matter.
        const int codeAsked = sent("/account/getVerifyCode");
        const int signInAsked = sent("/account/verifyCode");
        page()->setView(1);
        pageChild<QLineEdit>(QStringLiteral("PhoneField"))->setText(phone);
        pageChild<QLineEdit>(QStringLiteral("CodeField"))->setText(code);
        pageChild<QPushButton>(codeLogin ? QStringLiteral("CodeLoginButton") : QStringLiteral("CodeButton"))->click();
        // A plain QCOMPARE, not QTRY: the check and its toast must already be done when click()
        // returns.
        QCOMPARE(toastText(), toast);
        QVERIFY(!LoadingUtil::isShowing());
        // A call goes out inside the click or not at all.
        QCOMPARE(sent("/account/getVerifyCode"), codeAsked);
        QCOMPARE(sent("/account/verifyCode"), signInAsked);
        // The server log is cleared in init, so an empty log shows that nothing reached the server
        // in this test either.
        QVERIFY(server.log(QStringLiteral("/account/getVerifyCode")).isEmpty());
        QVERIFY(server.log(QStringLiteral("/account/verifyCode")).isEmpty());
    }

    // The check looks only at length: "1380000000a" has 11 characters and goes out unchanged.
    void elevenCharactersAreSentAsTyped()
    {
        // The done key of the phone field asks too.
        page()->setView(1);
        auto *phone = pageChild<QLineEdit>(QStringLiteral("PhoneField"));
        phone->setText(QStringLiteral("1380000000a"));
        // Emitting returnPressed stands in for the keyboard's done key on the phone field.
        emit phone->returnPressed();
        QTRY_COMPARE(server.log(QStringLiteral("/account/getVerifyCode")).size(), 1);
        QCOMPARE(field(server.log(QStringLiteral("/account/getVerifyCode")).first(), QStringLiteral("phone")),
                 QStringLiteral("1380000000a"));
        // The code request carries codeType "1" alongside the phone.
        QCOMPARE(field(server.log(QStringLiteral("/account/getVerifyCode")).first(), QStringLiteral("codeType")),
                 QStringLiteral("1"));
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        QVERIFY(!LoadingUtil::isShowing());
    }

    // The countdown is set to 60 when the code answer arrives. The button text changes only on
    // ticks of 1000 ms of fake time: 999 ms leaves the label, 1000 ms gives 59s, 18000 ms gives
    // 42s, 59000 ms gives 1s, and 60000 ms restores the label with the countdown at 0.
    void countdownTimeline()
    {
        typePhoneAndAskCode(demoPhone);
        // Checked right after the click, while the code request is still open.
        QCOMPARE(LoadingUtil::isShowing(), true);
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        QVERIFY(!LoadingUtil::isShowing());
        auto *button = pageChild<QPushButton>(QStringLiteral("CodeButton"));
        QCOMPARE(page()->countdown(), 60);
        QCOMPARE(button->text(), QStringLiteral("获取验证码")); // no redraw until the first tick
        clock->advance(999);
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        clock->advance(1);
        QCOMPARE(button->text(), QStringLiteral("59s"));
        clock->advance(17000);
        QCOMPARE(button->text(), QStringLiteral("42s"));
        // Asking again 18 s later is refused without a request.
        button->click();
        // At 42 seconds left, the refusal toast names the same 42 and makes no second request, so
        // the log still holds one entry.
        QCOMPARE(toastText(), QStringLiteral("42s后再试"));
        QCOMPARE(server.log(QStringLiteral("/account/getVerifyCode")).size(), 1);
        clock->advance(41000);
        QCOMPARE(button->text(), QStringLiteral("1s"));
        clock->advance(1000);
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        QCOMPARE(page()->countdown(), 0);
        // Five more seconds change nothing: the timer does not keep counting below 0.
        clock->advance(5000);
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        // A new code may be asked for now, and its countdown starts from 60 again.
        button->click();
        QTRY_COMPARE(server.log(QStringLiteral("/account/getVerifyCode")).size(), 2);
        // QTRY because the countdown restarts only once the second answer is handled.
        QTRY_COMPARE(page()->countdown(), 60);
        clock->advance(1000);
        QCOMPARE(button->text(), QStringLiteral("59s"));
    }

    void existingAccountSignsIn()
    {
        waitForQr();
        g_lines.clear();
        // Turns on the kestu.debug category so that any token that might be logged would actually
        // appear in g_lines.
        QLoggingCategory::setFilterRules(QStringLiteral("kestu.debug=true"));
        // Keeps the handler that was in place, so it can be reinstalled after sign-in.
        const auto previous = qInstallMessageHandler(keepLine);
        QVERIFY(server.setSeedUser(demoUser, true));
        // The guard runs at scope exit, including the early return of a failing check, so the demo
        // account's seed flag never leaks into later tests.
        const auto unmark = qScopeGuard([this] { server.setSeedUser(demoUser, false); });
        signInWithCode(demoPhone);
        QTRY_COMPARE(toastText(), QStringLiteral("登录成功"));
        // QTRY because the home switches only after the sign-in answer has been handled.
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        // Restored before the checks below, so failure messages go to the normal output again.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("kestu.debug=false"));
        QVERIFY(!LoadingUtil::isShowing());

        const auto &user = ThemeWrapper::of<UserInfoProvider>();
        QCOMPARE(user.userId, demoUser);
        QCOMPARE(user.userName, QStringLiteral("演示用户"));
        // The answer's seed-user flag is kept and stored.
        QVERIFY(user.isSeedUser);
        // The flag is also saved under SpKeys::isSeedUser, not just kept in the provider.
        QVERIFY(SpUtil::getData<bool>(SpKeys::isSeedUser, false));
        const QString token = SpUtil::getData<QString>(SpKeys::token, QString());
        // The server maps the stored token back to the demo user, so the page stored the token it
        // was actually given.
        QCOMPARE(server.userIdForToken(token), demoUser);
        // The token went to the secret store, not into the settings file or a log line.
        QFile prefs(env->prefsPath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // The raw settings file must not contain the token's bytes anywhere.
        QVERIFY(!prefs.readAll().contains(token.toUtf8()));
        for (const QString &line : std::as_const(g_lines))
            QVERIFY2(!line.contains(token), qPrintable(line));
        const auto &welcome = ThemeWrapper::of<WelcomeProvider>();
        // An existing account gets both welcome flags set; registrationOffer expects both cleared
        // for a new one.
        QVERIFY(welcome.page7 && welcome.page8);
        const auto sent = server.log(QStringLiteral("/account/verifyCode"));
        QCOMPARE(sent.size(), 1);
        // The first sign-in always asks with needCheck "1".
        QCOMPARE(field(sent.first(), QStringLiteral("needCheck")), QStringLiteral("1"));
        QCOMPARE(field(sent.first(), QStringLiteral("phone")), demoPhone);

        // The QR poll of the page that went has stopped.
        qrPollStopped();
    }

    void registrationOffer()
    {
        // No account uses this phone, so the sign-in answer leads to the registration dialog.
        const QString phone = QStringLiteral("13700000007");
        signInWithCode(phone);
        QTRY_VERIFY(topDialog());
        // Taken once the dialog is up, so it shows that cancelling sends nothing further.
        const int signInAsked = sent("/account/verifyCode");
        QVERIFY(!LoadingUtil::isShowing());
        auto *title = topDialog()->findChild<QLabel *>(QStringLiteral("DialogTitle"));
        QCOMPARE(title->text(), QStringLiteral("温馨提示"));
        // "取消" closes it and sends nothing.
        topDialog()->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QCOMPARE(sent("/account/verifyCode"), signInAsked);
        // Only the one sign-in that led to the offer reached the server.
        QCOMPARE(server.log(QStringLiteral("/account/verifyCode")).size(), 1);

        // Again, and "注册": the same fields with needCheck 0.
        pageChild<QPushButton>(QStringLiteral("CodeLoginButton"))->click();
        QTRY_VERIFY(topDialog());
        auto *ok = topDialog()->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
        QCOMPARE(ok->text(), QStringLiteral("注册"));
        ok->click();
        QTRY_COMPARE(toastText(), QStringLiteral("注册成功"));
        // A new account goes to the first welcome page instead of the index.
        QTRY_COMPARE(app->home(), MyApp::Home::Welcome7);
        const auto sent = server.log(QStringLiteral("/account/verifyCode"));
        // Three requests: the first offer, the repeat, and the registration.
        QCOMPARE(sent.size(), 3);
        // The repeat is identical to the first request, field for field and in order.
        QCOMPARE(sent.at(1).fields, sent.at(0).fields);
        // The expected registration is the repeat with only needCheck changed to "0", keeping
        // every other field and the field order.
        FieldList expected = sent.at(1).fields;
        for (auto &[key, value] : expected)
            if (key == QLatin1String("needCheck"))
                value = QStringLiteral("0");
        QCOMPARE(sent.at(2).fields, expected);
        const auto &welcome = ThemeWrapper::of<WelcomeProvider>();
        // Both welcome flags are cleared for a new account, unlike the existing-account case.
        QVERIFY(!welcome.page7 && !welcome.page8);
        QVERIFY(ThemeWrapper::of<UserInfoProvider>().userId > 0);
    }

    void refusedSignInLeavesThePage()
    {
        typePhoneAndAskCode(demoPhone);
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        // A code the server refuses; its answer carries code 20102.
        pageChild<QLineEdit>(QStringLiteral("CodeField"))->setText(QStringLiteral("000000x"));
        pageChild<QPushButton>(QStringLiteral("CodeLoginButton"))->click();
        // Refusals are shown as "error code = N, massage = msg", spelled as the page shows it.
        QTRY_COMPARE(toastText(), QStringLiteral("error code = 20102, massage = 验证码错误"));
        QVERIFY(!LoadingUtil::isShowing());
        QCOMPARE(app->home(), MyApp::Home::Login);
        QCOMPARE(page()->view(), 1);
        // The form keeps the typed code, and the countdown from the code request keeps running.
        QCOMPARE(pageChild<QLineEdit>(QStringLiteral("CodeField"))->text(), QStringLiteral("000000x"));
        QVERIFY(page()->countdown() > 0);
    }

    // ---- the desktop QR sign-in

    void qrExchangeSignsIn()
    {
        // Marked before the QR flow and unmarked by the guard, as in existingAccountSignsIn.
        QVERIFY(server.setSeedUser(demoUser, true));
        const auto unmark = qScopeGuard([this] { server.setSeedUser(demoUser, false); });
        waitForQr();
        const QString token = server.lastTempToken();
        const QImage square = page()->qrCard()->qrSquare()->grab().toImage();
        // The square must decode to exactly kQrPrefix followed by the current temp token.
        QCOMPARE(decodeQr(square), LoginPage::kQrPrefix + token);
        g_lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("kestu.debug=true"));
        const auto previous = qInstallMessageHandler(keepLine);

        // 0, 0, then the phone scans (1), then confirms (2).
        QTRY_VERIFY(server.log(QStringLiteral("/account/getScanState")).size() >= 2);
        // After two or more answers of state 0, the page is still waiting for a scan, with the
        // refresh layer hidden.
        QCOMPARE(page()->qrState(), 0);
        QVERIFY(!pageChild<QWidget>(QStringLiteral("QrRefreshLayer"))->isVisible());
        // The scan names the demo user; the later token login sends that id back.
        QVERIFY(server.scanTempToken(token, demoUser));
        QTRY_COMPARE(page()->qrState(), 1);
        QVERIFY(pageChild<QWidget>(QStringLiteral("QrScanLayer"))->isVisible());
        QCOMPARE(pageChild<QLabel>(QStringLiteral("QrScanText"))->text(), QStringLiteral("请在移动端确认登录"));
        // Confirming on the server side moves the next answer to state 2, which starts the token
        // login.
        QVERIFY(server.confirmTempToken(token));
        QTRY_COMPARE(toastText(), QStringLiteral("登录成功"));
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("kestu.debug=false"));

        const auto logins = server.log(QStringLiteral("/account/tempTokenLogin"));
        // One token login, carrying the scanned user's id and the temp token.
        QCOMPARE(logins.size(), 1);
        QCOMPARE(field(logins.first(), QStringLiteral("userId")), QString::number(demoUser));
        QCOMPARE(field(logins.first(), QStringLiteral("tempToken")), token);
        QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, demoUser);
        QVERIFY(ThemeWrapper::of<UserInfoProvider>().isSeedUser);
        const QString loginToken = SpUtil::getData<QString>(SpKeys::token, QString());
        QCOMPARE(server.userIdForToken(loginToken), demoUser);
        const auto &welcome = ThemeWrapper::of<WelcomeProvider>();
        QVERIFY(welcome.page7 && welcome.page8);
        // Neither the temp token shown in the code nor the login token returned afterwards may
        // appear in any debug line.
        for (const QString &line : std::as_const(g_lines)) {
            QVERIFY2(!line.contains(token), qPrintable(line));
            QVERIFY2(!line.contains(loginToken), qPrintable(line));
        }
    }

    // An account whose id needs more than 32 bits signs in by QR code while the
    // registration offer of a refused code sign-in is still open: the offer goes with the
    // page that the sign-in replaces, and the id reaches the settings, the next request's
    // header and the feedback mail whole.
    void qrSignInOfALargeIdReplacesThePageAndItsOffer()
    {
        // 5,000,000,123 is above 2,147,483,647. Read through a 32-bit int it would come out as
        // 705,032,827, so any narrowing would show in the checks below.
        server.setNextUserId(qint64(5'000'000'123));
        const qint64 large = server.seedUser(QString(), QStringLiteral("13600000005"), QStringLiteral("大号"));
        QVERIFY(large > std::numeric_limits<qint32>::max());
        waitForQr();
        const QString token = server.lastTempToken();
        // An unknown phone, so the registration offer is open when the QR sign-in finishes.
        signInWithCode(QStringLiteral("13700000008")); // no account: the offer
        QTRY_VERIFY(topDialog());
        QCOMPARE(topDialog()->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("温馨提示"));
        // Watches the old page; the QPointer turns null once that page has been deleted.
        QPointer<LoginPage> login = page();

        QVERIFY(server.scanTempToken(token, large));
        QTRY_COMPARE(page()->qrState(), 1);
        QVERIFY(server.confirmTempToken(token));
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        // The login page is deleted, and its open offer dialog goes with it.
        QTRY_VERIFY(!login);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, large);
        // Stored as a 64-bit value; -1 would mean nothing was saved.
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::userId, -1), large);
        // The root page's account refresh: the stand-in takes its user id header for the
        // token's user.
        QTRY_VERIFY_WITH_TIMEOUT(!server.log(QStringLiteral("/account/refreshState")).isEmpty(), 10000);
        const auto refresh = server.log(QStringLiteral("/account/refreshState")).first();
        // The server checked the request's signature and read the user id from its header.
        QVERIFY(refresh.signatureValid);
        QCOMPARE(refresh.userId, large);
        // Waits until the refresh answer has been handled, so the id check that follows also
        // covers anything written from that answer.
        QTRY_COMPARE(open("/account/refreshState"), 0);
        QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, large);
        // The feedback subject carries all ten digits of the id.
        QVERIFY(FeedBackUtil::buildSubject(QStringLiteral("反馈")).contains(QStringLiteral("（ID：5000000123/")));
    }

    void qrExpiresAndRefreshes_data()
    {
        QTest::addColumn<bool>("unknownState");
        QTest::newRow("expired") << false;
        // A state value the page has no case for; the row expects the same result as expiry.
        QTest::newRow("state the page does not know") << true;
    }
    void qrExpiresAndRefreshes()
    {
        QFETCH(bool, unknownState);
        waitForQr();
        const QString first = server.lastTempToken();
        // The raw body replaces every scan-state answer until clearFaults, so the poll sees state
        // 7 from now on.
        if (unknownState)
            server.setFault(QStringLiteral("/account/getScanState"),
                            StandinServer::Fault::rawBody(
                                "{\"code\":200,\"msg\":\"success\",\"data\":{\"resultTempTokenState\":7,\"resultUserId\":-1}}"));
        else
            QVERIFY(server.expireTempToken(first));
        // Both rows end in state 3, the expired state, with its refresh layer shown.
        QTRY_COMPARE(page()->qrState(), 3);
        QVERIFY(pageChild<QWidget>(QStringLiteral("QrRefreshLayer"))->isVisible());
        QCOMPARE(qrRefreshText(), QStringLiteral("已过期，点我刷新"));
        // No more questions.
        qrPollStopped();

        // Cleared before the click, so the new token and its poll get normal answers.
        server.clearFaults();
        QTest::mouseClick(pageChild<QWidget>(QStringLiteral("QrRefreshLayer")), Qt::LeftButton);
        // Checked without waiting: state 4 and its text are set inside the click, before the new
        // token arrives.
        QCOMPARE(qrRefreshText(), QStringLiteral("正在刷新..."));
        QCOMPARE(page()->qrState(), 4);
        QTRY_VERIFY(server.lastTempToken() != first);
        QTRY_COMPARE(page()->qrState(), 0);
        QVERIFY(!pageChild<QWidget>(QStringLiteral("QrRefreshLayer"))->isVisible());
        // The poll has moved on to the new token, and the square now encodes it.
        QTRY_VERIFY(field(server.log(QStringLiteral("/account/getScanState")).last(), QStringLiteral("tempToken"))
                    == server.lastTempToken());
        QCOMPARE(decodeQr(page()->qrCard()->qrSquare()->grab().toImage()),
                 LoginPage::kQrPrefix + server.lastTempToken());
    }

    void failedTokenSignInStartsOver()
    {
        waitForQr();
        const QString first = server.lastTempToken();
        // Every token login is refused with code 20110 while this fault is set.
        server.setFault(QStringLiteral("/account/tempTokenLogin"),
                        StandinServer::Fault::refuse(20110, QStringLiteral("二维码已失效，请刷新")));
        QVERIFY(server.scanTempToken(first, demoUser));
        QTRY_COMPARE(page()->qrState(), 1);
        QVERIFY(server.confirmTempToken(first));
        QTRY_COMPARE(toastText(), QStringLiteral("error code = 20110, massage = 二维码已失效，请刷新"));
        QVERIFY(!LoadingUtil::isShowing());
        // After the refused login the page fetches a new temp token by itself and goes back to
        // waiting.
        QTRY_VERIFY(server.lastTempToken() != first);
        QTRY_COMPARE(page()->qrState(), 0);
        // Only one login attempt was made: the page does not retry with the new token.
        QCOMPARE(server.log(QStringLiteral("/account/tempTokenLogin")).size(), 1);
        QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, -1);
        QCOMPARE(app->home(), MyApp::Home::Login);
    }

    void failedTokenFetchShowsRefreshFailed()
    {
        waitForQr();
        server.setFault(QStringLiteral("/account/pcGetTempToken"), StandinServer::Fault::refuse(500, QStringLiteral("忙")));
        // Emitted directly because the refresh layer cannot be clicked while the code is shown.
        emit page()->qrCard()->refreshRequested(); // the refresh layer is hidden while the code shows
        // State 5 is the failed-refresh state, with its text and the server's refusal in a toast.
        QTRY_COMPARE(page()->qrState(), 5);
        QCOMPARE(qrRefreshText(), QStringLiteral("刷新失败"));
        QCOMPARE(toastText(), QStringLiteral("error code = 500, massage = 忙"));
    }

    void qrBackOffWhileUnreachable_data()
    {
        QTest::addColumn<bool>("closedPort");
        QTest::newRow("nothing listens") << true;
        // The server is up but answers scan-state questions with HTTP 503.
        QTest::newRow("bad status") << false;
    }
    void qrBackOffWhileUnreachable()
    {
        QFETCH(bool, closedPort);
        waitForQr();
        const QString path = QStringLiteral("/account/getScanState");
        auto fault = StandinServer::Fault::httpStatus(503);
        const QString deadConfig = runDir.filePath(QStringLiteral("dead.conf"));
        // Cuts off the scan-state answers in the way the row asks. Listening on port 0 and closing
        // again gives a local port nothing listens on; a copy of the config points baseUrl there
        // and is loaded in its place.
        auto cutOff = [&] {
            if (!closedPort) {
                server.setFault(path, fault);
                return;
            }
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 port = probe.serverPort();
            probe.close();
            QFile::remove(deadConfig);
            QVERIFY(QFile::copy(configPath, deadConfig));
            QSettings ini(deadConfig, QSettings::IniFormat);
            ini.setValue(QStringLiteral("server/baseUrl"), QStringLiteral("https://127.0.0.1:%1").arg(port));
            ini.sync();
            qputenv("KESTU_CONFIG", deadConfig.toLocal8Bit());
            MyConfig::reload();
        };
        // Clears faults and loads the original config again; it is run after each outage.
        auto restore = [&] {
            server.clearFaults();
            qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
            MyConfig::reload();
        };
        cutOff();
        // The first failure.
        QTRY_VERIFY(page()->qrState() == 0 && !page()->isQrStateQuestionOpen() && !toastText().isEmpty());
        const QString outage = toastText();
        QVERIFY(outage.startsWith(QStringLiteral("error code = ")));

        // Five minutes without the server, second by second: each question the page asks
        // is open right after its timer fired and fails soon after.
        QPointer<QWidget> lastToast = ToastUtil::current();
        int toasts = 1;
        QList<int> askedAt; // seconds of fake time
        // Seconds run 1 to 300. A question open right after an advance is recorded at that second,
        // and the loop waits for it to fail before moving the clock again.
        for (int second = 1; second <= 300; ++second) {
            clock->advance(1000);
            if (!page()->isQrStateQuestionOpen())
                continue;
            askedAt << second;
            QTRY_VERIFY(!page()->isQrStateQuestionOpen());
            if (ToastUtil::current() && ToastUtil::current() != lastToast.data()) {
                ++toasts;
                lastToast = ToastUtil::current();
            }
        }
        // Only the first failure of an outage shows a toast, however many retries follow.
        QCOMPARE(toasts, 1);
        // The retry delays of 2, 4, 8, 16 and 30 s after the first failure at 0 give 2, 6, 14, 30
        // and 60.
        QCOMPARE(askedAt.mid(0, 5), QList<int>({2, 6, 14, 30, 60}));
        for (qsizetype i = 1; i < askedAt.size(); ++i)
            if (askedAt.at(i) > 60)
                QCOMPARE(askedAt.at(i) - askedAt.at(i - 1), 30);
        // After the five listed, the retries run every 30 s: 90, 120 and so on up to 300 is eight
        // more, 13 in all.
        QCOMPARE(askedAt.size(), 13);
        QCOMPARE(page()->qrState(), 0); // the code stays on screen

        // The server comes back: the poll goes on at the server's pace, and a new outage
        // gets one new toast.
        restore();
        // Called right after the config is restored, before the clock moves.
        DioManager::instance().clearConnectionsForTesting();
        const qsizetype before = server.log(path).size();
        // The pending delay is at most 30 s, so this reaches the next question. After that the
        // poll asks again from each answer, and at least three more questions get logged.
        clock->advance(30000);
        QTRY_VERIFY(server.log(path).size() >= before + 3);
        clock->advance(3000); // the first toast has gone
        QVERIFY(!ToastUtil::current());
        // A second outage gets its own single toast, with the same text as the first.
        cutOff();
        QTRY_VERIFY(!toastText().isEmpty());
        QCOMPARE(toastText(), outage);
        restore();
    }

    // The delay doubles from 2000 ms per failure and is capped at 30000 ms: failure 5 would be
    // 32000 but gives 30000, as does any later count such as 500.
    void retryDelays()
    {
        QCOMPARE(LoginPage::qrRetryDelayMs(1), 2000);
        QCOMPARE(LoginPage::qrRetryDelayMs(2), 4000);
        QCOMPARE(LoginPage::qrRetryDelayMs(3), 8000);
        QCOMPARE(LoginPage::qrRetryDelayMs(4), 16000);
        QCOMPARE(LoginPage::qrRetryDelayMs(5), 30000);
        QCOMPARE(LoginPage::qrRetryDelayMs(500), 30000);
    }

    // ---- the end of the page

    void pageThatWentIgnoresLateAnswers()
    {
        waitForQr();
        // A held state question, a held sign-in and a running countdown.
        typePhoneAndAskCode(demoPhone);
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        // A gate holds every answer on that path until releaseGate.
        server.setFault(QStringLiteral("/account/getScanState"), StandinServer::Fault::gate());
        server.setFault(QStringLiteral("/account/verifyCode"), StandinServer::Fault::gate());
        // Every question that arrives from now on waits at the gate; the page asks one at a
        // time, so once one of its own has arrived it asks no more. (A page of an earlier
        // test may still have a question on its way: only this page's token counts.)
        const QString token = server.lastTempToken();
        // Counts only questions carrying this page's token.
        const auto asked = [&] {
            int n = 0;
            for (const auto &r : server.log(QStringLiteral("/account/getScanState")))
                n += field(r, QStringLiteral("tempToken")) == token;
            return n;
        };
        const int beforeGate = asked();
        QTRY_VERIFY(asked() > beforeGate);
        // The number of this page's questions once one has reached the gate; no later question may
        // be added.
        const int held = asked();
        pageChild<QLineEdit>(QStringLiteral("CodeField"))->setText(server.lastSmsCode(demoPhone));
        pageChild<QPushButton>(QStringLiteral("CodeLoginButton"))->click();
        QTRY_COMPARE(server.log(QStringLiteral("/account/verifyCode")).size(), 1);
        // The held sign-in keeps the loading overlay up.
        QVERIFY(LoadingUtil::isShowing());

        // The page goes (the window is rebuilt without it).
        QPointer<LoginPage> gone = page();
        // Resetting the window deletes the app and the page; app must be cleared because page()
        // reads it.
        window.reset();
        app = nullptr;
        QVERIFY(!gone);
        // Deleting the page also hides its loading overlay.
        QVERIFY(!LoadingUtil::isShowing());
        // 120 s is long enough for both the countdown and any poll retry; nothing runs because
        // those timers were deleted with the page.
        clock->advance(120000); // its timers went with it
        server.releaseGate(QStringLiteral("/account/getScanState"));
        server.releaseGate(QStringLiteral("/account/verifyCode"));
        // Both answers arrive and are dropped.
        QTRY_COMPARE(open("/account/getScanState"), 0);
        QTRY_COMPARE(open("/account/verifyCode"), 0);
        // The late scan-state answer does not trigger another question.
        QCOMPARE(asked(), held);
        // The late sign-in answer stores no user id and sets no provider.
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, -1), -1);
        QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, -1);
    }

    // ---- social sign-in

    void identityTable_data()
    {
        // socialType is 2 for WeChat, 1 for QQ and 3 for Apple. Missing or unknown values fall
        // back to an empty string or gender 0.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("socialType");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<int>("gender");
        QTest::newRow("wechat sex 0") << "wechat"
                                      << QByteArray("{\"unionid\":\"u1\",\"nickname\":\"小明\",\"headimgurl\":\"https://a/1\",\"sex\":0}")
                                      << 2 << "u1" << QStringLiteral("小明") << "https://a/1" << 0;
        QTest::newRow("wechat sex 2") << "wechat" << QByteArray("{\"unionid\":\"u2\",\"nickname\":\"n\",\"headimgurl\":\"h\",\"sex\":2}")
                                      << 2 << "u2" << "n" << "h" << 2;
        // sex 7 is not a known value and maps to gender 0. The missing nickname and headimgurl
        // give empty strings.
        QTest::newRow("wechat sex 7") << "wechat" << QByteArray("{\"unionid\":\"u3\",\"sex\":7}") << 2 << "u3" << "" << ""
                                      << 0;
        // QQ uses figureurl_qq_2 when it is not empty and figureurl_qq_1 otherwise. "男" gives 1,
        // "女" gives 2, and anything else gives 0.
        QTest::newRow("qq large avatar, 男")
            << "qq" << QByteArray("{\"nickname\":\"q\",\"figureurl_qq_2\":\"big\",\"figureurl_qq_1\":\"small\",\"gender\":\"男\"}")
            << 1 << "open-1" << "q" << "big" << 1;
        QTest::newRow("qq small avatar, 女")
            << "qq" << QByteArray("{\"nickname\":\"q\",\"figureurl_qq_2\":\"\",\"figureurl_qq_1\":\"small\",\"gender\":\"女\"}") << 1
            << "open-1" << "q" << "small" << 2;
        QTest::newRow("qq no avatar") << "qq" << QByteArray("{\"nickname\":\"q\",\"gender\":\"x\"}") << 1 << "open-1" << "q"
                                      << "" << 0;
        QTest::newRow("apple named") << "apple" << QByteArray("{\"id\":\"a-1\",\"given\":\"Ann\"}") << 3 << "a-1" << "Ann"
                                     << "" << 0;
        // Apple without a given name falls back to "佚名".
        QTest::newRow("apple unnamed") << "apple" << QByteArray("{\"id\":\"a-2\"}") << 3 << "a-2"
                                       << QStringLiteral("佚名") << "" << 0;
    }
    // Builds the identity with the helper for each way of signing in. For QQ the uid is the openid
    // "open-1" passed in, not a profile field.
    void identityTable()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, profile);
        const QJsonObject o = QJsonDocument::fromJson(profile).object();
        SocialIdentity identity;
        if (way == QLatin1String("wechat"))
            identity = SocialLogin::wechatIdentity(o);
        else if (way == QLatin1String("qq"))
            identity = SocialLogin::qqIdentity(QStringLiteral("open-1"), o);
        else
            identity = SocialLogin::appleIdentity({o.value("id").toString(), o.value("given").toString()});
        QFETCH(int, socialType);
        QFETCH(QString, uid);
        QFETCH(QString, username);
        QFETCH(QString, avatar);
        QFETCH(int, gender);
        // SocialIdentity is compared whole, so every field of a row must match.
        QCOMPARE(identity, (SocialIdentity{socialType, uid, username, avatar, gender}));
    }

    void qqAnswerValidity()
    {
        const qint64 now = 1700000000000;
        // The fourth value is a lifetime in seconds and the fifth a time in milliseconds. An
        // answer is usable while that time plus the lifetime is after now: 7199 s old passes, 7200
        // s old does not.
        QVERIFY(SocialLogin::isQqAnswerUsable({0, "o", "t", 7200, now - 7199 * 1000}, now));
        QVERIFY(!SocialLogin::isQqAnswerUsable({0, "o", "t", 7200, now - 7200 * 1000}, now));
        // A non-zero first value makes the answer unusable even when it is brand new.
        QVERIFY(!SocialLogin::isQqAnswerUsable({1, "o", "t", 7200, now}, now));
        // plainMapText writes the object as "{key: value, ...}" with no quotes.
        QCOMPARE(SocialLogin::plainMapText(QJsonDocument::fromJson("{\"errcode\":40003,\"errmsg\":\"invalid openid\"}").object()),
                 QStringLiteral("{errcode: 40003, errmsg: invalid openid}"));
        // The body is parsed as JSON even when it is labelled text/html.
        QCOMPARE(SocialLogin::decodeJson(QStringLiteral("{\"nickname\":\"小明\"}").toUtf8(), "text/html").value("nickname").toString(),
                 QStringLiteral("小明"));
    }

    void wechatSignInThroughBridge()
    {
        // The app is torn down first, so the one built by openApp below picks up the fake bridges.
        window.reset();
        FakeWechat wechat;
        FakeQq qq;
        FakeApple apple;
        FakeWeb web;
        web.answers.insert("/sns/oauth2/access_token",
                           {200, "{\"access_token\":\"wx-at\",\"openid\":\"wx-open\",\"expires_in\":7200}"});
        web.answers.insert("/sns/userinfo",
                           {200, QStringLiteral("{\"unionid\":\"wx-union-1\",\"nickname\":\"微信用户\",\"headimgurl\":\"https://wx/1.png\",\"sex\":2}")
                                     .toUtf8()});
        SocialLogin::setBridgesForTesting({&wechat, &qq, &apple});
        SocialLogin::setWebClientForTesting(&web);
        openApp();
        // Building the app registers with WeChat exactly once.
        QCOMPARE(wechat.registered, 1);

        // A refused authorisation ends silently.
        emit wechat.authAnswer({-2, QString()});
        QVERIFY(web.asked.isEmpty());

        page()->socialFlows()->wechatLogin();
        QCOMPARE(wechat.asked, QList<QStringList>({{"snsapi_userinfo"}}));
        emit wechat.authAnswer({0, QStringLiteral("auth-code")});
        // Two GETs: the code is exchanged for an access token, then the profile is fetched with
        // the returned openid over https.
        QCOMPARE(web.asked.size(), 2);
        QCOMPARE(QUrlQuery(web.asked.at(0)).queryItemValue("code"), QStringLiteral("auth-code"));
        QCOMPARE(QUrlQuery(web.asked.at(0)).queryItemValue("grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(QUrlQuery(web.asked.at(1)).queryItemValue("openid"), QStringLiteral("wx-open"));
        QCOMPARE(web.asked.at(1).scheme(), QStringLiteral("https"));
        // No account has this union id yet, so the registration offer opens.
        QTRY_VERIFY(topDialog()); // no account for this identity yet
        topDialog()->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        QTRY_COMPARE(toastText(), QStringLiteral("注册成功"));
        const auto sent = server.log(QStringLiteral("/account/socialAccountLogin"));
        QCOMPARE(sent.size(), 2);
        // The first request carries the identity from the profile, in this field order, with
        // needCheck "1".
        QCOMPARE(sent.at(0).fields,
                 FieldList({{"socialType", "2"}, {"needCheck", "1"}, {"uid", "wx-union-1"},
                            {"username", QStringLiteral("微信用户")}, {"avatar", "https://wx/1.png"}, {"gender", "2"}}));
        QCOMPARE(field(sent.at(1), "needCheck"), QStringLiteral("0"));
        QCOMPARE(field(sent.at(1), "uid"), QStringLiteral("wx-union-1"));
        const qint64 userId = ThemeWrapper::of<UserInfoProvider>().userId;
        // The new account records the WeChat union id as its wxId.
        QCOMPARE(server.user(userId)->wxId, QStringLiteral("wx-union-1"));
    }

    void qqAndAppleThroughBridges()
    {
        window.reset();
        FakeQq qq;
        FakeApple apple;
        FakeWeb web;
        web.answers.insert("/user/get_user_info",
                           {200, QStringLiteral("{\"ret\":1002,\"msg\":\"bad token\"}").toUtf8()});
        // The WeChat slot is null, so only QQ and Apple bridges exist.
        SocialLogin::setBridgesForTesting({nullptr, &qq, &apple});
        SocialLogin::setWebClientForTesting(&web);
        openApp();
        // No WeChat bridge: the toast, nothing sent.
        page()->socialFlows()->wechatLogin();
        // Without a WeChat bridge the flow stops at this toast, before any request.
        QCOMPARE(toastText(), QStringLiteral("您尚未安装微信，请使用其它登录方式"));
        // An expired QQ answer is ignored.
        const qint64 now = Clock::currentMSecsSinceEpoch();
        // A 60-second answer that is 61 s old is dropped before any profile request.
        emit qq.loginAnswer({0, "qq-open", "qq-at", 60, now - 61000});
        QVERIFY(web.asked.isEmpty());
        // A profile error shows its fields.
        emit qq.loginAnswer({0, "qq-open", "qq-at", 60, now});
        QCOMPARE(web.asked.size(), 1);
        QCOMPARE(QUrlQuery(web.asked.first()).queryItemValue("openid"), QStringLiteral("qq-open"));
        // ret 1002 counts as a profile error. Its JSON keys come out sorted, so msg comes before
        // ret.
        QCOMPARE(toastText(), QStringLiteral("{msg: bad token, ret: 1002}"));
        // A cancelled Apple sign-in sends nothing; an unnamed one signs in as "佚名".
        const int socialAsked = sent("/account/socialAccountLogin");
        // The credential is still empty, which plays a cancelled sign-in: nothing is sent.
        page()->socialFlows()->appleLogin();
        QCOMPARE(sent("/account/socialAccountLogin"), socialAsked);
        QVERIFY(server.log(QStringLiteral("/account/socialAccountLogin")).isEmpty());
        // A credential with an id but no name.
        apple.credential = AppleCredential{QStringLiteral("apple-1"), QString()};
        page()->socialFlows()->appleLogin();
        QTRY_COMPARE(server.log(QStringLiteral("/account/socialAccountLogin")).size(), 1);
        const auto request = server.log(QStringLiteral("/account/socialAccountLogin")).first();
        QCOMPARE(field(request, "socialType"), QStringLiteral("3"));
        QCOMPARE(field(request, "username"), QStringLiteral("佚名"));
        QCOMPARE(field(request, "avatar"), QString());
        QCOMPARE(field(request, "gender"), QStringLiteral("0"));
    }
};

// Runs every private slot as a test, with init and cleanup around each test function and each of
// its data rows.
QTEST_MAIN(TstLoginPage)
#include "tst_login_page.moc"
