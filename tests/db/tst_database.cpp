/*
 * Tests the SQLite layer: AppDatabase, its DAO classes and the live queries they return. init
 * gives each test a fresh TestEnv and AppDatabase with the forced-sync hook cleared, and cleanup
 * destroys them in reverse order. RawDb opens the same file directly to check what was written.
 * Recorder collects a Stream's deliveries, which arrive through the event loop rather than inside
 * the call that caused them, so tests wait with next(), first() or settle(). Ordering tests
 * compare delivered items with the same rows ordered by hand-written SQL; soft-deleted rows carry
 * sync_state -1.
 */
#include "db/app_database.h"
#include "db/focus_notice_daos.h"
#include "db/list_tag_daos.h"
#include "db/timetable_daos.h"
#include "db/todos_dao.h"
#include "db/velks_dao.h"
#include "test_env.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QTest>
#include <ctime>
#include <sqlite3.h>

using namespace db;

namespace {

// Raw access to a database file, beside the layer under test.
struct RawDb {
    // Opened in the constructor and closed in the destructor, so a RawDb scoped in braces lets go
    // of the file before AppDatabase opens it.
    sqlite3 *h = nullptr;
    explicit RawDb(const QString &path) { sqlite3_open(path.toUtf8().constData(), &h); }
    ~RawDb() { sqlite3_close(h); }
    // QCOMPARE returns from exec on failure, so a failed statement marks the test failed and the
    // caller carries on.
    void exec(const char *sql) { QCOMPARE(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK); }
    // Collects the first column of every result row as text.
    QStringList column(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    // The first row's first column as a number; 0 when the query gives no row.
    int intValue(const char *sql) { return column(sql).value(0).toInt(); }
};

// Fields left unset are not written (a companion with only the key writes one column), so the
// table defaults fill the rest.
TodosCompanion task(const QString &key, const QString &title = QStringLiteral("t"))
{
    TodosCompanion c;
    c.todoIndexId = key;
    c.title = title;
    return c;
}

TodosCompanion datedTask(const QString &key, QDate d)
{
    TodosCompanion c = task(key);
    c.dateYear = d.year();
    c.dateMonth = d.month();
    c.dateDay = d.day();
    return c;
}

// A state of -1 marks a soft-deleted row, which the reads leave out.
TagsCompanion tag(const QString &key, const QString &title, qint64 state = 0)
{
    TagsCompanion c;
    c.tagIndexId = key;
    c.title = title;
    c.syncState = state;
    return c;
}

TodoTagsCompanion link(const QString &key, const QString &todo, const QString &tagKey, qint64 state = 0)
{
    TodoTagsCompanion c;
    c.todoTagsIndexId = key;
    c.todoIndexId = todo;
    c.tagIndexId = tagKey;
    c.syncState = state;
    return c;
}

QStringList keys(const QList<TodoWithCategory> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.todo.todoIndexId;
    return out;
}

// tagList() is empty when a read leaves the tags unset, so this gives an empty list then.
QStringList tagTitles(const TodoWithCategory &item)
{
    QStringList out;
    for (const auto &t : item.tagList())
        out << t.title;
    return out;
}

// Listens to a stream and keeps every delivery.
template <class T> struct Recorder {
    // Holding the stream keeps the query alive; dropping every handle stops it.
    Stream<T> stream;
    QList<QList<T>> results;
    int id = 0;
    explicit Recorder(Stream<T> s) : stream(std::move(s))
    {
        // The listener captures this with no context object, so a Recorder must stay at one
        // address while it lives; the vector of recorders below therefore holds them through
        // unique_ptr.
        id = stream->listen(nullptr, [this](const QList<T> &r) { results.append(r); });
    }
    // The next delivery; a query that delivers nothing within 2 s fails the test.
    QList<T> next()
    {
        // A delivery that arrived before this call is not counted, so next() waits for a later one
        // and returns the newest; call it right after the write it should see.
        const auto before = results.size();
        if (!QTest::qWaitFor([&] { return results.size() > before; }, 2000)) {
            // qFail marks the test failed without leaving it; the empty list returned then fails
            // the caller's own compare.
            QTest::qFail("the query delivered nothing within 2 s", __FILE__, __LINE__);
            return {};
        }
        return results.last();
    }
    // The first delivery, waited for in the same way.
    QList<T> first()
    {
        // Returns the oldest delivery even when later ones have come in.
        if (results.isEmpty() && !QTest::qWaitFor([&] { return !results.isEmpty(); }, 2000)) {
            QTest::qFail("the query delivered nothing within 2 s", __FILE__, __LINE__);
            return {};
        }
        return results.first();
    }
};

// A few rounds of event processing, so reruns queued by a write have run before a test counts
// deliveries to prove that none came.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void fixClock(const QDateTime &t)
{
    // Every Clock reading returns t until another call replaces the function.
    Clock::setNowForTesting([t] { return t; });
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Local dates, midnights and Velk start days in these tests are taken in Beijing time.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init()
    {
        // The environment comes first because the database file lives in its data folder; the hook
        // is cleared before the AppDatabase is built so the new database never sees a hook from an
        // earlier test.
        m_env = std::make_unique<TestEnv>();
        AppDatabase::setForcedSyncHook({});
        m_db = std::make_unique<AppDatabase>();
    }
    void cleanup()
    {
        // The database goes before the environment it lives in, and the hook is cleared again so
        // it cannot outlive the locals a finished test's hook captured.
        m_db.reset();
        m_env.reset();
        AppDatabase::setForcedSyncHook({});
    }

    void newFileHasTheElevenTables();
    void migration_data();
    void migration();
    void laterVersionIsRefusedAndLeftAlone();
    void liveQueriesRunAfterWritesToTheirTables();
    void liveQueryStopsWhenNobodyListens();
    void integrityCheck_data();
    void integrityCheck();
    void taskDefaultsAndRowOperations();
    void dateModes_data();
    void dateModes();
    void listTagAndSubtaskReads();
    void searchAndTitlesKeepSpecialCharacters();
    void searchOrder();
    void listOrder_data();
    void listOrder();
    void tagReads();
    void velkBoard();
    void joinedReadsGroupTagsListsAndVelkRows();
    void timetable();
    void reminderLabels_data();
    void reminderLabels();
    void intList();

private:
    // Path of the database file inside the test environment's data folder.
    QString dbPath() const { return m_env->dataDir() + QStringLiteral("/db.sqlite"); }
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<AppDatabase> m_db;
};

void TestDatabase::newFileHasTheElevenTables()
{
    // The data folder is made by the planner, so it is private.
    QVERIFY(QDir(m_env->dataDir()).removeRecursively());
    // Building AppDatabase does not create the file; the first statement does.
    QVERIFY(!QFile::exists(dbPath()));
    TodosDao todos(m_db.get());
    QVERIFY(todos.getAllTodosWithState(0).isEmpty()); // the first statement opens
    QVERIFY(QFile::exists(dbPath()));
    // Neither group nor others may read or write the file, the owner may write it, and group and
    // others may not read the folder.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFileInfo(dbPath()).permissions() & others, QFile::Permissions());
    QVERIFY(QFileInfo(dbPath()).permissions() & QFile::WriteOwner);
    QVERIFY(!(QFileInfo(m_env->dataDir()).permissions() & (QFile::ReadOther | QFile::ReadGroup)));

    // Boolean columns are INTEGER, default 0, with a CHECK limiting them to 0 or 1; b() builds one
    // from its name.
    const QString bools = QStringLiteral(" INTEGER NOT NULL DEFAULT 0 CHECK (%1 IN (0, 1))");
    auto b = [&](const char *n) { return QString::fromLatin1(n) + bools.arg(QString::fromLatin1(n)); };
    // The four sync columns that close most tables.
    const QString sync = QStringLiteral("sync_state INTEGER NOT NULL DEFAULT 0, sync_time INTEGER NOT NULL DEFAULT 0, "
                                        "uuid INTEGER NOT NULL DEFAULT 0, version INTEGER NOT NULL DEFAULT 0");
    const QString id = QStringLiteral("id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT");
    QStringList todoCols{id, QStringLiteral("todo_index_id TEXT UNIQUE")};
    for (const char *t : {"parent_index_id", "group_index_id", "category_index_id"})
        todoCols << QString::fromLatin1(t) + QStringLiteral(" TEXT NOT NULL DEFAULT ''");
    for (const char *t : {"important_level", "generate_time", "complete_time", "trend", "focus_length"})
        todoCols << QString::fromLatin1(t) + QStringLiteral(" INTEGER NOT NULL DEFAULT 0");
    for (const char *t : {"title", "content", "sub_images", "todo_notice_list"})
        todoCols << QString::fromLatin1(t) + QStringLiteral(" TEXT NOT NULL DEFAULT ''");
    todoCols << b("complete");
    auto ints = [&](std::initializer_list<const char *> names, int def) {
        for (const char *t : names)
            todoCols << QString::fromLatin1(t) + QStringLiteral(" INTEGER NOT NULL DEFAULT ") + QString::number(def);
    };
    ints({"date_year", "date_month", "date_day"}, 0);
    ints({"time_hour", "time_minute"}, -1);
    ints({"date_year2", "date_month2", "date_day2"}, 0);
    ints({"time_hour2", "time_minute2"}, -1);
    todoCols << b("has_sub_todos");
    ints({"repeat_mode", "lunar_mode", "end_mode"}, 0);
    ints({"end_count"}, 2);
    ints({"number"}, 1);
    ints({"end_date_year", "end_date_month", "end_date_day", "festival_mode", "work_mode"}, 0);
    todoCols << QStringLiteral("selected_weeks TEXT NOT NULL DEFAULT ''")
             << QStringLiteral("selected_months TEXT NOT NULL DEFAULT ''");
    ints({"selected_years_month", "selected_years_day", "selected_years_month_lunar", "selected_years_day_lunar"}, 0);
    todoCols << b("expanded") << b("is_all_day") << b("is_period");
    ints({"repeat_period"}, 1);
    todoCols << b("is_jump_weekends") << sync;

    RawDb raw(dbPath());
    // The default of velks.start_date is read back from the stored CREATE TABLE text and put into
    // the expected text. The rest of that table's text is still compared exactly, while the number
    // itself is only checked against a lower bound.
    const qint64 velkDefault = raw.column("SELECT sql FROM sqlite_master WHERE name = 'velks'")
                                   .value(0)
                                   .section(QStringLiteral("start_date INTEGER NOT NULL DEFAULT "), 1)
                                   .section(QLatin1Char(','), 0, 0)
                                   .toLongLong();
    QVERIFY(velkDefault > 1600000000);
    const QMap<QString, QString> expected{
        {QStringLiteral("todos"), todoCols.join(QStringLiteral(", "))},
        {QStringLiteral("categories"),
         id + QStringLiteral(", category_index_id TEXT UNIQUE, parent_index_id TEXT NOT NULL DEFAULT '', "
                             "color TEXT NOT NULL DEFAULT '', title TEXT NOT NULL, ")
             + b("expanded") + QStringLiteral(", trend INTEGER NOT NULL DEFAULT 0, ") + sync},
        {QStringLiteral("tags"), id + QStringLiteral(", tag_index_id TEXT UNIQUE, title TEXT UNIQUE, color TEXT NOT NULL "
                                                     "DEFAULT '', trend INTEGER NOT NULL DEFAULT 0, ")
             + sync},
        {QStringLiteral("todo_tags"),
         id + QStringLiteral(", todo_tags_index_id TEXT UNIQUE, todo_index_id TEXT NOT NULL DEFAULT '', "
                             "tag_index_id TEXT NOT NULL DEFAULT '', ")
             + sync},
        {QStringLiteral("velks"),
         id + QStringLiteral(", velk_index_id TEXT UNIQUE, todo_index_id TEXT NOT NULL DEFAULT '', velk_type INTEGER "
                             "NOT NULL DEFAULT 1, start_date INTEGER NOT NULL DEFAULT %1, trend INTEGER NOT NULL "
                             "DEFAULT 0, ")
                 .arg(velkDefault)
             + sync},
        {QStringLiteral("tomatoes"),
         id + QStringLiteral(", tomato_index_id TEXT UNIQUE, todo_index_id TEXT NOT NULL DEFAULT '', tomato_type "
                             "INTEGER NOT NULL DEFAULT 1, complete_type INTEGER NOT NULL DEFAULT 1, focus_length "
                             "INTEGER NOT NULL DEFAULT 0, start_time INTEGER NOT NULL DEFAULT 0, end_time INTEGER NOT "
                             "NULL DEFAULT 0, sync_state INTEGER NOT NULL DEFAULT 0")},
        {QStringLiteral("notices"),
         id + QStringLiteral(", notice_time INTEGER NOT NULL, notice_type INTEGER NOT NULL DEFAULT 0, todo_time INTEGER "
                             "NOT NULL, todo_index_id TEXT NULL REFERENCES todos(todoIndexId) ON DELETE CASCADE, ")
             + sync},
        {QStringLiteral("semester"),
         id + QStringLiteral(", year INTEGER NULL, semester INTEGER NULL, f_week_date TEXT NULL, active INTEGER NULL, "
                             "max_serial INTEGER NULL, semester_id INTEGER NOT NULL")},
        {QStringLiteral("serial"),
         id + QStringLiteral(", \"index\" INTEGER NULL, time INTEGER NULL, end_time INTEGER NULL, create_time INTEGER NULL")},
        {QStringLiteral("subject"),
         id + QStringLiteral(", year INTEGER NULL, weeks TEXT NULL, week_date INTEGER NULL, semester_id INTEGER NOT "
                             "NULL, serial_no TEXT NULL, create_time INTEGER NULL, teacher TEXT NULL, name TEXT NULL, "
                             "room TEXT NULL")},
        {QStringLiteral("c_member"),
         id + QStringLiteral(", start_year INTEGER NULL, school TEXT NOT NULL, subject TEXT NOT NULL, create_time INTEGER "
                             "NULL")},
    };
    // rowid in sqlite_master follows creation order, so this pins the order the tables are made
    // in.
    QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid"),
             (QStringList{"todos", "categories", "c_member", "semester", "serial", "subject", "notices", "tags",
                          "todo_tags", "velks", "tomatoes"}));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString sql = raw.column(("SELECT sql FROM sqlite_master WHERE name = '" + it.key().toStdString() + "'")
                                           .c_str())
                                .value(0);
        // The stored CREATE TABLE text must match character for character, so any change to a
        // column's name, order, type, default or spacing fails here.
        QCOMPARE(sql, QStringLiteral("CREATE TABLE ") + it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')'));
    }
    QCOMPARE(raw.column("SELECT name FROM pragma_table_info('todos')").size(), 51);
    // The -1 default is stored as the text "-1".
    QCOMPARE(raw.column("SELECT dflt_value FROM pragma_table_info('todos') WHERE name = 'time_hour'"),
             QStringList{"-1"});
    // 50 is the version the migration test treats as current.
    QCOMPARE(raw.intValue("PRAGMA user_version"), 50);
    QCOMPARE(raw.column("PRAGMA journal_mode"), QStringList{"wal"});
    // Every row class reads the columns of its table, in order.
    auto names = [](const TableInfo &t) {
        QStringList l;
        for (const auto &c : t.columns())
            l << c.name;
        return l;
    };
    // Row classes must read as many columns as their tables hold; a column added to a table and
    // not to its class fails here.
    QCOMPARE(names(Todo::table()).size(), 51);
    QCOMPARE(Todo{}.toColumns().size(), size_t(51));
    QCOMPARE(Category{}.toColumns().size(), size_t(names(categoriesTable()).size()));
    QCOMPARE(TSubject{}.toColumns().size(), size_t(names(subjectTable()).size()));
}

