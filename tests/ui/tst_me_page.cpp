// The Me tab and the account page, signed in at the stand-in.
#include "question_keys.h"
#include "shown_checks.h"
#include "test_env.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "standin_server.h"
#include "sync/sync_all.h"
#include "ui/app/app_style.h"
#include "ui/app/my_app.h"
#include "ui/common/empty_widget.h"
#include "ui/common/setting_row.h"
#include "ui/index/avatar_image.h"
#include "ui/index/index_page.h"
#include "ui/me/me_page.h"
#include "ui/me/user_info_page.h"
#include "ui/todo/selected_category_tag_widget.h"
#include "ui/todo/todo_page.h"
#include "ui/todo/todo_search_page.h"
#include "utils/check_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/loading_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <memory>

namespace {

// Records every URL handed to launch() and reports every URL as launchable, so a case can check
// that a row opened no address by finding the list empty.
class FakeLauncher : public QObject, public UrlLauncherInterface {
    Q_OBJECT
    Q_INTERFACES(UrlLauncherInterface)
public:
    bool canLaunch(const QUrl &) const override { return true; }
    bool launch(const QUrl &url) override
    {
        launched << url;
        return true;
    }
    QList<QUrl> launched;
};

// Keeps each text passed to shareText() in call order. The recommend case compares the whole list,
// and other cases expect it to stay empty.
class FakeShare : public QObject, public ShareInterface {
    Q_OBJECT
    Q_INTERFACES(ShareInterface)
public:
    void shareText(const QString &text) override { shared << text; }
    QStringList shared;
};

// Reports Disconnected on every call. When published as the connectivity plugin, it lets a case
// check that the request is stopped before it reaches the server.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

// Every toast shown, in order.
class ToastRecorder : public QObject {
public:
    // Filters events for the whole application, so toasts are caught whichever window they appear
    // in. The destructor removes the filter again before the object dies.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    // Only a Show event on an object named "Toast" counts. The text comes from its child label
    // "ToastText", and a toast without that label adds nothing. Returning false passes every event
    // on unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        return false;
    }
};

// The request the account page sends when it opens. Cases gate it to hold the page in its loading
// state.
const QString kQuery = QStringLiteral("/account/queryUserInfo/v1");
// The number seedUser binds to the signed-in account. The phone cases compare against it as "the
// number already bound".
const QString kPhone = QStringLiteral("13900000003");
// Two spaces followed by one character outside the Basic Multilingual Plane. It is held as a
// surrogate pair at indexes 2 and 3, which is why the font check joins those two units. The header
// appends this text to the ID of a seed user.
const QString kSeedling = QStringLiteral("  \U0001F331");

} // namespace

