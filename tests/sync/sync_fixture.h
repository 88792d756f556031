#pragma once
// A signed-in planner against the stand-in server: private folders, the settings store,
// a database file of its own, and helpers to wait for the queues and to read the tables.
#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "network/api/dio_manager.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "standin_server.h"
#include "sync/sync_all.h"
#include "sync/task_queue_utils.h"
#include "test_env.h"
#include "utils/clock.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QSettings>
#include <QTimer>
#include <QTest>
#include <memory>

// Each test defines FakeConnectivity (a ConnectivityInterface with a public `online`
// flag) before including this file, so that its moc file carries the class.
struct SyncFixture {
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<StandinServer> server;
    std::unique_ptr<DatabaseProvider> db;
    FakeConnectivity *connectivity = nullptr;
    qint64 userId = 0;
    QString token = QStringLiteral("tok-sync");

    // Starts everything; false (with a message) when the stand-in does not start.
    bool start(int timeoutMs = 3000)
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        connectivity = new FakeConnectivity;
        PluginRegistry::instance().publish(QStringLiteral("FakeConnectivity"), connectivity);
        server = std::make_unique<StandinServer>();
        if (!server->start())
            return false;
        server->setClock([] { return Clock::currentMSecsSinceEpoch(); });
        const QString config = env->configDir() + QStringLiteral("/standin.conf");
        if (!server->writeConfig(config))
            return false;
        {
            QSettings ini(config, QSettings::IniFormat);
            ini.setValue(QStringLiteral("server/connectTimeoutMs"), timeoutMs);
            ini.setValue(QStringLiteral("server/receiveTimeoutMs"), timeoutMs);
        }
        qputenv("KESTU_CONFIG", config.toLocal8Bit());
        MyConfig::reload();
        DioManager::instance().clearConnectionsForTesting();
        userId = server->seedUser(token, QStringLiteral("13900000001"));
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        SyncAll::installHooks();
        // The planner had its file before the account signed in: a file made while someone
        // is signed in gets a forced full sync of its own.
        if (!db->database().tryOpen())
            return false;
        QCoreApplication::processEvents();
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::token, token);
        resetCounts();
        return true;
    }

    ~SyncFixture()
    {
        waitIdle(10000);
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        delete connectivity;
    }

    // Runs the event loop until no queue runs or waits (blocking for events, not polling).
    static bool waitIdle(int ms = 15000)
    {
        QDeadlineTimer deadline(ms);
        QTimer wake;
        wake.start(20);
        while (!deadline.hasExpired()) {
            if (SyncAll::isIdle()) {
                // A task appended by another's last step may still be on its way.
                QCoreApplication::processEvents();
                if (SyncAll::isIdle())
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return false;
    }

    static void resetCounts()
    {
        for (TaskQueueUtils *q : TaskQueueUtils::all())
            q->resetCountsForTesting();
    }

    static int appended(const QString &queue, const QString &label)
    {
        for (TaskQueueUtils *q : TaskQueueUtils::all())
            if (q->name() == queue)
                return q->appendedCount(label);
        return -1;
    }

    QList<Todo> allTodos() { return db->database().select<Todo>(QStringLiteral("SELECT * FROM todos ORDER BY id;")); }
    std::optional<Todo> todo(const QString &key)
    {
        const auto rows = db->todosWithIndexId(key);
        return rows.isEmpty() ? std::nullopt : std::optional<Todo>(rows.first());
    }
    int count(const QString &table)
    {
        return int(db->database()
                       .readWith<qint64>(QStringLiteral("SELECT COUNT(*) FROM ") + table + QLatin1Char(';'), {},
                                         [](db::Statement &st, const db::ColumnIndex &) {
                                             st.step();
                                             return st.columnInt(0);
                                         }));
    }
    QJsonObject serverTodo(const QString &key)
    {
        for (const QJsonObject &o : server->records(userId, QStringLiteral("todo")))
            if (o.value(QStringLiteral("todoIndexId")).toString() == key)
                return o;
        return {};
    }

    static TodosCompanion newTodo(const QString &title, const QString &parent = QString())
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = parent;
        c.generateTime = Clock::currentMSecsSinceEpoch();
        return c;
    }

    // A task that repeats every day from `date` on.
    static TodosCompanion dailyTodo(const QString &title, const QDate &date)
    {
        TodosCompanion c = newTodo(title);
        c.repeatMode = 1;
        c.dateYear = date.year();
        c.dateMonth = date.month();
        c.dateDay = date.day();
        return c;
    }

    // A task record with every field, as another device would have uploaded it.
    static QJsonObject taskRecord(const QString &key, const QString &title)
    {
        QJsonObject r{{"todoIndexId", key}, {"title", title}};
        for (const char *k : {"parentIndexId", "groupIndexId", "categoryIndexId", "subImages", "todoNoticeList",
                              "content", "selectedWeeks", "selectedMonths"})
            r.insert(QLatin1String(k), QString());
        for (const char *k : {"dateYear", "dateMonth", "dateDay", "importantLevel", "generateTime", "completeTime",
                              "trend", "repeatMode", "endMode", "endCount", "number", "endDateYear", "endDateMonth",
                              "endDateDay", "festivalMode", "lunarMode", "timeHour", "timeMinute",
                              "selectedYearsMonth", "selectedYearsDay", "selectedYearsMonthLunar",
                              "selectedYearsDayLunar", "focusLength", "dateYear2", "dateMonth2", "dateDay2",
                              "timeHour2", "timeMinute2", "workMode", "repeatPeriod"})
            r.insert(QLatin1String(k), 0);
        for (const char *k : {"complete", "hasSubTodos", "isAllDay", "isPeriod", "isJumpWeekends"})
            r.insert(QLatin1String(k), false);
        return r;
    }
};