void TestDatabase::migration_data()
{
    // 49 and 1 are older versions that must be migrated; 50 is the current one and must be left as
    // it is.
    QTest::addColumn<int>("stored");
    QTest::newRow("49") << 49;
    QTest::newRow("1") << 1;
    QTest::newRow("50") << 50;
}

void TestDatabase::migration()
{
    QFETCH(int, stored);
    // The app database is closed first so the raw handle writes the old file alone.
    m_db.reset();
    {
        RawDb raw(dbPath());
        raw.exec("CREATE TABLE todos (id INTEGER PRIMARY KEY, todo_index_id TEXT, title TEXT)");
        raw.exec("INSERT INTO todos (todo_index_id, title) VALUES ('old', 'kept in the backup')");
        raw.exec(("PRAGMA user_version = " + std::to_string(stored)).c_str());
    }
    QStringList calls;
    AppDatabase::setForcedSyncHook([&] {
        calls << QStringLiteral("doAllWork(force)");
        // The tables already exist again when the forced sync is requested.
        calls << QString::number(RawDb(dbPath()).column("SELECT name FROM sqlite_master WHERE name='tomatoes'").size());
    });
    m_db = std::make_unique<AppDatabase>();
    // Building the database does not migrate yet; nothing happens before the first statement.
    QVERIFY(!QFile::exists(dbPath() + QStringLiteral(".v%1.bak").arg(stored)));
    TodosDao todos(m_db.get());
    if (stored == 50) {
        // Untouched: the old table and row stay, nothing is requested.
        QCOMPARE(RawDb(dbPath()).column("SELECT title FROM todos"), QStringList{"kept in the backup"});
        QVERIFY(calls.isEmpty());
        QVERIFY(!QFile::exists(dbPath() + QStringLiteral(".v50.bak")));
        return;
    }
    // The first statement runs the migration; the hook is called once, and the "1" shows the
    // tomatoes table already existed by then.
    QVERIFY(todos.getAllTodosWithState(0).isEmpty());
    QCOMPARE(calls, (QStringList{"doAllWork(force)", "1"}));
    RawDb raw(dbPath());
    QCOMPARE(raw.intValue("PRAGMA user_version"), 50);
    QCOMPARE(raw.column("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'").size(), 11);
    // The backup is named after the stored version, e.g. db.sqlite.v49.bak, and keeps the old
    // table, row and version.
    const QString bak = dbPath() + QStringLiteral(".v%1.bak").arg(stored);
    QVERIFY(QFile::exists(bak));
    // The backup may not be read by group or others.
    QCOMPARE(QFileInfo(bak).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    RawDb backup(bak);
    QCOMPARE(backup.column("SELECT title FROM todos"), QStringList{"kept in the backup"});
    QCOMPARE(backup.intValue("PRAGMA user_version"), stored);
}

void TestDatabase::laterVersionIsRefusedAndLeftAlone()
{
    m_db.reset();
    {
        RawDb raw(dbPath());
        raw.exec("CREATE TABLE todos (id INTEGER PRIMARY KEY, title TEXT)");
        raw.exec("INSERT INTO todos (title) VALUES ('from a later version')");
        // 51 is newer than the version 50 this build creates.
        raw.exec("PRAGMA user_version = 51");
    }
    QFile f(dbPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file's bytes are kept to prove afterwards that opening changed nothing.
    const QByteArray before = f.readAll();
    f.close();
    bool hooked = false;
    AppDatabase::setForcedSyncHook([&] { hooked = true; });
    m_db = std::make_unique<AppDatabase>();
    TodosDao todos(m_db.get());
    // try/catch instead of QVERIFY_THROWS_EXCEPTION so the message can be checked too.
    try {
        todos.getAllTodosWithState(0);
        QFAIL("a later version must be refused");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("version 51")), qPrintable(e.message()));
    }
    // The refusal is kept as openError and raised again by every later statement, with no backup
    // made and no forced sync requested.
    QVERIFY(m_db->openError().contains(QStringLiteral("version 51")));
    QVERIFY_THROWS_EXCEPTION(DbError, todos.getAllTodosWithState(0)); // and every later statement
    QVERIFY(!hooked);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(QDir(m_env->dataDir()).entryList({"*.bak"}).isEmpty());
}

