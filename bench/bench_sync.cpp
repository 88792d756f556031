// Measures the merge of a task pull: 10,000 pulled tasks merged into an empty task table,
// record by record (a stored last pull time) and as a first pull, against a raw
// prepared-insert loop of the same rows in one transaction through the SQLite C API.
#include "network/model/sync_entities.h"
#include "provider/database_provider.h"
#include "sync/sync_todo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Number of pulled records built once in main and reused unchanged by every run of all three
// measurements.
constexpr int kCount = 10000;

// Takes the samples by value, so sorting leaves the caller's vector untouched. It returns the
// element at index size/2. With main's five runs that is index 2, the true middle. With an even
// count it would be the upper of the two middle values. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Builds kCount pull entities by filling one JSON object per record and passing it through
// PullTodoEntity::fromJson, so the rows go through the same parsing call as pulled data. Example:
// i = 7 gives categoryIndexId "list-2", dateMonth 8, dateDay 8, uuid 1007 and a syncTime 7 above
// the base.
QList<PullTodoEntity> records()
{
    QList<PullTodoEntity> out;
    out.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        QJsonObject r{{"todoIndexId", QStringLiteral("1_1700000000000_%1").arg(i)},
                      {"title", QStringLiteral("任务 %1 with a title of ordinary length").arg(i)},
                      {"content", QStringLiteral("some notes")},
                      {"categoryIndexId", QStringLiteral("list-%1").arg(i % 5)},
                      {"uuid", 1000 + i}, {"syncState", 100}, {"syncTime", 1700000000000LL + i}, {"version", 2},
                      {"dateYear", 2024}, {"dateMonth", 1 + i % 12}, {"dateDay", 1 + i % 28}};
        // The remaining keys are inserted explicitly as empty strings, zeros or false, so every
        // record's JSON carries the full key set rather than leaving keys out.
        for (const char *k : {"parentIndexId", "groupIndexId", "subImages", "todoNoticeList", "selectedWeeks",
                              "selectedMonths"})
            r.insert(QLatin1String(k), QString());
        for (const char *k : {"importantLevel", "generateTime", "completeTime", "trend", "repeatMode", "endMode",
                              "endCount", "number", "endDateYear", "endDateMonth", "endDateDay", "festivalMode",
                              "lunarMode", "timeHour", "timeMinute", "selectedYearsMonth", "selectedYearsDay",
                              "selectedYearsMonthLunar", "selectedYearsDayLunar", "focusLength", "dateYear2",
                              "dateMonth2", "dateDay2", "timeHour2", "timeMinute2", "workMode", "repeatPeriod"})
            r.insert(QLatin1String(k), 0);
        for (const char *k : {"complete", "hasSubTodos", "isAllDay", "isPeriod", "isJumpWeekends"})
            r.insert(QLatin1String(k), false);
        out.append(PullTodoEntity::fromJson(r));
    }
    return out;
}

// Each call opens its own DatabaseProvider on a path main makes fresh per run, so every merge
// starts from an empty task table. Only SyncTodo::merge sits inside the timer; opening and
// creating the database happen before it starts.
double mergeMs(const QString &path, const QList<PullTodoEntity> &list, qint64 latestSent)
{
    DatabaseProvider provider(path);
    provider.todosDao().getAllTodosWithState(0); // open and create the file first
    // SyncTodo::merge is given no provider, so this one is installed as the current provider just
    // around the merge. It is cleared again before `provider` leaves scope.
    DatabaseProvider::setCurrentForTesting(&provider);
    QElapsedTimer timer;
    timer.start();
    // main passes 1 for the record-by-record case and 0 for the first pull; that value is the only
    // difference between the two merge measurements.
    SyncTodo::merge(list, latestSent);
    // Nanoseconds divided by 1e6 give fractional milliseconds, e.g. 12,345,678 ns becomes
    // 12.345678 ms.
    const double ms = timer.nsecsElapsed() / 1e6;
    DatabaseProvider::setCurrentForTesting(nullptr);
    return ms;
}

