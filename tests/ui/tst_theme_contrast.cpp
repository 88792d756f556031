// Every page and dialog in a light theme and in 暗夜黑, as the window draws them: each
// visible text (labels, buttons, fields with what was typed or their hint, the rows of
// lists) stands out from what lies behind it. A text drawn faint on purpose (a hint, a
// caption at 30 to 40 %) only has to be visible. The theme is switched live between rows,
// as the theme choice does.
#include "shown_checks.h"
#include "test_env.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "standin_server.h"
#include "ui/app/app_style.h"
#include "ui/app/my_app.h"
#include "ui/common/color_picker_dialog.h"
#include "ui/curriculum/curriculum_page.h"
#include "ui/index/avatar_image.h"
#include "ui/index/index_page.h"
#include "ui/login/left_login_page.h"
#include "ui/login/login_page.h"
#include "ui/me/about_page.h"
#include "ui/me/global_setting_page.h"
#include "ui/me/help_page.h"
#include "ui/me/multi_platform_page.h"
#include "ui/me/notification_page.h"
#include "ui/me/user_info_page.h"
#include "ui/schedule/schedule_page_new.h"
#include "ui/schedule/schedule_setting_page.h"
#include "ui/todo/new_todo_input_widget.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/todo/todo_setting_page.h"
#include "ui/tomato/tomato_setting_page.h"
#include "ui/velk/velk_setting_page.h"
#include "ui/welcome/welcome_page1.h"
#include "ui/welcome/welcome_page2.h"
#include "ui/welcome/welcome_page3.h"
#include "ui/welcome/welcome_page4.h"
#include "ui/welcome/welcome_page7.h"
#include "ui/welcome/welcome_page8.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/dialog_util/date_time_select_entity.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/dialog_util/repeat_setting.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/loading_util.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QListWidget>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

// Opens the page on the app and hands the same page back for reading.
QWidget *openAsPage(MyApp *app, QWidget *page)
{
    PageUtil::openPage(app, page);
    return page;
}

// Switches the root page to tab n and answers the widget in that tab's slot; the targets use tabs
// 0 to 6.
QWidget *tab(IndexPage *index, int n)
{
    index->switchTab(n);
    return index->tabSlot(n);
}

// The light theme of the sweep (寂静蓝, the default); the dark one is 暗夜黑.
constexpr int kLight = 0;

} // namespace

// Declared ahead so Target's function type can take the test object.
class TstThemeContrast;

// What a row of the table opens; answers the widget whose texts are read (null: the
// dialog opened last).
struct Target {
    // Used in the data row tags, together with the theme's name.
    const char *name;
    // Returns the widget to read, or null for the dialog opened last, which textsStandOut then
    // reads from the newest route.
    std::function<QWidget *(TstThemeContrast *t)> open;
    // Read in each of the nine themes, not in one light and the dark one alone.
    bool everyTheme = false;
};

// The fields are public so the target functions can reach the app, the task key and the pages they
// lay over it.
class TstThemeContrast : public QObject {
    Q_OBJECT
public:
    // Answers the app's network calls; started in initTestCase before the app is built.
    StandinServer server;
    std::unique_ptr<TestEnv> env;
    // The top-level window that owns the app, so resetting it destroys the app as well.
    std::unique_ptr<QWidget> host;
    MyApp *app = nullptr;
    // Key of the task made in initTestCase, selected by the rows that show its detail page.
    QString taskKey;
    // Pages laid over the app; guarded pointers turn null once a page is destroyed, and cleanup
    // deletes whatever is left.
    QList<QPointer<QWidget>> standalone;

    // Null before the app exists or when the home widget is not the root page.
    IndexPage *index() const { return app ? qobject_cast<IndexPage *>(app->homeWidget()) : nullptr; }

    // Four rounds let events posted while handling earlier rounds run too, such as a layout that
    // schedules another update.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }

    // A home screen of its own (onboarding, sign-in), laid over the frame.
    QWidget *over(QWidget *page)
    {
        // Parented to the app and made as large as it, then raised, so it covers the root page
        // like a home screen.
        page->setParent(app);
        page->setGeometry(app->rect());
        page->show();
        page->raise();
        standalone << page;
        return page;
    }

    static QList<Target> targets();

