// Times typing in the detail page's title while the task list's live read of 10,000 tasks
// is open: 200 keystrokes, each from the key press until that read delivers again (the
// page's write, the bookkeeping and the runs of every open read included). The baseline,
// in the same run, is per keystroke one raw UPDATE of the title plus one raw run of the
// list read's SQL, stepped to the end reading every column.
#include "db/rows.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "ui/todo/todo_detail_page.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kTasks = 10000;
constexpr int kKeys = 200;
// Each round records two totals of kKeys steps, one for the page and one for the raw baseline. The
// printout uses the medians of the kRounds totals.
constexpr int kRounds = 5;

class Offline : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    // Always reports Disconnected. main publishes it in the plugin registry before the provider
    // and the page are used.
    Reachability reachability() const override { return Reachability::Disconnected; }
};

// Inserts kTasks rows in one insertAllTodo call. Every 20th task is marked as having sub-tasks,
// and the next task is its child: i = 41 gets parentIndexId "task-40". So task-40, the one the
// page selects, is a parent with one sub-task. Task-41, which the raw loop updates, is that
// sub-task.
void fill(DatabaseProvider &db)
{
    QList<TodosCompanion> todos;
    todos.reserve(kTasks);
    for (int i = 0; i < kTasks; ++i) {
        TodosCompanion c;
        c.todoIndexId = QStringLiteral("task-%1").arg(i);
        c.groupIndexId = c.todoIndexId;
        c.categoryIndexId = QString();
        c.parentIndexId = (i % 20 == 1) ? QStringLiteral("task-%1").arg(i - 1) : QString();
        c.hasSubTodos = i % 20 == 0;
        c.title = QStringLiteral("Everyday task %1").arg(i);
        // Notes go on every fourth task only (i = 0, 4, 8, ...); the rest leave content unset.
        if (i % 4 == 0)
            c.content = QStringLiteral("Some notes for task %1.").arg(i);
        c.dateYear = 2025;
        c.dateMonth = 1 + i % 12;
        c.dateDay = 1 + i % 28;
        c.importantLevel = i % 3;
        c.generateTime = 1000 + i;
        c.syncState = 100;
        todos.append(c);
    }
    db.todosDao().insertAllTodo(todos);
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Takes the samples by value and returns the element at index size/2. For kRounds = 5 that is the
// middle of five. The list must not be empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Binds each value at its list position plus one, because SQLite parameters start at 1. The bind
// call is chosen by which alternative the variant holds. Any alternative other than qint64, double
// or QString is bound as NULL.
void bindAll(sqlite3_stmt *st, const QList<db::SqlValue> &binds)
{
    for (int i = 0; i < binds.size(); ++i) {
        const db::SqlValue &v = binds[i];
        if (const auto *n = std::get_if<qint64>(&v))
            sqlite3_bind_int64(st, i + 1, *n);
        else if (const auto *d = std::get_if<double>(&v))
            sqlite3_bind_double(st, i + 1, *d);
        else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray u = s->toUtf8();
            sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(st, i + 1);
        }
    }
}

// One raw run of the list read's SQL. It prepares the statement, binds the same values the open
// read uses and steps to the last row, decoding every integer and text column. The baseline
// therefore pays for reading each column, not just for stepping. It returns the row count.
int rawRead(sqlite3 *conn, const QByteArray &sql, const QList<db::SqlValue> &binds)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn, sql.constData(), -1, &st, nullptr);
    bindAll(st, binds);
    int rows = 0;
    qint64 sink = 0;
    // The column count is read once before stepping; it is the same for every row of the result.
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(st, c);
                break;
            case SQLITE_TEXT:
                // Text is converted to QString and its length added to sink, so each text column
                // is actually decoded.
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
    // sink & 0 is zero for any sink, so the result equals rows while still depending on every
    // value read.
    return rows + int(sink & 0);
}

// Prepares, binds, steps and finalizes a new statement on each call, so every baseline keystroke
// also pays for its own prepare.
void rawUpdate(sqlite3 *conn, const QString &title, const QString &key)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn, "UPDATE todos SET title = ?1 WHERE todo_index_id = ?2;", -1, &st, nullptr);
    const QByteArray t = title.toUtf8(), k = key.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, k.constData(), int(k.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

} // namespace

