// Times the Velk board with 2,000 overdue entries (tagged tasks, two of them open) in an
// 800x900 window: from creating the board until its first paint, and from completing one
// of the open tasks until the overdue block has its new list and is painted again. The
// baseline, in the same run, is the same join read by a raw prepared statement (sqlite3)
// into a bare QListView of the 2,000 titles, and the same completion as a raw UPDATE
// followed by that read and paint.
#include "db/rows.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "ui/velk/velk_block_widget.h"
#include "ui/velk/velk_page.h"
#include "utils/clock.h"
#include "utils/my_time_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kEntries = 2000;
constexpr int kRounds = 5;

// No network: the uploads that the writes start wait for a connection.
class Offline : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

// Fixed current time. It is used both by the pinned clock and by fill for the entries' start
// dates.
const QDateTime kNow(QDate(2025, 6, 18), QTime(10, 0));

// Inserts three tags, then one task, one or two tag links and one velk of type 1 per entry. Task i
// gets 1 + i % 2 links on tags (i + k) % 3; e.g. i = 1 links tags 1 and 2. Start dates are one day
// apart, beginning kEntries + 1 days before kNow, so i = 1999 starts two days before kNow.
void fill(DatabaseProvider &db)
{
    const QStringList tagTitles{QStringLiteral("工作"), QStringLiteral("学习"), QStringLiteral("生活")};
    QList<TagsCompanion> tags;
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
    QList<VelksCompanion> velks;
    const QDate first = kNow.date().addDays(-kEntries - 1);
    for (int i = 0; i < kEntries; ++i) {
        TodosCompanion c;
        c.todoIndexId = QStringLiteral("velk-task-%1").arg(i);
        c.parentIndexId = QString();
        c.groupIndexId = c.todoIndexId;
        c.categoryIndexId = QString();
        c.title = (i % 5 == 0) ? QStringLiteral("第%1天最重要的事：一个相当长的标题，足以在一行里放不下，看看它折成两行").arg(i)
                               : QStringLiteral("Key task of day %1").arg(i);
        if (i % 3 == 0)
            c.content = QStringLiteral("Notes for key task %1.").arg(i);
        c.importantLevel = i % 3;
        // Only i = 0 and i = 1 stay open; main completes and reopens one of these two in each
        // round.
        c.complete = i >= 2; // two open
        c.completeTime = i >= 2 ? qint64(1000 + i) : 0;
        todos.append(c);
        for (int k = 0; k < 1 + i % 2; ++k) {
            TodoTagsCompanion l;
            l.todoTagsIndexId = QStringLiteral("link-%1-%2").arg(i).arg(k);
            l.todoIndexId = c.todoIndexId.value();
            l.tagIndexId = QStringLiteral("tag-") + tagTitles.at((i + k) % tagTitles.size());
            links.append(l);
        }
        VelksCompanion v;
        v.velkIndexId = QStringLiteral("velk-%1").arg(i);
        v.todoIndexId = c.todoIndexId.value();
        v.velkType = 1;
        // Each start date is local midnight of its day.
        v.startDate = QDateTime(first.addDays(i), QTime(0, 0));
        v.syncState = 100;
        velks.append(v);
    }
    db.todosDao().insertAllTodo(todos);
    db.todoTagsDao().insertAllTodoTags(links);
    db.velksDao().insertAllVelk(velks);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The board's overdue join, as one raw statement.
const char *kJoin = "SELECT * FROM velks"
                    " LEFT OUTER JOIN todos ON todos.todo_index_id = velks.todo_index_id AND todos.sync_state > -1"
                    " LEFT OUTER JOIN categories ON categories.category_index_id = todos.category_index_id"
                    " AND categories.sync_state > -1"
                    " LEFT OUTER JOIN todo_tags ON todo_tags.todo_index_id = todos.todo_index_id"
                    " AND todo_tags.sync_state > -1"
                    " LEFT OUTER JOIN tags ON tags.tag_index_id = todo_tags.tag_index_id AND tags.sync_state > -1"
                    " WHERE ((velks.velk_type = 1 AND velks.start_date < ?1) OR (velks.velk_type = 2 AND velks.start_date < ?2)"
                    " OR (velks.velk_type = 3 AND velks.start_date < ?3) OR (velks.velk_type = 4 AND velks.start_date < ?4)"
                    " OR (velks.velk_type = 5 AND velks.start_date < ?5)) AND velks.sync_state > -1"
                    " ORDER BY todos.complete ASC, todos.important_level DESC, todos.id DESC;";

QStringList rawTitles(sqlite3 *conn)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn, kJoin, -1, &st, nullptr);
    for (int t = 1; t <= 5; ++t)
        sqlite3_bind_int64(st, t, MyTimeUtil::getStartTime(t).toSecsSinceEpoch());
    int titleColumn = -1;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        if (QByteArray(sqlite3_column_table_name(st, c)) == "todos" && QByteArray(sqlite3_column_name(st, c)) == "title")
            titleColumn = c;
    QStringList titles;
    QSet<QString> seen; // one title a task, as the board groups the tag rows
    // The join yields one row per tag link, so a task with two tags comes back twice. Every title
    // here carries its task's number, so keeping the first occurrence of each title leaves one row
    // per task, in the ORDER BY order.
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString title = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, titleColumn)));
        if (!seen.contains(title)) {
            seen.insert(title);
            titles << title;
        }
    }
    sqlite3_finalize(st);
    return titles;
}

