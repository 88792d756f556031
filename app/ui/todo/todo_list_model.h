#pragma once
// The rows of a task list as one flat model: the entries the list page hands over (tasks,
// group headers, sub-list chips, spaces) and, beneath every unfolded task, its sub-tasks,
// level by level, each level read live from the database. A delivery changes the rows in
// place by key (inserts, removals, moves, data changes), never by a reset, so the scroll
// position and the current row stay where they were.
#include "db/live_query.h"
#include "db/todo_with_category.h"
#include "ui/common/god_category_widget.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class TodoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Which rows the delegate draws for tasks: the list and tag views, the date modes and
    // search results, the sub-task rows of the detail page, or the key tasks of the Velk
    // board (their sub-tasks unfold beneath them as list rows).
    enum class RowStyle { List, DateMode, Sub, Velk };
    static constexpr int TaskKind = -1;
    // Each nested level stands this much further in.
    static constexpr double LevelIndent = 32;
    // Showing and hiding a branch of sub-tasks fades over this long.
    static constexpr int FadeMs = 300;

    struct Entry {
        int kind = TaskKind; // TodoWithCategoryWithType::type for the page's other entries
        // Shared, not copied: entries are copied as the rows change.
        SharedTodo item;
        SharedCategory category;
        int depth = 0;           // 0 for the rows handed over, +1 per nested level
        QString key;             // unique in the model
        QString parentTodoKey;   // the task a nested row stands under ("" for a row handed over)
        QString rootListTitle;   // date-mode rows: the list of the top-most ancestor ("" = the inbox)
        bool hasRootList = false;
        qint64 fadeInAt = -1;    // when a nested row appeared (fade clock), -1: no fade
        qint64 fadeOutAt = -1;   // when a folded row began to go, -1: staying

        bool isTask() const { return kind == TaskKind && item != nullptr; }
        bool sameItem(const Entry &o) const { return item == o.item || (item && o.item && *item == *o.item); }
        bool sameCategory(const Entry &o) const
        {
            return category == o.category || (category && o.category && *category == *o.category);
        }
        bool isLeaving() const { return fadeOutAt >= 0; }
    };

    enum Roles { KindRole = Qt::UserRole + 1, KeyRole, DepthRole, TodoIndexIdRole, CompleteRole };

    explicit TodoListModel(RowStyle style, QObject *parent = nullptr);
    ~TodoListModel() override;

    RowStyle style() const { return m_style; }

    // The list page's entries, in order.
    void setItems(const QList<TodoWithCategoryWithType> &items);
    // Task rows only. `knownChain` holds light rows of their ancestors that the caller has
    // already read (date-mode rows walk up to their top-most ancestor's list).
    void setTodos(const QList<TodoWithCategory> &items, GodCategoryWidget::ChainNodes knownChain = {});
    // The rows are the live sub-tasks of this task (detail page, Velk board).
    void watchParent(const QString &parentTodoIndexId);
    // Whether the rows handed over may unfold their sub-tasks (true unless told otherwise).
    void setSubRowFlag(bool flag);
    bool subRowFlag() const { return m_subRowFlag; }
    // Room before the rows handed over (the Velk board nests its rows by 32).
    void setBaseIndent(double indent);
    double baseIndent() const { return m_baseIndent; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const Entry &entry(int row) const { return m_entries.at(row); }
    const QList<Entry> &entries() const { return m_entries; }
    int rowOfKey(const QString &key) const;
    // The first row of the task with this index id, or -1.
    int rowOfTodo(const QString &todoIndexId) const;
    double indentOf(const Entry &e) const { return m_baseIndent + LevelIndent * e.depth; }

    // 1 for a settled row, less while it fades in or out.
    double opacityOf(const Entry &e) const;
    bool fading() const;
    // Ends every fade at once: leaving rows go (tests, measurements).
    void finishFades();

    // The clock of the fades (milliseconds, monotonic); tests put their own in its place.
    static void setFadeClockForTesting(std::function<qint64()> clock);
    static qint64 fadeNow();

    // The live reads of sub-tasks that are open now (one per unfolded task).
    int openBranchCount() const { return int(m_branches.size()); }

signals:
    // Something fades: the view repaints until fading() is false.
    void fadeStarted();

private:
    struct Branch {
        db::Stream<TodoWithCategory> stream;
        int listenId = 0;
        std::optional<QList<SharedTodo>> items; // shared with the read's result
    };

    Entry topEntry(int kind, SharedTodo item, SharedCategory category, QHash<QString, int> &seen) const;
    void fillRootList(Entry &e) const;
    void scheduleRebuild();
    void rebuild();
    Branch &branch(const QString &todoIndexId);
    void dropBranches(const QSet<QString> &keep);
    void apply(QList<Entry> next);
    void readSettings();

    RowStyle m_style;
    // Top lists worked out in one batch for the rows being handed over (empty otherwise).
    QHash<QString, std::optional<Category>> m_rootLists;
    QList<Entry> m_top;     // the rows handed over (or the watched parent's sub-tasks)
    QList<Entry> m_entries; // what the view shows
    QHash<QString, Branch> m_branches;
    // Rows of folded branches that are fading out, by the key of the row they stood under.
    QHash<QString, QList<Entry>> m_leaving;
    bool m_subRowFlag = true;
    double m_baseIndent = 0;
    bool m_rebuildQueued = false;
    bool m_built = false;
    int m_order = 1;
    bool m_importantTop = true;
    QString m_watchedParent;
    db::Stream<TodoWithCategory> m_parentStream;
};
