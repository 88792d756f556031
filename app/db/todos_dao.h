#pragma once
// Access to the tasks: the live task lists of the screens, the single reads of the
// facade and the sync, and the writes.
#include "dao_support.h"

#include <functional>
#include <vector>

class TodosDao {
public:
    explicit TodosDao(db::AppDatabase *db) : m_db(*db) {}

    // date mode: 1 overdue, 2 today, 3 next seven days, 4 later, 5 no date, other: any.
    // completion: 0 open, 1 completed, other: both. Today and "in seven days" (today's date
    // plus seven civil days) are taken from the clock now and kept until the read is built
    // again.
    db::Stream<TodoWithCategory> watchTodosByDateMode(int dateMode, int order, bool top, int completion);
    // Live counts (one value) of the open tasks: of a date mode as above, sub-tasks included;
    // the top-level ones of a list ("" the inbox); the top-level ones linked to a tag.
    db::Stream<qint64> watchOpenCountByDateMode(int dateMode);
    db::Stream<qint64> watchOpenCountInCategory(const QString &categoryIndexId);
    db::Stream<qint64> watchOpenCountInTag(const QString &tagIndexId);
    db::Stream<TodoWithCategory> watchTodosInCategoryOrdered(const std::optional<Category> &category, int order,
                                                             bool top, bool showCompleted);
    db::Stream<TodoWithCategory> watchTodosInTagOrdered(const std::optional<Tag> &tag, int order, bool top,
                                                        bool showCompleted);
    db::Stream<TodoWithCategory> watchTodosWithParentIndexId(const QString &parentIndexId, int order, bool top);
    db::Stream<TodoWithCategory> watchAllTodosWithDateOrdered(int year, int month, int day, int order, bool top,
                                                              bool showCompleted);
    db::Stream<TodoWithCategory> watchAllTodosHasDate(int order, bool top);
    db::Stream<TodoWithCategory> watchAllTodosWithSearchText(const QString &text);
    db::Stream<TodoWithCategory> getTodoWithCategoryListFromTodoIndexId(const QString &todoIndexId);

    std::optional<TodoWithCategory> getTodoWithCategoryFromTodoIndexId(const QString &todoIndexId);
    QList<Todo> getAllTodosWithTodoIndexId(const QString &todoIndexId);
    QList<Todo> getAllTodosWithParentIndexId(const QString &parentIndexId);
    QList<Todo> getAllTodosWithState(int state);
    QList<Todo> getAllTodosWithCategoryIndexId(const QString &categoryIndexId);

    void insertTodo(const TodosCompanion &c);
    void insertAllTodo(const QList<TodosCompanion> &list);
    bool updateTodo(const Todo &row);
    void deleteTodo(const Todo &row);
    void deleteAllTodo();

    static QList<TodoWithCategory> transformerTodoWithCategoryGroupByTag(std::vector<db::JoinedTodoRow> rows)
    {
        return db::groupByTag(std::move(rows));
    }
    static QList<TodoWithCategory> transformerTodoWithCategory(std::vector<db::JoinedTodoRow> rows)
    {
        return db::plainItems(std::move(rows));
    }

    // The SQL of the list view's read (for measurements against the raw API).
    static QString categoryReadSql(int order, bool top, bool showCompleted);

private:
    db::AppDatabase &m_db;
};

namespace db {

// The keys that place an item in the task lists' order (see listOrderBefore). The date and
// time count only in the order by date (order 1), the importance only with `top`.
struct ListOrderKeys {
    qint64 completeTime = 0, importance = 0, year = 0, month = 0, day = 0, hour = 0, minute = 0, id = 0;
    bool complete = false;

    static ListOrderKeys of(const Todo &t, int order, bool top);
    // From the fields themselves: completion, complete time, importance, date, time, row id.
    static ListOrderKeys of(bool complete, qint64 completeTime, qint64 importance, qint64 year, qint64 month,
                            qint64 day, qint64 hour, qint64 minute, qint64 id, int order, bool top);
};
// The task lists' order: open before completed, the later completed first, then (with
// `top`) the more important first, then (order 1) by date and time, the newer row first.
bool listOrderBefore(const ListOrderKeys &a, const ListOrderKeys &b);

// A live read of task list items in the lists' order that can also read what a first
// screen shows without building every item: each item's place and dates first (no texts,
// no list, no tags), then the whole items of the few rows the screen shows.
class SortedTodoQuery : public LiveQuery<TodoWithCategory> {
public:
    // What places an item in the lists' order and in the date groups.
    struct Outline {
        qint64 id = 0;
        qint64 dateYear = 0, dateMonth = 0, dateDay = 0;
        qint64 dateYear2 = 0, dateMonth2 = 0, dateDay2 = 0;
        bool isPeriod = false;
        bool complete = false;
        bool hasParent = false;

        static Outline of(const Todo &t);
    };

    SortedTodoQuery(AppDatabase *db, QString sql, QList<SqlValue> binds, QSet<QString> tables, JoinedItems shape,
                    int order, bool top);

    // What readFirst finds: per class, how many items the read delivers and the row ids of
    // its first items in the lists' order.
    struct FirstOfClasses {
        std::vector<qsizetype> counts;
        std::vector<QList<qint64>> ids;
    };
    // Sorts the read's items into `classes` classes by their outlines (a class outside
    // 0..classes-1 leaves the item out) and keeps at most `limit` ids of each, without
    // building an item or holding every outline.
    FirstOfClasses readFirst(const std::function<int(const Outline &)> &classOf, int classes, qsizetype limit);
    // The items with these row ids, built and ordered as the read builds them.
    QList<TodoWithCategory> readItems(const QList<qint64> &ids);
    // Every item of the read, now, without a delivery to the listeners.
    QList<TodoWithCategory> readAll();

private:
    // The read's SQL without its closing semicolon, to be wrapped in another.
    QString inner() const;
    // The read's items, or only those of the tasks with these row ids.
    QList<TodoWithCategory> read(const QSet<qint64> *only);
    JoinedItems m_shape;
    int m_order;
    bool m_top;
};

} // namespace db