void TestDatabase::liveQueriesRunAfterWritesToTheirTables()
{
    TagsDao tags(m_db.get());
    CategoriesDao categories(m_db.get());
    Recorder<Tag> tagRec(tags.watchAllTags());
    Recorder<Category> catRec(categories.watchAllCategories(QString()));
    QVERIFY(tagRec.results.isEmpty()); // never inside the call
    // The first run delivers the still empty table.
    QCOMPARE(tagRec.first().size(), 0);
    QCOMPARE(catRec.first().size(), 0);
    // Counts are taken once the first runs have settled.
    settle();
    const auto tagRuns = [&] { return tagRec.results.size(); };
    const int catRuns = int(catRec.results.size());

    // insert
    tags.insertTag(tag("t1", "A"));
    QCOMPARE(tagRuns(), 1); // not delivered inside the write
    QCOMPARE(tagRec.next().size(), 1);
    // a skipped INSERT OR IGNORE still counts
    tags.insertTag(tag("t1", "other title"));
    QCOMPARE(tagRec.next().size(), 1);
    // an update that changed a row
    Tag t = tags.getAllTagsWithIndexId("t1").first();
    // updateTag returns true when a row changed, and that change reruns the query.
    QVERIFY(tags.updateTag(t.copyWith({.title = QStringLiteral("B")})));
    QCOMPARE(tagRec.next().first().title, QStringLiteral("B"));
    const int afterUpdate = tagRuns();
    // an update or delete matching no row wakes nothing
    Tag ghost = t;
    // Id 999 matches no row, so the update returns false.
    ghost.id = 999;
    QVERIFY(!tags.updateTag(ghost));
    tags.deleteTagsWithIndexId("nothing");
    settle();
    QCOMPARE(tagRuns(), afterUpdate);
    // a batch: once, after the commit
    TodoTagsDao links(m_db.get());
    // A second live query on the same table is running while the batch executes.
    Recorder<Tag> tagRec2(tags.watchAllTags());
    tagRec2.first();
    // The three inserts run inside one transaction, and the query is woken once, after the commit.
    m_db->batch([&] {
        tags.insertTag(tag("t2", "C"));
        tags.insertTag(tag("t3", "D"));
        tags.insertTag(tag("t4", "E"));
    });
    // Nothing is delivered inside the batch call itself.
    QCOMPARE(tagRuns(), afterUpdate);
    QCOMPARE(tagRec.next().size(), 4);
    settle();
    // After settling there is exactly one more run, so the three inserts were merged into one.
    QCOMPARE(tagRuns(), afterUpdate + 1);
    // a rolled-back batch wakes nothing
    QVERIFY_THROWS_EXCEPTION(DbError, m_db->batch([&] {
        tags.insertTag(tag("t5", "F"));
        tags.insertTag(tag("t6", ""));
    }));
    settle();
    QCOMPARE(tagRuns(), afterUpdate + 1);
    QCOMPARE(tags.getAllTagsWithIndexId("t5").size(), 0);
    // none of these touched the lists
    QCOMPARE(int(catRec.results.size()), catRuns);
    // a late listener gets the latest result through the event loop
    QList<Tag> late;
    bool got = false;
    // With this as context the listener lasts as long as the test object.
    tagRec.stream->listen(this, [&](const QList<Tag> &r) {
        late = r;
        got = true;
    });
    // listen() does not call the listener at once; the latest result, four tags, comes later
    // through the event loop.
    QVERIFY(!got);
    QVERIFY(QTest::qWaitFor([&] { return got; }, 2000));
    QCOMPARE(late.size(), 4);
}

void TestDatabase::liveQueryStopsWhenNobodyListens()
{
    TagsDao tags(m_db.get());
    auto stream = tags.watchAllTags();
    int runs = 0;
    {
        QObject screen;
        // The listener is tied to screen and ends when screen is destroyed.
        stream->listen(&screen, [&](const QList<Tag> &) { ++runs; });
        QVERIFY(QTest::qWaitFor([&] { return runs == 1; }, 2000));
    } // the screen goes away
    // With no listener left the query is inactive; the insert below does not rerun it, so runCount
    // stays at the one first run.
    QVERIFY(!stream->isActive());
    tags.insertTag(tag("t1", "A"));
    settle();
    QCOMPARE(runs, 1);
    QCOMPARE(stream->runCount(), 1);

    // Dropping the stream stops it as well.
    auto other = tags.watchAllTags();
    int otherRuns = 0;
    // A listener without a context object lasts as long as the stream, so resetting the last
    // handle is what stops this query.
    other->listen(nullptr, [&](const QList<Tag> &) { ++otherRuns; });
    QVERIFY(QTest::qWaitFor([&] { return otherRuns == 1; }, 2000));
    other.reset();
    tags.insertTag(tag("t2", "B"));
    settle();
    QCOMPARE(otherRuns, 1);
}

void TestDatabase::integrityCheck_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("failure");
    // Titles may be 1 to 50 UTF-16 units long. 50 BMP characters pass, while 26 characters outside
    // the BMP take two units each, 52 in all, and fail.
    QTest::newRow("50 units") << QString(50, QLatin1Char('a')) << true << QString();
    QTest::newRow("51 units") << QString(51, QLatin1Char('a')) << true << "• title: Must at most be 50 characters long.";
    QTest::newRow("50 CJK") << QString(50, QChar(0x5DE5)) << true << QString();
    QString wide;
    for (int i = 0; i < 26; ++i)
        wide += QString::fromUcs4(U"\U0001F600");
    QTest::newRow("26 outside the BMP") << wide << true << "• title: Must at most be 50 characters long.";
    // An empty title breaks the minimum; an unset one is reported as missing, with a different
    // message.
    QTest::newRow("empty") << QString() << true << "• title: Must at least be 1 characters long.";
    QTest::newRow("missing") << QString() << false << "• title: This value was required, but isn't present";
}

void TestDatabase::integrityCheck()
{
    QFETCH(QString, title);
    QFETCH(bool, present);
    QFETCH(QString, failure);
    CategoriesDao categories(m_db.get());
    TagsDao tags(m_db.get());
    CategoriesCompanion c;
    c.categoryIndexId = QStringLiteral("c1");
    TagsCompanion t;
    t.tagIndexId = QStringLiteral("t1");
    // The same title goes to a list and a tag, so both tables are held to the same rules.
    if (present) {
        c.title = title;
        t.title = title;
    }
    if (failure.isEmpty()) {
        categories.insertCategory(c);
        tags.insertTag(t);
        QCOMPARE(categories.getAllCategoriesWithIndexId("c1").first().title, title);
        QCOMPARE(tags.getAllTagsWithIndexId("t1").first().title, title);
        return;
    }
    try {
        categories.insertCategory(c);
        QFAIL("refused expected");
    } catch (const InvalidDataError &e) {
        // The message gives each failed field on its own bullet line.
        QVERIFY2(e.message().contains(failure), qPrintable(e.message()));
    }
    QVERIFY_THROWS_EXCEPTION(InvalidDataError, tags.insertTag(t));
    // A refused insert stores nothing.
    QVERIFY(categories.getAllCategoriesWithIndexId("c1").isEmpty());
    // A whole-row replace is checked the same way.
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("c2"), .title = QStringLiteral("ok")});
    Category stored = categories.getAllCategoriesWithIndexId("c2").first();
    // An unset title cannot be put into a whole row, so only present titles are tried as
    // replacements.
    if (present) {
        QVERIFY_THROWS_EXCEPTION(InvalidDataError, categories.updateCategory(stored.copyWith({.title = title})));
        QCOMPARE(categories.getAllCategoriesWithIndexId("c2").first().title, QStringLiteral("ok"));
    }
}

