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

// The lists' order: open before completed, the later completed first, then (with `top`)
// the more important first, then (order 1) by date and time, the newer row first. It is
// kept in code, not in SQL: an ORDER BY makes SQLite copy every joined column of every row
// into its sorter and back, which costs more than the scan that reads them. The fields were
// read as integers (a row whose fields aren't fails the read), so this is SQL's order for
// the same keys; every item has its own id. The items come in the rows' order; within a
// task its tags keep the order they were read in. Each item's keys are taken as it is read
// and kept side by side apart from the items (a few hundred bytes each): the sort compares
// them without walking the items.
QList<TodoWithCategory> readSorted(Statement &st, const ColumnIndex &index, JoinedItems shape, int order, bool top,
                                   const QSet<qint64> *only = nullptr)
{
    // A QList of plain values grows in place, without copying what it holds.
    QList<ListOrderKeys> keys;
    keys.reserve(st.resultSizeHint());
    QList<TodoWithCategory> items = readJoinedItems(st, index, shape, [&](const Todo &t) {
        keys.append(ListOrderKeys::of(t, order, top));
    }, only);
    const auto before = [&keys](quint32 x, quint32 y) { return listOrderBefore(keys.at(x), keys.at(y)); };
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
    // Stopped when the last holder lets go, deleted through the event loop (see makeStream).
    return Stream<TodoWithCategory>(
        new SortedTodoQuery(&db, sql, std::move(binds), std::move(tables), shape, order, top),
        [](LiveQuery<TodoWithCategory> *q) { q->release(); });
}

} // namespace

ListOrderKeys ListOrderKeys::of(const Todo &t, int order, bool top)
{
    return of(t.complete, t.completeTime, t.importantLevel, t.dateYear, t.dateMonth, t.dateDay, t.timeHour,
              t.timeMinute, t.id, order, top);
}

ListOrderKeys ListOrderKeys::of(bool complete, qint64 completeTime, qint64 importance, qint64 year, qint64 month,
                                qint64 day, qint64 hour, qint64 minute, qint64 id, int order, bool top)
{
    const bool byDate = order == 1;
    return ListOrderKeys{completeTime,
                         top ? importance : 0,
                         byDate ? year : 0,
                         byDate ? month : 0,
                         byDate ? day : 0,
                         byDate ? hour : 0,
                         byDate ? minute : 0,
                         id,
                         complete};
}

SortedTodoQuery::Outline SortedTodoQuery::Outline::of(const Todo &t)
{
    Outline o;
    o.id = t.id;
    o.dateYear = t.dateYear;
    o.dateMonth = t.dateMonth;
    o.dateDay = t.dateDay;
    o.dateYear2 = t.dateYear2;
    o.dateMonth2 = t.dateMonth2;
    o.dateDay2 = t.dateDay2;
    o.isPeriod = t.isPeriod;
    o.complete = t.complete;
    o.hasParent = !t.parentIndexId.isEmpty();
    return o;
}

bool db::listOrderBefore(const ListOrderKeys &a, const ListOrderKeys &b)
{
    // The descending keys (complete time, importance, id) swap sides.
    return std::tie(a.complete, b.completeTime, b.importance, a.year, a.month, a.day, a.hour, a.minute, b.id)
        < std::tie(b.complete, a.completeTime, a.importance, b.year, b.month, b.day, b.hour, b.minute, a.id);
}

SortedTodoQuery::SortedTodoQuery(AppDatabase *db, QString sql, QList<SqlValue> binds, QSet<QString> tables,
                                 JoinedItems shape, int order, bool top)
    : LiveQuery<TodoWithCategory>(db, std::move(sql), std::move(binds), std::move(tables),
                                  [shape, order, top](Statement &st, const ColumnIndex &index) {
                                      return readSorted(st, index, shape, order, top);
                                  }),
      m_shape(shape), m_order(order), m_top(top)
{
}

