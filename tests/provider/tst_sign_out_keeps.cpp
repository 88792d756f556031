// Sign-out never destroys what was never uploaded, and an unreadable secrets file is
// kept aside instead of being read as "no token" and overwritten.
#include "db/app_database.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "sync/sync_all.h"
#include "test_env.h"
#include "ui/app/overlay_host.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/secret_store.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <sqlite3.h>

namespace {

// The titles of a database file. Opened for reading alone, SQLite leaves a write-ahead log
// ("-wal") aside when no other connection holds it; opened for writing (`throughLog`), it reads
// the file through its log.
QStringList titlesIn(const QString &file, bool throughLog = false)
{
    QStringList out;
    sqlite3 *db = nullptr;
    const int flags = throughLog ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT title FROM todos ORDER BY id", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

class TstSignOutKeeps : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DatabaseProvider> db;

    QString dbPath() const { return env->dataDir() + QStringLiteral("/db.sqlite"); }
    QStringList backups() const
    {
        return QDir(env->dataDir()).entryList({QStringLiteral("db.sqlite.signed-out-*")}, QDir::Files);
    }
    void openDatabase()
    {
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(dbPath());
        DatabaseProvider::setCurrentForTesting(db.get());
        SyncAll::installHooks();
    }
    QString addTask(const QString &title)
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = QString();
        return db->insertTodoCompanion(c);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        Clock::setNowForTesting([] { return QDateTime(QDate(2022, 5, 3), QTime(9, 0, 7)); });
    }
    void cleanup()
    {
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        env.reset();
    }