void TestDatabase::taskDefaultsAndRowOperations()
{
    TodosDao todos(m_db.get());
    TodosCompanion only;
    only.todoIndexId = QStringLiteral("k1");
    // A companion writes only the fields set on it, here one column.
    QCOMPARE(only.toColumns().size(), size_t(1));
    todos.insertTodo(only);
    const Todo t = todos.getAllTodosWithTodoIndexId("k1").first();
    QVERIFY(t.id > 0);
    // The unwritten columns take the table defaults: -1 for times, 2 for end_count, 1 for number
    // and repeat_period, empty text and false.
    QCOMPARE(t.timeHour, -1);
    QCOMPARE(t.timeMinute2, -1);
    QCOMPARE(t.endCount, 2);
    QCOMPARE(t.number, 1);
    QCOMPARE(t.repeatPeriod, 1);
    QCOMPARE(t.title, QString());
    QVERIFY(!t.complete);
    // A second insert of the key changes nothing and raises nothing.
    todos.insertTodo(task("k1", "changed"));
    QCOMPARE(todos.getAllTodosWithTodoIndexId("k1").first(), t);
    // copyWith keeps id; equal rows hash alike; rows differing only in id differ.
    QCOMPARE(t.copyWith(), t);
    QCOMPARE(qHash(t.copyWith()), qHash(t));
    QCOMPARE(t.copyWith().toString(), t.toString());
    // copyWith ignores an id given to it and keeps the row's own.
    QCOMPARE(t.copyWith({.id = 77, .title = QStringLiteral("x")}).id, t.id);
    Todo other = t;
    other.id = t.id + 1;
    // Equality includes id, so rows with the same content but different ids differ.
    QVERIFY(!(other == t));
    const QString text = t.toString();
    QVERIFY(text.startsWith(QStringLiteral("Todo(id: ")));
    QVERIFY(text.endsWith(QStringLiteral("version: 0)")));
    // toString gives each of the 51 columns as "name: value".
    QCOMPARE(text.count(QStringLiteral(": ")), 51);
    QCOMPARE(TodosCompanion{.title = QStringLiteral("x")}.toColumns().size(), size_t(1));
    // Velk start dates: whole seconds, read back in local time.
    VelksDao velks(m_db.get());
    // The start date is 750 ms past midnight, but only whole seconds are stored. The row therefore
    // reads back at local midnight, and toJson gives that time in milliseconds since the epoch.
    const QDateTime monday(QDate(2024, 1, 8), QTime(0, 0, 0, 750));
    velks.insertVelk(VelksCompanion{.velkIndexId = QStringLiteral("v1"), .todoIndexId = QStringLiteral("k1"),
                                    .startDate = monday});
    const Velk v = velks.getAllVelksWithIndexId("v1").first();
    QCOMPARE(v.startDate, QDateTime(QDate(2024, 1, 8), QTime(0, 0)));
    QCOMPARE(v.toJson().value("startDate").toInteger(), QDateTime(QDate(2024, 1, 8), QTime(0, 0)).toMSecsSinceEpoch());
    // Focus records with the table's defaults and their upload state.
    TomatoesDao tomatoes(m_db.get());
    // Only key, task and focus length are given; tomato_type and complete_type take their default
    // of 1.
    tomatoes.insertTomato(TomatoesCompanion{.tomatoIndexId = QStringLiteral("f1"), .todoIndexId = QString(),
                                            .focusLength = 60});
    tomatoes.insertTomato(TomatoesCompanion{.tomatoIndexId = QStringLiteral("f2"), .focusLength = 30});
    auto pending = tomatoes.getAllTomatoesWithState();
    QCOMPARE(pending.size(), 2);
    QCOMPARE(pending.first().tomatoType, 1);
    QCOMPARE(pending.first().completeType, 1);
    Tomato done = pending.first();
    // Once syncState is 100 the row no longer counts as pending, so two pending rows become one.
    done.syncState = 100;
    QVERIFY(tomatoes.updateTomato(done));
    QCOMPARE(tomatoes.getAllTomatoesWithState().size(), 1);
    // Runs on an empty table and must not throw.
    NoticesDao(m_db.get()).deleteAllNotices();
}

void TestDatabase::dateModes_data()
{
    // completion picks the completed state: 0 open only, 1 completed only, -1 both. With the clock
    // at 10 Mar, d09 is overdue, d10 is today, d11 to d17 fall in the next seven days and d18 is
    // later. gone10 is soft-deleted and never listed.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("completion");
    QTest::addColumn<QStringList>("expected");
    // Built at 10:00 on 10 March 2024; ids grow with the key's number, listed newest first.
    QTest::newRow("overdue") << 1 << 0 << QStringList{"d09"};
    QTest::newRow("today") << 2 << 0 << QStringList{"d10"};
    QTest::newRow("next seven days") << 3 << 0 << QStringList{"d17", "d11"};
    QTest::newRow("later") << 4 << 0 << QStringList{"d18"};
    QTest::newRow("no date") << 5 << 0 << QStringList{"none"};
    QTest::newRow("today with completed") << 2 << -1 << QStringList{"d10", "done10"};
    QTest::newRow("today completed only") << 2 << 1 << QStringList{"done10"};
}

