#include "todos_dao.h"

#include "utils/clock.h"

#include <algorithm>
#include <tuple>

using namespace db;

namespace {

const QSet<QString> &joinedTables()
{
    static const QSet<QString> t{QStringLiteral("todos"), QStringLiteral("categories"), QStringLiteral("todo_tags"),
                                 QStringLiteral("tags")};
    return t;
}

// J: the task with its alive list, alive links and their alive tags.
QString joinedFrom(bool aliveCategoryOnly = true)
{
    return QStringLiteral("SELECT ") + JoinedColumns{true, true, false}.selectList()
        + QStringLiteral(" FROM todos LEFT OUTER JOIN categories ON categories.category_index_id = todos.category_index_id")
        + (aliveCategoryOnly ? QStringLiteral(" AND categories.sync_state > -1") : QString())
        + QStringLiteral(" LEFT OUTER JOIN todo_tags ON todo_tags.todo_index_id = todos.todo_index_id"
                         " AND todo_tags.sync_state > -1"
                         " LEFT OUTER JOIN tags ON tags.tag_index_id = todo_tags.tag_index_id AND tags.sync_state > -1");
}

// The lists' order (see readSorted) as SQL.
QString orderBy(int order, bool top)
{
    QString s = QStringLiteral(" ORDER BY todos.complete ASC, todos.complete_time DESC");
    if (top)
        s += QStringLiteral(", todos.important_level DESC");
    if (order == 1)
        s += QStringLiteral(", todos.date_year ASC, todos.date_month ASC, todos.date_day ASC, todos.time_hour ASC,"
                            " todos.time_minute ASC");
    return s + QStringLiteral(", todos.id DESC");
}

// The list view's read without its order.
QString categoryRead(bool showCompleted)
{
    return joinedFrom()
        + QStringLiteral(" WHERE todos.sync_state > -1 AND todos.parent_index_id = ? AND todos.category_index_id = ?")
        + (showCompleted ? QString() : QStringLiteral(" AND todos.complete = 0"));
}

const QString kDated = QStringLiteral("(todos.date_year > 0 AND todos.date_month > 0 AND todos.date_day > 0)");

// The task's date triple compared with (y, m, d): op is "<" or ">".
QString tripleCompare(const char *op, const QDate &d, QList<SqlValue> &binds)
{
    const QString o = QString::fromLatin1(op);
    binds << qint64(d.year()) << qint64(d.year()) << qint64(d.month()) << qint64(d.year()) << qint64(d.month())
          << qint64(d.day());
    return QStringLiteral("(todos.date_year %1 ? OR (todos.date_year = ? AND todos.date_month %1 ?) OR "
                          "(todos.date_year = ? AND todos.date_month = ? AND todos.date_day %1 ?))")
        .arg(o);
}

QString tripleEquals(const QDate &d, QList<SqlValue> &binds)
{
    binds << qint64(d.year()) << qint64(d.month()) << qint64(d.day());
    return QStringLiteral("(todos.date_year = ? AND todos.date_month = ? AND todos.date_day = ?)");
}

// The sort keys of one item, side by side with the others' apart from the items (a few
// hundred bytes each): the sort compares them without walking the items.
struct SortKeys {
    qint64 completeTime, importance, year, month, day, hour, minute, id;
    bool complete;
};

// The lists' order: open before completed, the later completed first, then (with `top`)
// the more important first, then (order 1) by date and time, the newer row first. It is
// kept in code, not in SQL: an ORDER BY makes SQLite copy every joined column of every row
// into its sorter and back, which costs more than the scan that reads them. The fields were
// read as integers (a row whose fields aren't fails the read), so this is SQL's order for
// the same keys; every item has its own id. The items come in the rows' order; within a
// task its tags keep the order they were read in. Each item's keys are taken as it is read.
QList<TodoWithCategory> readSorted(Statement &st, const ColumnIndex &index, JoinedItems shape, int order, bool top)
{
    const bool byDate = order == 1;
    // A QList of plain values grows in place, without copying what it holds.
    QList<SortKeys> keys;
    keys.reserve(st.resultSizeHint());
    QList<TodoWithCategory> items = readJoinedItems(st, index, shape, [&](const Todo &t) {
        keys.append(SortKeys{t.completeTime, top ? t.importantLevel : 0, byDate ? t.dateYear : 0,
                             byDate ? t.dateMonth : 0, byDate ? t.dateDay : 0, byDate ? t.timeHour : 0,
                             byDate ? t.timeMinute : 0, t.id, t.complete});
    });
    // The descending keys (complete time, importance, id) swap sides.
    const auto before = [&keys](quint32 x, quint32 y) {
        const SortKeys &a = keys.at(x);
        const SortKeys &b = keys.at(y);
        return std::tie(a.complete, b.completeTime, b.importance, a.year, a.month, a.day, a.hour, a.minute, b.id)
            < std::tie(b.complete, a.completeTime, a.importance, b.year, b.month, b.day, b.hour, b.minute, a.id);
    };
    // The items' positions, sorted: position k takes the item at ranks[k].
    std::vector<quint32> ranks(size_t(items.size()));
    for (size_t k = 0; k < ranks.size(); ++k)
        ranks[k] = quint32(k);
    if (std::is_sorted(ranks.cbegin(), ranks.cend(), before))
        return items;
    std::stable_sort(ranks.begin(), ranks.end(), before);
    // Into place along the permutation's cycles.
    std::vector<bool> placed(ranks.size(), false);
    for (size_t k = 0; k < ranks.size(); ++k) {
        if (placed[k])
            continue;
        TodoWithCategory first = std::move(items[qsizetype(k)]);
        size_t j = k;
        for (;;) {
            placed[j] = true;
            const size_t from = ranks[j];
            if (from == k) {
                items[qsizetype(j)] = std::move(first);
                break;
            }
            items[qsizetype(j)] = std::move(items[qsizetype(from)]);
            j = from;
        }
    }
    return items;
}

// A live list read of joined rows, its items in the lists' order (see readSorted).
Stream<TodoWithCategory> watchSorted(AppDatabase &db, const QString &sql, QList<SqlValue> binds, QSet<QString> tables,
                                     JoinedItems shape, int order, bool top)
{
    return makeStream<TodoWithCategory>(&db, sql, std::move(binds), std::move(tables),
                                        [shape, order, top](Statement &st, const ColumnIndex &index) {
                                            return readSorted(st, index, shape, order, top);
                                        });
}

} // namespace

