// Times the task list with 10,000 inbox tasks (notes, tags, dates, folded sub-tasks on
// some) in an 800x900 view: the items handed to the model until the first paint is done,
// and the paint after each of 20 page-down steps. The same is timed for a bare QListView
// over a QStringListModel of the titles, in the same run.
#include "db/rows.h"
#include "provider/database_provider.h"
#include "ui/todo/todo_list_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTasks = 10000;
constexpr int kSteps = 20;

// Inserts four tags, then kTasks top-level tasks, a sub-task for every tenth one, and tag links.
// Example: i = 0 is a multiple of 7, 3, 2, 4, 11 and 10. It gets the long title, notes, a date
// with time 9:30, completion and a sub-task "bench-sub-0". Example: i = 5 has i % 4 == 1, so it
// gets 1 + 5 % 3 = 3 links.
void fill(DatabaseProvider &db)
{
    QList<TagsCompanion> tags;
    const QStringList tagTitles{QStringLiteral("工作"), QStringLiteral("学习"), QStringLiteral("生活"),
                                QStringLiteral("a-much-longer-tag-title")};
    for (const QString &title : tagTitles) {
        TagsCompanion t;
        t.tagIndexId = QStringLiteral("tag-") + title;
        t.title = title;
        t.color = QString();
        tags.append(t);
    }
    db.tagsDao().insertAllTags(tags);

    QList<TodosCompanion> todos;
    QList<TodoTagsCompanion> links;
    for (int i = 0; i < kTasks; ++i) {
        TodosCompanion c;
        c.todoIndexId = QStringLiteral("bench-%1").arg(i);
        c.parentIndexId = QString();
        c.groupIndexId = c.todoIndexId;
        c.categoryIndexId = QString();
        c.title = (i % 7 == 0) ? QStringLiteral("第%1项：一个相当长的标题，足以在八百像素宽的行里折成两行，"
                                               "还要再长一点，看看省略号落在哪里").arg(i)
                               : QStringLiteral("Task number %1").arg(i);
        if (i % 3 == 0)
            c.content = QStringLiteral("Notes for task %1, a line or two of text to show below the title.").arg(i);
        if (i % 2 == 0) {
            c.dateYear = 2024;
            c.dateMonth = 5 + (i % 6);
            c.dateDay = 1 + (i % 28);
            // Dated tasks with i % 4 == 2, e.g. i = 2, get a date but -1 for both hour and minute.
            c.timeHour = (i % 4 == 0) ? 9 : -1;
            c.timeMinute = (i % 4 == 0) ? 30 : -1;
        }
        c.importantLevel = i % 3;
        c.complete = (i % 11 == 0);
        // completeTime is 1000 + i only for completed tasks and 0 for all others.
        c.completeTime = c.complete.value_or(false) ? qint64(1000 + i) : 0;
        if (i % 10 == 0) {
            c.hasSubTodos = true;
            c.expanded = false;
            TodosCompanion s;
            s.todoIndexId = QStringLiteral("bench-sub-%1").arg(i);
            s.parentIndexId = c.todoIndexId.value();
            s.groupIndexId = s.todoIndexId;
            s.categoryIndexId = QString();
            s.title = QStringLiteral("Sub-task of %1").arg(i);
            todos.append(s);
        }
        todos.append(c);
        if (i % 4 == 1) {
            // k runs from 0 to at most 2, so links use only the first three tags;
            // "a-much-longer-tag-title" is never linked.
            for (int k = 0; k < 1 + i % 3; ++k) {
                TodoTagsCompanion l;
                l.todoTagsIndexId = QStringLiteral("link-%1-%2").arg(i).arg(k);
                l.todoIndexId = c.todoIndexId.value();
                l.tagIndexId = QStringLiteral("tag-") + tagTitles.at(k);
                links.append(l);
            }
        }
    }
    db.todosDao().insertAllTodo(todos);
    db.todoTagsDao().insertAllTodoTags(links);
}

