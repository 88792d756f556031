// Task rows drawn by one delegate over one model: what each row paints, nested sub-task
// rows, the clicks and keys of a row, and the orders of the live task lists.
#include "fake_audio.h"
#include "offline_connectivity.h"
#include "test_env.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "provider/todo_setting_provider.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/expanded_control_button.h"
#include "db/list_tag_daos.h"
#include "db/table_info.h"
#include "utils/sp_util.h"
#include "ui/todo/task_row_painting.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_tag_widget.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/media_util.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QCoroTask>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// Qt test cases for the task list's rows, nested sub-task rows, row clicks and keys, and list
// orders. Each case runs on a fresh database and settings that init builds. It inserts tasks with
// add, or with setColumn where data should bypass the insert path. It then builds a view with
// makeView, attaches a live query with followList or followDateMode, and calls settle. Finally it
// reads what the delegate would paint through paintOf or paintOfTodo, without drawing anything.
// The fixture fields are shared by all these helpers, and cleanup tears them down in an order that
// stops the live query before its view goes away.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

// Plain description of one task to insert. The defaults mean no date, untimed, importance 0, top
// level, no notes, no notices and no tags.
struct TaskRow {
    // Tests fill this positionally in braces, so argument order matters. For example, {"…", {},
    // -1, 0, top} makes an undated, untimed task whose parent is the task with key top.
    TaskRow(QString t, QDate d = {}, int h = -1, qint64 i = 0, QString p = {}, QString n = {}, QString no = {},
         QStringList tg = {})
        : title(std::move(t)), date(d), hour(h), importance(i), parent(std::move(p)), notes(std::move(n)),
          notices(std::move(no)), tags(std::move(tg))
    {
    }
    QString title;
    QDate date;
    // -1 marks an untimed task, and add then stores the minute as -1 too.
    int hour = -1;
    qint64 importance = 0;
    // Key of the parent task as returned by add; empty for a top-level task.
    QString parent;
    QString notes;
    QString notices;
    QStringList tags;
};

} // namespace

class TstTodoRows : public QObject {
    Q_OBJECT

private:
    // Owns the temporary data directory and settings; it is reset last in cleanup, after
    // everything that reads from it.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DatabaseProvider> db;
    // Owns the list view. Replacing or resetting it destroys the view, so view is then a dangling
    // pointer until set again.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<FakeAudio> audio;
    // Checks every model signal for consistency. With QtTest reporting, a bad signal fails the
    // running test case.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Raw pointer, deleted by hand in cleanup after the registry and database are released.
    OfflineConnectivity *offline = nullptr;
    TodoListView *view = nullptr;
    // Keeps the live query alive. Resetting it stops deliveries to the model, which is how tests
    // switch queries or leave the list view.
    db::Stream<TodoWithCategory> stream;