QString TodosDao::categoryReadSql(int order, bool top, bool showCompleted)
{
    return categoryRead(showCompleted) + orderBy(order, top) + QLatin1Char(';');
}

namespace {

// The conditions of a date-mode read (see watchTodosByDateMode). Days are civil days:
// "seven days ahead" is today's date plus seven, whatever clock change lies between.
QStringList dateModeConditions(int dateMode, int completion, QList<SqlValue> &binds)
{
    const QDate today = Clock::today();
    const QDate later = today.addDays(7);
    QStringList conds{QStringLiteral("todos.sync_state > -1")};
    switch (dateMode) {
    case 1:
        conds << kDated << tripleCompare("<", today, binds);
        break;
    case 2:
        conds << tripleEquals(today, binds);
        break;
    case 3: {
        conds << kDated << tripleCompare(">", today, binds);
        conds << QStringLiteral("NOT ") + tripleCompare(">", later, binds);
        break;
    }
    case 4:
        conds << kDated << tripleCompare(">", later, binds);
        break;
    case 5:
        conds << QStringLiteral("todos.date_year = 0 AND todos.date_month = 0 AND todos.date_day = 0");
        break;
    default:
        break;
    }
    if (completion == 0)
        conds << QStringLiteral("todos.complete = 0");
    else if (completion == 1)
        conds << QStringLiteral("todos.complete = 1");
    return conds;
}

Stream<qint64> watchCount(AppDatabase &db, const QString &sql, QList<SqlValue> binds, QSet<QString> tables)
{
    return makeStream<qint64>(&db, sql, std::move(binds), std::move(tables), [](Statement &st, const ColumnIndex &) {
        QList<qint64> out;
        if (st.step())
            out.append(st.columnInt(0));
        return out;
    });
}

} // namespace

Stream<TodoWithCategory> TodosDao::watchTodosByDateMode(int dateMode, int order, bool top, int completion)
{
    QList<SqlValue> binds;
    const QStringList conds = dateModeConditions(dateMode, completion, binds);
    const QString sql =
        joinedFrom() + QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")) + QLatin1Char(';');
    return watchSorted(m_db, sql, binds, joinedTables(), JoinedItems::groupedByTag, order, top);
}

