// Times deleting a list of 10,000 tasks (5,000 tasks with a sub-task each, in sync states 0
// and 100, with tag links and Velk entries) through the facade's deleteCategory, beside 20,000
// tasks of other lists. Against it, in the same run: the same rows changed by a few plain SQL
// statements (prepared through the raw SQLite API, in one transaction) on a copy of the same
// file. Both must leave the same rows.
#include "provider/database_provider.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Each top task is followed by its sub-task, so the counter n runs from 0 to 9,999 in "big" before
// the other tasks start at n = 10,000.
constexpr int kTopTasks = 5000; // each with one sub-task: 10,000 tasks in the list
constexpr int kOtherTasks = 20000;

// Both lists carry sync state 100 and a nonzero uuid. Tasks, links and Velk entries are first
// collected, then written in one batch per table.
void fill(DatabaseProvider &db)
{
    db.categoriesDao().insertAllCategory(
        {CategoriesCompanion{.categoryIndexId = QStringLiteral("big"), .title = QStringLiteral("Big"),
                             .syncState = 100, .uuid = 1},
         CategoriesCompanion{.categoryIndexId = QStringLiteral("other"), .title = QStringLiteral("Other"),
                             .syncState = 100, .uuid = 2}});
    QList<TagsCompanion> tags;
    for (int i = 0; i < 10; ++i)
        tags << TagsCompanion{.tagIndexId = QStringLiteral("tag-%1").arg(i), .title = QStringLiteral("T%1").arg(i)};
    db.tagsDao().insertAllTags(tags);
    QList<TodosCompanion> todos;
    QList<TodoTagsCompanion> links;
    QList<VelksCompanion> velks;
    // The shared counter n, not the loop index, drives every choice, so states mix evenly over top
    // tasks, sub-tasks and others. One task in three gets sync state 0 and uuid 0, the rest get
    // 100 and 1000 + n; e.g. n = 3 gives state 0, and n = 4 gives state 100 with uuid 1004.
    auto task = [&](const QString &key, const QString &parent, const QString &list, int i) {
        TodosCompanion c;
        c.todoIndexId = key;
        c.parentIndexId = parent;
        // The group key is the task's own key, and only tasks without a parent are marked as
        // having sub-tasks.
        c.groupIndexId = key;
        c.categoryIndexId = list;
        c.title = QStringLiteral("任务 %1 with a title of ordinary length").arg(i);
        c.generateTime = 1700000000000 + i;
        c.hasSubTodos = parent.isEmpty();
        c.syncState = i % 3 == 0 ? 0 : 100;
        c.uuid = i % 3 == 0 ? 0 : 1000 + i;
        c.version = 2;
        todos << c;
        // Even n gets two tag links, and n divisible by 4 gives both of them state 0 and uuid 0.
        // For example, n = 4 links tag-4 and tag-5 in state 0, while n = 6 links tag-6 and tag-7
        // in state 100 with uuid 5006.
        if (i % 2 == 0)
            for (int k = 0; k < 2; ++k)
                links << TodoTagsCompanion{.todoTagsIndexId = key + QStringLiteral("/link-%1").arg(k),
                                           .todoIndexId = key,
                                           .tagIndexId = QStringLiteral("tag-%1").arg((i + k) % 10),
                                           .syncState = i % 4 == 0 ? 0 : 100,
                                           .uuid = i % 4 == 0 ? 0 : 5000 + i};
        // Only n with n % 4 == 1 gets a Velk entry, so its type is always 1. Of those, n % 8 == 1
        // gives state 0; e.g. n = 1 is in state 0, and n = 5 is in state 100 with uuid 9005.
        if (i % 4 == 1) {
            VelksCompanion v;
            v.velkIndexId = key + QStringLiteral("/velk");
            v.todoIndexId = key;
            v.velkType = i % 4;
            v.startDate = QDateTime(QDate(2024, 3, 4), QTime(0, 0));
            v.syncState = i % 8 == 1 ? 0 : 100;
            v.uuid = i % 8 == 1 ? 0 : 9000 + i;
            velks << v;
        }
    };
    int n = 0;
    for (int i = 0; i < kTopTasks; ++i) {
        const QString top = QStringLiteral("big-%1").arg(i);
        task(top, QString(), QStringLiteral("big"), n++);
        task(top + QStringLiteral("/sub"), top, QStringLiteral("big"), n++);
    }
    for (int i = 0; i < kOtherTasks; ++i)
        task(QStringLiteral("other-%1").arg(i), QString(), i % 2 ? QStringLiteral("other") : QString(), n++);
    // Tasks go in first; the link and Velk rows name task keys from this batch.
    db.todosDao().insertAllTodo(todos);
    db.todoTagsDao().insertAllTodoTags(links);
    db.velksDao().insertAllVelk(velks);
}

// Prepares, binds by position and steps one statement. A failed prepare, or a step that does not
// end in SQLITE_DONE, prints SQLite's message and exits with status 1, so a failing plain path
// cannot be timed as fast. Values that are not qint64 are read as QString.
void run(sqlite3 *h, const char *sql, const QList<db::SqlValue> &binds)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(h));
        std::exit(1);
    }
    for (int i = 0; i < binds.size(); ++i) {
        if (const auto *v = std::get_if<qint64>(&binds[i]))
            sqlite3_bind_int64(st, i + 1, *v);
        else {
            const QByteArray t = std::get<QString>(binds[i]).toUtf8();
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    if (sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(h));
        std::exit(1);
    }
    sqlite3_finalize(st);
}