void TestDatabase::dateModes()
{
    QFETCH(int, mode);
    QFETCH(int, completion);
    QFETCH(QStringList, expected);
    fixClock(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    TodosDao todos(m_db.get());
    todos.insertTodo(task("none"));
    for (int d : {9, 10, 11, 17, 18})
        todos.insertTodo(datedTask(QStringLiteral("d%1").arg(d, 2, 10, QLatin1Char('0')), QDate(2024, 3, d)));
    auto done = datedTask("done10", QDate(2024, 3, 10));
    done.complete = true;
    todos.insertTodo(done);
    auto gone = datedTask("gone10", QDate(2024, 3, 10));
    gone.syncState = -1;
    todos.insertTodo(gone);
    // Order 0 with importance first; all rows share one importance, so the newer row leads, as in
    // d17 before d11.
    Recorder<TodoWithCategory> rec(todos.watchTodosByDateMode(mode, 0, true, completion));
    QCOMPARE(keys(rec.first()), expected);
    // The bounds stay those of the moment the read was built.
    fixClock(QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
    // The clock moves a day on, then an unrelated write reruns the query. The rerun keeps the
    // bounds computed for 10 Mar, so d10 still counts as today rather than overdue; the new row is
    // completed and dated the 9th, so it enters no expected list.
    auto unrelated = datedTask("unrelated", QDate(2024, 3, 9));
    unrelated.complete = true;
    todos.insertTodo(unrelated);
    QCOMPARE(keys(rec.next()), expected);
}

void TestDatabase::listTagAndSubtaskReads()
{
    TodosDao todos(m_db.get());
    TagsDao tags(m_db.get());
    TodoTagsDao links(m_db.get());
    CategoriesDao categories(m_db.get());
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("L"), .title = QStringLiteral("List")});
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("Gone"), .title = QStringLiteral("g"),
                                                  .syncState = -1});
    auto t1 = task("t1");
    t1.categoryIndexId = QStringLiteral("L");
    todos.insertTodo(t1);
    auto t2 = task("t2");
    t2.categoryIndexId = QStringLiteral("L");
    t2.importantLevel = 2;
    todos.insertTodo(t2);
    auto sub = task("sub");
    sub.parentIndexId = QStringLiteral("t1");
    sub.categoryIndexId = QStringLiteral("Gone");
    todos.insertTodo(sub);
    // Tag X and link l5 are soft-deleted; l5 and l6 both link t2 to A.
    tags.insertAllTags({tag("A", "a"), tag("B", "b"), tag("C", "c"), tag("X", "x", -1)});
    links.batchInsertTodoTags({link("l1", "t1", "A"), link("l2", "t1", "B"), link("l3", "t1", "C"),
                               link("l4", "t1", "X"), link("l5", "t2", "A", -1), link("l6", "t2", "A")});

    Category list = categories.getAllCategoriesWithIndexId("L").first();
    Recorder<TodoWithCategory> byList(todos.watchTodosInCategoryOrdered(list, 0, true, false));
    const auto items = byList.first();
    // With importance first, t2 (level 2) comes before t1. t1 shows a, b and c but not the deleted
    // X, and t2 shows a once because the deleted l5 is skipped.
    QCOMPARE(keys(items), (QStringList{"t2", "t1"})); // importance first
    QCOMPARE(tagTitles(items[1]), (QStringList{"a", "b", "c"}));
    QCOMPARE(tagTitles(items[0]), QStringList{"a"});
    QCOMPARE(items[1].category->title, QStringLiteral("List"));

    // Without importance first, the newer row t2 still comes first.
    Recorder<TodoWithCategory> byTag(todos.watchTodosInTagOrdered(tags.getAllTagsWithIndexId("A").first(), 0, false, false));
    const auto tagged = byTag.first();
    QCOMPARE(keys(tagged), (QStringList{"t2", "t1"}));
    // Each item names its task's list; tags stay unset.
    QVERIFY(tagged[0].category && tagged[1].category);
    QCOMPARE(tagged[0].category->title, QStringLiteral("List"));
    QCOMPARE(tagged[1].category->title, QStringLiteral("List"));
    QVERIFY(!tagged[0].tags);

    // The sub-task read still names the soft-deleted list Gone, while the date read below leaves
    // sub's list unset.
    Recorder<TodoWithCategory> subs(todos.watchTodosWithParentIndexId("t1", 0, false));
    QCOMPARE(subs.first().first().category->categoryIndexId, QStringLiteral("Gone"));
    Recorder<TodoWithCategory> all(todos.watchTodosByDateMode(0, 0, false, 0));
    const auto allItems = all.first();
    // Newest row first: sub, t2, t1.
    QCOMPARE(keys(allItems), (QStringList{"sub", "t2", "t1"}));
    QVERIFY(!allItems[0].category);

    // Soft-deleting a link takes its tag away from the live list.
    TodoTag l2 = links.getAllTodoTagsWithTodoTagsIndexId("l2").first();
    l2.syncState = -1;
    QVERIFY(links.updateTodoTags(l2));
    QCOMPARE(tagTitles(byList.next()[1]), (QStringList{"a", "c"}));
    // t1 keeps l1, l3 and l4 alive (l4 points at a deleted tag but is itself alive); the deleted
    // links are now l2 and l5.
    QCOMPARE(links.getAllTodoTagsWithTodoIndexId("t1").size(), 3);
    QCOMPARE(links.getAllTodoTagsWithState(-1).size(), 2);

    // The one-task reads.
    auto one = todos.getTodoWithCategoryFromTodoIndexId("t1");
    QVERIFY(one);
    QCOMPARE(one->category->title, QStringLiteral("List"));
    QVERIFY(one->tagList().size() <= 1);
    Todo t1row = todos.getAllTodosWithTodoIndexId("t1").first();
    // Once t1 is soft-deleted the single read returns nothing. The list form still returns t1, and
    // the list's task count still includes it.
    QVERIFY(todos.updateTodo(t1row.copyWith({.syncState = -1})));
    QVERIFY(!todos.getTodoWithCategoryFromTodoIndexId("t1"));
    Recorder<TodoWithCategory> detail(todos.getTodoWithCategoryListFromTodoIndexId("t1"));
    QCOMPARE(keys(detail.first()), QStringList{"t1"});
    QCOMPARE(todos.getAllTodosWithCategoryIndexId("L").size(), 2);
}

void TestDatabase::searchAndTitlesKeepSpecialCharacters()
{
    TodosDao todos(m_db.get());
    TagsDao tags(m_db.get());
    // Quotes, percent, underscore and SQL fragments; the title is stored and read back unchanged,
    // and the tables survive.
    const QString nasty = QStringLiteral("it's 100% \"done\"; DROP TABLE todos; --_x");
    todos.insertTodo(task("n", nasty));
    todos.insertTodo(task("plain", QStringLiteral("Alpha")));
    tags.insertTag(tag("q", nasty.left(40)));
    QCOMPARE(todos.getAllTodosWithTodoIndexId("n").first().title, nasty);
    QCOMPARE(tags.getAllTagsWithIndexId("q").first().title, nasty.left(40));

    // The fragment with its quote, percent and double quotes finds the one title that contains it.
    QCOMPARE(keys(Recorder<TodoWithCategory>(todos.watchAllTodosWithSearchText(QStringLiteral("'s 100% \"done\";"))).first()),
             QStringList{"n"});
    // A bare % matches both rows, acting as the LIKE wildcard.
    QCOMPARE(keys(Recorder<TodoWithCategory>(todos.watchAllTodosWithSearchText(QStringLiteral("%"))).first()).size(), 2);
    // Matching ignores ASCII case: "a" finds Alpha and the A of TABLE, and "alp" finds only Alpha.
    QCOMPARE(keys(Recorder<TodoWithCategory>(todos.watchAllTodosWithSearchText(QStringLiteral("a"))).first()).size(), 2);
    QCOMPARE(keys(Recorder<TodoWithCategory>(todos.watchAllTodosWithSearchText(QStringLiteral("alp"))).first()),
             QStringList{"plain"});
    QCOMPARE(tags.getTagsInKeyText(QStringLiteral("it's")).size(), 1);
    QCOMPARE(todos.getAllTodosWithState(0).size(), 2); // the table is still there
}

// The search delivers its items in the order of its keys (open first, the later completed
// first, then by date and time, the newer row first) with each task's tags as the joined
// rows ordered by those keys give them. Rows are stored out of that order, with ties on
// every key but the last.
void TestDatabase::searchOrder()
{
    TodosDao todos(m_db.get());
    TagsDao tags(m_db.get());
    TodoTagsDao links(m_db.get());
    QList<TodosCompanion> rows;
    // Small formulas make the keys tie often. For i = 5: complete (35 / 3 = 11, odd), complete
    // time 1000, date 2025-03-02, hour 1, minute 30.
    for (int i = 0; i < 24; ++i) {
        TodosCompanion c = task(QStringLiteral("s%1").arg(i), QStringLiteral("任务 %1").arg(i));
        c.complete = (i * 7 / 3) % 2 == 1;
        c.completeTime = qint64((i * 5) % 3) * 1000;
        c.dateYear = 2024 + (i * 3) % 2;
        c.dateMonth = 1 + i % 3;
        c.dateDay = 1 + (i * 11 / 4) % 2;
        c.timeHour = -1 + (i * 13) % 3;
        c.timeMinute = (i * 17 / 5) % 2 * 30;
        rows << c;
    }
    // Neither row enters the search: "other" lacks 任务 and "gone" is soft-deleted, leaving 24.
    rows << task(QStringLiteral("other"), QStringLiteral("别的"));
    TodosCompanion gone = task(QStringLiteral("gone"), QStringLiteral("任务 gone"));
    gone.syncState = -1;
    rows << gone;
    todos.insertAllTodo(rows);
    tags.insertAllTags({tag("k2", "乙"), tag("k1", "甲"), tag("k3", "丙")});
    // s5's links are stored in the order 乙, 甲, 丙 and s9's as 丙, 甲, so link order differs from the
    // tags' own order.
    links.batchInsertTodoTags({link("l1", "s5", "k2"), link("l2", "s5", "k1"), link("l3", "s5", "k3"),
                               link("l4", "s9", "k3"), link("l5", "s9", "k1")});

    const auto describe = [](const QString &key, const QStringList &tagTitles) {
        return key + QLatin1Char('(') + tagTitles.join(QLatin1Char(',')) + QLatin1Char(')');
    };
    // The same rows ordered by SQL, one row per tag.
    const QStringList want = m_db->readWith<QStringList>(
        QStringLiteral(
            "SELECT todos.todo_index_id, tags.title FROM todos"
            " LEFT OUTER JOIN categories ON categories.category_index_id = todos.category_index_id"
            " AND categories.sync_state > -1"
            " LEFT OUTER JOIN todo_tags ON todo_tags.todo_index_id = todos.todo_index_id AND todo_tags.sync_state > -1"
            " LEFT OUTER JOIN tags ON tags.tag_index_id = todo_tags.tag_index_id AND tags.sync_state > -1"
            " WHERE todos.sync_state > -1 AND (todos.title LIKE ?1 OR todos.content LIKE ?1)"
            " ORDER BY todos.complete ASC, todos.complete_time DESC, todos.date_year ASC, todos.date_month ASC,"
            " todos.date_day ASC, todos.time_hour ASC, todos.time_minute ASC, todos.id DESC;"),
        {QStringLiteral("%任务%")}, [&](Statement &st, const ColumnIndex &) {
            QStringList keysInOrder;
            QHash<QString, QStringList> tagsOf;
            while (st.step()) {
                const QString key = st.columnText(0);
                if (!tagsOf.contains(key))
                    keysInOrder << key;
                QStringList &t = tagsOf[key];
                if (!st.isNull(1))
                    t << st.columnText(1);
            }
            QStringList out;
            for (const QString &k : keysInOrder)
                out << describe(k, tagsOf.value(k));
            return out;
        });
    QCOMPARE(want.size(), 24);

    QStringList got;
    for (const TodoWithCategory &i : Recorder<TodoWithCategory>(todos.watchAllTodosWithSearchText(QStringLiteral("任务"))).first())
        got << describe(i.todo.todoIndexId, tagTitles(i));
    QCOMPARE(got, want);
}

