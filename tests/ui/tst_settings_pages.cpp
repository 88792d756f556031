// The settings pages of the Me tab: global settings, the reminder setup, about, help and platforms.
#include "shown_checks.h"
#include "test_env.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "standin_server.h"
#include "sync/sync_all.h"
#include "ui/app/app_style.h"
#include "ui/app/my_app.h"
#include "ui/common/setting_row.h"
#include "ui/common/switch_button.h"
#include "ui/index/avatar_image.h"
#include "ui/index/index_page.h"
#include "ui/me/about_page.h"
#include "ui/me/global_setting_page.h"
#include "ui/me/help_page.h"
#include "ui/me/multi_platform_page.h"
#include "ui/me/notification_page.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QUrlQuery>
#include <QToolButton>
#include <memory>

namespace {

// Published as UrlLauncherPlugin in init. canLaunch answers true only for valid URLs while
// openable is set, and launch records each URL without opening it. Tests clear openable to reach
// the failure toasts.
class FakeLauncher : public QObject, public UrlLauncherInterface {
    Q_OBJECT
    Q_INTERFACES(UrlLauncherInterface)
public:
    bool canLaunch(const QUrl &url) const override { return url.isValid() && openable; }
    bool launch(const QUrl &url) override
    {
        launched << url;
        return true;
    }
    bool openable = true;
    QList<QUrl> launched;
};

// Published only in the offline case of reminderWithoutACode, where it always reports
// Disconnected.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

// Every toast shown, in order.
class ToastRecorder : public QObject {
public:
    // Installed on the application, it sees the Show event of every object. It records the text of
    // the ToastText child of any object named Toast, and returns false so every event still
    // reaches its target.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        return false;
    }
};

// The bind-code request path. server.log(kBindCode) counts the requests made to it, and setFault
// and releaseGate act on it.
const QString kBindCode = QStringLiteral("/console/getBindCode");

} // namespace

// The server is started once for the whole case. Each test gets a new environment, a config file
// pointing at that server, a seeded user with a token, a toast recorder, and a 1200x800 host
// holding MyApp.
class TstSettingsPages : public QObject {
    Q_OBJECT

private:
    StandinServer server;
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ToastRecorder> toasts;
    std::unique_ptr<QWidget> host;
    FakeLauncher *launcher = nullptr;
    std::unique_ptr<FakeConnectivity> connectivity;
    MyApp *app = nullptr;
    // Filled from seedUser in init. Both the bind code and the mail subject embed it.
    qint64 userId = 0;

    // Returns nullptr when app is gone or its home widget is not an IndexPage.
    IndexPage *root() const { return app ? qobject_cast<IndexPage *>(app->homeWidget()) : nullptr; }
    DialogRoute *top() const { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    // Three rounds of event processing let events that post further events run to the end, which a
    // single round may not do.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // The QTRY sits in a lambda for the same reason as above: it may return from its enclosing
    // function, which must return void.
    template <class P> P *open()
    {
        auto *page = new P;
        PageUtil::openPage(app, page);
        [&] { QTRY_VERIFY(page->isVisible()); }();
        return page;
    }
    // Logs the missing row's text, so a following QVERIFY(r) failure names the row.
    SettingRow *row(GlobalSettingPage *page, const QString &text)
    {
        SettingRow *r = page->list()->row(text);
        if (!r)
            qWarning() << "no row" << text;
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        SyncAll::installHooks();
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Each test writes the server's config into its own config directory and points the config
        // environment variable at it. MyConfig::reload then reads that file.
        const QString configPath = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        // Drops connections left from an earlier test, so requests start afresh against this
        // test's server state.
        DioManager::instance().clearConnectionsForTesting();
        launcher = new FakeLauncher;
        PluginRegistry::instance().publish(QStringLiteral("UrlLauncherPlugin"), launcher);
        // The avatar loader never calls back, so no image is fetched.
        AvatarImage::setLoaderForTesting([](const QUrl &, QObject *, std::function<void(const QImage &)>) {});
        ThemeWrapper::resetForTesting();
        userId = server.seedUser(QStringLiteral("tok-me"), QStringLiteral("13900000002"), QStringLiteral("设置者"));
        // Start-up reads this launch dialog and an update answer whose newest build equals this
        // build. aboutVersionAndUpdateCheck's up-to-date case relies on start-up leaving no extra
        // route open.
        server.setLaunchDialog(QJsonObject{{"id", -1}, {"type", 0}, {"title", ""}, {"image", ""}, {"param1", ""},
                                           {"param2", ""}, {"param3", ""}, {"param4", ""}});
        server.setAppUpdate(QJsonObject{{"lastestVersionCode", CheckUtil::buildNumber()}});
        server.clearFaults();
        // Clearing faults and the log makes request counts like server.log(...).size() start at
        // zero in every test.
        server.clearLog();
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-me"));
        // Created before MyApp, so toasts shown during start-up are recorded too.
        toasts = std::make_unique<ToastRecorder>();
        host = std::make_unique<QWidget>();
        host->resize(1200, 800);
        app = new MyApp(host.get());
        app->resize(host->size());
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(root());
        // The home page's start-up work gets time to run before the test begins.
        settle();
    }

    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        host.reset();
        app = nullptr;
        // Lets the destroyed widgets' deferred deletions run.
        settle();
        server.clearFaults();
        // Faults are cleared first so no held request blocks the sync. The test then waits up to
        // 15 s for sync to go idle, so nothing from this test runs into the next.
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        toasts.reset();
        ThemeWrapper::resetForTesting();
        AvatarImage::setLoaderForTesting({});
        CheckUtil::setNotificationPageFactory({});
        // Deleted only after the app that used it is gone.
        delete launcher;
        env.reset();
        connectivity.reset();
    }

