#pragma once
// Access to the tasks: the live task lists of the screens, the single reads of the
// facade and the sync, and the writes.
#include "dao_support.h"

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
