// A damaged database file of a signed-in planner: found by the check that the start's open
// leaves until the first frame (or that a pull or a write before then runs first), met by the
// open itself where it hits SQLite's list of tables, or met by a write after the open (a
// damaged page, or a first page that is no database's any more). The user is told, the file
// is kept aside as it was on disk (nothing written to it, not even to its log), the planner
// goes on with a new file, and the account's records come back with a full pull.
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
#include "two_devices.h"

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

// Overwrites `size` bytes from `offset` with bytes no page holds.
bool overwrite(const QString &path, qint64 offset, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < offset + size)
        return false;
    QByteArray garbage(size, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    return f.seek(offset) && f.write(garbage) == garbage.size();
}

// Overwrites `count` pages from page `first` (1-based).
bool overwritePages(const QString &path, qint64 first, qint64 count)
{
    return overwrite(path, (first - 1) * kPage, count * kPage);
}

// The pages of the file's list of tables: the b-tree of sqlite_schema, rooted at page 1
// behind the file's 100-byte header, in the order of a walk from the root.
QList<qint64> tableListPages(const QByteArray &file)
{
    const auto byte = [&file](qint64 at) { return at < file.size() ? quint32(quint8(file[at])) : 0u; };
    const auto u16 = [&](qint64 at) { return byte(at) << 8 | byte(at + 1); };
    const auto u32 = [&](qint64 at) { return u16(at) << 16 | u16(at + 2); };
    QList<qint64> pages;
    QList<qint64> todo{1};
    while (!todo.isEmpty() && pages.size() < 100) {
        const qint64 page = todo.takeFirst();
        pages << page;
        const qint64 start = (page - 1) * kPage;
        const qint64 header = start + (page == 1 ? 100 : 0);
        if (byte(header) != 0x05) // a leaf
            continue;
        // An interior page: each cell begins with its left child; the right-most one follows.
        for (quint32 cell = 0; cell < u16(header + 3); ++cell)
            todo << u32(start + u16(header + 12 + 2 * cell));
        todo << u32(header + 8);
    }
    return pages;
}

} // namespace