// Baseline for the merges: the same rows inserted through the SQLite C API with one prepared
// statement. It returns elapsed milliseconds.
double rawMs(const QString &path, const QList<PullTodoEntity> &list)
{
    {
        DatabaseProvider provider(path); // the same schema
        provider.todosDao().getAllTodosWithState(0);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    // The loop below binds placeholders by position. The order of its text and num calls must
    // therefore follow this column list exactly.
    const char *sql =
        "INSERT OR IGNORE INTO todos (todo_index_id, parent_index_id, group_index_id, category_index_id,"
        " important_level, generate_time, complete_time, trend, focus_length, title, content, sub_images,"
        " todo_notice_list, complete, date_year, date_month, date_day, time_hour, time_minute, date_year2,"
        " date_month2, date_day2, time_hour2, time_minute2, has_sub_todos, repeat_mode, lunar_mode, end_mode,"
        " end_count, number, end_date_year, end_date_month, end_date_day, festival_mode, work_mode,"
        " selected_weeks, selected_months, selected_years_month, selected_years_day, selected_years_month_lunar,"
        " selected_years_day_lunar, is_all_day, is_period, repeat_period, is_jump_weekends, sync_state, sync_time,"
        " uuid, version) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        "?,?,?,?,?,?,?);";
    // The timed span covers preparing, all binds and steps, the commit and finalizing. Opening and
    // closing the connection are outside it.
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // Without the explicit BEGIN, each sqlite3_step would run in its own implicit transaction.
    // Here all rows share one, committed once after the loop.
    sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
    for (const PullTodoEntity &r : list) {
        // SQLite numbers parameters from 1. Each call to text or num binds at the current i and
        // then advances it, so the calls fill the columns in the order written.
        int i = 1;
        auto text = [&](const QString &s) {
            const QByteArray b = s.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes. This matters because b is destroyed
            // when the lambda returns, before sqlite3_step runs.
            sqlite3_bind_text(st, i++, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        };
        auto num = [&](qint64 v) { sqlite3_bind_int64(st, i++, v); };
        text(r.todoIndexId()); text(r.parentIndexId()); text(r.groupIndexId()); text(r.categoryIndexId());
        num(r.importantLevel()); num(r.generateTime()); num(r.completeTime()); num(r.trend()); num(r.focusLength());
        text(r.title()); text(r.content()); text(r.subImages()); text(r.todoNoticeList()); num(r.complete());
        num(r.dateYear()); num(r.dateMonth()); num(r.dateDay()); num(r.timeHour()); num(r.timeMinute());
        num(r.dateYear2()); num(r.dateMonth2()); num(r.dateDay2()); num(r.timeHour2()); num(r.timeMinute2());
        num(r.hasSubTodos()); num(r.repeatMode()); num(r.lunarMode()); num(r.endMode()); num(r.endCount());
        num(r.number()); num(r.endDateYear()); num(r.endDateMonth()); num(r.endDateDay()); num(r.festivalMode());
        num(r.workMode()); text(r.selectedWeeks()); text(r.selectedMonths()); num(r.selectedYearsMonth());
        num(r.selectedYearsDay()); num(r.selectedYearsMonthLunar()); num(r.selectedYearsDayLunar());
        num(r.isAllDay()); num(r.isPeriod()); num(r.repeatPeriod()); num(r.isJumpWeekends()); num(r.syncState());
        num(r.syncTime()); num(r.uuid()); num(r.version());
        sqlite3_step(st);
        // Reset returns the same prepared statement to its start for the next row. Every parameter
        // is rebound on each pass, so no value carries over from the previous record.
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    // The time is read after finalize, so statement cleanup is counted; sqlite3_close is not.
    const double ms = timer.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

// Runs the three measurements five times, interleaved. Each run uses its own file in the temporary
// directory (m0 to m4, f0 to f4, r0 to r4), so no run sees rows left by another. Each merge median
// is printed with its ratio to the raw median, e.g. 300 ms against 120 ms prints 2.50x.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The temporary directory and every database file in it are removed when dir goes out of scope
    // at the end of main.
    QTemporaryDir dir;
    const QList<PullTodoEntity> list = records();
    std::vector<double> merged, first, raw;
    for (int run = 0; run < 5; ++run) {
        merged.push_back(mergeMs(dir.filePath(QStringLiteral("m%1.sqlite").arg(run)), list, 1));
        first.push_back(mergeMs(dir.filePath(QStringLiteral("f%1.sqlite").arg(run)), list, 0));
        raw.push_back(rawMs(dir.filePath(QStringLiteral("r%1.sqlite").arg(run)), list));
    }
    const double m = median(merged), f = median(first), r = median(raw);
    std::printf("pull merge of %d tasks, record by record: %.1f ms (%.2fx the raw loop)\n", kCount, m, m / r);
    std::printf("pull merge of %d tasks, first pull:      %.1f ms (%.2fx the raw loop)\n", kCount, f, f / r);
    std::printf("raw prepared-insert loop in one transaction: %.1f ms\n", r);
    return 0;
}
