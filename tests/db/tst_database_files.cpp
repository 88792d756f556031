// The database file on disk: a file the planner can't use stops the start with a dialog
// and is left exactly as it was (modes, contents, neighbours); a damaged one is kept aside
// as it was and the planner starts on a new file; modes are set only on what
// the planner creates; a foreign version-0 file is backed up and rebuilt; a file that is
// gone or empty is made anew and the account's records are pulled whole; a clean quit
// leaves everything in db.sqlite itself.
#include "db/app_database.h"
#include "db/list_tag_daos.h"
#include "db/todos_dao.h"
#include "config/my_config.h"
#include "engine/engine_view.h"
#include "provider/theme_wrapper.h"
#include "standin_server.h"
#include "sync/sync_all.h"
#include "test_env.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/dialog_util/dialog_route.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sqlite3.h>

using namespace db;

namespace {

constexpr QFile::Permissions kMode0444 = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions kMode0555 = kMode0444 | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
constexpr QFile::Permissions kMode0644 = kMode0444 | QFile::WriteOwner;
constexpr QFile::Permissions kMode0755 = kMode0555 | QFile::WriteOwner;
constexpr QFile::Permissions kMode0600 = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kMode0700 = kMode0600 | QFile::ExeOwner;
// The bits that make a mode (QFileInfo reports the user's own bits as well).
constexpr QFile::Permissions kModeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
    | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QFile::Permissions modeOf(const QString &path)
{
    return QFileInfo(path).permissions() & kModeBits;
}

// Writes a database file with one task table row, at `version`, by hand.
void writeDatabase(const QString &path, int version, bool wal = false)
{
    sqlite3 *h = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &h), SQLITE_OK);
    const QByteArray sql = QByteArray("CREATE TABLE todos (id INTEGER PRIMARY KEY, title TEXT);"
                                      "INSERT INTO todos (title) VALUES ('kept');")
        + (wal ? "PRAGMA journal_mode=WAL;" : "") + "PRAGMA user_version = " + QByteArray::number(version) + ";";
    QCOMPARE(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every entry under `dir` (itself included): its mode and, for a file, a checksum.
QStringList snapshot(const QString &dir)
{
    QStringList out{QStringLiteral(". %1").arg(int(modeOf(dir)), 0, 8)};
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(dir).relativeFilePath(path) + QStringLiteral(" %1").arg(int(modeOf(path)), 0, 8);
        if (it.fileInfo().isFile()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                line += QLatin1Char(' ')
                    + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        }
        out << line;
    }
    out.sort();
    return out;
}

int rowsIn(const QString &path, const char *table)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return -1;
    }
    sqlite3_stmt *st = nullptr;
    int n = -1;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return n;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the application's event loop until something quits it; answers its exit code
// (99 when nothing did within 10 s).
int runUntilQuit(const std::function<void()> &inside)
{
    QTimer::singleShot(0, inside);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    return QCoreApplication::exec();
}

} // namespace

