// Two devices of one account against the stand-in, with answers lost on the way: an add
// stored by the server whose answer never came, a row deleted after such an add, and a
// pull whose only record is skipped. After each, both devices and the server hold the
// same records, each under the server's uuid, and nothing waits for upload.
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

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>

using Fault = StandinServer::Fault;

namespace {

// One synced kind as the tests drive it: what the user does on a device, and where the
// kind's rows and records are found. `title` is the content the tests change: the
// title, or the period type of a Velk entry.
struct Kind {
    QString kind;  // the server's name of the kind
    QString noun;  // in the paths
    QString table; // local
    QString keyColumn, keyField, titleColumn, titleField;
    std::function<QString(DatabaseProvider &, const QString &title)> add; // returns the key
    std::function<bool(DatabaseProvider &, const QString &key, const QString &title)> edit;
    std::function<void(DatabaseProvider &, const QString &key)> remove;
};

template <class Row> Row only(const QList<Row> &rows)
{
    if (rows.size() != 1)
        throw std::runtime_error("not exactly one row");
    return rows.first();
}

Kind kindNamed(const QString &name)
{
    if (name == QLatin1String("todo"))
        return {"todo", "Todo", "todos", "todo_index_id", "todoIndexId", "title", "title",
                [](DatabaseProvider &db, const QString &title) {
                    return db.insertTodoCompanion(SyncFixture::newTodo(title));
                },
                [](DatabaseProvider &db, const QString &key, const QString &title) {
                    Todo t = only(db.todosWithIndexId(key));
                    t.title = title;
                    return db.updateTodo(t);
                },
                [](DatabaseProvider &db, const QString &key) { db.deleteTodo(only(db.todosWithIndexId(key))); }};
    if (name == QLatin1String("category"))
        return {"category", "Category", "categories", "category_index_id", "categoryIndexId", "title", "title",
                [](DatabaseProvider &db, const QString &title) {
                    const QString key = QStringLiteral("L-") + title;
                    db.insertCategory(title, QString(), key);
                    return key;
                },
                [](DatabaseProvider &db, const QString &key, const QString &title) {
                    Category c = only(db.categoriesDao().getAllCategoriesWithIndexId(key));
                    c.title = title;
                    return db.updateCategory(c);
                },
                [](DatabaseProvider &db, const QString &key) {
                    db.deleteCategory(only(db.categoriesDao().getAllCategoriesWithIndexId(key)));
                }};
    if (name == QLatin1String("tag"))
        return {"tag", "Tag", "tags", "tag_index_id", "tagIndexId", "title", "title",
                [](DatabaseProvider &db, const QString &title) {
                    db.insertTag(title, QString());
                    return only(db.tagsDao().batchSelectedTagIdFromTitles({title})).tagIndexId;
                },
                [](DatabaseProvider &db, const QString &key, const QString &title) {
                    Tag t = only(db.tagsDao().getAllTagsWithIndexId(key));
                    t.title = title;
                    return db.updateTag(t);
                },
                [](DatabaseProvider &db, const QString &key) {
                    db.deleteTag(only(db.tagsDao().getAllTagsWithIndexId(key)));
                }};
    // A Velk entry of a task that is already in step; its "title" is the period type.
    return {"velk", "Velk", "velks", "velk_index_id", "velkIndexId", "velk_type", "velkType",
            [](DatabaseProvider &db, const QString &title) {
                VelksCompanion c;
                c.todoIndexId = QStringLiteral("SEED");
                c.velkType = title.toLongLong();
                c.startDate = QDateTime(QDate(2022, 5, 2), QTime(0, 0));
                c.trend = 0;
                c.syncState = 0;
                c.syncTime = 0;
                c.uuid = 0;
                c.version = 0;
                const QStringList before = [&] {
                    QStringList keys;
                    for (const Velk &v : db.velksDao().getAllVelksWithTodoIndexId(QStringLiteral("SEED")))
                        keys << v.velkIndexId;
                    return keys;
                }();
                db.insertVelkCompanion(c);
                for (const Velk &v : db.velksDao().getAllVelksWithTodoIndexId(QStringLiteral("SEED")))
                    if (!before.contains(v.velkIndexId))
                        return v.velkIndexId;
                return QString();
            },
            [](DatabaseProvider &db, const QString &key, const QString &title) {
                Velk v = only(db.velksDao().getAllVelksWithIndexId(key));
                v.velkType = title.toLongLong();
                return db.updateVelk(v);
            },
            [](DatabaseProvider &db, const QString &key) {
                db.deleteVelk(only(db.velksDao().getAllVelksWithIndexId(key)));
            }};
}

struct Local {
    QString title;
    qint64 state = 0;
    qint64 uuid = 0;
};

} // namespace

