// A damaged database file of a signed-in planner: found by the check that the start's open
// leaves until the first frame (or that a pull or a write before then runs first), or met by
// a write after the open. The user is told, the file is kept aside as it was on disk (nothing
// written to it, not even to its log), the planner goes on with a new file, and the
// account's records come back with a full pull.
#include "engine/plugin_interfaces.h"

#include <QObject>

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "sync_fixture.h"

#include "sync/sync_todo.h"

#include "db/app_database.h"
#include "ui/app/database_problem.h"
#include "utils/dialog_util/dialog_route.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <sqlite3.h>

namespace {

constexpr int kTasks = 300;
constexpr qint64 kPage = 4096;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites `count` pages from page `first` (1-based) with bytes no page holds.
bool overwritePages(const QString &path, qint64 first, qint64 count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < (first - 1 + count) * kPage)
        return false;
    QByteArray garbage(count * kPage, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    return f.seek((first - 1) * kPage) && f.write(garbage) == garbage.size();
}

} // namespace

// What comes first after a start whose open left its check pending.
enum class First { Shown, SyncAll, Pull, Write };
Q_DECLARE_METATYPE(First)

class TstDatabaseDamage : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    // The account's tasks, pulled into the file: several pages of rows.
    void pullTasks()
    {
        for (int i = 0; i < kTasks; ++i)
            f->server->putRecord(f->userId, QStringLiteral("todo"),
                                 SyncFixture::taskRecord(QStringLiteral("T%1").arg(i),
                                                         QStringLiteral("任务 %1 ").arg(i) + QString(60, QChar(0x5DE5))));
        SyncAll::doAllWork();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->count(QStringLiteral("todos")), kTasks);
    }

    // Every page in the file itself, then its last pages (where the next task goes) go bad
    // under the running planner, out of its cache.
    void damageUnderThePlanner()
    {
        db::AppDatabase &database = f->db->database();
        database.connection().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        const qint64 pages = QFileInfo(database.path()).size() / kPage;
        QVERIFY(overwritePages(database.path(), pages - 1, 2));
        sqlite3_db_release_memory(database.connection().handle());
    }

