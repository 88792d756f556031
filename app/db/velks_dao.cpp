/*
 * Reads and writes the velks table through the database held in m_db, and builds the planner
 * board's live joined query. watchTodosInVelkOrdered builds its WHERE text and its bound values
 * side by side, so each placeholder meets its value in order. It then passes both, with the five
 * joined table names, to watchJoined along with the grouping step JoinedItems::velkGroupedByTag.
 * The other methods are thin wrappers over select and write helpers. The board query and
 * getVelkListFromType keep only rows whose sync_state is above -1.
 */
#include "velks_dao.h"

#include "utils/my_time_util.h"

using namespace db;

namespace {
qint64 periodStartSecs(int type)
{
    // Milliseconds become whole seconds by integer division, so 1700000000123 ms gives 1700000000.
    return MyTimeUtil::getStartTime(type).toMSecsSinceEpoch() / 1000;
}
} // namespace

Stream<TodoWithCategory> VelksDao::watchTodosInVelkOrdered(int type, bool earlier)
{
    QList<SqlValue> binds;
    QString cond;
    // Here type is not used: each of the five types is held to its own period start, so a velk
    // counts as earlier when it started before the current period of its type. The ten values go
    // in pairs, type then start.
    if (earlier) {
        QStringList parts;
        for (int t = 1; t <= 5; ++t) {
            parts << QStringLiteral("(velks.velk_type = ? AND velks.start_date < ?)");
            binds << qint64(t) << periodStartSecs(t);
        }
        cond = QLatin1Char('(') + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    } else {
        const qint64 start = periodStartSecs(type); // fails for a type outside 1..5
        QStringList parts;
        if (type > 0) {
            parts << QStringLiteral("velks.velk_type = ?");
            binds << qint64(type);
        }
        parts << QStringLiteral("velks.start_date >= ?");
        binds << start;
        cond = parts.join(QStringLiteral(" AND "));
    }
    JoinedColumns cols{true, true, true};
    const QString sql = QStringLiteral("SELECT ") + cols.selectList()
        + QStringLiteral(" FROM velks"
                         " LEFT OUTER JOIN todos ON todos.todo_index_id = velks.todo_index_id AND todos.sync_state > -1"
                         " LEFT OUTER JOIN categories ON categories.category_index_id = todos.category_index_id"
                         " AND categories.sync_state > -1"
                         " LEFT OUTER JOIN todo_tags ON todo_tags.todo_index_id = todos.todo_index_id"
                         " AND todo_tags.sync_state > -1"
                         " LEFT OUTER JOIN tags ON tags.tag_index_id = todo_tags.tag_index_id AND tags.sync_state > -1"
                         " WHERE ")
        + cond
        + QStringLiteral(" AND velks.sync_state > -1"
                         " ORDER BY todos.complete ASC, todos.important_level DESC, todos.id DESC;");
    return watchJoined(m_db, sql, binds,
                       {QStringLiteral("velks"), QStringLiteral("todos"), QStringLiteral("categories"),
                        QStringLiteral("todo_tags"), QStringLiteral("tags")},
                       JoinedItems::velkGroupedByTag);
}

QList<Velk> VelksDao::getVelkListFromType(int type)
{
    const qint64 start = periodStartSecs(type);
    return m_db.select<Velk>(
        QStringLiteral("SELECT * FROM velks WHERE sync_state > -1 AND velk_type = ? AND start_date >= ?;"),
        {qint64(type), start});
}

// Unlike the type query, the lookups by index id return rows of any sync_state, deleted ones
// included.
QList<Velk> VelksDao::getAllVelksWithTodoIndexId(const QString &todoIndexId)
{
    return m_db.select<Velk>(QStringLiteral("SELECT * FROM velks WHERE todo_index_id = ?;"), {todoIndexId});
}

QList<Velk> VelksDao::getAllVelksWithIndexId(const QString &velkIndexId)
{
    return m_db.select<Velk>(QStringLiteral("SELECT * FROM velks WHERE velk_index_id = ?;"), {velkIndexId});
}

QList<Velk> VelksDao::getAllVelksWithVelkIndexId(const QString &velkIndexId)
{
    return getAllVelksWithIndexId(velkIndexId);
}

QList<Velk> VelksDao::getAllVelksWithState(int state)
{
    return m_db.select<Velk>(QStringLiteral("SELECT * FROM velks WHERE sync_state = ?;"), {qint64(state)});
}

void VelksDao::insertVelk(const VelksCompanion &c)
{
    insertOrIgnore(m_db, c);
}

void VelksDao::insertAllVelk(const QList<VelksCompanion> &list)
{
    insertAllOrIgnore(m_db, list);
}

bool VelksDao::updateVelk(const Velk &row)
{
    return replaceRow(m_db, row);
}

void VelksDao::deleteVelk(const Velk &row)
{
    deleteRow(m_db, row);
}

void VelksDao::deleteVelkWithIndexId(const QString &velkIndexId)
{
    m_db.write(velksTable(), QStringLiteral("DELETE FROM velks WHERE velk_index_id = ?;"), {velkIndexId});
}

void VelksDao::deleteAllVelk()
{
    deleteAll(m_db, velksTable());
}
