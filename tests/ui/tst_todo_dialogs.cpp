// The task choice of the focus timer, the Velk periods of a task, and the new-task draft's
// clear.
#include "test_env.h"
#include "offline_connectivity.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/empty_widget.h"
#include "ui/common/setting_row.h"
#include "ui/common/switch_button.h"
#include "ui/todo/todo_setting_page.h"
#include "provider/todo_setting_provider.h"
#include "utils/page_util.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/dialog_util/todo_select_sheet.h"
#include "utils/my_time_util.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <memory>

namespace {

// Records the text of every toast shown while it exists. As an application-wide event filter it
// sees the Show event of each object named "Toast" and keeps the text of its "ToastText" label, so
// tests can compare what was shown and in what order.
class ToastRecorder : public QObject {
public:
    // Installing on qApp sees every object's events; the destructor removes the filter, so
    // resetting the owning pointer in cleanup stops the recording.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The label is looked up at Show time, so the text recorded is whatever the toast carries
        // when it appears; a toast without that label records nothing.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        // Returning false lets the Show event reach the toast as usual, so the recorder never
        // changes what is displayed.
        return false;
    }
};

// The fixed "now" that Clock reports in every test; week-based Velk counting and each generateTime
// derive from it.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0)); // a Wednesday

} // namespace

