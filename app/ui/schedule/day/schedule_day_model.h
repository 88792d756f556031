#pragma once
// The rows of the calendar's day list as one flat model: the tasks that fall on the day,
// each followed by a divider, with the live sub-tasks of every unfolded task beneath it
// (level by level, not filtered by the day), an empty space at the end of the tasks, and
// the courses published on the timetable's broadcast while the course section is on.
#include "db/live_query.h"
#include "db/rows.h"
#include "db/todo_with_category.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

class ScheduleDayModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Task, Divider, Tail, Course };

    struct Entry {
        Kind kind = Kind::Task;
        std::shared_ptr<const TodoWithCategory> item; // tasks
        int depth = 0;           // 0 for the day's tasks, +1 per level of sub-task
        bool canComplete = true; // a box (true) or the repeat icon (false); sub-tasks take their top row's
        QString key;             // unique in the model
        QString rootListTitle;   // the list of the top-most ancestor ("" with hasRootList false: the inbox)
        bool hasRootList = false;
        std::optional<TSubject> course; // courses
        qint64 fadeInAt = -1;    // when a sub-task row appeared (fade clock), -1: no fade
        qint64 fadeOutAt = -1;   // when a folded sub-task row began to go, -1: staying

        bool isTask() const { return kind == Kind::Task && item != nullptr; }
        bool isLeaving() const { return fadeOutAt >= 0; }
    };

    enum Roles { KindRole = Qt::UserRole + 1, KeyRole, DepthRole, TodoIndexIdRole, CanCompleteRole };

    // The space after the last task.
    static constexpr int TailHeight = 88;
    // Each level of sub-task stands this much further in: a lead of 16 and an indent of 32.
    static constexpr int LevelIndent = 16 + 32;
    // Sub-task rows that appear or go fade in or out over this long.
    static constexpr int FadeMs = 300;

    explicit ScheduleDayModel(QObject *parent = nullptr);
    ~ScheduleDayModel() override;

    // The day whose tasks are listed; watching starts again when it changes.
    void setDate(const QDate &day);
    QDate date() const { return m_day; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const Entry &entry(int row) const { return m_entries.at(row); }
    const QList<Entry> &entries() const { return m_entries; }
    // The first row of the task, or -1.
    int rowOfTodo(const QString &todoIndexId) const;
    // The courses shown now.
    QList<TSubject> courses() const;

    double opacityOf(const Entry &e) const;
    bool fading() const;
    // Ends every fade at once: leaving rows go (tests).
    void finishFades();
    // The clock of the fades (milliseconds, monotonic); tests put their own in its place.
    static void setFadeClockForTesting(std::function<qint64()> clock);
    static qint64 fadeNow();

signals:
    // A sub-task row fades in or out: the view repaints until fading() is false.
    void fadeStarted();
    // The rows were built again.
    void rowsRebuilt();

private:
    struct Branch {
        db::Stream<TodoWithCategory> stream;
        std::optional<QList<TodoWithCategory>> items;
    };

    void watch();
    void refilter();
    void scheduleRebuild();
    void rebuild();
    Branch &branch(const QString &todoIndexId);

    QDate m_day;
    int m_order = 1;
    bool m_importantTop = true;
    bool m_showComplete = true;
    db::Stream<TodoWithCategory> m_stream;
    std::optional<QList<TodoWithCategory>> m_delivered;
    // The day's tasks after the filter, with their box flag and top list.
    struct Top {
        std::shared_ptr<const TodoWithCategory> item;
        bool canComplete = true;
        QString rootListTitle;
        bool hasRootList = false;
    };
    QList<Top> m_top;
    QHash<QString, Branch> m_branches;
    QList<TSubject> m_published;
    QList<Entry> m_entries;
    // Rows of folded branches that are fading out, by the key of the row they stood under.
    QHash<QString, QList<Entry>> m_leaving;
    bool m_rebuildQueued = false;
    bool m_refilterQueued = false;
    bool m_built = false;
};
