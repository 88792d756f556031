// What a desktop user expects of the built screens: tooltips on every icon button, the
// keyboard on onboarding and the sign-in page, and the default picture in the rail for a
// user without a picture of their own.
#include "test_env.h"

#include "../utils/fake_overlay_timer.h"
#include "config/my_config.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "provider/welcome_provider.h"
#include "standin_server.h"
#include "sync/sync_all.h"
#include "ui/app/my_app.h"
#include "ui/index/avatar_image.h"
#include "ui/index/index_page.h"
#include "ui/login/login_page.h"
#include "ui/login/qr_login_card.h"
#include "ui/welcome/theme_example_widget.h"
#include "ui/welcome/welcome_page4.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QString toastText()
{
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

void finishWelcome(bool signedInPagesToo)
{
    for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                               SpKeys::welcomePage44})
        SpUtil::saveData(key, true);
    if (signedInPagesToo) {
        SpUtil::saveData(SpKeys::welcomePage74, true);
        SpUtil::saveData(SpKeys::welcomePage84, true);
    }
}

// The key goes where the keyboard focus is, as a user's key would.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the keyboard focus");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

} // namespace

class TstDesktopKeys : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeOverlayClock> clock;
    std::unique_ptr<QWidget> window;
    MyApp *app = nullptr;

    void openApp(int width = 1280)
    {
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    IndexPage *indexPage() const { return app ? qobject_cast<IndexPage *>(app->homeWidget()) : nullptr; }
    LoginPage *loginPage() const { return app ? app->findChild<LoginPage *>() : nullptr; }

private slots:
    void initTestCase() { SyncAll::installHooks(); }

    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        clock = std::make_unique<FakeOverlayClock>();
        // The root page's resume work waits on the hand-driven clock.
        IndexPage::setTimerFactoryForTesting([] { return OverlayTimer::create(); });
    }

    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        app = nullptr;
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        IndexPage::setTimerFactoryForTesting({});
        clock.reset();
        ThemeWrapper::resetForTesting();
        qunsetenv("KESTU_CONFIG");
        env.reset();
    }

    // ---- tooltips

    void railIconButtonsAreNamed()
    {
        finishWelcome(true);
        SpUtil::saveData(SpKeys::userId, 7);
        openApp();
        IndexPage *page = indexPage();
        QVERIFY(page);
        const QList<int> tabs = page->railTabs();
        QCOMPARE(tabs, QList<int>({0, 1, 2, 3, 5, 6}));
        QSet<QString> names;
        for (int tab : tabs) {
            const QString tip = page->railButton(tab)->toolTip();
            QVERIFY2(!tip.isEmpty(), qPrintable(QStringLiteral("rail button of tab %1").arg(tab)));
            names << tip;
        }
        QCOMPARE(names.size(), tabs.size()); // each says which tab it opens
        QCOMPARE(page->railButton(6)->toolTip(), QStringLiteral("搜索"));
        QVERIFY(!page->syncButton()->toolTip().isEmpty());
        QVERIFY(!page->undoButton()->toolTip().isEmpty());
        QVERIFY(!page->avatar()->toolTip().isEmpty());
        // Buttons made again when a tab is switched off keep their names.
        SpUtil::saveData(SpKeys::settingOpenVelk, false);
        ThemeWrapper::resetForTesting();
        window.reset();
        openApp();
        for (int tab : indexPage()->railTabs())
            QVERIFY(!indexPage()->railButton(tab)->toolTip().isEmpty());
    }

    void signInIconButtonsAreNamed()
    {
        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        QVERIFY(page);
        for (int view : {0, 1}) {
            page->setView(view);
            for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
                if (b->text().isEmpty())
                    QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        }
        // The QR card's refresh is an icon on a layer: named, reachable with Tab, and Enter
        // runs it as a click does.
        QWidget *refresh = page->qrCard()->findChild<QWidget *>(QStringLiteral("QrRefreshLayer"));
        QVERIFY(refresh);
        QVERIFY(!refresh->toolTip().isEmpty());
        QVERIFY(refresh->focusPolicy() & Qt::TabFocus);
        QSignalSpy asked(page->qrCard(), &QrLoginCard::refreshRequested);
        QTest::keyClick(refresh, Qt::Key_Return);
        QCOMPARE(asked.size(), 1);
    }

    // ---- the sign-in page from the keyboard

    void signInFocusChain()
    {
        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        page->setView(1);
        auto *phone = page->findChild<QLineEdit *>(QStringLiteral("PhoneField"));
        auto *code = page->findChild<QLineEdit *>(QStringLiteral("CodeField"));
        auto *login = page->findChild<QPushButton *>(QStringLiteral("CodeLoginButton"));
        auto *link = page->findChild<QPushButton *>(QStringLiteral("CodeButton"));
        QTRY_COMPARE(QApplication::focusWidget(), phone); // the view opens in the phone field
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), code);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), link); // the countdown link after them
        press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), login);
        // A button reached by Tab draws its ring; a click does not take the focus from a field.
        QVERIFY(login->styleSheet().contains(QStringLiteral(":focus")));
        code->setFocus();
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), code);
    }

    void enterInTheCodeFieldSignsIn()
    {
        StandinServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setScanPollHoldMs(30);
        QTemporaryDir runDir;
        const QString configPath = runDir.filePath(QStringLiteral("standin.conf"));
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        const QString phoneNumber = QStringLiteral("13900000000");
        const qint64 user = server.seedUser(QString(), phoneNumber, QStringLiteral("演示用户"));

        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        page->setView(1);
        auto *phone = page->findChild<QLineEdit *>(QStringLiteral("PhoneField"));
        auto *code = page->findChild<QLineEdit *>(QStringLiteral("CodeField"));
        QTRY_COMPARE(QApplication::focusWidget(), phone);
        QTest::keyClicks(phone, phoneNumber);
        press(Qt::Key_Return); // asks for a code
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        QTRY_COMPARE(QApplication::focusWidget(), code);

        // A wrong code is refused by the server, as the button's would be.
        QTest::keyClicks(code, QStringLiteral("000000x"));
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(toastText(), QStringLiteral("error code = 20102, massage = 验证码错误"));
        QCOMPARE(app->home(), MyApp::Home::Login);

        code->clear();
        QTest::keyClicks(code, server.lastSmsCode(phoneNumber));
        press(Qt::Key_Return);
        QTRY_COMPARE(ThemeWrapper::of<UserInfoProvider>().userId, int(user));
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        QCOMPARE(server.log(QStringLiteral("/account/verifyCode")).size(), 2);
        window.reset();
        app = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
    }

    void emptyCodeFieldWarnsOnEnter()
    {
        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        page->setView(1);
        auto *code = page->findChild<QLineEdit *>(QStringLiteral("CodeField"));
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(toastText(), QStringLiteral("验证码不能为空"));
    }

    // ---- onboarding from the keyboard

    void nextFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("right arrow") << int(Qt::Key_Right) << int(Qt::NoModifier);
    }
    void nextFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openApp();
        QCOMPARE(app->home(), MyApp::Home::Welcome1);
        QTRY_VERIFY(QApplication::focusWidget());
        press(key, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(app->home(), MyApp::Home::Welcome2);
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage14, false));
        QVERIFY(!SpUtil::getData<bool>(SpKeys::welcomePage24, false));
        // The next page takes the keys at once.
        QTRY_VERIFY(QApplication::focusWidget() && app->homeWidget()->isAncestorOf(QApplication::focusWidget()));
        press(key, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(app->home(), MyApp::Home::Welcome3);
    }

    void otherKeysLeaveThePage()
    {
        openApp();
        QTRY_VERIFY(QApplication::focusWidget());
        press(Qt::Key_Left);
        press(Qt::Key_A);
        press(Qt::Key_Return, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(app->home(), MyApp::Home::Welcome1);
        QVERIFY(!SpUtil::getData<bool>(SpKeys::welcomePage14, false));
    }

    void themeGridFromTheKeyboard_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen");
        // 720 wide: four columns, nine themes in rows 0-3, 4-7 and 8.
        QTest::newRow("right, down") << 0 << QList<int>{Qt::Key_Right, Qt::Key_Down, Qt::Key_Return} << 5;
        QTest::newRow("down twice, left") << 0 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Space}
                                          << 7;
        QTest::newRow("edges hold") << 0 << QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Enter} << 0;
        QTest::newRow("no tile below") << 5 << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Return} << 6;
        QTest::newRow("from the chosen theme") << 3 << QList<int>{Qt::Key_Up, Qt::Key_Return} << 3;
    }
    void themeGridFromTheKeyboard()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::colorThemeIndex, start);
        openApp(720);
        QCOMPARE(app->home(), MyApp::Home::Welcome4);
        auto *grid = app->findChild<ThemeGrid *>();
        QCOMPARE(grid->columns(), 4);
        // The chosen theme's tile waits with the focus.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid->tiles().at(start)));
        for (int key : keys)
            press(key);
        QCOMPARE(ThemeWrapper::of<ThemeStateProvider>().themeIndex, chosen);
        QVERIFY(ThemeWrapper::of<WelcomeProvider>().page4);
        QTRY_COMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, -1), chosen);
        QTRY_VERIFY(app->home() != MyApp::Home::Welcome4);
    }

    void tabReachesTheTiles()
    {
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34})
            SpUtil::saveData(key, true);
        openApp(720);
        auto *grid = app->findChild<ThemeGrid *>();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid->tiles().at(0)));
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid->tiles().at(1)));
        // Choosing the theme already in force still finishes the page.
        press(Qt::Key_Backtab);
        press(Qt::Key_Return);
        QVERIFY(ThemeWrapper::of<WelcomeProvider>().page4);
    }

    // ---- the default picture

    void railShowsTheDefaultPicture_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::newRow("no picture") << QString();
        QTest::newRow("picture that fails") << TestEnv::loopbackBase() + QStringLiteral("/avatar/missing.png");
        QTest::newRow("address outside the bases") << QStringLiteral("http://127.0.0.1:9/avatar/a.png");
    }
    void railShowsTheDefaultPicture()
    {
        QFETCH(QString, avatar);
        finishWelcome(true);
        SpUtil::saveData(SpKeys::userId, 7);
        SpUtil::saveData(SpKeys::avatar, avatar);
        openApp();
        AvatarImage *picture = indexPage()->avatar();
        QTRY_VERIFY_WITH_TIMEOUT(picture->state() == AvatarImage::State::Failed, 10000);
        QVERIFY(picture->showsDefaultPicture());
        // What shows is the bundled picture: its pale ground at the corner, its figure in the
        // middle, where the error icon would leave the rail's colour and draw a white mark.
        const QImage shown = picture->grab().toImage();
        const QImage expected = QImage(QStringLiteral(":/") + QString::fromLatin1(AvatarImage::kDefaultPicture))
                                    .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(!expected.isNull());
        for (const QPoint at : {QPoint(shown.width() / 2, 6), QPoint(shown.width() / 2, shown.height() / 2 - 4),
                                QPoint(shown.width() / 2, shown.height() - 3)}) {
            const QColor got = shown.pixelColor(at);
            const QColor want = expected.pixelColor(at);
            QVERIFY2(qAbs(got.red() - want.red()) < 24 && qAbs(got.green() - want.green()) < 24 &&
                         qAbs(got.blue() - want.blue()) < 24,
                     qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(got.name(), want.name())));
        }
        // Enter on the focused picture opens the Me tab, as a click does.
        picture->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QCOMPARE(indexPage()->currentTab(), 4);
    }
};

QTEST_MAIN(TstDesktopKeys)
#include "tst_desktop_keys.moc"