class TstTodoDialogs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DatabaseProvider> db;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastRecorder> toasts;
    OfflineConnectivity *offline = nullptr;

    // Inserts a top-level task and returns the key that insertTodoCompanion hands back.
    // generateTime comes from Clock and so equals kNow. The date fields are set only for a valid
    // date, so the default QDate() leaves a task without a date; an empty category leaves it
    // outside any list.
    QString add(const QString &title, QDate date = QDate(), const QString &category = QString())
    {
        TodosCompanion c;
        c.title = title;
        c.categoryIndexId = category;
        c.parentIndexId = QString();
        c.generateTime = Clock::currentMSecsSinceEpoch();
        if (date.isValid()) {
            c.dateYear = date.year();
            c.dateMonth = date.month();
            c.dateDay = date.day();
        }
        return db->insertTodoCompanion(c);
    }
    Todo stored(const QString &key) { return db->todosWithIndexId(key).value(0); }
    // The entry key is "v-" followed by the task key, so each task gets one entry per call. The
    // sync and version fields are zeroed so only the type and start date vary between tests.
    void addVelk(const QString &todoKey, int type, const QDateTime &start)
    {
        VelksCompanion c;
        c.velkIndexId = QStringLiteral("v-") + todoKey;
        c.todoIndexId = todoKey;
        c.velkType = type;
        c.startDate = start;
        c.trend = 0;
        c.syncState = 0;
        c.syncTime = 0;
        c.uuid = 0;
        c.version = 0;
        db->insertVelkCompanion(c);
    }
    // OverlayHost is pointed at the window before it is shown, so dialogs opened later have a
    // host. Waiting for exposure gives real geometry, which the click positions and the height
    // checks depend on.
    void openWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        OverlayHost::set(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Opens the Velk choice for a stored task and clicks the row at the given position. Exactly
    // one route must be open, so the row is searched only in that dialog. The final processEvents
    // lets the choice run and its toast appear before the caller reads toasts->texts.
    void toVelk(const QString &key, int position)
    {
        DialogUtil::setTodoToVelk(window.get(), stored(key), *db);
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        auto *row = DialogRoute::openRoutes().first()->findChild<QAbstractButton *>(
            QStringLiteral("SelectionRow%1").arg(position));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Each answer from the sheet is appended, so an empty std::optional stands for the sheet's
    // clear action and no entry at all stands for a dismissal. The six event-loop turns let the
    // sheet open and fill; null is returned unless exactly one route is open.
    TodoSelectSheet *openChoice(QList<std::optional<Todo>> *answers)
    {
        DialogUtil::showTodoSelectDialog(window.get(), [answers](const std::optional<Todo> &t) { answers->append(t); });
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        if (DialogRoute::openRoutes().size() != 1)
            return nullptr;
        return DialogRoute::openRoutes().first()->findChild<TodoSelectSheet *>();
    }
    // Lists the titles in the order the sheet shows them, so tests can compare both the filtering
    // and the sorting.
    QStringList titles(TodoSelectSheet *sheet)
    {
        QStringList out;
        for (const Todo &t : sheet->shownTodos())
            out << t.title;
        return out;
    }

private slots:
    // Order matters: the clock is fixed and the offline connectivity is published before any
    // provider or database exists, the database is made current before dialogs look it up, and the
    // Chinese locale is loaded so the expected strings match. The window opens last.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        Clock::setNowForTesting([] { return kNow; });
        offline = new OfflineConnectivity;
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline);
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        toasts = std::make_unique<ToastRecorder>();
        openWindow();
    }
    // Teardown runs roughly in reverse. Routes are closed and the window dropped first;
    // processEvents runs any deferred deletions while the database and the theme providers still
    // exist. The current database is cleared before it is destroyed, and the clock is unfixed at
    // the very end.
    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        QCoreApplication::processEvents();
        toasts.reset();
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        delete offline;
        env.reset();
        Clock::setNowForTesting({});
    }

    // ---- the task choice ----

    void choiceEmptyInbox()
    {
        // The only task belongs to a list, so the sheet, which starts on "待办盒子", must show the
        // empty widget with its message.
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("list-work"));
        add(QStringLiteral("在清单里"), QDate(), QStringLiteral("list-work"));
        QList<std::optional<Todo>> answers;
        TodoSelectSheet *sheet = openChoice(&answers);
        QVERIFY(sheet);
        QCOMPARE(sheet->headerTitle(), QStringLiteral("待办盒子"));
        QVERIFY(sheet->shownTodos().isEmpty());
        QVERIFY(sheet->emptyWidget());
        QCOMPARE(sheet->emptyWidget()->textLabel()->text(), QStringLiteral("该分类下暂无待办事件"));
        // Half the window at least.
        QVERIFY(DialogRoute::openRoutes().first()->panel()->height() >= window->height() / 2);
    }

    // Three dated tasks: "完成了" is completed and "晚" is the selected task. The sheet must leave out
    // the completed one and sort the rest by date, even though the saved order type is 0.
    void choiceRowsAndAnswers()
    {
        // The order is saved and the providers are reset afterwards, so the sort by date cannot be
        // explained by a leftover setting.
        SpUtil::saveData(QStringLiteral("todo_order_type"), 0);
        ThemeWrapper::resetForTesting();
        const QString early = add(QStringLiteral("早"), QDate(2024, 5, 17));
        const QString late = add(QStringLiteral("晚"), QDate(2024, 5, 20));
        const QString done = add(QStringLiteral("完成了"), QDate(2024, 5, 16));
        db->completeTodo(stored(done), true);
        db->setSelectedTodo(stored(late));

        QList<std::optional<Todo>> answers;
        TodoSelectSheet *sheet = openChoice(&answers);
        QVERIFY(sheet);
        // By date whatever the list's order, open tasks only.
        QCOMPARE(titles(sheet), QStringList({QStringLiteral("早"), QStringLiteral("晚")}));
        // Row 1 is the selected task and both its colours equal the theme's secondary colour. Row
        // 0 uses faded alphas: qRound(255 × 0.3) = 77 and qRound(255 × 0.6) = 153.
        const QColor secondary = AppStyle::theme().secondary;
        QCOMPARE(sheet->rowColors(1).first, secondary);
        QCOMPARE(sheet->rowColors(1).second, secondary);
        QCOMPARE(sheet->rowColors(0).first.alpha(), qRound(255 * 0.3));
        QCOMPARE(sheet->rowColors(0).second.alpha(), qRound(255 * 0.6));

        // Esc answers nothing.
        QTest::keyClick(sheet, Qt::Key_Escape);
        // Lets the Escape close the route before the checks that nothing was answered and no route
        // remains.
        QCoreApplication::processEvents();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QVERIFY(answers.isEmpty());

        // A row answers its task and closes.
        sheet = openChoice(&answers);
        QVERIFY(sheet);
        // The sheet paints its rows, so the click goes to the viewport at the centre of
        // rowRect(0), which is "早", the earliest date.
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->rowRect(0).center());
        QCoreApplication::processEvents();
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().has_value());
        QCOMPARE(answers.first()->todoIndexId, early);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        // "清除" answers none.
        sheet = openChoice(&answers);
        QVERIFY(sheet);
        // The clear area answers with an empty optional, so answers grows to two and its last
        // entry has no value.
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->clearRect().center());
        QCoreApplication::processEvents();
        QCOMPARE(answers.size(), 2);
        QVERIFY(!answers.last().has_value());
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // The sheet stays open while the selected category changes, and must switch both its header
    // and its rows. First it shows only the task without a list; after the switch it shows only
    // "报告".
    void choiceFollowsTheSelection()
    {
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("list-work"));
        add(QStringLiteral("收件"));
        add(QStringLiteral("报告"), QDate(), QStringLiteral("list-work"));
        QList<std::optional<Todo>> answers;
        TodoSelectSheet *sheet = openChoice(&answers);
        QVERIFY(sheet);
        QCOMPARE(titles(sheet), QStringList({QStringLiteral("收件")}));
        db->setSelectedCategory(db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("list-work")).value(0));
        // The same six turns as openChoice give the sheet time to react to the new selection.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(sheet->headerTitle(), QStringLiteral("工作"));
        QCOMPARE(titles(sheet), QStringList({QStringLiteral("报告")}));
    }

    // ---- Velk periods ----

    void velkFullWeek()
    {
        // Three completed tasks, each with a type-2 entry starting at MyTimeUtil::getStartTime(2),
        // make the current count three.
        QStringList three;
        for (const QString &t : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}) {
            const QString key = add(t);
            db->completeTodo(stored(key), true);
            addVelk(key, 2, MyTimeUtil::getStartTime(2));
            three << key;
        }
        // Last week's entry does not count.
        const QString old = add(QStringLiteral("上周"));
        // Nine days before kNow is the Monday of the previous week. getVelkListFromType(2) still
        // reports three, so this entry falls outside the current period.
        addVelk(old, 2, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        QCOMPARE(db->getVelkListFromType(2).size(), 3);

        // A fourth task, row 1 (the type-2 choice, as the counts show), is refused with the full
        // message.
        const QString fourth = add(QStringLiteral("四"));
        const QString full = QStringLiteral("按照维尔克工作法，本周最多只能设置三只维尔克，建议遵循该原则");
        toVelk(fourth, 1);
        QCOMPARE(toasts->texts.last(), full);
        // One of the three gets the full-period message, not the duplicate one.
        toVelk(three.first(), 1);
        QCOMPARE(toasts->texts.last(), full);
        // Neither refusal added an entry, so the count is still three.
        QCOMPARE(db->getVelkListFromType(2).size(), 3);

        // The same task goes on today's period.
        toVelk(three.first(), 0);
        // Row 0 is counted apart from type 2, so the same task is accepted there and the type-1
        // list holds exactly one entry.
        QCOMPARE(toasts->texts.last(), QStringLiteral("设置成功"));
        QCOMPARE(db->getVelkListFromType(1).size(), 1);
    }

    // A task whose only type-2 entry is from last week can be set again: success, and exactly one
    // entry counts in the current period.
    void velkOldEntryDoesNotCount()
    {
        const QString key = add(QStringLiteral("上周的"));
        addVelk(key, 2, QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        toVelk(key, 1);
        QCOMPARE(toasts->texts.last(), QStringLiteral("设置成功"));
        QCOMPARE(db->getVelkListFromType(2).size(), 1);
    }

    // ---- the task list settings page ----

    void settingsPage()
    {
        // The page is handed to PageUtil::openPage; processEvents lets it build its rows before
        // they are inspected.
        auto *page = new TodoSettingPage;
        PageUtil::openPage(window.get(), page);
        QCoreApplication::processEvents();
        QCOMPARE(page->title(), QStringLiteral("清单设置"));
        // The heading "事件列表显示" is searched among all labels of the list, because it is not one of
        // the SettingRow rows.
        QVERIFY(page->findChild<QLabel *>() && page->list()->findChildren<QLabel *>().size() > 0);
        bool heading = false;
        for (QLabel *l : page->list()->findChildren<QLabel *>())
            heading = heading || l->text() == QStringLiteral("事件列表显示");
        QVERIFY(heading);
        const QList<SettingRow *> rows = page->list()->rows();
        // Five rows: the order picker first, then four switches whose default states are true,
        // true, false, true.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(0)->textLabel()->text(), QStringLiteral("事件排序方式"));
        QCOMPARE(rows.at(0)->valueLabel()->text(), QStringLiteral("按时间顺序"));
        QList<bool> switches;
        for (int i = 1; i < rows.size(); ++i)
            switches << rows.at(i)->switchButton()->isChecked();
        QCOMPARE(switches, QList<bool>({true, true, false, true}));

        auto &settings = ThemeWrapper::of<TodoSettingProvider>();
        // The picker opens as a second route above the page, so the last route is always the
        // topmost dialog.
        auto top = [] { return DialogRoute::openRoutes().last(); };
        // Dismissing the list keeps the order.
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QCOMPARE(DialogRoute::openRoutes().size(), 2);
        // Escape closes only the picker (two routes become one), and the order type stays 1, which
        // the row shows as "按时间顺序".
        QTest::keyClick(top(), Qt::Key_Escape);
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QCOMPARE(settings.spSettingTodoOrderType, 1);
        // "按添加顺序" stores 0.
        QTest::mouseClick(rows.at(0), Qt::LeftButton);
        QTest::mouseClick(top()->findChild<QAbstractButton *>(QStringLiteral("SelectionRow0")), Qt::LeftButton);
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QCOMPARE(settings.spSettingTodoOrderType, 0);
        QCOMPARE(SpUtil::getData<int>(QStringLiteral("todo_order_type"), -1), 0);
        QCOMPARE(rows.at(0)->valueLabel()->text(), QStringLiteral("按添加顺序"));

        // A switch that shows the wrong position still flips what the holder holds.
        SwitchButton *simple = rows.at(3)->switchButton();
        // With signals blocked, the switch shows "on" while the provider still holds false. The
        // click must flip the provider's value to true, not follow the stale display, and the
        // switch then shows the new value.
        simple->blockSignals(true);
        simple->setChecked(true); // the holder says false
        simple->blockSignals(false);
        QTest::mouseClick(simple, Qt::LeftButton);
        QVERIFY(settings.spSettingTodoSimpleMode);
        QVERIFY(simple->isChecked());
        // A click on the row's text, not on its switch, also toggles. Show-complete goes from true
        // to false and is persisted; the true default in getData proves false was written.
        QTest::mouseClick(rows.at(2), Qt::LeftButton, {}, rows.at(2)->textLabel()->geometry().center());
        QVERIFY(!settings.spSettingTodoShowComplete);
        QCOMPARE(SpUtil::getData<bool>(QStringLiteral("todo_show_complete"), true), false);
    }

    // ---- the draft's clear ----

    void clearDraft_data()
    {
        // tab is written to PageIndexProvider.pageIndex and inputId is passed to clear.
        // datesCleared and pageList say whether the dates are reset and whether the selected list
        // becomes the draft's category.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("inputId");
        QTest::addColumn<bool>("datesCleared");
        QTest::addColumn<bool>("pageList");
        // On tab 2 the main input keeps the dates and leaves the category empty, while input 4 on
        // the same tab behaves like tab 1.
        QTest::newRow("task list, main input") << 1 << 0 << true << true;
        QTest::newRow("calendar, main input") << 2 << 0 << false << false;
        QTest::newRow("calendar, sub-task input") << 2 << 4 << true << true;
    }
    void clearDraft()
    {
        QFETCH(int, tab);
        QFETCH(int, inputId);
        QFETCH(bool, datesCleared);
        QFETCH(bool, pageList);
        // A selected list exists in every row, so a missing category in the tab-2 main-input row
        // comes from clear itself.
        db->insertCategory(QStringLiteral("工作"), QString(), QStringLiteral("list-work"));
        const Category work = db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("list-work")).value(0);
        db->setSelectedCategory(work);
        ThemeWrapper::of<PageIndexProvider>().pageIndex = tab;

        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        // Every field gets a value different from its cleared one, so each comparison below proves
        // that clear touched it.
        draft.selectedDate = QDateTime(QDate(2024, 5, 20), QTime(0, 0));
        draft.dateYear = 2024;
        draft.dateMonth = 5;
        draft.dateDay = 20;
        draft.dateYear2 = 2024;
        draft.dateMonth2 = 5;
        draft.dateDay2 = 21;
        draft.timeHour = 9;
        draft.timeMinute2 = 30;
        draft.title = QStringLiteral("草稿");
        draft.importantLevel = 2;
        draft.todoNoticeList = QStringLiteral("[0]");
        draft.repeatMode = 2;
        draft.endCount = 9;
        draft.repeatPeriod = 3;
        draft.isJumpWeekends = true;
        draft.isAllDay = true;
        draft.selectedWeeks = QStringLiteral("[1]");
        draft.parentIndexId = QStringLiteral("父");
        draft.category.reset();
        int notified = 0;
        // The guard gives the connection a context that is destroyed before the captured counter,
        // so the lambda never outlives notified.
        QObject guard;
        connect(&draft, &ChangeNotifier::changed, &guard, [&notified] { ++notified; });

        draft.clear(window.get(), inputId);
        // One clear emits changed exactly once, however many fields it resets.
        QCOMPARE(notified, 1);
        QCOMPARE(draft.selectedDate.has_value(), !datesCleared);
        QCOMPARE(draft.dateYear, qint64(datesCleared ? 0 : 2024));
        QCOMPARE(draft.dateDay2, qint64(datesCleared ? 0 : 21));
        QCOMPARE(draft.category.has_value(), pageList);
        if (pageList)
            QCOMPARE(draft.category->categoryIndexId, QStringLiteral("list-work"));
        // Whatever the row, the time fields become -1, endCount 2, repeatPeriod 1, and the other
        // fields zero, empty or false. parentIndexId is the one field clear keeps.
        QCOMPARE(draft.timeHour, qint64(-1));
        QCOMPARE(draft.timeMinute2, qint64(-1));
        QCOMPARE(draft.title, QString());
        QCOMPARE(draft.importantLevel, qint64(0));
        QCOMPARE(draft.todoNoticeList, QString());
        QCOMPARE(draft.repeatMode, qint64(0));
        QCOMPARE(draft.endCount, qint64(2));
        QCOMPARE(draft.repeatPeriod, qint64(1));
        QCOMPARE(draft.isJumpWeekends, false);
        QCOMPARE(draft.isAllDay, false);
        QCOMPARE(draft.selectedWeeks, QString());
        QCOMPARE(draft.parentIndexId, QStringLiteral("父"));
    }
};

QTEST_MAIN(TstTodoDialogs)
#include "tst_todo_dialogs.moc"
