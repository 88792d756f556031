// The start-up prompts against the stand-in server: the chain, the server notice, the
// update notes and check, the reminder-setup prompt and the consent sheet.
#include "test_env.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "responsive.h"
#include "standin_server.h"
#include "ui/app/overlay_host.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"
#include "utils/url_util.h"

#include "config/my_config.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QTest>
#include <memory>

namespace {

// Records every URL it is asked to launch and always reports success. canLaunch accepts any valid
// URL, so this launcher itself never turns down a well-formed link such as an http one.
class FakeLauncher : public QObject, public UrlLauncherInterface {
    Q_OBJECT
    Q_INTERFACES(UrlLauncherInterface)
public:
    bool canLaunch(const QUrl &url) const override { return url.isValid(); }
    bool launch(const QUrl &url) override
    {
        launched << url;
        return true;
    }
    QList<QUrl> launched;
};

// Always reports Disconnected. offlineStart publishes it to the plugin registry so that the checks
// see no network.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

// Every toast shown, in order (a later toast replaces an earlier one on screen).
class ToastRecorder : public QObject {
public:
    // Installed as an application-wide event filter, so it sees the Show event of every toast,
    // whichever window owns it.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A toast is recognised only by the object name Toast, and its text is read from the child
        // label named ToastText.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        // Returning false lets every event through unchanged; the recorder only watches.
        return false;
    }
};

// Server paths whose request counts tell which checks ran; kOffline is the toast text expected
// when there is no network.
const QString kNews = QStringLiteral("/console/launchDialog");
const QString kUpdate = QStringLiteral("/console/appUpdate/v1");
const QString kOffline = QStringLiteral("未连接到网络，请先连接网络");

// Builds a launch-notice record. Its id is compared with the stored launchDialogId, and the
// noticeButtons rows show type choosing what the action button does with param1 (0 link, 1 web
// page, 2 store, 3 page name).
QJsonObject notice(qint64 id, int type = 0, const QString &param1 = QString())
{
    return QJsonObject{{"id", id},        {"type", type},     {"title", QStringLiteral("新功能上线")},
                       {"image", "https://subimage.kestu.app/n.png"}, {"param1", param1}, {"param2", ""},
                       {"param3", ""},    {"param4", ""}};
}

// Builds an update record. code is compared with CheckUtil::buildNumber(), force forbids skipping
// it, and url is what the update-now button opens.
QJsonObject update(qint64 code, bool force = false, const QString &url = QStringLiteral("https://kestu.app/dl"))
{
    return QJsonObject{{"lastestVersionName", "2.6.0"}, {"lastestVersionCode", code},
                       {"updateContent", QStringLiteral("修复了一些问题")}, {"downloadUrl", url},
                       {"isForce", force}};
}

} // namespace

