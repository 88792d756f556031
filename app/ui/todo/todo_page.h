#pragma once
// The task tab: the tasks of what the task screens have selected (a list, the inbox, a
// tag or a date mode), sorted into seven date groups that fold, with the selected list's
// sub-lists as chips above them. The title opens the chooser of date modes, lists and
// tags; pulling the list down past its top (or F5) starts a full sync; the one-line field
// above the list adds a task to the current list with Enter.
#include "db/live_query.h"
#include "db/todos_dao.h"
#include "db/todo_with_category.h"
#include "utils/event_bus.h"

#include <QDate>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

class EmptyWidget;
class PullToRefresh;
class QAbstractButton;
class QLineEdit;
class QStackedWidget;
class TodoListView;
class TodoTitleButton;

class TodoPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleLimit = 250;
    // Groups by code: 1 overdue, 2 today, 3 tomorrow, 4 within seven days, 5 later,
    // 6 no date, 7 completed (index 0 is unused). The items are shared with the read's.
    using Groups = std::array<QList<SharedTodo>, 8>;

    explicit TodoPage(QWidget *parent = nullptr);
    ~TodoPage() override;

    // Sorts the delivered items into the date groups of `dateMode` (-1 a list, the inbox
    // or a tag; 0 all; 1 today; 2 the next seven days), keeping their order. Days are civil
    // days counted from `today`.
    static Groups groupTodos(const QList<TodoWithCategory> &items, int dateMode, const QDate &today);
    // The group (0: none) of one task in `dateMode`.
    static int groupCode(const db::SortedTodoQuery::Outline &task, int dateMode, const QDate &today);
    // Whether a date mode shows the group at all.
    static bool groupShown(int code, int dateMode);
    static QString groupTitle(int code);
    // The empty page's text on a desktop.
    static QString emptyText() { return QStringLiteral("尚未添加事件，您可在上方输入"); }

    // The row entries as handed to the list (chips, spacer, headers, tasks, footer).
    const QList<TodoWithCategoryWithType> &rows() const { return m_rows; }
    const Groups &groups() const { return m_groups; }
    TodoListView *listView() const { return m_view; }
    QLineEdit *quickAdd() const { return m_quickAdd; }
    QAbstractButton *titleButton() const;
    QString titleText() const;
    QAbstractButton *settingButton() const { return m_settingButton; }
    EmptyWidget *emptyWidget() const { return m_empty; }
    bool showsEmpty() const;
    PullToRefresh *pullToRefresh() const { return m_pull; }
    bool isSyncRunning() const { return m_syncRunning; }
    // Whether a task pull runs (the title says so); the pull's indicator events keep it.
    void setSyncRunning(bool running);
    // Whether the first delivery of the task read has come.
    bool hasDelivered() const { return m_delivered; }
    // Whether the list holds only the first screen's tasks (built before the first frame;
    // the whole read follows it). The group headers count every task meanwhile.
    bool showsFirstScreenOnly() const { return m_firstScreenCounts.has_value(); }
    // The number of tasks in a group, those not held yet included.
    qsizetype groupCount(int code) const;
    // The most rows, headers included, that the first screen in `window` shows: every group
    // header counts one, and the tasks of a group follow its header while rows are left.
    static qsizetype firstScreenRows(const QWidget *window);

    // The chooser of date modes, lists and tags (a tap on the title).
    void openChooser();
    // The group headers' actions: "移到今天" on the overdue group, "全部删除" on the completed.
    void moveOverdueToToday();
    void deleteCompleted();
    // Adds the quick-add field's text as a task (Enter).
    void submitQuickAdd();

    // The task read's delivery: groups, rows, the list. (Measurements hand items in directly.)
    void setItems(const QList<TodoWithCategory> &items);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void watch();
    // Before the first frame: counts each group's tasks from their outlines and reads whole
    // only those the first screen shows; false when the read can't do that.
    bool showFirstScreen();
    // Listens to the open task read (once).
    void listenTodos();
    // The whole read at once, when the list still holds only the first screen.
    void completeFirstScreen();
    void applyItems(const QList<TodoWithCategory> &items);
    void setSubLists(const QList<Category> &lists);
    // Whether the rows begin with the selected list's sub-lists.
    bool showsSubLists() const;
    void rebuildRows();
    void placeRowWidgets(const QString &focusedKey);
    void ensureView();
    void updateTitle();
    void onQuickAddChanged(const QString &text);
    void armMidnight();
    void toggleGroup(int code);
    void selectCategory(const std::optional<Category> &category);

    TodoTitleButton *m_title = nullptr;
    QAbstractButton *m_settingButton = nullptr;
    QLineEdit *m_quickAdd = nullptr;
    PullToRefresh *m_pull = nullptr;
    QStackedWidget *m_stack = nullptr;
    TodoListView *m_view = nullptr;
    int m_viewStyle = -1;
    EmptyWidget *m_empty = nullptr;

    db::Stream<TodoWithCategory> m_todoStream;
    bool m_listening = false; // to the open task read
    std::optional<std::array<qsizetype, 8>> m_firstScreenCounts;
    db::Stream<Category> m_subListStream;
    QList<TodoWithCategory> m_items;
    QList<Category> m_subLists;
    bool m_delivered = false;
    int m_dateMode = -1;
    QString m_queryKey; // what the open task read is for
    Groups m_groups;
    QList<TodoWithCategoryWithType> m_rows;
    QDate m_groupedOn;
    QTimer m_midnight;

    bool m_syncRunning = false;
    EventBus::Subscription m_indicatorSub;
};