void TestDatabase::listOrder_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("top");
    QTest::addColumn<QString>("orderSql");
    // Completion keys always lead. Order 0 then sorts by creation and order 1 by date and time,
    // top puts importance right after completion, and the newer row breaks the last tie. Five
    // reads times four cases give 20 rows.
    const QString done = QStringLiteral("todos.complete ASC, todos.complete_time DESC, ");
    const QString byDate = QStringLiteral("todos.date_year ASC, todos.date_month ASC, todos.date_day ASC,"
                                          " todos.time_hour ASC, todos.time_minute ASC, ");
    const QString important = QStringLiteral("todos.important_level DESC, ");
    const QString newer = QStringLiteral("todos.id DESC");
    for (const char *read : {"date mode", "list", "tag", "sub-tasks", "dated"}) {
        QTest::addRow("%s, created", read) << QString::fromLatin1(read) << 0 << false << done + newer;
        QTest::addRow("%s, created, important first", read)
            << QString::fromLatin1(read) << 0 << true << done + important + newer;
        QTest::addRow("%s, by date", read) << QString::fromLatin1(read) << 1 << false << done + byDate + newer;
        QTest::addRow("%s, by date, important first", read)
            << QString::fromLatin1(read) << 1 << true << done + important + byDate + newer;
    }
}

// The list reads deliver their items in the order of their keys, as an ORDER BY of them
// gives it, each task with its alive tags. Rows are stored out of that order, with ties on
// every key but the last.
void TestDatabase::listOrder()
{
    QFETCH(QString, read);
    QFETCH(int, order);
    QFETCH(bool, top);
    QFETCH(QString, orderSql);
    TodosDao todos(m_db.get());
    TagsDao tags(m_db.get());
    TodoTagsDao links(m_db.get());
    CategoriesDao categories(m_db.get());
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("L"), .title = QStringLiteral("List")});
    QList<TodosCompanion> rows;
    QList<TodoTagsCompanion> tagLinks;
    QHash<QString, QStringList> tagsOf;
    for (int i = 0; i < 30; ++i) {
        const QString key = QStringLiteral("s%1").arg(i);
        TodosCompanion c = task(key, QStringLiteral("任务 %1").arg(i));
        c.complete = (i * 7 / 3) % 2 == 1;
        c.completeTime = qint64((i * 5) % 3) * 1000;
        c.importantLevel = (i * 11 / 5) % 3;
        // Every fifth task has no date, and its month and day stay 0 as well.
        c.dateYear = i % 5 == 0 ? 0 : 2024 + (i * 3) % 2;
        c.dateMonth = c.dateYear.value() ? 1 + i % 3 : 0;
        c.dateDay = c.dateYear.value() ? 1 + (i * 11 / 4) % 2 : 0;
        c.timeHour = -1 + (i * 13) % 3;
        c.timeMinute = (i * 17 / 5) % 2 * 30;
        c.categoryIndexId = QStringLiteral("L");
        // Parents matter only to the sub-task read: three tasks in four get parent p.
        c.parentIndexId = read == QLatin1String("sub-tasks") && i % 4 != 3 ? QStringLiteral("p") : QString();
        rows << c;
        // Tag 甲 goes to tasks where i % 3 != 2; tasks where i % 4 == 1 also get 丙 and 乙.
        if (i % 3 != 2) {
            tagLinks << link(QStringLiteral("a%1").arg(i), key, QStringLiteral("k1"));
            tagsOf[key] << QStringLiteral("甲");
        }
        if (i % 4 == 1) {
            tagLinks << link(QStringLiteral("b%1").arg(i), key, QStringLiteral("k3"));
            tagLinks << link(QStringLiteral("c%1").arg(i), key, QStringLiteral("k2"));
            tagsOf[key] << QStringLiteral("丙") << QStringLiteral("乙");
        }
    }
    todos.insertAllTodo(rows);
    tags.insertAllTags({tag("k2", "乙"), tag("k1", "甲"), tag("k3", "丙")});
    links.batchInsertTodoTags(tagLinks);

    Stream<TodoWithCategory> stream;
    // Builds the chosen read; the date-mode read with completion -1 lists open and completed tasks
    // alike.
    if (read == QLatin1String("date mode"))
        stream = todos.watchTodosByDateMode(0, order, top, -1);
    else if (read == QLatin1String("list"))
        stream = todos.watchTodosInCategoryOrdered(categories.getAllCategoriesWithIndexId("L").first(), order, top, true);
    else if (read == QLatin1String("tag"))
        stream = todos.watchTodosInTagOrdered(tags.getAllTagsWithIndexId("k1").first(), order, top, true);
    else if (read == QLatin1String("sub-tasks"))
        stream = todos.watchTodosWithParentIndexId(QStringLiteral("p"), order, top);
    else
        stream = todos.watchAllTodosHasDate(order, top);
    const QList<TodoWithCategory> items = Recorder<TodoWithCategory>(stream).first();
    // At least ten items, so the order check has enough rows to order.
    QVERIFY(items.size() >= 10);

    QStringList delivered;
    for (const TodoWithCategory &i : items) {
        delivered << i.todo.todoIndexId;
        // The tag read leaves the tags unset (its tag is the one shown).
        QStringList want = read == QLatin1String("tag") ? QStringList() : tagsOf.value(i.todo.todoIndexId);
        QStringList got = tagTitles(i);
        // Only which tags each task carries is checked here, not their order.
        want.sort();
        got.sort();
        QCOMPARE(got, want);
    }
    // The same tasks ordered by SQL.
    const QStringList want = m_db->readWith<QStringList>(
        QStringLiteral("SELECT todo_index_id FROM todos WHERE todo_index_id IN (SELECT value FROM json_each(?))"
                       " ORDER BY ")
            + orderSql + QLatin1Char(';'),
        {QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(delivered)).toJson(QJsonDocument::Compact))},
        [](Statement &st, const ColumnIndex &) {
            QStringList out;
            while (st.step())
                out << st.columnText(0);
            return out;
        });
    QCOMPARE(delivered, want);
}

void TestDatabase::tagReads()
{
    TagsDao tags(m_db.get());
    tags.insertAllTags({tag("1", "A1"), tag("2", "工作"), tag("3", "b工"), tag("4", "gone", -1), tag("5", "A1")});
    // Titles are unique, so tag 5 with A1's title is skipped.
    QCOMPARE(tags.getAllTagsWithIndexId("5").size(), 0); // same title: skipped
    // Key text lookups leave out the deleted tag 4. Empty text finds the three alive tags, "a"
    // finds only A1 because case is ignored, and % finds all three as a wildcard.
    QCOMPARE(tags.getTagsInKeyText(QString()).size(), 3);
    QCOMPARE(tags.getTagsInKeyText(QStringLiteral("a")).size(), 1);
    QCOMPARE(tags.getTagsInKeyText(QStringLiteral("%")).size(), 3);
    tags.insertTag(tag("6", "gone"));
    QCOMPARE(tags.getAllTagsWithIndexId("6").size(), 0); // a deleted tag still holds its title
    Recorder<Tag> search(tags.watchAllTagsWithSearchText(QStringLiteral("工")));
    // 工作 and b工 match; adding 工3 reruns the watch and makes three.
    QCOMPARE(search.first().size(), 2);
    tags.insertTag(tag("7", "工3"));
    QCOMPARE(search.next().size(), 3);
    QVERIFY(tags.getAllTagsWithTagIndexId({}).isEmpty());
    QVERIFY(tags.batchSelectedTagIdFromTitles({}).isEmpty());
    // Titles resolve to rows even for the deleted tag 4, unlike the id lookup next, which leaves
    // it out.
    QCOMPARE(tags.batchSelectedTagIdFromTitles({"gone", "A1"}).size(), 2);
    QCOMPARE(tags.getAllTagsWithTagIndexId({"1", "4"}).size(), 1);
}

