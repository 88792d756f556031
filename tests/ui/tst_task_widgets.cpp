// The shared pieces that show or change one task: the fold button, the list name of the
// top-most ancestor, and the desktop task menu with its move to today and Velk entry.
#include "question_keys.h"
#include "offline_connectivity.h"
#include "shown_checks.h"
#include "test_env.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/expanded_control_button.h"
#include "ui/common/god_category_widget.h"
#include "ui/common/pop_menu_widget.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/my_time_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

// Every toast shown, in order.
class ToastRecorder : public QObject {
public:
    // Filtering on the application object lets the Show event of every widget pass through here,
    // so a toast is recorded whatever parent it is given; the destructor removes the filter again.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A widget counts as a toast only by its object name, and only the text of its child label
        // named "ToastText" is kept; a toast shown without that label adds nothing to texts.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        // Returning false lets the Show event go on to the widget, so the recorder only watches.
        return false;
    }
};

// The fixed now that init hands to Clock; the "overdue" rows below use a day five days before it
// and the "later" row a day five days after it.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

} // namespace

// QtTest runs init before and cleanup after each test function, so every test starts with a fresh
// settings store, database, window and toast record.
class TstTaskPieces : public QObject {
    Q_OBJECT

private:
    // Owns the settings and data directory that the database file is created in; it is reset last
    // in cleanup.
    std::unique_ptr<TestEnv> env;
    // The database each test writes to; it is also made the current one, so widgets that look it
    // up themselves reach the same rows.
    std::unique_ptr<DatabaseProvider> db;
    // Holds the window that show() builds; the piece under test is its child, so resetting it
    // destroys the piece too.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastRecorder> toasts;
    // Created in init, published to the plugin registry, and deleted by hand in cleanup.
    OfflineConnectivity *offline = nullptr;