// Drives the real MyApp against the StandinServer. initTestCase starts the server once. init
// builds a fresh environment, settings and app for each case and waits until the first refresh and
// sync have ended. cleanup closes every route, destroys the app and waits for sync and loading to
// finish before the environment goes.
class TstMePage : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run and is shared by every case. Its faults and log are cleared in init
    // and its faults again in cleanup.
    StandinServer server;
    // Rebuilt for each case, so settings and data directories never carry over between cases.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ToastRecorder> toasts;
    // The top-level window that MyApp is built on. Resetting it destroys the app, which is how
    // both cleanup and the restart step tear the UI down.
    std::unique_ptr<QWidget> host;
    // Owned by the test and deleted in cleanup after the app is gone. The registry only receives
    // the pointer.
    FakeLauncher *launcher = nullptr;
    FakeShare *share = nullptr;
    MyApp *app = nullptr;
    // Id the server gives the seeded account in init. The header, the settings and the server's
    // user record are all checked against it.
    qint64 userId = 0;

    // Null when no app exists or when its home widget is not an IndexPage, for example while the
    // sign-in page is shown.
    IndexPage *root() const { return app ? qobject_cast<IndexPage *>(app->homeWidget()) : nullptr; }
    // Tab 4 of the index page is the Me tab.
    MePage *me() const { return root() ? qobject_cast<MePage *>(root()->tabPage(4)) : nullptr; }
    // The most recently opened route. QList::value returns nullptr for index -1, so an empty route
    // list gives null rather than crashing.
    static DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    static QString topTitle()
    {
        // A route without a "DialogTitle" label yields an empty title. This lets cases compare
        // titles without first checking that a dialog is open.
        auto *t = top() ? top()->findChild<QLabel *>(QStringLiteral("DialogTitle")) : nullptr;
        return t ? t->text() : QString();
    }
    static void clickTop(const char *button)
    {
        // Needs an open route that holds a push button with that object name. Passing a null
        // widget to mouseClick would not click anything.
        QTest::mouseClick(top()->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    static void settle()
    {
        // A few passes let events posted while earlier events were handled run as well, before a
        // case checks the result.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    void startApp()
    {
        host = std::make_unique<QWidget>();
        host->resize(1200, 800);
        app = new MyApp(host.get());
        app->resize(host->size());
        host->show();
        // QVERIFY returns from this void helper on failure. The calling case then fails at its own
        // next check.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(root());
        // Lets the index page's first events run before init starts waiting on the server.
        settle();
    }
    // Looks up a Me tab row by its visible text, so cases find rows by label rather than by
    // position.
    SettingRow *meRow(const QString &text) const { return me()->list()->row(text); }
    // Opens the account page from the header and waits for its first answer.
    UserInfoPage *openAccount(bool wait = true)
    {
        // The header click only opens the account page from the Me tab, so the tab is switched
        // first.
        root()->switchTab(4);
        QTest::mouseClick(me()->header(), Qt::LeftButton);
        auto *page = top() ? top()->findChild<UserInfoPage *>() : nullptr;
        if (page && wait)
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(
                    !LoadingUtil::isShowing() && page->entity().username != QStringLiteral("加载中..."), 10000);
            }();
        return page;
    }
    static QString value(UserInfoPage *page, const QString &row)
    {
        SettingRow *r = page->row(row);
        return r && r->valueLabel() ? r->valueLabel()->text() : QStringLiteral("<none>");
    }
    QStringList accountRequests() const
    {
        // Keeps only account requests, dropping temp-token paths and /account/getScanState. Cases
        // that expect "no account request" compare this list with an empty one, so those two kinds
        // never count against them.
        QStringList paths;
        for (const auto &r : server.log())
            if (r.path.startsWith(QLatin1String("/account/")) && !r.path.contains(QLatin1String("TempToken"))
                && r.path != QLatin1String("/account/getScanState"))
                paths << r.path;
        return paths;
    }

private slots:
    void initTestCase()
    {
        // Without a running server no case can work, so the run stops here and reports the
        // server's error text.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        SyncAll::installHooks();
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // The server writes a config file that points the app at its address. The variable is set
        // before MyConfig::reload so the reload sees it, and the connection pool is emptied so no
        // connection from the previous case is reused.
        const QString configPath = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        DioManager::instance().clearConnectionsForTesting();
        launcher = new FakeLauncher;
        // Both plugins are published before the app starts, so every link and share of this case
        // goes to the recorders.
        PluginRegistry::instance().publish(QStringLiteral("UrlLauncherPlugin"), launcher);
        share = new FakeShare;
        PluginRegistry::instance().publish(QStringLiteral("SharePlugin"), share);
        // The loader never calls its callback, so avatars stay unloaded and no image request
        // leaves the process.
        AvatarImage::setLoaderForTesting([](const QUrl &, QObject *, std::function<void(const QImage &)>) {});
        ThemeWrapper::resetForTesting();
        // The token and name given here are the same ones saved in settings below. The app
        // therefore starts signed in as an account the server knows.
        userId = server.seedUser(QStringLiteral("tok-me"), kPhone, QStringLiteral("我的名字"));
        server.setLaunchDialog(QJsonObject{{"id", -1}, {"type", 0}, {"title", ""}, {"image", ""}, {"param1", ""},
                                           {"param2", ""}, {"param3", ""}, {"param4", ""}});
        // The server reports the running build as the latest version.
        server.setAppUpdate(QJsonObject{{"lastestVersionCode", CheckUtil::buildNumber()}});
        server.clearFaults();
        server.clearLog();
        // Marks every welcome page as seen. The sign-out case later checks that welcomePage84
        // survives, as one of the device's own choices.
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::userName, QStringLiteral("我的名字"));
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-me"));
        SpUtil::saveData(SpKeys::languageIndex, 2); // Simplified Chinese
        // Created before the app, so toasts shown during startup are recorded too.
        toasts = std::make_unique<ToastRecorder>();
        startApp();
        // The root page's first account refresh and sync are over before a case starts.
        QTRY_VERIFY_WITH_TIMEOUT(!server.log(QStringLiteral("/account/refreshState")).isEmpty(), 10000);
        // The refresh has been logged, but its connection must also be closed. Otherwise its
        // answer could arrive inside the case.
        QTRY_COMPARE(DioManager::instance().openCount(QStringLiteral("/account/refreshState")), 0);
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        // Each case starts with an empty log and sees only its own requests.
        server.clearLog();
    }

    void cleanup()
    {
        // Routes are closed before the host goes, so no dialog outlives the app that opened it.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        host.reset();
        // root() and me() test app for null. Clearing it keeps them from reading a destroyed
        // widget.
        app = nullptr;
        settle();
        server.clearFaults();
        // Faults are cleared first so a gated or refused request can finish. The case does not end
        // until sync and loading are idle.
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        QTRY_VERIFY(!LoadingUtil::isShowing());
        toasts.reset();
        ThemeWrapper::resetForTesting();
        AvatarImage::setLoaderForTesting({});
        delete launcher;
        delete share;
        // The environment goes last, after everything that reads settings or data from it.
        env.reset();
    }

    // Unsets the config variable so it does not leak out of the run.
    void cleanupTestCase() { qunsetenv("KESTU_CONFIG"); }

    // ---- the Me tab

    void tabShowsTheTenRowsInOrder()
    {
        QVERIFY(me());
        QCOMPARE(me()->title(), QStringLiteral("我的"));
        QStringList texts;
        for (auto *r : me()->list()->rows())
            texts << r->options().text;
        // The order of the list is checked, not just its contents.
        QCOMPARE(texts, (QStringList{QStringLiteral("主题"), QStringLiteral("跨平台"), QStringLiteral("推荐给朋友"),
                                     QStringLiteral("五星好评"), QStringLiteral("全局设置"),
                                     QStringLiteral("通知提醒设置"), QStringLiteral("加入QQ交流群"),
                                     QStringLiteral("加入微信交流群"), QStringLiteral("帮助与反馈"), QStringLiteral("关于")}));
        QCOMPARE(meRow(QStringLiteral("跨平台"))->valueLabel()->text(), QStringLiteral("手机+平板+电脑+手表"));
        QCOMPARE(me()->header()->idLabel()->text(), QStringLiteral("ID: %1").arg(userId));
        QCOMPARE(me()->header()->nameLabel()->text(), QStringLiteral("我的名字"));
        // The header's avatar is checked at 56×56 next to the rail's 40×40.
        QCOMPARE(me()->header()->avatar()->size(), QSize(56, 56));
        // The rail's picture keeps its own size.
        QCOMPARE(root()->avatar()->size(), QSize(40, 40));
    }

    void seedUserIsMarkedAndRemembered()
    {
        // Flags the account as a seed user on the server. The refresh then brings the flag into
        // the header and into settings.
        QVERIFY(server.setSeedUser(userId, true));
        root()->refreshState();
        QTRY_COMPARE(me()->header()->idLabel()->text(), QStringLiteral("ID: %1").arg(userId) + kSeedling);
        QTRY_VERIFY(SpUtil::getData<bool>(SpKeys::isSeedUser, false));

        // After a restart the stored flag shows before any answer (the refresh is held).
        server.setFault(QStringLiteral("/account/refreshState"), StandinServer::Fault::gate());
        // Destroying the host and building a new app while settings stay acts as a restart. The
        // theme is reset as in cleanup.
        host.reset();
        app = nullptr;
        settle();
        ThemeWrapper::resetForTesting();
        startApp();
        // A plain QCOMPARE with no retry: the refresh is gated, so only the stored flag can have
        // put the suffix there.
        QCOMPARE(me()->header()->idLabel()->text(), QStringLiteral("ID: %1").arg(userId) + kSeedling);

        // An answer without the flag keeps it; the stand-in taking it away removes it.
        const QJsonObject data{{"userId", userId}, {"username", "我的名字"}, {"avatar", ""}};
        // A hand-written 200 answer whose data carries no seed-user field at all.
        server.setFault(QStringLiteral("/account/refreshState"),
                        StandinServer::Fault::rawBody(QJsonDocument(QJsonObject{{"code", 200}, {"msg", "success"},
                                                                                {"data", data}})
                                                          .toJson()));
        server.clearLog();
        root()->refreshState();
        // The answer must have arrived and its connection closed before the unchanged header and
        // setting prove anything.
        QTRY_COMPARE(server.log(QStringLiteral("/account/refreshState")).size(), 1);
        QTRY_COMPARE(DioManager::instance().openCount(QStringLiteral("/account/refreshState")), 0);
        QCOMPARE(me()->header()->idLabel()->text(), QStringLiteral("ID: %1").arg(userId) + kSeedling);
        QVERIFY(SpUtil::getData<bool>(SpKeys::isSeedUser, false));
        // Only a real answer with the flag set to false removes the suffix.
        server.clearFaults();
        QVERIFY(server.setSeedUser(userId, false));
        root()->refreshState();
        QTRY_COMPARE(me()->header()->idLabel()->text(), QStringLiteral("ID: %1").arg(userId));
    }

    void seedlingHasAnInstalledFont()
    {
        bool covered = false;
        for (const QString &family : QFontDatabase::families()) {
            // Joins the surrogate pair at indexes 2 and 3 into one code point. The check passes
            // when any installed family can draw it.
            if (QRawFont::fromFont(QFont(family)).supportsCharacter(QChar::surrogateToUcs4(
                    kSeedling.at(2), kSeedling.at(3)))) {
                covered = true;
                break;
            }
        }
        QVERIFY2(covered, "no installed font has U+1F331 (fonts-noto-color-emoji)");
    }

    void themeRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // The expected dot colour as ARGB, with the alpha channel at full.
        QTest::addColumn<QRgb>("dot");
        QTest::newRow("网易红") << 3 << "网易红" << QRgb(0xFFE74645);
        QTest::newRow("dark") << 7 << "暗夜黑" << QRgb(0xFF000000);
    }
    void themeRow()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QRgb, dot);
        root()->switchTab(4);
        QTest::mouseClick(meRow(QStringLiteral("主题")), Qt::LeftButton);
        // The theme row must open a route holding the "ThemeSelectList" widget.
        QVERIFY(top() && top()->findChild<QWidget *>(QStringLiteral("ThemeSelectList")));
        // SelectionRow<index> is the list entry for that theme index. Picking it closes the list
        // without a confirm button, which the empty route list checks.
        QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow%1").arg(index)),
                          Qt::LeftButton);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        // The choice is stored as colorThemeIndex. The -1 default tells a missing key apart from
        // any valid index.
        QCOMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, -1), index);
        SettingRow *row = meRow(QStringLiteral("主题"));
        QCOMPARE(row->valueLabel()->text(), name);
        // The row shows the theme's colour as a "ThemeDot" widget's "color" property and has no
        // chevron.
        QCOMPARE(row->findChild<QWidget *>(QStringLiteral("ThemeDot"))->property("color").value<QColor>().rgba(), dot);
        QVERIFY(!row->chevron());
    }

    void recommendCopiesTheText()
    {
        QTest::mouseClick(meRow(QStringLiteral("推荐给朋友")), Qt::LeftButton);
        // Built in, the product page is "https://kestu.app/"; tests point every address at loopback.
        QCOMPARE(share->shared, QStringList{QStringLiteral("【Kestu】是一款高颜值的清单、待办软件，推荐使用。")
                                            + MyConfig::instance().productPageUrl});
        // A default-constructed MyConfig keeps the built-in address. The one loaded in init points
        // at loopback, so the shared text uses the loaded one.
        QCOMPARE(MyConfig().productPageUrl, QStringLiteral("https://kestu.app/"));
        // value() on the last index gives an empty string when no toast was shown, so the
        // comparison fails instead of crashing.
        QCOMPARE(toasts->texts.value(toasts->texts.size() - 1), QStringLiteral("已复制到剪切板"));
    }

    void ratingOnlyThanks()
    {
        QTest::mouseClick(meRow(QStringLiteral("五星好评")), Qt::LeftButton);
        QCOMPARE(toasts->texts.value(toasts->texts.size() - 1),
                 QStringLiteral("好评已收到，感谢您的支持，祝您天天开心(*^▽^*)"));
        // This row only shows a toast. No address is launched and no dialog is opened.
        QVERIFY(launcher->launched.isEmpty());
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void groupDialogs_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("title");
        // The "outside" value means a click at (5, 5) of the route rather than on a button.
        QTest::addColumn<QString>("close"); // the button, or "outside"
        QTest::newRow("QQ, 取消") << "加入QQ交流群" << "QQ交流群" << "CancelButton";
        QTest::newRow("QQ, outside") << "加入QQ交流群" << "QQ交流群" << "outside";
        QTest::newRow("WeChat, 确定") << "加入微信交流群" << "微信交流群" << "ConfirmButton";
    }
    void groupDialogs()
    {
        QFETCH(QString, row);
        QFETCH(QString, title);
        QFETCH(QString, close);
        root()->switchTab(4);
        QTest::mouseClick(meRow(row), Qt::LeftButton);
        // Exactly one route, so the dialog opened straight from the Me tab.
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QCOMPARE(topTitle(), title);
        QStringList labels;
        for (auto *l : top()->findChildren<QLabel *>())
            labels << l->text();
        QVERIFY(labels.contains(QStringLiteral("现在扫码加入吧！")));
        QCOMPARE(top()->findChild<QPushButton *>(QStringLiteral("CancelButton"))->text(), QStringLiteral("取消"));
        QCOMPARE(top()->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->text(), QStringLiteral("确定"));
        if (close == QLatin1String("outside"))
            QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            clickTop(qPrintable(close));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QVERIFY(launcher->launched.isEmpty());
        QVERIFY(share->shared.isEmpty());
    }

    void nameSavedElsewhereShowsAtOnce()
    {
        // The name is saved through the provider without touching the Me tab. The header must
        // update at once, so no QTRY is used.
        ThemeWrapper::of<UserInfoProvider>().saveUsername(QStringLiteral("别处改的"));
        QCOMPARE(me()->header()->nameLabel()->text(), QStringLiteral("别处改的"));
    }

    // ---- the account page

    // Values inside the rows draw in their muted colours: the Me tab's at 60 % of the body
    // text, the account page's "未知" (an empty field) at 30 %.
    void mutedValuesDrawInTheirColour()
    {
        root()->switchTab(4);
        settle();
        const ThemeData &t = AppStyle::theme();
        auto faded = [&t](double alpha) {
            // Falls back to textColor when the theme has no valid bodyTextColor. Then the muted
            // alpha is applied, so the expected ink follows whichever colour the theme uses.
            QColor c = t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor;
            c.setAlphaF(float(alpha));
            return c;
        };
        auto check = [](QWidget *page, QLabel *label, const QColor &colour) {
            // Two checks per page. No label on the page may be drawn outside its colour, and the
            // given label's ink must match the expected colour.
            const QString wrong = shown::labelsNotInTheirColourText(page);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            const QString ink = shown::notDrawnIn(label, colour);
            QVERIFY2(ink.isEmpty(), qPrintable(ink));
        };
        check(me(), meRow(QStringLiteral("跨平台"))->valueLabel(), faded(0.6));
        UserInfoPage *page = openAccount();
        QVERIFY(page);
        // A fresh account has no gender, so the row shows the empty-field text that is drawn at 30
        // %.
        QCOMPARE(value(page, QStringLiteral("性别")), QStringLiteral("未知"));
        check(page, page->row(QStringLiteral("性别"))->valueLabel(), faded(0.3));
    }

    void accountPageBeforeAndAfterTheAnswer()
    {
        // Holds the page's query so its before-answer state can be inspected.
        server.setFault(kQuery, StandinServer::Fault::gate());
        // wait = false returns as soon as the page exists, while the query is still held.
        UserInfoPage *page = openAccount(false);
        QVERIFY(page);
        QCOMPARE(page->title(), QStringLiteral("账号信息"));
        QCOMPARE(page->deleteAccountButton()->text(), QStringLiteral("注销账号"));
        QStringList texts;
        for (auto *r : page->list()->rows())
            texts << r->options().text;
        // No WeChat, QQ or Apple rows on a desktop.
        QCOMPARE(texts, (QStringList{QStringLiteral("头像"), QStringLiteral("用户名"), QStringLiteral("性别"),
                                     QStringLiteral("手机号")}));
        QCOMPARE(value(page, QStringLiteral("用户名")), QStringLiteral("加载中..."));
        QCOMPARE(value(page, QStringLiteral("性别")), QStringLiteral("未知"));
        // Before the answer the rows show placeholders: loading for the name, unknown gender and
        // no bound phone.
        QCOMPARE(value(page, QStringLiteral("手机号")), QStringLiteral("未绑定"));
        QTRY_VERIFY(LoadingUtil::isShowing());
        server.releaseGate(kQuery);
        // After the gate opens, the rows take the server's name and phone.
        QTRY_COMPARE(value(page, QStringLiteral("用户名")), QStringLiteral("我的名字"));
        QCOMPARE(value(page, QStringLiteral("手机号")), kPhone);
        QTRY_VERIFY(!LoadingUtil::isShowing());
    }

    void accountPageClosedWhileRefreshing()
    {
        server.setFault(kQuery, StandinServer::Fault::gate());
        // A QPointer turns null once the page is destroyed, which the case checks after closing
        // the route.
        QPointer<UserInfoPage> page = openAccount(false);
        QTRY_VERIFY(LoadingUtil::isShowing());
        top()->close();
        QTRY_VERIFY(!page);
        QTRY_VERIFY(!LoadingUtil::isShowing());
        // The late answer changes nothing.
        server.releaseGate(kQuery);
        QTRY_COMPARE(DioManager::instance().openCount(kQuery), 0);
        QVERIFY(!LoadingUtil::isShowing());
    }

    void avatarOnlyToasts()
    {
        UserInfoPage *page = openAccount();
        server.clearLog();
        QTest::mouseClick(page->row(QStringLiteral("头像")), Qt::LeftButton);
        QCOMPARE(toasts->texts.value(toasts->texts.size() - 1), QStringLiteral("PC端暂不支持修改头像，请前往移动端"));
        // The toast is the only result. The account route stays and is not replaced.
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        settle();
        // settle() gives any request a chance to go out before the empty log is checked.
        QVERIFY(server.log().isEmpty());
    }

    void gender_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("shown");
        // Choice 0 is shown as the unknown text, the same text an empty gender gets.
        QTest::newRow("保密") << 0 << "未知";
        QTest::newRow("男") << 1 << "男";
        QTest::newRow("女") << 2 << "女";
    }
    void gender()
    {
        QFETCH(int, choice);
        QFETCH(QString, shown);
        UserInfoPage *page = openAccount();
        if (choice == 0) { // start elsewhere, so that "保密" is a change
            QTest::mouseClick(page->row(QStringLiteral("性别")), Qt::LeftButton);
            // SelectionRow2 is the third entry; the data table shows choice 2 displays 女.
            QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow2")), Qt::LeftButton);
            QTRY_COMPARE(value(page, QStringLiteral("性别")), QStringLiteral("女"));
        }
        QTest::mouseClick(page->row(QStringLiteral("性别")), Qt::LeftButton);
        QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow%1").arg(choice)),
                          Qt::LeftButton);
        // The choice is stored locally at once, before the server has answered.
        QCOMPARE(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, -1), choice);
        // The server's record and then the row follow the answer.
        QTRY_COMPARE(server.user(userId)->gender, choice);
        QTRY_COMPARE(value(page, QStringLiteral("性别")), shown);
        QTRY_VERIFY(!LoadingUtil::isShowing());
    }

    void name()
    {
        UserInfoPage *page = openAccount();
        QTest::mouseClick(page->row(QStringLiteral("用户名")), Qt::LeftButton);
        QCOMPARE(topTitle(), QStringLiteral("修改用户名"));
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField"));
        QTest::keyClicks(field, QStringLiteral("abcdefghijklmnop"));
        // The field takes 15 units: typing 16 letters keeps a to o.
        QCOMPARE(field->text(), QStringLiteral("abcdefghijklmno")); // the 16th is not taken
        field->clear();
        server.clearLog();
        clickTop("ConfirmButton");
        // Confirming an empty field shows this toast and leaves the dialog over the page, so two
        // routes stay open.
        QCOMPARE(toasts->texts.value(toasts->texts.size() - 1), QStringLiteral("输入不能为空"));
        QCOMPARE(DialogRoute::openRoutes().size(), 2);
        field->insert(QStringLiteral("新名"));
        clickTop("ConfirmButton");
        // A valid name closes only the dialog, leaving the account route.
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QTRY_COMPARE(server.user(userId)->username, QStringLiteral("新名"));
        QTRY_COMPARE(ThemeWrapper::of<UserInfoProvider>().userName, QStringLiteral("新名"));
        // The header is checked right after the provider, with no retry, so it must follow the
        // provider's change directly.
        QCOMPARE(me()->header()->nameLabel()->text(), QStringLiteral("新名"));
        QTRY_COMPARE(value(page, QStringLiteral("用户名")), QStringLiteral("新名"));
    }

    // The 15-unit limit takes a character whole or not at all: the name kept here and the
    // one the server stores are the same text.
    void nameWithAnEmojiAtTheLimit_data()
    {
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // Trace: 14 letters plus a two-unit character make 16 units, over 15, so the whole
        // character is dropped.
        QTest::newRow("emoji as the 15th unit") << "abcdefghijklmn" << 14 << emoji << "abcdefghijklmn";
        // Trace: 13 letters plus 2 units make exactly 15, so the character is kept whole.
        QTest::newRow("emoji as the 14th and 15th") << "abcdefghijklm" << 13 << emoji << "abcdefghijklm" + emoji;
        // Trace: 14 letters fit. The next character would reach 16 units and is dropped, and the
        // three letters after it are dropped as well.
        QTest::newRow("pasted across the limit") << "" << 0 << "abcdefghijklmn" + emoji + "xyz" << "abcdefghijklmn";
        // Trace: the insertion point is at 2, but the length is still 14 + 2 = 16, so nothing is
        // inserted.
        QTest::newRow("typed in the middle") << "abcdefghijklmn" << 2 << emoji << "abcdefghijklmn";
    }
    void nameWithAnEmojiAtTheLimit()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        UserInfoPage *page = openAccount();
        QTest::mouseClick(page->row(QStringLiteral("用户名")), Qt::LeftButton);
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField"));
        field->insert(start);
        field->setCursorPosition(cursor);
        field->insert(typed); // as a paste or an input method gives it: the character at once
        // The field's text is what the server must store, so the two comparisons below use the
        // same expected name.
        QCOMPARE(field->text(), name);
        clickTop("ConfirmButton");
        QTRY_COMPARE(server.user(userId)->username, name);
        QTRY_COMPARE(ThemeWrapper::of<UserInfoProvider>().userName, name);
    }

    void phoneRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("toast");
        QTest::newRow("the bound number") << kPhone << "不能与原手机号相同";
        // Ten digits: one short of the eleven the toast asks for.
        QTest::newRow("ten digits") << "1390000000" << "请输入正确的11位手机号";
    }
    void phoneRefused()
    {
        QFETCH(QString, number);
        QFETCH(QString, toast);
        UserInfoPage *page = openAccount();
        server.clearLog();
        QTest::mouseClick(page->row(QStringLiteral("手机号")), Qt::LeftButton);
        QCOMPARE(topTitle(), QStringLiteral("输入新手机号"));
        // Not closed by a click outside.
        QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(DialogRoute::openRoutes().size(), 2);
        QTest::keyClicks(top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField")), number);
        clickTop("ConfirmButton");
        QCOMPARE(toasts->texts.value(toasts->texts.size() - 1), toast);
        settle();
        // Both refusals happen on the device: no request reaches the server.
        QVERIFY(server.log().isEmpty());
    }

    void phoneChanged()
    {
        UserInfoPage *page = openAccount();
        const QString number = QStringLiteral("13900000099");
        QTest::mouseClick(page->row(QStringLiteral("手机号")), Qt::LeftButton);
        QTest::keyClicks(top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField")), number);
        clickTop("ConfirmButton");
        QTRY_COMPARE(topTitle(), QStringLiteral("输入验证码"));
        QVERIFY(toasts->texts.contains(QStringLiteral("验证码已发送")));
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField"));
        // The code field takes exactly four characters.
        QCOMPARE(field->maxLength(), 4);

        // A wrong code first: the error toast, nothing changes.
        const QString code = server.lastSmsCode(number);
        QCOMPARE(code.size(), 4);
        // Picks a four-digit code that surely differs from the one the server sent.
        QTest::keyClicks(field, code == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000"));
        clickTop("ConfirmButton");
        QTRY_COMPARE(toasts->texts.value(toasts->texts.size() - 1),
                     QStringLiteral("error code = 20102, massage = 验证码错误"));
        QCOMPARE(server.user(userId)->phone, kPhone);

        // The stand-in's code: the row shows the new number. A code is asked for again.
        QTest::mouseClick(page->row(QStringLiteral("手机号")), Qt::LeftButton);
        QTest::keyClicks(top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField")), number);
        clickTop("ConfirmButton");
        QTRY_COMPARE(topTitle(), QStringLiteral("输入验证码"));
        // lastSmsCode reads the code the server sent for this number.
        QTest::keyClicks(top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField")),
                         server.lastSmsCode(number));
        clickTop("ConfirmButton");
        QTRY_COMPARE(value(page, QStringLiteral("手机号")), number);
        // The row's new text must match the server's record.
        QCOMPARE(server.user(userId)->phone, number);
    }

    void phoneOffline()
    {
        UserInfoPage *page = openAccount();
        auto *offline = new FakeConnectivity;
        // Published after the page opened, so only the phone change sees the network as down.
        PluginRegistry::instance().publish(QStringLiteral("ConnectivityPlugin"), offline);
        server.clearLog();
        QTest::mouseClick(page->row(QStringLiteral("手机号")), Qt::LeftButton);
        QTest::keyClicks(top()->findChild<QLineEdit *>(QStringLiteral("DialogTextField")),
                         QStringLiteral("13900000098"));
        clickTop("ConfirmButton");
        QTRY_COMPARE(toasts->texts.value(toasts->texts.size() - 1),
                     QStringLiteral("error code = 404, massage = 未连接到网络，请先连接网络"));
        // Stopped before sending: the server logged nothing.
        QVERIFY(server.log().isEmpty());
        delete offline;
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("取消") << false;
        QTest::newRow("确定") << true;
    }
    void signOut()
    {
        QFETCH(bool, confirm);
        UserInfoPage *page = openAccount();
        server.clearLog();
        QTest::mouseClick(page->logoutButton(), Qt::LeftButton);
        QCOMPARE(topTitle(), QStringLiteral("退出登录"));
        // The message is the page's own logoutContent(), and there is no "DialogSubContent" label.
        QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text(), UserInfoPage::logoutContent());
        QVERIFY(!top()->findChild<QLabel *>(QStringLiteral("DialogSubContent")));
        if (!confirm) {
            clickTop("CancelButton");
            // Cancel closes only the question. The account, the home page and the account route
            // stay.
            QCOMPARE(DialogRoute::openRoutes().size(), 1);
            QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, userId);
            QCOMPARE(app->home(), MyApp::Home::Index);
            return;
        }
        clickTop("ConfirmButton");
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        // After sign-out the stored user id is -1.
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
        // The default "x" differs from the expected empty text, so the result depends on what is
        // stored for the token.
        QTRY_COMPARE(SpUtil::getData(SpKeys::token, "x"), QString());
        settle();
        // Sign-out sends no account request that accountRequests() keeps.
        QCOMPARE(accountRequests(), QStringList());
    }

    void deletion_data()
    {
        // Indexes run 0 to 4 through the five questions, so 0 cancels the first and 4 the last.
        QTest::addColumn<int>("cancelAt"); // the dialog whose "取消" is pressed; -1 none
        QTest::addColumn<bool>("refused");
        QTest::newRow("取消 in 注销账号") << 0 << false;
        QTest::newRow("取消 in 最后一次确认") << 3 << false;
        QTest::newRow("取消 in Bye~") << 4 << false;
        QTest::newRow("确认注销") << -1 << false;
        QTest::newRow("refused") << -1 << true;
    }
    void deletion()
    {
        QFETCH(int, cancelAt);
        QFETCH(bool, refused);
        UserInfoPage *page = openAccount();
        server.clearLog();
        if (refused)
            server.setFault(QStringLiteral("/account/deleteAllAccount/v1"),
                            StandinServer::Fault::refuse(20130, QStringLiteral("账号注销失败")));
        QTest::mouseClick(page->deleteAccountButton(), Qt::LeftButton);
        const auto steps = UserInfoPage::deletionSteps();
        const QStringList titles{QStringLiteral("注销账号"), QStringLiteral("第一次确认"), QStringLiteral("第二次确认"),
                                 QStringLiteral("最后一次确认"), QStringLiteral("Bye~")};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(topTitle(), titles[i]);
            // Each step's message comes from deletionSteps() at the same index. Only the titles
            // are written out here.
            QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text(), steps[i].second);
            // Each question stacks alone over the account page: two routes at every step.
            QCOMPARE(DialogRoute::openRoutes().size(), 2);
            if (i == cancelAt) {
                clickTop("CancelButton");
                QCOMPARE(DialogRoute::openRoutes().size(), 1);
                settle();
                // Cancelling at any step sends no account request, and the server still has the
                // user.
                QCOMPARE(accountRequests(), QStringList());
                QVERIFY(server.user(userId));
                return;
            }
            if (i == 4)
                QCOMPARE(top()->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->text(),
                         QStringLiteral("确认注销"));
            clickTop("ConfirmButton");
        }
        if (refused) {
            QTRY_COMPARE(toasts->texts.value(toasts->texts.size() - 1),
                         QStringLiteral("error code = 20130, massage = 账号注销失败"));
            QVERIFY(server.user(userId));
            QCOMPARE(app->home(), MyApp::Home::Index);
            QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, userId);
            QCOMPARE(DialogRoute::openRoutes().size(), 1);
            return;
        }
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        // The server no longer has the user, every route is closed and the stored id is -1.
        QVERIFY(!server.user(userId));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
    }

    // Signing out and every step of deleting the account are answered on purpose only:
    // Return and keypad Enter with no button focused leave the question open and the
    // account as it was; "确定" reached with Tab goes on.
    void accountQuestionsWantAFocusedConfirm_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("退出登录") << false;
        QTest::newRow("注销账号") << true;
    }
    void accountQuestionsWantAFocusedConfirm()
    {
        QFETCH(bool, deleting);
        UserInfoPage *page = openAccount();
        server.clearLog();
        QAbstractButton *entry = deleting ? page->deleteAccountButton() : page->logoutButton();
        // Focus comes by Tab so the entry holds keyboard focus. Space then presses it like a user
        // would.
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, Qt::Key_Space);
        // Deletion walks every step in deletionSteps(); sign-out has one question.
        const int steps = deleting ? int(UserInfoPage::deletionSteps().size()) : 1;
        for (int i = 0; i < steps; ++i) {
            QCOMPARE(topTitle(), deleting ? UserInfoPage::deletionSteps().at(i).first : QStringLiteral("退出登录"));
            const QString kept = question_keys::returnAndEnterLeaveItOpen();
            // An empty result means Return and keypad Enter left the question open. Otherwise it
            // names what happened, prefixed by the question's title.
            QVERIFY2(kept.isEmpty(), qPrintable(topTitle() + QStringLiteral(": ") + kept));
            settle();
            QCOMPARE(accountRequests(), QStringList());
            QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, userId);
            QCOMPARE(app->home(), MyApp::Home::Index);
            // Confirms with Return on even steps and Space on odd ones: steps 0, 2, 4 use Return
            // and 1, 3 use Space.
            QVERIFY(question_keys::confirmWithKey(i % 2 ? Qt::Key_Space : Qt::Key_Return));
        }
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
        // The server still has the user after signing out but not after deleting.
        QCOMPARE(bool(server.user(userId)), !deleting);
    }

    // Every kind of sign-out returns what the account chose to the defaults, in memory and
    // in the settings: the next account's task page shows its own tasks, its quick add
    // stores where the page shows, its search page has no history. The device's own
    // choices (theme, text size, onboarding) stay.
    void signOutForgetsTheAccountsChoices_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("退出登录") << "退出登录";
        QTest::newRow("注销账号") << "注销账号";
        QTest::newRow("login expired (20003)") << "20003";
    }
    void signOutForgetsTheAccountsChoices()
    {
        QFETCH(QString, kind);
        auto &db = DatabaseProvider::current();
        // Creates a list and a tag for the chooser to offer. The list's id is "work-a".
        db.insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("work-a"));
        db.insertTag(QStringLiteral("家"), QString());
        // Theme 3 and font size 4 are device choices and must survive sign-out.
        ThemeWrapper::of<ThemeStateProvider>().changeThemeData(3);
        ThemeWrapper::of<GlobalSettingProvider>().saveFontSize(4);
        // Account A picks a tag, a date mode and at last its list "工作" on the task page.
        root()->switchTab(1);
        auto *todos = qobject_cast<TodoPage *>(root()->tabPage(1));
        QVERIFY(todos);
        // Each choice opens the chooser again. 工作 comes last, so the page ends titled by that
        // list.
        for (const QString &choice : {QStringLiteral("家"), QStringLiteral("今天"), QStringLiteral("工作")}) {
            todos->openChooser();
            auto *chooser = top() ? top()->findChild<SelectedCategoryTagWidget *>() : nullptr;
            QVERIFY(chooser);
            QTRY_VERIFY(chooser->row(choice));
            QTest::mouseClick(chooser->row(choice), Qt::LeftButton);
            settle();
        }
        QTRY_COMPARE(todos->titleText(), QStringLiteral("工作"));
        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        QCOMPARE(draft.category ? draft.category->title : QString(), QStringLiteral("工作"));
        // Fills the draft's level and date and notifies, so its reset can be checked after
        // sign-out.
        draft.importantLevel = 2;
        draft.dateYear = 2024;
        draft.dateMonth = 3;
        draft.dateDay = 1;
        draft.changeTodoNotify();
        // ... and searches.
        root()->switchTab(6);
        auto *search = qobject_cast<TodoSearchPage *>(root()->tabPage(6));
        QVERIFY(search);
        search->field()->setText(QStringLiteral("周报"));
        QTest::keyClick(search->field(), Qt::Key_Return);
        // The search is stored as text ending in a comma.
        QCOMPARE(SpUtil::getData<QString>(SpKeys::searchText, QString()), QStringLiteral("周报,"));
        // A is a seed user and picks its gender on the account page.
        QVERIFY(server.setSeedUser(userId, true));
        root()->refreshState();
        QTRY_VERIFY(ThemeWrapper::of<UserInfoProvider>().isSeedUser);
        UserInfoPage *page = openAccount();
        QTest::mouseClick(page->row(QStringLiteral("性别")), Qt::LeftButton);
        QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow2")), Qt::LeftButton);
        QCOMPARE(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, -1), 2);
        QTRY_COMPARE(server.user(userId)->gender, 2);
        QTRY_VERIFY(!LoadingUtil::isShowing());

        // Code 20003 on the refresh signs the user out from the server's side. The other kinds go
        // through the page's buttons.
        if (kind == QLatin1String("20003")) {
            server.setFault(QStringLiteral("/account/refreshState"),
                            StandinServer::Fault::refuse(20003, QStringLiteral("登录已过期，请重新登录")));
            root()->refreshState();
        } else {
            const bool deletion = kind == QLatin1String("注销账号");
            QTest::mouseClick(deletion ? page->deleteAccountButton() : page->logoutButton(), Qt::LeftButton);
            // Sign-out asks once; deletion asks five times.
            for (int i = 0; i < (deletion ? 5 : 1); ++i)
                clickTop("ConfirmButton");
        }
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        // A non-empty default for each cleared key makes only a stored empty value or the default
        // date mode pass.
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
        QCOMPARE(SpUtil::getData<QString>(SpKeys::selectedCategory, QStringLiteral("x")), QString());
        QCOMPARE(SpUtil::getData<QString>(SpKeys::selectedTag, QStringLiteral("x")), QString());
        QCOMPARE(SpUtil::getData<int>(SpKeys::selectedDateMode, -9), DatabaseProvider::kDefaultDateMode);
        QCOMPARE(SpUtil::getData<QString>(SpKeys::searchText, QStringLiteral("x")), QString());
        QCOMPARE(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, -1), 0);
        QCOMPARE(SpUtil::getData<bool>(SpKeys::isSeedUser, true), false);
        QVERIFY(!ThemeWrapper::of<UserInfoProvider>().isSeedUser);
        // The theme, font size and onboarding flag stay as they were set.
        QCOMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, 0), 3);
        QCOMPARE(SpUtil::getData<int>(SpKeys::todoFontSize, 0), 4);
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage84, false));
        // The draft's list, level and date are back to empty and zero in memory.
        QVERIFY(!draft.category);
        QCOMPARE(draft.importantLevel, 0);
        QCOMPARE(draft.dateYear, 0);

        // Account B signs in and has a task of its own.
        const qint64 other = server.seedUser(QStringLiteral("tok-b"), QStringLiteral("13900000009"), QStringLiteral("乙"));
        // Saving B's info with its token switches the app back to the index page.
        ThemeWrapper::of<UserInfoProvider>().saveUserInfo(other, QStringLiteral("乙"), QString(), false,
                                                          QStringLiteral("tok-b"));
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        TodosCompanion c;
        c.title = QStringLiteral("乙的任务");
        c.parentIndexId = QString();
        c.generateTime = 1;
        DatabaseProvider::current().insertTodoCompanion(c);
        root()->switchTab(1);
        todos = qobject_cast<TodoPage *>(root()->tabPage(1));
        const auto shown = [&todos] {
            QStringList titles;
            for (const auto &r : todos->rows())
                if (r.type == -1 && r.item)
                    titles << r.item->todo.title;
            return titles;
        };
        // B sees only its own task: A's list selection is gone and the page is titled 全部.
        QTRY_COMPARE(shown(), QStringList{QStringLiteral("乙的任务")});
        QCOMPARE(todos->titleText(), QStringLiteral("全部"));
        QCOMPARE(ThemeWrapper::of<ThemeStateProvider>().themeIndex, 3);
        QCOMPARE(ThemeWrapper::of<GlobalSettingProvider>().fontSize, 4);
        // B's quick add lands where the page shows it.
        todos->quickAdd()->setText(QStringLiteral("乙的新任务"));
        QTest::keyClick(todos->quickAdd(), Qt::Key_Return);
        QTRY_COMPARE(shown().size(), 2);
        QVERIFY(shown().contains(QStringLiteral("乙的新任务")));
        QStringList lists;
        for (const Todo &t : DatabaseProvider::current().database().select<Todo>(QStringLiteral("SELECT * FROM todos;")))
            if (t.title == QStringLiteral("乙的新任务"))
                lists << t.categoryIndexId;
        // It is stored with no list, matching the 全部 view the page shows.
        QCOMPARE(lists, QStringList{QString()});
        // B's search page offers nothing of A's.
        root()->switchTab(6);
        search = qobject_cast<TodoSearchPage *>(root()->tabPage(6));
        QVERIFY(search->record());
        QVERIFY(search->record()->oldSearchTexts().isEmpty());
        QVERIFY(search->record()->entryButtons().isEmpty());
        // ... and shows the neutral empty-state picture, not the one A's gender chose.
        auto *empty = search->findChild<EmptyWidget *>();
        QVERIFY(empty);
        // The empty-state picture is the one for gender 0.
        QCOMPARE(empty->picturePath(), EmptyWidget::pictureFor(0));
    }

    // "退出登录" when no copy of the rows never uploaded can be made (the database file's
    // name leaves no room for the copy's name): the file goes aside, and the message that
    // says where lies over the sign-in page.
    void signOutWithoutRoomForTheCopyTellsWhere()
    {
        // The file name is 221 letters plus ".sqlite", which makes 228 characters.
        const QString path = env->dataDir() + QLatin1Char('/') + QString(221, QLatin1Char('d')) + QStringLiteral(".sqlite");
        auto database = std::make_unique<DatabaseProvider>(path);
        // The app uses this database for the case. Current is reset to null before the provider is
        // destroyed at the end.
        DatabaseProvider::setCurrentForTesting(database.get());
        TodosCompanion c;
        c.title = QStringLiteral("never uploaded");
        c.parentIndexId = QString();
        database->insertTodoCompanion(c);
        // Waits until the inserted row has been synced.
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        // An edit that has not gone up yet.
        database->database().connection().exec(QStringLiteral("UPDATE todos SET sync_state = 1;"));
        UserInfoPage *page = openAccount();
        QTest::mouseClick(page->logoutButton(), Qt::LeftButton);
        clickTop("ConfirmButton");
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        settle();
        const auto routes = DialogRoute::openRoutes();
        QCOMPARE(routes.size(), 1);
        const QString message = routes.first()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text();
        // The message names the moved file: the database path followed by ".moved-".
        QVERIFY2(message.contains(path + QStringLiteral(".moved-")), qPrintable(message));
        // The widget at the app's centre belongs to the message route, so the message lies over
        // the sign-in page.
        QWidget *atCentre = app->childAt(app->rect().center());
        QCOMPARE(DialogRoute::of(atCentre), routes.first());
        QCOMPARE(database->database().readWith<int>(QStringLiteral("SELECT COUNT(*) FROM todos;"), {},
                                                    [](db::Statement &st, const db::ColumnIndex &) {
                                                        return st.step() ? int(st.columnInt(0)) : -1;
                                                    }),
                 0);
        routes.first()->close();
        DatabaseProvider::setCurrentForTesting(nullptr);
    }

    // The deletion's answer signs the deleted account out even when the account page was
    // closed while the request was under way; it changes nothing once another account is in.
    void deletionAnswerAfterThePageClosed_data()
    {
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<bool>("otherAccount"); // signed out and another account in meanwhile
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("a click outside") << "click" << false;
        QTest::newRow("another account in meanwhile") << "Esc" << true;
    }
    void deletionAnswerAfterThePageClosed()
    {
        QFETCH(QString, closeBy);
        QFETCH(bool, otherAccount);
        const QString path = QStringLiteral("/account/deleteAllAccount/v1");
        QPointer<UserInfoPage> page = openAccount();
        QVERIFY(page);
        // Gated only after the page has loaded, so its own query is not held.
        server.setFault(path, StandinServer::Fault::gate());
        QTest::mouseClick(page->deleteAccountButton(), Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            clickTop("ConfirmButton");
        // After five confirms the deletion request is open, and only the account route remains.
        QTRY_COMPARE(DioManager::instance().openCount(path), 1);
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        if (closeBy == QLatin1String("Esc"))
            QTest::keyClick(top(), Qt::Key_Escape);
        else
            QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_VERIFY(!page);
        QCOMPARE(app->home(), MyApp::Home::Index);
        qint64 other = 0;
        if (otherAccount) {
            ThemeWrapper::of<UserInfoProvider>().logout();
            QTRY_COMPARE(app->home(), MyApp::Home::Login);
            other = server.seedUser(QStringLiteral("tok-other"), QStringLiteral("13900000004"), QStringLiteral("别人"));
            // The token is saved first, then the user info with four arguments, which switches the
            // app to the index page.
            SpUtil::saveData(SpKeys::token, QStringLiteral("tok-other"));
            ThemeWrapper::of<UserInfoProvider>().saveUserInfo(int(other), QStringLiteral("别人"), QString(), false);
            QTRY_COMPARE(app->home(), MyApp::Home::Index);
        }
        server.releaseGate(path);
        // Waits until the released request has ended.
        QTRY_COMPARE(DioManager::instance().openCount(path), 0);
        settle();
        // The server deletes the user in every row of this case.
        QVERIFY(!server.user(userId));
        if (otherAccount) {
            QCOMPARE(app->home(), MyApp::Home::Index);
            // With another account in, the answer leaves it signed in, in memory and in settings.
            QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, int(other));
            QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), int(other));
            return;
        }
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
        QTRY_COMPARE(SpUtil::getData(SpKeys::token, "x"), QString());
    }

    // A sign-out that the server forces (20003) closes every page and dialog of the user
    // that the Me tab opened, whichever lie open.
    void forcedSignOutClosesEveryPage_data()
    {
        // Each entry opens one more route, so the route count must equal the list's size.
        QTest::addColumn<QStringList>("opened"); // in order: "about", "account", "退出登录", "注销账号"
        QTest::newRow("about") << QStringList{"about"};
        QTest::newRow("account page") << QStringList{"account"};
        QTest::newRow("退出登录 over the account page") << QStringList{"account", "退出登录"};
        QTest::newRow("注销账号 over the account page") << QStringList{"account", "注销账号"};
        QTest::newRow("account page over about") << QStringList{"about", "account", "退出登录"};
    }
    void forcedSignOutClosesEveryPage()
    {
        QFETCH(QStringList, opened);
        UserInfoPage *page = nullptr;
        for (const QString &what : opened) {
            if (what == QLatin1String("about")) {
                root()->switchTab(4);
                QTest::mouseClick(meRow(QStringLiteral("关于")), Qt::LeftButton);
            } else if (what == QLatin1String("account")) {
                page = openAccount();
                QVERIFY(page);
            } else if (what == QStringLiteral("退出登录")) {
                // These two entries click buttons on page, so they always follow "account" in the
                // data.
                QTest::mouseClick(page->logoutButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(page->deleteAccountButton(), Qt::LeftButton);
            }
        }
        QCOMPARE(DialogRoute::openRoutes().size(), opened.size());
        // The forced sign-out comes from the refresh answer, not from any open dialog.
        server.setFault(QStringLiteral("/account/refreshState"),
                        StandinServer::Fault::refuse(20003, QStringLiteral("登录已过期，请重新登录")));
        root()->refreshState();
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, -1);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        settle();
        // Checked again after more events, so no route reopens later.
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        // A forced sign-out does not delete the server's user.
        QVERIFY(server.user(userId));
    }
};

// Creates the application and runs the private slots: initTestCase once, then init, the case and
// cleanup for each case and each data row.
QTEST_MAIN(TstMePage)
#include "tst_me_page.moc"
