#include "dao_support.h"

namespace db {

QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString JoinedColumns::selectList() const
{
    QString s = todosTable().joinedColumns();
    if (category)
        s += QStringLiteral(", ") + categoriesTable().joinedColumns();
    if (tag)
        s += QStringLiteral(", ") + tagsTable().joinedColumns();
    if (velk)
        s += QStringLiteral(", ") + velksTable().joinedColumns();
    return s;
}

namespace {
// A table's row of a joined result: none when the table was not selected or when every
// one of its columns is NULL (an outer join without a match).
template <class Row> std::optional<Row> readPart(const Statement &st, const std::vector<int> &pos)
{
    if (pos.empty() || pos[0] < 0)
        return std::nullopt;
    bool any = false;
    for (int p : pos) {
        if (p >= 0 && !st.isNull(p)) {
            any = true;
            break;
        }
    }
    if (!any)
        return std::nullopt;
    return Row::read(st, pos);
}
} // namespace

std::vector<JoinedTodoRow> readJoinedRows(Statement &st, const ColumnIndex &index)
{
    std::vector<JoinedTodoRow> rows;
    const auto todoPos = Todo::columnPositions(index, QStringLiteral("todos."));
    const auto catPos = Category::columnPositions(index, QStringLiteral("categories."));
    const auto tagPos = Tag::columnPositions(index, QStringLiteral("tags."));
    const auto velkPos = Velk::columnPositions(index, QStringLiteral("velks."));
    while (st.step()) {
        JoinedTodoRow r;
        r.todo = readPart<Todo>(st, todoPos);
        r.category = readPart<Category>(st, catPos);
        r.tag = readPart<Tag>(st, tagPos);
        r.velk = readPart<Velk>(st, velkPos);
        rows.push_back(std::move(r));
    }
    return rows;
}

Stream<TodoWithCategory> watchJoined(AppDatabase &db, const QString &sql, QList<SqlValue> binds,
                                     QSet<QString> tables,
                                     QList<TodoWithCategory> (*transform)(std::vector<JoinedTodoRow> ))
{
    return makeStream<TodoWithCategory>(&db, sql, std::move(binds), std::move(tables),
                                        [transform](Statement &st, const ColumnIndex &index) {
                                            return transform(readJoinedRows(st, index));
                                        });
}

} // namespace db
