// What a desktop user expects of the built screens: tooltips on every icon button, the
// keyboard on onboarding and the sign-in page, the default picture in the rail for a user
// without a picture of their own, and a walk through the root page's tabs and what they
// open that finds every control a mouse alone could work or that has no name.
#include "test_env.h"

#include "../utils/fake_overlay_timer.h"
#include "config/my_config.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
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
#include "ui/common/calendar_picker.h"
#include "ui/curriculum/curriculum_page.h"
#include "ui/schedule/calendar/calendar_view.h"
#include "ui/todo/new_todo_input_widget.h"
#include "ui/todo/todo_image_section.h"
#include "ui/welcome/theme_example_widget.h"
#include "ui/welcome/welcome_choice_page.h"
#include "ui/welcome/welcome_page4.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/launch_link.h"
#include "utils/network_image_loader.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <memory>

namespace {

QString toastText()
{
    // Reads the text of the label named "ToastText" inside the toast ToastUtil currently shows. It
    // returns an empty string when there is no toast or no such label, so QTRY_COMPARE can poll
    // until the expected message appears.
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

void finishWelcome(bool signedInPagesToo)
{
    // Marks onboarding pages 1 to 4 as done. With false and a saved user id, openApp lands on
    // Welcome7, as starterTilesFromTheKeyboard checks. With true, the two later page flags are
    // saved too and the app opens on the root page.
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
    // The key goes to the focus widget, not to a chosen target, so a test fails whenever the focus
    // is not where a user's key would land. A failed QVERIFY2 returns from this helper only; the
    // calling test goes on but is marked failed.
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the keyboard focus");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// A key held down: its repeats, as the system sends them, to where the focus is.
void holdRepeats(int key, Qt::KeyboardModifiers modifiers, int repeats)
{
    for (int i = 0; i < repeats; ++i) {
        // The focus is looked up again for every repeat, because an earlier repeat may have moved
        // it to a new page.
        QWidget *target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard focus");
        // Return and Enter carry "\r" as their text, as a real key event does; other keys carry
        // empty text.
        const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
        // The last argument marks each event as an auto-repeat, unlike the press-and-release pair
        // that QTest::keyClick sends.
        QKeyEvent repeat(QEvent::KeyPress, key, modifiers, text, true);
        QApplication::sendEvent(target, &repeat);
        // Events are processed after each repeat, so any page switch a repeat triggers happens
        // before the next repeat is sent.
        QCoreApplication::processEvents();
    }
}

// Lets live reads, pictures and layouts deliver.
void settleScreens()
{
    // Four rounds of event processing with 10 ms waits. These let queued signals and zero-delay
    // timers run, such as the picture hook's singleShot in everyControlIsReachableAndNamed.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

// Whether a widget acts on a click: a button, a widget that shows the pointing hand over
// itself (the planner's mark of something to click), or one of the painted controls that
// take clicks without either (the focus charts, the calendar).
bool actsOnClick(const QWidget *w)
{
    if (qobject_cast<const QAbstractButton *>(w))
        return true;
    // WA_SetCursor is set only when setCursor was called on this widget itself. A pointing hand
    // inherited from a parent therefore does not make the child count.
    if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor)
        return true;
    static const QStringList painted{QStringLiteral("BarChartWidget"), QStringLiteral("CalendarSurface")};
    // A painted control matches by class name or by object name, whichever fits.
    return painted.contains(QString::fromLatin1(w->metaObject()->className())) || painted.contains(w->objectName());
}

// The text a control shows: a button's own, or that of the labels it holds.
QString shownText(const QWidget *w)
{
    // A button's own non-empty text wins. Otherwise the visible, non-empty labels inside are
    // joined with spaces, so labels "A" and "B" give "A B".
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        return button->text();
    QStringList texts;
    for (const QLabel *label : w->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char(' '));
}

// Every shown control under `root` that acts on a click: it takes the focus from the
// keyboard and shows a text or has a tooltip or a name (what a painted control draws); one
// that shows only an icon has a tooltip and an accessible name.
void checkControls(QWidget *root, const QString &where, QStringList &found)
{
    QList<QWidget *> all = root->findChildren<QWidget *>();
    // The root itself is checked too, so a clickable overlay or dialog content is covered along
    // with its children.
    all.prepend(root);
    for (QWidget *w : std::as_const(all)) {
        // Hidden, disabled and click-through widgets are skipped, as are widgets actsOnClick
        // rejects.
        if (!w->isVisible() || !w->isEnabled() || w->testAttribute(Qt::WA_TransparentForMouseEvents)
            || !actsOnClick(w))
            continue;
        const QString what = QStringLiteral("%1: %2 \"%3\"")
                                 .arg(where, QString::fromLatin1(w->metaObject()->className()), w->objectName());
        // A control lacking the TabFocus bit is reported even if it is well named. StrongFocus
        // includes the bit; ClickFocus alone does not.
        if (!(w->focusPolicy() & Qt::TabFocus))
            found << what + QStringLiteral(" takes no focus");
        // Any shown text names the control, so the name checks below apply only to controls
        // without text.
        if (!shownText(w).isEmpty())
            continue;
        // An icon-only button needs both a tooltip and an accessible name; any other control needs
        // at least one of them.
        if (qobject_cast<QAbstractButton *>(w)) {
            if (w->toolTip().isEmpty() || w->accessibleName().isEmpty())
                found << what + QStringLiteral(" shows only an icon and lacks a tooltip or an accessible name");
        } else if (w->toolTip().isEmpty() && w->accessibleName().isEmpty()) {
            found << what + QStringLiteral(" has no tooltip and no name");
        }
    }
}

// The shown widget called `name` (any, when empty) in `scope` whose text or accessible
// name is `text` (any, when empty).
QWidget *findShown(QWidget *scope, const QString &name, const QString &text = QString())
{
    // A null scope gives null, so a step whose dialog never opened is reported as not found
    // instead of crashing.
    if (!scope)
        return nullptr;
    // An empty name matches every descendant widget. The search is recursive and returns the first
    // shown match in findChildren's order.
    for (QWidget *w : scope->findChildren<QWidget *>(name)) {
        if (!w->isVisible())
            continue;
        auto *button = qobject_cast<QAbstractButton *>(w);
        // A non-empty text may match either the accessible name or a button's text.
        if (!text.isEmpty() && w->accessibleName() != text && (!button || button->text() != text))
            continue;
        return w;
    }
    return nullptr;
}

// Clicks the widget that findShown finds; false when there is none.
bool tapShown(QWidget *scope, const QString &name, const QString &text = QString())
{
    QWidget *w = findShown(scope, name, text);
    if (!w)
        return false;
    // Buttons are worked through click(), which emits clicked without a mouse event. Other widgets
    // get a left click at their centre.
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->click();
    else
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    // The events are settled before returning, so a dialog the click opens is already registered
    // when the caller looks for it.
    settleScreens();
    return true;
}

} // namespace

class TstDesktopKeys : public QObject {
    Q_OBJECT

private:
    // A new environment and clock are made for each test in init and dropped in cleanup.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeOverlayClock> clock;
    // The window is the parent of app, so resetting it also deletes app; every place that resets
    // window also sets app to null.
    std::unique_ptr<QWidget> window;
    MyApp *app = nullptr;

    void openApp(int width = 1280)
    {
        // Providers are reset before the app is built, so it reads the settings a test saved just
        // before calling openApp.
        ThemeWrapper::resetForTesting();
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        // The width sets the layout: 720 gives the theme grid four columns, as
        // themeGridFromTheKeyboard checks.
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        window->activateWindow();
        // Waits until the window is active, so focus changes and keys sent to the focus widget
        // land in it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Null when there is no app or its home widget is not an IndexPage, as on the onboarding or
    // sign-in screens.
    IndexPage *indexPage() const { return app ? qobject_cast<IndexPage *>(app->homeWidget()) : nullptr; }
    LoginPage *loginPage() const { return app ? app->findChild<LoginPage *>() : nullptr; }

private slots:
    void initTestCase() { SyncAll::installHooks(); }

    void init()
    {
        // The environment is set up in this order: plugins, then settings, then the clock, all
        // before any app is opened.
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        clock = std::make_unique<FakeOverlayClock>();
        // The root page's resume work waits on the hand-driven clock.
        IndexPage::setTimerFactoryForTesting([] { return OverlayTimer::create(); });
    }

    void cleanup()
    {
        // Open dialogs are closed before the window that hosts the app is destroyed.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        app = nullptr;
        QCoreApplication::processEvents();
        // Waits up to 15 s for sync work to finish, so none of it runs against the environment
        // torn down below.
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        // The timer factory is cleared before the clock it depends on is destroyed.
        IndexPage::setTimerFactoryForTesting({});
        LaunchLink::setForTesting(std::nullopt);
        clock.reset();
        ThemeWrapper::resetForTesting();
        // The config override is removed, so the next test starts from the default config.
        qunsetenv("KESTU_CONFIG");
        env.reset();
    }

    // ---- tooltips

    void railIconButtonsAreNamed()
    {
        finishWelcome(true);
        // With every onboarding flag done and a user id saved, the app opens on the root page.
        SpUtil::saveData(SpKeys::userId, 7);
        openApp();
        IndexPage *page = indexPage();
        QVERIFY(page);
        const QList<int> tabs = page->railTabs();
        // Tab 4 has no rail button; the avatar opens it, as railShowsTheDefaultPicture checks.
        QCOMPARE(tabs, QList<int>({0, 1, 2, 3, 5, 6}));
        QSet<QString> names;
        for (int tab : tabs) {
            const QString tip = page->railButton(tab)->toolTip();
            QVERIFY2(!tip.isEmpty(), qPrintable(QStringLiteral("rail button of tab %1").arg(tab)));
            names << tip;
        }
        // The set is only as large as the list when no two tooltips are the same.
        QCOMPARE(names.size(), tabs.size()); // each says which tab it opens
        QCOMPARE(page->railButton(6)->toolTip(), QStringLiteral("搜索"));
        QVERIFY(!page->syncButton()->toolTip().isEmpty());
        QVERIFY(!page->undoButton()->toolTip().isEmpty());
        QVERIFY(!page->avatar()->toolTip().isEmpty());
        // Buttons made again when a tab is switched off keep their names.
        SpUtil::saveData(SpKeys::settingOpenVelk, false);
        // After settingOpenVelk is switched off, providers are reset and the window is rebuilt, so
        // the new setting is read. Only the tooltips of the rebuilt rail are checked.
        ThemeWrapper::resetForTesting();
        window.reset();
        openApp();
        for (int tab : indexPage()->railTabs())
            QVERIFY(!indexPage()->railButton(tab)->toolTip().isEmpty());
    }

    // Outside dialogs too, Return and keypad Enter press the focused button as Space does.
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Keys and modifiers are stored as int for QFETCH and cast back when pressed. Keypad Enter
        // carries KeypadModifier, as a keyboard reports it.
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        finishWelcome(true);
        SpUtil::saveData(SpKeys::userId, 7);
        openApp();
        IndexPage *page = indexPage();
        QVERIFY(page);
        // The order makes each press switch away from the tab shown and ends on tab 3, whose
        // buttons are used below.
        for (int tab : {6, 0, 3}) {
            QAbstractButton *button = page->railButton(tab);
            button->setFocus(Qt::TabFocusReason);
            // QTRY is used because the focus change may need events to run before focusWidget
            // reports it.
            QTRY_COMPARE(QApplication::focusWidget(), button);
            press(key, Qt::KeyboardModifiers(modifiers));
            QTRY_COMPARE(page->currentTab(), tab);
        }
        // A button of the shown tab (the focus page) acts too.
        settleScreens();
        const QList<QAbstractButton *> buttons = page->tabSlot(3)->findChildren<QAbstractButton *>();
        QAbstractButton *chooser = nullptr;
        // Picks the first visible, enabled, Tab-focusable button of tab 3, in findChildren order.
        for (QAbstractButton *b : buttons)
            if (b->isVisible() && b->isEnabled() && b->focusPolicy() & Qt::TabFocus) {
                chooser = b;
                break;
            }
        QVERIFY(chooser);
        int clicks = 0;
        connect(chooser, &QAbstractButton::clicked, chooser, [&clicks] { ++clicks; });
        chooser->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), chooser);
        press(key, Qt::KeyboardModifiers(modifiers));
        // Exactly one clicked per key: the press and its release together must not click twice.
        QCOMPARE(clicks, 1);
        // Closes whatever the button opened, before cleanup runs.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
    }

