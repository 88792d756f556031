#include "todo_with_category.h"

#include <QHash>
#include <cstdlib>

// Reads value as milliseconds and ignores its sign. A whole number of weeks is shown as weeks,
// otherwise as days. For the time kind, hours and minutes follow: 5,400,000 gives 提前1小时30分钟, and 0
// gives 准时. For the other kind, the remainder is shown as a clock time: 120,600,000 is 1 day and
// 9:30, giving 提前1天 (上午09:30).
QString TodoNotice::getTitle(TodoNoticeType kind, qint64 value)
{
    const qint64 v = std::llabs(value);
    const qint64 days = v / 86400000;
    const qint64 hours = v / 3600000;
    const qint64 minutes = v / 60000;
    const qint64 weeks = days % 7 == 0 ? days / 7 : 0;
    const QString weekText = weeks != 0 ? QString::number(weeks) + QStringLiteral("周") : QString();
    const QString dayText = weekText.isEmpty() && days != 0 ? QString::number(days) + QStringLiteral("天") : QString();
    if (kind == TodoNoticeType::time) {
        const qint64 h = hours % 24;
        const qint64 m = minutes % 60;
        const QString hourText = h != 0 ? QString::number(h) + QStringLiteral("小时") : QString();
        const QString minuteText = m != 0 ? QString::number(m) + QStringLiteral("分钟") : QString();
        return (minutes != 0 ? QStringLiteral("提前") : QStringLiteral("准时")) + weekText + dayText + hourText
            + minuteText;
    }
    const qint64 h = hours % 24;
    const qint64 m = minutes - hours * 60;
    // Hours 13 to 23 are shown minus 12, while hour 12 stays 12 and hour 0 stays 0. The morning or
    // afternoon label comes from h before this change.
    const qint64 shown = h <= 12 ? h : h - 12;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return (days != 0 ? QStringLiteral("提前") : QStringLiteral("当天")) + weekText + dayText + QStringLiteral(" (")
        + (h < 12 ? QStringLiteral("上午") : QStringLiteral("下午")) + two(shown) + QLatin1Char(':') + two(m)
        + QLatin1Char(')');
}

QList<SharedTodo> shareTodos(const QList<TodoWithCategory> &items)
{
    // One holder of the list for all: each pointer shares the holder's ownership and points
    // at an item inside it. The holder's list is const, so it never detaches and its items
    // stay where they are for as long as a pointer is alive.
    const auto holder = std::make_shared<const QList<TodoWithCategory>>(items);
    QList<SharedTodo> shared;
    shared.reserve(holder->size());
    for (const TodoWithCategory &item : *holder)
        shared.append(SharedTodo(holder, &item));
    return shared;
}

namespace db {

static QList<TodoWithCategory> group(std::vector<JoinedTodoRow> rows, bool velk)
{
    QList<TodoWithCategory> items;
    items.reserve(qsizetype(rows.size()));
    QHash<QString, qsizetype> byKey;
    for (auto &row : rows) {
        if (!row.todo) {
            if (velk)
                continue;
            throw DbError(QStringLiteral("a joined row holds no task"));
        }
        const auto it = byKey.constFind(row.todo->todoIndexId);
        if (it == byKey.cend()) {
            QList<Tag> tags;
            if (row.tag)
                tags.append(*row.tag);
            byKey.insert(row.todo->todoIndexId, items.size());
            items.append(TodoWithCategory{std::move(*row.todo), std::move(row.category), std::move(tags),
                                          velk ? std::move(row.velk) : std::nullopt});
        } else if (row.tag) {
            items[*it].tags->append(*row.tag);
        }
    }
    return items;
}

QList<TodoWithCategory> groupByTag(std::vector<JoinedTodoRow> rows)
{
    return group(std::move(rows), false);
}

QList<TodoWithCategory> groupVelkByTag(std::vector<JoinedTodoRow> rows)
{
    return group(std::move(rows), true);
}

// One item per row, with tags and velk left unset rather than set to an empty list.
QList<TodoWithCategory> plainItems(std::vector<JoinedTodoRow> rows)
{
    QList<TodoWithCategory> items;
    items.reserve(qsizetype(rows.size()));
    for (auto &row : rows) {
        if (!row.todo)
            throw DbError(QStringLiteral("a joined row holds no task"));
        items.append(TodoWithCategory{std::move(*row.todo), std::move(row.category), std::nullopt, std::nullopt});
    }
    return items;
}

} // namespace db