// The same rows as the facade's delete of the list, by plain SQL that knows the fixture: every
// task of the list, its sub-tasks included, carries the list's key.
double plainDelete(const QString &path, qint64 now)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    const QString list = QStringLiteral("big");
    QElapsedTimer t;
    t.start();
    // All seven statements run in one transaction, and the clock covers BEGIN through COMMIT only.
    sqlite3_exec(h, "BEGIN;", nullptr, nullptr, nullptr);
    run(h, "UPDATE categories SET sync_state = -1, sync_time = ?, version = version + 1 WHERE category_index_id = ?;",
        {now, list});
    run(h, "DELETE FROM velks WHERE sync_state = 0 AND uuid != -1 AND todo_index_id IN "
           "(SELECT todo_index_id FROM todos WHERE category_index_id = ?);",
        {list});
    run(h, "UPDATE velks SET sync_state = -1, sync_time = ?, version = version + 1 WHERE todo_index_id IN "
           "(SELECT todo_index_id FROM todos WHERE category_index_id = ?);",
        {now, list});
    run(h, "DELETE FROM todo_tags WHERE sync_state = 0 AND uuid != -1 AND todo_index_id IN "
           "(SELECT todo_index_id FROM todos WHERE category_index_id = ?);",
        {list});
    run(h, "UPDATE todo_tags SET sync_state = -1, sync_time = ?, version = version + 1 WHERE sync_state > -1 "
           "AND todo_index_id IN (SELECT todo_index_id FROM todos WHERE category_index_id = ?);",
        {now, list});
    // Tasks in state 0 are deleted, and the rest are then marked -1 with the fixed time and a
    // version one higher. For example, top task n = 0 (state 0) disappears, while its sub-task n =
    // 1 (state 100, uuid 1001) stays, marked.
    run(h, "DELETE FROM todos WHERE category_index_id = ? AND sync_state = 0 AND uuid != -1;", {list});
    run(h, "UPDATE todos SET sync_state = -1, sync_time = ?, version = version + 1 WHERE category_index_id = ?;",
        {now, list});
    sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
    // The time is taken before closing, so the close is not measured.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close_v2(h);
    return ms;
}

// Every row of the changed tables, for the check that both ways agree.
QByteArray contents(const QString &path)
{
    // Appends every cell of the four tables, in id order, as text followed by '|'. Equal outputs
    // mean both files hold the same rows, cell for cell.
    sqlite3 *h = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    QByteArray out;
    for (const char *sql : {"SELECT * FROM todos ORDER BY id;", "SELECT * FROM todo_tags ORDER BY id;",
                            "SELECT * FROM velks ORDER BY id;", "SELECT * FROM categories ORDER BY id;"}) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                out += reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                out += '|';
            }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(h);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDateTime fixed(QDate(2024, 3, 1), QTime(10, 0));
    // The test clock and `now` are the same instant, so the facade and the plain SQL write
    // identical sync_time values and the text comparison can match.
    Clock::setNowForTesting([fixed] { return fixed; });
    const qint64 now = fixed.toMSecsSinceEpoch();

    constexpr int kRounds = 3;
    QList<double> facade, plain;
    bool same = true;
    for (int round = 0; round < kRounds; ++round) {
        // Each round gets a new directory, so both the file and its copy start fresh.
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/db.sqlite");
        const QString copy = dir.path() + QStringLiteral("/plain.sqlite");
        {
            DatabaseProvider db(path);
            DatabaseProvider::setCurrentForTesting(&db);
            fill(db);
            QFile::remove(copy);
            // The copy is taken after the fill and before the delete, so both paths start from
            // identical rows.
            db.database().backUpTo(copy);
            // first() needs the list to exist; fill created "big".
            const Category list = db.categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("big")).first();
            QElapsedTimer t;
            t.start();
            db.deleteCategory(list);
            facade << double(t.nsecsElapsed()) / 1e6;
            // The facade is unregistered and its file closed before the plain path and the
            // comparison open the files.
            DatabaseProvider::setCurrentForTesting(nullptr);
            db.database().close();
        }
        plain << plainDelete(copy, now);
        // Once false, `same` stays false; any differing round makes the exit status 1.
        same = same && contents(path) == contents(copy);
    }
    // Takes the upper middle value; with 3 rounds this is the second fastest.
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double f = median(facade), p = median(plain);
    std::printf("deleting a list of %d tasks (with sub-tasks, tag links, Velk entries) beside %d other tasks\n",
                2 * kTopTasks, kOtherTasks);
    std::printf("facade deleteCategory %8.1f ms   plain SQL %8.1f ms   ratio %.2f\n", f, p, f / p);
    std::printf("(medians of %d rounds; both leave the same rows: %s)\n", kRounds, same ? "yes" : "NO");
    return same ? 0 : 1;
}
