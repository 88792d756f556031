// Times the task tab in date mode 0 ("全部") with 10,000 tasks (dates spread over every
// group, some completed, some periods, sub-tasks): from the delivered items to the end of
// the page's first paint, the grouping, the rows and the headers included. Against it, in
// the same run: a bare QListView over a QStringListModel of the titles.
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_page.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTasks = 10000;

// Inserts kTasks tasks with dates around a fixed day. Tasks with i % 5 != 4 get a date offset by
// (i % 40) - 10 days, from 10 days before to 29 days after; e.g. i = 3 is 7 days before. Dated
// tasks with i % 9 == 0 become periods ending three days after their start. Every task gets
// complete, completeTime, hasSubTodos and expanded false.
void fill(DatabaseProvider &db)
{
    QList<TodosCompanion> todos;
    const QDate today(2024, 3, 1);
    for (int i = 0; i < kTasks; ++i) {
        TodosCompanion c;
        c.todoIndexId = QStringLiteral("bench-%1").arg(i);
        // Each task with i % 20 == 1 is the child of the task just before it, which is marked
        // hasSubTodos.
        c.parentIndexId = (i % 20 == 1) ? QStringLiteral("bench-%1").arg(i - 1) : QString();
        c.groupIndexId = c.todoIndexId;
        c.categoryIndexId = QString();
        c.title = (i % 7 == 0) ? QStringLiteral("第%1项：一个相当长的标题，足以在八百像素宽的行里折成两行，还要再长一点").arg(i)
                               : QStringLiteral("Task number %1").arg(i);
        if (i % 3 == 0)
            c.content = QStringLiteral("Notes for task %1").arg(i);
        if (i % 5 != 4) {
            // today is the same day main pins the clock to, so each task's offset from "now" is
            // the same in every run.
            const QDate d = today.addDays((i % 40) - 10);
            c.dateYear = d.year();
            c.dateMonth = d.month();
            c.dateDay = d.day();
            if (i % 9 == 0) {
                const QDate e = d.addDays(3);
                c.isPeriod = true;
                c.dateYear2 = e.year();
                c.dateMonth2 = e.month();
                c.dateDay2 = e.day();
            }
        }
        c.complete = (i % 11 == 0);
        c.completeTime = c.complete.value_or(false) ? qint64(1000 + i) : 0;
        c.hasSubTodos = (i % 20 == 0);
        c.expanded = false;
        todos.append(c);
    }
    db.todosDao().insertAllTodo(todos);
}

// Repaints the page and then its list viewport synchronously between event passes, so both paints
// fall inside the caller's timer.
void settleAndPaint(QWidget *w, QAbstractItemView *view)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    w->repaint();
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
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)); });
    QTemporaryDir dir;
    DatabaseProvider db(dir.path() + QStringLiteral("/db.sqlite"));
    DatabaseProvider::setCurrentForTesting(&db);
    fill(db);
    // The date mode is set before the items are read and before any page is built.
    db.setSelectedDateMode(0);

    QList<TodoWithCategory> items;
    {
        auto stream = db.watchTodosByDateMode(1, true, -1);
        bool got = false;
        stream->listen(&app, [&](const QList<TodoWithCategory> &list) {
            items = list;
            got = true;
        });
        while (!got)
            QCoreApplication::processEvents();
    }
    QStringList titles;
    for (const auto &i : items)
        titles << i.todo.title;

    constexpr int kRounds = 5;
    QList<double> page, bare;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        {
            TodoPage p;
            p.resize(800, 900);
            p.show();
            // Waits for the page's own first delivery, then empties it and paints. The timed
            // setItems(items) therefore starts from an already painted empty page rather than from
            // the page's initial load.
            while (!p.hasDelivered())
                QCoreApplication::processEvents();
            p.setItems({});
            settleAndPaint(&p, p.listView());
            t.start();
            p.setItems(items);
            settleAndPaint(&p, p.listView());
            page << ms(t);
        }
        {
            QListView view;
            QStringListModel model;
            view.setModel(&model);
            view.resize(800, 900);
            view.show();
            QCoreApplication::processEvents();
            t.restart();
            // Same titles in the same order as the items given to the page.
            model.setStringList(titles);
            settleAndPaint(&view, &view);
            bare << ms(t);
        }
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double p = median(page), b = median(bare);
    DatabaseProvider::setCurrentForTesting(nullptr);
    std::printf("%d tasks in date mode 0, 800x900\n", int(items.size()));
    std::printf("items to first paint:   task page %8.1f ms   bare list %8.1f ms   ratio %.2f\n", p, b, p / b);
    std::printf("(medians of %d rounds)\n", kRounds);
    return 0;
}