class TstSyncLostAnswers : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    std::unique_ptr<SyncDevices> devices;
    SyncDevice a, b;

    std::map<QString, Local> localRows(SyncDevice &d, const Kind &k)
    {
        std::map<QString, Local> out;
        d.db->database().readWith<int>(
            QStringLiteral("SELECT %1, %2, sync_state, uuid FROM %3;").arg(k.keyColumn, k.titleColumn, k.table), {},
            [&](db::Statement &st, const db::ColumnIndex &) {
                while (st.step())
                    out[st.columnText(0)] = {st.columnText(1), st.columnInt(2), st.columnInt(3)};
                return 0;
            });
        return out;
    }

    // What keeps a device from agreeing with the server: a row waiting for upload, a row
    // the server doesn't hold alive, one it holds that is missing here, another title or
    // another uuid. Empty when they agree.
    QString disagreement(SyncDevice &d, const Kind &k, const QString &name)
    {
        std::map<QString, Local> server;
        for (const QJsonObject &o : f->server->records(f->userId, k.kind))
            if (o.value(QStringLiteral("syncState")).toInt() == 100)
                server[o.value(k.keyField).toString()] = {o.value(k.titleField).toVariant().toString(), 100,
                                                          o.value(QStringLiteral("uuid")).toInteger()};
        QString out;
        const std::map<QString, Local> local = localRows(d, k);
        for (const auto &[key, row] : local) {
            const auto it = server.find(key);
            if (row.state != 100)
                out += QStringLiteral(" %1 waits in state %2;").arg(key).arg(row.state);
            else if (it == server.end())
                out += QStringLiteral(" %1 is not alive on the server;").arg(key);
            else if (it->second.title != row.title || it->second.uuid != row.uuid)
                out += QStringLiteral(" %1 is '%2' uuid %3 here, '%4' uuid %5 there;")
                           .arg(key, row.title)
                           .arg(row.uuid)
                           .arg(it->second.title)
                           .arg(it->second.uuid);
        }
        for (const auto &[key, record] : server)
            if (!local.count(key))
                out += QStringLiteral(" %1 is missing;").arg(key);
        return out.isEmpty() ? out : name + QLatin1Char(':') + out;
    }

    QString allDisagreements(const Kind &k)
    {
        if (!devices->use(a))
            return QStringLiteral("the queues did not stop");
        return disagreement(a, k, QStringLiteral("A")) + disagreement(b, k, QStringLiteral("B"));
    }

    QJsonObject serverRecord(const Kind &k, const QString &key)
    {
        for (const QJsonObject &o : f->server->records(f->userId, k.kind))
            if (o.value(k.keyField).toString() == key)
                return o;
        return {};
    }

    // Both devices in step with one record of the kind made on B, so that their next
    // pulls ask for what changed since it. Velk entries hang on the task "SEED".
    bool startInStep(const Kind &k)
    {
        f->server->putRecord(f->userId, QStringLiteral("todo"), SyncFixture::taskRecord("SEED", "seed"));
        if (!devices->sync(b) || !devices->use(b))
            return false;
        k.add(*b.db, QStringLiteral("1"));
        return devices->sync(b) && devices->sync(a) && devices->sync(b);
    }

    // Adds a record on A whose add reaches the server while its answer is lost. Unless
    // `storedNow`, the server still holds the add (behind a gate the caller opens) when
    // this returns.
    QString addWithLostAnswer(const Kind &k, const QString &title, bool deleteDuringTheCall = false,
                              bool storedNow = true)
    {
        const QString path = QStringLiteral("/sync/add") + k.noun;
        f->server->setFault(path, Fault::gate());
        if (!devices->use(a))
            return QString();
        const QString key = k.add(*a.db, title);
        if (deleteDuringTheCall) {
            if (!QTest::qWaitFor([&] { return !f->server->log(path).isEmpty(); }, 5000))
                return QString();
            k.remove(*a.db, key);
        }
        if (!SyncFixture::waitIdle()) // the client gives up
            return QString();
        if (!storedNow)
            return serverRecord(k, key).isEmpty() ? key : QString();
        f->server->releaseGate(path); // and the server stores it
        return serverRecord(k, key).isEmpty() ? QString() : key;
    }

    // As addWithLostAnswer(k, title, false, false) for an add that goes again: its first
    // call meets a 502 (no time-out), and a sync sends it again.
    QString resendHeldAdd(const Kind &k, const QString &title)
    {
        const QString path = QStringLiteral("/sync/add") + k.noun;
        Fault lost = Fault::httpStatus(502);
        lost.times = 1;
        f->server->setFault(path, lost);
        if (!devices->use(a))
            return QString();
        const QString key = k.add(*a.db, title);
        if (!devices->use(a) || localRows(a, k)[key].uuid != kUuidAddUnanswered)
            return QString();
        f->server->setFault(path, Fault::gate());
        const qsizetype sent = f->server->log(path).size();
        if (!devices->sync(a) || f->server->log(path).size() != sent + 1) // the pull did not find it
            return QString();
        return serverRecord(k, key).isEmpty() ? key : QString();
    }