QString SortedTodoQuery::inner() const
{
    QString s = sql().trimmed();
    if (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    return s;
}

SortedTodoQuery::FirstOfClasses SortedTodoQuery::readFirst(const std::function<int(const Outline &)> &classOf,
                                                           int classes, qsizetype limit)
{
    FirstOfClasses found;
    found.counts.assign(size_t(std::max(classes, 0)), 0);
    found.ids.resize(found.counts.size());
    if (!m_db || classes <= 0)
        return found;
    // The read's own rows, of which only these columns are computed.
    const QString sql = QStringLiteral(
                            "SELECT \"todos.id\", \"todos.complete\", \"todos.complete_time\", "
                            "\"todos.important_level\", \"todos.date_year\", \"todos.date_month\", "
                            "\"todos.date_day\", \"todos.time_hour\", \"todos.time_minute\", "
                            "\"todos.is_period\", \"todos.date_year2\", \"todos.date_month2\", "
                            "\"todos.date_day2\", IFNULL(length(\"todos.parent_index_id\"), 0) FROM (")
        + inner() + QStringLiteral(");");
    const int order = m_order;
    const bool top = m_top;
    // A task's other rows (its other tags) are the same item, except in the plain read.
    const bool onePerTask = m_shape != JoinedItems::plain;
    m_db->readWith<int>(sql, binds(), [&](Statement &st, const ColumnIndex &) {
        struct Candidate {
            ListOrderKeys keys;
            qint64 id;
        };
        const auto later = [](const Candidate &a, const Candidate &b) { return listOrderBefore(a.keys, b.keys); };
        // Per class, the best `limit` candidates so far, the worst on top of a heap.
        std::vector<std::vector<Candidate>> best(found.counts.size());
        // Every row's task and class, for the counts of distinct tasks.
        std::vector<std::pair<qint64, quint8>> rows;
        rows.reserve(size_t(st.resultSizeHint()));
        while (st.step()) {
            if (st.isNull(0))
                continue; // a row without a task: the items skip it, or the read fails on it
            Outline o;
            o.id = st.columnInt(0);
            o.complete = st.columnInt(1) != 0;
            o.dateYear = st.columnInt(4);
            o.dateMonth = st.columnInt(5);
            o.dateDay = st.columnInt(6);
            o.isPeriod = st.columnInt(9) != 0;
            o.dateYear2 = st.columnInt(10);
            o.dateMonth2 = st.columnInt(11);
            o.dateDay2 = st.columnInt(12);
            o.hasParent = st.columnInt(13) > 0;
            const int c = classOf(o);
            if (c < 0 || c >= classes)
                continue;
            rows.emplace_back(o.id, quint8(c));
            std::vector<Candidate> &heap = best[size_t(c)];
            const Candidate candidate{ListOrderKeys::of(o.complete, st.columnInt(2), st.columnInt(3), o.dateYear,
                                                        o.dateMonth, o.dateDay, st.columnInt(7), st.columnInt(8), o.id,
                                                        order, top),
                                      o.id};
            if (qsizetype(heap.size()) >= limit && (limit <= 0 || !later(candidate, heap.front())))
                continue;
            if (onePerTask && std::any_of(heap.cbegin(), heap.cend(), [&](const Candidate &k) { return k.id == o.id; }))
                continue;
            heap.push_back(candidate);
            std::push_heap(heap.begin(), heap.end(), later);
            if (qsizetype(heap.size()) > limit) {
                std::pop_heap(heap.begin(), heap.end(), later);
                heap.pop_back();
            }
        }
        st.setResultSizeHint(qsizetype(rows.size()));
        if (onePerTask) {
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end(),
                                   [](const auto &a, const auto &b) { return a.first == b.first; }),
                       rows.end());
        }
        for (const auto &row : rows)
            ++found.counts[row.second];
        for (size_t c = 0; c < best.size(); ++c) {
            std::sort_heap(best[c].begin(), best[c].end(), later);
            for (const Candidate &k : best[c])
                found.ids[c].append(k.id);
        }
        return 0;
    });
    return found;
}

QList<TodoWithCategory> SortedTodoQuery::readItems(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    const QSet<qint64> only(ids.cbegin(), ids.cend());
    // A long list of ids is picked out of the whole read.
    constexpr qsizetype kLongestList = 500;
    if (!m_db || only.size() > kLongestList)
        return read(&only);
    // The read's own rows, only those of the chosen tasks: SQLite looks them up by their row
    // ids instead of joining every task. Its joins keep their order (left joins are not
    // reordered), so a task's tags come in the order of the whole read. The list of ids has
    // one of a few lengths, the last id repeated, so that a few statements serve every read.
    qsizetype length = 16;
    while (length < only.size())
        length *= 2;
    QString sql = QStringLiteral("SELECT * FROM (") + inner() + QStringLiteral(") WHERE \"todos.id\" IN (?");
    sql += QStringLiteral(", ?").repeated(length - 1) + QStringLiteral(");");
    QList<SqlValue> binds = this->binds();
    for (qint64 id : only)
        binds << id;
    while (binds.size() < this->binds().size() + length)
        binds << binds.constLast();
    return m_db->readWith<QList<TodoWithCategory>>(sql, binds, [&](Statement &st, const ColumnIndex &index) {
        return readSorted(st, index, m_shape, m_order, m_top, &only);
    });
}

QList<TodoWithCategory> SortedTodoQuery::readAll()
{
    return read(nullptr);
}

QList<TodoWithCategory> SortedTodoQuery::read(const QSet<qint64> *only)
{
    if (!m_db)
        return {};
    return m_db->readWith<QList<TodoWithCategory>>(sql(), binds(), [&](Statement &st, const ColumnIndex &index) {
        // A read of chosen items leaves the statement's size hint the whole read's.
        const qsizetype hint = st.resultSizeHint();
        QList<TodoWithCategory> items = readSorted(st, index, m_shape, m_order, m_top, only);
        if (only)
            st.setResultSizeHint(hint);
        return items;
    });
}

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
                         " LEFT OUTER JOIN tags ON todo_tags.tag_index_id = tags.tag_index_id AND tags.sync_state > -1"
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