// What comes first after a start whose open left its check pending.
enum class First { Shown, SyncAll, Pull, Write };
Q_DECLARE_METATYPE(First)
// What the damage of a closed file hits: pages of rows, or SQLite's list of tables (its
// first page behind the file's sound header, or a later page of it).
enum class Hit { Rows, TablesFirstPage, TablesLaterPage };
Q_DECLARE_METATYPE(Hit)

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

    // Every page in the file itself, then its last pages (where the next task goes), or its
    // first page with the file's header, go bad under the running planner, out of its cache.
    void damageUnderThePlanner(bool header = false)
    {
        db::AppDatabase &database = f->db->database();
        database.connection().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        const qint64 pages = QFileInfo(database.path()).size() / kPage;
        QVERIFY(header ? overwritePages(database.path(), 1, 1) : overwritePages(database.path(), pages - 1, 2));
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
        QTest::addColumn<bool>("header"); // "file is not a database" rather than "malformed"
        QTest::addColumn<Hit>("hit");     // at the start
        QTest::newRow("found by the check after the first frame") << true << First::Shown << false << Hit::Rows;
        QTest::newRow("found before the sync's first pull") << true << First::SyncAll << false << Hit::Rows;
        QTest::newRow("found before a pull writes") << true << First::Pull << false << Hit::Rows;
        QTest::newRow("found before a write") << true << First::Write << false << Hit::Rows;
        QTest::newRow("the list of tables' first page, met by the open")
            << true << First::Shown << false << Hit::TablesFirstPage;
        QTest::newRow("a later page of the list of tables, met by the open")
            << true << First::Write << false << Hit::TablesLaterPage;
        QTest::newRow("met by a write after the open") << false << First::Shown << false << Hit::Rows;
        QTest::newRow("no database any more, met by a write after the open")
            << false << First::Shown << true << Hit::Rows;
    }
    void damagedFileIsSetAsideAndRefilled()
    {
        QFETCH(bool, atStart);
        QFETCH(First, first);
        QFETCH(bool, header);
        QFETCH(Hit, hit);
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
            const QList<qint64> tableList = tableListPages(readAll(file));
            switch (hit) {
            case Hit::Rows:
                QVERIFY(overwritePages(file, pages / 2, 4));
                break;
            case Hit::TablesFirstPage:
                QVERIFY(overwrite(file, 100, kPage - 100));
                break;
            case Hit::TablesLaterPage:
                QVERIFY2(tableList.size() > 1, "the list of tables fits its first page");
                QVERIFY(overwritePages(file, tableList.last(), 1));
                break;
            }
        } else {
            QVERIFY(DatabaseProblem::checkAtStart(&view, database));
            damageUnderThePlanner(header);
        }
        const QByteArray damaged = readAll(file);

        if (atStart) {
            // The open reads the file and leaves its check pending; the check runs before
            // anything is written. The open's own statements need the list of tables: they
            // meet its damage, and the start goes on with a new file.
            QVERIFY(DatabaseProblem::checkAtStart(&view, database));
            QCOMPARE(database.checkPending(), hit == Hit::Rows);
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
            if (header)
                QCOMPARE(failed.first().at(0).toInt() & 0xff, SQLITE_NOTADB);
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

    // A's file is set aside while an answer meant for it is under way: held by the server
    // and answered after, lost after, or a pull answered after. The old session ends with
    // the old file: its answer writes nothing into the new file (no tombstone whose
    // deletion reaches the server, no last pull time over the reset to 0), and the new
    // file is refilled from the server, even when its forced pull is refused.
    void answersOfASetAsideFileWriteNothing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("an add answered after") << "answered";
        QTest::newRow("an add answer lost after") << "lost";
        QTest::newRow("a pull answered after") << "pull";
    }
    void answersOfASetAsideFileWriteNothing()
    {
        QFETCH(QString, answer);
        const QString addPath = QStringLiteral("/sync/addTodo");
        const QString pullPath = QStringLiteral("/sync/pullTodo");
        TwoDevices devices(*f, QStringLiteral("aside-") + answer);
        // Both devices hold a task of B's.
        DatabaseProvider *b = devices.on(devices.b, true);
        QVERIFY(b);
        const QString first = b->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("first")));
        QVERIFY(devices.sync(devices.b));
        QVERIFY(devices.sync(devices.a));
        QString held;
        if (answer == QLatin1String("pull")) {
            // B makes another; A's pull for it is held.
            b = devices.on(devices.b, true);
            QVERIFY(b);
            held = b->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("second")));
            QVERIFY(devices.sync(devices.b));
            QVERIFY(devices.on(devices.a, true));
            f->server->setFault(pullPath, StandinServer::Fault::gate());
            const auto sent = f->server->log(pullPath).size();
            SyncAll::doAllWork();
            QVERIFY(QTest::qWaitFor([&] { return f->server->log(pullPath).size() > sent; }, 5000));
        } else {
            // A makes a task; its add is held.
            f->server->setFault(addPath, StandinServer::Fault::gate());
            if (answer == QLatin1String("lost"))
                f->server->setFault(pullPath, StandinServer::Fault::gate());
            DatabaseProvider *a = devices.on(devices.a, true);
            QVERIFY(a);
            held = a->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("held")));
            QVERIFY(QTest::qWaitFor([&] { return !f->server->log(addPath).isEmpty(); }, 5000));
        }

        // A's file is found damaged and set aside.
        QSignalSpy aside(&devices.a.db->database(), &db::AppDatabase::damagedFileSetAside);
        QVERIFY(devices.a.db->database().reportFailure(db::DbError(QStringLiteral("database disk image is malformed"),
                                                                   SQLITE_CORRUPT)));
        QVERIFY(aside.wait(5000));

        if (answer == QLatin1String("answered")) {
            f->server->releaseGate(addPath); // stored, and A gets the answer
        } else if (answer == QLatin1String("lost")) {
            // A gives up on the add (its forced pull goes out), then the server stores it.
            QVERIFY(QTest::qWaitFor([&] { return !f->server->log(pullPath).isEmpty(); }, 10000));
            f->server->releaseGate(addPath);
            f->server->releaseGate(pullPath);
        } else {
            // The old pull is answered; the forced pull of the new file is refused.
            f->server->releaseGate(pullPath);
            StandinServer::Fault refused = StandinServer::Fault::refuse(500, QStringLiteral("busy"));
            refused.times = 1;
            f->server->setFault(pullPath, refused);
        }
        QVERIFY(SyncFixture::waitIdle());
        f->server->clearFaults();

        QVERIFY(devices.sync(devices.a));
        QVERIFY(devices.sync(devices.b));
        QVERIFY(devices.sync(devices.a));
        // The server keeps the held task, and both devices hold both tasks.
        QCOMPARE(devices.serverRecords(QStringLiteral("todo"), QStringLiteral("todoIndexId")).size(), size_t(2));
        QVERIFY(devices.serverRecords(QStringLiteral("todo"), QStringLiteral("todoIndexId")).count(held));
        for (TwoDevices::Device *d : {&devices.a, &devices.b}) {
            QVERIFY(!d->db->todosWithIndexId(first).isEmpty());
            QVERIFY(!d->db->todosWithIndexId(held).isEmpty());
        }
        QCOMPARE(devices.agree(), QString());
    }
};

QTEST_MAIN(TstDatabaseDamage)
#include "tst_database_damage.moc"