// Lets the delayed layouts run, then paints the viewport at once.
void settleAndPaint(QAbstractItemView *view)
{
    // Two event passes let deferred layout work run, then a synchronous repaint of the viewport,
    // then one more pass. The callers read their timers after this returns, so the paint is inside
    // every measurement.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    QCoreApplication::processEvents();
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    DatabaseProvider db(dir.path() + QStringLiteral("/db.sqlite"));
    DatabaseProvider::setCurrentForTesting(&db);
    fill(db);

    // The items as the list page receives them.
    QList<TodoWithCategory> items;
    {
        // The read lives only inside this block. Once its first delivery is copied into items it
        // is destroyed, so the timed views below receive only this fixed copy.
        auto stream = db.watchTodos(1, true, true);
        bool got = false;
        stream->listen(&app, [&](const QList<TodoWithCategory> &list) {
            items = list;
            got = true;
        });
        while (!got)
            QCoreApplication::processEvents();
    }
    // Titles are taken in the same order as items, so both views show the same rows in the same
    // order.
    QStringList titles;
    for (const auto &i : items)
        titles << i.todo.title;

    // Each measurement runs kRounds times, alternating, with fresh views; the medians count
    // (the machine is shared, single runs are noisy).
    constexpr int kRounds = 5;
    QList<double> rowsFirst, rowsStep, bareFirst, bareStep;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        {
            TodoListView view(TodoListModel::RowStyle::List);
            view.resize(800, 900);
            view.show();
            QCoreApplication::processEvents();
            t.start();
            // The timer starts only after the empty view is shown and idle. Items-to-first-paint
            // therefore covers setTodos, layout and the paint, not window creation.
            view.todoModel()->setTodos(items);
            settleAndPaint(&view);
            rowsFirst << ms(t);
            view.setFocus();
            // Row 0 is made current so each PageDown moves on from there. The stored value is the
            // average step: e.g. 40 ms over kSteps = 20 gives 2 ms.
            view.setCurrentIndex(view.todoModel()->index(0));
            double steps = 0;
            for (int i = 0; i < kSteps; ++i) {
                t.restart();
                QTest::keyClick(&view, Qt::Key_PageDown);
                settleAndPaint(&view);
                steps += ms(t);
            }
            rowsStep << steps / kSteps;
        }
        {
            // The bare view gets the same size, the same timing points and the same key presses,
            // over plain title strings.
            QListView view;
            QStringListModel model;
            view.setModel(&model);
            view.resize(800, 900);
            view.show();
            QCoreApplication::processEvents();
            t.restart();
            model.setStringList(titles);
            settleAndPaint(&view);
            bareFirst << ms(t);
            view.setFocus();
            view.setCurrentIndex(model.index(0));
            double steps = 0;
            for (int i = 0; i < kSteps; ++i) {
                t.restart();
                QTest::keyClick(&view, Qt::Key_PageDown);
                settleAndPaint(&view);
                steps += ms(t);
            }
            bareStep << steps / kSteps;
        }
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double rows = median(rowsFirst), bare = median(bareFirst);
    const double rowsSteps = median(rowsStep), bareSteps = median(bareStep);
    // The current provider is cleared before printing; db itself lives until main returns.
    DatabaseProvider::setCurrentForTesting(nullptr);

    std::printf("%d inbox tasks, 800x900\n", int(items.size()));
    std::printf("items to first paint:   task rows %8.1f ms   bare list %8.1f ms   ratio %.2f\n", rows, bare,
                rows / bare);
    std::printf("paint per page-down:    task rows %8.2f ms   bare list %8.2f ms   ratio %.2f\n", rowsSteps,
                bareSteps, rowsSteps / bareSteps);
    // Also prints the first entry of each unsorted sample list, i.e. the first round's value, next
    // to the medians.
    std::printf("(medians of %d rounds; first, cold round: task rows %.1f ms, bare list %.1f ms)\n", kRounds,
                rowsFirst.first(), bareFirst.first());
    return 0;
}
