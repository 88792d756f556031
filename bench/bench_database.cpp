// Measures the database layer against the raw SQLite C API:
// 1. the grouped task-list read at 10,000 and 100,000 tasks against the same SQL prepared
//    once and stepped through the raw API (every column read);
// 2. a live query's re-run after a one-row update at 10,000 tasks;
// 3. inserting 10,000 tasks in one batch against a raw prepared-insert loop in one transaction;
// 4. the open of a file of 10,000 and 100,000 tasks, with its soundness check, against SQLite's checks alone.
#include "db/app_database.h"
#include "db/list_tag_daos.h"
#include "db/todos_dao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace db;

namespace {

// Takes the vector by value, so sorting leaves the caller's samples untouched. It returns the
// upper middle element when the size is even (of 4 samples, index 2) and needs a non-empty vector.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds task i from i alone, so every run writes the same rows. It picks one of five lists by i %
// 5, matching the keys fill creates, and importance i % 3. The day is capped at 28 so every month
// is valid; e.g. i = 13 gives list-3, importance 1, 14 February 2024, 13:13.
TodosCompanion makeTask(int i)
{
    TodosCompanion c;
    c.todoIndexId = QStringLiteral("task-%1").arg(i);
    c.title = QStringLiteral("任务 %1 with a title of ordinary length").arg(i);
    c.content = QStringLiteral("some notes");
    c.categoryIndexId = QStringLiteral("list-%1").arg(i % 5);
    c.importantLevel = i % 3;
    c.dateYear = 2024;
    c.dateMonth = 1 + i % 12;
    c.dateDay = 1 + i % 28;
    c.timeHour = i % 24;
    c.timeMinute = i % 60;
    c.generateTime = 1700000000000 + i;
    return c;
}

// Writes five lists, ten tags, `count` tasks and two tag links for every third task, each table
// through one batch call. The list keys must match those makeTask produces, since the read
// benchmark filters by "list-1". For count 10,000, tasks 0, 3, …, 9999 get links: 3,334 tasks,
// 6,668 link rows.
void fill(AppDatabase &database, int count)
{
    TodosDao todos(&database);
    CategoriesDao categories(&database);
    TagsDao tags(&database);
    TodoTagsDao links(&database);
    QList<CategoriesCompanion> lists;
    for (int i = 0; i < 5; ++i)
        lists << CategoriesCompanion{.categoryIndexId = QStringLiteral("list-%1").arg(i), .title = QStringLiteral("L")};
    categories.insertAllCategory(lists);
    QList<TagsCompanion> tagRows;
    for (int i = 0; i < 10; ++i)
        tagRows << TagsCompanion{.tagIndexId = QStringLiteral("tag-%1").arg(i), .title = QStringLiteral("T%1").arg(i)};
    tags.insertAllTags(tagRows);
    QList<TodosCompanion> batch;
    QList<TodoTagsCompanion> linkRows;
    for (int i = 0; i < count; ++i) {
        batch << makeTask(i);
        // The two links go to consecutive tags and wrap at ten; e.g. task 9 links tag-9 and tag-0.
        if (i % 3 == 0) {
            for (int k = 0; k < 2; ++k)
                linkRows << TodoTagsCompanion{.todoTagsIndexId = QStringLiteral("link-%1-%2").arg(i).arg(k),
                                              .todoIndexId = QStringLiteral("task-%1").arg(i),
                                              .tagIndexId = QStringLiteral("tag-%1").arg((i + k) % 10)};
        }
    }
    // Tasks are written before the links; every link names a task key from this batch.
    todos.insertAllTodo(batch);
    links.insertAllTodoTags(linkRows);
}

// The raw read: the same SQL, prepared once, every column of every row read.
double rawRead(sqlite3 *h, const QString &sql, const QString &list, int repeats, qint64 *rowsOut)
{
    // The statement is prepared once, outside the timed loop, so each timing covers only binding,
    // stepping and reading the columns.
    sqlite3_stmt *st = nullptr;
    const QByteArray s = sql.toUtf8();
    sqlite3_prepare_v2(h, s.constData(), -1, &st, nullptr);
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        // Parameter 1 is a string literal, so SQLITE_STATIC is enough. Parameter 2 comes from a
        // QByteArray local to this repeat, so it is bound with SQLITE_TRANSIENT and SQLite keeps
        // its own copy.
        sqlite3_bind_text(st, 1, "", 0, SQLITE_STATIC);
        const QByteArray l = list.toUtf8();
        sqlite3_bind_text(st, 2, l.constData(), int(l.size()), SQLITE_TRANSIENT);
        qint64 rows = 0, sink = 0;
        // The column count is fixed by the prepared statement, so it is read once per repeat
        // rather than per row.
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                // Each cell is read through the accessor of its storage type: text by length plus
                // a pointer fetch, everything else as a 64-bit integer. The running sum only keeps
                // these reads from being optimised away.
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) != nullptr);
                else
                    sink += sqlite3_column_int64(st, c);
            }
        }
        // Reset makes the statement steppable again for the next repeat; bindings survive
        // sqlite3_reset, but both are bound again anyway.
        sqlite3_reset(st);
        times.push_back(t.nsecsElapsed() / 1e6);
        *rowsOut = rows + (sink == 42 ? 1 : 0) * 0;
    }
    // The statement is finalized here, before the caller closes the connection.
    sqlite3_finalize(st);
    return median(times);
}