int main(int argc, char **argv)
{
    // Keeps a platform already set in the environment and uses offscreen only when QT_QPA_PLATFORM
    // is empty or unset. It has to be in place before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Offline offline;
    PluginRegistry::instance().publish(QStringLiteral("Offline"), &offline);
    // Pins the clock to one fixed moment, so code that asks for the current time sees the same
    // value in every run.
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)); });
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/db.sqlite");
    DatabaseProvider db(path);
    DatabaseProvider::setCurrentForTesting(&db);
    fill(db);

    // The task list's read, open for the whole run.
    auto list = db.watchTodos(1, true, true);
    // deliveries counts every delivery of the open read. Each timed keystroke ends when this
    // counter moves. delivered keeps the latest item count for the final printout.
    int deliveries = 0;
    int delivered = 0;
    list->listen(&app, [&](const QList<TodoWithCategory> &items) {
        ++deliveries;
        delivered = int(items.size());
    });
    // Waits for the first delivery, so the initial load of kTasks rows is not counted in any
    // keystroke.
    while (deliveries == 0)
        QCoreApplication::processEvents();

    TodoDetailPage page(1);
    page.resize(500, 900);
    page.show();
    const QString key = QStringLiteral("task-40");
    // Stores task-40 as the selected task. The event passes below run before the title gets focus.
    ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(key);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    page.activateWindow();
    // Focus plus a cursor at the end make the key clicks below delete or append at the end of the
    // title.
    page.titleEdit()->setFocus(Qt::MouseFocusReason);
    page.titleEdit()->moveCursor(QTextCursor::End);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    sqlite3 *conn = nullptr;
    // Opened read-write without the create flag, so this connection works on the file the provider
    // has already created.
    sqlite3_open_v2(path.toUtf8().constData(), &conn, SQLITE_OPEN_READWRITE, nullptr);
    // SQL text and bound values are taken from the open read itself, so the baseline runs the
    // identical query with identical parameters.
    const QByteArray listSql = list->sql().toUtf8();
    const QList<db::SqlValue> listBinds = list->binds();

    QList<double> typing, bare;
    QElapsedTimer t;
    QString rawTitle = QStringLiteral("Raw title");
    for (int round = 0; round < kRounds; ++round) {
        page.titleEdit()->setFocus(Qt::MouseFocusReason);
        page.titleEdit()->moveCursor(QTextCursor::End);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        double total = 0;
        for (int k = 0; k < kKeys; ++k) {
            const int before = deliveries;
            t.start();
            // Even k sends Backspace and odd k sends 'a', starting with Backspace at k = 0. The
            // 200 keystrokes are 100 deletions and 100 insertions, so the title ends each round at
            // its starting length.
            QTest::keyClick(page.titleEdit(), (k % 2) ? Qt::Key_A : Qt::Key_Backspace);
            // Processes events until the read delivers again, which includes the page's write and
            // every open read that runs because of it.
            while (deliveries == before)
                QCoreApplication::processEvents();
            total += ms(t);
        }
        typing << total;

        total = 0;
        for (int k = 0; k < kKeys; ++k) {
            // Mirrors the keystrokes on a separate string: even k drops the last character and odd
            // k appends 'a'. E.g. "Raw title" becomes "Raw titl" and then "Raw titla". The UPDATE
            // targets task-41, so the page's task-40 is never written by the baseline.
            rawTitle = (k % 2) ? rawTitle + QLatin1Char('a') : rawTitle.left(rawTitle.size() - 1);
            t.restart();
            rawUpdate(conn, rawTitle, QStringLiteral("task-41"));
            const int rows = rawRead(conn, listSql, listBinds);
            total += ms(t);
            // kTasks / 2 is 5,000. A smaller count is only reported; the run continues.
            if (rows < kTasks / 2)
                std::printf("unexpected raw count %d\n", rows);
        }
        bare << total;
    }
    sqlite3_close(conn);
    page.hide();
    DatabaseProvider::setCurrentForTesting(nullptr);

    // The ratio divides the page median by the raw median, e.g. 900 ms against 300 ms prints 3.00.
    const double p = median(typing), b = median(bare);
    std::printf("%d tasks delivered by the open list read\n", delivered);
    std::printf("%d title keystrokes until the list read delivers again:  page %8.1f ms   raw UPDATE + list SQL "
                "%8.1f ms   ratio %.2f\n",
                kKeys, p, b, p / b);
    std::printf("(medians of %d rounds)\n", kRounds);
    return 0;
}

#include "bench_todo_detail_page.moc"
