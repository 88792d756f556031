// The root page: tabs and rail, the sync indicator, resume and the account refresh
// against the stand-in server, the undo countdown on a hand-driven clock, and sign-out.
#include "test_env.h"

#include "../utils/fake_overlay_timer.h"
#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "standin_server.h"
#include "sync/sync_all.h"
#include "ui/app/my_app.h"
#include "ui/index/avatar_image.h"
#include "ui/index/index_page.h"
#include "ui/velk/velk_page.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_state_provider.h"
#include "ui/app/app_style.h"
#include "ui/me/me_page.h"
#include "ui/schedule/calendar/calendar_view.h"
#include "ui/schedule/my_data_source.h"
#include "ui/schedule/schedule_page_new.h"
#include "ui/statistics/statistics_setting_page.h"
#include "engine/engine_view.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_page.h"
#include "ui/todo/todo_search_page.h"
#include "ui/tomato/gradient_circular_progress_indicator.h"
#include "ui/tomato/tomato_page.h"
#include "utils/clock.h"
#include "utils/check_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/event_bus.h"
#include "utils/launch_link.h"
#include "utils/page_util.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include "shown_checks.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QtMath>
#include <ctime>
#include <memory>

// Lets the server's answers in without moving the hand-driven clock.
#define WAIT_REQUESTS(path, n) QTRY_COMPARE(requests(path), (n))

namespace {

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

class FakePlayer : public AudioPlayer {
public:
    explicit FakePlayer(QList<QString> *log) : m_log(log) {}
    ~FakePlayer() override { m_log->append(QStringLiteral("dispose")); }
    void setSource(const QUrl &source) override { m_log->append(QStringLiteral("source ") + source.toString()); }
    void play() override { m_log->append(QStringLiteral("play")); }
    void pause() override {}
    void stop() override { m_log->append(QStringLiteral("stop")); }
    void seek(qint64) override {}
    void setLooping(bool) override {}
    bool isPlaying() const override { return false; }

private:
    QList<QString> *m_log;
};

class FakeAudio : public QObject, public AudioPlayerInterface {
    Q_OBJECT
    Q_INTERFACES(AudioPlayerInterface)
public:
    AudioPlayer *createPlayer() override
    {
        ++created;
        return new FakePlayer(&log);
    }
    int created = 0;
    QList<QString> log;
};

// Every toast shown, in order.
class ToastRecorder : public QObject {
public:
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

const QString kRefresh = QStringLiteral("/account/refreshState");

} // namespace

class TstIndexPage : public QObject {
    Q_OBJECT

private:
    StandinServer server;
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeOverlayClock> clock;
    std::unique_ptr<ToastRecorder> toasts;
    std::unique_ptr<QWidget> host;
    FakeAudio *audio = nullptr;
    std::unique_ptr<FakeConnectivity> offline;
    MyApp *app = nullptr;
    qint64 userId = 0;

    IndexPage *page() const { return app ? qobject_cast<IndexPage *>(app->homeWidget()) : nullptr; }