// Two event passes for pending work, a synchronous repaint, then one more pass; callers stop their
// timers after it returns.
void paintNow(QWidget *w)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    w->repaint();
    QCoreApplication::processEvents();
}

// Takes the samples by value and returns the element at index size/2. For kRounds = 5 that is the
// middle value. The list must not be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // TZ is set before QApplication is constructed, so local midnights and the bound thresholds
    // use one fixed zone on every machine.
    qputenv("TZ", "Asia/Shanghai");
    QApplication app(argc, argv);
    Offline offline;
    PluginRegistry::instance().publish(QStringLiteral("Offline"), &offline);
    Clock::setNowForTesting([] { return kNow; });
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/db.sqlite");
    DatabaseProvider db(path);
    DatabaseProvider::setCurrentForTesting(&db);
    fill(db);
    sqlite3 *conn = nullptr;
    // A separate raw connection on the provider's file, used only by the baseline.
    sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr);

    QList<double> boardFirst, boardAgain, bareFirst, bareAgain;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        // round % 2 alternates the task: rounds 0, 2 and 4 complete velk-task-0, rounds 1 and 3
        // complete velk-task-1.
        const QString open = QStringLiteral("velk-task-%1").arg(round % 2);
        {
            QWidget window;
            window.resize(800, 900);
            window.show();
            QCoreApplication::processEvents();
            // The timer starts before VelkPage is constructed, so construction, the block's read
            // and the first paint are all measured.
            t.start();
            auto *page = new VelkPage(&window);
            page->resize(window.size());
            page->show();
            VelkBlockWidget *overdue = page->block(0, true);
            // Processes events until the block holds all kEntries entries, then paints.
            while (overdue->count() < kEntries)
                QCoreApplication::processEvents();
            paintNow(page);
            boardFirst << ms(t);

            // One completion: the block reads its list again and paints.
            const Todo todo = db.todosWithIndexId(open).value(0);
            t.restart();
            db.completeTodo(todo, true, false);
            // openCount falls from 2 to 1 once the block has read its list again after the
            // completion.
            while (overdue->openCount() != 1)
                QCoreApplication::processEvents();
            paintNow(page);
            boardAgain << ms(t);
            // Reopens the task outside the timer, so each round starts with the same two open
            // tasks.
            db.completeTodo(db.todosWithIndexId(open).value(0), false, false); // back for the next round
            QCoreApplication::processEvents();
            // The page is deleted and events processed before window leaves scope.
            delete page;
            QCoreApplication::processEvents();
        }
        {
            QListView view;
            QStringListModel model;
            view.setModel(&model);
            view.resize(800, 900);
            view.show();
            QCoreApplication::processEvents();
            t.restart();
            model.setStringList(rawTitles(conn));
            paintNow(&view);
            bareFirst << ms(t);

            t.restart();
            sqlite3_stmt *st = nullptr;
            // The baseline completion prepares a fresh UPDATE, then reruns the whole join and
            // repaints. The join does not filter on complete, so the model still gets all 2,000
            // titles, only in a different order.
            sqlite3_prepare_v2(conn, "UPDATE todos SET complete = 1 WHERE todo_index_id = ?1;", -1, &st, nullptr);
            const QByteArray key = open.toUtf8();
            sqlite3_bind_text(st, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_finalize(st);
            model.setStringList(rawTitles(conn));
            paintNow(&view);
            bareAgain << ms(t);
            // Reopens both tasks outside the timer, whichever one this round completed.
            sqlite3_exec(conn, "UPDATE todos SET complete = 0 WHERE todo_index_id IN ('velk-task-0', 'velk-task-1');",
                         nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(conn);
    DatabaseProvider::setCurrentForTesting(nullptr);

    const double first = median(boardFirst), bFirst = median(bareFirst);
    // Ratios divide the board median by the raw median, e.g. 120 ms against 40 ms prints 3.00.
    const double again = median(boardAgain), bAgain = median(bareAgain);
    std::printf("%d overdue entries (tagged tasks, 2 open), 800x900\n", kEntries);
    std::printf("board to first paint:        board %8.1f ms   raw join + bare list %8.1f ms   ratio %.2f\n", first,
                bFirst, first / bFirst);
    std::printf("completion to repaint:       board %8.1f ms   raw join + bare list %8.1f ms   ratio %.2f\n", again,
                bAgain, again / bAgain);
    std::printf("(medians of %d rounds; first, cold round: board %.1f ms, bare %.1f ms)\n", kRounds,
                boardFirst.first(), bareFirst.first());
    return 0;
}

#include "bench_velk_board.moc"