void TestDatabase::velkBoard()
{
    fixClock(QDateTime(QDate(2024, 3, 13), QTime(15, 0))); // a Wednesday
    TodosDao todos(m_db.get());
    TagsDao tags(m_db.get());
    TodoTagsDao links(m_db.get());
    VelksDao velks(m_db.get());
    todos.insertTodo(task("today"));
    auto done = task("done");
    done.complete = true;
    todos.insertTodo(done);
    todos.insertTodo(task("old"));
    todos.insertTodo(task("week"));
    auto deleted = task("deleted");
    deleted.syncState = -1;
    todos.insertTodo(deleted);
    tags.insertAllTags({tag("A", "a"), tag("B", "b")});
    links.batchInsertTodoTags({link("1", "today", "A"), link("2", "today", "B"), link("3", "old", "A")});
    // Type 1 rows start on the day itself, type 2 rows on the week's Monday, 11 Mar.
    const QDateTime day = QDate(2024, 3, 13).startOfDay();
    const QDateTime monday = QDate(2024, 3, 11).startOfDay();
    auto velk = [&](const char *key, const char *todo, int type, const QDateTime &start) {
        velks.insertVelk(VelksCompanion{.velkIndexId = QString::fromLatin1(key), .todoIndexId = QString::fromLatin1(todo),
                                        .velkType = type, .startDate = start});
    };
    velk("v1", "today", 1, day);
    velk("v2", "done", 1, day);
    velk("v3", "old", 1, day.addDays(-1));
    velk("v4", "old", 2, monday.addDays(-7));
    velk("v5", "week", 2, monday);
    velk("v6", "deleted", 1, day);
    velk("v7", "missing", 1, day);

    // Today's board lists open tasks before completed ones; v6 (deleted task) and v7 (no task) are
    // skipped.
    Recorder<TodoWithCategory> today(velks.watchTodosInVelkOrdered(1, false));
    const auto t = today.first();
    QCOMPARE(keys(t), (QStringList{"today", "done"}));
    QCOMPARE(tagTitles(t[0]), (QStringList{"a", "b"}));
    QCOMPARE(t[0].velk->velkIndexId, QStringLiteral("v1"));
    Recorder<TodoWithCategory> week(velks.watchTodosInVelkOrdered(2, false));
    QCOMPARE(keys(week.first()), QStringList{"week"});
    // The earlier read takes v3 (yesterday, type 1) and v4 (last week, type 2); old appears once,
    // but its tag a appears twice, once per Velk row.
    Recorder<TodoWithCategory> earlier(velks.watchTodosInVelkOrdered(0, true));
    const auto e = earlier.first();
    QCOMPARE(keys(e), QStringList{"old"});
    QCOMPARE(tagTitles(e[0]), (QStringList{"a", "a"}));
    // Type 0 is accepted only with the second argument true, and type 6 not at all.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, velks.watchTodosInVelkOrdered(0, false));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, velks.getVelkListFromType(6));
    QCOMPARE(velks.getVelkListFromType(1).size(), 4); // v1, v2, v6, v7: the Velk rows alone

    Velk v1 = velks.getAllVelksWithIndexId("v1").first();
    // Soft-deleting v1 reruns the board, which then shows only done.
    QVERIFY(velks.updateVelk(v1.copyWith({.syncState = -1})));
    QCOMPARE(keys(today.next()), QStringList{"done"});
    QCOMPARE(velks.getAllVelksWithState(-1).size(), 1);
}

// The live task lists build their items while stepping the joined rows: one item per task
// with its alive list, its alive tags in link order and (the board) its first Velk row.
void TestDatabase::joinedReadsGroupTagsListsAndVelkRows()
{
    fixClock(QDateTime(QDate(2024, 3, 13), QTime(15, 0)));
    TodosDao todos(m_db.get());
    TagsDao tags(m_db.get());
    TodoTagsDao links(m_db.get());
    CategoriesDao categories(m_db.get());
    VelksDao velks(m_db.get());
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("L"), .title = QStringLiteral("List")});
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("M"), .title = QStringLiteral("清单")});
    categories.insertCategory(CategoriesCompanion{.categoryIndexId = QStringLiteral("Gone"), .title = QStringLiteral("g"),
                                                  .syncState = -1});
    tags.insertAllTags({tag("A", "a"), tag("B", "标签"), tag("C", "gone", -1)});
    // Lists of k0 to k5 in order; k5 is also a sub-task of k0.
    const QStringList lists{"L", "M", "Gone", "", "L", "M"};
    for (int i = 0; i < 6; ++i) {
        auto t = task(QStringLiteral("k%1").arg(i), QStringLiteral("任务 %1").arg(i));
        t.categoryIndexId = lists[i];
        t.importantLevel = i % 3;
        t.parentIndexId = i == 5 ? QStringLiteral("k0") : QString();
        todos.insertTodo(t);
    }
    // Link 3 points at the deleted tag C, and link 7 is itself deleted.
    links.batchInsertTodoTags({link("1", "k0", "A"), link("2", "k0", "B"), link("3", "k0", "C"), link("4", "k2", "A"),
                               link("5", "k3", "B"), link("6", "k5", "A"), link("7", "k1", "B", -1)});
    const QDateTime day = QDate(2024, 3, 13).startOfDay();
    for (const char *v : {"v1", "v2"}) // two Velk rows of one task
        velks.insertVelk(VelksCompanion{.velkIndexId = QString::fromLatin1(v), .todoIndexId = QStringLiteral("k0"),
                                        .velkType = 1, .startDate = day});
    velks.insertVelk(VelksCompanion{.velkIndexId = QStringLiteral("v3"), .todoIndexId = QStringLiteral("k3"),
                                    .velkType = 1, .startDate = day});
    velks.insertVelk(VelksCompanion{.velkIndexId = QStringLiteral("v4"), .todoIndexId = QStringLiteral("missing"),
                                    .velkType = 1, .startDate = day});

    const Category listL = categories.getAllCategoriesWithIndexId(QStringLiteral("L")).first();
    const Tag tagA = tags.getAllTagsWithIndexId(QStringLiteral("A")).first();
    // In order: date mode, list L by date with importance first, sub-tasks of k0, the search, tag
    // A and today's Velk board.
    const QList<Stream<TodoWithCategory>> reads{
        todos.watchTodosByDateMode(0, 0, true, -1),
        todos.watchTodosInCategoryOrdered(listL, 1, true, true),
        todos.watchTodosWithParentIndexId(QStringLiteral("k0"), 0, false),
        todos.watchAllTodosWithSearchText(QStringLiteral("任务")),
        todos.watchTodosInTagOrdered(tagA, 0, true, true),
        velks.watchTodosInVelkOrdered(1, false),
    };
    // Each item as "key(list;tag titles;Velk row)", "-" for none.
    auto describe = [](const QList<TodoWithCategory> &items) {
        QStringList out;
        for (const auto &i : items) {
            QStringList tagTitles;
            for (const Tag &t : i.tagList())
                tagTitles << t.title;
            out << i.todo.todoIndexId + QLatin1Char('(') + (i.category ? i.category->categoryIndexId : QStringLiteral("-"))
                    + QLatin1Char(';') + tagTitles.join(QLatin1Char(',')) + QLatin1Char(';')
                    + (i.velk ? i.velk->velkIndexId : QStringLiteral("-")) + QLatin1Char(')');
        }
        return out;
    };
    std::vector<std::unique_ptr<Recorder<TodoWithCategory>>> recorders;
    for (const auto &stream : reads)
        recorders.push_back(std::make_unique<Recorder<TodoWithCategory>>(stream));
    // Deliveries seen so far per read, so each check waits for a fresh one.
    QList<qsizetype> delivered(reads.size(), 0);
    // Written out by hand. All tasks are open with no date: the date read orders by
    // importance (k2, k5: 2; k1, k4: 1; k0, k3: 0), then the newer row first; the search by
    // the newer row only. A deleted list (Gone), tag (C) or link (7) is left out; the tag
    // read carries the task's alive list and no tags; the Velk read skips v4 (its task is missing), lists
    // k0 once for v1 and v2 with its tags once per Velk row, and keeps v1 (its first row).
    auto check = [&](const QList<QStringList> &want) {
        for (qsizetype i = 0; i < reads.size(); ++i) {
            // QTRY_VERIFY keeps processing events until the read has delivered again.
            QTRY_VERIFY(recorders[size_t(i)]->results.size() > delivered[i]);
            delivered[i] = recorders[size_t(i)]->results.size();
            QVERIFY2(describe(recorders[size_t(i)]->results.last()) == want[i],
                     qPrintable(QStringLiteral("read %1: %2").arg(i).arg(
                         describe(recorders[size_t(i)]->results.last()).join(QLatin1Char(' ')))));
        }
    };
    check({
        {"k5(M;a;-)", "k2(-;a;-)", "k4(L;;-)", "k1(M;;-)", "k3(-;标签;-)", "k0(L;a,标签;-)"},
        {"k4(L;;-)", "k0(L;a,标签;-)"},
        {"k5(M;a;-)"},
        {"k5(M;a;-)", "k4(L;;-)", "k3(-;标签;-)", "k2(-;a;-)", "k1(M;;-)", "k0(L;a,标签;-)"},
        {"k2(-;;-)", "k0(L;;-)"},
        {"k3(-;标签;v3)", "k0(L;a,标签,a,标签;v1)"},
    });
    // Fewer items than the run before (k4 goes, k5 gains a tag), then more again.
    Todo k4 = todos.getAllTodosWithTodoIndexId(QStringLiteral("k4")).first();
    // Removing k4 shortens the date, list and search reads by one item each.
    todos.deleteTodo(k4);
    links.batchInsertTodoTags({link("8", "k5", "B")});
    check({
        {"k5(M;a,标签;-)", "k2(-;a;-)", "k1(M;;-)", "k3(-;标签;-)", "k0(L;a,标签;-)"},
        {"k0(L;a,标签;-)"},
        {"k5(M;a,标签;-)"},
        {"k5(M;a,标签;-)", "k3(-;标签;-)", "k2(-;a;-)", "k1(M;;-)", "k0(L;a,标签;-)"},
        {"k2(-;;-)", "k0(L;;-)"},
        {"k3(-;标签;v3)", "k0(L;a,标签,a,标签;v1)"},
    });
    // k4 comes back as a sub-task of k0 titled "t" (not found by the search), importance 0.
    auto back = task(QStringLiteral("k4"));
    back.categoryIndexId = QStringLiteral("L");
    back.parentIndexId = QStringLiteral("k0");
    // The new k4 row has the highest id, so the sub-task read, ordered by creation without
    // importance, puts it before k5.
    todos.insertTodo(back);
    links.batchInsertTodoTags({link("9", "k4", "A")});
    check({
        {"k5(M;a,标签;-)", "k2(-;a;-)", "k1(M;;-)", "k4(L;a;-)", "k3(-;标签;-)", "k0(L;a,标签;-)"},
        {"k0(L;a,标签;-)"},
        {"k4(L;a;-)", "k5(M;a,标签;-)"},
        {"k5(M;a,标签;-)", "k3(-;标签;-)", "k2(-;a;-)", "k1(M;;-)", "k0(L;a,标签;-)"},
        {"k2(-;;-)", "k0(L;;-)"},
        {"k3(-;标签;v3)", "k0(L;a,标签,a,标签;v1)"},
    });
}

