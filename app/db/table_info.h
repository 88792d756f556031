#pragma once
// Descriptions of the database's tables: columns with their SQL definitions, the
// integrity check before every insert and whole-row replace, and the statements built
// from them (creation, removal, inserts by present columns, whole-row replace).
#include "sqlite.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace db {

// Values to write, by column position in the table, in column order.
using ColumnValues = std::vector<std::pair<int, SqlValue>>;

struct ColumnInfo {
    enum class Type { Integer, Text };
    QString name;      // SQL column name
    QString checkName; // the row field's name, used in the integrity check's failures
    Type type = Type::Integer;
    bool nullable = false;          // NULL allowed on the system's side
    QString builtinConstraint;      // primary key clause or CHECK
    QString customConstraint;       // UNIQUE of the keys, REFERENCES ...; replaces NOT NULL / DEFAULT in SQL
    std::optional<QString> defaultLiteral;
    bool titleLengthCheck = false;  // 1 to 50 UTF-16 code units
    bool systemDefault = false;     // key columns: no SQL default, but never required on our side

    QString quotedName() const;
    QString definition() const; // name, type and the rest, as in the creation statement
    bool required() const;      // must be present on insert
};

class TableInfo {
public:
    TableInfo(QString name, QList<ColumnInfo> columns);

    const QString &name() const { return m_name; }
    const QList<ColumnInfo> &columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int indexOf(const QString &column) const { return m_index.value(column, -1); }

    QString createSql() const;
    QString dropSql() const;

    // The failures of the integrity check, each "checkName: message", in column order.
    QStringList check(const ColumnValues &values) const;
    // Throws InvalidDataError naming every failure when the check fails.
    void validate(const ColumnValues &values) const;

    // INSERT [OR IGNORE] of the given columns (cached per set of columns).
    const QString &insertSql(const ColumnValues &values, bool orIgnore) const;
    // UPDATE of every column but id WHERE id = ?; binds columns 2..n then the id.
    const QString &replaceSql() const;
    // "t.c AS "t.c", ..." for a joined select, and "c1, c2" for a plain one.
    QString joinedColumns() const;
    QString plainColumns() const;

private:
    QString m_name;
    QList<ColumnInfo> m_columns;
    QHash<QString, int> m_index;
    mutable QHash<quint64, QString> m_insertCache[2];
    mutable QString m_replaceSql;
};

// The eleven tables, in creation order.
const TableInfo &todosTable();
const TableInfo &categoriesTable();
const TableInfo &cMemberTable();
const TableInfo &semesterTable();
const TableInfo &serialTable();
const TableInfo &subjectTable();
const TableInfo &noticesTable();
const TableInfo &tagsTable();
const TableInfo &todoTagsTable();
const TableInfo &velksTable();
const TableInfo &tomatoesTable();
QList<const TableInfo *> allTables();

} // namespace db
