// The state holders and the home screen that MyApp chooses from them.
#include "test_env.h"

#include "provider/global_setting_provider.h"
#include "provider/page_index_provider.h"
#include "provider/simple_widget_setting_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_setting_provider.h"
#include "provider/tomato_setting_provider.h"
#include "provider/user_info_provider.h"
#include "provider/velk_setting_provider.h"
#include "provider/welcome_provider.h"
#include "ui/app/my_app.h"
#include "utils/secret_store.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QTest>
#include <memory>

using Home = MyApp::Home;

// Exercises the state holders reached through ThemeWrapper and the MyApp home screen chosen from
// them; each test starts from a fresh TestEnv store and an empty holder registry.
class TstHolders : public QObject {
    Q_OBJECT

private:
    // Per-test environment: built in init, destroyed in cleanup, and re-read by loadSettings when
    // a test imitates a new process.
    std::unique_ptr<TestEnv> env;
    // Parent widget of the MyApp under test; resetting it deletes the app along with it, as a Qt
    // child.
    std::unique_ptr<QWidget> host;
    // Not owning: it points into host and dangles between host.reset() and the next restart().
    MyApp *app = nullptr;

    // A fresh process: holders built again from the store.
    void restart()
    {
        // The old MyApp goes first, then the registry is cleared, so the holders the new MyApp
        // looks up are built again and read their keys from the store instead of keeping in-memory
        // state.
        host.reset();
        ThemeWrapper::resetForTesting();
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        app = new MyApp(host.get());
        // The app takes the host's 900x600 size; the sign-in layout check below compares against
        // app->height().
        app->resize(host->size());
        host->show();
    }
    // Returns the home screen once pending notifications have run. The second pass lets work
    // queued during the first one finish before home() is read.
    Home settled()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return app->home();
    }
    QString storedToken()
    {
        // The read is asynchronous; waiting on the future makes this helper block until the value
        // is there.
        auto f = SecretStore::instance()->read(SpKeys::token);
        f.waitForFinished();
        return f.result();
    }