private slots:
    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        Clock::setNowForTesting([] { return QDateTime(QDate(2022, 5, 3), QTime(9, 0)); });
    }
    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        f.reset();
        Clock::setNowForTesting({});
        db::AppDatabase::setDamagedFileHook({});
    }

    void damagedFileIsSetAsideAndRefilled_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<First>("first");
        QTest::newRow("found by the check after the first frame") << true << First::Shown;
        QTest::newRow("found before the sync's first pull") << true << First::SyncAll;
        QTest::newRow("found before a pull writes") << true << First::Pull;
        QTest::newRow("found before a write") << true << First::Write;
        QTest::newRow("met by a write after the open") << false << First::Shown;
    }
    void damagedFileIsSetAsideAndRefilled()
    {
        QFETCH(bool, atStart);
        QFETCH(First, first);
        pullTasks();
        // A task the server has and this file not: the pulls write it.
        f->server->putRecord(f->userId, QStringLiteral("todo"),
                             SyncFixture::taskRecord(QStringLiteral("T-new"), QStringLiteral("新任务")));
        int tasks = kTasks + 1;

        db::AppDatabase &database = f->db->database();
        const QString file = database.path();
        QWidget view;
        view.resize(800, 600);
        view.show();
        if (atStart) {
            // Closed as at the end of a run, then damaged inside: the header stays sound.
            database.close();
            QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
            const qint64 pages = QFileInfo(file).size() / kPage;
            QVERIFY2(pages > 20, qPrintable(QString::number(pages)));
            QVERIFY(overwritePages(file, pages / 2, 4));
        } else {
            QVERIFY(DatabaseProblem::checkAtStart(&view, database));
            damageUnderThePlanner();
        }
        const QByteArray damaged = readAll(file);

        if (atStart) {
            // The open reads the file and leaves its check pending; the check runs before
            // anything is written.
            QVERIFY(DatabaseProblem::checkAtStart(&view, database));
            QVERIFY(database.checkPending());
            switch (first) {
            case First::Shown:
                DatabaseProblem::checkWhenShown(&view, database);
                break;
            case First::SyncAll:
                SyncAll::doAllWork();
                break;
            case First::Pull:
                SyncTodo::startPullTask(false);
                break;
            case First::Write:
                QVERIFY(!f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("new"))).isEmpty());
                ++tasks;
                break;
            }
        } else {
            // The write is refused whole and reported; the planner goes on.
            QSignalSpy failed(f->db.get(), &DatabaseProvider::writeFailed);
            QVERIFY(f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("new"))).isEmpty());
            QCOMPARE(failed.size(), 1);
            QVERIFY2(db::isDamageCode(failed.first().at(0).toInt()),
                     qPrintable(failed.first().at(1).toString()));
        }

        // The user is told where the file went.
        const QString movedTo = file + QStringLiteral(".damaged-20220503-090000");
        QVERIFY(QTest::qWaitFor([] { return !DialogRoute::openRoutes().isEmpty(); }, 5000));
        DialogRoute *route = DialogRoute::openRoutes().first();
        const auto *message = route->findChild<QLabel *>(QStringLiteral("DialogMessage"));
        QVERIFY(message);
        QVERIFY2(message->text().contains(file + QLatin1Char('\n')), qPrintable(message->text()));
        QVERIFY2(message->text().contains(movedTo + QLatin1Char('\n')), qPrintable(message->text()));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        // Kept byte for byte, its log beside it.
        QCOMPARE(readAll(movedTo), damaged);
        QVERIFY(QFile::exists(movedTo + QStringLiteral("-wal")));
        if (atStart)
            QCOMPARE(QFileInfo(movedTo + QStringLiteral("-wal")).size(), 0);
        QCOMPARE(QDir(QFileInfo(file).absolutePath())
                     .entryList({QStringLiteral("db.sqlite.damaged-*")}, QDir::Files)
                     .filter(QRegularExpression(QStringLiteral("damaged-\\d{8}-\\d{6}$")))
                     .size(),
                 1);

        // The full pull brings every task back into a new, sound file.
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(f->count(QStringLiteral("todos")), tasks);
        QVERIFY(f->todo(QStringLiteral("T%1").arg(kTasks - 1)));
        QVERIFY(f->todo(QStringLiteral("T-new")));
        // The planner goes on: the dialog closes alone, and writes are stored.
        route->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        QVERIFY(QTest::qWaitFor([] { return DialogRoute::openRoutes().isEmpty(); }, 2000));
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("after")));
        QVERIFY(f->todo(key));
        QCOMPARE(f->count(QStringLiteral("todos")), tasks + 1);
        QCOMPARE(f->db->database().readWith<QString>(QStringLiteral("PRAGMA integrity_check;"), {},
                                                     [](db::Statement &st, const db::ColumnIndex &) {
                                                         st.step();
                                                         return st.columnText(0);
                                                     }),
                 QStringLiteral("ok"));
    }

    void signOutThatMovesADamagedFileAsideKeepsTheNewOne()
    {
        pullTasks();
        damageUnderThePlanner();
        // The sign-out's read meets the damage; the sign-out moves the file aside itself.
        const SignOutOutcome outcome = f->db->deleteAll();
        QCOMPARE(outcome.result, SignOutOutcome::Result::MovedAside);
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("next account")));
        QTest::qWait(100);
        // The new file is not taken for the damaged one.
        const QString file = f->db->database().path();
        QVERIFY(QFile::exists(outcome.file));
        QVERIFY(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
        QVERIFY(f->todo(key));
    }
};

QTEST_MAIN(TstDatabaseDamage)
#include "tst_database_damage.moc"