void TestDatabase::timetable()
{
    TSemesterDao semesters(m_db.get());
    TSubjectDao subjects(m_db.get());
    TSerialDao serials(m_db.get());
    TMemberDao members(m_db.get());
    // No enter year is stored at first.
    QVERIFY(!members.getEnterYear());
    members.setEnterYear(2023);
    QCOMPARE(members.getEnterYear(), 2023);

    fixClock(QDateTime(QDate(2025, 3, 12), QTime(9, 0)));
    // On 12 Mar 2025 the semester gets number 2, and its first week starts on that week's Monday,
    // 10 Mar; maxSerial starts at 12.
    semesters.addSemester(2024);
    auto s = semesters.getSemester();
    QVERIFY(s);
    QCOMPARE(s->semester, 2);
    QCOMPARE(s->fWeekDate, QStringLiteral("2025-03-10"));
    QCOMPARE(s->maxSerial, 12);
    fixClock(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    // On 1 Jan 2025, a Wednesday, the number is 1 and the first week starts on Monday 30 Dec 2024;
    // getSemester now returns this newer row.
    semesters.addSemester(2025);
    const auto second = semesters.getSemester();
    QCOMPARE(second->semester, 1);
    QCOMPARE(second->fWeekDate, QStringLiteral("2024-12-30"));
    QCOMPARE(semesters.getSemesterList().size(), 2);

    // nullopt keeps the first week date and only sets maxSerial to 10.
    QVERIFY(semesters.changeSemester(std::nullopt, 10));
    QCOMPARE(semesters.getSemester()->fWeekDate, QStringLiteral("2024-12-30"));
    QCOMPARE(semesters.getSemester()->maxSerial, 10);
    // An unknown id changes nothing; a known one moves the active mark.
    QCOMPARE(semesters.changeActiveSemester(9999), 0);
    QCOMPARE(semesters.getSemester()->id, second->id);
    QCOMPARE(semesters.changeActiveSemester(s->id), 1);
    QCOMPARE(semesters.getSemester()->id, s->id);

    const qint64 sem = s->semesterId;
    // Weeks and periods are comma-wrapped lists, the form CurriculumUtil::getIntList reads.
    auto block = [&](const char *weeks, const char *periods, qint64 semId, int weekday = 1) {
        TSubject r{0, 2024, QString::fromLatin1(weeks), weekday, semId, QString::fromLatin1(periods), 1, std::nullopt,
                   QStringLiteral("课"), QString()};
        return subjects.addSubject(r);
    };
    const qint64 b1 = block(",1,3,", ",0,1,", sem);
    block(",13,", ",0,", sem);
    block(",3,", ",0,", sem + 1);
    const qint64 b4 = block(",2,4,", ",0,1,", sem);
    block(",2,", ",2,3,", sem);
    // Week 3 finds only b1: ",13," is not taken for week 3, and the third block belongs to another
    // semester.
    const auto week3 = subjects.watchCurriculum(3, sem);
    QCOMPARE(week3.size(), 1);
    QCOMPARE(week3.first().id, b1);
    const TSubject stored = subjects.getSubjectById(b1);
    QVERIFY(!stored.teacher);
    QCOMPARE(stored.room, QString());
    // For weekday 1, weeks 1 or 2 and period 0, both b1 and b4 clash. The ",2," block shares week
    // 2 but uses periods 2 and 3.
    const auto clash = subjects.checkHaveCurriculum(sem, {1, 2}, {0}, 1);
    QList<qint64> clashIds;
    for (const auto &c : clash)
        clashIds << c.id;
    QCOMPARE(clashIds, (QList<qint64>{b1, b4}));
    subjects.deleteCurriculum({b1});
    // Looking up a deleted id throws rather than returning an empty row.
    QVERIFY_THROWS_EXCEPTION(DbError, subjects.getSubjectById(b1));
    // An empty id list deletes nothing.
    semesters.deleteSemesterByIds({});
    QCOMPARE(semesters.getSemesterList().size(), 2);

    serials.setSerial(1, 0, 40);
    serials.setSerial(2, 0, 10);
    serials.setSerial(3, 0, 25);
    QList<qint64> ends;
    for (const auto &r : serials.getList())
        ends << *r.endTime;
    // getList orders by end time, not by insertion or index.
    QCOMPARE(ends, (QList<qint64>{10, 25, 40}));
    QCOMPARE(serials.getList().first().index, 2);
}

void TestDatabase::reminderLabels_data()
{
    QTest::addColumn<bool>("calendar");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("label");
    // Values are milliseconds before the task time. Under a minute reads as on time, 5400000 is 1
    // h 30 min, 90000000 is 1 day 1 h, and 691200000 is 8 days rather than a week and a day.
    const QList<std::pair<qint64, const char *>> time{
        {0, "准时"}, {30000, "准时"}, {300000, "提前5分钟"}, {600000, "提前10分钟"}, {5400000, "提前1小时30分钟"},
        {86400000, "提前1天"}, {90000000, "提前1天1小时"}, {604800000, "提前1周"}, {691200000, "提前8天"},
        {1209600000, "提前2周"}};
    for (const auto &[v, l] : time)
        QTest::addRow("time %lld", v) << false << v << QString::fromUtf8(l);
    // Calendar values are days before plus a time of day, shown on a 12-hour clock where 12:00
    // counts as afternoon. 153000000 = 86400000 + 66600000 is one day before at 18:30, and
    // 633900000 = 604800000 + 29100000 is one week before at 08:05.
    const QList<std::pair<qint64, const char *>> cal{
        {0, "当天 (上午00:00)"}, {1800000, "当天 (上午00:30)"}, {32400000, "当天 (上午09:00)"},
        {43200000, "当天 (下午12:00)"}, {45000000, "当天 (下午12:30)"}, {86400000 + 32400000, "提前1天 (上午09:00)"},
        {153000000, "提前1天 (下午06:30)"}, {633900000, "提前1周 (上午08:05)"}};
    for (const auto &[v, l] : cal)
        QTest::addRow("calendar %lld", v) << true << v << QString::fromUtf8(l);
}

void TestDatabase::reminderLabels()
{
    QFETCH(bool, calendar);
    QFETCH(qint64, value);
    QFETCH(QString, label);
    QCOMPARE(TodoNotice::getTitle(calendar ? TodoNoticeType::calendar : TodoNoticeType::time, value), label);
    // copyWith clears the selected flag but keeps the value.
    const TodoNotice ticked{value, true};
    QCOMPARE(ticked.copyWith().selected, false);
    QCOMPARE(ticked.copyWith().value, value);
}

void TestDatabase::intList()
{
    // The list is parsed from its comma-wrapped form and sorted ascending; an empty or non-numeric
    // entry throws.
    QCOMPARE(CurriculumUtil::getIntList(QStringLiteral(",3,1,2,")), (QList<int>{1, 2, 3}));
    QCOMPARE(CurriculumUtil::getIntList(QStringLiteral(",13,")), QList<int>{13});
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CurriculumUtil::getIntList(QStringLiteral(",,")));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CurriculumUtil::getIntList(QStringLiteral(",a,")));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