Stream<qint64> TodosDao::watchOpenCountByDateMode(int dateMode)
{
    QList<SqlValue> binds;
    const QStringList conds = dateModeConditions(dateMode, 0, binds);
    return watchCount(m_db,
                      QStringLiteral("SELECT COUNT(*) FROM todos WHERE ") + conds.join(QStringLiteral(" AND "))
                          + QLatin1Char(';'),
                      binds, {QStringLiteral("todos")});
}

Stream<qint64> TodosDao::watchOpenCountInCategory(const QString &categoryIndexId)
{
    return watchCount(m_db,
                      QStringLiteral("SELECT COUNT(*) FROM todos WHERE todos.sync_state > -1 AND todos.complete = 0"
                                     " AND todos.parent_index_id = ? AND todos.category_index_id = ?;"),
                      {QString(), categoryIndexId}, {QStringLiteral("todos")});
}

Stream<qint64> TodosDao::watchOpenCountInTag(const QString &tagIndexId)
{
    return watchCount(m_db,
                      QStringLiteral("SELECT COUNT(DISTINCT todos.id) FROM todo_tags"
                                     " JOIN todos ON todos.todo_index_id = todo_tags.todo_index_id"
                                     " WHERE todo_tags.sync_state > -1 AND todos.sync_state > -1"
                                     " AND todos.complete = 0 AND todos.parent_index_id = ?"
                                     " AND todo_tags.tag_index_id = ?;"),
                      {QString(), tagIndexId}, {QStringLiteral("todos"), QStringLiteral("todo_tags")});
}

Stream<TodoWithCategory> TodosDao::watchTodosInCategoryOrdered(const std::optional<Category> &category, int order,
                                                               bool top, bool showCompleted)
{
    return watchSorted(m_db, categoryRead(showCompleted) + QLatin1Char(';'),
                       {QString(), category ? category->categoryIndexId : QString()}, joinedTables(),
                       JoinedItems::groupedByTag, order, top);
}

Stream<TodoWithCategory> TodosDao::watchTodosInTagOrdered(const std::optional<Tag> &tag, int order, bool top,
                                                          bool showCompleted)
{
    // Each item carries its task's alive list, as the list view's do: a row of the tag view
    // names the list its task is in. Tags stay unset (the tag is the one shown).
    const QString sql = QStringLiteral("SELECT ") + JoinedColumns{true, false, false}.selectList()
        + QStringLiteral(" FROM todo_tags"
                         " LEFT OUTER JOIN todos ON todos.todo_index_id = todo_tags.todo_index_id"
                         " AND todo_tags.sync_state > -1"
                         " LEFT OUTER JOIN tags ON tags.tag_index_id = todo_tags.tag_index_id AND tags.sync_state > -1"
                         " LEFT OUTER JOIN categories ON categories.category_index_id = todos.category_index_id"
                         " AND categories.sync_state > -1"
                         " WHERE todos.sync_state > -1 AND todos.parent_index_id = ? AND todo_tags.tag_index_id = ?")
        + (showCompleted ? QString() : QStringLiteral(" AND todos.complete = 0")) + QLatin1Char(';');
    return watchSorted(m_db, sql, {QString(), tag ? tag->tagIndexId : QString()},
                       {QStringLiteral("todo_tags"), QStringLiteral("todos"), QStringLiteral("tags"),
                        QStringLiteral("categories")},
                       JoinedItems::plain, order, top);
}

Stream<TodoWithCategory> TodosDao::watchTodosWithParentIndexId(const QString &parentIndexId, int order, bool top)
{
    const QString sql =
        joinedFrom(false) + QStringLiteral(" WHERE todos.sync_state > -1 AND todos.parent_index_id = ?;");
    return watchSorted(m_db, sql, {parentIndexId}, joinedTables(), JoinedItems::groupedByTag, order, top);
}

Stream<TodoWithCategory> TodosDao::watchAllTodosWithDateOrdered(int year, int month, int day, int order, bool top,
                                                                bool showCompleted)
{
    QList<SqlValue> binds{qint64(year), qint64(month), qint64(day)};
    const QString sql = joinedFrom()
        + QStringLiteral(" WHERE todos.sync_state > -1 AND ((todos.repeat_mode > 0 OR (todos.is_period = 1 AND"
                         " todos.date_year2 > 0)) OR (todos.date_year = ? AND todos.date_month = ? AND"
                         " todos.date_day = ?")
        + (showCompleted ? QString() : QStringLiteral(" AND todos.complete = 0")) + QStringLiteral("));");
    return watchSorted(m_db, sql, binds, joinedTables(), JoinedItems::groupedByTag, order, top);
}