    void signInIconButtonsAreNamed()
    {
        // Without a saved user id the app opens on the sign-in page.
        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        QVERIFY(page);
        for (int view : {0, 1}) {
            page->setView(view);
            // Buttons with text are skipped, since their text names them.
            for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
                if (b->text().isEmpty())
                    QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        }
        // The QR card's refresh is an icon on a layer: named, reachable with Tab, and Enter
        // runs it as a click does.
        QWidget *refresh = page->qrCard()->findChild<QWidget *>(QStringLiteral("QrRefreshLayer"));
        // The refresh layer is looked up by object name inside the QR card.
        QVERIFY(refresh);
        QVERIFY(!refresh->toolTip().isEmpty());
        QVERIFY(refresh->focusPolicy() & Qt::TabFocus);
        QSignalSpy asked(page->qrCard(), &QrLoginCard::refreshRequested);
        // The key goes straight to the layer, not through press, so this checks its key handling
        // rather than the focus order.
        QTest::keyClick(refresh, Qt::Key_Return);
        QCOMPARE(asked.size(), 1);
    }

    // ---- the sign-in page from the keyboard

    void signInFocusChain()
    {
        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        // View 1 holds the phone and code fields. Tab order runs phone, code, sign-in button, code
        // link, and Backtab goes back one step.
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
        // Only checks that the stylesheet has a :focus rule. The mouse click below must leave the
        // focus in the code field.
        code->setFocus();
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), code);
    }

    void enterInTheCodeFieldSignsIn()
    {
        // The server is started, its config is written into a temporary directory, and
        // KESTU_CONFIG plus MyConfig::reload make the app use it.
        StandinServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        server.setScanPollHoldMs(30);
        QTemporaryDir runDir;
        const QString configPath = runDir.filePath(QStringLiteral("standin.conf"));
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        const QString phoneNumber = QStringLiteral("13900000000");
        // seedUser returns the new user's id, which is compared with the signed-in user id further
        // down.
        const qint64 user = server.seedUser(QString(), phoneNumber, QStringLiteral("演示用户"));

        finishWelcome(false);
        openApp();
        LoginPage *page = loginPage();
        page->setView(1);
        auto *phone = page->findChild<QLineEdit *>(QStringLiteral("PhoneField"));
        auto *code = page->findChild<QLineEdit *>(QStringLiteral("CodeField"));
        QTRY_COMPARE(QApplication::focusWidget(), phone);
        QTest::keyClicks(phone, phoneNumber);
        // Return in the phone field asks for a code. The toast and the focus moving to the code
        // field both have to follow.
        press(Qt::Key_Return); // asks for a code
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        QTRY_COMPARE(QApplication::focusWidget(), code);

        // A wrong code is refused by the server, as the button's would be.
        QTest::keyClicks(code, QStringLiteral("000000x"));
        // The wrong code is sent to the server, which refuses it. Its error becomes the toast, and
        // the app stays on the sign-in page.
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(toastText(), QStringLiteral("error code = 20102, massage = 验证码错误"));
        QCOMPARE(app->home(), MyApp::Home::Login);

        code->clear();
        // The real code is the last one the server sent to this number.
        QTest::keyClicks(code, server.lastSmsCode(phoneNumber));
        press(Qt::Key_Return);
        QTRY_COMPARE(ThemeWrapper::of<UserInfoProvider>().userId, int(user));
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        // Both the wrong and the right code reached the server, so Enter sent a request each time.
        QCOMPARE(server.log(QStringLiteral("/account/verifyCode")).size(), 2);
        // The window is destroyed and sync is waited out here, before server and runDir leave
        // scope at the end of this function. cleanup would otherwise do this only after they are
        // gone.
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
        // The key is sent straight to the empty field. The toast is read without QTRY, so the
        // warning must appear during the key handling itself.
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
        // No onboarding flag is saved, so the app starts on page 1.
        QCOMPARE(app->home(), MyApp::Home::Welcome1);
        QTRY_VERIFY(QApplication::focusWidget());
        press(key, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(app->home(), MyApp::Home::Welcome2);
        // Only page 1's flag is set by the first key.
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage14, false));
        QVERIFY(!SpUtil::getData<bool>(SpKeys::welcomePage24, false));
        // The next page takes the keys at once.
        QTRY_VERIFY(QApplication::focusWidget() && app->homeWidget()->isAncestorOf(QApplication::focusWidget()));
        // The focus was checked to be inside the new home widget, so this press reaches the new
        // page rather than a widget of the old one.
        press(key, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(app->home(), MyApp::Home::Welcome3);
    }

    void otherKeysLeaveThePage()
    {
        openApp();
        QTRY_VERIFY(QApplication::focusWidget());
        // Left, A and Ctrl+Return are all ignored. After the events run, the page and its flag are
        // unchanged.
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
        // Tile index = row·4 + column. Here 0 → 4 → 8, then Left gives 7, and Space chooses it.
        QTest::newRow("down twice, left") << 0 << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Left, Qt::Key_Space}
                                          << 7;
        // At tile 0 neither Left nor Up moves, so 0 is chosen.
        QTest::newRow("edges hold") << 0 << QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Enter} << 0;
        // From 5, Down would reach 9, which is not among tiles 0 to 8, so it stays 5; Right then
        // gives 6.
        QTest::newRow("no tile below") << 5 << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Return} << 6;
        // Up from 3 in the top row stays on 3.
        QTest::newRow("from the chosen theme") << 3 << QList<int>{Qt::Key_Up, Qt::Key_Return} << 3;
    }
    void themeGridFromTheKeyboard()
    {
        QFETCH(int, start);
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34})
            SpUtil::saveData(key, true);
        // The theme index is saved before openApp, so the grid opens with that theme's tile
        // focused.
        SpUtil::saveData(SpKeys::colorThemeIndex, start);
        openApp(720);
        QCOMPARE(app->home(), MyApp::Home::Welcome4);
        auto *grid = app->findChild<ThemeGrid *>();
        QCOMPARE(grid->columns(), 4);
        // The chosen theme's tile waits with the focus.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid->tiles().at(start)));
        for (int key : keys)
            press(key);
        // The provider changes at once; the saved index and the page change follow, polled with
        // QTRY.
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
        // Tab moves from tile 0 to tile 1; Backtab below moves back to tile 0 before Return.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid->tiles().at(1)));
        // Choosing the theme already in force still finishes the page.
        press(Qt::Key_Backtab);
        press(Qt::Key_Return);
        QVERIFY(ThemeWrapper::of<WelcomeProvider>().page4);
    }

    // A held key finishes the page it was pressed on, not the ones after it (page 4 included,
    // whose tile takes the focus at once).
    void heldKeyFinishesOnePage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("page 1, Enter") << 1 << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("page 2, keypad Enter") << 2 << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("page 2, right arrow") << 2 << int(Qt::Key_Right) << int(Qt::NoModifier);
        QTest::newRow("page 3, Enter into the theme grid") << 3 << int(Qt::Key_Return) << int(Qt::NoModifier);
    }
    void heldKeyFinishesOnePage()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const QStringList flags{SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                SpKeys::welcomePage44};
        // Saves the flags of the pages before page. For page 2, only page 1's flag is saved and
        // the home is 1 (Welcome2).
        for (int i = 0; i < page - 1; ++i)
            SpUtil::saveData(flags[i], true);
        openApp();
        QCOMPARE(int(app->home()), page - 1); // Welcome1 .. Welcome3
        QTRY_VERIFY(QApplication::focusWidget());
        // The first, real press finishes page - 1 and shows page.
        press(key, Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(int(app->home()), page);
        QTRY_VERIFY(QApplication::focusWidget() && app->homeWidget()->isAncestorOf(QApplication::focusWidget()));
        // Six repeats sent once the next page has the focus must not finish it.
        holdRepeats(key, Qt::KeyboardModifiers(modifiers), 6);
        settleScreens();
        QCOMPARE(int(app->home()), page);
        auto &welcome = ThemeWrapper::of<WelcomeProvider>();
        const QList<bool> done{welcome.page1, welcome.page2, welcome.page3, welcome.page4};
        // Exactly pages 1 to page are done. For page 2 that means page1 and page2 are true, and
        // page3 and page4 are false.
        for (int i = 0; i < done.size(); ++i)
            QCOMPARE(done[i], i < page);
        // Theme index 0 means the repeats of Return that reached the theme grid chose no theme.
        QCOMPARE(ThemeWrapper::of<ThemeStateProvider>().themeIndex, 0);
        // The key's release and a fresh press work the page shown.
        press(key, Qt::KeyboardModifiers(modifiers));
        // A fresh press after the repeats is taken again and moves past page.
        QTRY_VERIFY(int(app->home()) > page);
    }

    // Onboarding pages 7 and 8: Tab reaches every starter tile in order (each names itself
    // and draws the focus ring), Space and Enter flip it, and "确认添加" is reached after them.
    void starterTilesFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("tasks");
        QTest::newRow("page 7, starter lists") << false;
        QTest::newRow("page 8, starter tasks") << true;
    }
    void starterTilesFromTheKeyboard()
    {
        QFETCH(bool, tasks);
        finishWelcome(false);
        // With page 7's flag also saved, the app opens on page 8 instead.
        if (tasks)
            SpUtil::saveData(SpKeys::welcomePage74, true);
        SpUtil::saveData(SpKeys::userId, 1024);
        openApp(720);
        QCOMPARE(app->home(), tasks ? MyApp::Home::Welcome8 : MyApp::Home::Welcome7);
        auto *page = app->findChild<WelcomeChoicePage *>();
        QVERIFY(page);
        QList<WelcomeChoiceTile *> tiles;
        for (QWidget *w : page->grid()->tiles())
            tiles << qobject_cast<WelcomeChoiceTile *>(w);
        // Page 8 shows 8 tiles and page 7 shows 11.
        QCOMPARE(tiles.size(), tasks ? 8 : 11);
        QList<bool> chosen;
        for (WelcomeChoiceTile *tile : tiles) {
            QVERIFY(tile);
            QVERIFY2(!tile->accessibleName().isEmpty(), qPrintable(tile->objectName()));
            // The starting selection is recorded so every flip below is compared with it, whatever
            // the defaults are.
            chosen << tile->isSelected();
        }

        // Back from "跳过" through the tiles, last to first.
        page->skipButton()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), page->skipButton());
        // Each Backtab from the skip button must land on the previous tile, from the last tile
        // down to tile 0.
        for (int i = int(tiles.size()) - 1; i >= 0; --i) {
            press(Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tiles[i]));
        }

        // The ring: the edge of the focused tile is drawn in the ring's colour, readable on the
        // tile's fill whether the tile is chosen or not.
        for (int i : {0, int(tiles.size()) - 1}) {
            WelcomeChoiceTile *tile = tiles[i];
            tile->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(tile->hasFocus());
            // The pixel one step inside the left edge, at mid-height.
            const QPoint edge(1, tile->height() / 2);
            const QColor ring = tile->grab().toImage().pixelColor(edge);
            page->skipButton()->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(!tile->hasFocus());
            const QColor plain = tile->grab().toImage().pixelColor(edge);
            const QColor want = tile->ringColor();
            // Each channel must be within 40 of the ring colour. ring != plain shows the colour
            // comes from the focus and not from the fill.
            QVERIFY2(qAbs(ring.red() - want.red()) < 40 && qAbs(ring.green() - want.green()) < 40 &&
                         qAbs(ring.blue() - want.blue()) < 40,
                     qPrintable(QStringLiteral("tile %1: %2 for the ring %3").arg(i).arg(ring.name(), want.name())));
            QVERIFY2(ring != plain, qPrintable(QStringLiteral("tile %1 draws no ring").arg(i)));
        }

        // Space flips the first tile, Enter the second, a held key flips once.
        tiles[0]->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tiles[0]->hasFocus());
        // Space flips tile 0. Return flips tile 1, the three repeats leave it alone, and keypad
        // Enter flips it back.
        press(Qt::Key_Space);
        QCOMPARE(tiles[0]->isSelected(), !chosen[0]);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(tiles[1]));
        press(Qt::Key_Return);
        holdRepeats(Qt::Key_Return, Qt::NoModifier, 3);
        QCOMPARE(tiles[1]->isSelected(), !chosen[1]);
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(tiles[1]->isSelected(), chosen[1]);

        // After the last tile: "跳过", then "确认添加", which Enter presses.
        tiles.last()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tiles.last()->hasFocus());
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->skipButton());
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), page->confirmButton());
        press(Qt::Key_Return);
        auto &welcome = ThemeWrapper::of<WelcomeProvider>();
        QTRY_VERIFY(tasks ? welcome.page8 : welcome.page7);
        if (!tasks) {
            // The lists made are the ones chosen from the keyboard.
            QStringList titles;
            for (const Category &c : DatabaseProvider::current().categoriesDao().getAllCategoriesWithState(0))
                titles << c.title;
            titles.sort();
            QStringList want{QStringLiteral("学习"), QStringLiteral("生活"), QStringLiteral("健康")};
            // Three lists are always expected. The fourth, "工作", is expected only when chosen[0]
            // was false, that is when the Space press turned tile 0 on, so tile 0 is taken to be
            // that list.
            if (!chosen[0])
                want << QStringLiteral("工作");
            want.sort();
            QCOMPARE(titles, want);
        }
        settleScreens();
    }

    // The new-task input's tag suggestions: Down and Up move through them from the text
    // field, Return picks the one chosen (with none chosen it is the text's own), Tab picks
    // the chosen one or the first.
    void tagSuggestionsFromTheKeyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("picked"); // -1: none, the text keeps its Return
        QTest::newRow("down, Return") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 0;
        QTest::newRow("down twice, Return") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 1;
        // With two suggestions, a third Down stays on row 1.
        QTest::newRow("down past the last") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}
                                            << 1;
        QTest::newRow("down twice, up, Return")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return} << 0;
        // Tab with no row chosen picks row 0.
        QTest::newRow("Tab") << QList<int>{Qt::Key_Tab} << 0;
        QTest::newRow("down twice, Tab") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Tab} << 1;
        // Down then Up leaves no row chosen, so Return goes into the text.
        QTest::newRow("up back to the text") << QList<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Return} << -1;
    }
    void tagSuggestionsFromTheKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, picked);
        finishWelcome(true);
        SpUtil::saveData(SpKeys::userId, 7);
        openApp();
        QVERIFY(indexPage());
        auto &database = DatabaseProvider::current();
        // Of the three tags, only "grocery" and "group" start with "gro", which gives the two
        // rows.
        for (const QString &title : {QStringLiteral("grocery"), QStringLiteral("group"), QStringLiteral("home")})
            database.insertTag(title, QString());
        ThemeWrapper::of<NewTodoInputProvider>().setIfShowTodoInput(true);
        settleScreens();
        NewTodoInputWidget *input = nullptr;
        // Takes the visible container with input id 0.
        for (NewTodoInputContainer *c : indexPage()->findChildren<NewTodoInputContainer *>())
            if (c->inputId() == 0 && c->isVisible())
                input = c->input();
        QVERIFY(input);
        input->textEdit()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(input->textEdit()));
        QTest::keyClicks(input->textEdit(), QStringLiteral("buy #gro"));
        QListWidget *list = input->suggestions();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->count(), 2);
        // The row's title is read before the keys are pressed, since picking a row hides the list.
        const QString rowTitle = picked >= 0 ? list->item(picked)->text() : QString();
        for (int key : keys)
            press(key);
        // After every key sequence, the focus is back in (or still in) the text field.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(input->textEdit()));
        if (picked >= 0) {
            // With the row titled "grocery", the text would become "buy #grocery ".
            QCOMPARE(input->text(), QStringLiteral("buy #") + rowTitle + QLatin1Char(' '));
            QVERIFY(!list->isVisible());
        } else {
            // Return that the list does not take becomes a newline in the text.
            QCOMPARE(input->text(), QStringLiteral("buy #gro\n"));
        }
        ThemeWrapper::of<NewTodoInputProvider>().setIfShowTodoInput(false);
    }

    // The enrolment-year question of the first timetable link: a caption says what it asks,
    // the arrows move through the years, Enter picks the year the keys reached.
    void enrolmentYearFromTheKeyboard()
    {
        finishWelcome(true);
        SpUtil::saveData(SpKeys::userId, 7);
        // The launch link makes the app open the enrolment dialog at start.
        LaunchLink::setForTesting(QStringLiteral("kestu://classtable"));
        openApp();
        QTRY_COMPARE(DialogRoute::openRoutes().size(), 1);
        DialogRoute *route = DialogRoute::openRoutes().last();
        auto *picker = route->findChild<CalendarPicker *>();
        QVERIFY(picker);
        // The picker opens on the decade view, which shows years.
        QCOMPARE(picker->view(), CalendarPicker::View::Decade);
        auto *caption = route->findChild<QLabel *>(QStringLiteral("DatePickerCaption"));
        QVERIFY(caption && caption->isVisible());
        QCOMPARE(caption->text(), QStringLiteral("请选择入学年份"));
        QCOMPARE(picker->accessibleName(), caption->text());
        settleScreens();
        // The dialog keeps the keys while the root page builds its other tabs.
        clock->advance(3000);
        // The 3000 ms step runs the root page's deferred work through the timer factory set in
        // init; the focus must still end on the picker.
        settleScreens();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(picker));
        const int year = Clock::today().year();
        QCOMPARE(picker->focusDate().year(), year);
        // The keys start on the preselected year, and its filled cell shows the ring.
        const QRect selected = picker->cellRect(QDate(year, 1, 1));
        // The ring sample is 3 px inside the left edge of this year's cell, at mid-height, mapped
        // from grid to picker coordinates.
        const QPoint ringAt = picker->grid()->mapTo(picker, QPoint(selected.left() + 3, selected.center().y()));
        const QColor ring = picker->grab().toImage().pixelColor(ringAt);
        QCOMPARE(ring, QColor(Qt::white));
        press(Qt::Key_Right);
        QCOMPARE(picker->focusDate().year(), year + 1);
        // One Right moves the focus a year on, so the ring leaves the sampled cell.
        QVERIFY(picker->grab().toImage().pixelColor(ringAt) != ring);
        // Tab to the header, whose arrows still move through the years.
        press(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != picker && picker->isAncestorOf(QApplication::focusWidget()));
        // Up from the header returns the focus to the picker and moves a row: from year + 1 to
        // year − 2.
        press(Qt::Key_Up); // three years a row
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(picker));
        QCOMPARE(picker->focusDate().year(), year - 2);
        press(Qt::Key_Left);
        QCOMPARE(picker->focusDate().year(), year - 3);
        press(Qt::Key_Return);
        // Return stores year − 3, the year the keys reached, as the enrolment year.
        QTRY_COMPARE(DatabaseProvider::current().tMemberDao().getEnterYear(), std::optional<qint64>(year - 3));
        // Passes once the route has closed or exactly one dialog remains open.
        QTRY_VERIFY(route->isClosed() || DialogRoute::openRoutes().size() == 1);
    }

    // ---- the default picture

    void railShowsTheDefaultPicture_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::newRow("no picture") << QString();
        // A loopback address under the test bases whose picture cannot be loaded.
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
        // In all three cases the picture must reach Failed within 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(picture->state() == AvatarImage::State::Failed, 10000);
        QVERIFY(picture->showsDefaultPicture());
        // What shows is the bundled picture: its pale ground at the corner, its figure in the
        // middle, where the error icon would leave the rail's colour and draw a white mark.
        const QImage shown = picture->grab().toImage();
        // The bundled resource is scaled to the grabbed size, ignoring aspect ratio, so the same
        // pixel positions line up.
        const QImage expected = QImage(QStringLiteral(":/") + QString::fromLatin1(AvatarImage::kDefaultPicture))
                                    .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(!expected.isNull());
        // Three points on the vertical centre line, each compared within 24 per channel to allow
        // for scaling.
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
        // Tab 4 has no rail button, so the avatar is the way to it.
        QCOMPARE(indexPage()->currentTab(), 4);
    }

    // ---- every control of the tabs and of what they open

    void everyControlIsReachableAndNamed()
    {
        // The stand-in answers the focus statistics, whose cards show only with an answer.
        StandinServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QTemporaryDir runDir;
        const QString configPath = runDir.filePath(QStringLiteral("standin.conf"));
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        finishWelcome(true);
        // The seeded user's id and token are saved as the app's current user id and token before
        // the app opens.
        SpUtil::saveData(SpKeys::userId, server.seedUser(QStringLiteral("tok-walk"), QStringLiteral("13900000002")));
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-walk"));
        // Pictures answer at once, from here.
        NetworkImageLoader::setHookForTesting([](const QUrl &, QObject *owner, NetworkImageLoader::Done done) {
            // Every picture load answers with a 40×40 red image. The zero-delay singleShot is tied
            // to owner, so it does not run if owner is destroyed first.
            QImage image(40, 40, QImage::Format_RGB32);
            image.fill(Qt::red);
            QTimer::singleShot(0, owner, [done, image] { done(image); });
        });
        openApp();
        IndexPage *page = indexPage();
        QVERIFY(page);

        // A list with a sub-list, folded groups' actions (overdue, completed), a task of today
        // on the calendar, a tag, and the selected task with two pictures and no tags.
        auto &database = DatabaseProvider::current();
        database.insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("work"));
        // The second list passes "work" as its fourth argument, the index id of the first list.
        database.insertCategory(QStringLiteral("会议"), QString(), QStringLiteral("meet"), QStringLiteral("work"));
        database.insertTag(QStringLiteral("家"), QString());
        const QDate today = Clock::today();
        // Builds a task in list "work". An invalid date leaves the date fields unset. hour −1 sets
        // the minute to −1 as well, while hour 9 gives 9:00. Returns the id that the updates below
        // use.
        auto add = [&database](const QString &title, const QDate &date, int hour = -1) {
            TodosCompanion c;
            c.title = title;
            c.content = QString();
            c.parentIndexId = QString();
            c.categoryIndexId = QStringLiteral("work");
            c.generateTime = Clock::currentMSecsSinceEpoch();
            if (date.isValid()) {
                c.dateYear = date.year();
                c.dateMonth = date.month();
                c.dateDay = date.day();
                c.timeHour = hour;
                c.timeMinute = hour >= 0 ? 0 : -1;
            }
            return database.insertTodoCompanion(c);
        };
        // One task three days before today, one completed task without a date, and one for today
        // at 9 with two pictures.
        add(QStringLiteral("过期"), today.addDays(-3));
        const QString done = add(QStringLiteral("做完"), QDate());
        database.updateStoredTodo(done, [](Todo &t) { t.complete = true; });
        const QString pictures = add(QStringLiteral("有图"), today, 9);
        database.updateStoredTodo(pictures, [](Todo &t) {
            t.subImages = TodoImageSection::encodeSubImages(
                {TestEnv::loopbackBase() + QStringLiteral("/subimage/a.png"),
                 TestEnv::loopbackBase() + QStringLiteral("/subimage/b.png")});
        });
        // Selects list "work", so tab 1 shows these tasks.
        for (const Category &c : database.categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("work")))
            database.setSelectedCategory(c);
        // The picture task's detail is open for the "detail:" openers; it is reopened after each
        // opener.
        PageUtil::startTodoDetailPageWithId(pictures);
        settleScreens();

        QStringList found;
        for (int tab = 0; tab < IndexPage::kTabCount; ++tab) {
            page->switchTab(tab);
            settleScreens();
            QCOMPARE(page->currentTab(), tab);
            if (tab == 5) // the cards come with the answer
                QTRY_VERIFY_WITH_TIMEOUT(findShown(page->tabSlot(5), QStringLiteral("DayPick")), 10000);
            // The whole page is checked for each tab, so controls outside the tab, such as the
            // rail, are checked every round and can be reported more than once.
            checkControls(page, QStringLiteral("tab %1").arg(tab), found);
        }

        // What the tabs open, each from its control as a user reaches it.
        using Step = std::function<bool()>;
        // Steps look up their scopes only when they run, so top() finds the dialog the previous
        // step just opened.
        auto tab = [page](int index) { return page->tabSlot(index); };
        auto top = [] {
            const auto routes = DialogRoute::openRoutes();
            return routes.isEmpty() ? nullptr : routes.last()->content();
        };
        auto in = [](std::function<QWidget *()> scope, const QString &name, const QString &text = QString()) -> Step {
            return [scope, name, text] { return tapShown(scope(), name, text); };
        };
        auto tabIn = [&](int index, const QString &name, const QString &text = QString()) {
            return in([tab, index] { return tab(index); }, name, text);
        };
        auto topIn = [&](const QString &name, const QString &text = QString()) { return in(top, name, text); };
        // The new-task input with this id while it shows (it lies over its page, not in a dialog).
        auto input = [page](int inputId) -> QWidget * {
            // Returns the input of the visible container with this id, or null while none shows.
            for (NewTodoInputContainer *c : page->findChildren<NewTodoInputContainer *>())
                if (c->inputId() == inputId && c->isVisible())
                    return c->input();
            return nullptr;
        };
        // One thing a tab opens: a name for the findings, the tab to show, the steps that reach it
        // in order, and an optional getter for what it opens outside the dialogs.
        struct Opener {
            QString name;
            int tab;
            QList<Step> steps;
            std::function<QWidget *()> overlay = {}; // what it opens besides dialogs
        };
        const QList<Opener> openers{
            {QStringLiteral("Velk board settings"), 0, {tabIn(0, QStringLiteral("VelkSettingsButton"))}},
            {QStringLiteral("chooser"), 1, {tabIn(1, QStringLiteral("TodoTitleButton"))}},
            {QStringLiteral("chooser, new list"), 1,
             {tabIn(1, QStringLiteral("TodoTitleButton")), topIn(QStringLiteral("AddCategoryRow"))}},
            {QStringLiteral("chooser, new list, colour"), 1,
             {tabIn(1, QStringLiteral("TodoTitleButton")), topIn(QStringLiteral("AddCategoryRow")),
              topIn(QStringLiteral("EditColorDot"))}},
            {QStringLiteral("chooser, new tag"), 1,
             {tabIn(1, QStringLiteral("TodoTitleButton")), topIn(QStringLiteral("AddTagRow"))}},
            {QStringLiteral("task list settings"), 1, {tabIn(1, QStringLiteral("TodoSettingButton"))}},
            {QStringLiteral("new task"), 2, {tabIn(2, QStringLiteral("ScheduleAddButton"))}, [input] { return input(0); }},
            {QStringLiteral("new sub-task"), 1, {tabIn(1, QStringLiteral("DetailAddSubTodo"))},
             [input] { return input(1); }},
            {QStringLiteral("move overdue to today"), 1, {tabIn(1, QStringLiteral("GroupLabel"), QStringLiteral("移到今天"))}},
            {QStringLiteral("delete completed"), 1, {tabIn(1, QStringLiteral("GroupLabel"), QStringLiteral("全部删除"))}},
            {QStringLiteral("detail: list"), 1, {tabIn(1, QStringLiteral("DetailTitle"))}},
            {QStringLiteral("detail: date"), 1, {tabIn(1, QStringLiteral("DetailDate"))}},
            {QStringLiteral("detail: importance"), 1, {tabIn(1, QStringLiteral("DetailImportance"))}},
            {QStringLiteral("detail: tag picker"), 1, {tabIn(1, QStringLiteral("DetailTags"))}},
            {QStringLiteral("detail: tag picker, rename"), 1,
             {tabIn(1, QStringLiteral("DetailTags")), topIn(QStringLiteral("TagEditButton"))}},
            {QStringLiteral("detail: tag picker, new tag"), 1,
             {tabIn(1, QStringLiteral("DetailTags")), topIn(QStringLiteral("AddTagRow"))}},
            {QStringLiteral("detail: picture"), 1, {tabIn(1, QStringLiteral("TodoImageCell"))}},
            {QStringLiteral("detail: picture menu"), 1,
             {[&] {
                 // Shift+F10 on the picture cell asks for its menu from the keyboard. The step
                 // counts as reached when the cell exists.
                 QWidget *cell = findShown(tab(1), QStringLiteral("TodoImageCell"));
                 if (cell)
                     QTest::keyClick(cell, Qt::Key_F10, Qt::ShiftModifier);
                 return cell != nullptr;
             }}},
            {QStringLiteral("calendar settings"), 2, {tabIn(2, QStringLiteral("ScheduleSettingsButton"))}},
            {QStringLiteral("calendar date"), 2, {tabIn(2, QStringLiteral("ScheduleTitle"))}},
            {QStringLiteral("calendar appointment"), 2,
             {[&] {
                 auto *calendar = tab(2)->findChild<CalendarView *>();
                 QWidget *surface = calendar ? calendar->surface() : nullptr;
                 // The calendar surface must take Tab focus, or the step is reported as not
                 // reached.
                 if (!surface || !(surface->focusPolicy() & Qt::TabFocus))
                     return false;
                 // Clearing the focus first makes setFocus deliver a fresh focus-in even when the
                 // surface already had the focus.
                 surface->clearFocus();
                 surface->setFocus(Qt::TabFocusReason);
                 QTest::keyClick(surface, Qt::Key_Return);
                 return true;
             }}},
            {QStringLiteral("focus timer settings"), 3, {tabIn(3, QStringLiteral("TomatoSettingsButton"))}},
            {QStringLiteral("focus timer task"), 3, {tabIn(3, QStringLiteral("TomatoTodoChip"))}},
            {QStringLiteral("white noise"), 3, {tabIn(3, QStringLiteral("WhiteNoisePicture"))}},
            {QStringLiteral("account"), 4, {tabIn(4, QStringLiteral("MeHeader"))}},
            {QStringLiteral("theme"), 4, {tabIn(4, QString(), QStringLiteral("主题"))}},
            {QStringLiteral("platforms"), 4, {tabIn(4, QString(), QStringLiteral("跨平台"))}},
            {QStringLiteral("global settings"), 4, {tabIn(4, QString(), QStringLiteral("全局设置"))}},
            {QStringLiteral("notification settings"), 4, {tabIn(4, QString(), QStringLiteral("通知提醒设置"))}},
            {QStringLiteral("QQ group"), 4, {tabIn(4, QString(), QStringLiteral("加入QQ交流群"))}},
            {QStringLiteral("WeChat group"), 4, {tabIn(4, QString(), QStringLiteral("加入微信交流群"))}},
            {QStringLiteral("help"), 4, {tabIn(4, QString(), QStringLiteral("帮助与反馈"))}},
            {QStringLiteral("about"), 4, {tabIn(4, QString(), QStringLiteral("关于"))}},
            {QStringLiteral("statistics day"), 5, {tabIn(5, QStringLiteral("DayPick"))}},
            {QStringLiteral("statistics range"), 5, {tabIn(5, QStringLiteral("RangePick"))}},
            {QStringLiteral("statistics month"), 5, {tabIn(5, QStringLiteral("MonthPick"))}},
            {QStringLiteral("statistics year"), 5, {tabIn(5, QStringLiteral("YearPick"))}},
        };
        for (const Opener &o : openers) {
            page->switchTab(o.tab);
            settleScreens();
            // The routes open before the steps are recorded, so only the ones the steps add are
            // checked and closed.
            const QList<DialogRoute *> before = DialogRoute::openRoutes();
            bool reached = true;
            // && stops at the first step that fails, so later steps never run on a missing scope.
            for (const Step &step : o.steps)
                reached = reached && step();
            QList<DialogRoute *> opened;
            for (DialogRoute *r : DialogRoute::openRoutes())
                if (!before.contains(r))
                    opened << r;
            // The overlay is read after the steps have run, while it is still showing.
            QWidget *overlay = o.overlay ? o.overlay() : nullptr;
            if (!reached)
                found << o.name + QStringLiteral(": its control was not found");
            else if (opened.isEmpty() && !overlay)
                found << o.name + QStringLiteral(": opened nothing");
            if (overlay) {
                checkControls(overlay, o.name, found);
                // Escape closes the overlay before the next opener runs.
                QTest::keyClick(overlay, Qt::Key_Escape);
            }
            for (DialogRoute *r : std::as_const(opened))
                checkControls(r->content(), o.name, found);
            // Opened dialogs are closed newest first.
            for (auto it = opened.crbegin(); it != opened.crend(); ++it)
                (*it)->close();
            settleScreens();
            // The detail page is opened again, since an opener may have closed or replaced it.
            PageUtil::startTodoDetailPageWithId(pictures);
        }
        NetworkImageLoader::setHookForTesting({});
        // The window is destroyed and sync is waited out before server and runDir leave scope at
        // the end of the function.
        window.reset();
        app = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        // Each finding is logged on its own line, so the full list survives.
        for (const QString &line : std::as_const(found))
            qWarning().noquote() << line; // the failure message would be cut
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 controls, listed above").arg(found.size())));
    }
};

// QTEST_MAIN creates the application and runs every private slot in turn. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstDesktopKeys)
#include "tst_desktop_keys.moc"
