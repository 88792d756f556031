#pragma once
// The items of the task lists (a task with its list, its tags and, on the Velk board, its
// Velk row), the task page's flat entries, and the reminders of a task with their labels.
#include "rows.h"

#include <QList>
#include <memory>
#include <optional>
#include <vector>

struct TodoWithCategory {
    Todo todo;
    std::optional<Category> category;
    std::optional<QList<Tag>> tags; // unset in the plain delivery; read as empty
    std::optional<Velk> velk;

    QList<Tag> tagList() const { return tags.value_or(QList<Tag>{}); }
    bool operator==(const TodoWithCategory &) const = default;
};
// Every member is a Qt value type (relocatable), a plain number or an optional of those, so
// lists of items grow by moving memory instead of moving each item.
Q_DECLARE_TYPEINFO(TodoWithCategory, Q_RELOCATABLE_TYPE);

// An item as the lists that show it hold it: shared, never copied. A read's items are
// thousands of tasks; the groups, rows and models built from them point into the read.
using SharedTodo = std::shared_ptr<const TodoWithCategory>;
// Every item of `items`, shared in order. The pointers keep the list alive (one copy of the
// list, which shares its items with `items`), not a copy of any item.
QList<SharedTodo> shareTodos(const QList<TodoWithCategory> &items);

// A list shown among the rows (a sub-list chip): shared like the items.
using SharedCategory = std::shared_ptr<const Category>;

struct TodoWithCategoryWithType {
    int type = 0; // -1 task, -2 closing space, -3 sub-list, -4 space after sub-lists, 1..7 group headers
    SharedTodo item;
    SharedCategory category;
};

enum class TodoNoticeType { time, calendar };

struct TodoNotice {
    qint64 value = 0; // milliseconds, read by the kind
    bool selected = false;

    TodoNotice copyWith() const { return TodoNotice{value, false}; }
    static QString getTitle(TodoNoticeType kind, qint64 value);
};

namespace db {

// One joined result row of a task read.
struct JoinedTodoRow {
    std::optional<Todo> todo;
    std::optional<Category> category;
    std::optional<Tag> tag;
    std::optional<Velk> velk;
};

// One item per task, in the order of its first row, with the tags of all its rows.
QList<TodoWithCategory> groupByTag(std::vector<JoinedTodoRow> rows);
// The Velk board's grouping: rows without a task are skipped; an item keeps the Velk row
// of its first row.
QList<TodoWithCategory> groupVelkByTag(std::vector<JoinedTodoRow> rows);
// One item per row, the task and its list alone, tags unset.
QList<TodoWithCategory> plainItems(std::vector<JoinedTodoRow> rows);

} // namespace db
