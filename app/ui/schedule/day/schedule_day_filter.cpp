#include "schedule_day_filter.h"

#include "provider/database_provider.h"
#include "utils/festival_util.h"
#include "utils/my_time_util.h"

#include <QList>
#include <QSet>

bool ScheduleDayFilter::fallsOn(const Todo &todo, const QDate &day)
{
    if (todo.repeatMode <= 0 && FestivalUtil::isInRangeDay(day, todo))
        return true;
    return FestivalUtil::isRepeatDay(day, todo);
}

bool ScheduleDayFilter::ifShowTodo(const Todo &todo, const QDate &day, const Lookup &lookup)
{
    // The day test first: it reads nothing, the ancestor walk reads the database.
    return fallsOn(todo, day) && ifNeedShow(todo, day, lookup);
}

bool ScheduleDayFilter::ifNeedShow(const Todo &todo, const QDate &day, const Lookup &lookup)
{
    if (todo.parentIndexId.isEmpty())
        return true;
    // The ancestors, nearest first, up to a missing parent or a task met before.
    QList<Todo> ancestors;
    QSet<QString> seen{todo.todoIndexId};
    QString next = todo.parentIndexId;
    while (!next.isEmpty()) {
        if (seen.contains(next)) {
            // Back at the task itself: it sits on a loop and nothing above it is its top.
            if (next == todo.todoIndexId)
                return true;
            break;
        }
        seen.insert(next);
        const std::optional<Todo> parent = lookup ? lookup(next) : std::nullopt;
        if (!parent)
            break;
        ancestors.append(*parent);
        next = parent->parentIndexId;
    }
    for (const Todo &a : ancestors) {
        if (FestivalUtil::isInRangeDay(day, a))
            return false;
        if (a.repeatMode > 0 && FestivalUtil::isRepeatDay(day, a))
            return false;
    }
    return true;
}

bool ScheduleDayFilter::canComplete(const Todo &todo, const QDate &day)
{
    if (todo.repeatMode <= 0)
        return true;
    return MyTimeUtil::toDate(int(todo.dateYear), int(todo.dateMonth), int(todo.dateDay)) == day;
}

ScheduleDayFilter::Lookup ScheduleDayFilter::databaseLookup()
{
    return [](const QString &todoIndexId) -> std::optional<Todo> {
        const auto found = DatabaseProvider::current().getTodoWithCategoryFromTodoIndexId(todoIndexId);
        if (!found)
            return std::nullopt;
        return found->todo;
    };
}