Stream<TodoWithCategory> TodosDao::watchAllTodosHasDate(int order, bool top)
{
    const QString sql = joinedFrom() + QStringLiteral(" WHERE todos.sync_state > -1 AND todos.date_year > 0;");
    return watchSorted(m_db, sql, {}, joinedTables(), JoinedItems::groupedByTag, order, top);
}

Stream<TodoWithCategory> TodosDao::watchAllTodosWithSearchText(const QString &text)
{
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    // Ordered by date and time, importance aside.
    const QString sql = joinedFrom()
        + QStringLiteral(" WHERE todos.sync_state > -1 AND (todos.title LIKE ? OR todos.content LIKE ?);");
    return watchSorted(m_db, sql, QList<SqlValue>{pattern, pattern}, joinedTables(), JoinedItems::groupedByTag, 1,
                       false);
}

Stream<TodoWithCategory> TodosDao::getTodoWithCategoryListFromTodoIndexId(const QString &todoIndexId)
{
    // The detail page's task, whatever its own sync state.
    const QString sql = joinedFrom() + QStringLiteral(" WHERE todos.todo_index_id = ?;");
    return watchJoined(m_db, sql, {todoIndexId}, joinedTables(), JoinedItems::groupedByTag);
}

std::optional<TodoWithCategory> TodosDao::getTodoWithCategoryFromTodoIndexId(const QString &todoIndexId)
{
    const QString sql = QStringLiteral("SELECT ") + JoinedColumns{true, true, false}.selectList()
        + QStringLiteral(" FROM todos LEFT OUTER JOIN todo_tags ON todo_tags.todo_index_id = todos.todo_index_id"
                         " LEFT OUTER JOIN tags ON todo_tags.tag_index_id = tags.tag_index_id"
                         " LEFT OUTER JOIN categories ON categories.category_index_id = todos.category_index_id"
                         " WHERE todos.todo_index_id = ? AND todos.sync_state > -1;");
    const auto rows = m_db.readWith<std::vector<JoinedTodoRow>>(sql, {todoIndexId}, &readJoinedRows);
    if (rows.empty() || !rows.front().todo)
        return std::nullopt;
    const auto &r = rows.front();
    QList<Tag> tags;
    if (r.tag)
        tags.append(*r.tag);
    return TodoWithCategory{*r.todo, r.category, tags, std::nullopt};
}

QList<Todo> TodosDao::getAllTodosWithTodoIndexId(const QString &todoIndexId)
{
    return m_db.select<Todo>(QStringLiteral("SELECT * FROM todos WHERE sync_state > -1 AND todo_index_id = ?;"),
                             {todoIndexId});
}

QList<Todo> TodosDao::getAllTodosWithParentIndexId(const QString &parentIndexId)
{
    return m_db.select<Todo>(QStringLiteral("SELECT * FROM todos WHERE sync_state > -1 AND parent_index_id = ?;"),
                             {parentIndexId});
}

QList<Todo> TodosDao::getAllTodosWithState(int state)
{
    return m_db.select<Todo>(QStringLiteral("SELECT * FROM todos WHERE sync_state = ?;"), {qint64(state)});
}

QList<Todo> TodosDao::getAllTodosWithCategoryIndexId(const QString &categoryIndexId)
{
    return m_db.select<Todo>(QStringLiteral("SELECT * FROM todos WHERE category_index_id = ?;"), {categoryIndexId});
}

void TodosDao::insertTodo(const TodosCompanion &c)
{
    insertOrIgnore(m_db, c);
}

void TodosDao::insertAllTodo(const QList<TodosCompanion> &list)
{
    insertAllOrIgnore(m_db, list);
}

bool TodosDao::updateTodo(const Todo &row)
{
    return replaceRow(m_db, row);
}

void TodosDao::deleteTodo(const Todo &row)
{
    deleteRow(m_db, row);
}

void TodosDao::deleteAllTodo()
{
    deleteAll(m_db, todosTable());
}