    // The colour the widget means its text in (with its alpha), and the text itself.
    static QString textOf(QWidget *w, QColor *meant)
    {
        // The role each kind of widget draws its text in is read from its palette; a field shows
        // its hint in the placeholder colour when empty, and that hint is the text returned. Any
        // other widget gives an empty string and is skipped by sweep.
        const QPalette &p = w->palette();
        if (auto *l = qobject_cast<QLabel *>(w)) {
            *meant = p.color(l->foregroundRole());
            return l->text();
        }
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            *meant = p.color(QPalette::ButtonText);
            return b->text();
        }
        if (auto *f = qobject_cast<QLineEdit *>(w)) {
            *meant = p.color(f->text().isEmpty() ? QPalette::PlaceholderText : QPalette::Text);
            return f->text().isEmpty() ? f->placeholderText() : f->text();
        }
        if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
            const bool empty = e->toPlainText().isEmpty();
            *meant = p.color(empty ? QPalette::PlaceholderText : QPalette::Text);
            return empty ? e->placeholderText() : e->toPlainText();
        }
        if (auto *e = qobject_cast<QTextEdit *>(w)) {
            const bool empty = e->toPlainText().isEmpty();
            *meant = p.color(empty ? QPalette::PlaceholderText : QPalette::Text);
            return empty ? e->placeholderText() : e->toPlainText();
        }
        return QString();
    }

    // Whether `color` is a colour the theme names for accents (its primary, secondary,
    // error and toggle colours).
    static bool accent(const QColor &color)
    {
        // A theme colour that is not set is skipped; near() with 24 gives accents a wide margin,
        // since an accent may be drawn blended.
        const ThemeData &t = AppStyle::theme();
        for (const QColor &a : {t.primary, t.secondary, t.error, t.toggleActive})
            if (a.isValid() && shown::near(color, a, 24))
                return true;
        return false;
    }

    // Whether `color` is one of the theme's surfaces (page, card, dialog), where texts take
    // the theme's text colours.
    static bool surface(const QColor &color)
    {
        // A much tighter margin than for accents: a background counts as a surface only when it is
        // close to one of these colours.
        const ThemeData &t = AppStyle::theme();
        for (const QColor &c : {t.scaffoldBackground, t.canvas, t.cardColor, t.dialogBackground, t.background,
                                t.surface, t.bottomNavBackground})
            if (c.isValid() && shown::near(color, c, 6))
                return true;
        return false;
    }

    // At least 3:1 for a text on one of the theme's surfaces. A text drawn faint on purpose
    // (a hint, a caption at 30 to 40 %), in the theme's accent colours or on a fill its Part
    // names (an accent, a fixed colour, a tint) keeps that look and only has to show.
    static double least(const QColor &ink, const QColor &background, const QColor &meant = QColor())
    {
        // For example a hint meant at 40 % alpha gives 0.4, under 0.5, so 1.5 is enough; dark text
        // on a page background that is a theme surface needs 3.0.
        const bool faint = meant.isValid() && meant.alphaF() < 0.5;
        const bool partColours = !surface(background) || accent(ink) || (meant.isValid() && accent(meant));
        return faint || partColours ? 1.5 : 3.0;
    }

    // Whether some pixel of `shot` is `color` drawn over `background` (a text's core).
    static bool drawnSomewhere(const QImage &shot, const QColor &color, const QColor &background)
    {
        // Stops at the first pixel that matches; otherwise it scans the whole shot, row by row.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shown::drawnIn(shot.pixelColor(x, y), color, background))
                    return true;
        return false;
    }

    // Empty when the text of `w`, meant in `meant`, stands out from what lies behind it;
    // else what it is drawn in, on what, and the ratio.
    static QString unreadableText(QWidget *w, const QColor &meant)
    {
        // A widget with nothing shown gives a null image and no fault.
        const QImage shot = shown::shownPart(w);
        if (shot.isNull())
            return QString();
        // The commonest colour is taken as what lies behind the text, and the ink as what stands
        // apart from it.
        const QColor background = shown::mostCommon(shot);
        QColor ink = shown::ink(shot, shot.rect(), background);
        double ratio = shown::contrast(ink, background);
        // A widget may draw more than its text (a highlight, an icon): the colour the text
        // is meant in counts where the text is drawn in it.
        if (meant.isValid() && drawnSomewhere(shot, meant, background)) {
            const QColor full = shown::over(meant, background);
            if (shown::contrast(full, background) < ratio) {
                ink = full;
                ratio = shown::contrast(full, background);
            }
        }
        // The needed ratio depends on the ink, the background and the meant colour, so faint or
        // accent texts are held to 1.5 and the rest to 3.0.
        if (ratio >= least(ink, background, meant))
            return QString();
        // For example "#999999 on #ffffff (2.85:1)".
        return QStringLiteral("%1 on %2 (%3:1)").arg(ink.name(), background.name()).arg(ratio, 0, 'f', 2);
    }

    // The faults of the texts under `root`, one line each.
    static QStringList sweep(QWidget *root)
    {
        QStringList faults;
        // findChildren is recursive, so every descendant is checked, with the root itself added in
        // front.
        QList<QWidget *> all = root->findChildren<QWidget *>();
        all.prepend(root);
        for (QWidget *w : std::as_const(all)) {
            // A widget that is hidden or wholly covered draws nothing to read.
            if (!w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            // Views are read row by row, since their texts are painted rows and not child widgets;
            // the view's own children are still in the list and are visited on their own.
            if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                faults << sweepRows(view);
                continue;
            }
            QColor meant;
            const QString text = textOf(w, &meant);
            // Whitespace alone is not a text to read.
            if (text.trimmed().isEmpty())
                continue;
            const QString fault = unreadableText(w, meant);
            if (!fault.isEmpty())
                faults << QStringLiteral("%1 \"%2\": %3").arg(w->objectName(), text.left(20), fault);
        }
        return faults;
    }

    // The rows a list shows: each row's text against the row.
    static QStringList sweepRows(QAbstractItemView *view)
    {
        QStringList faults;
        QAbstractItemModel *model = view->model();
        if (!model)
            return faults;
        // Rows are painted on the viewport, so its shown part is what gets grabbed.
        QWidget *port = view->viewport();
        const QRect shownArea = port->visibleRegion().boundingRect();
        if (shownArea.isEmpty())
            return faults;
        // Grabbed from the top window, so anything drawn over the list shows in the image as it
        // does on screen.
        QWidget *top = port->window();
        const QImage shot = top->grab(QRect(port->mapTo(top, shownArea.topLeft()), shownArea.size())).toImage();
        // Column 0 of at most 40 rows is read.
        for (int row = 0; row < model->rowCount() && row < 40; ++row) {
            const QModelIndex i = model->index(row, 0);
            QRect r = view->visualRect(i);
            // The text of a row with an icon before it (a tag's dot) is read without the
            // icon, which may stand out where the text does not.
            if (model->data(i, Qt::DecorationRole).isValid())
                r.setLeft(r.left() + view->iconSize().width() + 8);
            r = r.intersected(shownArea);
            // A row clipped to under 8 pixels, such as one mostly scrolled out, has too little
            // shown to read.
            if (r.height() < 8)
                continue;
            // Widget coordinates are turned into image pixels: a row at (10, 40) in an area
            // starting at (0, 20), grabbed at ratio 2, starts at (20, 40) in the image.
            const QRect inShot((r.topLeft() - shownArea.topLeft()) * shot.devicePixelRatio(),
                               r.size() * shot.devicePixelRatio());
            const QImage part = shot.copy(inShot);
            const QColor background = shown::mostCommon(part);
            const QColor ink = shown::ink(part, part.rect(), background);
            // A row with nothing drawn on it (a gap between groups) has no text to read.
            if (ink == background && model->data(i, Qt::DisplayRole).toString().isEmpty())
                continue;
            // Rows have no meant colour, so the needed ratio comes from the ink and the background
            // alone.
            const QString fault = shown::unreadableIn(shot, inShot, least(ink, background));
            if (!fault.isEmpty())
                faults << QStringLiteral("%1 row %2: %3").arg(view->objectName()).arg(row).arg(fault);
        }
        return faults;
    }