    void cleanupTestCase() { qunsetenv("KESTU_CONFIG"); }

    // ---- global settings

    void globalFreshSettings()
    {
        // A fresh installation shows four sections and ten rows, with six switches all on and four
        // value labels holding their defaults.
        auto *page = open<GlobalSettingPage>();
        QCOMPARE(page->title(), QStringLiteral("全局设置"));
        QVERIFY(!page->backButton()->isVisible());
        QStringList sections;
        for (auto *l : page->findChildren<QLabel *>(QStringLiteral("SettingSectionTitle")))
            sections << l->text();
        QCOMPARE(sections, (QStringList{QStringLiteral("清单相关设置"), QStringLiteral("显示相关设置"),
                                        QStringLiteral("字体相关设置"), QStringLiteral("页面相关设置")}));
        QStringList texts;
        int switchesOn = 0;
        QStringList values;
        for (auto *r : page->list()->rows()) {
            texts << r->options().text;
            if (r->switchButton())
                switchesOn += r->switchButton()->isChecked();
            if (r->valueLabel())
                values << r->valueLabel()->text();
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("完成任务时显示撤销按钮"), QStringLiteral("删除任务时需要二次确认"),
                                     QStringLiteral("创建任务后弹出成功通知"), QStringLiteral("是否显示详情描述"),
                                     QStringLiteral("标题最大显示行数"), QStringLiteral("详情描述最大显示行数"),
                                     QStringLiteral("字体"), QStringLiteral("字号"),
                                     QStringLiteral("显示“三只维尔克”页面"), QStringLiteral("显示“专注”页面")}));
        QCOMPARE(switchesOn, 6);
        QCOMPARE(values, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("霞鹜臻楷"),
                                      QStringLiteral("标准")}));
    }

    // Choosing a text size or a font applies at once to the page that is open: its title,
    // its section titles and its rows.
    void globalTextSizeAppliesAtOnce_data()
    {
        // A value of -1 leaves that setting alone. The three data rows change only the size, or
        // only the family.
        QTest::addColumn<int>("size");   // -1: not changed
        QTest::addColumn<int>("family"); // -1: not changed
        QTest::newRow("largest size") << 5 << -1;
        QTest::newRow("smallest size") << 0 << -1;
        QTest::newRow("the platform's font") << -1 << 0;
    }
    void globalTextSizeAppliesAtOnce()
    {
        QFETCH(int, size);
        QFETCH(int, family);
        auto *page = open<GlobalSettingPage>();
        SettingRow *r = row(page, QStringLiteral("字号"));
        QVERIFY(r);
        struct Piece {
            QLabel *label;
            double size;
            bool bold;
        };
        // The expected fonts come from AppStyle::font at the current scale: the title is 18 and
        // bold, the first section title 14 and bold, and the row text and value 14 and regular.
        const QList<Piece> pieces{{page->titleLabel(), 18, true},
                                  {page->findChild<QLabel *>(QStringLiteral("SettingSectionTitle")), 14, true},
                                  {r->textLabel(), 14, false},
                                  {r->valueLabel(), 14, false}};
        QList<QFont> before;
        for (const Piece &p : pieces) {
            QVERIFY(p.label);
            // The old fonts are kept so the test can prove each label really changed.
            before << p.label->font();
        }
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        if (size >= 0)
            global.saveFontSize(size);
        if (family >= 0)
            global.saveFontFamily(family);
        // Waits until the app-wide scale matches the stored size, for example 1.4 for size 5. In
        // the family case the size is unchanged, so this passes at once, and settle gives the
        // family change time to apply.
        QTRY_COMPARE(AppStyle::textScale(), AppStyle::textScaleFor(global.fontSize));
        settle();
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QFont want = AppStyle::font(pieces[i].size, pieces[i].bold);
            const QFont got = pieces[i].label->font();
            // A label left with its old font fails, and the message names it by its text.
            QVERIFY2(got != before[i], qPrintable(pieces[i].label->text()));
            QCOMPARE(got.pixelSize(), want.pixelSize());
            QCOMPARE(got.family(), want.family());
        }
    }

    // Muted and coloured texts inside tappable rows and boxes draw in their own colours, not
    // in the text colour of the button that holds them.
    void textsInsideButtonsKeepTheirColour_data()
    {
        QTest::addColumn<QString>("where");
        for (const char *w : {"global value", "about version", "help note", "reminder open section"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void textsInsideButtonsKeepTheirColour()
    {
        QFETCH(QString, where);
        const ThemeData &t = AppStyle::theme();
        // The body colour falls back to textColor when the theme has no valid bodyTextColor.
        const QColor body = t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor;
        // Returns the body colour at the given alpha: 0.6 for the value and version labels, 0.3
        // for the help note.
        auto faded = [body](double alpha) {
            QColor c = body;
            c.setAlphaF(float(alpha));
            return c;
        };
        QWidget *page = nullptr;
        QLabel *label = nullptr;
        QColor colour;
        if (where == QLatin1String("global value")) {
            auto *p = open<GlobalSettingPage>();
            page = p;
            label = row(p, QStringLiteral("字号"))->valueLabel();
            colour = faded(0.6);
        } else if (where == QLatin1String("about version")) {
            page = open<AboutPage>();
            label = page->findChild<QLabel *>(QStringLiteral("VersionText"));
            colour = faded(0.6);
        } else if (where == QLatin1String("help note")) {
            page = open<HelpPage>();
            label = page->findChild<QLabel *>(QStringLiteral("FeedbackNote"));
            colour = faded(0.3);
        } else {
            auto *p = open<NotificationPage>();
            page = p;
            // The section is opened first, and its title is expected in the accent colour:
            // secondary, or primary when secondary is invalid.
            QTest::mouseClick(p->wechatSection()->header(), Qt::LeftButton);
            label = p->wechatSection()->titleLabel();
            colour = t.secondary.isValid() ? t.secondary : t.primary;
        }
        QVERIFY(label);
        settle();
        // Both checks return an empty string on success and a description of what is wrong
        // otherwise.
        const QString wrong = shown::labelsNotInTheirColourText(page);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QString ink = shown::notDrawnIn(label, colour);
        QVERIFY2(ink.isEmpty(), qPrintable(ink));
    }

    void globalChoices_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("choose"); // -1: the list is dismissed
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("title lines: all") << "标题最大显示行数" << 0 << "todo_todo_title_max_line" << "全部显示";
        QTest::newRow("notes lines: 1") << "详情描述最大显示行数" << 1 << "todo_todo_content_max_line" << "1";
        QTest::newRow("font: default") << "字体" << 0 << "setting_font_family" << "默认";
        QTest::newRow("font: OPPOSans") << "字体" << 3 << "setting_font_family" << "OPPOSans";
        QTest::newRow("size: largest") << "字号" << 5 << "todo_font_size" << "巨无霸";
        QTest::newRow("size: dismissed") << "字号" << -1 << "todo_font_size" << "标准";
        QTest::newRow("title lines: dismissed") << "标题最大显示行数" << -1 << "todo_todo_title_max_line" << "2";
    }
    void globalChoices()
    {
        QFETCH(QString, row);
        QFETCH(int, choose);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        auto *page = open<GlobalSettingPage>();
        SettingRow *r = this->row(page, row);
        QVERIFY(r);
        QTest::mouseClick(r, Qt::LeftButton);
        // The selection list is the second route, on top of the page.
        QCOMPARE(DialogRoute::openRoutes().size(), 2);
        if (choose < 0) {
            QTest::keyClick(top(), Qt::Key_Escape);
            QCOMPARE(DialogRoute::openRoutes().size(), 1);
            // Dismissing the list writes nothing.
            QVERIFY(!SpUtil::contains(key));
        } else {
            QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow%1").arg(choose)),
                              Qt::LeftButton);
            QCOMPARE(DialogRoute::openRoutes().size(), 1); // the list closes, the page stays
            // The value stored is the position of the picked entry.
            QCOMPARE(SpUtil::getData<int>(key, -1), choose);
        }
        // For the font row the app-wide family must follow the pick at once, and position 0 must
        // give an empty family.
        QCOMPARE(r->valueLabel()->text(), shown);
        // The whole app follows at once.
        if (key == QLatin1String("setting_font_family") && choose >= 0)
            QTRY_COMPARE(AppStyle::fontFamily(), AppStyle::fontFamilyFor(choose));
        // Only two sizes reach this check. Position 5 gives 1.4, and a dismissed list keeps the
        // fresh value 1.1, which is position 2 in the six scales listed below.
        if (key == QLatin1String("todo_font_size"))
            QTRY_COMPARE(AppStyle::textScale(), choose == 5 ? 1.4 : 1.1);
        if (row == QStringLiteral("字体") && choose == 0)
            QCOMPARE(AppStyle::fontFamily(), QString());
    }

    void globalChoiceListsDrawTheirSamples()
    {
        auto *page = open<GlobalSettingPage>();
        // Walks SelectionRow0, 1, and so on until one is missing, collecting a property of each
        // row's first label. For sampleFamily, a non-empty family also adds the family the label
        // is drawn in. The default entry gives one empty value and each of the three named fonts
        // gives two, so the list holds 1 + 3×2 = 7 values.
        const auto listed = [this](const char *property) {
            QVariantList values;
            for (int i = 0;; ++i) {
                auto *b = top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow%1").arg(i));
                if (!b)
                    break;
                auto *l = b->findChild<QLabel *>();
                values << l->property(property);
                if (QString::fromLatin1(property) == QLatin1String("sampleFamily") && !l->property(property).toString().isEmpty())
                    values << l->font().families().value(0); // drawn in that family
            }
            return values;
        };
        QTest::mouseClick(row(page, QStringLiteral("字体")), Qt::LeftButton);
        QCOMPARE(listed("sampleFamily"),
                 (QVariantList{QString(), QStringLiteral("XiaWuWenKai"), QStringLiteral("XiaWuWenKai"),
                               QStringLiteral("JingNanMaiYuan"), QStringLiteral("JingNanMaiYuan"),
                               QStringLiteral("OPPOSans"), QStringLiteral("OPPOSans")}));
        QCOMPARE(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow0"))->findChild<QLabel *>()->text(),
                 QStringLiteral("默认（示例文字）"));
        // The font list is closed first so that top() is the size list once it opens.
        top()->close();
        QTest::mouseClick(row(page, QStringLiteral("字号")), Qt::LeftButton);
        // Six sizes, with scales from 0.9 to 1.4 in steps of 0.1.
        QCOMPARE(listed("textScale"), (QVariantList{0.9, 1.0, 1.1, 1.2, 1.3, 1.4}));
        QCOMPARE(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow5"))->findChild<QLabel *>()->text(),
                 QStringLiteral("巨无霸"));
    }

    void globalSwitches_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("key");
        QTest::newRow("restore") << "完成任务时显示撤销按钮" << "setting_show_restore";
        QTest::newRow("confirm delete") << "删除任务时需要二次确认" << "setting_confirm_delete";
        QTest::newRow("toast on insert") << "创建任务后弹出成功通知" << "setting_show_toast_when_insert";
        QTest::newRow("notes") << "是否显示详情描述" << "todo_todo_show_content";
        QTest::newRow("velk") << "显示“三只维尔克”页面" << "setting_open_velk";
        QTest::newRow("focus") << "显示“专注”页面" << "setting_open_tomato";
    }
    void globalSwitches()
    {
        QFETCH(QString, row);
        QFETCH(QString, key);
        auto *page = open<GlobalSettingPage>();
        SettingRow *r = this->row(page, row);
        // Every switch starts on, so a click on the row text must store false. The default true
        // ensures a missing key fails.
        QTest::mouseClick(r, Qt::LeftButton, {}, r->textLabel()->geometry().center());
        QCOMPARE(SpUtil::getData<bool>(key, true), false);
        QVERIFY(!r->switchButton()->isChecked());
        // The click on the switch itself turns the setting back on, and the default false ensures
        // a real true was stored.
        QTest::mouseClick(r->switchButton(), Qt::LeftButton);
        QCOMPARE(SpUtil::getData<bool>(key, false), true);
        QVERIFY(r->switchButton()->isChecked());
    }

    void globalSwitchFollowsTheHolderNotTheSwitch()
    {
        auto *page = open<GlobalSettingPage>();
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        SettingRow *r = row(page, QStringLiteral("删除任务时需要二次确认"));
        // The row is not told of this change, so the switch keeps showing on.
        global.confirmDelete = false; // behind the page's back: the switch still shows on
        QVERIFY(r->switchButton()->isChecked());
        QTest::mouseClick(r->switchButton(), Qt::LeftButton);
        // The click stores the opposite of the holder, true, even though the switch showed on.
        QCOMPARE(global.confirmDelete, true);
        QCOMPARE(SpUtil::getData<bool>(QStringLiteral("setting_confirm_delete"), false), true);
    }

    void globalVelkSwitchChangesTheRail()
    {
        auto *page = open<GlobalSettingPage>();
        QVERIFY(root()->railButton(0));
        SettingRow *r = row(page, QStringLiteral("显示“三只维尔克”页面"));
        QTest::mouseClick(r, Qt::LeftButton);
        // Switching the row off removes the first rail button, and switching it on brings it back.
        // The rebuild may happen later, hence the QTRY.
        QTRY_VERIFY(!root()->railButton(0));
        QTest::mouseClick(r, Qt::LeftButton);
        QTRY_VERIFY(root()->railButton(0));
    }

    // ---- reminder setup

    void reminderFetchesAndCopiesTheCode()
    {
        // The clipboard is given known text so the copy can be observed.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto *page = open<NotificationPage>();
        QCOMPARE(page->title(), QStringLiteral("通知提醒设置"));
        QVERIFY(!page->backButton()->isVisible());
        QVERIFY(!page->wechatSection()->isExpanded());
        QVERIFY(!page->systemSection()->isExpanded());
        QVERIFY(!page->wechatStepper()->isVisible());
        QCOMPARE(page->wechatSection()->titleLabel()->text(), QStringLiteral("1.微信提醒（推荐）"));
        QCOMPARE(page->systemSection()->titleLabel()->text(), QStringLiteral("2.系统通知（仅支持移动端）"));

        // The code is "KB" followed by the seeded user id, so user 7 would give KB7. The page
        // fetches it with one GET when it opens.
        const QString code = QStringLiteral("KB%1").arg(userId);
        QTRY_COMPARE(page->bindCode(), code);
        QCOMPARE(server.log(kBindCode).size(), 1);
        QCOMPARE(server.log(kBindCode).first().method, QStringLiteral("GET"));

        QTest::mouseClick(page->wechatSection()->header(), Qt::LeftButton);
        QVERIFY(page->wechatSection()->isExpanded());
        VerticalStepper *steps = page->wechatStepper();
        QCOMPARE(steps->count(), 3);
        // Opening the section starts at the second step, index 1, and shows only that step's
        // content.
        QCOMPARE(steps->currentStep(), 1);
        QVERIFY(steps->content(1)->isVisible());
        QVERIFY(!steps->content(0)->isVisible());
        // The second label of the step's title button holds the step text with the code appended.
        QCOMPARE(steps->titleButton(1)->findChildren<QLabel *>().value(1)->text(),
                 QStringLiteral("向公众号发送绑定码：") + code);
        QVERIFY(page->copyButton()->isVisible());

        QTest::mouseClick(page->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), code);
        // The toast quotes the copied code.
        QCOMPARE(toasts->texts.last(), QStringLiteral("已复制“%1”到剪切板").arg(code));

        // Step 3 opens and step 2 closes.
        QTest::mouseClick(steps->titleButton(2), Qt::LeftButton);
        QCOMPARE(steps->currentStep(), 2);
        QVERIFY(steps->content(2)->isVisible());
        QVERIFY(!steps->content(1)->isVisible());
        QVERIFY(page->wechatButton()->isVisible());

        // The other section: the one step of a desktop.
        QTest::mouseClick(page->systemSection()->header(), Qt::LeftButton);
        // This platform's section has a single step.
        QCOMPARE(page->otherStepper()->count(), 1);
        QCOMPARE(page->otherStepper()->titleButton(0)->findChildren<QLabel *>().value(1)->text(),
                 QStringLiteral("请前往移动端设置"));
        // The pictures of the steps are there.
        for (auto *l : page->findChildren<QLabel *>(QStringLiteral("StepPicture")))
            QVERIFY2(!l->pixmap().isNull(), qPrintable(l->property("assetPath").toString()));
    }

    void reminderWithoutACode_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("toast");
        QTest::newRow("offline") << true << QStringLiteral("未连接到网络，请先连接网络");
        QTest::newRow("refused") << false << QStringLiteral("服务繁忙");
    }
    void reminderWithoutACode()
    {
        QFETCH(bool, offline);
        QFETCH(QString, toast);
        // Offline is produced by publishing the connectivity plugin. Refused is produced by the
        // server answering 500 with the toast text as its message.
        if (offline) {
            connectivity = std::make_unique<FakeConnectivity>();
            PluginRegistry::instance().publish(QStringLiteral("FakeConnectivity"), connectivity.get());
        } else {
            server.setFault(kBindCode, StandinServer::Fault::refuse(500, toast));
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        auto *page = open<NotificationPage>();
        QTRY_VERIFY(toasts->texts.contains(toast));
        // Without an answer the code stays empty.
        QCOMPARE(page->bindCode(), QString());
        // The section is expanded directly so the copy button can be reached.
        page->wechatSection()->setExpanded(true);
        QTest::mouseClick(page->copyButton(), Qt::LeftButton);
        // Copying with no code shows a hint and leaves the clipboard as it was.
        QCOMPARE(toasts->texts.last(), QStringLiteral("尚未获取到绑定码，请检查网络后重新打开本页"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void reminderAnswerAfterThePageWentChangesNothing()
    {
        // The gate fault holds the bind-code request at the server until releaseGate.
        server.setFault(kBindCode, StandinServer::Fault::gate());
        QPointer<NotificationPage> page = open<NotificationPage>();
        // The page is closed only after its request has reached the server.
        QTRY_COMPARE(server.log(kBindCode).size(), 1);
        top()->close();
        QTRY_VERIFY(!page);
        // The toast count is noted before the held answer is released to a page that no longer
        // exists.
        const int shown = int(toasts->texts.size());
        server.releaseGate(kBindCode);
        // A second page asks again and gets its own answer; the first answer went nowhere.
        server.clearFaults();
        auto *again = open<NotificationPage>();
        QTRY_COMPARE(again->bindCode(), QStringLiteral("KB%1").arg(userId));
        QCOMPARE(server.log(kBindCode).size(), 2);
        // Neither answer added a toast: the late one found no page, and the successful one shows
        // none.
        QCOMPARE(int(toasts->texts.size()), shown);
    }

    void reminderOpensWechat_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("missing") << false;
    }
    void reminderOpensWechat()
    {
        QFETCH(bool, installed);
        launcher->openable = installed;
        auto *page = open<NotificationPage>();
        page->wechatSection()->setExpanded(true);
        // Step index 2, the third step, holds the button that opens the app.
        page->wechatStepper()->setCurrentStep(2);
        QTest::mouseClick(page->wechatButton(), Qt::LeftButton);
        // With openable cleared, canLaunch is false, so nothing is launched and a failure toast is
        // shown.
        if (installed) {
            QCOMPARE(launcher->launched, QList<QUrl>{QUrl(QStringLiteral("weixin://"))});
        } else {
            QVERIFY(launcher->launched.isEmpty());
            QCOMPARE(toasts->texts.last(), QStringLiteral("跳转微信失败，请检查是否已安装微信"));
        }
    }

    void reminderFromThePromptFillsTheWindow()
    {
        // The check opens a prompt route, and its ConfirmButton opens the reminder page as the
        // newest route.
        QVERIFY(CheckUtil::checkShouldShowNotifySetting(app));
        QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
        auto *page = qobject_cast<NotificationPage *>(top()->content());
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        // Opened from the prompt, the page fills the whole app and shows a back arrow, which
        // closes every route.
        QCOMPARE(top()->panel()->size(), app->size());
        QVERIFY(page->backButton()->isVisible());
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        // From openPage: no arrow, Esc closes.
        auto *inDialog = open<NotificationPage>();
        QVERIFY(!inDialog->backButton()->isVisible());
        QTest::keyClick(top(), Qt::Key_Escape);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }
    // ---- about, help, platforms

    void aboutVersionAndUpdateCheck_data()
    {
        QTest::addColumn<int>("ahead"); // how far the server's newest build is ahead of this one
        QTest::newRow("up to date") << 0;
        QTest::newRow("newer") << 1;
    }
    void aboutVersionAndUpdateCheck()
    {
        QFETCH(int, ahead);
        // The root page's own start-up check is done first.
        const QString path = QStringLiteral("/console/appUpdate/v1");
        // Waits until the start-up update check has reached the server once before the newer
        // answer is set, so only the tap below can see it.
        QTRY_COMPARE(server.log(path).size(), 1);
        settle();
        // The server's newest build is 0 or 1 ahead of this one.
        server.setAppUpdate(QJsonObject{{"lastestVersionName", "2.6.0"},
                                        {"lastestVersionCode", CheckUtil::buildNumber() + ahead},
                                        {"updateContent", QStringLiteral("修复了一些问题")},
                                        {"downloadUrl", TestEnv::loopbackBase() + QStringLiteral("/dl")},
                                        {"isForce", false}});
        auto *page = open<AboutPage>();
        QCOMPARE(page->title(), QStringLiteral("关于"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("VersionText"))->text(), QStringLiteral("2.5.2"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("CheckUpdateBadge"))->text(), QStringLiteral("检查更新"));
        QTest::mouseClick(page->row(QStringLiteral("软件版本")), Qt::LeftButton);
        // Tapping the version row sends a second update request.
        QTRY_COMPARE(server.log(path).size(), 2);
        if (ahead == 0) {
            QTRY_VERIFY(toasts->texts.contains(QStringLiteral("已经是最新版本了")));
            // When up to date, a toast is shown and only the about page's route stays open.
            QCOMPARE(DialogRoute::openRoutes().size(), 1);
        } else {
            // A newer build opens a second route whose title names the new version.
            QTRY_COMPARE(DialogRoute::openRoutes().size(), 2);
            QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("发现新版本2.6.0"));
        }
    }

    // The "检查更新" badge is as high as its text and padding, centred in its row.
    void aboutBadgeKeepsItsHeight()
    {
        auto *page = open<AboutPage>();
        auto *badge = page->findChild<QLabel *>(QStringLiteral("CheckUpdateBadge"));
        SettingRow *row = page->row(QStringLiteral("软件版本"));
        QVERIFY(badge && row);
        QTRY_VERIFY(badge->isVisible());
        // The natural height is the text's line height plus 4 px above and below, so a 17 px line
        // gives 25, with 2 px of slack allowed.
        const int natural = badge->fontMetrics().height() + 8; // 4 above and below
        QVERIFY2(qAbs(badge->height() - natural) <= 2, qPrintable(QString::number(badge->height())));
        QVERIFY(badge->height() < row->height());
        const int centre = badge->mapTo(row, badge->rect().center()).y();
        // The badge's centre must sit within 2 px of the row's middle.
        QVERIFY(qAbs(centre - row->height() / 2) <= 2);
    }

    void aboutFooterFollowsTheClock()
    {
        // The clock is fixed, so the footer's year range is predictable.
        Clock::setNowForTesting([] { return QDateTime(QDate(2031, 6, 1), QTime(9, 0)); });
        auto *page = open<AboutPage>();
        const QString footer = page->footer()->text();
        // The footer must hold both the first year and the fixed clock's year, the maker name from
        // the config, and no unfilled brace placeholder.
        QVERIFY2(footer.contains(QStringLiteral("2018")) && footer.contains(QStringLiteral("2031")), qPrintable(footer));
        QVERIFY(footer.contains(MyConfig::instance().makerName));
        QVERIFY(!footer.contains(QLatin1Char('{')));
    }

    void aboutLinks_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        const QString base = server.baseUrl(); // the stand-in's configuration holds the web pages too
        QTest::newRow("agreement") << "用户协议" << base + "/agreement.html" << false;
        QTest::newRow("privacy") << "隐私政策" << base + "/privacy.html" << false;
        QTest::newRow("product") << "应用官网" << base + "/" << false;
        // In this case the launcher refuses, so the address is never compared.
        QTest::newRow("product, no browser") << "应用官网" << QString() << true;
    }
    void aboutLinks()
    {
        QFETCH(QString, row);
        QFETCH(QString, address);
        QFETCH(bool, refused);
        launcher->openable = !refused;
        auto *page = open<AboutPage>();
        QTest::mouseClick(page->row(row), Qt::LeftButton);
        if (refused) {
            QVERIFY(launcher->launched.isEmpty());
            QCOMPARE(toasts->texts.last(), QStringLiteral("打开网页失败"));
        } else {
            QCOMPARE(launcher->launched.size(), 1);
            QCOMPARE(launcher->launched.first().scheme(), QStringLiteral("https"));
            // Addresses are compared with the query removed, so any query the page appends does
            // not matter.
            QCOMPARE(launcher->launched.first().adjusted(QUrl::RemoveQuery), QUrl(address));
        }
    }

    // The help page's box and texts wrap within the page's width at the standard and the
    // largest text size: nothing runs past the visible width, nothing wrapped is cut below.
    void helpTextsFitThePage_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::newRow("standard") << 2;
        QTest::newRow("largest") << 5;
    }
    void helpTextsFitThePage()
    {
        QFETCH(int, fontSize);
        // The size is saved before the page opens, so the page is built at that size.
        ThemeWrapper::of<GlobalSettingProvider>().saveFontSize(fontSize);
        settle();
        auto *page = open<HelpPage>();
        settle();
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        const int visible = scroll->viewport()->width();
        QVERIFY(visible > 0);
        for (QWidget *w : {static_cast<QWidget *>(page->feedbackBox()),
                           static_cast<QWidget *>(page->findChild<QLabel *>(QStringLiteral("FeedbackNote"))),
                           static_cast<QWidget *>(page->answers())}) {
            QVERIFY(w);
            // Each widget's rect in viewport coordinates must lie within 0 to visible - 1.
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            QVERIFY2(r.left() >= 0 && r.right() < visible,
                     qPrintable(QStringLiteral("%1: %2..%3 of %4").arg(w->objectName()).arg(r.left()).arg(r.right()).arg(visible)));
            // For widgets whose height depends on their width, a height below heightForWidth means
            // wrapped lines are cut off.
            if (w->hasHeightForWidth())
                QVERIFY2(w->height() >= w->heightForWidth(w->width()), qPrintable(w->objectName()));
        }
    }

    // The reminder page's step pictures (PNG and JPEG) are read by their formats' readers.
    void reminderStepPicturesHavePixels()
    {
        auto *page = open<NotificationPage>();
        const QList<QLabel *> pictures = page->findChildren<QLabel *>(QStringLiteral("StepPicture"));
        // The page has exactly two step pictures.
        QCOMPARE(pictures.size(), 2);
        for (QLabel *picture : pictures) {
            const QImage image = picture->pixmap().toImage();
            QSet<QRgb> colours;
            // Every fourth pixel in both directions is sampled.
            for (int y = 0; y < image.height(); y += 4)
                for (int x = 0; x < image.width(); x += 4)
                    colours.insert(image.pixel(x, y));
            // More than 16 distinct colours show that a real picture was decoded, not a blank or
            // flat one.
            QVERIFY2(colours.size() > 16, qPrintable(picture->property("assetPath").toString()));
        }
    }

    void helpMailAndAnswers()
    {
        auto *page = open<HelpPage>();
        QCOMPARE(page->title(), QStringLiteral("帮助与反馈"));
        // The answers are plain text, so the bracketed paths in them show literally.
        QCOMPARE(page->answers()->textFormat(), Qt::PlainText);
        QCOMPARE(page->answers()->text(),
                 QStringLiteral("Q：为何我的建议没有被采纳？\n"
                                "A：我们会认真阅读并评估每一个用户提供的建议，对于优质的建议，我们会采纳并加入到开发计划中，"
                                "但产品的研发和升级需要一定的时间，请您耐心等待，我们会不断提升产品价值与用户体验，感谢您的理解。\n\n"
                                "Q：如何注销账号？\nA：在软件内[我的]-[点击头像位置]-[注销账号]即可。\n\n"
                                "Q：为何重复任务没有自动生成？\nA：每完成一次重复任务后才会生成下一次待完成的重复任务。\n\n"
                                "Q：为何我的手机收不到通知提醒？\n"
                                "A：请按照通知设置提示设置好通知权限，并发送测试通知测试，若仍然收不到，说明您的手机不支持系统推送，"
                                "请使用微信通知。\n\n"));
        // Clicking the feedback box launches one mailto URL.
        QTest::mouseClick(page->feedbackBox(), Qt::LeftButton);
        QCOMPARE(launcher->launched.size(), 1);
        const QUrl mail = launcher->launched.first();
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        // The subject is decoded fully and must embed the seeded user id, among other parts.
        const QString subject = QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
        QCOMPARE(subject, QStringLiteral("[Kestu]反馈（ID：%1/2.5.2/linux/linux/SDK：unknown）").arg(userId));
    }

    void platformRows()
    {
        auto *page = open<MultiPlatformPage>();
        QCOMPARE(page->title(), QStringLiteral("跨平台"));
        QStringList sections;
        for (auto *l : page->findChildren<QLabel *>(QStringLiteral("SettingSectionTitle")))
            sections << l->text();
        QCOMPARE(sections, (QStringList{QStringLiteral("移动端"), QStringLiteral("电脑端"), QStringLiteral("手表端")}));
        const QList<SettingRow *> rows = page->list()->rows();
        // Seven rows spread over the three sections.
        QCOMPARE(rows.size(), 7);
        const QSet<QString> desktop{QStringLiteral("Windows"), QStringLiteral("macOS"), QStringLiteral("Linux")};
        for (SettingRow *r : rows) {
            // Cleared for each row, so every row's launches are counted alone.
            launcher->launched.clear();
            QTest::mouseClick(r, Qt::LeftButton);
            // Only the three desktop rows open the product page, and only they carry a chevron.
            const bool opens = desktop.contains(r->options().text);
            QCOMPARE(r->chevron() != nullptr, opens);
            if (opens) {
                QCOMPARE(launcher->launched.size(), 1);
                QCOMPARE(launcher->launched.first().adjusted(QUrl::RemoveQuery), QUrl(server.baseUrl() + "/"));
                // Their value label shows the configured product page address.
                QCOMPARE(r->valueLabel()->text(), MyConfig::instance().productPageUrl);
            } else {
                QVERIFY2(launcher->launched.isEmpty(), qPrintable(r->options().text));
            }
        }
        // The first row belongs to the mobile section and the last to the watch section.
        QCOMPARE(rows.first()->valueLabel()->text(), QStringLiteral("应用市场搜索“Kestu”"));
        QCOMPARE(rows.last()->valueLabel()->text(), QStringLiteral("敬请期待"));
    }
};

QTEST_MAIN(TstSettingsPages)
#include "tst_settings_pages.moc"
