// The task tab: date groups, rows, the quick add, the group actions, the chooser with its
// counts and its list and tag editors, the colour picker and the header of the pull.
#include "question_keys.h"
#include "offline_connectivity.h"
#include "shown_checks.h"
#include "test_env.h"

#include "custom_libs/upload_header.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "provider/todo_setting_provider.h"
#include "ui/app/overlay_host.h"
#include "ui/common/color_picker_dialog.h"
#include "ui/common/empty_widget.h"
#include "ui/common/group_title_bar_widget.h"
#include "ui/todo/selected_category_tag_widget.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_page.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/dialog_util/todo_select_sheet.h"
#include "utils/first_screen.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <ctime>
#include <memory>

namespace {

// Collects the text of every toast that appears while a test runs, so a check can read the message
// after the action. It filters events for the whole application, so toasts hosted in the overlay
// are seen as well as ones inside the page. It picks out widgets named "Toast" on their Show event
// and records the text of their "ToastText" label.
class ToastRecorder : public QObject {
public:
    // Installed on qApp rather than on one widget, so a Show of any object passes through the
    // filter, wherever the toast is parented.
    ToastRecorder() { qApp->installEventFilter(this); }
    // Removing the filter here keeps the application from calling into a destroyed recorder;
    // cleanup resets it after the window and its pages are gone.
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    // Kept in show order: checks read value(0) for the first toast or last() for the newest.
    // value(0) on an empty list gives an empty string, so a missing toast fails the comparison
    // instead of crashing.
    QStringList texts;

protected:
    // A toast whose "ToastText" child is missing is skipped without a record, so a test expecting
    // its text then fails on the compare.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        // Returning false lets every event reach its target; the recorder only watches.
        return false;
    }
};

// Sets TZ in the process environment, then calls tzset so the C library rereads it and local-time
// conversions follow the new zone. init and cleanup both set UTC, so a test that switches to
// Berlin or Santiago leaves no zone behind for the next one.
void setTz(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Pumps the event loop for a fixed number of rounds without waiting on wall time. A database write
// reaches the page through several queued hops (watch, provider, rebuild), so callers that expect
// a rebuild pass 12 instead of the default 8. Timers that fire later are not waited for; tests
// that need real time use QTRY or qWait.
void settle(int rounds = 8)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// Builds an in-memory task for the pure grouping checks, without touching the database. A valid
// start fills the first date fields; a valid end makes it a period with the second date fields
// set; sub gives it a non-empty parent id. An invalid start leaves the date fields at their
// defaults, which the grouping reads as undated. Every item shares the key "t", so items are only
// used one at a time.
TodoWithCategory item(QDate start, bool complete = false, QDate end = QDate(), bool sub = false)
{
    TodoWithCategory i;
    i.todo.todoIndexId = QStringLiteral("t");
    if (start.isValid()) {
        i.todo.dateYear = start.year();
        i.todo.dateMonth = start.month();
        i.todo.dateDay = start.day();
    }
    if (end.isValid()) {
        i.todo.isPeriod = true;
        i.todo.dateYear2 = end.year();
        i.todo.dateMonth2 = end.month();
        i.todo.dateDay2 = end.day();
    }
    i.todo.complete = complete;
    i.todo.parentIndexId = sub ? QStringLiteral("p") : QString();
    return i;
}

// Runs the page's static grouping on a single task and returns the first group code from 1 to 7
// that holds it. It returns 0 when no group holds it or when groupShown says that group is hidden
// in this mode. Example: a task dated 03-02 with today 03-01 lands in group 3. groupShown(3, 1) is
// false, so mode 1 gives 0, which matches the {3, 0, 3} of the "open tomorrow" row.
int groupOf(const TodoWithCategory &i, int mode, QDate today)
{
    const auto groups = TodoPage::groupTodos({i}, mode, today);
    for (int code = 1; code <= 7; ++code)
        if (!groups[code].isEmpty())
            return TodoPage::groupShown(code, mode) ? code : 0;
    return 0;
}

} // namespace

// Registers the type with the meta-type system, so addColumn and QFETCH can carry whole tasks
// through the data tables.
Q_DECLARE_METATYPE(TodoWithCategory)

class TstTodoPage : public QObject {
    Q_OBJECT

private:
    // env owns the per-test data directory and settings; the database below is created inside it,
    // so each test starts from an empty file.
    std::unique_ptr<TestEnv> env;
    // Replaced in every init and set as the current provider there; cleanup clears the current
    // pointer before destroying it, so nothing keeps a dangling provider.
    std::unique_ptr<DatabaseProvider> db;
    // Parent of every page made by openPage and host of the overlay, so resetting it in cleanup
    // deletes the pages the tests leave open.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastRecorder> toasts;
    // Published to the plugin registry under "Offline" in init and deleted by hand in cleanup,
    // after the window and the database are gone.
    OfflineConnectivity *offline = nullptr;
    // The instant the test clock returns; the hook set in init reads this member on each call, so
    // assigning it moves time at once for every reader.
    QDateTime now = QDateTime(QDate(2024, 3, 1), QTime(10, 0));

    // Inserts a task through the provider and returns its new key. generateTime comes from the
    // test clock, so creation order follows now. An empty list key puts the task in the inbox, as
    // later checks of categoryIndexId against QString() show. An invalid date leaves the date
    // fields untouched.
    QString add(const QString &title, QDate date = QDate(), const QString &list = QString(),
                const QString &parent = QString())
    {
        TodosCompanion c;
        c.title = title;
        c.categoryIndexId = list;
        c.parentIndexId = parent;
        c.generateTime = Clock::currentMSecsSinceEpoch();
        if (date.isValid()) {
            c.dateYear = date.year();
            c.dateMonth = date.month();
            c.dateDay = date.day();
        }
        return db->insertTodoCompanion(c);
    }
    Todo stored(const QString &key) { return db->todosWithIndexId(key).value(0); }
    // Same lookup pattern for lists: a removed list reads back with an empty categoryIndexId,
    // which the deletion checks rely on.
    Category list(const QString &key) { return db->categoriesDao().getAllCategoriesWithIndexId(key).value(0); }
    // The key-text query can return more than the exact title, so the loop keeps only an exact
    // match. A default Tag with an empty tagIndexId stands for "no such tag" in the checks.
    Tag tag(const QString &title)
    {
        for (const Tag &t : db->getTagsInKeyText(title))
            if (t.title == title)
                return t;
        return {};
    }
    // Completes the stored task through the provider's update, so the page's watchers see the
    // change the same way they would see a user's action.
    void complete(const QString &key)
    {
        db->updateStoredTodo(key, [](Todo &t) { t.complete = true; });
    }
    // The newest open dialog route, taken as the last entry of openRoutes, or null when none is
    // open; every dialog lookup goes through it.
    DialogRoute *top() { return DialogRoute::openRoutes().isEmpty() ? nullptr : DialogRoute::openRoutes().last(); }
    // Clicks the widget's centre, then settles, so dialogs and database writes that the click
    // starts have run before the caller checks them.
    void click(QWidget *w)
    {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton);
        settle();
    }
    // Looks the button up by object name in the topmost route only, so a button with the same name
    // in a dialog underneath is not reached.
    void clickButton(const QString &name)
    {
        QVERIFY(top());
        auto *b = top()->findChild<QAbstractButton *>(name);
        QVERIFY2(b, qPrintable(name));
        click(b);
    }
    // Parented to the window, so cleanup deletes it. The fixed 600×700 size sets how many rows
    // fit, which the first-screen test measures; settle lets the first read arrive before the
    // caller inspects rows.
    TodoPage *openPage()
    {
        auto *page = new TodoPage(window.get());
        page->resize(600, 700);
        page->show();
        settle();
        return page;
    }
    // One entry per header row (types 1 to 7) in row order, written as the group title followed by
    // the size of that group, e.g. "今天1". It uses groups(), so it counts only what the page holds;
    // the first-screen test uses groupCount instead.
    QStringList headers(TodoPage *page)
    {
        QStringList out;
        for (const auto &r : page->rows())
            if (r.type >= 1 && r.type <= 7)
                out << TodoPage::groupTitle(r.type) + QString::number(page->groups()[r.type].size());
        return out;
    }
    // Task rows are type -1 with an item attached; headers and other row kinds are skipped, so
    // this gives the visible tasks in display order.
    QStringList taskTitles(TodoPage *page)
    {
        QStringList out;
        for (const auto &r : page->rows())
            if (r.type == -1 && r.item)
                out << r.item->todo.title;
        return out;
    }
    // Opens the list and tag chooser with no list preset. When got is given, every pick is
    // appended to it, including a pick of no list. It waits 12 rounds because the counts arrive
    // through watchers, and returns the chooser widget of the top route or null.
    SelectedCategoryTagWidget *openChooser(const CategorySelectOptions &o = {}, QList<std::optional<Category>> *got = nullptr)
    {
        DialogUtil::showCategorySelectDialog(
            window.get(), std::nullopt,
            [got](const std::optional<Category> &c) {
                if (got)
                    got->append(c);
            },
            o);
        settle(12);
        return top() ? top()->findChild<SelectedCategoryTagWidget *>() : nullptr;
    }
    // The chooser's example: inbox 买菜 (undated, tag 家), 取快递 (03-01); 工作: 周报 (03-03)
    // with sub-task 数据 (03-01, tag 家); 会议 under 工作: 评审 (03-09); 生活: 跑步 completed.
    void fillExample()
    {
        // Lists get the fixed keys "work", "meet" and "life" so checks can find them by key;
        // "meet" names "work" as its parent.
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("work"));
        db->insertCategory(QStringLiteral("会议"), QString(), QStringLiteral("meet"), QStringLiteral("work"));
        db->insertCategory(QStringLiteral("生活"), QString(), QStringLiteral("life"));
        // The stored "work" is unfolded so the chooser shows 会议 beneath it from the start; the
        // fold tests flip this flag back and forth.
        Category work = list(QStringLiteral("work"));
        work.expanded = true;
        db->updateCategory(work);
        // 买菜 stays undated in the inbox and carries 家, so with 数据 the tag 家 is on two tasks, one
        // of them a sub-task.
        const QString buy = add(QStringLiteral("买菜"));
        db->insertTags(buy, {QStringLiteral("家")});
        add(QStringLiteral("取快递"), QDate(2024, 3, 1));
        const QString report = add(QStringLiteral("周报"), QDate(2024, 3, 3), QStringLiteral("work"));
        const QString data = add(QStringLiteral("数据"), QDate(2024, 3, 1), QStringLiteral("work"), report);
        db->insertTags(data, {QStringLiteral("家")});
        add(QStringLiteral("评审"), QDate(2024, 3, 9), QStringLiteral("meet"));
        // The completed 跑步 is why 生活 counts 0 in the chooser: the counts shown there cover open
        // tasks only.
        complete(add(QStringLiteral("跑步"), QDate(), QStringLiteral("life")));
        settle();
    }