class TestDatabaseFiles : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> m_env;
    QString dbPath() const { return m_env->dataDir() + QStringLiteral("/db.sqlite"); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_env->registerBasicPlugins();
        m_env->loadSettings();
        ThemeWrapper::resetForTesting();
    }
    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        ThemeWrapper::resetForTesting(); // closes the database before its folder goes
        AppDatabase::setForcedSyncHook({}); // the start installed the sync's
        AppDatabase::setDamagedFileHook({});
        QFile::setPermissions(m_env->dataDir(), kMode0755);
        if (QFileInfo(dbPath()).isFile())
            QFile::setPermissions(dbPath(), kMode0644);
        m_env.reset();
    }

    void unusableFileStopsTheStartUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder as db.sqlite") << "folder" << "它是一个文件夹，不是数据库";
        QTest::newRow("0444 file") << "read-only file" << "它是只读的";
        QTest::newRow("0555 folder") << "read-only folder" << "它所在的文件夹是只读的";
        QTest::newRow("version 51") << "v51" << "它由更新版本的应用写入（版本 51），请更新应用后再打开";
        QTest::newRow("version 51, WAL") << "v51 wal" << "它由更新版本的应用写入（版本 51），请更新应用后再打开";
        QTest::newRow("random bytes") << "garbage" << "它不是数据库文件";
        QTest::newRow("link to a database elsewhere") << "link" << "它是一个符号链接";
        QTest::newRow("locked by another program") << "locked" << "它正被其他程序占用";
    }
    void unusableFileStopsTheStartUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString file = dbPath();
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(file));
            QFile::setPermissions(file, kMode0755);
            writeBytes(file + QStringLiteral("/inside"), "a file of somebody else");
        } else if (kind == QLatin1String("garbage")) {
            QByteArray bytes(8192, '\0');
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            writeBytes(file, bytes);
            QFile::setPermissions(file, kMode0644);
        } else if (kind == QLatin1String("link")) {
            // A database the planner could use, in a folder of its own; the snapshot below
            // follows the link, so it covers that file's bytes and mode.
            const QString outside = m_env->configDir() + QStringLiteral("/elsewhere.sqlite");
            writeDatabase(outside, 50);
            QFile::setPermissions(outside, kMode0644);
            QVERIFY(QFile::link(outside, file));
        } else {
            writeDatabase(file, kind.startsWith(QLatin1String("v51")) ? 51 : 50, kind.endsWith(QLatin1String("wal")));
            QFile::setPermissions(file, kind == QLatin1String("read-only file") ? kMode0444 : kMode0644);
        }
        // Another program's write under way: not even a read gets in.
        std::unique_ptr<sqlite3, decltype(&sqlite3_close)> holder(nullptr, &sqlite3_close);
        if (kind == QLatin1String("locked")) {
            sqlite3 *h = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &h), SQLITE_OK);
            holder.reset(h);
            QCOMPARE(sqlite3_exec(h, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        if (kind == QLatin1String("read-only folder"))
            QFile::setPermissions(m_env->dataDir(), kMode0555);
        const QStringList before = snapshot(m_env->dataDir());

        EngineView view; // runs the planner's own entry
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitFor([] { return !DialogRoute::openRoutes().isEmpty(); }, 5000));
        QCOMPARE(view.rootView(), nullptr); // no screen is built
        DialogRoute *route = DialogRoute::openRoutes().first();
        const auto *message = route->findChild<QLabel *>(QStringLiteral("DialogMessage"));
        QVERIFY(message);
        // In the interface's Chinese, the path as it is.
        QCOMPARE(route->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("无法打开数据库"));
        QCOMPARE(message->text(), QStringLiteral("数据库文件\n%1\n无法使用：%2。\n\n"
                                                 "磁盘上的文件没有任何改动。关闭此提示后，应用将退出。")
                                      .arg(file, reason));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QCOMPARE(route->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->text(), QStringLiteral("退出"));
        // A click outside does not close it; only the button does, and then the planner quits.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!route->isClosed());
        auto *quit = route->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
        QVERIFY(quit);
        QCOMPARE(runUntilQuit([quit] { quit->click(); }), 1);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        ThemeWrapper::resetForTesting();
        QCOMPARE(snapshot(m_env->dataDir()), before);
    }

    // Damaged behind its header: in pages of rows (found by the check once the first frame
    // is shown), or in the list of tables on page 1 (met by the open's first statements).
    void damagedFileIsKeptAsideAndTheStartGoesOn_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("size");
        QTest::newRow("pages of rows") << qint64(6 * 4096) << qint64(4 * 4096);
        QTest::newRow("the list of tables") << qint64(100) << qint64(4096 - 100);
    }
    void damagedFileIsKeptAsideAndTheStartGoesOn()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, size);
        // A sound database of several pages of rows, damaged inside after its header.
        {
            AppDatabase made(dbPath());
            TodosDao todos(&made);
            QList<TodosCompanion> rows;
            for (int i = 0; i < 200; ++i) {
                TodosCompanion c;
                c.todoIndexId = QStringLiteral("task-%1").arg(i);
                c.title = QStringLiteral("task %1 ").arg(i) + QString(100, QLatin1Char('x'));
                rows << c;
            }
            todos.insertAllTodo(rows);
            made.close();
        }
        {
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() >= 12 * 4096);
            QByteArray garbage(size, '\0');
            for (int i = 0; i < garbage.size(); ++i)
                garbage[i] = char((i * 7919 + 13) % 251);
            QVERIFY(f.seek(offset));
            QCOMPARE(f.write(garbage), garbage.size());
        }
        QFile::setPermissions(dbPath(), kMode0644);
        const QStringList before = snapshot(m_env->dataDir());
        QCOMPARE(before.size(), 2); // the folder and db.sqlite
        const QString movedTo = dbPath() + QStringLiteral(".damaged-");

        EngineView view; // runs the planner's own entry
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitFor([] { return !DialogRoute::openRoutes().isEmpty(); }, 5000));
        QVERIFY(view.rootView()); // the screens are built
        DialogRoute *route = DialogRoute::openRoutes().first();
        const auto *message = route->findChild<QLabel *>(QStringLiteral("DialogMessage"));
        QVERIFY(message);
        // In the interface's Chinese, both paths as they are.
        const QRegularExpression aside(QStringLiteral("\n(%1\\d{8}-\\d{6})\n")
                                           .arg(QRegularExpression::escape(movedTo)));
        const QString movedName = aside.match(message->text()).captured(1);
        QVERIFY2(!movedName.isEmpty(), qPrintable(message->text()));
        QCOMPARE(route->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("数据库已损坏"));
        QCOMPARE(message->text(), QStringLiteral("数据库文件\n%1\n已损坏，已原样保留为\n%2\n\n应用将使用新的数据库"
                                                 "继续运行。登录后，您的清单、任务和标签会从服务器恢复。")
                                      .arg(dbPath(), movedName));
        QCOMPARE(route->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->text(), QStringLiteral("确定"));
        // Closing it closes the dialog alone.
        route->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
        QCOMPARE(runUntilQuit([] { QTimer::singleShot(200, [] { QCoreApplication::exit(0); }); }), 0);
        QVERIFY(DialogRoute::openRoutes().isEmpty());

        ThemeWrapper::resetForTesting();
        // The damaged file lies aside with its mode and bytes; db.sqlite is a new database.
        const QStringList after = snapshot(m_env->dataDir());
        const QString fileLine = before.filter(QStringLiteral("db.sqlite ")).first();
        const QString rest = fileLine.mid(QStringLiteral("db.sqlite").size()); // " <mode> <checksum>"
        const QRegularExpression asideName(QStringLiteral("^db\\.sqlite\\.damaged-\\d{8}-\\d{6}$"));
        bool kept = false;
        for (const QString &line : after) {
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            kept = kept || (asideName.match(name).hasMatch() && line.mid(name.size()) == rest);
        }
        QVERIFY2(kept, qPrintable(after.join(QLatin1Char('\n'))));
        QCOMPARE(rowsIn(dbPath(), "todos"), 0);
        QCOMPARE(rowsIn(dbPath(), "tomatoes"), 0);
    }

    // The start of a planner whose file is gone or was found empty, while its last pull times
    // say it holds what the server sent: the start goes on with a new file and every kind is
    // pulled whole. Signed out, nothing is sent to the server.
    void newFileAtTheStartPullsEverything_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("empty"); // a file of zero bytes, else none
        QTest::newRow("file gone") << true << false;
        QTest::newRow("file of zero bytes") << true << true;
        QTest::newRow("file gone, signed out") << false << false;
    }
    void newFileAtTheStartPullsEverything()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, empty);
        StandinServer server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.writeConfig(m_env->configDir() + QStringLiteral("/kestu.conf")));
        MyConfig::reload();
        if (signedIn) {
            const qint64 user = server.seedUser(QStringLiteral("tok-files"));
            SpUtil::saveData(SpKeys::userId, user);
            SpUtil::saveData(SpKeys::token, QStringLiteral("tok-files"));
            for (const QString &key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34,
                                       SpKeys::welcomePage44, SpKeys::welcomePage74, SpKeys::welcomePage84})
                SpUtil::saveData(key, true);
        }
        const QStringList pullKeys{SpKeys::lastPullTimeCategory, SpKeys::lastPullTimeTodoTags, SpKeys::lastPullTimeTag,
                                   SpKeys::lastPullTimeTodo, SpKeys::lastPullTimeVelk};
        for (const QString &key : pullKeys)
            SpUtil::saveData(key, qint64(1651536000000));
        if (empty)
            writeBytes(dbPath(), QByteArray());
        const QStringList nouns{QStringLiteral("Category"), QStringLiteral("TodoTags"), QStringLiteral("Tag"),
                                QStringLiteral("Todo"), QStringLiteral("Velk")};
        const auto pulled = [&] {
            for (const QString &noun : nouns)
                if (server.log(QStringLiteral("/sync/pull") + noun).isEmpty())
                    return false;
            return true;
        };

        EngineView view; // runs the planner's own entry
        view.resize(800, 600);
        view.show();
        if (signedIn) {
            QTRY_VERIFY_WITH_TIMEOUT(pulled(), 10000);
        } else {
            QVERIFY(QTest::qWaitFor([&] { return view.rootView() != nullptr; }, 5000));
            QTest::qWait(1000); // past the root page's first sync, had there been one
        }
        QTRY_VERIFY_WITH_TIMEOUT(SyncAll::isIdle(), 10000);
        QVERIFY(view.rootView());
        for (const QString &key : pullKeys)
            QCOMPARE(SpUtil::getData<qint64>(key, -1), qint64(0));
        if (!signedIn) {
            for (const auto &request : server.log())
                QVERIFY2(!request.path.startsWith(QLatin1String("/sync/")), qPrintable(request.path));
            QCOMPARE(rowsIn(dbPath(), "todos"), 0);
            return;
        }
        // Every pull asked for everything (the server's records changed after time 0).
        for (const QString &noun : nouns)
            for (const auto &request : server.log(QStringLiteral("/sync/pull") + noun)) {
                QString latest;
                for (const auto &[name, value] : request.fields)
                    if (name == QLatin1String("latestTime"))
                        latest = value;
                QCOMPARE(latest, QStringLiteral("0"));
            }
    }

    void modesAreSetOnlyOnWhatIsCreated_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::newRow("nothing there") << false << false << int(kMode0700) << int(kMode0600);
        QTest::newRow("a 0755 folder") << true << false << int(kMode0755) << int(kMode0600);
        QTest::newRow("a 0644 database") << true << true << int(kMode0755) << int(kMode0644);
    }
    void modesAreSetOnlyOnWhatIsCreated()
    {
        QFETCH(bool, folderExists);
        QFETCH(bool, fileExists);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        // A folder of the user's own choice, under the private data folder.
        const QString folder = m_env->dataDir() + QStringLiteral("/chosen");
        const QString file = folder + QStringLiteral("/db.sqlite");
        if (folderExists) {
            QVERIFY(QDir().mkdir(folder));
            QFile::setPermissions(folder, kMode0755);
        }
        if (fileExists) {
            AppDatabase made(file);
            QVERIFY(made.tryOpen());
            made.close();
            QFile::setPermissions(file, kMode0644);
        }
        AppDatabase database(file);
        QVERIFY2(database.tryOpen(), qPrintable(database.openError()));
        TagsDao(&database).getAllTagsWithState(0);
        database.close();
        QCOMPARE(int(modeOf(folder)), folderMode);
        QCOMPARE(int(modeOf(file)), fileMode);
    }

    void foreignVersionZeroFileIsBackedUpAndRebuilt()
    {
        // A file without a version whose `todos` is somebody else's table.
        writeDatabase(dbPath(), 0);
        AppDatabase database;
        TodosDao todos(&database);
        QVERIFY(todos.getAllTodosWithState(0).isEmpty()); // no "no such column"
        database.close();
        const QString bak = dbPath() + QStringLiteral(".v0.bak");
        QVERIFY(QFile::exists(bak));
        QCOMPARE(modeOf(bak), kMode0600);
        QCOMPARE(rowsIn(bak, "todos"), 1);
        QCOMPARE(rowsIn(dbPath(), "todos"), 0);
        QCOMPARE(rowsIn(dbPath(), "tomatoes"), 0); // every table is there
    }

    // The planner quits (a signal while it starts) before the check of its file has run:
    // nothing but a sound file's log is ever written into it, and db.sqlite is left alone.
    // A file with an empty log (the usual case) stays byte for byte as it was, damaged or
    // not, and the next start's check still finds the damage; a log that a crash left is
    // written back into a sound file, and goes aside with a damaged one, byte for byte.
    void quitBeforeTheCheckLeavesTheFileAlone_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("crashLog");
        QTest::newRow("sound") << false << false;
        QTest::newRow("damaged") << true << false;
        QTest::newRow("sound, with a log a crash left") << false << true;
        QTest::newRow("damaged, with a log a crash left") << true << true;
    }
    void quitBeforeTheCheckLeavesTheFileAlone()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, crashLog);
        const QString wal = dbPath() + QStringLiteral("-wal");
        {
            AppDatabase made(dbPath());
            QList<TodosCompanion> rows;
            for (int i = 0; i < 200; ++i) {
                TodosCompanion c;
                c.todoIndexId = QStringLiteral("task-%1").arg(i);
                c.title = QStringLiteral("task %1 ").arg(i) + QString(100, QLatin1Char('x'));
                rows << c;
            }
            TodosDao(&made).insertAllTodo(rows);
            made.close();
        }
        if (crashLog) {
            // Written, then gone without a close that writes the log back (as at a crash).
            AppDatabase made(dbPath());
            TagsCompanion c;
            c.tagIndexId = QStringLiteral("tag-in-the-log");
            c.title = QStringLiteral("in the log");
            TagsDao(&made).insertTag(c);
            sqlite3_db_config(made.connection().handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        QCOMPARE(QFileInfo(wal).size() > 0, crashLog);
        if (damaged) {
            // The last pages of rows, which the open's own statements never read.
            QFile f(dbPath());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() >= 12 * 4096);
            QVERIFY(f.seek(f.size() - 2 * 4096));
            QByteArray garbage(2 * 4096, '\0');
            for (int i = 0; i < garbage.size(); ++i)
                garbage[i] = char((i * 7919 + 13) % 251);
            QCOMPARE(f.write(garbage), garbage.size());
        }
        const QByteArray file = readAll(dbPath());
        const QByteArray log = readAll(wal);
        {
            AppDatabase database(dbPath());
            QVERIFY2(database.tryOpenLeavingCheck(), qPrintable(database.openError()));
            QVERIFY(database.checkPending());
            // What the first screen reads.
            QCOMPARE(TagsDao(&database).getAllTagsWithState(0).size(), crashLog ? 1 : 0);
            QCOMPARE(runUntilQuit([] { QCoreApplication::quit(); }), 0);
            QVERIFY(!database.checkPending());
        }
        const QStringList names =
            QDir(m_env->dataDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (damaged && crashLog) {
            // Set aside with its log, as the check finds a damaged file at any other time.
            const QStringList aside =
                names.filter(QRegularExpression(QStringLiteral("^db\\.sqlite\\.damaged-\\d{8}-\\d{6}$")));
            QCOMPARE(aside.size(), 1);
            const QString movedTo = m_env->dataDir() + QLatin1Char('/') + aside.first();
            QCOMPARE(readAll(movedTo), file);
            QCOMPARE(readAll(movedTo + QStringLiteral("-wal")), log);
            QVERIFY2(names.filter(QRegularExpression(QStringLiteral("^db\\.sqlite(-|$)"))).isEmpty(),
                     qPrintable(names.join(QLatin1Char(' '))));
            return;
        }
        QCOMPARE(names, QStringList{QStringLiteral("db.sqlite")});
        if (!crashLog) {
            // Nothing was written into the file.
            QVERIFY(readAll(dbPath()) == file);
        } else {
            // db.sqlite alone holds what the log held.
            QCOMPARE(rowsIn(dbPath(), "tags"), 1);
            QCOMPARE(rowsIn(dbPath(), "todos"), 200);
        }
        if (damaged) {
            // The next start still finds the damage, and sets the file aside.
            AppDatabase database(dbPath());
            QVERIFY(database.tryOpenLeavingCheck());
            QVERIFY(database.checkPending());
            QVERIFY(!database.runPendingCheck());
            QVERIFY(!QFile::exists(dbPath()));
        }
    }

    void cleanQuitLeavesEverythingInTheFile()
    {
        AppDatabase database;
        TagsDao tags(&database);
        for (int i = 0; i < 50; ++i) {
            TagsCompanion c;
            c.tagIndexId = QStringLiteral("tag%1").arg(i);
            c.title = QStringLiteral("T%1").arg(i);
            tags.insertTag(c);
        }
        QVERIFY(QFile::exists(dbPath() + QStringLiteral("-wal")));
        QCOMPARE(runUntilQuit([] { QCoreApplication::quit(); }), 0);
        QVERIFY(!QFile::exists(dbPath() + QStringLiteral("-wal")));
        // db.sqlite alone, as a user would copy it, holds every row.
        const QString copy = m_env->dataDir() + QStringLiteral("/copy.sqlite");
        QVERIFY(QFile::copy(dbPath(), copy));
        QCOMPARE(rowsIn(copy, "tags"), 50);
        // The next statement opens the file again.
        QCOMPARE(tags.getAllTagsWithState(0).size(), 50);
    }
};

QTEST_MAIN(TestDatabaseFiles)
#include "tst_database_files.moc"