// Times the live read of "list-1" seven times, from subscription to first delivery, then the same
// SQL through rawRead on a second connection to the same file, and prints both medians and their
// ratio. list-1 holds every task with i % 5 == 1: 2,000 of 10,000.
void benchRead(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    AppDatabase database(path);
    fill(database, count);
    TodosDao todos(&database);
    const Category list{.id = 0, .categoryIndexId = QStringLiteral("list-1")};
    const int repeats = 7;
    std::vector<double> ours;
    qint64 items = 0;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer t;
        t.start();
        // The same three arguments go to categoryReadSql below, so the raw side runs the SQL for
        // the same mode.
        auto stream = todos.watchTodosInCategoryOrdered(list, 1, true, true);
        bool done = false;
        // The result may arrive on a later turn of the event loop, so events are processed until
        // the callback sets done; the timing therefore includes the delivery.
        stream->listen(nullptr, [&](const QList<TodoWithCategory> &result) {
            items = result.size();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents();
        ours.push_back(t.nsecsElapsed() / 1e6);
        // Flushing DeferredDelete destroys objects scheduled with deleteLater now, instead of
        // during the next repeat's timed event processing.
        stream.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    sqlite3 *h = nullptr;
    // The raw connection is opened only after all live reads; the row count it reports goes into
    // the printout beside the live item count.
    sqlite3_open(path.toUtf8().constData(), &h);
    qint64 rows = 0;
    const double raw = rawRead(h, TodosDao::categoryReadSql(1, true, true), list.categoryIndexId, repeats, &rows);
    sqlite3_close(h);
    const double o = median(ours);
    std::printf("grouped list read, %6d tasks (%lld rows, %lld items): ours %8.2f ms, raw %8.2f ms, ratio %.2f\n",
                count, rows, items, o, raw, o / raw);
}

// Subscribes to the date-mode list over 10,000 tasks and waits for the first delivery. Then, seven
// times, it changes one task's title and times how long the delivery counter takes to grow.
void benchRerun()
{
    QTemporaryDir dir;
    AppDatabase database(dir.filePath(QStringLiteral("db.sqlite")));
    fill(database, 10000);
    TodosDao todos(&database);
    auto stream = todos.watchTodosByDateMode(0, 0, true, -1);
    int deliveries = 0;
    stream->listen(nullptr, [&](const QList<TodoWithCategory> &) { ++deliveries; });
    while (deliveries == 0)
        QCoreApplication::processEvents();
    std::vector<double> times;
    for (int r = 0; r < 7; ++r) {
        // The row is fetched before the timer starts, so the lookup is not measured. first() needs
        // the key to exist; fill created task-0 to task-6.
        Todo t = todos.getAllTodosWithTodoIndexId(QStringLiteral("task-%1").arg(r)).first();
        // Any delivery after this mark ends the wait below.
        const int before = deliveries;
        QElapsedTimer timer;
        timer.start();
        todos.updateTodo(t.copyWith({.title = QStringLiteral("changed %1").arg(r)}));
        while (deliveries == before)
            QCoreApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("live re-run after a one-row update, 10000 tasks (all tasks listed): %8.2f ms\n", median(times));
}

// Five rounds, each on a fresh file: the DAO batch insert of 10,000 tasks, then a raw loop of one
// prepared INSERT OR IGNORE per task inside one explicit transaction.
void benchInsert()
{
    const int count = 10000;
    std::vector<double> ours, raw;
    for (int r = 0; r < 5; ++r) {
        QTemporaryDir dir;
        AppDatabase database(dir.filePath(QStringLiteral("db.sqlite")));
        TodosDao todos(&database);
        todos.getAllTodosWithState(0); // open first
        QList<TodosCompanion> batch;
        for (int i = 0; i < count; ++i)
            batch << makeTask(i);
        // The batch is built before the timer starts, so only the insert itself is measured.
        QElapsedTimer t;
        t.start();
        todos.insertAllTodo(batch);
        ours.push_back(t.nsecsElapsed() / 1e6);
    }
    for (int r = 0; r < 5; ++r) {
        QTemporaryDir dir;
        AppDatabase database(dir.filePath(QStringLiteral("db.sqlite")));
        TodosDao(&database).getAllTodosWithState(0); // the same schema and pragmas
        // The raw loop borrows the database object's own sqlite3 handle, so it writes with the
        // same connection settings. It does not close the handle; ownership stays with `database`.
        sqlite3 *h = database.connection().handle();
        QList<TodosCompanion> batch;
        for (int i = 0; i < count; ++i)
            batch << makeTask(i);
        QElapsedTimer t;
        t.start();
        // Without the explicit transaction, each step would commit on its own.
        sqlite3_exec(h, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT OR IGNORE INTO todos (todo_index_id, category_index_id, important_level, "
                           "generate_time, title, content, date_year, date_month, date_day, time_hour, time_minute) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                           -1, &st, nullptr);
        for (const auto &c : batch) {
            auto text = [&](int i, const QString &s) {
                // Binding UTF-16 with a byte length of size() * 2 skips a conversion to UTF-8;
                // SQLITE_TRANSIENT makes SQLite copy the text.
                sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            };
            // Placeholders follow the INSERT's column list in order. Every optional is
            // dereferenced, and makeTask sets each of these fields.
            text(1, *c.todoIndexId);
            text(2, *c.categoryIndexId);
            sqlite3_bind_int64(st, 3, *c.importantLevel);
            sqlite3_bind_int64(st, 4, *c.generateTime);
            text(5, *c.title);
            text(6, *c.content);
            sqlite3_bind_int64(st, 7, *c.dateYear);
            sqlite3_bind_int64(st, 8, *c.dateMonth);
            sqlite3_bind_int64(st, 9, *c.dateDay);
            sqlite3_bind_int64(st, 10, *c.timeHour);
            sqlite3_bind_int64(st, 11, *c.timeMinute);
            sqlite3_step(st);
            // Reset lets the same statement run for the next task without re-preparing it; the
            // next row's binds overwrite these.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
        raw.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("batch insert of %d tasks: ours %8.2f ms, raw %8.2f ms, ratio %.2f\n", count, median(ours),
                median(raw), median(ours) / median(raw));
}

// The open of a file of `count` tasks (its soundness check included) against the open of
// the same file through the raw API with nothing checked, and each of SQLite's two checks
// alone: the quick check reads every page, the integrity check also every index entry.
void benchOpen(int count)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("db.sqlite"));
    {
        // The inner scope destroys the filling connection before any timed open, so each measured
        // open starts from a closed file.
        AppDatabase database(path);
        fill(database, count);
        database.close();
    }
    const auto rawCheck = [&path](const char *sql) {
        QElapsedTimer t;
        t.start();
        sqlite3 *h = nullptr;
        sqlite3_open(path.toUtf8().constData(), &h);
        sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> ours, bare, quick, full;
    for (int r = 0; r < 7; ++r) {
        QElapsedTimer t;
        t.start();
        {
            AppDatabase database(path);
            // The tags read makes the class actually open the file; the time is taken before
            // close().
            TagsDao(&database).getAllTagsWithState(0);
            ours.push_back(t.nsecsElapsed() / 1e6);
            database.close();
        }
        bare.push_back(rawCheck("PRAGMA user_version; SELECT * FROM tags WHERE sync_state != 0;"));
        quick.push_back(rawCheck("PRAGMA quick_check(1);"));
        full.push_back(rawCheck("PRAGMA integrity_check(1);"));
    }
    // The file size is read after all rounds; integer division rounds it down to whole KiB.
    std::printf("open, %6d tasks (%lld KiB): ours with its check %8.2f ms, raw unchecked %8.2f ms; "
                "quick_check alone %8.2f ms, integrity_check alone %8.2f ms\n",
                count, QFileInfo(path).size() / 1024, median(ours), median(bare), median(quick), median(full));
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before the benchmarks, since the live reads deliver
    // through its event loop. Each benchmark uses its own temporary directory.
    QCoreApplication app(argc, argv);
    benchRead(10000);
    benchRead(100000);
    benchRerun();
    benchInsert();
    benchOpen(10000);
    benchOpen(100000);
    return 0;
}