class TstCheckUtil : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init for each test, so stored settings never carry over between tests.
    std::unique_ptr<TestEnv> env;
    // Started once in initTestCase and kept for the whole run; only its responses, faults and log
    // are reset per test.
    StandinServer server;
    QString configPath;
    std::unique_ptr<QWidget> window;
    QWidget *screen = nullptr;
    // Owned by the test: published to the registry in init and deleted in cleanup.
    FakeLauncher *launcher = nullptr;
    std::unique_ptr<ToastRecorder> toasts;

    QList<DialogRoute *> dialogs() const { return DialogRoute::openRoutes(); }
    // Picks the last open route. On an empty list, value(-1) returns a null pointer, so the
    // helpers below get nullptr instead of crashing.
    DialogRoute *top() const { return dialogs().value(dialogs().size() - 1); }
    QString topTitle() const
    {
        auto *t = top() ? top()->findChild<QLabel *>(QStringLiteral("DialogTitle")) : nullptr;
        return t ? t->text() : QString();
    }
    // Clicks the top dialog's button with this exact text, then processes events so the click's
    // handlers run before the test checks the result. It fails the test if no button matches.
    void press(const QString &buttonText)
    {
        QVERIFY(top());
        for (auto *b : top()->findChildren<QAbstractButton *>())
            if (b->text() == buttonText) {
                b->click();
                QCoreApplication::processEvents();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no button ") + buttonText));
    }
    void closeAll()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        QCoreApplication::processEvents();
    }
    // QCoro::waitFor runs an event loop until the coroutine ends, so every prompt the start opens
    // is already on screen when this returns.
    void runStart() { QCoro::waitFor(CheckUtil::checkStart(screen)); }
    bool runUpdate(bool asked) { return QCoro::waitFor(CheckUtil::checkUpdate(screen, asked)); }
    // Counts the logged requests to one path, which tells whether a check reached the server at
    // all.
    int requests(const QString &path) const { return int(server.log(path).size()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
    }

    void init()
    {
        // The environment comes first, because the settings and config below are read from its
        // directories.
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        configPath = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        // Dropped so that no network connection from the previous test is reused.
        DioManager::instance().clearConnectionsForTesting();
        launcher = new FakeLauncher;
        PluginRegistry::instance().publish(QStringLiteral("UrlLauncherPlugin"), launcher);
        // The image loader never calls its callback, so notice images are never fetched.
        DialogUtil::setImageLoaderForTesting([](const QUrl &, QObject *, std::function<void(const QImage &)>) {});
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        // screen is the context handed to CheckUtil, while window hosts the overlays where dialogs
        // open; answerAfterTheScreenIsGoneShowsNothing deletes screen alone.
        screen = new QWidget(window.get());
        screen->resize(window->size());
        OverlayHost::set(window.get());
        window->show();
        // Waiting for exposure lets show events and mouse clicks reach the widgets.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        toasts = std::make_unique<ToastRecorder>();
        // A plain start: nothing new from the server.
        server.setLaunchDialog(notice(-1));
        // A launch notice with id -1 and an update equal to the installed build give a start with
        // nothing to show.
        server.setAppUpdate(update(CheckUtil::buildNumber()));
        server.clearFaults();
        server.clearLog();
    }

    void cleanup()
    {
        // Dialogs are closed before the window goes away, and every testing hook is reset so that
        // no test leaks into the next.
        closeAll();
        toasts.reset();
        window.reset();
        delete launcher;
        DialogUtil::setImageLoaderForTesting({});
        CheckUtil::setPopForTesting({});
        CheckUtil::setNotificationPageFactory({});
        Responsive::setPlatformForTesting(Responsive::Platform::Desktop);
        Clock::setNowForTesting({});
        env.reset();
    }

    // ---- the chain

    void noticeAgainstTheStoredId_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("noticeShown");
        // The stored id is 5 in every row; only a greater notice id is shown, so equal and lower
        // ids fall through to the update check.
        QTest::newRow("id 5 with 5 stored") << qint64(5) << false;
        QTest::newRow("id 4 with 5 stored") << qint64(4) << false;
        QTest::newRow("id 6 with 5 stored") << qint64(6) << true;
    }
    void noticeAgainstTheStoredId()
    {
        QFETCH(qint64, id);
        QFETCH(bool, noticeShown);
        SpUtil::saveData(SpKeys::launchDialogId, 5);
        server.setLaunchDialog(notice(id));
        server.setAppUpdate(update(CheckUtil::buildNumber() + 100));
        // Case "id 4": the notice is skipped, the update check runs, and its newer build
        // (buildNumber() + 100) is the one prompt.
        runStart();
        // One prompt per start: the notice, or else the update that the check found.
        QCOMPARE(dialogs().size(), 1);
        QCOMPARE(requests(kNews), 1);
        if (noticeShown) {
            QCOMPARE(topTitle(), QStringLiteral("新功能上线"));
            // When the notice is shown, the chain stops there for this start and the update
            // endpoint is never asked.
            QCOMPARE(requests(kUpdate), 0);
        } else {
            QCOMPARE(topTitle(), QStringLiteral("发现新版本2.6.0"));
            QCOMPARE(requests(kUpdate), 1);
        }
    }

    // The task is dropped without waiting; QTRY_COMPARE spins the event loop until the chain opens
    // its dialog.
    void chainRunsWhenNobodyWaits()
    {
        // The root page starts the chain and lets it run on its own.
        server.setLaunchDialog(notice(6));
        (void)CheckUtil::checkStart(screen);
        QTRY_COMPARE(dialogs().size(), 1);
        QCOMPARE(topTitle(), QStringLiteral("新功能上线"));
    }

    void noticeButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("param1");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("page"); // the page pushed, by object name
        // Only https links are opened. http and file links are refused with a toast naming the
        // link, and a type-1 page that is not https gets a different toast.
        const QString good = QStringLiteral("https://kestu.app/news");
        QTest::newRow("later") << "知道了" << 0 << good << "" << "" << "";
        QTest::newRow("link") << "去看看" << 0 << good << good << "" << "";
        QTest::newRow("web page in the browser") << "去看看" << 1 << good << good << "" << "";
        QTest::newRow("plain http link refused")
            << "去看看" << 0 << "http://kestu.app/x" << "" << "无法打开链接http://kestu.app/x" << "";
        QTest::newRow("web page not https refused") << "去看看" << 1 << "http://kestu.app/x" << "" << "打开网页失败" << "";
        QTest::newRow("file link refused")
            << "去看看" << 0 << "file:///etc/passwd" << "" << "无法打开链接file:///etc/passwd" << "";
        QTest::newRow("android store: nothing") << "去看看" << 2 << "app.other" << "" << "" << "";
        QTest::newRow("known page name: pushed") << "去看看" << 3 << "known" << "" << "" << "KnownPage";
        QTest::newRow("unknown page name: nothing") << "去看看" << 3 << "nowhere" << "" << "" << "";
        QTest::newRow("unknown type: nothing") << "去看看" << 9 << good << "" << "" << "";
    }
    void noticeButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, type);
        QFETCH(QString, param1);
        QFETCH(QString, launched);
        QFETCH(QString, toast);
        QFETCH(QString, page);
        // The application registers no route itself; one known name shows that an unknown
        // one is told apart.
        UrlUtil::registerPage(QStringLiteral("known"), [] {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("KnownPage"));
            return w;
        });
        // The id 7 notice is stored once answered, whichever button is pressed, including refused
        // links.
        server.setLaunchDialog(notice(7, type, param1));
        // checkNews returns false when it shows the notice and true when there is nothing to show.
        QVERIFY(!QCoro::waitFor(CheckUtil::checkNews(screen)));
        // Not dismissed by a click outside.
        QVERIFY(!top()->options().barrierDismissible);
        press(button);
        if (page.isEmpty()) {
            QVERIFY(dialogs().isEmpty());
        } else {
            QCOMPARE(dialogs().size(), 1);
            // The pushed page may be the route's content itself or a widget nested inside it, so
            // either match is accepted.
            QVERIFY(top()->content()->objectName() == page || top()->findChild<QWidget *>(page));
            top()->close();
        }
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::launchDialogId, -1), 7);
        QCOMPARE(launcher->launched.size(), launched.isEmpty() ? 0 : 1);
        // When a link is expected, launched holds exactly one URL, and it is compared without its
        // query.
        if (!launched.isEmpty())
            // (the web page opener adds an empty query)
            QCOMPARE(launcher->launched.first().adjusted(QUrl::RemoveQuery), QUrl(launched));
        // At most one toast is expected, and only for a refused link.
        QCOMPARE(toasts->texts, toast.isEmpty() ? QStringList() : QStringList{toast});
        // Answered: not shown at the next start.
        QVERIFY(QCoro::waitFor(CheckUtil::checkNews(screen)));
    }

    void noticeWithoutRecordIsNotShown()
    {
        // The reply says 200 but carries no notice record. It shows nothing and raises no error,
        // and the chain still asks for updates.
        server.setFault(kNews, StandinServer::Fault::rawBody(R"({"code":200,"msg":"ok"})"));
        runStart();
        QVERIFY(dialogs().isEmpty());
        QVERIFY(toasts->texts.isEmpty());
        QCOMPARE(requests(kUpdate), 1); // the chain went on
    }

    void failuresShowTheClientError()
    {
        // Refusals of both calls: each shows its message and the chain goes on.
        server.setFault(kNews, StandinServer::Fault::refuse(500, QStringLiteral("公告维护中")));
        // Toasts come in chain order, the notice failure first, then the update failure.
        server.setFault(kUpdate, StandinServer::Fault::refuse(500, QStringLiteral("更新维护中")));
        runStart();
        QVERIFY(dialogs().isEmpty());
        QCOMPARE(toasts->texts, (QStringList{QStringLiteral("公告维护中"), QStringLiteral("更新维护中")}));
    }

    void offlineStart()
    {
        // Published before the start and deleted right after it, so only this run sees the network
        // as gone.
        auto *offline = new FakeConnectivity;
        PluginRegistry::instance().publish(QStringLiteral("FakeConnectivity"), offline);
        runStart();
        delete offline;
        QVERIFY(dialogs().isEmpty());
        // One offline toast for each check in the chain, and the empty server log shows that
        // neither sent a request.
        QCOMPARE(toasts->texts, (QStringList{kOffline, kOffline}));
        QCOMPARE(server.log().size(), 0);
        // The manual check offline: the same toast, nothing else.
        toasts->texts.clear();
        offline = new FakeConnectivity;
        PluginRegistry::instance().publish(QStringLiteral("FakeConnectivity"), offline);
        // The manual check returns true here because no update dialog is shown.
        QVERIFY(runUpdate(true));
        delete offline;
        QCOMPARE(toasts->texts, QStringList{kOffline});
    }

    void answerAfterTheScreenIsGoneShowsNothing()
    {
        server.setLaunchDialog(notice(9));
        // The gate holds the notice reply until releaseGate, which leaves time to delete the
        // screen while the request is pending.
        server.setFault(kNews, StandinServer::Fault::gate());
        QCoro::Task<> chain = CheckUtil::checkStart(screen);
        // Waits until the held request has reached the server, so the deletion happens
        // mid-request.
        QTRY_COMPARE(requests(kNews), 1);
        delete screen;
        screen = nullptr;
        // Once the reply arrives for a screen that no longer exists, the chain neither shows a
        // dialog nor goes on to the update check.
        server.releaseGate(kNews);
        QCoro::waitFor(std::move(chain));
        QVERIFY(dialogs().isEmpty());
        QCOMPARE(requests(kUpdate), 0);
    }

    // ---- update check

    void forcedUpdateCannotBeSkipped()
    {
        const qint64 next = CheckUtil::buildNumber() + 100;
        server.setAppUpdate(update(next, true));
        runStart();
        QCOMPARE(topTitle(), QStringLiteral("发现新版本2.6.0"));
        // A forced update cannot be dismissed by a click outside.
        QVERIFY(!top()->options().barrierDismissible);
        press(QStringLiteral("忽略此版"));
        QVERIFY(dialogs().isEmpty());
        QCOMPARE(toasts->texts.value(0), QStringLiteral("该版本有重大更新，无法忽略，请尽快更新"));
        // The skip button on a forced update only toasts and stores nothing, so the next start
        // offers the same version again.
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::jumpVersion, -1), -1);
        runStart();
        QCOMPARE(topTitle(), QStringLiteral("发现新版本2.6.0"));
    }

    void skippedVersionReturnsOnlyOnRequest()
    {
        const qint64 next = CheckUtil::buildNumber() + 100;
        server.setAppUpdate(update(next));
        runStart();
        press(QStringLiteral("忽略此版"));
        // Skipping stores the offered version code, for example buildNumber() + 100, as the
        // version to pass over.
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::jumpVersion, -1), next);
        // Its notes are kept under its version code all the same.
        QCOMPARE(SpUtil::getData<QString>(SpKeys::updateNotes(next), QString()), QStringLiteral("修复了一些问题"));

        runStart();
        QVERIFY(dialogs().isEmpty());
        // The manual check ignores the skip: it returns false because it shows the dialog.
        QVERIFY(!runUpdate(true));
        QCOMPARE(topTitle(), QStringLiteral("发现新版本2.6.0"));
        closeAll();

        // A newer version than the skipped one is offered again at start.
        server.setAppUpdate(update(next + 1));
        // next + 1 is above the stored skip, so the start offers it.
        runStart();
        QCOMPARE(topTitle(), QStringLiteral("发现新版本2.6.0"));
    }

    void updateNow_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        // Only https with a host is opened. The other rows toast "无法打开链接" followed by the URL,
        // which for the empty row is the bare prefix.
        QTest::newRow("https") << "https://kestu.app/dl/kestu.deb" << true;
        QTest::newRow("http") << "http://kestu.app/dl/kestu.deb" << false;
        QTest::newRow("no host") << "https:kestu.deb" << false;
        QTest::newRow("empty") << "" << false;
    }
    void updateNow()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        server.setAppUpdate(update(CheckUtil::buildNumber() + 1, false, url));
        // false asks for the start-time check, which still shows the dialog and so returns false.
        QVERIFY(!runUpdate(false));
        press(QStringLiteral("现在更新"));
        QCOMPARE(launcher->launched, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
        if (!opened)
            QCOMPARE(toasts->texts, QStringList{QStringLiteral("无法打开链接") + url});
        // Nothing is stored by the button.
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::jumpVersion, -1), -1);
    }

    void upToDate_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("shown");
        const QStringList latest{QStringLiteral("已经是最新版本了")};
        // An older server build counts as up to date. Only an asked check toasts; the start-time
        // check stays silent.
        QTest::newRow("same, asked") << qint64(0) << true << latest;
        QTest::newRow("older, asked") << qint64(-5) << true << latest;
        QTest::newRow("same, at start") << qint64(0) << false << QStringList();
    }
    void upToDate()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, asked);
        QFETCH(QStringList, shown);
        server.setAppUpdate(update(CheckUtil::buildNumber() + offset));
        QVERIFY(runUpdate(asked));
        QVERIFY(dialogs().isEmpty());
        QCOMPARE(toasts->texts, shown);
        // With nothing newer, no notes are stored under the server's version code.
        QVERIFY(!SpUtil::contains(SpKeys::updateNotes(CheckUtil::buildNumber() + offset)));
    }

    // ---- update notes

    void notesOfTheInstalledBuild_data()
    {
        // how is a button text, or empty for a click outside; only the buttons mark the notes as
        // read.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("我知道了") << "我知道了" << true << QStringList();
        QTest::newRow("给个好评") << "给个好评" << true << QStringList{QStringLiteral("好评已接收，感谢您的支持~")};
        QTest::newRow("click outside") << "" << false << QStringList();
    }
    void notesOfTheInstalledBuild()
    {
        QFETCH(QString, how);
        QFETCH(bool, read);
        QFETCH(QStringList, shown);
        const qint64 build = CheckUtil::buildNumber();
        SpUtil::saveData(SpKeys::updateNotes(build), QStringLiteral("新增了主题"));
        // A newer build is offered too, yet notes of the installed build win this start, and the
        // update check is not even requested.
        server.setAppUpdate(update(build + 100));
        runStart();
        QCOMPARE(dialogs().size(), 1);
        QCOMPARE(topTitle(), QStringLiteral("本次更新内容"));
        QCOMPARE(requests(kUpdate), 0); // shown instead of the update check
        QVERIFY(top()->options().barrierDismissible);
        if (how.isEmpty()) {
            // A click near the route's corner stands for a click outside the dialog, which closes
            // it because the barrier can be dismissed.
            QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
            QCoreApplication::processEvents();
        } else {
            press(how);
        }
        QVERIFY(dialogs().isEmpty());
        // Read is stored only by the two buttons. A dismissal by the barrier leaves it false, so
        // the notes come back.
        QCOMPARE(SpUtil::getData<bool>(SpKeys::updateNotesRead(build), false), read);
        QCOMPARE(toasts->texts, shown);
        runStart();
        // With the notes read, the next start moves on to the update dialog; otherwise the notes
        // show again.
        QCOMPARE(topTitle(), read ? QStringLiteral("发现新版本2.6.0") : QStringLiteral("本次更新内容"));
    }

    // ---- rating request

    void ratingRequest_data()
    {
        QTest::addColumn<bool>("phone");
        QTest::addColumn<qint64>("hoursLater");
        QTest::addColumn<bool>("shown");
        // The request shows only on a phone and only once more than 12 hours have passed since the
        // first open; exactly 12 hours is too early.
        QTest::newRow("phone, 13 h") << true << qint64(13) << true;
        QTest::newRow("phone, 12 h") << true << qint64(12) << false;
        QTest::newRow("desktop, 13 h") << false << qint64(13) << false;
    }
    void ratingRequest()
    {
        QFETCH(bool, phone);
        QFETCH(qint64, hoursLater);
        QFETCH(bool, shown);
        if (phone)
            Responsive::setPlatformForTesting(Responsive::Platform::Mobile);
        const QDateTime first(QDate(2024, 5, 15), QTime(8, 0));
        // The clock is fixed, so the stored first-open time can be checked to the millisecond.
        Clock::setNowForTesting([first] { return first; });
        // The first start only stores its time.
        QVERIFY(CheckUtil::checkStar(screen));
        // The first call only records the time and returns true with nothing shown.
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::firstOpenTimestamp, 0), first.toMSecsSinceEpoch());
        Clock::setNowForTesting([first, hoursLater] { return first.addSecs(hoursLater * 3600); });
        runStart();
        if (shown) {
            QCOMPARE(topTitle(), QStringLiteral("来自开发者的问候"));
            // A start that asks for a rating sends no request at all, so neither the notice nor
            // the update check runs.
            QCOMPARE(server.log().size(), 0); // nothing else that start
            press(QStringLiteral("残忍拒绝"));
            // Refusing is stored, and afterwards checkStar returns true with nothing shown.
            QVERIFY(SpUtil::getData<bool>(SpKeys::ifHasClicked, false));
            QVERIFY(CheckUtil::checkStar(screen));
        } else {
            QVERIFY(dialogs().isEmpty());
            QCOMPARE(requests(kNews), 1);
        }
        // Later starts never overwrite the first-open time.
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::firstOpenTimestamp, 0), first.toMSecsSinceEpoch());
    }

    // ---- reminder setup

    void reminderSetupOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opensPage");
        QTest::newRow("取消") << "取消" << false;
        QTest::newRow("去设置") << "去设置" << true;
    }
    void reminderSetupOnce()
    {
        QFETCH(QString, button);
        QFETCH(bool, opensPage);
        // The first call shows the prompt and returns true; once it has been answered, the call
        // returns false and shows nothing.
        QVERIFY(CheckUtil::checkShouldShowNotifySetting(screen));
        QCOMPARE(topTitle(), QStringLiteral("缺少重要设置"));
        press(button);
        // The prompt counts as shown whichever button is pressed.
        QVERIFY(SpUtil::getData<bool>(SpKeys::hasShownNotifySetting, false));
        QCOMPARE(dialogs().size(), opensPage ? 1 : 0);
        if (opensPage) {
            QVERIFY(top()->findChild<QWidget *>(QStringLiteral("NotificationPage")) ||
                    top()->content()->objectName() == QLatin1String("NotificationPage"));
            // The notification page opens in its own route, and its back button closes that route.
            top()->findChild<QAbstractButton *>(QStringLiteral("BackButton"))->click();
            QVERIFY(dialogs().isEmpty());
        }
        QVERIFY(!CheckUtil::checkShouldShowNotifySetting(screen));
        QVERIFY(dialogs().isEmpty());
    }

    // ---- consent

    void consentOnTheDesktop()
    {
        QList<bool> results;
        // On the desktop the callback gets true at once, the call returns true, and no sheet
        // opens.
        QVERIFY(CheckUtil::checkPrivacy(screen, [&](bool agreed) { results << agreed; }));
        QCOMPARE(results, QList<bool>{true});
        QVERIFY(dialogs().isEmpty());
    }

    void consentSheet_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("同意") << "PrivacyAgree" << true;
        QTest::newRow("拒绝并退出") << "PrivacyRefuse" << false;
    }
    void consentSheet()
    {
        QFETCH(QString, button);
        QFETCH(bool, agreed);
        Responsive::setPlatformForTesting(Responsive::Platform::Mobile);
        int pops = 0;
        // The hook counts the pops that refusing triggers instead of leaving the screen.
        CheckUtil::setPopForTesting([&] { ++pops; });
        QList<bool> results;
        // On a phone the sheet opens and the call returns false; the answer comes later through
        // the callback.
        QVERIFY(!CheckUtil::checkPrivacy(screen, [&](bool a) { results << a; }));
        QCOMPARE(dialogs().size(), 1);
        // The sheet cannot be dismissed by a click outside, so only the two buttons close it.
        QVERIFY(!top()->options().barrierDismissible);
        auto *text = top()->findChild<QLabel *>(QStringLiteral("PrivacyText"));
        QVERIFY(text);
        QVERIFY(text->text().contains(QStringLiteral("《用户协议》")));
        QVERIFY(text->text().contains(QStringLiteral("《隐私政策》")));
        top()->findChild<QAbstractButton *>(button)->click();
        QCoreApplication::processEvents();
        QVERIFY(dialogs().isEmpty());
        QCOMPARE(results, QList<bool>{agreed});
        // Agreeing never pops; refusing pops once.
        QCOMPARE(pops, agreed ? 0 : 1);
        // The sheet itself stores nothing; its caller does.
        QVERIFY(!SpUtil::contains(SpKeys::agreePrivacy20211011));
    }
};

QTEST_MAIN(TstCheckUtil)
#include "tst_check_util.moc"