private slots:
    void init()
    {
        host.reset();
        ThemeWrapper::resetForTesting();
        // Hooks set by logoutEmptiesTheAccount would otherwise stay installed in the singleton for
        // the following tests.
        LogoutHooks::instance() = {};
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        // Plugins are registered before the settings are loaded, and both happen before any holder
        // is built, since holders read the store in their constructors.
        env->loadSettings();
    }
    void cleanup()
    {
        host.reset();
        ThemeWrapper::resetForTesting();
        LogoutHooks::instance() = {};
        env.reset();
    }

    // ThemeWrapper::of builds a holder on first lookup and hands back that same object afterwards.
    void lookupReturnsTheFirstInstance()
    {
        auto *first = &ThemeWrapper::of<UserInfoProvider>();
        QCOMPARE(&ThemeWrapper::of<UserInfoProvider>(), first);
    }

    void homeScreenFollowsTheHolders()
    {
        restart();
        QCOMPARE(app->home(), Home::Welcome1); // fresh store

        auto &welcome = ThemeWrapper::of<WelcomeProvider>();
        welcome.page1Finish();
        QCOMPARE(settled(), Home::Welcome2);
        welcome.page2Finish();
        QCOMPARE(settled(), Home::Welcome3);

        // A restart after page 2 goes on with page 3.
        restart();
        // The new holders read the page-2 flag from the store, so the app resumes at page 3, not
        // page 1.
        QCOMPARE(app->home(), Home::Welcome3);
        ThemeWrapper::of<WelcomeProvider>().page3Finish();
        ThemeWrapper::of<WelcomeProvider>().page4Finish();
        QCOMPARE(settled(), Home::Login);
        // On a large layout the promotional panel stands beside the sign-in page, 9 : 8.
        auto *left = app->homeWidget()->findChild<QWidget *>(QStringLiteral("LeftLoginPage"));
        auto *login = app->homeWidget()->findChild<QWidget *>(QStringLiteral("LoginPage"));
        QVERIFY(left && login);
        // Width ratio 9:8 means left*8 == login*9. A tolerance of 17 allows one pixel of rounding
        // on each side (8 + 9). Example: 900 wide gives 476 and 424, so |3808 - 3816| = 8.
        QVERIFY(qAbs(left->width() * 8 - login->width() * 9) <= 17);
        QCOMPARE(left->height(), app->height());

        // A new account gets onboarding pages 7 and 8, then the root page.
        ThemeWrapper::of<UserInfoProvider>().saveUserInfo(42, QStringLiteral("ann"), QString(), false, QStringLiteral("t1"));
        // Storing a user while page 7 is unfinished moves the home screen from Login to Welcome7.
        QCOMPARE(settled(), Home::Welcome7);
        ThemeWrapper::of<WelcomeProvider>().page7Finish();
        QCOMPARE(settled(), Home::Welcome8);
        ThemeWrapper::of<WelcomeProvider>().page8Finish();
        QCOMPARE(settled(), Home::Index);

        // Sign-out: the sign-in page.
        ThemeWrapper::of<UserInfoProvider>().logout();
        QCOMPARE(settled(), Home::Login);
    }

    void existingAccountGoesStraightToTheRootPage()
    {
        // Marks welcome pages 1-4 done, as an existing install would have them, with no user
        // stored.
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44})
            SpUtil::saveData(key, true);
        restart();
        QCOMPARE(app->home(), Home::Login);
        // The sign-in page finishes pages 7 and 8 before storing an existing account.
        ThemeWrapper::of<WelcomeProvider>().page7Finish();
        ThemeWrapper::of<WelcomeProvider>().page8Finish();
        ThemeWrapper::of<UserInfoProvider>().saveUserInfo(7, QStringLiteral("bo"), QString(), false, QStringLiteral("t"));
        QCOMPARE(settled(), Home::Index);
        QWidget *root = app->homeWidget();
        // Another notification that keeps the choice keeps the page.
        ThemeWrapper::of<GlobalSettingProvider>().saveFontSize(4);
        // saveFontSize notifies, but the choice stays Index and the same widget pointer proves the
        // home page was not rebuilt.
        QCOMPARE(settled(), Home::Index);
        QCOMPARE(app->homeWidget(), root);
    }

    void currentPage_data()
    {
        // doneUpTo counts the finished pages among 1-4. In expected, 0 stands for the sign-in page
        // and other values are welcome page numbers. For example, with pages 1-4 done, a stored
        // user 42 and page 7 unfinished, the result is 7.
        QTest::addColumn<int>("doneUpTo");
        QTest::addColumn<bool>("page7");
        QTest::addColumn<int>("storedUserId");
        QTest::addColumn<int>("expected");
        QTest::newRow("fresh") << 0 << false << -1 << 1;
        QTest::newRow("1-3 done") << 3 << false << 42 << 4;
        QTest::newRow("1-4 done, signed out") << 4 << false << -1 << 0;
        QTest::newRow("1-4 done, user 42") << 4 << false << 42 << 7;
        QTest::newRow("7 done, user 42") << 4 << true << 42 << 8;
    }
    void currentPage()
    {
        QFETCH(int, doneUpTo);
        QFETCH(bool, page7);
        QFETCH(int, storedUserId);
        QFETCH(int, expected);
        const QString keys[] = {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                SpKeys::welcomePage44};
        for (int i = 0; i < doneUpTo; ++i)
            SpUtil::saveData(keys[i], true);
        SpUtil::saveData(SpKeys::welcomePage74, page7);
        // The user id is read from the store, not from the user holder.
        SpUtil::saveData(SpKeys::userId, storedUserId);
        // A new WelcomeProvider reads the keys written just above in its constructor, with no
        // shared holder involved.
        QCOMPARE(int(WelcomeProvider().getCurrentPage()), expected);
    }

    void tokenLivesInTheSecretStore()
    {
        // A standalone holder, outside the ThemeWrapper registry, so the token path is tested
        // without the app.
        UserInfoProvider user;
        user.saveUserInfo(5, QStringLiteral("n"), QStringLiteral("a"), false, QStringLiteral("secret-1"));
        // QTRY_COMPARE polls, because the secret-store write finishes asynchronously.
        QTRY_COMPARE(storedToken(), QStringLiteral("secret-1"));
        // An account refresh passes no token and keeps the stored one.
        user.saveUserInfo(5, QStringLiteral("n2"), QStringLiteral("a2"), false);
        QCOMPARE(storedToken(), QStringLiteral("secret-1"));
        // Reading the token key through SpUtil also yields the secret-store value.
        QCOMPARE(SpUtil::getData(SpKeys::token, ""), QStringLiteral("secret-1"));
        // Never in the settings file.
        QFile prefs(env->prefsPath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        // The raw prefs file on disk must not contain the token text.
        QVERIFY(!prefs.readAll().contains("secret-1"));
    }

    void logoutEmptiesTheAccount()
    {
        QStringList calls;
        // Each hook appends its name, so the order the logout calls them in can be checked.
        LogoutHooks::instance().endSyncSession = [&] { calls << QStringLiteral("end"); };
        LogoutHooks::instance().deleteAll = [&] {
            calls << QStringLiteral("deleteAll");
            return SignOutOutcome{};
        };
        UserInfoProvider user;
        user.saveUserInfo(9, QStringLiteral("n"), QStringLiteral("https://a/x.png"), false, QStringLiteral("tok"));
        QTRY_COMPARE(storedToken(), QStringLiteral("tok"));
        int notified = 0;
        connect(&user, &ChangeNotifier::changed, this, [&] {
            ++notified;
            // Checked inside the listener: both hooks have already run when changed fires.
            QCOMPARE(calls.size(), 2); // the tables are being emptied before the screens change
        });
        user.logout();
        QCOMPARE(calls, (QStringList{QStringLiteral("end"), QStringLiteral("deleteAll")}));
        QCOMPARE(notified, 1);
        QCOMPARE(user.userId, -1);
        QCOMPARE(user.userName, QString());
        // After logout the avatar goes back to the default and is written to the store, not
        // cleared.
        QCOMPARE(user.avatar, UserInfoProvider::defaultAvatar());
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
        QCOMPARE(SpUtil::getData(SpKeys::avatar, ""), UserInfoProvider::defaultAvatar());
        QTRY_COMPARE(storedToken(), QString());
        QCOMPARE(SpUtil::getData(SpKeys::token, "x"), QString());
    }

    // Holders read their keys once, in their constructors; each save sets, notifies, writes.
    void holdersReadAndWriteTheirKeys()
    {
        // Values are written before any holder exists, so each constructor below picks them up.
        SpUtil::saveData(SpKeys::settingFontFamily, 3);
        SpUtil::saveData(SpKeys::todoOrderType, 0);
        SpUtil::saveData(SpKeys::showSeasonVelk, true);
        SpUtil::saveData(SpKeys::tomatoWorkLength, 50);
        SpUtil::saveData(SpKeys::settingSimpleWidgetBgAlpha, 99);
        SpUtil::saveData(SpKeys::stateLastPageIndex, 4);
        QCOMPARE(GlobalSettingProvider().fontFamily, 3);
        // Keys that were not written come back as the holder's built-in defaults.
        QCOMPARE(GlobalSettingProvider().fontSize, 2); // default
        QCOMPARE(TodoSettingProvider().spSettingTodoOrderType, 0);
        QCOMPARE(TodoSettingProvider().spSettingShowSubCategory, true);
        QCOMPARE(VelkSettingProvider().showSeasonVelk, true);
        QCOMPARE(VelkSettingProvider().showYearVelk, true);
        QCOMPARE(TomatoSettingProvider().tomatoWorkLength, 50);
        QCOMPARE(TomatoSettingProvider().tomatoRestLength, 5);
        QCOMPARE(SimpleWidgetSettingProvider().spSettingSimpleWidgetBgAlpha, 99);
        QCOMPARE(PageIndexProvider().pageIndex, 4);

        GlobalSettingProvider global;
        bool sawNewValue = false;
        // The lambda records whether the field already held the new value at notification time,
        // proving set-before-notify.
        connect(&global, &ChangeNotifier::changed, this, [&] { sawNewValue = global.titleMaxLine == 5; });
        global.saveTitleMaxLine(5);
        QVERIFY(sawNewValue);
        QCOMPARE(SpUtil::getData<int>(SpKeys::todoTodoTitleMaxLine, 0), 5);
        // A new process reads what was written.
        SpUtil::resetForTesting();
        env->loadSettings();
        QCOMPARE(GlobalSettingProvider().titleMaxLine, 5);
    }
};

// QTEST_MAIN gives the widgets built by restart() a GUI application.
QTEST_MAIN(TstHolders)
#include "tst_holders.moc"