// Devices of one account in one process: each has its own database file, and the
// settings store (one per process) holds the active device's last pull times.
struct SyncDevice {
    QString path;
    std::unique_ptr<DatabaseProvider> db;
    QHash<QString, qint64> pullTimes;
    bool online = true;
};

struct SyncDevices {
    SyncFixture &f;
    SyncDevice *active = nullptr;

    static const QStringList &pullKeys()
    {
        static const QStringList keys{SpKeys::lastPullTimeTodo, SpKeys::lastPullTimeCategory, SpKeys::lastPullTimeTag,
                                      SpKeys::lastPullTimeTodoTags, SpKeys::lastPullTimeVelk};
        return keys;
    }

    void open(SyncDevice &d, const QString &path)
    {
        d.path = path;
        d.db = std::make_unique<DatabaseProvider>(path);
    }

    // Makes `d` the device that the facade and the sync work on, once the queues are idle.
    bool use(SyncDevice &d)
    {
        if (!SyncFixture::waitIdle())
            return false;
        if (active) {
            for (const QString &k : pullKeys())
                active->pullTimes[k] = SpUtil::getData<qint64>(k, 0);
        }
        for (const QString &k : pullKeys())
            SpUtil::saveData(k, d.pullTimes.value(k, 0));
        DatabaseProvider::setCurrentForTesting(d.db.get());
        f.connectivity->online = d.online;
        active = &d;
        return true;
    }

    // A full sync of `d`, online, to its end.
    bool sync(SyncDevice &d)
    {
        const bool wasOnline = d.online;
        d.online = true;
        if (!use(d))
            return false;
        SyncAll::doAllWork();
        const bool ok = SyncFixture::waitIdle();
        d.online = wasOnline;
        f.connectivity->online = wasOnline;
        return ok;
    }

    // The planner on `d` starts again: what ran in memory is gone, a new connection opens
    // the same file.
    bool restart(SyncDevice &d)
    {
        if (!SyncFixture::waitIdle())
            return false;
        const bool wasActive = active == &d;
        if (wasActive)
            DatabaseProvider::setCurrentForTesting(f.db.get());
        d.db.reset();
        d.db = std::make_unique<DatabaseProvider>(d.path);
        if (wasActive)
            DatabaseProvider::setCurrentForTesting(d.db.get());
        return true;
    }

    // Until allowWrites(d), d's database refuses the writes that `refusal` names (what
    // follows "CREATE TRIGGER ..." up to the body: "BEFORE UPDATE ON todos WHEN ...") as a
    // full disk or an I/O error would. The refusal lives on d's connection: a restart ends it.
    static void refuseWrites(SyncDevice &d, const QString &refusal)
    {
        d.db->database().connection().exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.refuse_writes; CREATE TEMP "
                                                          "TRIGGER refuse_writes ")
                                           + refusal + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    }
    static void allowWrites(SyncDevice &d)
    {
        d.db->database().connection().exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.refuse_writes;"));
    }

    // Leaves the fixture's own database current again.
    void release()
    {
        SyncFixture::waitIdle();
        DatabaseProvider::setCurrentForTesting(f.db.get());
        active = nullptr;
    }
};

// The alive tags of a device, in the order they were stored.
inline QList<Tag> aliveTags(DatabaseProvider &db)
{
    return db.database().select<Tag>(QStringLiteral("SELECT * FROM tags WHERE sync_state > -1 ORDER BY id;"));
}

// The titles of the alive tags that a task's alive links name, sorted.
inline QStringList tagsOf(DatabaseProvider &db, const QString &todoKey)
{
    QStringList out;
    for (const TodoTag &link : db.todoTagsDao().getAllTodoTagsWithTodoIndexId(todoKey))
        for (const Tag &t : db.tagsDao().getAllTagsWithTagIndexId({link.tagIndexId}))
            out << t.title;
    out.sort();
    return out;
}
