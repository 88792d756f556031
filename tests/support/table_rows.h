#pragma once
// Every stored row of some tables, as text ("table|cell|cell|..."), in the order of their ids:
// what a test compares before and after a write that must change nothing.
#include "db/app_database.h"

#include <QStringList>
#include <initializer_list>

inline QStringList tableRows(db::AppDatabase &database, std::initializer_list<const char *> tables)
{
    QStringList out;
    for (const char *table : tables)
        out += database.readWith<QStringList>(
            QStringLiteral("SELECT * FROM ") + QLatin1String(table) + QStringLiteral(" ORDER BY id;"), {},
            [table](db::Statement &st, const db::ColumnIndex &) {
                QStringList rows;
                while (st.step()) {
                    QStringList cells{QLatin1String(table)};
                    for (int i = 0; i < st.columnCount(); ++i)
                        cells << db::sqlValueText(st.columnValue(i));
                    rows << cells.join(QLatin1Char('|'));
                }
                return rows;
            });
    return out;
}
