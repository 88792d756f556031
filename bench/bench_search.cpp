// Times a search over 100,000 tasks of which 1,000 hold the word (a third of them
// sub-tasks of tasks that don't): from handing the text to the results until their model
// holds the filtered rows. The baseline, in the same run, is one raw prepared SELECT on
// todos with the same LIKE condition, stepped to the end reading every column.
#include "db/rows.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_search_page.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// With 100 tasks to a block (kTasks / kMatching), one task per block holds the word, giving 1,000
// matches; both the page's row count and the raw count are checked against kMatching.
constexpr int kTasks = 100000;
constexpr int kMatching = 1000;
constexpr int kRounds = 7;

// Always reports Disconnected; main publishes it in the plugin registry under "Offline" before the
// page is built.
class Offline : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

void fill(DatabaseProvider &db)
{
    QList<TodosCompanion> todos;
    todos.reserve(kTasks);
    const int step = kTasks / kMatching;
    for (int i = 0; i < kTasks; ++i) {
        TodosCompanion c;
        c.todoIndexId = QStringLiteral("task-%1").arg(i);
        c.groupIndexId = c.todoIndexId;
        c.categoryIndexId = QString();
        // Only the task at offset 1 of each block of 100 matches. For example, i = 301 matches and
        // nth = 3.
        const bool match = i % step == 1;
        const int nth = i / step;
        // A third of the matches are sub-tasks of the task before them (which doesn't match).
        c.parentIndexId = (match && nth % 3 == 0) ? QStringLiteral("task-%1").arg(i - 1) : QString();
        c.hasSubTodos = (i % step == 0) && (nth % 3 == 0);
        // Only matching titles contain "trip"; the other titles and every content string lack it,
        // so no other row satisfies either LIKE.
        c.title = match ? QStringLiteral("Plan the trip number %1").arg(i) : QStringLiteral("Everyday task %1").arg(i);
        if (i % 4 == 0)
            c.content = QStringLiteral("Some notes for task %1.").arg(i);
        c.dateYear = 2025;
        c.dateMonth = 1 + i % 12;
        c.dateDay = 1 + i % 28;
        c.importantLevel = i % 3;
        c.generateTime = 1000 + i;
        // Must stay above -1, or the raw query's sync_state filter drops the rows.
        c.syncState = 100;
        todos.append(c);
    }
    db.todosDao().insertAllTodo(todos);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy and takes the element at size / 2; with the 7 rounds that is index 3, the
// true middle.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Reads every column of each row, turning text into a QString, so the baseline pays for decoding
// the rows as well as for finding them.
int rawSearch(sqlite3 *conn, const QByteArray &pattern)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn, "SELECT * FROM todos WHERE sync_state > -1 AND (title LIKE ?1 OR content LIKE ?1);", -1,
                       &st, nullptr);
    sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    int rows = 0;
    qint64 sink = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(st, c);
                break;
            case SQLITE_TEXT:
                sink += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c))
                            .size();
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    // sink & 0 is always zero, so the result is the row count while sink still depends on every
    // column read.
    return rows + int(sink & 0);
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform set by the caller, and uses offscreen otherwise.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Offline offline;
    PluginRegistry::instance().publish(QStringLiteral("Offline"), &offline);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/db.sqlite");
    DatabaseProvider db(path);
    DatabaseProvider::setCurrentForTesting(&db);
    fill(db);

    sqlite3 *conn = nullptr;
    // A second connection to the same file, opened after fill so it sees the inserted rows.
    sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr);

    QList<double> page, raw;
    QElapsedTimer t;
    SearchResult results;
    results.resize(800, 900);
    for (int round = 0; round < kRounds; ++round) {
        // Clearing the text and draining events first makes each round start a fresh search, so
        // setting "trip" is a real change.
        results.setSearchText(QString());
        QCoreApplication::processEvents();
        bool done = false;
        const auto c = QObject::connect(&results, &SearchResult::delivered, [&] { done = true; });
        t.start();
        results.setSearchText(QStringLiteral("trip"));
        while (!done)
            QCoreApplication::processEvents();
        page << ms(t);
        QObject::disconnect(c);
        if (results.listView()->todoModel()->rowCount() != kMatching)
            std::printf("unexpected result count %d\n", results.listView()->todoModel()->rowCount());

        t.restart();
        const int rows = rawSearch(conn, QByteArrayLiteral("%trip%"));
        raw << ms(t);
        if (rows != kMatching)
            std::printf("unexpected raw count %d\n", rows);
    }
    sqlite3_close(conn);
    // Cleared while db is still alive, since db is destroyed at the end of main.
    DatabaseProvider::setCurrentForTesting(nullptr);

    const double p = median(page), r = median(raw);
    std::printf("%d tasks, %d hold the word (a third sub-tasks)\n", kTasks, kMatching);
    std::printf("search to filtered rows:  page %8.1f ms   raw LIKE select %8.1f ms   ratio %.2f\n", p, r, p / r);
    std::printf("(medians of %d rounds)\n", kRounds);
    return 0;
}

#include "bench_search.moc"
