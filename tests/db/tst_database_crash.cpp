// Kills a writing process at random moments and checks that the file stays sound and that
// every write reported as committed is there.
#include "db/app_database.h"
#include "db/todos_dao.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

using namespace db;

namespace {

// main compares argv[1] with this flag to run as the writing child; the test passes it when it
// starts its own executable again.
const char *const kChildArg = "--crash-child";

// Writes tasks until killed: single inserts, updates and three-task batches. Each line on
// stdout names a task whose write has returned (committed).
int runChild(const QString &path, const QString &run)
{
    AppDatabase database(path);
    TodosDao todos(&database);
    // Loops until killed, each n naming key "<run>-<n>"; every third step (n % 3 == 2) writes a
    // batch of three keys "<key>b0".."<key>b2", the others one insert and one update.
    for (int n = 0;; ++n) {
        const QString key = run + QLatin1Char('-') + QString::number(n);
        if (n % 3 == 2) {
            QList<TodosCompanion> batch;
            for (int k = 0; k < 3; ++k) {
                TodosCompanion c;
                c.todoIndexId = key + QLatin1Char('b') + QString::number(k);
                c.title = QStringLiteral("batch ") + QString(200, QChar(0x5DE5));
                batch << c;
            }
            todos.insertAllTodo(batch);
            // Keys are printed only after insertAllTodo returns, so no printed line names a write
            // still under way.
            for (const auto &c : batch)
                std::printf("%s\n", qPrintable(*c.todoIndexId));
        } else {
            TodosCompanion c;
            c.todoIndexId = key;
            c.title = QStringLiteral("single");
            todos.insertTodo(c);
            // Reads back the row just inserted, so the update that follows changes a stored row.
            Todo t = todos.getAllTodosWithTodoIndexId(key).first();
            t.content = QString(500, QLatin1Char('x'));
            todos.updateTodo(t);
            std::printf("%s\n", qPrintable(key));
        }
        // Flushing after every step sends each key to the pipe at once, so a kill drops at most
        // the lines of the step under way, and the parent's wait for a first line can end.
        std::fflush(stdout);
    }
}

// Returns column 0 of every row the statement yields, read as UTF-8 text.
QStringList column(sqlite3 *h, const char *sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

} // namespace

class TestDatabaseCrash : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLosesNothingCommitted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("db.sqlite"));
        // A fixed seed gives the same kill delays on every test run.
        QRandomGenerator random(20240310);
        QStringList reported;
        // All 50 children write into the same file, and `reported` keeps growing, so keys from
        // earlier runs are checked again after each later kill.
        for (int run = 0; run < 50; ++run) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kChildArg), path, QStringLiteral("r%1").arg(run)});
            QVERIFY(child.waitForStarted());
            // Wait for the first committed write, then let it run a random while.
            QVERIFY(QTest::qWaitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 10000));
            // bounded(1, 15) yields 1 to 14 ms.
            QTest::qWait(int(random.bounded(1, 15)));
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            // The last piece is either empty or a line cut by the kill: not reported.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                reported << QString::fromLatin1(lines[i]);

            sqlite3 *h = nullptr;
            QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
            // SQLite's integrity check yields the single row "ok" only for a sound file.
            QCOMPARE(column(h, "PRAGMA integrity_check"), QStringList{"ok"});
            const QStringList stored = column(h, "SELECT todo_index_id FROM todos");
            sqlite3_close(h);
            const QSet<QString> have(stored.cbegin(), stored.cend());
            for (const QString &key : std::as_const(reported))
                QVERIFY2(have.contains(key), qPrintable(QStringLiteral("run %1 lost %2").arg(run).arg(key)));
        }
        // The runs must together report at least 50 keys.
        QVERIFY(reported.size() >= 50);
    }
};

int main(int argc, char **argv)
{
    // Child mode needs four arguments: program, flag, database path and run prefix.
    if (argc >= 4 && std::strcmp(argv[1], kChildArg) == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestDatabaseCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_database_crash.moc"