    // Builds a companion row and inserts it, returning the new task's key. An invalid date leaves
    // the date fields unset, and an invalid end leaves the second date unset, so add(title) gives
    // an undated task with no parent and no list.
    QString add(const QString &title, const QString &parent = QString(), const QString &category = QString(),
                QDate date = QDate(), bool period = false, QDate end = QDate())
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = parent;
        c.categoryIndexId = category;
        // Clock is fixed in init, so every task made in one test gets the same generate time.
        c.generateTime = Clock::currentMSecsSinceEpoch();
        if (date.isValid()) {
            c.dateYear = date.year();
            c.dateMonth = date.month();
            c.dateDay = date.day();
        }
        c.isPeriod = period;
        if (end.isValid()) {
            c.dateYear2 = end.year();
            c.dateMonth2 = end.month();
            c.dateDay2 = end.day();
        }
        return db->insertTodoCompanion(c);
    }
    // The key is "list-" plus the title, so two lists with one title would share a key; the tests
    // only use distinct titles.
    QString addList(const QString &title)
    {
        const QString key = QStringLiteral("list-") + title;
        db->insertCategory(title, QStringLiteral("ff3dc69b"), key);
        return key;
    }
    // The task together with its list, which is the shape the widgets are built from.
    TodoWithCategory item(const QString &key) { return *db->getTodoWithCategoryFromTodoIndexId(key); }
    Todo stored(const QString &key) { return db->todosWithIndexId(key).value(0); }
    // Each call replaces the window, so a piece shown earlier in the same test is destroyed with
    // it.
    void show(QWidget *piece)
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        piece->setParent(window.get());
        // A piece whose size hint is empty still gets at least 200 by 30 pixels, so a click on its
        // centre lands inside it.
        piece->resize(piece->sizeHint().expandedTo(QSize(200, 30)));
        // Overlays such as toasts and dialogs are placed over this window.
        OverlayHost::set(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Separators would appear as empty strings, so the expected lists also pin down that the menu
    // has none.
    QStringList entries(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->text();
        return out;
    }
    // Returns the first action whose text matches exactly, or null; moveToToday uses the null to
    // tell that the menu leaves the entry out.
    QAction *entry(QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

private slots:
    // Settings are loaded before the clock, registry, theme state and database are set up, and the
    // Chinese locale is loaded so the menu and toast texts compared below are the Chinese ones.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        Clock::setNowForTesting([] { return kNow; });
        // Uploads stop quietly while offline.
        offline = new OfflineConnectivity;
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline);
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        toasts = std::make_unique<ToastRecorder>();
    }
    // Dialogs are closed and the window destroyed while the database is still current;
    // processEvents then runs deferred deletions before the database is unset and destroyed.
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

    // ---- the fold button ----

    void foldWritesOnlyTheFlag()
    {
        // Adding a child makes the parent report hasSubTodos, which the fold button needs before
        // it shows anything.
        const QString parent = add(QStringLiteral("旅行"));
        add(QStringLiteral("订票"), parent);
        const TodoWithCategory shown = item(parent);
        QVERIFY(shown.todo.hasSubTodos);
        // The starting state is read, not assumed, so the test holds whether new tasks start
        // folded or expanded.
        const bool wasExpanded = shown.todo.expanded;
        // Edited elsewhere after the row was drawn: the fold must not put back the old title.
        Todo edited = stored(parent);
        edited.title = QStringLiteral("旅行计划");
        QVERIFY(db->updateTodo(edited));
        // Snapshot taken after the outside edit: the fold must change expanded alone, relative to
        // this row.
        const Todo before = stored(parent);

        // Built from the snapshot taken before the edit, which still carries the old title.
        auto *fold = new ExpandedControlButton(shown);
        show(fold);
        // An expanded row shows the down arrow and a folded one the left arrow.
        QCOMPARE(fold->arrowName(),
                 wasExpanded ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left"));
        QTest::mouseClick(fold, Qt::LeftButton, {}, fold->rect().center());
        const Todo after = stored(parent);
        QCOMPARE(after.expanded, !wasExpanded);
        QCOMPARE(after.title, QStringLiteral("旅行计划"));
        // Version and sync fields stay as they were, so folding is not counted as an edit of the
        // task.
        QCOMPARE(after.version, before.version);
        QCOMPARE(after.syncState, before.syncState);
        QCOMPARE(after.syncTime, before.syncTime);
        Todo expectedRow = before;
        expectedRow.expanded = !wasExpanded;
        // Comparing the whole row with one field flipped catches any other column the fold might
        // have written.
        QVERIFY(after == expectedRow);

        // The row drawn again shows the other arrow and turns it back.
        auto *again = new ExpandedControlButton(item(parent), window.get());
        QCOMPARE(again->arrowName(),
                 wasExpanded ? QStringLiteral("keyboard_arrow_left") : QStringLiteral("keyboard_arrow_down"));
        // toggle() is the same action as the click and returns the flag to where it started.
        again->toggle();
        QCOMPARE(stored(parent).expanded, wasExpanded);
    }

    void foldOfATaskWithoutSubTasksTakesNoRoom()
    {
        const QString key = add(QStringLiteral("独立"));
        // A task with no children, so hasSubTodos is false.
        auto *fold = new ExpandedControlButton(item(key));
        show(fold);
        QVERIFY(!fold->isVisible());
        // A maximum size of zero keeps the hidden button from taking any room in a row's layout.
        QCOMPARE(fold->maximumSize(), QSize(0, 0));
        const Todo before = stored(key);
        // Toggling this button must write nothing: the stored row stays equal to the snapshot.
        fold->toggle();
        QVERIFY(stored(key) == before);
    }

    // ---- the list of the top-most ancestor ----

    void godCategory_data()
    {
        // shape picks how the subject task and its ancestors are built; shown is the list title
        // the label must show, with "待办盒子" as the inbox title used when no list is found.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sub-task shows its top-most parent's list") << "chain" << "工作";
        QTest::newRow("no parent: its own list") << "single" << "生活";
        QTest::newRow("no list anywhere: the inbox") << "nolist" << "待办盒子";
        // The walk stops at the last task it could load and uses that task's list, not the
        // subject's own.
        QTest::newRow("missing parent: the last found item's list") << "missing" << "生活";
        QTest::newRow("loop: its own list") << "loop" << "生活";
        QTest::newRow("loop without a list: the inbox") << "loopnolist" << "待办盒子";
    }
    // Traced for "chain": 步骤 has no list, its parent 阶段 is in 生活, and the top task 项目 is in 工作; 项目
    // has no parent, so 工作 is shown even though a nearer ancestor has a list.
    void godCategory()
    {
        QFETCH(QString, shape);
        QFETCH(QString, shown);
        const QString work = addList(QStringLiteral("工作"));
        const QString life = addList(QStringLiteral("生活"));
        QString subject;
        if (shape == QLatin1String("chain")) {
            const QString top = add(QStringLiteral("项目"), QString(), work);
            const QString mid = add(QStringLiteral("阶段"), top, life);
            subject = add(QStringLiteral("步骤"), mid);
        } else if (shape == QLatin1String("single")) {
            subject = add(QStringLiteral("买菜"), QString(), life);
        } else if (shape == QLatin1String("nolist")) {
            // Both tasks are made without a list, so nothing on the chain names one.
            subject = add(QStringLiteral("步骤"), add(QStringLiteral("项目")));
        } else if (shape == QLatin1String("missing")) {
            const QString mid = add(QStringLiteral("阶段"), QString(), life);
            // The stored parent key now points at a row that does not exist; the subject's own
            // list 工作 must lose to 生活, the list of the last task found.
            QVERIFY(db->updateStoredTodo(mid, [](Todo &t) { t.parentIndexId = QStringLiteral("gone"); }));
            subject = add(QStringLiteral("步骤"), mid, work);
        } else {
            // Both loop shapes first make 甲 a top task and 乙 its child, then point 甲's parent at
            // 乙, so following parents never reaches a top task.
            const bool withList = shape == QLatin1String("loop");
            const QString a = add(QStringLiteral("甲"), QString(), withList ? life : QString());
            const QString b = add(QStringLiteral("乙"), a, withList ? work : QString());
            QVERIFY(db->updateStoredTodo(a, [b](Todo &t) { t.parentIndexId = b; }));
            // In the loop cases the subject is 甲, whose own list is expected, or the inbox when it
            // has none.
            subject = a;
        }
        auto *label = new GodCategoryWidget(item(subject));
        show(label);
        QCOMPARE(label->shownTitle(), shown);
        // Plain text keeps a list title from being read as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The batched walk (date-mode rows) answers the same, also beside a plain top-level task.
        const TodoWithCategory subjectItem = item(subject);
        const TodoWithCategory other = item(add(QStringLiteral("别的"), QString(), work));
        // The batched form takes several tasks at once and returns a map keyed by task key; a
        // plain top-level task is added so the map holds two answers that must not mix.
        const auto batch = GodCategoryWidget::getGodCategories(*db, {&subjectItem, &other});
        QCOMPARE(batch.size(), 2);
        // An empty optional, whether from a missing key or from no list, is read as the inbox
        // title.
        const std::optional<Category> root = batch.value(subject);
        QCOMPARE(root ? root->title : QStringLiteral("待办盒子"), shown);
        QCOMPARE(batch.value(other.todo.todoIndexId)->title, QStringLiteral("工作"));
    }

    // ---- the task menu ----

    void menuEntries_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("expected");
        // The order here is the menu's order: move to today, set as Velk, delete.
        const QStringList all{QStringLiteral("移到今天"), QStringLiteral("设为维尔克"), QStringLiteral("删除")};
        const QStringList two = all.mid(1);
        // Only an open task dated before today gets the move entry; a completed one, a later one
        // and an undated one get the last two entries.
        QTest::newRow("open, overdue") << QDate(2024, 5, 10) << false << all;
        QTest::newRow("completed, overdue") << QDate(2024, 5, 10) << true << two;
        QTest::newRow("open, later") << QDate(2024, 5, 20) << false << two;
        QTest::newRow("open, no date") << QDate() << false << two;
    }
    void menuEntries()
    {
        QFETCH(QDate, date);
        QFETCH(bool, complete);
        QFETCH(QStringList, expected);
        const QString key = add(QStringLiteral("交报告"), QString(), QString(), date);
        if (complete)
            QVERIFY(db->updateStoredTodo(key, [](Todo &t) { t.complete = true; }, true));
        auto *menu = new PopMenuWidget(item(key));
        show(menu);
        // The ⋮ button must exist for the menu to open from the widget.
        QVERIFY(menu->moreButton());
        // Builds the popup without showing it, so its entries are read with no popup event loop
        // running.
        std::unique_ptr<QMenu> popup(menu->buildMenu(menu));
        QCOMPARE(entries(popup.get()), expected);
    }

    void moveToToday_data()
    {
        // period and end describe the task made five days before the fixed today; start and newEnd
        // are the dates expected after the move.
        QTest::addColumn<bool>("period");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("newEnd");
        // With an end date the start stays and only the end becomes today.
        QTest::newRow("period with an end: only the end moves")
            << true << QDate(2024, 5, 12) << QDate(2024, 5, 10) << QDate(2024, 5, 15);
        QTest::newRow("period without an end: the date moves") << true << QDate() << QDate(2024, 5, 15) << QDate();
        QTest::newRow("plain task: the date moves") << false << QDate() << QDate(2024, 5, 15) << QDate();
    }
    void moveToToday()
    {
        QFETCH(bool, period);
        QFETCH(QDate, end);
        QFETCH(QDate, start);
        QFETCH(QDate, newEnd);
        // The start is five days before the fixed today, which is what makes the plain and
        // ended-period rows overdue.
        const QString key = add(QStringLiteral("交报告"), QString(), QString(), QDate(2024, 5, 10), period, end);
        const Todo before = stored(key);
        auto *menu = new PopMenuWidget(item(key));
        show(menu);
        std::unique_ptr<QMenu> popup(menu->buildMenu(menu));
        // A period without an end date is never overdue, so its menu has no entry for it.
        if (QAction *move = entry(popup.get(), QStringLiteral("移到今天")))
            move->trigger();
        else
            QVERIFY(PopMenuWidget::moveToToday(*db, key));
        const Todo after = stored(key);
        QCOMPARE(QDate(after.dateYear, after.dateMonth, after.dateDay), start);
        // A zero year in the second date means no end, compared as an invalid QDate.
        QCOMPARE(after.dateYear2 ? QDate(after.dateYear2, after.dateMonth2, after.dateDay2) : QDate(), newEnd);
        QCOMPARE(after.title, before.title);
        QCOMPARE(after.timeHour, before.timeHour);
        // Unlike folding, the move counts as an edit and raises the version by one.
        QCOMPARE(after.version, before.version + 1);
    }

    void setToVelk()
    {
        const QString key = add(QStringLiteral("读书"));
        auto *menu = new PopMenuWidget(item(key));
        show(menu);
        // Each choice builds a fresh popup, triggers the Velk entry and clicks the row at the
        // given position in the one dialog that opens; position 0 gives Velk type 1 and position 1
        // gives type 2, as the stored rows below show.
        const auto choose = [&](int position) {
            std::unique_ptr<QMenu> popup(menu->buildMenu(menu));
            entry(popup.get(), QStringLiteral("设为维尔克"))->trigger();
            // Exactly one open route also shows that the dialog of the previous choice closed
            // after its row was clicked.
            QCOMPARE(DialogRoute::openRoutes().size(), 1);
            auto *row = DialogRoute::openRoutes().first()->findChild<QAbstractButton *>(
                QStringLiteral("SelectionRow%1").arg(position));
            QVERIFY(row);
            QTest::mouseClick(row, Qt::LeftButton);
            // Lets the click's handling and its toast run before the toast and rows are read.
            QCoreApplication::processEvents();
        };
        choose(1); // 本周
        QCOMPARE(toasts->texts.last(), QStringLiteral("设置成功"));
        const QList<Velk> week = db->getVelkListFromType(2);
        QCOMPARE(week.size(), 1);
        QCOMPARE(week.first().todoIndexId, key);
        // The stored start is the start of the current period of type 2.
        QCOMPARE(week.first().startDate, MyTimeUtil::getStartTime(2));
        QCOMPARE(week.first().syncState, 0);
        QVERIFY(!week.first().velkIndexId.isEmpty());

        // Choosing the same task and period again is refused with a toast and adds no row.
        choose(1);
        QCOMPARE(toasts->texts.last(), QStringLiteral("已添加过，请勿重复添加"));
        QCOMPARE(db->getVelkListFromType(2).size(), 1);

        // Three entries fill a period.
        for (const QString &title : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}) {
            VelksCompanion c;
            c.velkIndexId = QStringLiteral("v-") + title;
            c.todoIndexId = add(title);
            c.velkType = 1;
            c.startDate = MyTimeUtil::getStartTime(1);
            c.trend = 0;
            c.syncState = 0;
            c.syncTime = 0;
            c.uuid = 0;
            c.version = 0;
            db->insertVelkCompanion(c);
        }
        // Position 0 asks for type 1, which is full: the limit toast shows and the count stays at
        // three.
        choose(0);
        QCOMPARE(toasts->texts.last(),
                 QStringLiteral("按照维尔克工作法，今日最多只能设置三只维尔克，建议遵循该原则"));
        QCOMPARE(db->getVelkListFromType(1).size(), 3);
    }

    void deleteFromTheMenu()
    {
        // With the delete confirmation turned off the menu entry deletes at once, with no
        // question.
        SpUtil::saveData(SpKeys::settingConfirmDelete, false);
        // Reset after the setting is saved, so no theme state built before the change is kept.
        ThemeWrapper::resetForTesting();
        const QString key = add(QStringLiteral("作废"));
        auto *menu = new PopMenuWidget(item(key));
        show(menu);
        std::unique_ptr<QMenu> popup(menu->buildMenu(menu));
        entry(popup.get(), QStringLiteral("删除"))->trigger();
        // Lets the delete that the triggered action sets off run before the database is read.
        QCoreApplication::processEvents();
        // Never uploaded: the row is gone.
        QVERIFY(db->todosWithIndexId(key).isEmpty());
    }

    // The ⋮ menu opened and worked by keys: its "删除" asks first, and the question is
    // answered on purpose only. Return and keypad Enter with no button focused keep the
    // task; "确定" reached with Tab deletes it.
    void deleteQuestionWantsAFocusedConfirm_data()
    {
        // key is pressed on the focused "确定" at the end; repeatMode makes the task repeating when
        // it is not zero.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("repeatMode");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0;
        QTest::newRow("Space, repeating") << int(Qt::Key_Space) << 1;
    }
    void deleteQuestionWantsAFocusedConfirm()
    {
        QFETCH(int, key);
        QFETCH(int, repeatMode);
        const QString task = add(QStringLiteral("作废"));
        if (repeatMode)
            QVERIFY(db->updateStoredTodo(task, [repeatMode](Todo &t) { t.repeatMode = repeatMode; }));
        auto *pop = new PopMenuWidget(item(task));
        show(pop);
        // Tab focus makes the button the keyboard target, the way a user reaches it.
        pop->moreButton()->setFocus(Qt::TabFocusReason);
        // Space on the focused button opens the menu without the mouse.
        QTest::keyClick(pop->moreButton(), Qt::Key_Space);
        // The menu is looked up by object name among the widget's children, as opened from the
        // button rather than built here.
        QMenu *menu = pop->findChild<QMenu *>(QStringLiteral("PopMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        // With no active entry, Up wraps to the last entry; the undated task's menu has two
        // entries, so the last is "删除".
        QTest::keyClick(menu, Qt::Key_Up); // from the top round to the last entry
        QCOMPARE(menu->activeAction() ? menu->activeAction()->text() : QString(), QStringLiteral("删除"));
        // Return triggers "删除", which opens the warning question instead of deleting.
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(question_keys::top());
        QCOMPARE(question_keys::titleOf(question_keys::top()), QStringLiteral("警告"));
        // Returns empty when Return and keypad Enter left the question open; otherwise the text
        // says what happened, and it is printed on failure.
        const QString kept = question_keys::returnAndEnterLeaveItOpen();
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
        QVERIFY(!db->todosWithIndexId(task).isEmpty());
        // Reaches "确定" and presses the row's key on it, which must answer the question.
        QVERIFY(question_keys::confirmWithKey(Qt::Key(key)));
        QCoreApplication::processEvents();
        QVERIFY(db->todosWithIndexId(task).isEmpty());
    }

    // The menus of a task keep their icons and texts readable in every theme: a menu is a
    // window of its own and must not stand on the platform's colours while its icons take
    // the theme's.
    void menusReadableInEveryTheme_data()
    {
        // 0 is the light theme and kDarkIndex the dark one.
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << 0;
        QTest::newRow("暗夜黑") << int(ThemeStateProvider::kDarkIndex);
    }
    void menusReadableInEveryTheme()
    {
        QFETCH(int, theme);
        const ThemeData before = AppStyle::theme();
        // The guard restores the theme even when a check returns early, so later tests keep the
        // starting theme.
        const auto restore = qScopeGuard([before] { AppStyle::set(before, AppStyle::fontFamily(), AppStyle::textScale()); });
        const ThemeData data = ThemeWrapper::of<ThemeStateProvider>().themeList.at(theme).themeData;
        // Only the colours change; the font family and text scale are kept.
        AppStyle::set(data, AppStyle::fontFamily(), AppStyle::textScale());
        // Dated five days before the fixed today, so the menu has all three entries, as checked
        // below.
        const QString task = add(QStringLiteral("交报告"), QString(), QString(), QDate(2024, 5, 10));
        auto *pop = new PopMenuWidget(item(task));
        show(pop);
        std::unique_ptr<QMenu> menu(pop->buildMenu(pop));
        // The menu is really shown, so the grab holds what it paints as its own window.
        menu->popup(QPoint(0, 0));
        QTRY_VERIFY(menu->isVisible());
        const QImage shot = menu->grab().toImage();
        QCOMPARE(entries(menu.get()).size(), 3);
        for (QAction *a : menu->actions()) {
            const QRect row = menu->actionGeometry(a);
            // Clear of the menu's frame: the icon's square, then the text beside it.
            const QRect icon(row.left() + 4, row.top() + 4, row.height() - 8, row.height() - 8);
            // The text part starts one row height in, past the icon's square, e.g. 32 pixels into
            // a 32-pixel row.
            const QRect text = row.adjusted(row.height(), 0, 0, 0);
            const QString iconFault = shown::unreadableIn(shot, icon);
            QVERIFY2(iconFault.isEmpty(), qPrintable(a->text() + QStringLiteral(" icon: ") + iconFault));
            const QString textFault = shown::unreadableIn(shot, text);
            QVERIFY2(textFault.isEmpty(), qPrintable(a->text() + QStringLiteral(" text: ") + textFault));
        }
        // Hidden before the owning pointer deletes it.
        menu->hide();
    }
};

// Creates the application object and runs each private slot in order, with init and cleanup around
// each test function.
QTEST_MAIN(TstTaskPieces)
#include "tst_task_widgets.moc"