    void signIn()
    {
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::userName, QStringLiteral("旧名字"));
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-index"));
    }
    // Builds the frame and lets the root page reach its first frame.
    void start()
    {
        host = std::make_unique<QWidget>();
        host->resize(1200, 800);
        app = new MyApp(host.get());
        app->resize(host->size());
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(page());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    int requests(const QString &path) const { return int(server.log(path).size()); }
    // A dated task (with a repeat mode and weekdays when given); answers its key.
    QString insertTask(const QString &title, const QDate &day, int repeatMode = 0, const QString &weeks = QString())
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = QString();
        c.generateTime = 1;
        c.dateYear = day.year();
        c.dateMonth = day.month();
        c.dateDay = day.day();
        c.timeHour = 9;
        c.timeMinute = 0;
        if (repeatMode > 0) {
            c.repeatMode = repeatMode;
            if (!weeks.isEmpty())
                c.selectedWeeks = weeks;
        }
        return DatabaseProvider::current().insertTodoCompanion(c);
    }
    // What of the task detail pane `detail` the user can neither see nor scroll to: a control
    // of the title bar outside the pane, a control of the body (or of a sub-task row) beyond
    // the width of its scrolling area, a label narrower than its text. Empty when whole.
    static QStringList cutParts(TodoDetailPage *detail)
    {
        QStringList cut;
        auto name = [](QWidget *w) {
            const QString text = w->property("text").toString();
            return w->objectName() + (text.isEmpty() ? QString() : QLatin1Char('"') + text + QLatin1Char('"'));
        };
        auto rectText = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        QWidget *window = detail->window();
        const QRect shown(detail->mapTo(window, QPoint(0, 0)), detail->size());
        if (!window->rect().contains(shown))
            cut << QStringLiteral("pane %1 in a window of %2").arg(rectText(shown)).arg(window->width());
        const QList<QWidget *> bar{detail->backButton(), detail->titleButton(), detail->moreButton()};
        for (QWidget *w : bar) {
            const QRect r(w->mapTo(detail, QPoint(0, 0)), w->size());
            if (w->isVisibleTo(detail) && !detail->rect().contains(r))
                cut << name(w) + QLatin1Char(' ') + rectText(r);
        }
        auto *scroll = detail->findChild<QScrollArea *>(QStringLiteral("DetailScroll"));
        QWidget *view = scroll->viewport();
        QWidget *body = scroll->widget();
        if (scroll->verticalScrollBar()->maximum() < body->height() - view->height())
            cut << QStringLiteral("body of %1 scrolls %2 in %3")
                       .arg(body->height())
                       .arg(scroll->verticalScrollBar()->maximum())
                       .arg(view->height());
        const QRect across(0, -1000000, view->width(), 2000000);
        for (QWidget *w : body->findChildren<QWidget *>()) {
            const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w)
                || qobject_cast<QAbstractScrollArea *>(w) || w == detail->tagsArea();
            if (!control || !w->isVisibleTo(body))
                continue;
            const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
            if (!across.contains(r))
                cut << name(w) + QLatin1Char(' ') + rectText(r) + QStringLiteral(" beyond ")
                           + QString::number(view->width());
            auto *label = qobject_cast<QLabel *>(w);
            if (label && !label->wordWrap() && !label->text().isEmpty() && label->width() < label->sizeHint().width())
                cut << name(w) + QStringLiteral(" squeezed to ") + QString::number(label->width());
        }
        SubTodoListView *list = detail->subTodoList();
        const int rowsAcross = list->viewport()->width();
        for (int i = 0; i < list->todoModel()->rowCount(); ++i) {
            const QModelIndex index = list->todoModel()->index(i);
            const TodoRowPaint row = list->todoDelegate()->describe(list->rowOption(i), index);
            for (const QRect &r : {row.textRect, row.moreRect, list->visualRect(index)})
                if (r.left() < 0 || r.right() >= rowsAcross)
                    cut << QStringLiteral("sub-task %1: %2 beyond %3").arg(i).arg(rectText(r)).arg(rowsAcross);
        }
        return cut;
    }
    // Account refreshes the page has sent since init(). A call goes out inside the timer
    // that starts it, so this needs no waiting.
    int sentRefreshes() const { return DioManager::instance().sentCount(kRefresh) - refreshBase; }
    int refreshBase = 0;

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
        const QString configPath = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        audio = new FakeAudio;
        PluginRegistry::instance().publish(QStringLiteral("AudioPlayerPlugin"), audio);
        AvatarImage::setLoaderForTesting([](const QUrl &, QObject *, std::function<void(const QImage &)>) {});
        ThemeWrapper::resetForTesting();
        userId = server.seedUser(QStringLiteral("tok-index"), QStringLiteral("13900000001"), QStringLiteral("新名字"));
        // A plain start: no notice, no update.
        server.setLaunchDialog(QJsonObject{{"id", -1}, {"type", 0}, {"title", ""}, {"image", ""}, {"param1", ""},
                                           {"param2", ""}, {"param3", ""}, {"param4", ""}});
        server.setAppUpdate(QJsonObject{{"lastestVersionCode", CheckUtil::buildNumber()}});
        server.clearFaults();
        server.clearLog();
        refreshBase = DioManager::instance().sentCount(kRefresh);
        clock = std::make_unique<FakeOverlayClock>();
        // The root page's timers run on the same hand-driven clock.
        IndexPage::setTimerFactoryForTesting([] { return OverlayTimer::create(); });
        toasts = std::make_unique<ToastRecorder>();
        // The planner had its file before the account signed in: a file made while someone
        // is signed in gets a forced full sync of its own.
        QVERIFY(DatabaseProvider::current().database().tryOpen());
        QCoreApplication::processEvents();
        signIn();
    }

    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        LaunchLink::setForTesting(std::nullopt);
        host.reset();
        app = nullptr;
        settle();
        server.clearFaults();
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 15000);
        (void)MediaUtil::releaseAudioPlayer();
        toasts.reset();
        IndexPage::setTimerFactoryForTesting({});
        clock.reset();
        ThemeWrapper::resetForTesting();
        AvatarImage::setLoaderForTesting({});
        delete audio;
        env.reset();
        offline.reset();
    }

    // ---- tabs and rail ----

    // At the view's least size every tab's layout is whole: no tab asks for more room than
    // it has, a task's title stays on one line beside its list's name as in a wide window,
    // the task list's column holds the quick add's hint, and the Velk board's title shows
    // whole.
    void leastSizeKeepsEveryTabWhole()
    {
        insertTask(QStringLiteral("写周报和月度总结"), Clock::today());
        start();
        auto taskRowHeight = [this] {
            auto *todo = qobject_cast<TodoPage *>(page()->tabPage(1));
            for (int i = 0; i < todo->rows().size(); ++i)
                if (todo->rows().at(i).type == -1)
                    return todo->listView()->visualRect(todo->listView()->model()->index(i, 0)).height();
            return -1;
        };
        page()->switchTab(1);
        QTRY_VERIFY(taskRowHeight() > 0);
        const int wideRow = taskRowHeight();
        const QSize least = EngineView::kMinimumSize;
        host->resize(least);
        app->resize(least);
        for (int tab = 0; tab < 7; ++tab) {
            page()->switchTab(tab);
            settle();
            QTest::qWait(50);
            const QSize wanted = app->minimumSizeHint();
            QVERIFY2(wanted.width() <= least.width() && wanted.height() <= least.height(),
                     qPrintable(QStringLiteral("tab %1 wants %2x%3").arg(tab).arg(wanted.width()).arg(wanted.height())));
            QWidget *shown = page()->tabPage(tab);
            QCOMPARE(shown->size().expandedTo(shown->minimumSizeHint()), shown->size());
        }
        page()->switchTab(1);
        QTRY_COMPARE(taskRowHeight(), wideRow);
        auto *quickAdd = page()->tabPage(1)->findChild<QLineEdit *>(QStringLiteral("QuickAdd"));
        QVERIFY(quickAdd);
        QVERIFY2(quickAdd->fontMetrics().horizontalAdvance(quickAdd->placeholderText()) < quickAdd->width(),
                 qPrintable(QString::number(quickAdd->width())));
        page()->switchTab(0);
        settle();
        auto *velkTitle = page()->tabPage(0)->findChild<QLabel *>(QStringLiteral("PageTitle"));
        QVERIFY(velkTitle);
        QVERIFY2(velkTitle->width() >= velkTitle->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(velkTitle->width()).arg(velkTitle->sizeHint().width())));
    }

    // The task detail pane beside a list is whole at every width of the window, after it
    // narrows as well as after it widens: long sub-task titles are cut to the pane instead
    // of holding it at the width it had. So is the pane of another tab shown wide before,
    // and the pane once another task is selected.
    void detailPaneWholeAfterResize_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("1400 to least") << QSize(1400, 800) << EngineView::kMinimumSize;
        QTest::newRow("1400 to 800") << QSize(1400, 800) << QSize(800, 700);
        QTest::newRow("1400 to 960") << QSize(1400, 800) << QSize(960, 700);
        QTest::newRow("960 to least") << QSize(960, 700) << EngineView::kMinimumSize;
        QTest::newRow("least to 1400") << EngineView::kMinimumSize << QSize(1400, 800);
        QTest::newRow("800 to 960") << QSize(800, 700) << QSize(960, 700);
    }
    void detailPaneWholeAfterResize()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        const QString longTitle = QStringLiteral("整理第三季度全部客户的回访记录并写成一份详细的总结报告").repeated(3);
        QStringList parents;
        for (const QString &title : {QStringLiteral("季度总结"), QStringLiteral("搬家")}) {
            parents << insertTask(title, Clock::today());
            for (int i = 0; i < 3; ++i) {
                TodosCompanion c;
                c.title = QString::number(i) + longTitle;
                c.content = longTitle;
                c.parentIndexId = parents.last();
                c.generateTime = 1;
                DatabaseProvider::current().insertTodoCompanion(c);
            }
        }
        // The second one over the turn of a year, with its times: a long date text.
        DatabaseProvider::current().updateStoredTodo(parents.last(), [](Todo &t) {
            t.isPeriod = true;
            t.timeHour2 = 18;
            t.timeMinute2 = 30;
            const QDate end = Clock::today().addYears(1);
            t.dateYear2 = end.year();
            t.dateMonth2 = end.month();
            t.dateDay2 = end.day();
        });
        start();
        // In steps, as a window's edge is dragged.
        auto resize = [this](const QSize &size) {
            const QSize start = host->size();
            for (int step = 1; step <= 4; ++step) {
                const QSize at = start + (size - start) * step / 4;
                host->resize(at);
                app->resize(at);
                settle();
                QTest::qWait(20);
            }
            settle();
        };
        auto pane = [this](int tab) { return page()->tabSlot(tab)->findChild<TodoDetailPage *>(); };
        auto check = [this](TodoDetailPage *detail, const QString &where) {
            QTRY_COMPARE(detail->face(), TodoDetailPage::Face::Task);
            QTRY_VERIFY(detail->subTodoList()->todoModel()->rowCount() == 3);
            QTest::qWait(20);
            QCoreApplication::processEvents();
            if (qEnvironmentVariableIsSet("SHOWN_DUMP"))
                host->grab().save(QStringLiteral("/tmp/detail_%1_%2.png").arg(QTest::currentDataTag(), where));
            const QStringList cut = cutParts(detail);
            QVERIFY2(cut.isEmpty(), qPrintable(where + QLatin1String(": ") + cut.join(QLatin1String("; "))));
        };
        resize(from);
        page()->switchTab(6);
        PageUtil::startTodoDetailPageWithId(parents.first());
        settle();
        page()->switchTab(1);
        settle();
        check(pane(1), QStringLiteral("shown"));
        if (QTest::currentTestFailed())
            return;
        resize(to);
        check(pane(1), QStringLiteral("resized"));
        if (QTest::currentTestFailed())
            return;
        PageUtil::startTodoDetailPageWithId(parents.last());
        check(pane(1), QStringLiteral("another task"));
        if (QTest::currentTestFailed())
            return;
        page()->switchTab(6);
        settle();
        check(pane(6), QStringLiteral("another tab"));
    }

    void opensOnTheStoredTab_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("default") << -1;
        QTest::newRow("calendar") << 2;
        QTest::newRow("search") << 6;
    }
    void opensOnTheStoredTab()
    {
        QFETCH(int, stored);
        if (stored >= 0)
            SpUtil::saveData(SpKeys::stateLastPageIndex, stored);
        start();
        QCOMPARE(app->home(), MyApp::Home::Index);
        QCOMPARE(page()->currentTab(), stored >= 0 ? stored : 1);
        QVERIFY(page()->findChild<QWidget *>(QStringLiteral("SideRail"))->isVisible());
        QCOMPARE(page()->railTabs(), QList<int>({0, 1, 2, 3, 5, 6}));
        // The rows of tabs 0, 1 and 6 hold the detail page beside the list, 6 : 5.
        for (int tab : {0, 1, 6}) {
            QWidget *slot = page()->tabSlot(tab);
            QVERIFY(slot != page()->tabPage(tab));
            QVERIFY(slot->findChild<QWidget *>(QStringLiteral("TodoDetailPage")));
        }
        QCOMPARE(page()->tabSlot(2), page()->tabPage(2));
        QVERIFY(qobject_cast<VelkPage *>(page()->tabPage(0)));
        // The sound slot is open, but the player waits for the first sound.
        QVERIFY(MediaUtil::isOpen());
        QCOMPARE(audio->created, 0);
        QVERIFY(MediaUtil::audioPlayer());
        QCOMPARE(audio->created, 1);
        QCOMPARE(MediaUtil::audioPlayer(), MediaUtil::existingPlayer());
        QCOMPARE(audio->created, 1);
    }

    void switchingTabsKeepsThePages()
    {
        start();
        auto *stack = page()->findChild<QStackedWidget *>();
        QCOMPARE(stack->count(), IndexPage::kTabCount);
        QPointer<QWidget> list = page()->tabPage(1);
        list->setProperty("scrolled", 42);
        page()->railButton(3)->click();
        settle();
        QCOMPARE(page()->currentTab(), 3);
        QCOMPARE(SpUtil::getData<int>(SpKeys::stateLastPageIndex, 1), 3);
        QVERIFY(page()->railButton(3)->property("current").toBool());
        QVERIFY(!page()->railButton(1)->property("current").toBool());
        page()->railButton(1)->click();
        settle();
        QVERIFY(list);
        QCOMPARE(page()->tabPage(1), list.data());
        QCOMPARE(list->property("scrolled").toInt(), 42);
        QCOMPARE(stack->count(), IndexPage::kTabCount);
        // The avatar leads to Me.
        QTest::mouseClick(page()->avatar(), Qt::LeftButton);
        settle();
        QCOMPARE(page()->currentTab(), 4);
    }

    void tabSettingsDecideTheRail()
    {
        start();
        auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        global.saveOpenVelk(false);
        settle();
        QCOMPARE(page()->railTabs(), QList<int>({1, 2, 3, 5, 6}));
        QVERIFY(!page()->railButton(0));
        global.saveOpenTomato(false);
        settle();
        QCOMPARE(page()->railTabs(), QList<int>({1, 2, 5, 6}));
        global.saveOpenVelk(true);
        settle();
        QCOMPARE(page()->railTabs(), QList<int>({0, 1, 2, 5, 6}));
        // A stored index is shown whatever the settings say.
        ThemeWrapper::of<PageIndexProvider>().savePageIndex(3);
        settle();
        QCOMPARE(page()->currentTab(), 3);
    }

    // ---- the focus tab ----

    // The focus tab on screen when the theme is switched to the dark one takes the new
    // theme at once: the title bar, the ring's background circle, the time and the main
    // button, as the window draws them.
    void focusTabTakesALiveThemeSwitch()
    {
        SpUtil::saveData(SpKeys::stateLastPageIndex, 3);
        start();
        auto *focus = qobject_cast<TomatoPage *>(page()->tabPage(3));
        QVERIFY(focus && focus->isVisible());
        ThemeWrapper::of<ThemeStateProvider>().changeThemeData(ThemeStateProvider::kDarkIndex);
        settle();
        QTest::qWait(20);
        const ThemeData dark = ThemeWrapper::of<ThemeStateProvider>().darkThemeEntity().themeData;
        QCOMPARE(AppStyle::theme().primary, dark.primary);

        const QImage shot = host->grab().toImage();
        const auto at = [&](QWidget *w, QPointF p) {
            return shot.pixelColor(w->mapTo(host.get(), p.toPoint()) * shot.devicePixelRatio());
        };
        // The title bar, right of the mode tabs and left of the settings button.
        QWidget *bar = focus->findChild<QWidget *>(QStringLiteral("TomatoTitleBar"));
        QVERIFY(bar);
        QVERIFY2(shown::near(at(bar, QPointF(bar->width() / 2, 4)), dark.primary, 2),
                 qPrintable(at(bar, QPointF(bar->width() / 2, 4)).name()));
        // The idle ring is its background circle alone: the body text at 10 % over the page.
        GradientCircularProgressIndicator *ring = focus->ring();
        const QColor circle = at(ring, QPointF(6, ring->radius()));
        const QColor wanted = shown::over(QColor(255, 255, 255, 26), dark.scaffoldBackground);
        QVERIFY2(shown::near(circle, wanted, 6), qPrintable(circle.name() + QStringLiteral(" != ") + wanted.name()));
        // "25:00" in the text colour, readable on the page.
        QCOMPARE(focus->timeLabel()->text(), QStringLiteral("25:00"));
        const QString time = shown::notDrawnIn(focus->timeLabel(), dark.textColor);
        QVERIFY2(time.isEmpty(), qPrintable(time));
        // The main button is filled with the accent.
        QPushButton *start = focus->mainButton();
        QVERIFY(shown::near(at(start, QPointF(8, start->height() / 2)), dark.secondary, 2));
        const QString label = shown::unreadable(start);
        QVERIFY2(label.isEmpty(), qPrintable(label));
    }

    // The ring and the buttons share the tab (not the window, which holds the side rail
    // too): at the least window size and larger, the buttons lie inside the tab and off the
    // ring.
    void focusTabButtonsStayInTheTab_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("least") << EngineView::kMinimumSize;
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("640 x 900") << QSize(640, 900);
        QTest::newRow("1200 x 800") << QSize(1200, 800);
    }
    void focusTabButtonsStayInTheTab()
    {
        QFETCH(QSize, window);
        SpUtil::saveData(SpKeys::stateLastPageIndex, 3);
        start();
        host->resize(window);
        app->resize(window);
        settle();
        auto *focus = qobject_cast<TomatoPage *>(page()->tabPage(3));
        QVERIFY(focus && focus->isVisible());
        const auto inPage = [focus](QWidget *w) { return QRect(w->mapTo(focus, QPoint(0, 0)), w->size()); };
        const QRect ring = inPage(focus->ring());
        QCOMPARE(ring.width(), qCeil(2 * focus->ring()->radius()));
        QVERIFY(ring.width() >= 200);
        for (QWidget *button : {static_cast<QWidget *>(focus->mainButton()), static_cast<QWidget *>(focus->endButton())}) {
            if (!button->isVisible())
                continue;
            const QRect r = inPage(button);
            QVERIFY2(focus->rect().contains(r), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                              .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                                                              .arg(focus->width()).arg(focus->height())));
            QVERIFY(!r.intersects(ring));
        }
        QVERIFY(focus->rect().contains(ring));
        QVERIFY(!inPage(focus->whiteNoisePicture()).intersects(ring));
    }

    void draftFollowsTheTab()
    {
        start();
        auto &input = ThemeWrapper::of<NewTodoInputProvider>();
        // The calendar sets its running dates to today when it is built: build it first.
        page()->ensureTab(2);
        ThemeWrapper::of<ScheduleRunningProvider>().saveSelectedDate(2024, 2, 29);
        input.timeHour = 9;
        input.timeMinute = 30;
        page()->railButton(2)->click();
        QCOMPARE(input.dateYear, 2024);
        QCOMPARE(input.dateMonth, 2);
        QCOMPARE(input.dateDay, 29);
        QCOMPARE(input.selectedDate, std::optional<QDateTime>(QDateTime(QDate(2024, 2, 29), QTime(0, 0))));
        QCOMPARE(input.timeHour, 9); // the calendar keeps the time
        QVERIFY(!input.category);
        page()->railButton(6)->click();
        QCOMPARE(input.dateYear, 0);
        QCOMPARE(input.dateDay, 0);
        QVERIFY(!input.selectedDate);
        QCOMPARE(input.timeHour, -1);
        QCOMPARE(input.timeMinute, -1);
    }

    // On a day whose midnight the clocks skip, the draft the calendar hands the new-task input is
    // meant for that day's first moment, from the tab and from a day picked in the calendar.
    void draftOnADayWithoutMidnight()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/Santiago");
        tzset();
        auto restore = qScopeGuard([zone] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
            tzset();
        });
        start();
        auto &input = ThemeWrapper::of<NewTodoInputProvider>();
        page()->ensureTab(2);
        ThemeWrapper::of<ScheduleRunningProvider>().saveSelectedDate(2028, 9, 3);
        page()->railButton(2)->click();
        QVERIFY(input.selectedDate && input.selectedDate->isValid());
        QCOMPARE(*input.selectedDate, QDate(2028, 9, 3).startOfDay());
        input.selectedDate.reset();
        auto *calendar = qobject_cast<SchedulePageNew *>(page()->tabPage(2));
        QVERIFY(calendar);
        emit calendar->calendar()->selectionChanged(QDate(2028, 9, 3));
        settle();
        QVERIFY(input.selectedDate && input.selectedDate->isValid());
        QCOMPARE(*input.selectedDate, QDate(2028, 9, 3).startOfDay());
        QCOMPARE(input.dateDay, 3);
    }

    void noAddButtonOnTheDesktop()
    {
        start();
        auto *add = page()->findChild<QAbstractButton *>(QStringLiteral("AddButton"));
        QVERIFY(add);
        QVERIFY(!add->isVisible());
        auto *inputHost = page()->findChild<QWidget *>(QStringLiteral("NewTodoInputContainer"));
        QVERIFY(!inputHost->isVisible());
        ThemeWrapper::of<NewTodoInputProvider>().setIfShowTodoInput(true);
        QVERIFY(inputHost->isVisible());
        QVERIFY(!add->isVisible());
    }

    // ---- tabs built when first shown ----

    // Only the tab the page opens on is built before the first frame; switching to any
    // other tab for the first time builds it, and it shows its content.
    void firstSwitchToATabShowsIt_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("pageName");
        QTest::newRow("Velk board") << 0 << QStringLiteral("VelkPage");
        QTest::newRow("task list") << 1 << QStringLiteral("TodoPage");
        QTest::newRow("calendar") << 2 << QStringLiteral("SchedulePageNew");
        QTest::newRow("focus") << 3 << QStringLiteral("TomatoPage");
        QTest::newRow("me") << 4 << QStringLiteral("MePage");
        QTest::newRow("statistics") << 5 << QStringLiteral("StatisticsSettingPage");
        QTest::newRow("search") << 6 << QStringLiteral("TodoSearchPage");
    }
    void firstSwitchToATabShowsIt()
    {
        QFETCH(int, tab);
        QFETCH(QString, pageName);
        const QString taskKey = insertTask(QStringLiteral("写周报"), Clock::today());
        // Start on the focus tab, or on the task list when the focus tab is the one tried.
        const int first = tab == 3 ? 1 : 3;
        SpUtil::saveData(SpKeys::stateLastPageIndex, first);
        start();
        QVERIFY(page()->isTabBuilt(first));
        for (int t = 0; t < IndexPage::kTabCount; ++t)
            QCOMPARE(page()->isTabBuilt(t), t == first);

        if (tab == 4)
            QTest::mouseClick(page()->avatar(), Qt::LeftButton);
        else
            page()->railButton(tab)->click();
        settle();
        QCOMPARE(page()->currentTab(), tab);
        QVERIFY(page()->isTabBuilt(tab));
        QWidget *shown = page()->tabPage(tab);
        QCOMPARE(shown->objectName(), pageName);
        QVERIFY(shown->isVisible());
        QVERIFY(page()->findChild<QStackedWidget *>()->currentWidget()->isAncestorOf(shown));
        QVERIFY(shown->width() > 200 && shown->height() > 200);
        if (tab == 0 || tab == 1 || tab == 6) {
            auto *detail = page()->tabSlot(tab)->findChild<QWidget *>(QStringLiteral("TodoDetailPage"));
            QVERIFY(detail && detail->isVisible());
        }
        // What each page shows once it is there.
        switch (tab) {
        case 0:
            QVERIFY(qobject_cast<VelkPage *>(shown)->scaffold()->isVisible());
            break;
        case 1: {
            auto *list = qobject_cast<TodoPage *>(shown);
            QTRY_VERIFY(list->hasDelivered());
            bool found = false;
            for (const auto &row : list->rows())
                found = found || (row.item && row.item->todo.todoIndexId == taskKey);
            QVERIFY(found);
            break;
        }
        case 2: {
            auto *calendar = qobject_cast<SchedulePageNew *>(shown);
            QTRY_VERIFY(calendar->dataSource());
            QVERIFY(calendar->calendar()->isVisible());
            QVERIFY(!calendar->calendar()->dayIndex().appointmentsOn(Clock::today()).isEmpty());
            break;
        }
        case 3:
            QVERIFY(!qobject_cast<TomatoPage *>(shown)->timeLabel()->text().isEmpty());
            QVERIFY(qobject_cast<TomatoPage *>(shown)->timeLabel()->isVisible());
            break;
        case 4:
            QCOMPARE(qobject_cast<MePage *>(shown)->header()->nameLabel()->text(), QStringLiteral("旧名字"));
            QVERIFY(qobject_cast<MePage *>(shown)->header()->isVisible());
            break;
        case 5:
            QVERIFY(qobject_cast<StatisticsSettingPage *>(shown)->scrollArea()->isVisible());
            break;
        case 6:
            QVERIFY(qobject_cast<TodoSearchPage *>(shown)->field()->isVisible());
            QCOMPARE(qobject_cast<TodoSearchPage *>(shown)->face(), TodoSearchPage::Face::History);
            break;
        }
        // The tab stays: back and forth keeps the same page.
        const QPointer<QWidget> kept = shown;
        page()->railButton(first)->click();
        settle();
        QCOMPARE(page()->tabPage(tab), kept.data());
    }

    // After the first frame the other tabs are built one by one while the event loop idles.
    void otherTabsAreBuiltAfterTheFirstFrame()
    {
        start();
        QCOMPARE(page()->isTabBuilt(1), true);
        QVERIFY(!page()->isTabBuilt(0));
        clock->advance(0);
        settle();
        int built = 0;
        for (int t = 0; t < IndexPage::kTabCount; ++t)
            built += page()->isTabBuilt(t) ? 1 : 0;
        QCOMPARE(built, IndexPage::kTabCount);
        // Still on the task list; nothing else was shown.
        QCOMPARE(page()->currentTab(), 1);
        QVERIFY(!page()->tabSlot(2)->isVisible());
    }

    // The task list it opens on holds only what its first frame shows until that frame is
    // painted, then the whole list.
    void taskListReadsTheRestAfterTheFirstFrame()
    {
        for (int i = 0; i < 150; ++i)
            insertTask(QStringLiteral("任务%1").arg(i), Clock::today().addDays(i % 30));
        host = std::make_unique<QWidget>();
        host->resize(1200, 800);
        app = new MyApp(host.get());
        app->resize(host->size());
        auto *list = qobject_cast<TodoPage *>(page()->tabPage(1));
        QVERIFY(list);
        settle();
        QVERIFY(list->showsFirstScreenOnly());
        const auto tasks = [list] {
            return std::count_if(list->rows().cbegin(), list->rows().cend(),
                                 [](const TodoWithCategoryWithType &r) { return r.type == -1; });
        };
        QVERIFY(tasks() > 0 && tasks() < 150);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QTRY_VERIFY(!list->showsFirstScreenOnly());
        QTRY_COMPARE(tasks(), 150);
    }

    // Events that a tab must answer, sent while it was hidden and not yet built (or built
    // only after the event was sent), are seen when it is first shown.
    void eventsBeforeATabWasBuiltReachIt_data()
    {
        QTest::addColumn<bool>("builtInBetween");
        QTest::newRow("built when shown") << false;
        QTest::newRow("built after the event was sent") << true;
    }
    void eventsBeforeATabWasBuiltReachIt()
    {
        QFETCH(bool, builtInBetween);
        SpUtil::saveData(SpKeys::stateLastPageIndex, 3);
        start();
        QVERIFY(!page()->isTabBuilt(1));
        QVERIFY(!page()->isTabBuilt(2));
        QVERIFY(!page()->isTabBuilt(0));
        const QColor bodyBefore = AppStyle::theme().bodyTextColor;

        // A calendar move, a running task pull, a chosen tag and a theme change.
        eventBus().fire(MoveCalendarEvent{2023, 7, 9});
        eventBus().fire(ShowIndicatorEvent{true});
        if (builtInBetween) {
            page()->ensureTab(1);
            page()->ensureTab(2);
        }
        Tag tag;
        tag.tagIndexId = QString::number(userId) + QStringLiteral("_tag-work");
        tag.title = QStringLiteral("工作");
        DatabaseProvider::current().setSelectedTag(tag);
        ThemeWrapper::of<ThemeStateProvider>().setFollowSystemDarkMode(false);
        ThemeWrapper::of<ThemeStateProvider>().changeThemeData(ThemeStateProvider::kDarkIndex);
        settle();
        QVERIFY(AppStyle::theme().bodyTextColor != bodyBefore);

        page()->railButton(2)->click();
        settle();
        auto *calendar = qobject_cast<SchedulePageNew *>(page()->tabPage(2));
        QCOMPARE(calendar->controller()->displayDate(), QDate(2023, 7, 9));
        QCOMPARE(calendar->controller()->selectedDate(), QDate(2023, 7, 9));

        page()->railButton(1)->click();
        settle();
        auto *list = qobject_cast<TodoPage *>(page()->tabPage(1));
        QVERIFY(list->isSyncRunning());
        QVERIFY(list->titleText().contains(QStringLiteral("工作")));
        eventBus().fire(ShowIndicatorEvent{false});
        settle();
        QVERIFY(!list->isSyncRunning());

        page()->railButton(0)->click();
        settle();
        auto *velk = qobject_cast<VelkPage *>(page()->tabPage(0));
        QCOMPARE(velk->tipLabel()->palette().color(QPalette::WindowText).rgb(), AppStyle::theme().bodyTextColor.rgb());
    }

    // The calendar tab opened after the start shows, on every visible day, the appointments
    // that expanding every task at once gives.
    void calendarOpenedLaterShowsTheSameAppointments()
    {
        const QDate today = Clock::today();
        insertTask(QStringLiteral("一次"), today);
        insertTask(QStringLiteral("昨天"), today.addDays(-1));
        insertTask(QStringLiteral("每天"), today.addDays(-40), 1);
        insertTask(QStringLiteral("每周"), today.addMonths(-3), 2, QStringLiteral("[1,3,5]"));
        insertTask(QStringLiteral("下月"), today.addMonths(1));
        start();
        QVERIFY(!page()->isTabBuilt(2));
        page()->railButton(2)->click();
        settle();
        auto *calendar = qobject_cast<SchedulePageNew *>(page()->tabPage(2));
        QTRY_VERIFY(calendar->dataSource());

        // Everything at once, as the page once made it.
        auto stream = DatabaseProvider::current().todosDao().watchAllTodosHasDate(
            ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleOrderType,
            ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleImportantTop);
        std::optional<QList<TodoWithCategory>> items;
        stream->listen(this, [&items](const QList<TodoWithCategory> &r) { items = r; });
        QTRY_VERIFY(items.has_value());
        const auto all = std::make_shared<MyDataSource>(
            ScheduleAppointments::getDataSource2(*items, AppointmentOptions::current()));
        CalendarDayIndex expected;
        expected.rebuild(all.get());

        const auto shownOn = [](const CalendarDayIndex &index, const CalendarDataSource &source, const QDate &day) {
            QStringList out;
            for (int i : index.appointmentsOn(day))
                out << source.id(i) + QLatin1Char('@') + source.startTime(i).toString(Qt::ISODate);
            out.sort();
            return out;
        };
        // This month, the next one (paged to) and a week view.
        for (int step = 0; step < 3; ++step) {
            if (step == 1)
                calendar->controller()->forward();
            if (step == 2)
                calendar->selectMode(4);
            settle();
            const QList<QDate> days = calendar->calendar()->visibleDates();
            QVERIFY(days.size() >= 7);
            QVERIFY(calendar->expandedFrom() <= days.first() && calendar->expandedTo() >= days.last());
            int seen = 0;
            for (const QDate &day : days) {
                const QStringList got = shownOn(calendar->calendar()->dayIndex(), *calendar->dataSource(), day);
                QCOMPARE(got, shownOn(expected, *all, day));
                seen += int(got.size());
            }
            QVERIFY(seen >= days.size());
        }
    }

    // A calendar tab that is not shown makes no appointments; it catches up when it shows.
    void hiddenCalendarMakesNoAppointments()
    {
        insertTask(QStringLiteral("一次"), Clock::today());
        start();
        page()->ensureTab(2);
        settle();
        auto *calendar = qobject_cast<SchedulePageNew *>(page()->tabPage(2));
        QVERIFY(!calendar->isVisible());
        QVERIFY(!calendar->dataSource());
        page()->railButton(2)->click();
        settle();
        QVERIFY(calendar->dataSource());
        const MyDataSource *first = calendar->dataSource();
        QCOMPARE(first->count(), 1);

        page()->railButton(1)->click();
        settle();
        const QString later = insertTask(QStringLiteral("后来"), Clock::today());
        ThemeWrapper::of<ThemeStateProvider>().setFollowSystemDarkMode(false);
        ThemeWrapper::of<ThemeStateProvider>().changeThemeData(ThemeStateProvider::kDarkIndex);
        QTest::qWait(50);
        settle();
        QCOMPARE(calendar->dataSource(), first);

        page()->railButton(2)->click();
        QVERIFY(calendar->dataSource() != first);
        QCOMPARE(calendar->dataSource()->count(), 2);
        QVERIFY(calendar->dataSource()->id(0) == later || calendar->dataSource()->id(1) == later);
    }

    // ---- sync indicator ----

    void spinnerReplacesTheSyncButton()
    {
        start();
        QVERIFY(page()->syncButton()->isVisible());
        QVERIFY(!page()->syncSpinner()->isVisible());
        eventBus().fire(ShowIndicatorEvent{true});
        settle();
        QVERIFY(!page()->syncButton()->isVisible());
        QVERIFY(page()->syncSpinner()->isVisible());
        eventBus().fire(ShowIndicatorEvent{false});
        settle();
        QVERIFY(page()->syncButton()->isVisible());
        QVERIFY(!page()->syncSpinner()->isVisible());
    }

    // ---- resume and the account ----

    void resumeRunsTheFullSync()
    {
        TomatoesCompanion focus;
        focus.tomatoIndexId = QString::number(userId) + QStringLiteral("_f1");
        focus.todoIndexId = QString();
        focus.tomatoType = 1;
        focus.completeType = 1;
        focus.focusLength = 1500;
        focus.startTime = 1715760000000;
        focus.endTime = 1715761500000;
        focus.syncState = 0;
        // Stored without an upload of its own: the full sync's focus upload sends it.
        DatabaseProvider::current().tomatoesDao().insertTomato(focus);
        start();
        clock->advance(500);
        for (const char *path : {"/account/refreshState", "/sync/pullCategory", "/sync/pullTodoTags",
                                 "/sync/pullTag", "/sync/pullTodo", "/sync/pullVelk", "/sync/syncTomato"})
            WAIT_REQUESTS(QString::fromLatin1(path), 1);
        QTRY_VERIFY(SyncAll::isIdle());
        // The sync button asks again, for the account and everything.
        page()->syncButton()->click();
        for (const char *path : {"/account/refreshState", "/sync/pullCategory", "/sync/pullTodoTags",
                                 "/sync/pullTag", "/sync/pullTodo", "/sync/pullVelk"})
            WAIT_REQUESTS(QString::fromLatin1(path), 2);
    }

    void spinnerWhileTheServerHoldsATaskPull()
    {
        server.setFault(QStringLiteral("/sync/pullTodo"), StandinServer::Fault::gate());
        start();
        clock->advance(500);
        WAIT_REQUESTS(QStringLiteral("/sync/pullTodo"), 1);
        // The avatar (the rail's last item) is 16 below the sync button, and 12 + 16 below
        // the spinner: the spinner's 12 stands only while it is shown.
        auto *rail = page()->findChild<QWidget *>(QStringLiteral("SideRail"));
        auto *avatar = rail->findChild<AvatarImage *>();
        QVERIFY(avatar);
        const auto gapAbove = [&](QWidget *item) {
            return avatar->mapTo(rail, QPoint(0, 0)).y() - (item->mapTo(rail, QPoint(0, 0)).y() + item->height());
        };
        QTRY_VERIFY(page()->syncSpinner()->isVisible());
        QVERIFY(!page()->syncButton()->isVisible());
        QTRY_COMPARE(gapAbove(page()->syncSpinner()), 12 + 16);
        server.releaseGate(QStringLiteral("/sync/pullTodo"));
        QTRY_VERIFY(page()->syncButton()->isVisible());
        QVERIFY(!page()->syncSpinner()->isVisible());
        QTRY_COMPARE(gapAbove(page()->syncButton()), 16);
    }

    void firstFrameAndResumeRefreshAfterHalfASecond()
    {
        start();
        clock->advance(499);
        QCOMPARE(sentRefreshes(), 0);
        clock->advance(1);
        QCOMPARE(sentRefreshes(), 1);
        WAIT_REQUESTS(kRefresh, 1);
        QCOMPARE(server.log(kRefresh).first().method, QStringLiteral("GET"));
        QVERIFY(server.log(kRefresh).first().fields.isEmpty());
        // The answer's user is stored.
        QTRY_COMPARE(ThemeWrapper::of<UserInfoProvider>().userName, QStringLiteral("新名字"));
        QCOMPARE(SpUtil::getData<QString>(SpKeys::userName, QString()), QStringLiteral("新名字"));

        // Only a return to the foreground counts, and every one schedules its own refresh.
        page()->didChangeAppLifecycleState(Qt::ApplicationActive);
        clock->advance(1000);
        QCOMPARE(sentRefreshes(), 1);
        page()->didChangeAppLifecycleState(Qt::ApplicationInactive);
        page()->didChangeAppLifecycleState(Qt::ApplicationActive);
        clock->advance(200);
        page()->didChangeAppLifecycleState(Qt::ApplicationHidden);
        page()->didChangeAppLifecycleState(Qt::ApplicationActive);
        clock->advance(299);
        QCOMPARE(sentRefreshes(), 1);
        clock->advance(1);
        QCOMPARE(sentRefreshes(), 2);
        WAIT_REQUESTS(kRefresh, 2);
        clock->advance(199);
        QCOMPARE(sentRefreshes(), 2);
        clock->advance(1);
        QCOMPARE(sentRefreshes(), 3);
        WAIT_REQUESTS(kRefresh, 3);
    }

    void offlineRefreshShowsTheClientMessage()
    {
        start();
        offline = std::make_unique<FakeConnectivity>();
        PluginRegistry::instance().publish(QStringLiteral("ConnectivityPlugin"), offline.get());
        clock->advance(500);
        settle();
        QCOMPARE(sentRefreshes(), 0);
        QCOMPARE(requests(kRefresh), 0);
        QVERIFY(toasts->texts.contains(QStringLiteral("未连接到网络，请先连接网络")));
        QCOMPARE(app->home(), MyApp::Home::Index);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("login expired") << 20003 << true;
        QTest::newRow("other refusal") << 20004 << false;
    }
    void refusals()
    {
        QFETCH(int, code);
        QFETCH(bool, signsOut);
        server.setFault(kRefresh, StandinServer::Fault::refuse(code, QStringLiteral("登录已过期，请重新登录")));
        start();
        QPointer<IndexPage> root = page();
        clock->advance(500);
        QTRY_VERIFY(toasts->texts.contains(QStringLiteral("登录已过期，请重新登录")));
        settle();
        if (signsOut) {
            QTRY_COMPARE(app->home(), MyApp::Home::Login);
            QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, -1);
            QTRY_VERIFY(!root);
        } else {
            QCOMPARE(app->home(), MyApp::Home::Index);
            QCOMPARE(ThemeWrapper::of<UserInfoProvider>().userId, userId);
        }
    }

    // ---- undo ----

    void undoCountdown()
    {
        start();
        QVERIFY(!page()->isUndoCounting());
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        QVERIFY(page()->isUndoCounting());
        QTRY_COMPARE(page()->undoScale(), 1.0);
        QVERIFY(page()->undoButton()->isVisible());
        // A second completion 3 s later restarts the 8 s.
        clock->advance(3000);
        QVERIFY(page()->isUndoCounting());
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        QCOMPARE(page()->undoTick(), 0);
        clock->advance(7900);
        QVERIFY(page()->isUndoCounting());
        QCOMPARE(page()->undoTick(), 79);
        clock->advance(100);
        QVERIFY(!page()->isUndoCounting());
        QCOMPARE(page()->undoTick(), 0);
        QTRY_COMPARE(page()->undoScale(), 0.0);
        QVERIFY(!page()->undoButton()->isVisible());
        // Nothing more ticks.
        clock->advance(10000);
        QCOMPARE(page()->undoTick(), 0);
    }

    void undoPressHidesAtOnce()
    {
        start();
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        QTRY_COMPARE(page()->undoScale(), 1.0);
        clock->advance(1000);
        page()->undoButton()->click();
        QVERIFY(!page()->isUndoCounting());
        QCOMPARE(page()->undoTick(), 0);
        QTRY_COMPARE(page()->undoScale(), 0.0);
        clock->advance(10000);
        QVERIFY(!page()->isUndoCounting());
        // A completion right after the press counts afresh.
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        QVERIFY(page()->isUndoCounting());
        clock->advance(7900);
        QVERIFY(page()->isUndoCounting());
        clock->advance(100);
        QVERIFY(!page()->isUndoCounting());
    }

    void undoReopensTheStoredTask()
    {
        start();
        auto &db = DatabaseProvider::current();
        TodosCompanion c;
        c.title = QStringLiteral("写周报");
        c.parentIndexId = QString();
        c.generateTime = 1;
        const QString key = db.insertTodoCompanion(c);
        const Todo open = db.todosWithIndexId(key).value(0);
        db.completeTodo(open, true);
        db.lastCompleteTodo = open;
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        QVERIFY(db.todosWithIndexId(key).value(0).complete);
        // Edited meanwhile: the reopen keeps the edit.
        QVERIFY(db.updateStoredTodo(key, [](Todo &t) { t.title = QStringLiteral("写月报"); }));
        page()->undoButton()->click();
        QVERIFY(!page()->isUndoCounting());
        const Todo reopened = db.todosWithIndexId(key).value(0);
        QVERIFY(!reopened.complete);
        QCOMPARE(reopened.completeTime, 0);
        QCOMPARE(reopened.title, QStringLiteral("写月报"));
    }

    void noUndoWhenRestoreIsOff()
    {
        SpUtil::saveData(SpKeys::settingShowRestore, false);
        start();
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        QVERIFY(!page()->isUndoCounting());
        QCOMPARE(page()->undoScale(), 0.0);
        QVERIFY(!page()->undoButton()->isVisible());
    }

    // ---- sign-out ----

    void signOutEndsThePageAndTheNextSignInStartsAgain()
    {
        start();
        QPointer<IndexPage> first = page();
        QVERIFY(MediaUtil::audioPlayer()); // a sound was played
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        clock->advance(500);
        WAIT_REQUESTS(kRefresh, 1);
        ThemeWrapper::of<UserInfoProvider>().logout();
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        QTRY_VERIFY(!first);
        QVERIFY(audio->log.endsWith(QStringLiteral("dispose")));
        QVERIFY(!MediaUtil::audioPlayer());
        // A late completion event reaches nobody; the next sign-in builds a new page.
        eventBus().fire(ShowCancelButtonEvent{});
        settle();
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-index"));
        ThemeWrapper::of<UserInfoProvider>().saveUserInfo(userId, QStringLiteral("新名字"), QString(), false);
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        QVERIFY(page() && page() != first.data());
        QVERIFY(!page()->isUndoCounting());
        QVERIFY(MediaUtil::isOpen());
        QVERIFY(MediaUtil::audioPlayer());
        QCOMPARE(audio->created, 2);
        settle();
        clock->advance(500);
        WAIT_REQUESTS(kRefresh, 2);
    }

    // `kestu kestu://classtable`: the first root page opens the timetable; the root page of
    // a later sign-in does not open it again.
    void startLinkOpensTheTimetableOnce()
    {
        LaunchLink::setForTesting(QStringLiteral("kestu://classtable"));
        start();
        QTRY_COMPARE(DialogRoute::openRoutes().size(), 1);
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        ThemeWrapper::of<UserInfoProvider>().logout();
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-index"));
        ThemeWrapper::of<UserInfoProvider>().saveUserInfo(userId, QStringLiteral("新名字"), QString(), false);
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        settle();
        // The new page's first frame has run: its account refresh goes out half a second later.
        clock->advance(500);
        WAIT_REQUESTS(kRefresh, 1);
        settle();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // A link that a later start of the program hands over: the root page on screen opens it at
    // once; while the sign-in page shows it waits for the next root page, which opens it once.
    void handedOverLinkOpensTheTimetable()
    {
        LaunchLink::setForTesting(std::nullopt);
        start();
        settle();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        LaunchLink::open(QUrl(QStringLiteral("kestu://classtable")));
        QCOMPARE(DialogRoute::openRoutes().size(), 1); // the enrolment year is asked for
        DialogRoute::openRoutes().last()->close();
        LaunchLink::open(QUrl()); // a start without a link opens nothing
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        ThemeWrapper::of<UserInfoProvider>().logout();
        QTRY_COMPARE(app->home(), MyApp::Home::Login);
        LaunchLink::open(QUrl(QStringLiteral("kestu://classtable")));
        settle();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-index"));
        ThemeWrapper::of<UserInfoProvider>().saveUserInfo(userId, QStringLiteral("新名字"), QString(), false);
        QTRY_COMPARE(app->home(), MyApp::Home::Index);
        QTRY_COMPARE(DialogRoute::openRoutes().size(), 1);
        DialogRoute::openRoutes().last()->close();
        QVERIFY(LaunchLink::take().isEmpty());
    }
};

QTEST_MAIN(TstIndexPage)
#include "tst_index_page.moc"
