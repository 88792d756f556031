#pragma once
// Shared pieces of the data-access objects: single and batch inserts, replace, delete of a
// row, list conditions and the reading of joined task rows.
#include "app_database.h"
#include "live_query.h"
#include "rows.h"
#include "todo_with_category.h"

namespace db {

// "(?, ?, ?)" for n values.
QString placeholders(qsizetype n);
template <class T> QList<SqlValue> toBinds(const QList<T> &values)
{
    QList<SqlValue> out;
    out.reserve(values.size());
    for (const auto &v : values)
        out.append(Codec<T>::write(v));
    return out;
}

template <class Companion> qint64 insertOrIgnore(AppDatabase &db, const Companion &c)
{
    return db.insert(Companion::table(), c.toColumns(), true);
}

template <class Companion> void insertAllOrIgnore(AppDatabase &db, const QList<Companion> &list)
{
    db.batch([&] {
        for (const auto &c : list)
            db.insert(Companion::table(), c.toColumns(), true);
    });
}

template <class Row> bool replaceRow(AppDatabase &db, const Row &row)
{
    return db.replace(Row::table(), row.toColumns());
}

template <class Row> qint64 deleteRow(AppDatabase &db, const Row &row)
{
    const TableInfo &t = Row::table();
    return db.write(t, QStringLiteral("DELETE FROM ") + t.name() + QStringLiteral(" WHERE id = ?;"), {row.id});
}

inline qint64 deleteAll(AppDatabase &db, const TableInfo &t)
{
    return db.write(t, QStringLiteral("DELETE FROM ") + t.name() + QLatin1Char(';'));
}

// Which tables' columns a joined task read selects (named "table.column").
struct JoinedColumns {
    bool category = false;
    bool tag = false;
    bool velk = false;
    QString selectList() const; // todos first, then the others in this order
};

// Reads every row of a joined task read.
std::vector<JoinedTodoRow> readJoinedRows(Statement &st, const ColumnIndex &index);

// The items a joined task read delivers: groupByTag, groupVelkByTag or plainItems of its rows.
enum class JoinedItems { groupedByTag, velkGroupedByTag, plain };

// The items of a joined task read, built while the rows are stepped: the same items, in the
// same order, and the same errors as the matching function of todo_with_category.h applied
// to readJoinedRows, without holding every row first. A task's later rows (its other tags)
// repeat the task and list of its first row, so only their tag (and Velk) parts are read.
// `added`, when given, sees each new item's task as soon as it is read, in the items' order.
// With `only`, the items of the tasks with other row ids are left out (their rows are
// stepped, not read).
QList<TodoWithCategory> readJoinedItems(Statement &st, const ColumnIndex &index, JoinedItems shape,
                                        const std::function<void(const Todo &)> &added = {},
                                        const QSet<qint64> *only = nullptr);

// A live joined task read whose rows are turned into items of the given shape.
Stream<TodoWithCategory> watchJoined(AppDatabase &db, const QString &sql, QList<SqlValue> binds,
                                     QSet<QString> tables, JoinedItems shape);

// A live plain read of one table.
template <class Row> Stream<Row> watchRows(AppDatabase &db, const QString &sql, QList<SqlValue> binds)
{
    return makeStream<Row>(&db, sql, std::move(binds), QSet<QString>{Row::table().name()},
                           [](Statement &st, const ColumnIndex &index) {
                               QList<Row> out;
                               std::vector<int> pos;
                               bool first = true;
                               while (st.step()) {
                                   if (first) {
                                       pos = Row::columnPositions(index);
                                       first = false;
                                   }
                                   out.append(Row::read(st, pos));
                               }
                               return out;
                           });
}

} // namespace db