    // The forced sign-out that follows a refused token, with each kind of broken secrets file.
    void unreadableSecretsFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: a folder of that name
        QTest::newRow("random bytes") << QByteArray("\x8f\x01\xfe\x00\x7f\xc3(", 7);
        QTest::newRow("a truncated object") << QByteArray("{\"token\":\"ab");
        QTest::newRow("a number") << QByteArray("42");
        QTest::newRow("a folder") << QByteArray();
    }
    void unreadableSecretsFileIsKeptAside()
    {
        QFETCH(QByteArray, contents);
        const QString secrets = env->configDir() + QStringLiteral("/secrets.json");
        if (contents.isEmpty()) {
            QVERIFY(QDir().mkpath(secrets));
            QFile inner(secrets + QStringLiteral("/inside"));
            QVERIFY(inner.open(QIODevice::WriteOnly));
            inner.write("kept");
        } else {
            QFile f(secrets);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        env->registerBasicPlugins();
        env->loadSettings();
        SpUtil::saveData(SpKeys::userId, 7);
        QCOMPARE(SpUtil::getData<QString>(SpKeys::token, QStringLiteral("none")), QStringLiteral("none"));

        const QStringList aside = QDir(env->configDir()).entryList({QStringLiteral("secrets.json.unreadable-*")},
                                                                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = env->configDir() + QLatin1Char('/') + aside.first();
        if (contents.isEmpty()) {
            QVERIFY(QFileInfo(asidePath).isDir());
            QVERIFY(QFile::exists(asidePath + QStringLiteral("/inside")));
        } else {
            QFile f(asidePath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), contents);
        }

        // One task that was never uploaded; then the sign-out that a refused token brings.
        openDatabase();
        addTask(QStringLiteral("never uploaded"));
        ThemeWrapper::of<UserInfoProvider>().logout();
        const QStringList kept = backups();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(titlesIn(env->dataDir() + QLatin1Char('/') + kept.first()), QStringList{"never uploaded"});

        // A new token goes into a new file; the one kept aside is not touched.
        QVERIFY(SecretStore::instance()->write(SpKeys::token, QStringLiteral("new")).result());
        QCOMPARE(SecretStore::instance()->read(SpKeys::token).result(), QStringLiteral("new"));
        if (!contents.isEmpty()) {
            QFile f(asidePath);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), contents);
        }
    }

    // Before the tables are emptied: a copy when any row of a synced table is in a state
    // other than 100, none when everything is uploaded.
    void signOutBackup_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("backup");
        QTest::newRow("all uploaded") << "todos" << 100 << false;
        QTest::newRow("a new task") << "todos" << 0 << true;
        QTest::newRow("an edited task") << "todos" << 1 << true;
        QTest::newRow("a task deleted here") << "todos" << -1 << true;
        QTest::newRow("a new list") << "categories" << 0 << true;
        QTest::newRow("an edited tag") << "tags" << 1 << true;
        QTest::newRow("a new task-tag link") << "todo_tags" << 0 << true;
        QTest::newRow("a new Velk entry") << "velks" << 0 << true;
    }
    void signOutBackup()
    {
        QFETCH(QString, table);
        QFETCH(int, state);
        QFETCH(bool, backup);
        env->registerBasicPlugins();
        env->loadSettings();
        openDatabase();
        addTask(QStringLiteral("uploaded"));
        db->insertCategory(QStringLiteral("list"), QString());
        db->insertTag(QStringLiteral("tag"), QString());
        const QString key = db->todosDao().getAllTodosWithState(0).first().todoIndexId;
        db->insertTags(key, {QStringLiteral("tag")});
        VelksCompanion v;
        v.todoIndexId = key;
        v.velkType = 1;
        v.startDate = Clock::now();
        v.trend = 0;
        v.syncState = 0;
        v.uuid = 0;
        v.version = 0;
        db->insertVelkCompanion(v);
        for (const char *t : {"todos", "categories", "tags", "todo_tags", "velks"})
            db->database().connection().exec(QStringLiteral("UPDATE %1 SET sync_state = %2;")
                                                 .arg(QLatin1String(t))
                                                 .arg(QLatin1String(t) == table ? state : 100));

        db->deleteAll();
        QCOMPARE(titlesIn(dbPath()), QStringList());
        if (!backup) {
            QVERIFY(backups().isEmpty());
            return;
        }
        QCOMPARE(backups(), QStringList{"db.sqlite.signed-out-20220503-090007.bak"});
        const QString file = env->dataDir() + QStringLiteral("/db.sqlite.signed-out-20220503-090007.bak");
        QCOMPARE(QFileInfo(file).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(titlesIn(file), QStringList{"uploaded"});
        // A second sign-out in the same second keeps the first copy.
        addTask(QStringLiteral("second"));
        db->deleteAll();
        QCOMPARE(backups().size(), 2);
        QCOMPARE(titlesIn(file), QStringList{"uploaded"});
    }

    // The file goes aside with its log: rows committed but not yet written back into the
    // file (another connection's read keeps the log from being written back on close)
    // move with it, and none of them is left beside the new file.
    void movedAsideWithItsLog()
    {
        env->registerBasicPlugins();
        env->loadSettings();
        // No room for the copy's name, room for the moved file's.
        const QString path = env->dataDir() + QLatin1Char('/') + QString(221, QLatin1Char('d')) + QStringLiteral(".sqlite");
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(path);
        DatabaseProvider::setCurrentForTesting(db.get());
        addTask(QStringLiteral("in the file"));
        db->database().connection().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        sqlite3 *reader = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM todos;", nullptr, nullptr, nullptr), SQLITE_OK);
        addTask(QStringLiteral("in the log"));
        QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        QCOMPARE(titlesIn(path), QStringList({"in the file", "in the log"}));

        const SignOutOutcome outcome = db->deleteAll();
        QCOMPARE(int(outcome.result), int(SignOutOutcome::Result::MovedAside));
        QCOMPARE(outcome.file, path + QStringLiteral(".moved-20220503-090007"));
        QCOMPARE(titlesIn(outcome.file, true), QStringList({"in the file", "in the log"}));
        QCOMPARE(titlesIn(path, true), QStringList());
        QVERIFY(QFileInfo(outcome.file + QStringLiteral("-wal")).size() > 0);
        addTask(QStringLiteral("next account"));
        QCOMPARE(titlesIn(path, true), QStringList{"next account"});
        // The new file is closed (its log written back) before the reader lets go of the old one.
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        QCOMPARE(titlesIn(outcome.file, true), QStringList({"in the file", "in the log"}));
        QCOMPARE(titlesIn(path, true), QStringList{"next account"});
    }

    // Sign-out when no copy can be made (here the file's name leaves no room for the copy's
    // name): the whole file goes aside, the next account starts from empty tables with the
    // focus records and the timetable kept, and the user is told where the old data is.
    // When even the move fails, nothing changes and the user stays signed in.
    void signOutWithoutRoomForTheCopy_data()
    {
        QTest::addColumn<int>("nameLength"); // the database file's name; a name has at most 255 bytes
        QTest::addColumn<bool>("moved");
        QTest::newRow("room to move the file aside") << 228 << true;
        QTest::newRow("no room to move it either") << 245 << false;
    }
    void signOutWithoutRoomForTheCopy()
    {
        QFETCH(int, nameLength);
        QFETCH(bool, moved);
        env->registerBasicPlugins();
        env->loadSettings();
        QWidget window;
        window.resize(800, 600);
        window.show();
        OverlayHost::set(&window);
        const QString name = QString(nameLength - 7, QLatin1Char('d')) + QStringLiteral(".sqlite");
        const QString path = env->dataDir() + QLatin1Char('/') + name;
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(path);
        DatabaseProvider::setCurrentForTesting(db.get());
        SyncAll::installHooks();
        auto &user = ThemeWrapper::of<UserInfoProvider>();
        user.saveUserInfo(7, QStringLiteral("旧账号"), QString(), false, QStringLiteral("tok-old"));
        QTRY_COMPARE(SecretStore::instance()->read(SpKeys::token).result(), QStringLiteral("tok-old"));
        const QString key = addTask(QStringLiteral("never uploaded"));
        db->setSelectedTodo(db->todosWithIndexId(key).value(0));
        TomatoesCompanion focus;
        focus.todoIndexId = QString();
        focus.completeType = 1;
        focus.focusLength = 1500;
        focus.startTime = Clock::currentMSecsSinceEpoch() - 1'500'000;
        focus.endTime = Clock::currentMSecsSinceEpoch();
        db->insertTomatoesCompanion(focus);
        db->tMemberDao().setEnterYear(2026);
        SpUtil::saveData(SpKeys::lastPullTimeTodo, 99);
        SpUtil::saveData(SpKeys::welcomeSelectedSex, 2); // the gender chosen on the account page

        const bool signedOut = user.logout();
        QCOMPARE(signedOut, moved);
        // The copy's name does not fit.
        QVERIFY(QDir(env->dataDir()).entryList({QStringLiteral("*.signed-out-*")}, QDir::Files).isEmpty());
        const QString movedPath = path + QStringLiteral(".moved-20220503-090007");
        if (!moved) {
            QCOMPARE(user.userId, 7);
            QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), 7);
            QCOMPARE(SecretStore::instance()->read(SpKeys::token).result(), QStringLiteral("tok-old"));
            QCOMPARE(titlesIn(path), QStringList{"never uploaded"});
            QVERIFY(!QFileInfo::exists(movedPath));
            QCOMPARE(SpUtil::getData<int>(SpKeys::lastPullTimeTodo, 0), 99);
            QCOMPARE(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, 0), 2);
            QVERIFY(db->selectedTodo);
        } else {
            QCOMPARE(user.userId, -1);
            QCOMPARE(SpUtil::getData<int>(SpKeys::userId, 0), -1);
            QTRY_COMPARE(SecretStore::instance()->read(SpKeys::token).result(), QString());
            // The old rows are in the file that went aside, and only there.
            QCOMPARE(titlesIn(movedPath), QStringList{"never uploaded"});
            QCOMPARE(QFileInfo(movedPath).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(titlesIn(path), QStringList());
            QVERIFY(db->todosWithIndexId(key).isEmpty());
            QVERIFY(db->todosDao().getAllTodosWithState(0).isEmpty());
            QCOMPARE(SpUtil::getData<int>(SpKeys::lastPullTimeTodo, 0), 0);
            QCOMPARE(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, -1), 0);
            QVERIFY(!db->selectedTodo);
            // Focus records and the timetable stay.
            const auto kept = db->database().select<Tomato>(QStringLiteral("SELECT * FROM tomatoes;"));
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().focusLength, qint64(1500));
            QCOMPARE(db->tMemberDao().getEnterYear(), std::optional<qint64>(2026));
            // The new file is one of this planner's: the next account's rows go into it.
            addTask(QStringLiteral("next account"));
            QCOMPARE(titlesIn(path), QStringList{"next account"});
            QCOMPARE(titlesIn(movedPath), QStringList{"never uploaded"});
        }
        // The user is told: where the old data is, or why the sign-out did not happen.
        const auto routes = DialogRoute::openRoutes();
        QCOMPARE(routes.size(), 1);
        const QString title = routes.first()->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text();
        const QString message = routes.first()->findChild<QLabel *>(QStringLiteral("DialogMessage"))->text();
        if (moved) {
            QCOMPARE(title, QStringLiteral("退出登录"));
            QCOMPARE(message, UserInfoProvider::movedText(movedPath));
            QVERIFY(message.endsWith(movedPath));
        } else {
            QCOMPARE(title, QStringLiteral("无法退出登录"));
            QCOMPARE(message, UserInfoProvider::keptText());
            // In the interface's Chinese alone: the database's own reason is for the log.
            for (const QLabel *label : routes.first()->findChildren<QLabel *>())
                QVERIFY2(!label->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                         qPrintable(label->text()));
        }
        routes.first()->close();
        OverlayHost::set(nullptr);
    }
};

QTEST_MAIN(TstSignOutKeeps)
#include "tst_sign_out_keeps.moc"
