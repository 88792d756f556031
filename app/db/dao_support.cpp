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

namespace {
// Whether a table's part of a joined row is there: readPart's test without the read.
bool hasPart(const Statement &st, const std::vector<int> &pos)
{
    if (pos.empty() || pos[0] < 0)
        return false;
    for (int p : pos)
        if (p >= 0 && !st.isNull(p))
            return true;
    return false;
}

// The column positions of the four tables of a joined task read.
struct JoinedPositions {
    explicit JoinedPositions(const ColumnIndex &index)
        : todo(Todo::columnPositions(index, QStringLiteral("todos."))),
          category(Category::columnPositions(index, QStringLiteral("categories."))),
          tag(Tag::columnPositions(index, QStringLiteral("tags."))),
          velk(Velk::columnPositions(index, QStringLiteral("velks.")))
    {
    }
    std::vector<int> todo, category, tag, velk;
};
} // namespace

// readPart for a list or tag row, read once per read: within one read the same id is the
// same stored row, so its later rows are copies of the first (sharing its texts).
template <class Row>
std::optional<Row> readSharedPart(const Statement &st, const std::vector<int> &pos, QHash<qint64, Row> &seen)
{
    static_assert(std::is_same_v<decltype(Row::id), qint64>, "the first column is the row's id");
    qint64 id = 0;
    if (pos.empty() || pos[0] < 0 || !st.integerAt(pos[0], &id))
        return readPart<Row>(st, pos);
    if (const auto it = seen.constFind(id); it != seen.cend())
        return *it;
    Row row = Row::read(st, pos);
    seen.insert(id, row);
    return row;
}

std::vector<JoinedTodoRow> readJoinedRows(Statement &st, const ColumnIndex &index)
{
    std::vector<JoinedTodoRow> rows;
    const JoinedPositions pos(index);
    while (st.step()) {
        JoinedTodoRow r;
        r.todo = readPart<Todo>(st, pos.todo);
        r.category = readPart<Category>(st, pos.category);
        r.tag = readPart<Tag>(st, pos.tag);
        r.velk = readPart<Velk>(st, pos.velk);
        rows.push_back(std::move(r));
    }
    return rows;
}

QList<TodoWithCategory> readJoinedItems(Statement &st, const ColumnIndex &index, JoinedItems shape,
                                        const std::function<void(const Todo &)> &added, const QSet<qint64> *only)
{
    const JoinedPositions pos(index);
    const bool velk = shape == JoinedItems::velkGroupedByTag;
    QList<TodoWithCategory> items;
    const qsizetype hint = st.resultSizeHint();
    items.reserve(hint);
    // A task's item by its row id: unique, as its key is, and read without making a text.
    QHash<qint64, qsizetype> byId;
    QHash<qint64, Category> categories;
    QHash<qint64, Tag> tags;
    // A row without a task fails the read, but only after every row was read, so that an
    // unreadable row reports its own error first, as when all rows are read up front.
    bool rowWithoutTask = false;
    while (st.step()) {
        if (!hasPart(st, pos.todo)) {
            (void)readSharedPart(st, pos.category, categories);
            (void)readSharedPart(st, pos.tag, tags);
            (void)readPart<Velk>(st, pos.velk);
            if (!velk)
                rowWithoutTask = true;
            continue;
        }
        if (only && !only->contains(readField<qint64>(st, pos.todo[0], "id")))
            continue;
        if (shape == JoinedItems::plain) {
            Todo todo = Todo::read(st, pos.todo);
            std::optional<Category> category = readSharedPart(st, pos.category, categories);
            (void)readSharedPart(st, pos.tag, tags);
            (void)readPart<Velk>(st, pos.velk);
            items.emplaceBack(std::move(todo), std::move(category), std::nullopt, std::nullopt);
            if (added)
                added(items.constLast().todo);
            continue;
        }
        const qint64 id = readField<qint64>(st, pos.todo[0], "id");
        const auto it = byId.constFind(id);
        if (it == byId.cend()) {
            Todo todo = Todo::read(st, pos.todo);
            std::optional<Category> category = readSharedPart(st, pos.category, categories);
            std::optional<Tag> tag = readSharedPart(st, pos.tag, tags);
            std::optional<Velk> velkRow = readPart<Velk>(st, pos.velk);
            QList<Tag> itemTags;
            if (tag)
                itemTags.append(std::move(*tag));
            byId.insert(id, items.size());
            items.emplaceBack(std::move(todo), std::move(category), std::move(itemTags),
                              velk ? std::move(velkRow) : std::nullopt);
            if (added)
                added(items.constLast().todo);
        } else {
            // The task's row is the same and its list is joined by the task's own column: this
            // row's task and list parts are those of the item's first row.
            std::optional<Tag> tag = readSharedPart(st, pos.tag, tags);
            (void)readPart<Velk>(st, pos.velk);
            if (tag)
                items[*it].tags->append(std::move(*tag));
        }
    }
    if (rowWithoutTask)
        throw DbError(QStringLiteral("a joined row holds no task"));
    st.setResultSizeHint(items.size());
    if (hint > items.size() + items.size() / 2)
        items.squeeze(); // much smaller than the one before: give back the reserved room
    return items;
}

Stream<TodoWithCategory> watchJoined(AppDatabase &db, const QString &sql, QList<SqlValue> binds,
                                     QSet<QString> tables, JoinedItems shape)
{
    return makeStream<TodoWithCategory>(&db, sql, std::move(binds), std::move(tables),
                                        [shape](Statement &st, const ColumnIndex &index) {
                                            return readJoinedItems(st, index, shape);
                                        });
}

} // namespace db