    // Inserts one task through the database provider and returns its key. Every other helper looks
    // tasks up by this key.
    QString add(const TaskRow &s)
    {
        TodosCompanion c;
        c.title = s.title;
        c.parentIndexId = s.parent;
        c.importantLevel = s.importance;
        c.content = s.notes;
        c.todoNoticeList = s.notices;
        // The clock is pinned to kNow in init, so every task gets the same creation time.
        c.generateTime = Clock::currentMSecsSinceEpoch();
        // With an invalid date the date fields are left unset, which makes the task undated.
        if (s.date.isValid()) {
            c.dateYear = s.date.year();
            c.dateMonth = s.date.month();
            c.dateDay = s.date.day();
        }
        c.timeHour = s.hour;
        // A timed task gets minute 0 and an untimed one -1. For example, hour 9 gives a stored
        // 9:00, shown in rowTexts as "明天 09:00".
        c.timeMinute = s.hour >= 0 ? 0 : -1;
        InsertTodoOptions o;
        o.tags = s.tags;
        return db->insertTodoCompanion(c, o);
    }
    Todo stored(const QString &key) { return db->todosWithIndexId(key).value(0); }
    // Writes one column with raw SQL to place values the insert path would not produce, such as
    // levels out of range or parent loops. Only the value and the key are bound; the column name
    // is pasted into the statement.
    void setColumn(const QString &key, const QString &column, const db::SqlValue &value)
    {
        // Test data only: the column names are fixed here.
        db->database().write(db::todosTable(),
                             QStringLiteral("UPDATE todos SET %1 = ? WHERE todo_index_id = ?").arg(column),
                             {value, db::SqlValue(key)});
    }
    // Builds a new top-level window with the view inside it. Each call destroys the previous
    // window together with its view. The overlay host is pointed at the new window first, so menus
    // and overlays opened by the view attach to it.
    void makeView(TodoListModel::RowStyle style, QSize size = QSize(800, 900))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        OverlayHost::set(window.get());
        view = new TodoListView(style, window.get());
        view->resize(size);
        // The tester watches the view's own model, so it must be reset before the window that owns
        // the view; cleanup keeps that order.
        tester = std::make_unique<QAbstractItemModelTester>(view->todoModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        window->show();
        // When the window is not exposed, this fails the test and returns from this helper only.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The live list of the task page's list view feeds the model.
    void followList()
    {
        // Order type and important-first come from the settings provider. The orders test resets
        // ThemeWrapper so that these values are reread from stored settings.
        const auto &s = ThemeWrapper::of<TodoSettingProvider>();
        stream = db->watchTodos(s.spSettingTodoOrderType, s.spSettingTodoImportantTop, true);
        // The view is the context object, so the callback cannot outlive the view. Each delivery
        // replaces the whole task list in the model.
        stream->listen(view, [this](const QList<TodoWithCategory> &items) { view->todoModel()->setTodos(items); });
    }
    void followDateMode()
    {
        // Same wiring as followList but over the date-mode query, used with RowStyle::DateMode.
        stream = db->watchTodosByDateMode(1, true, 2);
        stream->listen(view, [this](const QList<TodoWithCategory> &items) { view->todoModel()->setTodos(items); });
    }
    // Lets the live queries deliver and the model settle.
    void settle()
    {
        // Several rounds of event processing give the queued query results time to reach the
        // model.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        // Ends any running fade at once, so leaving rows are gone and row counts and positions are
        // final.
        view->todoModel()->finishFades();
        QCoreApplication::processEvents();
    }
    int rowOf(const QString &key) { return view->todoModel()->rowOfTodo(key); }
    // The row handed over, not a nested copy.
    int topRowOf(const QString &key)
    {
        // A task can appear more than once, for example at the top and again nested inside a
        // parent loop. This returns the depth-0 entry only, while rowOf may find another one.
        const auto &entries = view->todoModel()->entries();
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).depth == 0 && entries.at(i).item->todo.todoIndexId == key)
                return i;
        return -1;
    }
    // Asks the delegate for the full paint description of a row, built from the same style option
    // the view would paint with.
    TodoRowPaint paintOf(int row) { return view->todoDelegate()->describe(view->rowOption(row), view->todoModel()->index(row)); }
    TodoRowPaint paintOfTodo(const QString &key)
    {
        const int row = rowOf(key);
        // A task that is not shown yields a default paint, so the checks that follow fail instead
        // of indexing a missing row.
        if (row < 0)
            return {};
        return paintOf(row);
    }
    QStringList shownKeys()
    {
        QStringList out;
        for (const auto &e : view->todoModel()->entries())
            out << e.item->todo.title + QLatin1Char('@') + QString::number(e.depth);
        return out;
    }
    // The member pointer chooses which rectangle of the row to hit. A null rectangle fails the
    // test before any click happens.
    void click(const QString &key, QRect TodoRowPaint::*part)
    {
        const TodoRowPaint r = paintOfTodo(key);
        const QRect rect = r.*part;
        QVERIFY(!rect.isNull());
        // The rectangles are in viewport coordinates, so the click goes to the viewport and not to
        // the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

private slots:
    void initTestCase()
    {
        // Fixes the time zone before any case runs, so the day labels computed from kNow do not
        // depend on the machine. tzset makes the C runtime reread TZ.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // With now pinned at 2024-05-15 10:00, 05-16 is tomorrow and 05-14 is one day overdue in
        // the cases below.
        Clock::setNowForTesting([] { return kNow; });
        offline = new OfflineConnectivity;
        // Both plugins are published before initAudioPlayer, so the player is built over FakeAudio
        // and every sound request lands in audio->log.
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline);
        audio = std::make_unique<FakeAudio>();
        PluginRegistry::instance().publish(QStringLiteral("AudioPlayerPlugin"), audio.get());
        QCoro::waitFor(MediaUtil::initAudioPlayer());
        // Clearing the log after stopping lets each test count only the sounds its own clicks
        // caused.
        MediaUtil::audioPlayer()->stop(); // the silent warm-up sound is over
        audio->log.clear();
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        // Views and static helpers reach the database through this current provider rather than
        // through the fixture field.
        DatabaseProvider::setCurrentForTesting(db.get());
        // Loads Chinese texts, which the expected strings in the cases are written in.
        S::load(QLocale(QLocale::Chinese, QLocale::China));
    }
    void cleanup()
    {
        // Dialogs opened by a case are closed before their views and the database are destroyed.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        // The query stops before the view dies, then the tester goes before the window that owns
        // the model.
        stream.reset();
        tester.reset();
        window.reset();
        view = nullptr;
        QCoreApplication::processEvents();
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        // Unset before reset, so nothing reaches a destroyed provider while it is torn down.
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        delete offline;
        audio.reset();
        env.reset();
        Clock::setNowForTesting({});
        // A case may replace the fade clock, as nestedRows does. Clearing it stops the next case
        // from reading a dead local variable.
        TodoListModel::setFadeClockForTesting({});
    }

    // ---- what a row paints ----

    void rowTexts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<QStringList>("menu");
        // The list with the extra first entry is expected only for an open overdue task.
        const QStringList all{QStringLiteral("移到今天"), QStringLiteral("设为维尔克"), QStringLiteral("删除")};
        const QStringList noMove{QStringLiteral("设为维尔克"), QStringLiteral("删除")};
        QTest::newRow("tomorrow, timed") << QDate(2024, 5, 16) << 9 << false << QStringLiteral("明天 09:00") << false
                                         << noMove;
        QTest::newRow("overdue, untimed") << QDate(2024, 5, 14) << -1 << false << QStringLiteral("过期1天 全天")
                                          << true << all;
        // A completed overdue task keeps the error colour. It shows a relative day in place of the
        // overdue count and loses the first menu entry.
        QTest::newRow("overdue, completed") << QDate(2024, 5, 14) << -1 << true << QStringLiteral("昨天 全天") << true
                                            << noMove;
    }
    void rowTexts()
    {
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(bool, complete);
        QFETCH(QString, text);
        QFETCH(bool, error);
        QFETCH(QStringList, menu);
        const QString key = add({QStringLiteral("写周报"), date, hour});
        // Completed before the view exists, so the first delivery already carries the completed
        // state.
        if (complete)
            db->completeTodo(stored(key), true);
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        const TodoRowPaint r = paintOfTodo(key);
        QVERIFY(r.task);
        QVERIFY(r.hasInfo);
        QCOMPARE(r.dateText, text);
        QCOMPARE(r.dateColor, error ? AppStyle::theme().error : AppStyle::theme().secondary);
        // A completed row draws its content at 0.3 opacity, struck through, with the check box
        // ticked.
        QCOMPARE(r.contentOpacity, complete ? 0.3 : 1.0);
        QCOMPARE(r.strike, complete);
        QCOMPARE(r.checked, complete);
        // The menu is built for the index without being shown. The unique_ptr owns it, and the
        // position does not affect which actions it holds.
        std::unique_ptr<QMenu> popup(TodoItemDelegate::openMenu(view, view->todoModel()->index(rowOf(key)), QPoint()));
        QVERIFY(popup);
        QStringList texts;
        for (QAction *a : popup->actions())
            texts << a->text();
        QCOMPARE(texts, menu);
    }

    void infoLineAndMarks()
    {
        // Notices alone do not give a row an info line. The dated task below has both a date and
        // notices.
        const QString onlyNotices = add({QStringLiteral("只有提醒"), {}, -1, 0, {}, {}, QStringLiteral("[600000]")});
        const QString dated = add({QStringLiteral("有日期"), QDate(2024, 5, 20), -1, 0, {}, {}, QStringLiteral("[0]")});
        // This child makes the dated task show the sub mark before the notice mark, and an arrow
        // for folding.
        add({QStringLiteral("子任务"), {}, -1, 0, dated});
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        QVERIFY(!paintOfTodo(onlyNotices).hasInfo);
        const TodoRowPaint r = paintOfTodo(dated);
        QVERIFY(r.hasInfo);
        QCOMPARE(r.marks, QStringList({QStringLiteral("sub"), QStringLiteral("notice")}));
        QVERIFY(r.hasArrow);
    }

    void simpleMode_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("future") << QDate(2024, 5, 16) << false << QStringLiteral("1天后") << false;
        QTest::newRow("overdue") << QDate(2024, 5, 14) << false << QStringLiteral("过期1天") << true;
        // In simple mode a completed past task uses the secondary colour, unlike the full row in
        // rowTexts.
        QTest::newRow("done yesterday") << QDate(2024, 5, 14) << true << QStringLiteral("昨天") << false;
    }
    void simpleMode()
    {
        QFETCH(QDate, date);
        QFETCH(bool, complete);
        QFETCH(QString, text);
        QFETCH(bool, error);
        // Saved before the view is built, so the delegate lays out rows in simple mode from the
        // first paint.
        ThemeWrapper::of<TodoSettingProvider>().saveTodoSimpleMode(true);
        const QString key = add({QStringLiteral("简单"), date, -1, 0, {}, QStringLiteral("备注"), {}, {QStringLiteral("标签")}});
        if (complete)
            db->completeTodo(stored(key), true);
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        const TodoRowPaint r = paintOfTodo(key);
        QVERIFY(r.simple);
        QCOMPARE(r.dateText, text);
        QCOMPARE(r.dateColor, error ? AppStyle::theme().error : AppStyle::theme().secondary);
        // Even with notes and a tag set, a simple row shows one title line, no note lines and no
        // chips, at a fixed height of 48.
        QCOMPARE(r.titleLines.size(), 1);
        QVERIFY(r.contentLines.isEmpty());
        QVERIFY(r.chips.isEmpty());
        QCOMPARE(r.height, 48);
    }

    void importanceColours_data()
    {
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("0") << qint64(0) << QColor::fromRgba(0xFF9E9E9E);
        QTest::newRow("1") << qint64(1) << QColor::fromRgba(0xFFFFC14D);
        QTest::newRow("2") << qint64(2) << QColor::fromRgba(0xFFFF4D4D);
        // Out-of-range levels are clamped: 7 gets the level-2 fill and -3 the level-0 fill.
        QTest::newRow("7 from synced data") << qint64(7) << QColor::fromRgba(0xFFFF4D4D);
        QTest::newRow("-3 from synced data") << qint64(-3) << QColor::fromRgba(0xFF9E9E9E);
    }
    void importanceColours()
    {
        QFETCH(qint64, level);
        QFETCH(QColor, fill);
        const QString key = add({QStringLiteral("重要")});
        // Written straight to the column, as synced data would arrive, so no insert-time rule
        // changes the value.
        setColumn(key, QStringLiteral("important_level"), db::SqlValue(level));
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        QCOMPARE(paintOfTodo(key).checkFill, fill);
    }

    // A chip is as wide as its whole title: nothing is cut while the row has room.
    void tagChipsShowWholeTitles_data()
    {
        QTest::addColumn<QString>("title");
        // Titles mix ASCII, CJK, an ampersand and a space, so the width measurement is checked for
        // several kinds of text.
        for (const char *t : {"home", "work", "hobby", "Kestu", "学习", "R&D", "tag 12"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void tagChipsShowWholeTitles()
    {
        QFETCH(QString, title);
        const QString key = add({QStringLiteral("带标签"), {}, -1, 0, {}, {}, {}, {title}});
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        const TodoRowPaint r = paintOfTodo(key);
        QCOMPARE(r.chips, QStringList{title});
        // Text fitted into the chip's own rectangle must come back unchanged, that is, not elided.
        QCOMPARE(TaskRowPainting::chipText(title, r.chipRects.first(), 11), title);
        // The chip widget of the detail page, at the width it asks for.
        Tag tag;
        tag.title = title;
        TodoTagWidget chip(tag);
        // At its size hint, the detail page's chip must also show the whole title.
        chip.resize(chip.sizeHint());
        QCOMPARE(chip.shownText(), title);
    }

    void tagsOrListTitle()
    {
        const QString key = add({QStringLiteral("带标签"), {}, -1, 0, {}, {}, {}, {QStringLiteral("工作"), QStringLiteral("学习")}});
        const QString sub = add({QStringLiteral("子"), {}, -1, 0, key, {}, {}, {QStringLiteral("工作")}});
        // Only the sub-task gets a date, through raw column writes, so its row in the detail page
        // has an info line.
        setColumn(sub, QStringLiteral("date_year"), db::SqlValue(qint64(2024)));
        setColumn(sub, QStringLiteral("date_month"), db::SqlValue(qint64(5)));
        setColumn(sub, QStringLiteral("date_day"), db::SqlValue(qint64(20)));
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        // Chip order follows the read, so both sides are sorted before comparing.
        QStringList chips = paintOfTodo(key).chips; // the tags in the order the read gives
        chips.sort();
        QStringList expected{QStringLiteral("工作"), QStringLiteral("学习")};
        expected.sort();
        QCOMPARE(chips, expected);
        QVERIFY(paintOfTodo(key).sideText.isEmpty());

        // A tag shown: list rows name their list instead of showing chips.
        db->setSelectedTag(db->getTagsInKeyText(QStringLiteral("工作")).value(0));
        // The live query takes the selected tag when it is created, so it is rebuilt after
        // selecting one.
        stream.reset();
        followList();
        settle();
        QVERIFY(paintOfTodo(key).chips.isEmpty());
        // Without a list, the row shows this default label in place of a list title.
        QCOMPARE(paintOfTodo(key).sideText, QStringLiteral("待办盒子"));

        // A task in a list names that list, at the top level as under its parent, and follows
        // a rename of the list.
        db->insertCategory(QStringLiteral("工作"), QStringLiteral("ff3dc69b"), QStringLiteral("list-work"));
        const QString inList = add({QStringLiteral("周报"), {}, -1, 0, {}, {}, {}, {QStringLiteral("工作")}});
        const QString subInList = add({QStringLiteral("数据"), {}, -1, 0, inList});
        for (const QString &k : {inList, subInList})
            setColumn(k, QStringLiteral("category_index_id"), db::SqlValue(QStringLiteral("list-work")));
        // Unfolded so that the sub-task is shown nested under inList.
        setColumn(inList, QStringLiteral("expanded"), db::SqlValue(qint64(1)));
        // No new query is needed, because the running one redelivers after the raw writes.
        settle();
        // inList appears once, at the top, so rowOf and topRowOf agree.
        QCOMPARE(topRowOf(inList), rowOf(inList));
        QCOMPARE(paintOfTodo(inList).sideText, QStringLiteral("工作"));
        QCOMPARE(paintOfTodo(subInList).sideText, QStringLiteral("工作"));
        QCOMPARE(paintOfTodo(key).sideText, QStringLiteral("待办盒子"));
        Category work = db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("list-work")).first();
        work.title = QStringLiteral("工作 2");
        // The rename goes through the provider, and the same running query redelivers with the new
        // title.
        QVERIFY(db->updateCategory(work));
        settle();
        QCOMPARE(paintOfTodo(inList).sideText, QStringLiteral("工作 2"));

        // Sub-task rows of the detail page: a completed one shows no chips and no info line.
        stream.reset();
        // Destroying the window also destroys the list view. The sub-task view is its own
        // top-level window.
        window.reset();
        auto subView = std::make_unique<SubTodoListView>(key);
        subView->resize(600, 400);
        subView->show();
        QVERIFY(QTest::qWaitForWindowExposed(subView.get()));
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        // Row 0 is sub, the parent's only child.
        const QModelIndex index = subView->todoModel()->index(0);
        QVERIFY(index.isValid());
        TodoRowPaint open = subView->todoDelegate()->describe(subView->rowOption(0), index);
        QCOMPARE(open.chips, QStringList({QStringLiteral("工作")}));
        QVERIFY(open.hasInfo);
        // The sub view updates from the database on its own, without a listen call in this
        // fixture.
        db->completeTodo(stored(sub), true);
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        const TodoRowPaint done = subView->todoDelegate()->describe(subView->rowOption(0), subView->todoModel()->index(0));
        QVERIFY(done.checked);
        QVERIFY(done.chips.isEmpty());
        QVERIFY(!done.hasInfo);
        QVERIFY(done.strike);
        QVERIFY(subView->height() > 0);
    }

    void titleLines_data()
    {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("shown");
        QTest::newRow("two lines") << 2 << 2;
        // 0 means no limit, so all six lines of the title are shown.
        QTest::newRow("no limit") << 0 << 6;
    }
    void titleLines()
    {
        QFETCH(int, maxLines);
        QFETCH(int, shown);
        ThemeWrapper::of<GlobalSettingProvider>().saveTitleMaxLine(maxLines);
        const QString key = add({QStringLiteral("一\n二\n三\n四\n五\n六")});
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        const TodoRowPaint r = paintOfTodo(key);
        QCOMPARE(r.titleLines.size(), shown);
        if (shown == 2) {
            QCOMPARE(r.titleLines.first(), QStringLiteral("一"));
            // With a limit of two, the title is cut after the second line, which ends with an
            // ellipsis.
            QVERIFY(r.titleLines.last().endsWith(QChar(0x2026)));
        } else {
            QCOMPARE(r.titleLines.last(), QStringLiteral("六"));
        }
    }

    void emojiElideValidly()
    {
        QString title;
        // Each of these emoji is a surrogate pair in UTF-16, so any cut at the wrong index would
        // split a pair.
        for (int i = 0; i < 300; ++i)
            title += QString::fromUtf8("😀");
        const QFont font = AppStyle::font(15);
        for (int width : {37, 120, 301}) {
            // For each width, the layout must give exactly two lines, end the last one with an
            // ellipsis and leave no line empty.
            const QStringList lines = TodoItemDelegate::layoutLines(title, font, width, 2);
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines.last().endsWith(QChar(0x2026)));
            for (const QString &line : lines) {
                // A lone half of a pair would not survive the trip through UTF-8.
                QCOMPARE(QString::fromUtf8(line.toUtf8()), line);
                QVERIFY(!line.isEmpty());
            }
        }
    }

    // ---- nested rows ----

    void nestedRows()
    {
        const QString top = add({QStringLiteral("顶")});
        const QString child = add({QStringLiteral("子"), {}, -1, 0, top});
        add({QStringLiteral("孙"), {}, -1, 0, child});
        // Thirty dated fillers make the list taller than the 400-pixel view, so the scroll checks
        // below have room to scroll.
        for (int i = 0; i < 30; ++i)
            add({QStringLiteral("填充%1").arg(i), QDate(2024, 6, 1)});
        // Both the top task and the child are unfolded, so all three levels are shown.
        for (const QString &k : {top, child})
            setColumn(k, QStringLiteral("expanded"), db::SqlValue(qint64(1)));
        makeView(TodoListModel::RowStyle::List, QSize(800, 400));
        followList();
        settle();
        const int topRow = rowOf(top);
        QVERIFY(topRow >= 0);
        QCOMPARE(view->todoModel()->entry(topRow + 1).item->todo.title, QStringLiteral("子"));
        // Indent grows by 32 per level: 32 for the child and 64 for the grandchild.
        QCOMPARE(paintOf(topRow + 1).indent, 32.0);
        QCOMPARE(paintOf(topRow + 2).indent, 64.0);
        // Two open branches: the top task and the child.
        QCOMPARE(view->todoModel()->openBranchCount(), 2);

        // Scrolled to the middle, a new sub-task above adds one row and the row on top stays.
        view->scrollTo(view->todoModel()->index(10), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const QString firstKey = view->indexAt(QPoint(5, 2)).data(TodoListModel::KeyRole).toString();
        // Before the insert, row 10 sits at this height and is at the top of the viewport.
        const int firstTop = view->visualRect(view->todoModel()->index(10)).top();
        view->setCurrentIndex(view->todoModel()->index(12));
        const QString currentKey = view->currentIndex().data(TodoListModel::KeyRole).toString();
        const int before = view->todoModel()->rowCount();
        QSignalSpy reset(view->todoModel(), &QAbstractItemModel::modelReset);
        add({QStringLiteral("孙二"), {}, -1, 0, child});
        settle();
        // After the insert the old row 10 is row 11. It must sit at the same height, keep the
        // current key and arrive without a model reset, that is, as a row insert.
        QCOMPARE(view->todoModel()->rowCount(), before + 1);
        QCOMPARE(view->indexAt(QPoint(5, 2)).data(TodoListModel::KeyRole).toString(), firstKey);
        QCOMPARE(view->visualRect(view->todoModel()->index(11)).top(), firstTop);
        QCOMPARE(view->currentIndex().data(TodoListModel::KeyRole).toString(), currentKey);
        QCOMPARE(reset.count(), 0);

        // Folding the top hides both levels, after the fade.
        qint64 fadeNow = 1000;
        // Fades now read fadeNow, so the test moves time by hand.
        TodoListModel::setFadeClockForTesting([&fadeNow] { return fadeNow; });
        view->scrollToTop();
        // Clicking the arrow stores the folded state at once, while the rows below stay in place
        // as leaving rows.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, paintOfTodo(top).arrowRect.center());
        QVERIFY(!stored(top).expanded);
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        // Still there, fading out.
        QVERIFY(view->todoModel()->entry(rowOf(top) + 1).isLeaving());
        fadeNow += 150;
        // 150 after the fold started, the leaving row is at half opacity.
        QCOMPARE(view->todoModel()->opacityOf(view->todoModel()->entry(rowOf(top) + 1)), 0.5);
        fadeNow += 200;
        view->todoModel()->finishFades();
        // 31 rows: the top task plus 30 fillers, once both nested levels are gone.
        QCOMPARE(view->todoModel()->rowCount(), 31);
        QCOMPARE(view->todoModel()->openBranchCount(), 0);

        // Unfolding again fades the rows in.
        ExpandedControlButton::writeExpanded(*db, top, true);
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        QVERIFY(view->todoModel()->rowCount() > 31);
        // fadeNow has not moved since the fold ended, so a row that just entered is at opacity 0,
        // and 300 later it is fully shown.
        QCOMPARE(view->todoModel()->opacityOf(view->todoModel()->entry(rowOf(top) + 1)), 0.0);
        fadeNow += 300;
        QCOMPARE(view->todoModel()->opacityOf(view->todoModel()->entry(rowOf(top) + 1)), 1.0);
    }

    void parentLoopsEnd()
    {
        const QString a = add({QStringLiteral("A"), QDate(2024, 5, 15)});
        const QString b = add({QStringLiteral("B"), QDate(2024, 5, 15)});
        const QString c = add({QStringLiteral("C"), QDate(2024, 5, 15)});
        // Synced data: A under B, B under A, C under itself; all unfolded.
        setColumn(a, QStringLiteral("parent_index_id"), db::SqlValue(b));
        setColumn(b, QStringLiteral("parent_index_id"), db::SqlValue(a));
        setColumn(c, QStringLiteral("parent_index_id"), db::SqlValue(c));
        for (const QString &k : {a, b, c}) {
            setColumn(k, QStringLiteral("has_sub_todos"), db::SqlValue(qint64(1)));
            setColumn(k, QStringLiteral("expanded"), db::SqlValue(qint64(1)));
        }
        makeView(TodoListModel::RowStyle::DateMode);
        followDateMode();
        settle();
        QStringList shown = shownKeys();
        shown.sort();
        // A and B each appear once at the top and once nested under the other, and C appears only
        // at the top. So nesting stops when a parent chain returns to a task already on the path.
        QCOMPARE(shown, QStringList({QStringLiteral("A@0"), QStringLiteral("A@1"), QStringLiteral("B@0"),
                                     QStringLiteral("B@1"), QStringLiteral("C@0")}));
        const int rowA = topRowOf(a);
        QCOMPARE(view->todoModel()->entry(rowA + 1).item->todo.title, QStringLiteral("B"));
        // The root list of a loop is the task's own list: none here.
        QCOMPARE(paintOf(rowA).sideText, QStringLiteral("待办盒子"));
    }

    // ---- clicks and keys ----

    void tickAndUntick()
    {
        const QString key = add({QStringLiteral("打卡")});
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        int events = 0;
        auto sub = eventBus().on<ShowCancelButtonEvent>(view, [&events](const ShowCancelButtonEvent &) { ++events; });
        // Copy taken before the click, so it can be compared against the undo record, which must
        // hold the task as it was shown.
        const Todo shownBefore = view->todoModel()->entry(rowOf(key)).item->todo;

        click(key, &TodoRowPaint::checkRect);
        QCoreApplication::processEvents();
        // Ticking plays the finish sound once, stores completion and raises one cancel-button
        // event.
        QCOMPARE(audio->log.count(QStringLiteral("source qrc:/assets/audios/thingsFinish.mp3")), 1);
        QVERIFY(stored(key).complete);
        QVERIFY(db->lastCompleteTodo.has_value());
        QVERIFY(*db->lastCompleteTodo == shownBefore);
        QCOMPARE(events, 1);

        // Settled so the row is shown as completed before the second click.
        settle();
        audio->log.clear();
        click(key, &TodoRowPaint::checkRect);
        QCoreApplication::processEvents();
        QVERIFY(!stored(key).complete);
        // Unticking plays no sound and raises no new event.
        QVERIFY(audio->log.isEmpty());
        QCOMPARE(events, 1);
    }

    void quickTicksAndNoPlayer()
    {
        const QString first = add({QStringLiteral("一")});
        const QString second = add({QStringLiteral("二")});
        const QString third = add({QStringLiteral("三")});
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        click(first, &TodoRowPaint::checkRect);
        click(second, &TodoRowPaint::checkRect);
        // The cast relies on init having published FakeAudio, so the player is a fake.
        auto *player = static_cast<FakeAudioPlayer *>(MediaUtil::audioPlayer());
        QVERIFY(player->isPlaying());
        // A second tick while the sound plays pauses it, seeks to 0, then sets the source and
        // plays again, restarting the sound instead of overlapping it.
        QCOMPARE(audio->log, QStringList({QStringLiteral("source qrc:/assets/audios/thingsFinish.mp3"),
                                          QStringLiteral("play"), QStringLiteral("pause"), QStringLiteral("seek 0"),
                                          QStringLiteral("source qrc:/assets/audios/thingsFinish.mp3"),
                                          QStringLiteral("play")}));
        QVERIFY(stored(first).complete && stored(second).complete);

        // With the player released, a tick must still complete the task.
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        click(third, &TodoRowPaint::checkRect);
        QVERIFY(stored(third).complete);
    }

    void subRowTickHasNoUndo()
    {
        const QString parent = add({QStringLiteral("父")});
        const QString child = add({QStringLiteral("子"), {}, -1, 0, parent});
        auto subView = std::make_unique<SubTodoListView>(parent);
        subView->resize(600, 300);
        subView->show();
        QVERIFY(QTest::qWaitForWindowExposed(subView.get()));
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
        int events = 0;
        auto sub = eventBus().on<ShowCancelButtonEvent>(subView.get(), [&events](const ShowCancelButtonEvent &) { ++events; });
        const TodoRowPaint r = subView->todoDelegate()->describe(subView->rowOption(0), subView->todoModel()->index(0));
        QTest::mouseClick(subView->viewport(), Qt::LeftButton, {}, r.checkRect.center());
        QCoreApplication::processEvents();
        QVERIFY(stored(child).complete);
        QCOMPARE(audio->log.count(QStringLiteral("play")), 1);
        // A tick in the sub-task view plays the sound but raises no cancel event and leaves no
        // undo record.
        QCOMPARE(events, 0);
        QVERIFY(!db->lastCompleteTodo.has_value());
    }

    void clickSelectsAndKeys()
    {
        const QString key = add({QStringLiteral("选中")});
        const QString other = add({QStringLiteral("另一个")});
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        QVERIFY(!paintOfTodo(key).highlighted);
        click(key, &TodoRowPaint::textRect);
        // Clicking the text opens the task, stored as the running task id, and only that row is
        // highlighted.
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, key);
        QVERIFY(paintOfTodo(key).highlighted);
        QVERIFY(!paintOfTodo(other).highlighted);
        QVERIFY(paintOfTodo(key).background != paintOfTodo(other).background);

        // Keys on the current row.
        view->setFocus();
        view->setCurrentIndex(view->todoModel()->index(rowOf(other)));
        // Return opens the current row, and Space then completes it with the sound.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, other);
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(stored(other).complete);
        QCOMPARE(audio->log.count(QStringLiteral("play")), 1);
        // A wait of 10 that ends false shows that Space opens no popup menu.
        QCOMPARE(QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, 10),
                 false);
        settle();
        view->setCurrentIndex(view->todoModel()->index(rowOf(key)));
        // The menu key opens the row's context menu as a popup; its last action is the same entry
        // as in rowTexts.
        QTest::keyClick(view, Qt::Key_Menu);
        QVERIFY(QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("删除"));
        menu->close();
    }

    // ---- orders of the live lists ----

    void orders_data()
    {
        QTest::addColumn<qint64>("orderType");
        QTest::addColumn<bool>("importantTop");
        QTest::addColumn<QString>("expected");
        // Worked orders: c and b share a date and level 2, and the untimed c comes before b at
        // 09:00. By date, the undated a comes before d. When sorted by order of addition, the
        // newest is first (d, b, c, a). The completed f (time 2000) always comes before e (1000)
        // at the end.
        QTest::newRow("by date, important first") << qint64(1) << true << QStringLiteral("cbdafe");
        QTest::newRow("by date") << qint64(1) << false << QStringLiteral("adcbfe");
        QTest::newRow("added, important first") << qint64(0) << true << QStringLiteral("bcdafe");
        QTest::newRow("added") << qint64(0) << false << QStringLiteral("dbcafe");
        QTest::newRow("a stored 7 is the order of addition") << qint64(7) << false << QStringLiteral("dbcafe");
    }
    void orders()
    {
        QFETCH(qint64, orderType);
        QFETCH(bool, importantTop);
        QFETCH(QString, expected);
        // Single-letter titles make the concatenated order easy to compare.
        add({QStringLiteral("a")});
        add({QStringLiteral("c"), QDate(2024, 5, 20), -1, 2});
        add({QStringLiteral("b"), QDate(2024, 5, 20), 9, 2});
        add({QStringLiteral("d"), QDate(2024, 5, 18), -1, 1});
        const QString e = add({QStringLiteral("e"), {}, -1, 2});
        const QString f = add({QStringLiteral("f")});
        // Completion is written raw with fixed times, so the order among completed tasks does not
        // depend on the clock.
        for (const auto &[key, at] : {std::pair{e, qint64(1000)}, std::pair{f, qint64(2000)}}) {
            setColumn(key, QStringLiteral("complete"), db::SqlValue(qint64(1)));
            setColumn(key, QStringLiteral("complete_time"), db::SqlValue(at));
        }
        SpUtil::saveData(QStringLiteral("todo_order_type"), orderType);
        SpUtil::saveData(QStringLiteral("todo_important_top"), importantTop);
        // The settings are stored first and the wrapper reset, so the settings provider reads the
        // new values when followList asks for them.
        ThemeWrapper::resetForTesting();
        makeView(TodoListModel::RowStyle::List);
        followList();
        settle();
        QString shown;
        for (const auto &entry : view->todoModel()->entries())
            shown += entry.item->todo.title;
        QCOMPARE(shown, expected);
    }
};

QTEST_MAIN(TstTodoRows)
#include "tst_todo_rows.moc"