private slots:
    // The order matters. TZ and the test clock are fixed before any provider reads a date, and the
    // database is set as current before pages exist. The Chinese locale makes the expected strings
    // match. The toast recorder comes before the window so toasts raised while opening are caught,
    // and dialogs and toasts attach to the window through OverlayHost.
    void init()
    {
        setTz("UTC");
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Reset here because tests move now; the hook below captures this, so it reads the member
        // on each call.
        now = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
        Clock::setNowForTesting([this] { return now; });
        offline = new OfflineConnectivity;
        // Published before any page opens, so code that asks the registry for "Offline" finds this
        // instance.
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline);
        ThemeWrapper::resetForTesting();
        // Page index 1 is set before pages are built, so they start out as the shown tab.
        ThemeWrapper::of<PageIndexProvider>().pageIndex = 1;
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        toasts = std::make_unique<ToastRecorder>();
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        OverlayHost::set(window.get());
        window->show();
        // Waiting for exposure makes the later mouse and key events land on a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Ends any first-screen phase a test began, so the next test's pages read the whole list. It
    // then closes the open dialogs, destroys the window and pages while the database still exists,
    // and settles so deferred deletions run. Only after that does it drop the recorder and the
    // database and restore the clock and the zone.
    void cleanup()
    {
        FirstScreen::shown();
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        settle();
        toasts.reset();
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        delete offline;
        env.reset();
        // An empty function removes the test clock hook, so nothing keeps calling the lambda that
        // captured this fixture.
        Clock::setNowForTesting({});
        setTz("UTC");
    }

    // ---- grouping ----

    void groups_data()
    {
        // The rows only call static grouping functions, so no database or page is involved.
        QTest::addColumn<TodoWithCategory>("task");
        QTest::addColumn<QDate>("today");
        // Codes as the grouping returns them: 1 overdue, 2 today, 3 tomorrow, 4 within seven days,
        // 5 later, 6 undated, 7 completed. Mode 1 shows only groups 1 and 2; mode 2 shows 1 to 4,
        // plus 7 for completed tasks dated in that window.
        QTest::addColumn<QList<int>>("inModes"); // the group in modes 0, 1, 2 (0: absent)
        // 2024 is a leap year, so 02-29 is the day before this today.
        const QDate t(2024, 3, 1);
        QTest::newRow("open yesterday") << item({2024, 2, 29}) << t << QList<int>{1, 1, 1};
        QTest::newRow("open today") << item(t) << t << QList<int>{2, 2, 2};
        QTest::newRow("open tomorrow") << item({2024, 3, 2}) << t << QList<int>{3, 0, 3};
        // 03-08 is seven days ahead, still group 4; 03-09 is eight days ahead, group 5, which only
        // mode 0 shows.
        QTest::newRow("open in 7 days") << item({2024, 3, 8}) << t << QList<int>{4, 0, 4};
        QTest::newRow("open in 8 days") << item({2024, 3, 9}) << t << QList<int>{5, 0, 0};
        // A period is placed by its end: one that started in February and ends tomorrow counts as
        // today, one that ended yesterday as overdue.
        QTest::newRow("period into tomorrow") << item({2024, 2, 20}, false, {2024, 3, 2}) << t << QList<int>{2, 2, 2};
        QTest::newRow("period ended yesterday") << item({2024, 2, 20}, false, {2024, 2, 29}) << t << QList<int>{1, 1, 1};
        // A completed task goes to group 7 whatever its date. Mode 2 keeps it only when the date
        // falls in the coming week, which is why "tomorrow" shows there and "yesterday" and
        // undated do not.
        QTest::newRow("completed yesterday") << item({2024, 2, 29}, true) << t << QList<int>{7, 0, 0};
        QTest::newRow("completed undated") << item({}, true) << t << QList<int>{7, 0, 0};
        QTest::newRow("completed tomorrow") << item({2024, 3, 2}, true) << t << QList<int>{7, 0, 7};
        QTest::newRow("open undated") << item({}) << t << QList<int>{6, 0, 0};
        // An undated sub-task belongs to no group in any mode, while a sub-task dated today is
        // grouped like any other task.
        QTest::newRow("open undated sub-task") << item({}, false, {}, true) << t << QList<int>{0, 0, 0};
        QTest::newRow("sub-task today") << item(t, false, {}, true) << t << QList<int>{2, 2, 2};
        // The row starts undated; the test body writes month 13, day 40 into it, and the grouping
        // must still read it as undated.
        QTest::newRow("malformed date reads undated") << item({}) << t << QList<int>{6, 0, 0};
        // Civil days across clock changes (the day after a 23-hour day is still tomorrow).
        QTest::newRow("Berlin spring, tomorrow") << item({2025, 3, 31}) << QDate(2025, 3, 30) << QList<int>{3, 0, 3};
        // 03-30 to 04-07 is eight calendar days even though the 23-hour day makes the span shorter
        // than 8 × 24 hours, so the task falls past the week into group 5.
        QTest::newRow("Berlin spring, 8 days") << item({2025, 4, 7}) << QDate(2025, 3, 30) << QList<int>{5, 0, 0};
        QTest::newRow("Berlin spring, overdue") << item({2025, 3, 30}) << QDate(2025, 3, 31) << QList<int>{1, 1, 1};
        // The New York rows cross that zone's spring change; since only dates are passed, they
        // check that the grouping counts calendar days.
        QTest::newRow("New York, tomorrow") << item({2024, 3, 11}) << QDate(2024, 3, 10) << QList<int>{3, 0, 3};
        QTest::newRow("New York, overdue") << item({2024, 3, 10}) << QDate(2024, 3, 11) << QList<int>{1, 1, 1};
    }
    void groups()
    {
        QFETCH(TodoWithCategory, task);
        QFETCH(QDate, today);
        QFETCH(QList<int>, inModes);
        // QDate cannot hold month 13, so the raw fields are overwritten here, after fetching, for
        // the one row named by its data tag.
        if (QByteArray(QTest::currentDataTag()) == "malformed date reads undated") {
            task.todo.dateYear = 2024;
            task.todo.dateMonth = 13;
            task.todo.dateDay = 40;
        }
        QList<int> got;
        // All three modes run before comparing, so a failure prints the whole triple at once.
        for (int mode : {0, 1, 2})
            got << groupOf(task, mode, today);
        QCOMPARE(got, inModes);
    }

    void pageGroupsAndSubTasks()
    {
        // Mode 0 is "全部", which shows every group.
        db->setSelectedDateMode(0);
        // The parent is dated 03-05, inside the coming week, so it heads "七天内". It is unfolded so
        // the model nests its sub-tasks beneath it.
        const QString parent = add(QStringLiteral("父"), QDate(2024, 3, 5));
        db->updateStoredTodo(parent, [](Todo &t) { t.expanded = true; });
        // The dated sub-task also gets a row of its own under "今天"; the undated one has no group
        // and only shows nested under the parent.
        add(QStringLiteral("子今天"), QDate(2024, 3, 1), QString(), parent);
        add(QStringLiteral("子无日期"), QDate(), QString(), parent);
        TodoPage *page = openPage();
        // Checks that the first read reached the page before the rows are inspected.
        QVERIFY(page->hasDelivered());
        QCOMPARE(headers(page), QStringList({QStringLiteral("今天1"), QStringLiteral("七天内1")}));
        // The today group comes before the seven-day group, so the sub-task's row precedes its
        // parent's.
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("子今天"), QStringLiteral("父")}));
        QCOMPARE(page->titleText(), QStringLiteral("全部"));
        // Unfolded, the parent's row carries both sub-tasks beneath it.
        TodoListModel *m = page->listView()->todoModel();
        settle(12);
        QStringList nested;
        for (const auto &e : m->entries())
            if (e.depth == 1 && e.item)
                nested << e.item->todo.title;
        // Compared as sets because the test does not fix the order of the nested rows.
        QCOMPARE(QSet<QString>(nested.begin(), nested.end()),
                 QSet<QString>({QStringLiteral("子无日期"), QStringLiteral("子今天")}));
        // The headers are GroupTitleBarWidgets with their counts.
        QList<GroupTitleBarWidget *> bars = page->listView()->findChildren<GroupTitleBarWidget *>();
        // One bar per header row: today and within seven days.
        QCOMPARE(bars.size(), 2);
    }

    // Built before the root page's first frame, the list holds only the tasks its first
    // screen shows, as the whole read orders them, under headers that count every task;
    // once the frame is shown it holds the whole read, writes made meanwhile included.
    void firstScreenOnlyBeforeTheFirstFrame_data()
    {
        // Values 0 and 2 are date modes passed straight to setSelectedDateMode.
        QTest::addColumn<int>("mode");    // -1: the inbox, -2: the tag "家"
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("top");
        QTest::addColumn<bool>("overdueFolded");
        QTest::newRow("all, by creation") << 0 << 0 << false << false;
        QTest::newRow("all, by date, important first, overdue folded") << 0 << 1 << true << true;
        QTest::newRow("next seven days, by date") << 2 << 1 << false << false;
        QTest::newRow("inbox, important first") << -1 << 0 << true << false;
        QTest::newRow("tag, by date") << -2 << 1 << false << false;
    }
    void firstScreenOnlyBeforeTheFirstFrame()
    {
        QFETCH(int, mode);
        QFETCH(int, order);
        QFETCH(bool, top);
        QFETCH(bool, overdueFolded);
        // 400 tasks over every group; every third has two tags (two joined rows each).
        for (int i = 0; i < 400; ++i) {
            const QDate date = i % 7 == 6 ? QDate() : QDate(2024, 2, 20).addDays(i % 23);
            TodosCompanion c;
            c.title = QStringLiteral("任务%1").arg(i);
            c.parentIndexId = QString();
            c.categoryIndexId = QString();
            // Adding i keeps creation times distinct and rising, so ordering by creation is fully
            // determined.
            c.generateTime = Clock::currentMSecsSinceEpoch() + i;
            c.importantLevel = i % 3;
            c.timeHour = i % 24;
            if (date.isValid()) {
                c.dateYear = date.year();
                c.dateMonth = date.month();
                c.dateDay = date.day();
            }
            const QString key = db->insertTodoCompanion(c);
            if (i % 3 == 0)
                db->insertTags(key, {QStringLiteral("家"), QStringLiteral("店")});
            if (i % 5 == 0)
                complete(key);
        }
        // Two periods of the tag "家" placed by their ends: one runs from before today to
        // after it ("今天"), one ended before today ("已过期"; its end's month and day
        // swapped would lie ahead, its start taken for its end would be overdue too).
        for (const auto &[title, end] : {std::pair{QStringLiteral("跨今天"), QDate(2024, 3, 20)},
                                         std::pair{QStringLiteral("已结束"), QDate(2024, 2, 5)}}) {
            TodosCompanion c;
            c.title = title;
            c.parentIndexId = QString();
            c.categoryIndexId = QString();
            // +500 puts both periods after every other task in creation order.
            c.generateTime = Clock::currentMSecsSinceEpoch() + 500;
            c.isPeriod = true;
            c.dateYear = 2024;
            c.dateMonth = 1;
            c.dateDay = 10;
            c.dateYear2 = end.year();
            c.dateMonth2 = end.month();
            c.dateDay2 = end.day();
            db->insertTags(db->insertTodoCompanion(c), {QStringLiteral("家")});
        }
        // The order settings are saved before the selection, and the settle lets both reach the
        // providers before any page opens.
        auto &s = ThemeWrapper::of<TodoSettingProvider>();
        s.saveTodoOrderType(order);
        s.saveTodoImportantTop(top);
        s.saveOverdueTodoExpand(!overdueFolded);
        if (mode == -2)
            db->setSelectedTag(tag(QStringLiteral("家")));
        else
            db->setSelectedDateMode(mode);
        settle();
        // Uses groupCount, not the size of groups(), because in first-screen mode the groups hold
        // only the tasks shown while the header must count every task.
        const auto headerCounts = [](TodoPage *page) {
            QStringList out;
            for (const auto &r : page->rows())
                if (r.type >= 1 && r.type <= 7)
                    out << TodoPage::groupTitle(r.type) + QString::number(page->groupCount(r.type));
            return out;
        };
        // The headers (with their counts) and the tasks, in the order shown.
        const auto shownRows = [](TodoPage *page) {
            QStringList out;
            for (const auto &r : page->rows())
                if (r.type >= 1 && r.type <= 7)
                    out << TodoPage::groupTitle(r.type) + QString::number(page->groupCount(r.type));
                else if (r.type == -1 && r.item)
                    out << QStringLiteral("  ") + r.item->todo.title;
            return out;
        };
        // Whole items, list and tags included, so the prefix comparison below checks more than
        // titles.
        const auto taskItems = [](TodoPage *page) {
            QList<TodoWithCategory> out;
            for (const auto &r : page->rows())
                if (r.type == -1 && r.item)
                    out << *r.item;
            return out;
        };

        // Opened before FirstScreen::begin, so this page holds the whole read and serves as the
        // reference.
        TodoPage *whole = openPage();
        QVERIFY(!whole->showsFirstScreenOnly());
        const QList<TodoWithCategory> all = taskItems(whole);
        const QStringList headers = headerCounts(whole);
        // More than 100 tasks makes sure the first screen cannot hold them all, so the prefix
        // checks mean something.
        QVERIFY(all.size() > 100);
        // The first screen: every header, and the tasks that follow a header while rows are
        // left, each header taking a row.
        QStringList firstRows;
        // The budget depends on the window's size, which init fixes at 900×800.
        qsizetype rowsLeft = TodoPage::firstScreenRows(whole->window());
        bool taking = false;
        for (const QString &row : shownRows(whole)) {
            const bool header = !row.startsWith(QLatin1Char(' '));
            if (header) {
                taking = rowsLeft > 0;
                firstRows << row;
            }
            if (taking && rowsLeft > 0) {
                if (!header)
                    firstRows << row;
                --rowsLeft;
            }
        }
        // Deleted before the second page opens, so only one page watches the database during the
        // first-screen phase.
        delete whole;

        // Starts the phase before the page is built, as happens before the root page's first
        // frame.
        FirstScreen::begin();
        TodoPage *page = openPage();
        QVERIFY(page->showsFirstScreenOnly());
        QCOMPARE(headerCounts(page), headers);
        QCOMPARE(shownRows(page), firstRows);
        const QList<TodoWithCategory> first = taskItems(page);
        QVERIFY(first.size() < all.size());
        // The shown tasks must be exactly the start of the whole read, in the same order and with
        // the same list and tags.
        QCOMPARE(first, all.mid(0, first.size())); // whole items (list, tags) in the read's order
        // A write before the frame: the whole read after it has it.
        add(QStringLiteral("帧前"), QDate(2024, 3, 1));
        settle();
        // The write alone does not end the phase; only the first frame does.
        QVERIFY(page->showsFirstScreenOnly());
        FirstScreen::shown();
        settle();
        QVERIFY(!page->showsFirstScreenOnly());
        const QList<TodoWithCategory> after = taskItems(page);
        // The new task has no tag, so the "家" view (-2) gains nothing and every other view gains
        // exactly one.
        QCOMPARE(after.size(), all.size() + (mode == -2 ? 0 : 1));
        const bool seen = std::any_of(after.cbegin(), after.cend(),
                                      [](const TodoWithCategory &i) { return i.todo.title == QStringLiteral("帧前"); });
        QCOMPARE(seen, mode != -2);
    }

    void pageRegroupsAtMidnight()
    {
        // 100 ms before midnight, so the page is built while 03-02 is still tomorrow.
        now = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 900));
        db->setSelectedDateMode(0);
        add(QStringLiteral("明天的"), QDate(2024, 3, 2));
        TodoPage *page = openPage();
        QCOMPARE(headers(page), QStringList({QStringLiteral("明天1")}));
        // Only the clock moves, with no database write, so the regroup within the QTRY's 3 s comes
        // from the page noticing the new day by itself.
        now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 1));
        QTRY_COMPARE_WITH_TIMEOUT(headers(page), QStringList({QStringLiteral("今天1")}), 3000);
    }

    // Where the clocks skip midnight the groups are made again at the next day's first moment
    // (01:00), and not over and over while the day before lasts.
    void pageRegroupsWhereMidnightIsSkipped()
    {
        // The zone is set before the page opens, so its day boundaries are computed in Santiago
        // time.
        setTz("America/Santiago");
        db->setSelectedDateMode(0);
        add(QStringLiteral("明天的"), QDate(2028, 9, 3));
        // Noon, far from the day change, for the idle part of the test.
        now = QDateTime(QDate(2028, 9, 2), QTime(12, 0));
        TodoPage *quiet = openPage();
        QCOMPARE(headers(quiet), QStringList({QStringLiteral("明天1")}));
        // Every regrouping reads the clock; an idle page reads it not at all.
        int reads = 0;
        // A counting hook replaces the clock for 300 ms of idling; any read while nothing changes
        // shows up as a non-zero count.
        Clock::setNowForTesting([this, &reads] {
            ++reads;
            return now;
        });
        QTest::qWait(300);
        // Restored before reads goes out of scope, since the counting lambda holds a reference to
        // that local.
        Clock::setNowForTesting([this] { return now; });
        QCOMPARE(reads, 0);
        // Deleted so this page's own timing plays no part in the midnight check that follows.
        delete quiet;

        // 100 ms before the skipped midnight, with the task still tomorrow.
        now = QDateTime(QDate(2028, 9, 2), QTime(23, 59, 59, 900));
        TodoPage *page = openPage();
        QCOMPARE(headers(page), QStringList({QStringLiteral("明天1")}));
        // 100 ms after 01:00, the first moment of 09-03 in this zone; the page must have regrouped
        // by the end of the 3 s wait.
        now = QDateTime(QDate(2028, 9, 3), QTime(1, 0, 0, 100));
        QTRY_COMPARE_WITH_TIMEOUT(headers(page), QStringList({QStringLiteral("今天1")}), 3000);
    }

    void chooserWeekAcrossClockChange()
    {
        // 23:30 on 2025-03-29 in Berlin: seven days ahead is 04-05, though 7 × 24 h from now
        // reaches into 04-06.
        setTz("Europe/Berlin");
        now = QDateTime(QDate(2025, 3, 29), QTime(23, 30));
        add(QStringLiteral("五号"), QDate(2025, 4, 5));
        add(QStringLiteral("六号"), QDate(2025, 4, 6));
        // The count for date mode 3 takes 04-05 but not 04-06, so counting by calendar days must
        // give 1 here; counting 7 × 24 hours would also take 04-06.
        auto stream = db->todosDao().watchOpenCountByDateMode(3);
        qint64 count = -1;
        // The stream delivers a list; value(0) gives 0 when the list is empty, so a wrong delivery
        // fails the QTRY instead of crashing.
        stream->listen(this, [&count](const QList<qint64> &v) { count = v.value(0); });
        QTRY_COMPARE(count, qint64(1));
        // Mode 4 lists what lies past the week, so only 04-06 must appear in it.
        auto items = db->todosDao().watchTodosByDateMode(4, 1, true, 0);
        QStringList later;
        items->listen(this, [&later](const QList<TodoWithCategory> &v) {
            for (const auto &i : v)
                later << i.todo.title;
        });
        // QTRY waits because the streams deliver asynchronously.
        QTRY_COMPARE(later, QStringList({QStringLiteral("六号")}));
    }

    void pageRowsAndEmptyStates()
    {
        // An empty inbox.
        db->setSelectedCategory(std::nullopt);
        TodoPage *page = openPage();
        QVERIFY(page->showsEmpty());
        QCOMPARE(page->emptyWidget()->textLabel()->text(), QStringLiteral("尚未添加事件，您可在上方输入"));
        QCOMPARE(page->titleText(), QStringLiteral("待办盒子"));
        // A list with sub-lists and no tasks: chips, a spacer, no empty state.
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("work"));
        db->insertCategory(QStringLiteral("会议"), QString(), QStringLiteral("meet"), QStringLiteral("work"));
        db->setSelectedCategory(list(QStringLiteral("work")));
        settle(12);
        QCOMPARE(page->titleText(), QStringLiteral("工作"));
        QList<int> kinds;
        for (const auto &r : page->rows())
            kinds << r.type;
        // The list has a sub-list but no tasks, so the rows are chips and a spacer and the empty
        // state stays hidden.
        QCOMPARE(kinds, QList<int>({-3, -4, -2}));
        QVERIFY(!page->showsEmpty());
        // A tap on the chip selects the sub-list, for the page and the draft.
        QWidget *chip = page->listView()->findChild<QWidget *>(QStringLiteral("SubListChip"));
        QVERIFY(chip);
        // Clicks near the chip's left edge at mid-height, inside its visible text.
        QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(20, chip->height() / 2));
        settle(12);
        // The tap changes both the page's selection and the draft's list, so the next quick add
        // lands in the sub-list.
        QCOMPARE(db->selectedCategory->categoryIndexId, QStringLiteral("meet"));
        QCOMPARE(ThemeWrapper::of<NewTodoInputProvider>().category->categoryIndexId, QStringLiteral("meet"));
    }

    void foldAndShowCompleted()
    {
        // One open undated task (group 6) and one completed (group 7) give exactly two headers.
        add(QStringLiteral("开着"));
        complete(add(QStringLiteral("做完")));
        TodoPage *page = openPage();
        QCOMPARE(headers(page), QStringList({QStringLiteral("无日期1"), QStringLiteral("已完成1")}));
        // Folding "已完成" keeps its header and count; the flag survives a restart.
        for (auto *bar : page->listView()->findChildren<GroupTitleBarWidget *>())
            if (bar->titleLabel()->text() == QStringLiteral("已完成"))
                QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
        // Folding hides the completed task but keeps its header and count, as the check after the
        // restart shows.
        settle(12);
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("开着")}));
        delete page;
        // Resetting the providers stands in for a restart: the fold flag must come back from
        // stored settings.
        ThemeWrapper::resetForTesting();
        page = openPage();
        QCOMPARE(headers(page), QStringList({QStringLiteral("无日期1"), QStringLiteral("已完成1")}));
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("开着")}));
        // Show-completed off: no "已完成".
        ThemeWrapper::of<TodoSettingProvider>().saveTodoShowComplete(false);
        settle(12);
        QCOMPARE(headers(page), QStringList({QStringLiteral("无日期1")}));
    }

    // ---- group actions ----

    void deleteCompleted()
    {
        // Three completed tasks with distinct titles; their keys are kept for the checks after
        // deletion.
        QStringList keys;
        for (const char *t : {"一", "二", "三"}) {
            keys << add(QString::fromUtf8(t));
            complete(keys.last());
        }
        // An open sub-task of the first completed task; it must go along with its parent.
        const QString sub = add(QStringLiteral("子"), QDate(), QString(), keys.at(0));
        TodoPage *page = openPage();
        // Only asks: the question counts 3 completed tasks, and nothing is deleted before Confirm.
        page->deleteCompleted();
        QVERIFY(top());
        QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text(),
                 QStringLiteral("您确定要删除此列表中的3个已完成事件吗？"));
        // Reopened meanwhile: it stays.
        db->updateStoredTodo(keys.at(2), [](Todo &t) { t.complete = false; });
        // The deletion reads the state at the moment of confirming: the reopened third task
        // survives, while the first with its sub-task and the second are gone.
        clickButton(QStringLiteral("ConfirmButton"));
        QVERIFY(db->todosWithIndexId(keys.at(0)).isEmpty());
        QVERIFY(db->todosWithIndexId(sub).isEmpty());
        QVERIFY(db->todosWithIndexId(keys.at(1)).isEmpty());
        QCOMPARE(stored(keys.at(2)).title, QStringLiteral("三"));
    }

    // The group bars inside the list draw their title white and their chip's text in its
    // colour, not in the list's text colour.
    void groupBarTextsKeepTheirColours()
    {
        // An overdue task makes sure at least one group bar is drawn.
        add(QStringLiteral("过期"), QDate(2024, 2, 20));
        TodoPage *page = openPage();
        settle(12);
        auto *bar = page->listView()->findChild<GroupTitleBarWidget *>();
        QVERIFY(bar);
        // The shown helpers return an empty string when every label is right and a description
        // otherwise, which QVERIFY2 prints on failure.
        const QString wrong = shown::labelsNotInTheirColourText(page);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const QString ink = shown::notDrawnIn(bar->titleLabel(), Qt::white);
        QVERIFY2(ink.isEmpty(), qPrintable(ink));
    }

    void moveOverdueToToday()
    {
        // Three tasks dated before today (03-01) all fall in group 1.
        const QString a = add(QStringLiteral("过期"), QDate(2024, 2, 20));
        const QString b = add(QStringLiteral("改过"), QDate(2024, 2, 21));
        const QString c = add(QStringLiteral("做完了"), QDate(2024, 2, 22));
        TodoPage *page = openPage();
        QCOMPARE(page->groups()[1].size(), 3);
        // Asks first; the changes below happen while the question is open.
        page->moveOverdueToToday();
        QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text(),
                 QStringLiteral("您确定要将此列表中所有过期任务移动到今天吗？"));
        // Meanwhile: one gets a new date, one is completed.
        db->updateStoredTodo(b, [](Todo &t) { t.dateDay = 25; t.dateMonth = 3; });
        db->updateStoredTodo(c, [](Todo &t) { t.complete = true; });
        // Only tasks still overdue and open when confirming move: a goes to 03-01, b keeps 03-25,
        // and the completed c keeps 02-22.
        clickButton(QStringLiteral("ConfirmButton"));
        QCOMPARE(stored(a).dateDay, qint64(1));
        QCOMPARE(stored(a).dateMonth, qint64(3));
        QCOMPARE(stored(b).dateDay, qint64(25));
        QCOMPARE(stored(c).dateDay, qint64(22));
    }

    // ---- quick add ----

    void quickAddLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kept");
        // 251 characters are cut to the limit of 250 UTF-16 units.
        QTest::newRow("251 a") << QString(251, QLatin1Char('a')) << 250;
        // 1 + 125 × 2 = 251 units. Cutting at 250 would split the last pair, so the pair is
        // dropped whole: 1 + 124 × 2 = 249.
        QTest::newRow("a + 125 emoji") << QStringLiteral("a") + QString::fromUtf8("😀").repeated(125) << 249;
    }
    void quickAddLimits()
    {
        QFETCH(QString, typed);
        QFETCH(int, kept);
        TodoPage *page = openPage();
        // Focused first, so the check below shows that hitting the limit takes the focus away.
        page->quickAdd()->setFocus();
        page->quickAdd()->setText(typed);
        // setText goes through the same limit as typing, so the cut happens without key events.
        QCOMPARE(page->quickAdd()->text().size(), kept);
        // Whatever the cut, the text must not end in half a surrogate pair.
        QVERIFY(!page->quickAdd()->text().back().isHighSurrogate());
        QVERIFY(!page->quickAdd()->hasFocus());
        QCOMPARE(toasts->texts.value(0), QStringLiteral("最大不能输入超过250个字符"));
    }

    void quickAdd()
    {
        TodoPage *page = openPage();
        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        // Nothing typed.
        QTest::keyClick(page->quickAdd(), Qt::Key_Return);
        QCOMPARE(toasts->texts.value(0), QStringLiteral("标题不能为空"));
        // A hashtag is part of the title; the main input closes.
        draft.setIfShowTodoInput(true);
        page->quickAdd()->setText(QStringLiteral("买菜 #家"));
        QTest::keyClick(page->quickAdd(), Qt::Key_Return);
        settle(12);
        QVERIFY(!draft.ifShowTodoInput);
        QVERIFY(page->quickAdd()->text().isEmpty());
        // The provider holds the key of the task just added, so the checks read that exact row
        // back.
        const QString key = ThemeWrapper::of<TodoRunningProvider>().todoIndexId;
        QCOMPARE(stored(key).title, QStringLiteral("买菜 #家"));
        QCOMPARE(stored(key).categoryIndexId, QString());
        // The hashtag stays in the title: no tag row is linked and no tag "家" is created.
        QVERIFY(db->todoTagsDao().getAllTodoTagsWithTodoIndexId(key).isEmpty());
        QVERIFY(tag(QStringLiteral("家")).tagIndexId.isEmpty());
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("买菜 #家")}));
        // The draft's title is cleared along with the quick-add field.
        QVERIFY(draft.title.isEmpty());

        // With a tag shown the task goes to the inbox, without the tag.
        db->insertTag(QStringLiteral("家"), QString());
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("work"));
        draft.setSelectedCategory(list(QStringLiteral("work")));
        // Selecting a tag switches the page to that tag's view.
        db->setSelectedTag(tag(QStringLiteral("家")));
        draft.setSelectedCategory(std::nullopt);
        page->quickAdd()->setText(QStringLiteral("标签里"));
        QTest::keyClick(page->quickAdd(), Qt::Key_Return);
        // With a tag view shown, the new task lands in the inbox and is not linked to the tag.
        const QString tagged = ThemeWrapper::of<TodoRunningProvider>().todoIndexId;
        QCOMPARE(stored(tagged).categoryIndexId, QString());
        QVERIFY(db->todoTagsDao().getAllTodoTagsWithTodoIndexId(tagged).isEmpty());
    }

    // ---- the chooser ----

    void chooserCounts()
    {
        // The example's counts: 全部 5 open tasks; 今天 2, 取快递 and 数据; 最近七天 1, only 周报; 待办盒子 2, 买菜 and
        // 取快递; 工作 1, though 周报 and its sub-task 数据 both sit in it; 会议 1, 评审; 生活 0, its only task
        // done; 家 1, though 买菜 and 数据 both carry it.
        fillExample();
        CategorySelectOptions o;
        // Date modes and tags are switched on, so their rows and counts appear alongside the
        // lists.
        o.enableDateMode = true;
        o.enableTag = true;
        SelectedCategoryTagWidget *w = openChooser(o);
        QVERIFY(w);
        // 会议 sits under the unfolded 工作.
        const QList<QPair<QString, QString>> expected{
            {QStringLiteral("全部"), QStringLiteral("5")},     {QStringLiteral("今天"), QStringLiteral("2")},
            {QStringLiteral("最近七天"), QStringLiteral("1")}, {QStringLiteral("待办盒子"), QStringLiteral("2")},
            {QStringLiteral("工作"), QStringLiteral("1")},     {QStringLiteral("会议"), QStringLiteral("1")},
            {QStringLiteral("生活"), QStringLiteral("0")},     {QStringLiteral("家"), QStringLiteral("1")}};
        for (const auto &[title, count] : expected) {
            ChooserRow *row = w->row(title);
            QVERIFY2(row, qPrintable(title));
            // QTRY because the counts arrive from watchers after the rows are built.
            QTRY_COMPARE(row->countText(), count);
        }
        // Only a list with a sub-list shows a fold button.
        QVERIFY(w->row(QStringLiteral("工作"))->foldVisible());
        QVERIFY(!w->row(QStringLiteral("生活"))->foldVisible());
        // The inbox is marked (no date mode, list or tag given); "全部" follows the page's mode.
        QVERIFY(w->row(QStringLiteral("待办盒子"))->isMarked());
        QVERIFY(w->row(QStringLiteral("全部"))->isMarked() == (db->selectedDateMode() == 0));

        // The fold button flips the stored list's flag and hides the sub-list.
        QVERIFY(list(QStringLiteral("work")).expanded);
        QVERIFY(w->row(QStringLiteral("会议"))->isVisibleTo(w));
        // Clicks the centre of the fold rect inside the row, not the row itself, which would pick
        // the list.
        QTest::mouseClick(w->row(QStringLiteral("工作")), Qt::LeftButton, {},
                          w->row(QStringLiteral("工作"))->foldRect().center());
        settle(12);
        // The flag is written to the stored list, and syncState reads 0 after the write.
        QVERIFY(!list(QStringLiteral("work")).expanded);
        QCOMPARE(list(QStringLiteral("work")).syncState, qint64(0));
        // QPointer turns to null if the row is destroyed, so the checks below can tell a fade from
        // a rebuild.
        QPointer<ChooserRow> meeting = w->row(QStringLiteral("会议"));
        QTRY_VERIFY(!meeting->isVisibleTo(w));
        QCOMPARE(w->row(QStringLiteral("工作"))->foldIcon(), QStringLiteral("keyboard_arrow_left"));
        // Unfolded again: the same rows fade back in (the sub-lists are not read again).
        QTest::mouseClick(w->row(QStringLiteral("工作")), Qt::LeftButton, {},
                          w->row(QStringLiteral("工作"))->foldRect().center());
        QTRY_VERIFY(meeting && meeting->isVisibleTo(w));
        // The very same row object comes back, so unfolding reuses the rows already built.
        QCOMPARE(w->row(QStringLiteral("会议")), meeting.data());
        QCOMPARE(w->row(QStringLiteral("工作"))->foldIcon(), QStringLiteral("keyboard_arrow_down"));

        // A right click on the inbox.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
        QCoreApplication::sendEvent(w->row(QStringLiteral("待办盒子")), &menu);
        QCOMPARE(toasts->texts.last(), QStringLiteral("待办盒子不支持修改或删除"));
    }

    void chooserSelectOnlyAndPicks()
    {
        fillExample();
        CategorySelectOptions o;
        // onlySelect offers the "无" row and hides the inbox, the add row, counts and marks.
        o.onlySelect = true;
        QList<std::optional<Category>> got;
        SelectedCategoryTagWidget *w = openChooser(o, &got);
        QVERIFY(w);
        QVERIFY(w->row(QStringLiteral("无")));
        QVERIFY(!w->row(QStringLiteral("待办盒子")));
        QVERIFY(!w->row(S::of().addCategory()));
        for (ChooserRow *r : w->rows()) {
            QVERIFY(!r->hasCount());
            QVERIFY(!r->isMarked());
        }
        // A pick calls back, then closes.
        QTest::mouseClick(w->row(QStringLiteral("生活")), Qt::LeftButton);
        settle();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first()->categoryIndexId, QStringLiteral("life"));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void pageChooserSelections()
    {
        fillExample();
        TodoPage *page = openPage();
        // The page's title button opens the chooser over the page.
        click(page->titleButton());
        auto *w = top()->findChild<SelectedCategoryTagWidget *>();
        QVERIFY(w);
        // Picking a tag sets the provider's selected tag and retitles the page.
        QTest::mouseClick(w->row(QStringLiteral("家")), Qt::LeftButton);
        settle(12);
        QCOMPARE(db->selectedTag->title, QStringLiteral("家"));
        QCOMPARE(page->titleText(), QStringLiteral("家"));
        // Only 买菜 is listed: 数据 carries 家 too but is a sub-task of 周报.
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("买菜")}));
        click(page->titleButton());
        w = top()->findChild<SelectedCategoryTagWidget *>();
        QTest::mouseClick(w->row(QStringLiteral("今天")), Qt::LeftButton);
        settle(12);
        // Picking 今天 switches to date mode 1.
        QCOMPARE(db->selectedDateMode(), 1);
        QCOMPARE(page->titleText(), QStringLiteral("今天"));
        QStringList today = taskTitles(page);
        // Sorted because the test does not fix the order within the group.
        today.sort();
        QCOMPARE(today, QStringList({QStringLiteral("取快递"), QStringLiteral("数据")}));
    }

    void taskChoiceHeaderSwitchesThePage()
    {
        fillExample();
        TodoPage *page = openPage();
        // The callback ignores the picked task; only the sheet's header is exercised.
        DialogUtil::showTodoSelectDialog(window.get(), [](const std::optional<Todo> &) {});
        settle(8);
        auto *sheet = top()->findChild<TodoSelectSheet *>();
        QVERIFY(sheet);
        // Clicks the header title inside the sheet's viewport, where the header is painted.
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->headerTitleRect().center());
        settle(12);
        auto *w = top()->findChild<SelectedCategoryTagWidget *>();
        QVERIFY(w);
        // The chooser opened from the sheet has no date-mode rows.
        QVERIFY(!w->row(QStringLiteral("全部"))); // no date modes there
        QTest::mouseClick(w->row(QStringLiteral("家")), Qt::LeftButton);
        settle(12);
        // One pick retitles both the sheet and the page, since they share the selection.
        QCOMPARE(sheet->headerTitle(), QStringLiteral("家"));
        QCOMPARE(page->titleText(), QStringLiteral("家"));
    }

    // ---- the list and tag editors ----

    void newTagColourAndName()
    {
        // The clock is pinned before the dialog opens; the new tag's colour is checked against a
        // fixed value below.
        now = QDateTime::fromMSecsSinceEpoch(1700000000007);
        QString name, color;
        DialogUtil::showEditTagDialog(
            window.get(), QStringLiteral("请输入标签名称"), {},
            [&](const QString &n, const QString &c) {
                name = n;
                color = c;
            },
            QStringLiteral("添加标签"));
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        QVERIFY(field);
        // The dialog opens with its name field focused, ready to type.
        QVERIFY(field->hasFocus());
        // Empty: stays open.
        clickButton(QStringLiteral("ConfirmButton"));
        QCOMPARE(toasts->texts.last(), QStringLiteral("输入不能为空"));
        QVERIFY(top());
        // Eleven letters typed, ten kept: the field takes at most 10 UTF-16 units.
        QTest::keyClicks(field, QStringLiteral("abcdefghijk"));
        QCOMPARE(field->text(), QStringLiteral("abcdefghij"));
        // Nine units and an emoji: the pair does not fit whole, so it goes whole.
        field->clear();
        // Nine units plus a two-unit emoji make 11; the pair cannot fit whole into the one unit
        // left, so it is dropped.
        field->insert(QStringLiteral("一二三四五六七八九") + QString::fromUtf8("😀"));
        QCOMPARE(field->text(), QStringLiteral("一二三四五六七八九"));
        clickButton(QStringLiteral("ConfirmButton"));
        QCOMPARE(name, QStringLiteral("一二三四五六七八九"));
        QCOMPARE(color, QStringLiteral("ffac9c8b"));

        // The colour picker: the blue swatch, reported at once.
        DialogUtil::showEditTagDialog(
            window.get(), QString(), {}, [&](const QString &, const QString &c) { color = c; }, QString(),
            QStringLiteral("ff000000"), QStringLiteral("家"));
        // Kept to check that closing the picker returns to this same editor.
        DialogRoute *editor = top();
        click(editor->findChild<QAbstractButton *>(QStringLiteral("EditColorDot")));
        auto *picker = top()->findChild<ColorPickerDialog *>();
        QVERIFY(picker);
        // The picker opens on this colour, not on the tag's "ff000000".
        QCOMPARE(picker->color(), QColor::fromRgba(0xFF2196F3));
        QCOMPARE(picker->tabButton(0)->text(), QStringLiteral("快速选择"));
        QCOMPARE(picker->tabButton(1)->text(), QStringLiteral("色环选择"));
        // Picks the swatch whose value is 0xFF2196F3 by its index in the material primaries.
        click(picker->swatch(ColorPickerDialog::materialPrimaries().indexOf(0xFF2196F3)));
        top()->close();
        settle();
        QCOMPARE(top(), editor);
        clickButton(QStringLiteral("ConfirmButton"));
        // The colour comes back as lower-case hex with alpha first.
        QCOMPARE(color, QStringLiteral("ff2196f3"));
    }

    // The name field's limit is on what the user adds: a full field takes no further
    // character wherever the caret stands, a paste takes what fits whole, and a longer
    // starting name shows whole, comes back unchanged and may only shrink until it fits.
    void nameFieldLimit_data()
    {
        QTest::addColumn<QString>("start");
        // -1 selects everything, so the first key typed replaces the whole text.
        QTest::addColumn<int>("caret");     // -1: everything selected
        QTest::addColumn<QString>("keys");  // typed, "\b" for Backspace
        QTest::addColumn<QString>("paste"); // inserted after the keys, as a paste does
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter"); // right after what was taken in
        const QString full = QStringLiteral("abcdefghij");
        const QString tag = QStringLiteral("programminglog");
        // A full field refuses a typed character wherever the caret stands, and the caret does not
        // move.
        QTest::newRow("full, caret at the start") << full << 0 << "x" << "" << full << 0;
        QTest::newRow("full, caret inside") << full << 4 << "x" << "" << full << 4;
        QTest::newRow("full, caret at the end") << full << 10 << "x" << "" << full << 10;
        QTest::newRow("full, paste") << full << 4 << "" << "xy" << full << 4;
        // abc plus 11 pasted characters: only 7 fit, so the field reads abcdefghij with the caret
        // at 10.
        QTest::newRow("paste at the end of a shorter text") << "abc" << 3 << "" << "defghijklmn" << full << 10;
        // At the start of abc only 7 of the 10 pasted characters fit, giving XYZWVUTabc with the
        // caret after them at 7.
        QTest::newRow("paste before a shorter text") << "abc" << 0 << "" << "XYZWVUTSRQ" << "XYZWVUTabc" << 7;
        // abcdef leaves room for 4 of the 7 pasted, so XYZW goes in at 3 and the caret ends at 7.
        QTest::newRow("paste inside a shorter text") << "abcdef" << 3 << "" << "XYZWVUT" << "abcXYZWdef" << 7;
        QTest::newRow("paste of a pair that does not fit whole")
            << QStringLiteral("一二三四五六七八九") << 9 << "" << QString::fromUtf8("😀") << QStringLiteral("一二三四五六七八九") << 9;
        // A 14-unit starting name shows whole and comes back unchanged when nothing is touched.
        QTest::newRow("long start, untouched") << tag << 14 << "" << "" << tag << 14;
        QTest::newRow("long start, typing refused") << tag << 14 << "x" << "" << tag << 14;
        QTest::newRow("long start, typing at the start refused") << tag << 0 << "x" << "" << tag << 0;
        QTest::newRow("long start, paste refused") << tag << 3 << "" << "x" << tag << 3;
        // Two Backspaces from the end leave 12 units, still over the limit, which is allowed since
        // the name only shrinks.
        QTest::newRow("long start, deleting") << tag << 14 << "\b\b" << "" << "programmingl" << 12;
        // Four Backspaces reach 10, so the x that follows is refused: programmin.
        QTest::newRow("long start, deleted to the limit") << tag << 14 << "\b\b\b\bx" << "" << "programmin" << 10;
        // Five Backspaces leave 9, so x fits and y is refused: programmix.
        QTest::newRow("long start, deleted below the limit") << tag << 14 << "\b\b\b\b\bxy" << "" << "programmix" << 10;
        // Replacing the whole selection with one character is allowed.
        QTest::newRow("long start, replaced whole") << tag << -1 << "x" << "" << "x" << 1;
    }
    void nameFieldLimit()
    {
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, paste);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        QString name;
        // The dialog opens with the fetched start text and a fixed colour; the callback keeps only
        // the name.
        DialogUtil::showEditTagDialog(
            window.get(), QString(), {}, [&](const QString &n, const QString &) { name = n; },
            QStringLiteral("修改名称"), QStringLiteral("ff3dc69b"), start);
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        QVERIFY(field);
        QCOMPARE(field->text(), start);
        if (caret < 0)
            field->selectAll();
        else
            field->setCursorPosition(caret);
        // Keys are fed one at a time, so the limit applies to each; "\b" becomes Backspace.
        for (const QChar c : keys) {
            if (c == QLatin1Char('\b'))
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, QString(c));
        }
        // insert() puts text in at the caret, as a paste does.
        if (!paste.isEmpty())
            field->insert(paste);
        QCOMPARE(field->text(), expected);
        QCOMPARE(field->cursorPosition(), caretAfter);
        // The confirmed name must be exactly what the field shows.
        clickButton(QStringLiteral("ConfirmButton"));
        QCOMPARE(name, expected);
    }

    // "修改名称" on a list or tag whose name is longer than the field takes (a #hashtag
    // tag, a name from another device), to change only the colour: the name stays whole.
    void recolouringKeepsALongName_data()
    {
        QTest::addColumn<bool>("isTag");
        QTest::newRow("tag") << true;
        QTest::newRow("list") << false;
    }
    void recolouringKeepsALongName()
    {
        QFETCH(bool, isTag);
        // 14 units, past the 10 the field accepts.
        const QString title = QStringLiteral("programminglog");
        // A list and a tag share the long title and colour, so the same steps work in both rows.
        db->insertCategory(title, QStringLiteral("ff3dc69b"), QStringLiteral("long"));
        db->insertTag(title, QStringLiteral("ff3dc69b"));
        CategorySelectOptions o;
        o.enableTag = true;
        SelectedCategoryTagWidget *w = openChooser(o);
        // The long press opens a question whose Confirm button is "修改".
        if (isTag)
            w->longPressTag(tag(title));
        else
            w->longPressCategory(list(QStringLiteral("long")), std::nullopt);
        clickButton(QStringLiteral("ConfirmButton")); // "修改"
        DialogRoute *editor = top();
        auto *field = editor->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        QVERIFY(field);
        // The long name shows whole in the field.
        QCOMPARE(field->text(), title);
        click(editor->findChild<QAbstractButton *>(QStringLiteral("EditColorDot")));
        auto *picker = top()->findChild<ColorPickerDialog *>();
        QVERIFY(picker);
        click(picker->swatch(ColorPickerDialog::materialPrimaries().indexOf(0xFF2196F3)));
        top()->close();
        settle();
        QCOMPARE(top(), editor);
        // Only the colour changes: the title is saved whole and no cut-down tag "programmin"
        // appears.
        clickButton(QStringLiteral("ConfirmButton"));
        settle();
        if (isTag) {
            QCOMPARE(tag(title).title, title);
            QCOMPARE(tag(title).color, QStringLiteral("ff2196f3"));
            QCOMPARE(tag(QStringLiteral("programmin")).tagIndexId, QString());
        } else {
            QCOMPARE(list(QStringLiteral("long")).title, title);
            QCOMPARE(list(QStringLiteral("long")).color, QStringLiteral("ff2196f3"));
        }
    }

    void colorWheel_data()
    {
        // Directions are in units of the radius, in widget coordinates where y grows downwards.
        QTest::addColumn<QPointF>("direction"); // from the centre, in radii
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("red at the right rim") << QPointF(1, 0) << QRgb(0xFFFF0000);
        QTest::newRow("centre is white") << QPointF(0, 0) << QRgb(0xFFFFFFFF);
        // Up and to the left at 120° from the right rim.
        QTest::newRow("a third round is green") << QPointF(-0.5, -0.8660254) << QRgb(0xFF00FF00);
    }
    void colorWheel()
    {
        QFETCH(QPointF, direction);
        QFETCH(QRgb, expected);
        ColorWheel wheel;
        // 216×216 gives radius 100 around the centre (108, 108).
        wheel.resize(216, 216); // radius 100 around (108, 108)
        const QColor c = wheel.colorAt(QPointF(108, 108) + direction * 100);
        // Each channel may differ by 2 from the expected colour.
        QVERIFY2(std::abs(c.red() - qRed(expected)) <= 2 && std::abs(c.green() - qGreen(expected)) <= 2
                     && std::abs(c.blue() - qBlue(expected)) <= 2,
                 qPrintable(c.name()));
        // pointOf must map the colour back to within 3 pixels (Manhattan distance) of where it was
        // read.
        QVERIFY((wheel.pointOf(c) - (QPointF(108, 108) + direction * 100)).manhattanLength() < 3);
    }

    void parentChipRefusesSelfAndDescendants()
    {
        fillExample();
        EditCategoryOptions o;
        // Editing 工作 itself, so neither it nor its sub-list 会议 may become its parent.
        o.thisCategory = list(QStringLiteral("work"));
        std::optional<Category> parent;
        bool answered = false;
        DialogUtil::showEditCategoryDialog(
            window.get(), QString(), {},
            [&](const QString &, const std::optional<Category> &p, const QString &) {
                parent = p;
                answered = true;
            },
            QStringLiteral("修改名称"), o);
        DialogRoute *editor = top();
        auto *field = editor->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        // The name is filled, so only the parent choice is under test.
        field->setText(QStringLiteral("工作"));
        auto *chip = editor->findChild<QAbstractButton *>(QStringLiteral("ParentChip"));
        QCOMPARE(chip->text(), QStringLiteral("无"));
        // Picking the list itself, then its child, each gives a toast and leaves the chip at "无".
        for (const QString &title : {QStringLiteral("工作"), QStringLiteral("会议")}) {
            click(chip);
            auto *w = top()->findChild<SelectedCategoryTagWidget *>();
            QVERIFY(w);
            QTest::mouseClick(w->row(title), Qt::LeftButton);
            settle();
            QCOMPARE(toasts->texts.last(), QStringLiteral("不能将自身设置为父清单"));
            QCOMPARE(chip->text(), QStringLiteral("无"));
        }
        click(chip);
        // 生活 is neither the list nor one of its descendants, so it is taken.
        QTest::mouseClick(top()->findChild<SelectedCategoryTagWidget *>()->row(QStringLiteral("生活")), Qt::LeftButton);
        settle();
        QCOMPARE(chip->text(), QStringLiteral("生活"));
        // The chooser has closed and the editor is back on top.
        QCOMPARE(top(), editor);
        clickButton(QStringLiteral("ConfirmButton"));
        QVERIFY(answered);
        // The callback reports the chosen parent.
        QCOMPARE(parent->categoryIndexId, QStringLiteral("life"));
    }

    // A list's title shows as typed on the page's title button and on the list editor's
    // parent chip: no "&" taken for a mnemonic, no Alt shortcut made of it.
    void listTitleOnButtons_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("markup") << QStringLiteral("<b>工作</b>");
        QTest::newRow("ampersand") << QStringLiteral("R&D");
        QTest::newRow("double ampersand") << QStringLiteral("a&&b");
    }
    void listTitleOnButtons()
    {
        QFETCH(QString, title);
        // The title goes in verbatim, so markup and ampersands reach the buttons as data.
        db->insertCategory(title, QString(), QStringLiteral("work"));
        db->setSelectedCategory(list(QStringLiteral("work")));
        TodoPage *page = openPage();
        settle(12);
        QCOMPARE(page->titleText(), title);
        // onButton turns the button's text back into the text the user sees; it must equal the
        // title.
        QCOMPARE(shown_text::onButton(page->titleButton()->text()), title);
        QVERIFY(!shown::hasMnemonic(page->titleButton()->text()));

        EditCategoryOptions o;
        // The list is given as the parent, so its title appears on the chip.
        o.parentCategory = list(QStringLiteral("work"));
        DialogUtil::showEditCategoryDialog(window.get(), QString(), {}, {}, QStringLiteral("新建清单"), o);
        auto *chip = top()->findChild<QAbstractButton *>(QStringLiteral("ParentChip"));
        QVERIFY(chip);
        QCOMPARE(shown_text::onButton(chip->text()), title);
        QVERIFY(!shown::hasMnemonic(chip->text()));
    }

    void deleteAndRenameFromTheChooser()
    {
        fillExample();
        CategorySelectOptions o;
        o.enableTag = true;
        // Deleting a list with sub-lists is refused.
        SelectedCategoryTagWidget *w = openChooser(o);
        // The long press opens a question whose first button is "删除".
        w->longPressCategory(list(QStringLiteral("work")), std::nullopt);
        clickButton(QStringLiteral("CancelButton")); // "删除"
        QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text(),
                 QStringLiteral("该操作将会删除该分类下所有的事件，确定要删除【工作】吗？"));
        // The deletion is refused because 工作 has 会议 beneath it; the list stays, with syncState 0.
        clickButton(QStringLiteral("ConfirmButton"));
        QCOMPARE(toasts->texts.last(), QStringLiteral("该清单包含其它子清单，请先删除其子清单"));
        QCOMPARE(list(QStringLiteral("work")).syncState, qint64(0));

        // Deleting the shown list: the page falls back to the inbox, the draft to none, and
        // the next quick add lands in the inbox.
        db->setSelectedCategory(list(QStringLiteral("life")));
        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        draft.setSelectedCategory(list(QStringLiteral("life")));
        TodoPage *page = openPage();
        w->longPressCategory(list(QStringLiteral("life")), std::nullopt);
        clickButton(QStringLiteral("CancelButton"));
        clickButton(QStringLiteral("ConfirmButton"));
        // A list never uploaded is removed outright, so the lookup comes back empty.
        QVERIFY(list(QStringLiteral("life")).categoryIndexId.isEmpty()); // never uploaded: removed
        // Deleting the shown list clears both selections, so the page falls back to the inbox.
        QVERIFY(!db->selectedCategory);
        QVERIFY(!draft.category);
        settle(12);
        QCOMPARE(page->titleText(), QStringLiteral("待办盒子"));
        // The next quick add lands in the inbox.
        page->quickAdd()->setText(QStringLiteral("之后"));
        QTest::keyClick(page->quickAdd(), Qt::Key_Return);
        QCOMPARE(stored(ThemeWrapper::of<TodoRunningProvider>().todoIndexId).categoryIndexId, QString());

        // Renaming a tag to another tag's title is refused by the facade.
        db->insertTag(QStringLiteral("学校"), QString());
        w->longPressTag(tag(QStringLiteral("家")));
        clickButton(QStringLiteral("ConfirmButton")); // "修改"
        auto *field = top()->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        QCOMPARE(field->text(), QStringLiteral("家"));
        field->setText(QStringLiteral("学校"));
        clickButton(QStringLiteral("ConfirmButton"));
        // The rename is refused and 家 keeps its row.
        QCOMPARE(toasts->texts.last(), QStringLiteral("已存在同名标签"));
        QVERIFY(!tag(QStringLiteral("家")).tagIndexId.isEmpty());
    }

    // The questions that delete, opened as a user opens them: "全部删除" on the completed
    // group, and a right click (the long press) on a list or a tag of the chooser, then its
    // "删除". Return and keypad Enter with no button focused leave everything; the "确定"
    // reached with Tab answers Return, Enter and Space.
    void deletingQuestionsWantAFocusedConfirm_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("key");
        QTest::newRow("completed tasks, Return") << QStringLiteral("completed") << int(Qt::Key_Return);
        QTest::newRow("completed tasks, Space") << QStringLiteral("completed") << int(Qt::Key_Space);
        QTest::newRow("list, keypad Enter") << QStringLiteral("list") << int(Qt::Key_Enter);
        QTest::newRow("list, Space") << QStringLiteral("list") << int(Qt::Key_Space);
        QTest::newRow("tag, Return") << QStringLiteral("tag") << int(Qt::Key_Return);
        QTest::newRow("tag, Space") << QStringLiteral("tag") << int(Qt::Key_Space);
    }
    void deletingQuestionsWantAFocusedConfirm()
    {
        QFETCH(QString, what);
        QFETCH(int, key);
        fillExample();
        const QString done = add(QStringLiteral("做完"));
        complete(done);
        TodoPage *page = openPage();
        settle(12);
        // Tells whether the target of the question still exists, so the checks can run before and
        // after the keys.
        auto there = [&] {
            if (what == QLatin1String("completed"))
                return !db->todosWithIndexId(done).isEmpty();
            if (what == QLatin1String("list"))
                return !list(QStringLiteral("life")).categoryIndexId.isEmpty();
            return !tag(QStringLiteral("家")).tagIndexId.isEmpty();
        };
        QString title;
        if (what == QLatin1String("completed")) {
            QWidget *label = nullptr;
            // Picks the visible "全部删除" label by accessible name.
            for (auto *b : page->findChildren<QWidget *>(QStringLiteral("GroupLabel")))
                if (b->isVisible() && b->accessibleName() == QStringLiteral("全部删除"))
                    label = b;
            QVERIFY(label);
            // Tab focus, so the label reacts to Return as it would when reached from the keyboard.
            label->setFocus(Qt::TabFocusReason);
            QTest::keyClick(label, Qt::Key_Return);
            title = QStringLiteral("删除已完成事件");
        } else {
            // Space on the title button opens the chooser, as a keyboard user would.
            QTest::keyClick(page->titleButton(), Qt::Key_Space);
            settle(12);
            auto *w = top() ? top()->findChild<SelectedCategoryTagWidget *>() : nullptr;
            QVERIFY(w);
            QWidget *row = w->row(what == QLatin1String("list") ? QStringLiteral("生活") : QStringLiteral("家"));
            QVERIFY(row);
            // A Keyboard context menu event stands for the menu key; it opens the "提示" question.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), row->mapToGlobal(QPoint(4, 4)));
            QCoreApplication::sendEvent(row, &menuKey);
            QCOMPARE(question_keys::titleOf(top()), QStringLiteral("提示"));
            // "删除" is the first of its two buttons.
            auto *remove = top()->findChild<QAbstractButton *>(QStringLiteral("CancelButton"));
            QCOMPARE(remove->text(), QStringLiteral("删除"));
            // Tab from the question's key target reaches "删除" first.
            QTest::keyClick(question_keys::keyTarget(top()), Qt::Key_Tab);
            QCOMPARE(top()->window()->focusWidget(), remove);
            QTest::keyClick(remove, Qt::Key_Space);
            settle();
            title = what == QLatin1String("list") ? QStringLiteral("删除清单分类") : QStringLiteral("删除标签");
        }
        QCOMPARE(question_keys::titleOf(top()), title);
        // Returns an empty string when Return and keypad Enter, with no button focused, left the
        // question open.
        const QString kept = question_keys::returnAndEnterLeaveItOpen();
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
        settle();
        QVERIFY(there());
        // Presses the fetched key on the "确定" reached with Tab; the target must then be gone.
        QVERIFY(question_keys::confirmWithKey(Qt::Key(key)));
        settle(12);
        QVERIFY(!there());
    }

    // ---- the pull's header ----

    // ---- the keyboard ----

    // Tab goes from the task rows to the chip and the headers with their labels, in order;
    // Space folds a header (which keeps the focus), Enter works its label, Space on the chip
    // selects the sub-list.
    void headersAndChipsFromTheKeyboard()
    {
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("work"));
        db->insertCategory(QStringLiteral("会议"), QString(), QStringLiteral("meet"), QStringLiteral("work"));
        // An overdue task and a completed task in 工作 give two headers with labels, and the
        // sub-list gives a chip row before them.
        add(QStringLiteral("过期"), QDate(2024, 2, 20), QStringLiteral("work"));
        complete(add(QStringLiteral("做完"), QDate(), QStringLiteral("work")));
        db->setSelectedCategory(list(QStringLiteral("work")));
        TodoPage *page = openPage();
        settle(12);
        // The window must be active for focus to move on Tab.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("过期"), QStringLiteral("做完")}));
        // The current focus widget, read after each settle.
        auto focused = [] { return QApplication::focusWidget(); };
        auto press = [&](int key) {
            QVERIFY(focused());
            QTest::keyClick(focused(), Qt::Key(key));
            settle(12);
        };

        // From the quick add the view takes the focus and hands it to its first row's chip.
        QWidget *quickAdd = page->findChild<QLineEdit *>(QStringLiteral("QuickAdd"));
        QVERIFY(quickAdd);
        quickAdd->setFocus(Qt::TabFocusReason);
        QStringList stops;
        // Five Tab presses: the chip, the overdue header, its label, the completed header, its
        // label.
        for (int i = 0; i < 5; ++i) {
            press(Qt::Key_Tab);
            stops << (focused() ? focused()->accessibleName() : QString());
        }
        QCOMPARE(stops, QStringList({QStringLiteral("会议"), QStringLiteral("已过期"), QStringLiteral("移到今天"),
                                     QStringLiteral("已完成"), QStringLiteral("全部删除")}));

        // Space on "已完成" folds it and the header made again keeps the focus.
        press(Qt::Key_Backtab);
        QCOMPARE(focused()->accessibleName(), QStringLiteral("已完成"));
        press(Qt::Key_Space);
        // Folding writes the stored flag, and the completed task leaves the rows.
        QVERIFY(!ThemeWrapper::of<TodoSettingProvider>().spSettingFinishTodoExpand);
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("过期")}));
        // The header is rebuilt, yet the focus lands on the new bar with the same name.
        QVERIFY(qobject_cast<GroupTitleBarWidget *>(focused()));
        QCOMPARE(focused()->accessibleName(), QStringLiteral("已完成"));
        // Return on the same header unfolds it again.
        press(Qt::Key_Return);
        QVERIFY(ThemeWrapper::of<TodoSettingProvider>().spSettingFinishTodoExpand);
        QCOMPARE(taskTitles(page), QStringList({QStringLiteral("过期"), QStringLiteral("做完")}));

        // Enter on "移到今天" asks as a click does.
        press(Qt::Key_Backtab);
        QCOMPARE(focused()->accessibleName(), QStringLiteral("移到今天"));
        // Return opens the same question as a click.
        press(Qt::Key_Return);
        QVERIFY(top());
        QCOMPARE(top()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text(),
                 QStringLiteral("您确定要将此列表中所有过期任务移动到今天吗？"));
        // Closed without answering, so no task moves.
        top()->close();
        settle();

        // Space on the chip selects the sub-list.
        QWidget *chip = nullptr;
        // The visible chip is the one taken.
        for (QWidget *w : page->listView()->findChildren<QWidget *>(QStringLiteral("SubListChip")))
            if (w->isVisible())
                chip = w;
        QVERIFY(chip);
        // The chip must accept Tab focus.
        QCOMPARE(chip->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        chip->setFocus(Qt::TabFocusReason);
        // Space on the chip selects the sub-list.
        press(Qt::Key_Space);
        QCOMPARE(db->selectedCategory->categoryIndexId, QStringLiteral("meet"));
    }

    // A list's fold button is the Tab stop after its row; Space and Enter fold and unfold.
    void chooserFoldFromTheKeyboard()
    {
        fillExample();
        SelectedCategoryTagWidget *w = openChooser();
        QVERIFY(w);
        ChooserRow *work = w->row(QStringLiteral("工作"));
        QVERIFY(work);
        // QTRY waits for the fold button to show once the rows are built.
        QTRY_VERIFY(work->foldVisible());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        work->setFocus(Qt::TabFocusReason);
        // Tab from the row lands on its fold button.
        QTest::keyClick(work, Qt::Key_Tab);
        QAbstractButton *fold = work->foldButton();
        QCOMPARE(QApplication::focusWidget(), fold);
        // The tooltip and the accessible name say what the button will do: 收起 while unfolded, 展开
        // while folded.
        QCOMPARE(fold->toolTip(), QStringLiteral("收起"));
        QCOMPARE(fold->accessibleName(), QStringLiteral("收起"));
        // Space folds and writes the stored flag; Return unfolds.
        QTest::keyClick(fold, Qt::Key_Space);
        settle(12);
        QVERIFY(!list(QStringLiteral("work")).expanded);
        QCOMPARE(fold->toolTip(), QStringLiteral("展开"));
        QTest::keyClick(fold, Qt::Key_Return);
        settle(12);
        QVERIFY(list(QStringLiteral("work")).expanded);
        // The next Tab stop is the first sub-list's row.
        QTest::keyClick(fold, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->row(QStringLiteral("会议")));
    }

    void uploadController()
    {
        // The animation must load and carry both markers, "Sync" and "idle".
        auto animation = UploadAnimation::load();
        QVERIFY(animation);
        const auto sync = animation->marker(QStringLiteral("Sync"));
        QVERIFY(sync && animation->marker(QStringLiteral("idle")));
        UploadController c;
        // One layer after initialize.
        c.initialize(animation);
        QCOMPARE(c.layers.size(), 1);
        c.play();
        // 0.05 s in, the weight is 0.5; after 0.15 s in all it is 1.0 and goes no higher.
        c.advance(0.05);
        QCOMPARE(c.layers.first().weight, 0.5);
        c.advance(0.1);
        QCOMPARE(c.layers.first().weight, 1.0);
        // One pass of "Sync" in seconds, from its frame span and the frame rate.
        const double length = (sync->endFrame - sync->startFrame) / animation->frameRate();
        // Advancing a whole pass wraps round to the same 0.15 s.
        c.advance(length); // wraps
        QVERIFY(std::abs(c.layers.first().time - 0.15) < 1e-9);
        // Stopping resets the time to 0 and the frame to the start of "Sync".
        c.stop();
        QCOMPARE(c.layers.first().time, 0.0);
        QCOMPARE(c.frameOf(c.layers.first()), sync->startFrame);
        // Once stopped, advancing moves nothing.
        c.advance(0.5); // stopped: nothing moves
        QCOMPARE(c.layers.first().time, 0.0);
        // A frame ten frames past the start of "Sync" renders to a non-empty image.
        QVERIFY(!animation->render(sync->startFrame + 10, QSize(200, 80)).isNull());
    }

    void pullStates()
    {
        // The pull is driven directly, with no mouse events.
        TodoPage *page = openPage();
        PullToRefresh *pull = page->pullToRefresh();
        auto *header = qobject_cast<UploadHeader *>(pull->header());
        QVERIFY(header);
        UploadController &controller = header->content()->controller();
        // Below the trigger and let go: nothing starts and "Sync" rests at its first frame.
        pull->dragBy(90);
        QCOMPARE(pull->state().mode, PullState::Drag);
        header->content()->tick(0.2);
        QCOMPARE(controller.layer(QStringLiteral("Sync"))->time, 0.0);
        // Let go below the trigger, the pull returns to Inactive.
        pull->release();
        QCOMPARE(pull->state().mode, PullState::Inactive);
        // Far beyond the extent: the header stretches, the box stays 80 at its bottom.
        pull->dragBy(200);
        QCOMPARE(pull->state().mode, PullState::Armed);
        QCOMPARE(header->height(), 200);
        QCOMPARE(header->content()->boxRect(), QRect(0, 120, header->width(), 80));
        // "Sync" starts playing while armed, before the release.
        header->content()->tick(0.05);
        QVERIFY(controller.layer(QStringLiteral("Sync"))->time > 0); // plays before the release
        // Dragging back by the same amount returns the pull to Inactive.
        pull->dragBy(-200);
        QCOMPARE(pull->state().mode, PullState::Inactive);
    }
};

// Runs each private slot as a test, with init before it and cleanup after it.
QTEST_MAIN(TstTodoPage)
#include "tst_todo_page.moc"