private slots:
    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start(400));
        devices = std::make_unique<SyncDevices>(SyncDevices{*f});
        a = SyncDevice();
        b = SyncDevice();
        devices->open(a, f->env->dataDir() + QStringLiteral("/a.sqlite"));
        devices->open(b, f->env->dataDir() + QStringLiteral("/b.sqlite"));
    }
    void cleanup()
    {
        f->server->clearFaults();
        devices->release();
        a = SyncDevice();
        b = SyncDevice();
        devices.reset();
        f.reset();
    }

    // The server stored A's new record and the answer was lost; A starts again and
    // syncs: its row takes the server's uuid, so a later edit goes up and reaches B.
    void addWithLostAnswerThenEdit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("edited");
        QTest::newRow("task") << "todo" << "new" << "edited";
        QTest::newRow("list") << "category" << "new" << "edited";
        QTest::newRow("tag") << "tag" << "new" << "edited";
        QTest::newRow("Velk entry") << "velk" << "2" << "3";
    }
    void addWithLostAnswerThenEdit()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, edited);
        const Kind k = kindNamed(kind);
        QVERIFY(startInStep(k));
        const QString key = addWithLostAnswer(k, title);
        QVERIFY(!key.isEmpty());
        QVERIFY(devices->restart(a));
        QVERIFY(devices->sync(a));
        QVERIFY(devices->sync(b));
        QVERIFY(devices->use(a));
        QVERIFY(k.edit(*a.db, key, edited));
        QVERIFY(devices->sync(a));
        QVERIFY(devices->sync(b));

        QCOMPARE(serverRecord(k, key).value(k.titleField).toVariant().toString(), edited);
        QCOMPARE(localRows(b, k)[key].title, edited);
        const QString apart = allDisagreements(k);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }

    // A record whose add was stored by the server without an answer is deleted on A (a Velk
    // entry also with its task): the deletion reaches the server, the record leaves B and
    // never comes back to A. A held add (no answer within the time-out) may be stored
    // after A's next pull has not found it: that pull keeps the deletion for it.
    void deleteAfterLostAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("when");
        const QStringList whens{"after a restart", "offline after a restart, then a sync", "during the lost call",
                                "during the held call, then a sync before it is stored",
                                "after a held add sent again, then a sync before it is stored"};
        for (const char *kind : {"todo", "category", "tag", "velk"})
            for (const QString &when : whens)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), when)))
                    << QString::fromLatin1(kind) << when;
        for (const char *when : {"with its task, after a restart", "with its task, offline after a restart, then a sync"})
            QTest::newRow(qPrintable(QStringLiteral("velk, %1").arg(QLatin1String(when))))
                << QStringLiteral("velk") << QString::fromLatin1(when);
    }
    void deleteAfterLostAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, when);
        Kind k = kindNamed(kind);
        if (when.startsWith(QLatin1String("with its task")))
            k.remove = [](DatabaseProvider &db, const QString &) {
                db.deleteTodo(only(db.todosWithIndexId(QStringLiteral("SEED"))));
            };
        QVERIFY(startInStep(k));
        const bool duringTheCall = when.startsWith(QLatin1String("during"));
        const bool held = when.contains(QLatin1String("held"));
        const QString key = when.contains(QLatin1String("sent again"))
            ? resendHeldAdd(k, QStringLiteral("2"))
            : addWithLostAnswer(k, QStringLiteral("2"), duringTheCall, !held);
        QVERIFY(!key.isEmpty());
        if (held) {
            if (!duringTheCall) {
                QVERIFY(devices->use(a));
                k.remove(*a.db, key);
            }
            QVERIFY(devices->sync(a));
            f->server->releaseGate(QStringLiteral("/sync/add") + k.noun); // the server stores it now
            QVERIFY(!serverRecord(k, key).isEmpty());
        }
        QVERIFY(devices->sync(b));
        QVERIFY(localRows(b, k).count(key)); // B has it from the server
        if (!duringTheCall && !held) {
            QVERIFY(devices->restart(a));
            a.online = !when.contains(QLatin1String("offline"));
            QVERIFY(devices->use(a));
            k.remove(*a.db, key);
            QVERIFY(devices->use(a));
            a.online = true;
        }
        QVERIFY(devices->sync(a));
        QVERIFY(devices->sync(b));
        QVERIFY(devices->sync(a));

        QCOMPARE(serverRecord(k, key).value(QStringLiteral("syncState")).toInt(), -1);
        QVERIFY(!localRows(a, k).count(key));
        QVERIFY(!localRows(b, k).count(key));
        const QString apart = allDisagreements(k);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }

    // A pull whose one record is skipped (a sync time past 2100) leaves A's last pull time
    // where it was: a deletion and an edit made on B afterwards still reach A.
    void pullOfOnlySkippedRecords()
    {
        const Kind k = kindNamed(QStringLiteral("todo"));
        QVERIFY(startInStep(k));
        QVERIFY(devices->use(b));
        const QString kept = k.add(*b.db, QStringLiteral("kept"));
        QVERIFY(devices->sync(b));
        QVERIFY(devices->sync(a));
        const qint64 lastPull = SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0);
        QVERIFY(lastPull > 0);

        QJsonObject skipped = SyncFixture::taskRecord(QStringLiteral("FAR"), QStringLiteral("far"));
        skipped.insert(QStringLiteral("syncTime"), 5000000000000LL); // in 2128
        skipped.insert(QStringLiteral("syncState"), 100);
        skipped.insert(QStringLiteral("uuid"), 1);
        skipped.insert(QStringLiteral("version"), 1);
        Fault only = Fault::rawBody(QByteArrayLiteral("{\"code\":200,\"msg\":\"success\",\"data\":[")
                                    + QJsonDocument(skipped).toJson(QJsonDocument::Compact) + "]}");
        only.times = 1;
        f->server->setFault(QStringLiteral("/sync/pullTodo"), only);
        QVERIFY(devices->sync(a));
        QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0), lastPull);

        QVERIFY(devices->use(b));
        QVERIFY(k.edit(*b.db, kept, QStringLiteral("edited on B")));
        for (const auto &[key, row] : localRows(b, k))
            if (row.title == QLatin1String("1"))
                k.remove(*b.db, key);
        QVERIFY(devices->sync(b));
        QVERIFY(devices->sync(a));

        QCOMPARE(localRows(a, k)[kept].title, QStringLiteral("edited on B"));
        for (const auto &[key, row] : localRows(a, k))
            QVERIFY2(row.title != QLatin1String("1"), "a task deleted on B is still on A");
        const QString apart = allDisagreements(k);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }
};

QTEST_MAIN(TstSyncLostAnswers)
#include "tst_sync_lost_answers.moc"