private slots:
    void initTestCase()
    {
        // The server has to run before its address is written into the config the app reads.
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        const QString configPath = env->configDir() + QStringLiteral("/standin.conf");
        QVERIFY(server.writeConfig(configPath));
        qputenv("KESTU_CONFIG", configPath.toLocal8Bit());
        MyConfig::reload();
        // A loader that never calls back leaves avatars unloaded, so no image is fetched.
        AvatarImage::setLoaderForTesting([](const QUrl &, QObject *, std::function<void(const QImage &)>) {});
        ThemeWrapper::resetForTesting();
        // The user id the server returns is saved with the same token and name, so the app starts
        // signed in as this user.
        const qint64 userId = server.seedUser(QStringLiteral("tok-theme"), QStringLiteral("13900000003"),
                                              QStringLiteral("主题"));
        server.setLaunchDialog(QJsonObject{{"id", -1}, {"type", 0}, {"title", ""}, {"image", ""}, {"param1", ""},
                                           {"param2", ""}, {"param3", ""}, {"param4", ""}});
        // The server reports the running build number as the latest version code.
        server.setAppUpdate(QJsonObject{{"lastestVersionCode", CheckUtil::buildNumber()}});
        // These keys are set before the app is built; index() below checks that the root page is
        // the home widget.
        for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                   SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
            SpUtil::saveData(key, true);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::userName, QStringLiteral("主题"));
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-theme"));

        host = std::make_unique<QWidget>();
        host->resize(1200, 800);
        // The app is a child of host and takes its full size.
        app = new MyApp(host.get());
        app->resize(host->size());
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        QVERIFY(index());
        settle();

        // A list, a tag and a task of today in it with notes and a sub-task.
        auto &db = DatabaseProvider::current();
        // One list and one tag, the tag used by the hashtag typed in the new-task input rows.
        db.insertCategory(QStringLiteral("工作"), QStringLiteral("#FF2196F3"));
        db.insertTag(QStringLiteral("周报"), QStringLiteral("#FF4CAF50"));
        // Dated today at 9:00 with notes, so the task lists and the detail page show it.
        const QDate today = Clock::today();
        TodosCompanion c;
        c.title = QStringLiteral("写周报");
        c.content = QStringLiteral("本周进展与下周计划");
        c.parentIndexId = QString();
        // Generate times 1 and 2 keep the parent ahead of its sub-task.
        c.generateTime = 1;
        c.dateYear = today.year();
        c.dateMonth = today.month();
        c.dateDay = today.day();
        c.timeHour = 9;
        c.timeMinute = 0;
        taskKey = db.insertTodoCompanion(c, {});
        TodosCompanion sub;
        sub.title = QStringLiteral("整理数据");
        sub.parentIndexId = taskKey;
        sub.generateTime = 2;
        db.insertTodoCompanion(sub, {});
        settle();
    }

    void cleanupTestCase()
    {
        // Open dialogs are closed before the app goes; settle then runs the deletions they post.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        host.reset();
        app = nullptr;
        settle();
        ThemeWrapper::resetForTesting();
        AvatarImage::setLoaderForTesting({});
        env.reset();
    }

    void cleanup()
    {
        // The account page's loading box goes when the server has answered.
        QTRY_VERIFY_WITH_TIMEOUT(!LoadingUtil::isShowing(), 5000);
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        // The inputs opened by earlier rows are hidden and the selection cleared, so the next row
        // starts from the plain root page.
        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        draft.setIfShowTodoInput(false);
        draft.setIfShowSubTodoInput(false);
        ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(QString());
        // Pages that are already gone are null here, and deleting null does nothing.
        for (const auto &w : std::as_const(standalone))
            delete w.data();
        standalone.clear();
        settle();
    }

    void textsStandOut_data()
    {
        // target is an index into targets(), which builds its list once, so indexes are the same
        // here and when the row runs.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("theme");
        const auto all = targets();
        const QList<ThemeEntity> themes = ThemeWrapper::of<ThemeStateProvider>().themeList;
        for (int i = 0; i < all.size(); ++i) {
            // An everyTheme target gets one row per theme in the provider's list; any other gets
            // the light row and the dark row.
            if (all[i].everyTheme) {
                for (int theme = 0; theme < themes.size(); ++theme)
                    QTest::addRow("%s, %s", all[i].name, qPrintable(themes[theme].name)) << i << theme;
                continue;
            }
            QTest::addRow("%s, 寂静蓝", all[i].name) << i << kLight;
            QTest::addRow("%s, 暗夜黑", all[i].name) << i << int(ThemeStateProvider::kDarkIndex);
        }
    }
    void textsStandOut()
    {
        QFETCH(int, target);
        QFETCH(int, theme);
        // The theme is changed live, the way the theme choice does, and checked to have reached
        // AppStyle before anything opens.
        ThemeWrapper::of<ThemeStateProvider>().changeThemeData(theme);
        settle();
        const ThemeData &chosen = ThemeWrapper::of<ThemeStateProvider>().themeList.at(theme).themeData;
        QCOMPARE(AppStyle::theme().dark, chosen.dark);
        QCOMPARE(AppStyle::theme().primary, chosen.primary);
        // Counting routes first tells whether the target opened a dialog when it returns null.
        const int routesBefore = int(DialogRoute::openRoutes().size());
        QWidget *root = targets().at(target).open(this);
        settle();
        // A short wait beyond settle gives timers a chance to fire before reading.
        QTest::qWait(30);
        if (!root) {
            const auto routes = DialogRoute::openRoutes();
            QVERIFY(routes.size() > routesBefore);
            root = routes.last()->panel();
        }
        QVERIFY(root && root->isVisible());
        // A dialog that fades in is read once it is in.
        const auto settling = [root] {
            for (auto *a : root->findChildren<QAbstractAnimation *>())
                if (a->state() == QAbstractAnimation::Running && a->loopCount() > 0)
                    return true;
            return false;
        };
        QTRY_VERIFY(!settling());
        // Every fault is printed on its own line when the row fails.
        const QStringList faults = sweep(root);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QList<Target> TstThemeContrast::targets()
{
    using T = TstThemeContrast;
    // Built once on first call; the functions capture nothing, so they can live in the static
    // list.
    static const QList<Target> all{
        // The tabs of the root page (the detail page beside the lists shows the task).
        {"Velk board", [](T *t) { return tab(t->index(), 0); }},
        {"task list", [](T *t) { return tab(t->index(), 1); }},
        {"task list and detail",
         [](T *t) {
             // The task is selected after switching to the list tab, so the detail page appears
             // beside the lists.
             QWidget *slot = tab(t->index(), 1);
             ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(t->taskKey);
             return slot;
         }},
        {"sub-task input",
         [](T *t) -> QWidget * {
             // A null answer here makes textsStandOut look for a dialog instead, so this row fails
             // when the sub-task input does not appear.
             tab(t->index(), 1);
             ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(t->taskKey);
             settle();
             for (auto *detail : t->index()->findChildren<TodoDetailPage *>())
                 if (detail->isVisible() && detail->addSubTodoButton()) {
                     detail->addSubTodoButton()->click();
                     settle();
                     for (auto *edit : detail->findChildren<QPlainTextEdit *>(QStringLiteral("NewTodoTextField")))
                         if (edit->isVisible()) {
                             edit->setPlainText(QStringLiteral("整理数据"));
                             // The edit's grandparent is read, so the input's frame and buttons
                             // are checked along with the typed text.
                             return edit->parentWidget()->parentWidget();
                         }
                 }
             return nullptr;
         }},
        {"calendar", [](T *t) { return tab(t->index(), 2); }},
        {"focus", [](T *t) { return tab(t->index(), 3); }},
        {"me", [](T *t) { return tab(t->index(), 4); }},
        {"statistics", [](T *t) { return tab(t->index(), 5); }},
        {"search", [](T *t) { return tab(t->index(), 6); }},
        // The new-task input with a typed title: the main input, the calendar's "+" and
        // the detail page's sub-task input.
        {"new-task input",
         [](T *t) -> QWidget * {
             // The main input is opened on the list tab and a title with a hashtag is typed, so
             // both plain text and the tag are drawn.
             tab(t->index(), 1);
             auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
             draft.setIfShowTodoInput(true);
             settle();
             for (auto *edit : t->index()->findChildren<QPlainTextEdit *>(QStringLiteral("NewTodoTextField")))
                 if (edit->isVisible()) {
                     edit->setPlainText(QStringLiteral("买牛奶 #周报"));
                     return edit->parentWidget()->parentWidget();
                 }
             return nullptr;
         }},
        // The tag suggestions over the main input while a hashtag is typed: the titles on
        // the card, in every theme.
        {"tag suggestions",
         [](T *t) -> QWidget * {
             tab(t->index(), 1);
             ThemeWrapper::of<NewTodoInputProvider>().setIfShowTodoInput(true);
             settle();
             // The input with id 0 that is visible is taken as the main input.
             for (auto *input : t->index()->findChildren<NewTodoInputWidget *>())
                 if (input->inputId() == 0 && input->isVisible()) {
                     // A text ending in "#" with the cursor at its end brings up the suggestions
                     // card, which is what gets read.
                     input->textEdit()->setPlainText(QStringLiteral("买牛奶 #"));
                     input->textEdit()->moveCursor(QTextCursor::End);
                     settle();
                     return input->suggestions();
                 }
             return nullptr;
         },
         true},
        {"calendar +",
         [](T *t) -> QWidget * {
             // The calendar tab's widget may not be this page type, and then there is nothing to
             // read.
             auto *calendar = qobject_cast<SchedulePageNew *>(tab(t->index(), 2));
             if (!calendar)
                 return nullptr;
             // The calendar's "+" opens a new-task input, found by the same object name as the
             // main one.
             calendar->add();
             settle();
             for (auto *edit : t->index()->findChildren<QPlainTextEdit *>(QStringLiteral("NewTodoTextField")))
                 if (edit->isVisible()) {
                     edit->setPlainText(QStringLiteral("开会"));
                     return edit->parentWidget()->parentWidget();
                 }
             return nullptr;
         }},
        // Pages opened from the Me tab and the settings buttons.
        {"global settings", [](T *t) { return openAsPage(t->app, new GlobalSettingPage); }},
        {"notifications", [](T *t) { return openAsPage(t->app, new NotificationPage); }},
        {"help", [](T *t) { return openAsPage(t->app, new HelpPage); }},
        {"about", [](T *t) { return openAsPage(t->app, new AboutPage); }},
        {"platforms", [](T *t) { return openAsPage(t->app, new MultiPlatformPage); }},
        {"account", [](T *t) { return openAsPage(t->app, new UserInfoPage); }},
        {"task settings", [](T *t) { return openAsPage(t->app, new TodoSettingPage); }},
        {"Velk settings", [](T *t) { return openAsPage(t->app, new VelkSettingPage); }},
        {"focus settings", [](T *t) { return openAsPage(t->app, new TomatoSettingPage); }},
        {"calendar settings", [](T *t) { return openAsPage(t->app, new ScheduleSettingPage); }},
        {"timetable", [](T *t) { return openAsPage(t->app, new CurriculumPage); }},
        // Dialogs.
        {"question", [](T *t) -> QWidget * {
             // Every dialog row returns null, so textsStandOut reads the panel of the newest
             // route.
             DialogUtil::showSimpleDialog(t->app, QStringLiteral("确定删除吗？"), QStringLiteral("提示"));
             return nullptr;
         }},
        {"text field", [](T *t) -> QWidget * {
             DialogUtil::showTextFieldDialog(t->app, {}, [](const QString &) {}, QStringLiteral("修改用户名"));
             return nullptr;
         }},
        {"single choice", [](T *t) -> QWidget * {
             DialogUtil::showBottomSingleSelectDialog(t->app, {QStringLiteral("普通"), QStringLiteral("重要")}, [](int) {});
             return nullptr;
         }},
        {"single choice with pictures", [](T *t) -> QWidget * {
             DialogUtil::showBottomSingleSelectDialogWithIcon(
                 t->app, {QStringLiteral("assets/icons/white_noise_rain.webp"), QStringLiteral("assets/icons/white_noise_river.webp")},
                 {QStringLiteral("春雨"), QStringLiteral("溪流")}, [](int) {});
             return nullptr;
         }},
        {"picture", [](T *t) -> QWidget * {
             DialogUtil::showSimpleImageDialog(t->app, QStringLiteral("assets/icons/ic_qq_group.jpg"), {}, {},
                                               QStringLiteral("QQ交流群"));
             return nullptr;
         }},
        {"custom reminder", [](T *t) -> QWidget * {
             // A custom reminder at 9:00 today.
             DialogUtil::showNoticeCustomSelectDateDialog(t->app, QDateTime(Clock::today(), QTime(9, 0)),
                                                          TodoNoticeType::time, [](const TodoNotice &) {});
             return nullptr;
         }},
        {"list", [](T *t) -> QWidget * {
             DialogUtil::showListDialog(t->app, {QStringLiteral("编辑"), QStringLiteral("删除")}, [](int) {});
             return nullptr;
         }},
        {"theme choice", [](T *t) -> QWidget * {
             DialogUtil::showThemeSelectDialog(t->app, false, [](int) {});
             return nullptr;
         }},
        {"time", [](T *t) -> QWidget * {
             // A time dialog starting at 9:30.
             DialogUtil::timeSelect(t->app, 9, 30, [](int, int) {}, {});
             return nullptr;
         }},
        {"reminders", [](T *t) -> QWidget * {
             DialogUtil::showNoticeSelectDialog(t->app, QDateTime(Clock::today(), QTime(9, 0)), TodoNoticeType::time, {},
                                                [](const QList<qint64> &) {});
             return nullptr;
         }},
        {"focus task", [](T *t) -> QWidget * {
             DialogUtil::showTodoSelectDialog(t->app, [](const std::optional<Todo> &) {});
             return nullptr;
         }},
        {"lists", [](T *t) -> QWidget * {
             DialogUtil::showCategorySelectDialog(t->app, std::nullopt, [](const std::optional<Category> &) {});
             return nullptr;
         }},
        {"tags", [](T *t) -> QWidget * {
             DialogUtil::showTagSelectDialog(t->app, {}, [](const QList<Tag> &) {}, [](const QString &) {});
             return nullptr;
         }},
        {"list editor", [](T *t) -> QWidget * {
             DialogUtil::showEditCategoryDialog(
                 t->app, QStringLiteral("清单名称"), {}, [](const QString &, const std::optional<Category> &, const QString &) {},
                 QStringLiteral("新建清单"));
             return nullptr;
         }},
        {"tag editor", [](T *t) -> QWidget * {
             DialogUtil::showEditTagDialog(t->app, QStringLiteral("标签名称"), {}, [](const QString &, const QString &) {},
                                           QStringLiteral("新建标签"));
             return nullptr;
         }},
        {"date", [](T *t) -> QWidget * {
             (void)DialogUtil::showDateSelectDialog(t->app, true, CalendarPicker::View::Month, QDate(2027, 3, 1),
                                                    [](const QDate &) {});
             return nullptr;
         }},
        {"date range", [](T *t) -> QWidget * {
             (void)DialogUtil::showBottomDateRangeSelectDialog(t->app, QDate(2027, 3, 1), QDate(2027, 3, 5),
                                                              [](const QDate &, const std::optional<QDate> &) {});
             return nullptr;
         }},
        {"task date", [](T *t) -> QWidget * {
             // A fresh entity, so the task date dialog opens with nothing chosen.
             auto entity = std::make_shared<DateTimeSelectEntity>();
             (void)DialogUtil::dateTimeRepeatModeSelect(t->app, entity, [](std::shared_ptr<DateTimeSelectEntity>) {}, {});
             return nullptr;
         }},
        {"repeat", [](T *t) -> QWidget * {
             // A fresh repeat setting, so the dialog opens with its defaults.
             DialogUtil::showRepeatSetting(t->app, std::make_shared<RepeatSetting>(), [](std::shared_ptr<RepeatSetting>) {});
             return nullptr;
         }},
        {"colour", [](T *t) -> QWidget * {
             ColorPickerDialog::open(t->app, QColor(0xFF2196F3), [](const QColor &) {});
             return nullptr;
         }},
        // The home screens before the root page.
        {"onboarding 1", [](T *t) { return t->over(new WelcomePage1); }},
        {"onboarding 2", [](T *t) { return t->over(new WelcomePage2); }},
        {"onboarding 3", [](T *t) { return t->over(new WelcomePage3); }},
        {"onboarding 4", [](T *t) { return t->over(new WelcomePage4); }},
        {"onboarding 7", [](T *t) { return t->over(new WelcomePage7); }},
        {"onboarding 8", [](T *t) { return t->over(new WelcomePage8); }},
        {"sign-in", [](T *t) { return t->over(new LoginPage); }},
        {"sign-in panel", [](T *t) { return t->over(new LeftLoginPage); }},
    };
    return all;
}

// Creates the application object and runs the slots in order, with cleanup after each row of
// textsStandOut.
QTEST_MAIN(TstThemeContrast)
#include "tst_theme_contrast.moc"
