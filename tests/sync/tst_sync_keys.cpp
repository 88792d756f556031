// Two devices of one account whose rows carry keys that the server may already hold: an
// add whose answer was lost, the next occurrence of a repeating task (and its sub-task and
// tag link) that both devices make, the onboarding's starter lists, the same tag put on
// one task on both, a device whose pulls have never brought anything, and a record
// deleted while the server still holds its add. No add goes over a newer or deleted
// record, nothing deleted comes back, and each case ends with both devices holding exactly
// the stand-in's live records, in step.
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

#include "ui/welcome/starter_options.h"
#include "utils/generate_util.h"

#include <QSet>
#include <algorithm>
#include <functional>

using Fault = StandinServer::Fault;

namespace {

// One synced kind as these tests drive it. `title` is what they change: the title, or the
// period type of a Velk entry (whose task is "SEED").
struct Kind {
    QString kind, noun, keyField, titleField;
    std::function<QString(DatabaseProvider &, const QString &title)> add; // returns the key
    std::function<bool(DatabaseProvider &, const QString &key, const QString &title)> edit;
    std::function<void(DatabaseProvider &, const QString &key)> remove;
    // The title of the live row of `key`, empty when there is none.
    std::function<QString(DatabaseProvider &, const QString &key)> title;
};

template <class Row> std::optional<Row> liveOne(const QList<Row> &rows)
{
    if (rows.size() != 1 || rows.first().syncState == -1)
        return std::nullopt;
    return rows.first();
}

Kind kindNamed(const QString &name)
{
    if (name == QLatin1String("todo"))
        return {"todo", "Todo", "todoIndexId", "title",
                [](DatabaseProvider &db, const QString &title) {
                    return db.insertTodoCompanion(SyncFixture::newTodo(title));
                },
                [](DatabaseProvider &db, const QString &key, const QString &title) {
                    return db.updateStoredTodo(key, [&](Todo &t) { t.title = title; });
                },
                [](DatabaseProvider &db, const QString &key) { db.deleteTodo(*liveOne(db.todosWithIndexId(key))); },
                [](DatabaseProvider &db, const QString &key) {
                    const auto t = liveOne(db.todosWithIndexId(key));
                    return t ? t->title : QString();
                }};
    if (name == QLatin1String("category"))
        return {"category", "Category", "categoryIndexId", "title",
                [](DatabaseProvider &db, const QString &title) {
                    const QString key = GenerateUtil::generateIndexId();
                    db.insertCategory(title, QString(), key);
                    return key;
                },
                [](DatabaseProvider &db, const QString &key, const QString &title) {
                    Category c = *liveOne(db.categoriesDao().getAllCategoriesWithIndexId(key));
                    c.title = title;
                    return db.updateCategory(c);
                },
                [](DatabaseProvider &db, const QString &key) {
                    db.deleteCategory(*liveOne(db.categoriesDao().getAllCategoriesWithIndexId(key)));
                },
                [](DatabaseProvider &db, const QString &key) {
                    const auto c = liveOne(db.categoriesDao().getAllCategoriesWithIndexId(key));
                    return c ? c->title : QString();
                }};
    if (name == QLatin1String("tag"))
        return {"tag", "Tag", "tagIndexId", "title",
                [](DatabaseProvider &db, const QString &title) {
                    db.insertTag(title, QString());
                    return db.tagsDao().batchSelectedTagIdFromTitles({title}).first().tagIndexId;
                },
                [](DatabaseProvider &db, const QString &key, const QString &title) {
                    Tag t = *liveOne(db.tagsDao().getAllTagsWithIndexId(key));
                    t.title = title;
                    return db.updateTag(t);
                },
                [](DatabaseProvider &db, const QString &key) {
                    db.deleteTag(*liveOne(db.tagsDao().getAllTagsWithIndexId(key)));
                },
                [](DatabaseProvider &db, const QString &key) {
                    const auto t = liveOne(db.tagsDao().getAllTagsWithIndexId(key));
                    return t ? t->title : QString();
                }};
    return {"velk", "Velk", "velkIndexId", "velkType",
            [](DatabaseProvider &db, const QString &title) {
                QSet<QString> before;
                for (const Velk &v : db.velksDao().getAllVelksWithTodoIndexId(QStringLiteral("SEED")))
                    before.insert(v.velkIndexId);
                VelksCompanion c;
                c.todoIndexId = QStringLiteral("SEED");
                c.velkType = title.toLongLong();
                c.startDate = QDateTime(QDate(2022, 5, 2), QTime(0, 0));
                c.trend = 0;
                c.syncState = 0;
                c.syncTime = 0;
                c.uuid = 0;
                c.version = 0;
                db.insertVelkCompanion(c);
                for (const Velk &v : db.velksDao().getAllVelksWithTodoIndexId(QStringLiteral("SEED")))
                    if (!before.contains(v.velkIndexId))
                        return v.velkIndexId;
                return QString();
            },
            [](DatabaseProvider &db, const QString &key, const QString &title) {
                Velk v = *liveOne(db.velksDao().getAllVelksWithIndexId(key));
                v.velkType = title.toLongLong();
                return db.updateVelk(v);
            },
            [](DatabaseProvider &db, const QString &key) {
                db.deleteVelk(*liveOne(db.velksDao().getAllVelksWithIndexId(key)));
            },
            [](DatabaseProvider &db, const QString &key) {
                const auto v = liveOne(db.velksDao().getAllVelksWithIndexId(key));
                return v ? QString::number(v->velkType) : QString();
            }};
}

} // namespace

class TstSyncKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    qint64 clockMs = 1651536000000LL; // 2022-05-03 00:00 UTC
    int accounts = 0;

    void tick() { clockMs += 5000; }

    // The stand-in's record of a key, empty when it has none.
    QJsonObject serverRecord(TwoDevices &two, const Kind &k, const QString &key)
    {
        for (const QJsonObject &o : f->server->records(two.userId, k.kind))
            if (o.value(k.keyField).toString() == key)
                return o;
        return {};
    }

    // The title of the stand-in's live record of a key, empty when it holds none alive.
    QString serverTitle(TwoDevices &two, const Kind &k, const QString &key)
    {
        const QJsonObject o = serverRecord(two, k, key);
        return o.value(QStringLiteral("syncState")).toInt() == 100 ? o.value(k.titleField).toVariant().toString()
                                                                    : QString();
    }

    // Whether an add of the key reached the stand-in since its log was cleared.
    bool addSent(const Kind &k, const QString &key)
    {
        for (const auto &request : f->server->log(QStringLiteral("/sync/add") + k.noun))
            for (const auto &[name, value] : request.fields)
                if (name == k.keyField && value == key)
                    return true;
        return false;
    }

    // The next request to `path` fails once with the given fault.
    void failOnce(const QString &path, Fault fault)
    {
        fault.times = 1;
        f->server->setFault(path, fault);
    }

    // `write` runs on `d`, online; the add it starts reaches the stand-in, which stores it
    // after the client has given up waiting for the answer.
    bool loseAddAnswer(TwoDevices &two, TwoDevices::Device &d, const QString &path, const std::function<void()> &write)
    {
        f->server->clearLog();
        failOnce(path, Fault::gate());
        if (!two.on(d, true))
            return false;
        write();
        if (!SyncFixture::waitIdle())
            return false;
        const bool sent = !f->server->log(path).isEmpty();
        f->server->releaseGate(path);
        return sent;
    }

    // Both devices in step with the task "SEED"; then A makes a record "1" of the kind, and
    // the stand-in stores its add after A gave up waiting. Returns its key, empty on failure.
    QString storedAddWithLostAnswer(TwoDevices &two, const Kind &k)
    {
        f->server->putRecord(two.userId, QStringLiteral("todo"), SyncFixture::taskRecord("SEED", "seed"));
        if (!two.sync(two.a) || !two.sync(two.b))
            return QString();
        tick();
        QString key;
        if (!loseAddAnswer(two, two.a, QStringLiteral("/sync/add") + k.noun,
                           [&] { key = k.add(*two.a.db, QStringLiteral("1")); }))
            return QString();
        return serverRecord(two, k, key).value(QStringLiteral("syncState")).toInt() == 100 ? key : QString();
    }

    static QList<Todo> alive(DatabaseProvider &db, const QString &title)
    {
        return db.database().select<Todo>(
            QStringLiteral("SELECT * FROM todos WHERE title = ? AND sync_state > -1 ORDER BY id;"), {title});
    }
    static QList<TodoTag> liveLinks(DatabaseProvider &db, const QString &todoKey)
    {
        QList<TodoTag> out;
        for (const TodoTag &link : db.todoTagsDao().getAllTodoTagsWithTodoIndexId(todoKey))
            if (link.syncState != -1)
                out << link;
        return out;
    }

    static bool agreeAfterRounds(TwoDevices &two, int rounds, const std::function<void()> &tick)
    {
        for (int round = 0; round < rounds; ++round) {
            tick();
            if (!two.sync(two.a))
                return false;
            tick();
            if (!two.sync(two.b))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start(400)); // a short time-out: a held answer is a lost one
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(clockMs); });
    }
    void cleanupTestCase()
    {
        f.reset();
        Clock::setNowForTesting({});
    }
    void init() { clockMs += 86400000; }
    void cleanup() { f->server->clearFaults(); }

    // A's add reached the server but its answer was lost; B deletes or retitles the record.
    // A, started again, writes something else of the kind (its add pass runs without a pull
    // first, and the pull it asks for meets a 502): A's old copy never goes up again, and
    // after a sync A holds B's outcome.
    void lostAddAnswerThenChangedElsewhere_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        for (const char *kind : {"todo", "category", "tag", "velk"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 deleted on B").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 changed on B").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << false;
        }
    }
    void lostAddAnswerThenChangedElsewhere()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        const Kind k = kindNamed(kind);
        TwoDevices two(*f, QStringLiteral("lost-") + QString::number(++accounts));
        const QString key = storedAddWithLostAnswer(two, k);
        QVERIFY(!key.isEmpty());
        QVERIFY(two.restart(two.a));

        tick();
        QVERIFY(two.sync(two.b));
        QVERIFY(two.on(two.b, true));
        QCOMPARE(k.title(*two.b.db, key), QStringLiteral("1"));
        if (deleted)
            k.remove(*two.b.db, key);
        else
            QVERIFY(k.edit(*two.b.db, key, QStringLiteral("2")));
        QVERIFY(SyncFixture::waitIdle());
        const QJsonObject changed = serverRecord(two, k, key);

        tick();
        failOnce(QStringLiteral("/sync/pull") + k.noun, Fault::httpStatus(502));
        QVERIFY(two.on(two.a, true));
        k.add(*two.a.db, QStringLiteral("3"));
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(serverRecord(two, k, key), changed); // A's old copy did not go over it

        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(k.title(*d->db, key), deleted ? QString() : QStringLiteral("2"));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // The server stored A's add past A's time-out (the row keeps its held-add mark); then B
    // retitles or deletes the record, or A does. A's next pull brings the record, and A's
    // disk refuses the write that would take it in. That pull settles nothing of the key:
    // A's old add does not go over the server's record and A's deletion is kept; once A's
    // disk takes writes again, both devices hold what the last change left, title included.
    void refusedPulledRecordOfHeldAdd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        const QString adopt = QStringLiteral("BEFORE UPDATE ON %1 WHEN OLD.uuid < 0 AND NEW.uuid > 0");
        QTest::newRow("task retitled on B") << "todo" << "retitled on B" << "BEFORE UPDATE ON todos WHEN NEW.title = '2'";
        QTest::newRow("task deleted on B") << "todo" << "deleted on B" << "BEFORE DELETE ON todos WHEN OLD.title = '1'";
        QTest::newRow("task retitled on A") << "todo" << "retitled on A" << adopt.arg(QLatin1String("todos"));
        QTest::newRow("task deleted on A") << "todo" << "deleted on A" << adopt.arg(QLatin1String("todos"));
        QTest::newRow("list retitled on B") << "category" << "retitled on B"
                                            << "BEFORE UPDATE ON categories WHEN NEW.title = '2'";
        QTest::newRow("list deleted on A") << "category" << "deleted on A" << adopt.arg(QLatin1String("categories"));
    }
    void refusedPulledRecordOfHeldAdd()
    {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        const Kind k = kindNamed(kind);
        TwoDevices two(*f, QStringLiteral("refused-held-") + QString::number(++accounts));
        const QString key = storedAddWithLostAnswer(two, k);
        QVERIFY(!key.isEmpty());

        tick();
        const bool onB = change.endsWith(QLatin1String("on B"));
        const bool deleted = change.startsWith(QLatin1String("deleted"));
        TwoDevices::Device &changer = onB ? two.b : two.a;
        if (onB)
            QVERIFY(two.sync(two.b));
        DatabaseProvider *db = two.on(changer, onB); // A changes its row offline
        QVERIFY(db);
        QCOMPARE(k.title(*db, key), QStringLiteral("1"));
        const QString changed = deleted ? QString() : onB ? QStringLiteral("2") : QStringLiteral("3");
        if (deleted)
            k.remove(*db, key);
        else
            QVERIFY(k.edit(*db, key, changed));
        QVERIFY(SyncFixture::waitIdle());
        const QJsonObject beforeA = serverRecord(two, k, key);

        tick(); // the held add's time on the server is over
        f->server->clearLog();
        QVERIFY(two.on(two.a, true));
        TwoDevices::refuseWrites(two.a, refusal);
        QVERIFY(two.sync(two.a));
        TwoDevices::allowWrites(two.a);
        QVERIFY2(!addSent(k, key), "A's old add went over the server's record");
        QCOMPARE(serverRecord(two, k, key), beforeA);

        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        QCOMPARE(serverTitle(two, k, key), changed);
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(k.title(*d->db, key), changed);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A completes a repeating task (with a sub-task and a tag) and the occurrence after it,
    // and syncs. B, which has not pulled since, completes the same occurrence and, started
    // again, adds a task: its copy of the next occurrence (open, older) never goes over A's.
    void nextOccurrenceMadeOnBoth()
    {
        TwoDevices two(*f, QStringLiteral("next-") + QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QDate today = Clock::now().date();
        TodosCompanion daily = SyncFixture::dailyTodo(QStringLiteral("daily"), today);
        InsertTodoOptions withTag;
        withTag.tags = {QStringLiteral("habit")};
        const QString first = db->insertTodoCompanion(daily, withTag);
        db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("step"), first));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, false);
        db->completeTodo(*db->todosWithIndexId(first).begin(), true);
        QList<Todo> open;
        for (const Todo &t : alive(*db, QStringLiteral("daily")))
            if (!t.complete)
                open << t;
        QCOMPARE(open.size(), 1);
        tick();
        db->completeTodo(open.first(), true);
        QVERIFY(two.sync(two.a));

        tick();
        db = two.on(two.b, true);
        db->completeTodo(*db->todosWithIndexId(first).begin(), true);
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(two.restart(two.b));
        failOnce(QStringLiteral("/sync/pullTodo"), Fault::httpStatus(502));
        db = two.on(two.b, true);
        db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("other")));
        QVERIFY(SyncFixture::waitIdle());
        for (const QJsonObject &o : f->server->records(two.userId, QStringLiteral("todo")))
            if (o.value(QStringLiteral("todoIndexId")).toString() == open.first().todoIndexId)
                QVERIFY2(o.value(QStringLiteral("complete")).toBool(), "B's open copy went over A's");

        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Todo> occurrences = alive(*d->db, QStringLiteral("daily"));
            QCOMPARE(occurrences.size(), 3);
            QCOMPARE(int(std::count_if(occurrences.begin(), occurrences.end(), [](const Todo &t) { return !t.complete; })),
                     1);
            QCOMPARE(alive(*d->db, QStringLiteral("step")).size(), 3);
            for (const Todo &t : occurrences)
                QCOMPARE(tagsOf(*d->db, t.todoIndexId), QStringList{QStringLiteral("habit")});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A deletes its copy of the next occurrence before it ever synced it, while B made the
    // same copy and uploaded it: the deletion reaches the server and B, and the copy does
    // not come back to A.
    void deletedCopyStaysDeleted()
    {
        TwoDevices two(*f, QStringLiteral("copy-") + QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QDate today = Clock::now().date();
        TodosCompanion daily = SyncFixture::dailyTodo(QStringLiteral("daily"), today);
        const QString first = db->insertTodoCompanion(daily);
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, false);
        db->completeTodo(*db->todosWithIndexId(first).begin(), true);
        QString copy;
        for (const Todo &t : alive(*db, QStringLiteral("daily")))
            if (!t.complete)
                copy = t.todoIndexId;
        QVERIFY(!copy.isEmpty());
        tick();
        db = two.on(two.b, true);
        db->completeTodo(*db->todosWithIndexId(first).begin(), true);
        QVERIFY(two.sync(two.b));
        QCOMPARE(alive(*two.b.db, QStringLiteral("daily")).size(), 2);

        tick();
        db = two.on(two.a, false);
        db->deleteTodo(*db->todosWithIndexId(copy).begin());
        QVERIFY(two.restart(two.a));
        failOnce(QStringLiteral("/sync/deleteTodo"), Fault::httpStatus(502));
        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(alive(*d->db, QStringLiteral("daily")).size(), 1); // the completed one
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A tag taken off a task on B stays off: A's link of it has no uuid here, because its
    // add's answer was lost (uuid -2: held past the time-out), or because A made it with the next occurrence that B
    // made too and uploaded first (uuid 0).
    void removedTagStaysRemoved_data()
    {
        QTest::addColumn<bool>("sameCopy");
        QTest::newRow("A's add answer lost") << false;
        QTest::newRow("the same next occurrence on both") << true;
    }
    void removedTagStaysRemoved()
    {
        QFETCH(bool, sameCopy);
        TwoDevices two(*f, QStringLiteral("untag-") + QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QDate today = Clock::now().date();
        TodosCompanion task = SyncFixture::newTodo(QStringLiteral("task"));
        if (sameCopy) {
            task.repeatMode = 1;
            task.dateYear = today.year();
            task.dateMonth = today.month();
            task.dateDay = today.day();
        }
        InsertTodoOptions withTag;
        if (sameCopy)
            withTag.tags = {QStringLiteral("t")};
        const QString first = db->insertTodoCompanion(task, withTag);
        if (!sameCopy)
            db->insertTag(QStringLiteral("t"), QString());
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        QString tagged = first; // the task whose tag B takes off
        tick();
        if (sameCopy) {
            db = two.on(two.b, false);
            db->completeTodo(*db->todosWithIndexId(first).begin(), true);
            tick();
            db = two.on(two.a, true);
            db->completeTodo(*db->todosWithIndexId(first).begin(), true);
            QVERIFY(two.sync(two.a));
            for (const Todo &t : alive(*db, QStringLiteral("task")))
                if (!t.complete)
                    tagged = t.todoIndexId;
            QVERIFY(tagged != first);
            QCOMPARE(liveLinks(*two.b.db, tagged).size(), 1);
            QCOMPARE(liveLinks(*two.b.db, tagged).first().uuid, 0);
        } else {
            QVERIFY(loseAddAnswer(two, two.a, QStringLiteral("/sync/addTodoTags"),
                                  [&] { two.a.db->insertTags(first, {QStringLiteral("t")}); }));
            QCOMPARE(liveLinks(*two.a.db, first).size(), 1);
            QCOMPARE(liveLinks(*two.a.db, first).first().uuid, kUuidAddHeld); // no answer within the time-out
            QVERIFY(two.restart(two.a));
        }
        TwoDevices::Device &keeper = sameCopy ? two.b : two.a; // holds the link without a uuid
        TwoDevices::Device &remover = sameCopy ? two.a : two.b;

        tick();
        QVERIFY(two.sync(remover));
        db = two.on(remover, true);
        QCOMPARE(liveLinks(*db, tagged).size(), 1);
        db->deleteTodoTags(liveLinks(*db, tagged).first());
        QVERIFY(SyncFixture::waitIdle());

        tick();
        failOnce(QStringLiteral("/sync/pullTodoTags"), Fault::httpStatus(502));
        QVERIFY(two.sync(keeper));
        QVERIFY(two.restart(keeper));
        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(tagsOf(*d->db, tagged), QStringList());
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // The same tag put on the same task on both devices while apart: one link stays, the
    // same on both, the other is deleted here and on the server.
    void sameTagLinkedOnBoth_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline, one syncs after the other") << false;
        QTest::newRow("each uploaded before the other pulled") << true;
    }
    void sameTagLinkedOnBoth()
    {
        QFETCH(bool, online);
        TwoDevices two(*f, QStringLiteral("twice-") + QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString task = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("task")));
        db->insertTag(QStringLiteral("t"), QString());
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            tick();
            db = two.on(*d, online);
            db->insertTags(task, {QStringLiteral("t")});
        }
        QVERIFY(two.restart(two.b));
        failOnce(QStringLiteral("/sync/addTodoTags"), Fault::httpStatus(502));
        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));

        QString kept;
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<TodoTag> links = liveLinks(*d->db, task);
            QCOMPARE(links.size(), 1);
            if (kept.isEmpty())
                kept = links.first().todoTagsIndexId;
            QCOMPARE(links.first().todoTagsIndexId, kept);
            QCOMPARE(tagsOf(*d->db, task), QStringList{QStringLiteral("t")});
        }
        QCOMPARE(int(two.serverRecords(QStringLiteral("todoTags"), QStringLiteral("todoTagsIndexId")).size()), 1);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A new account: A's first pulls come back empty, so its last pull times stay 0. B then
    // changes or deletes what A made; A, started again, takes B's outcome from its next
    // pull (the first one with records), after a 502.
    void firstPullMeetsStaleRows_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deleted");
        for (const char *kind : {"todo", "category", "tag", "velk"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 deleted on B").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 changed on B").arg(QLatin1String(kind))))
                << QString::fromLatin1(kind) << false;
        }
    }
    void firstPullMeetsStaleRows()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deleted);
        const Kind k = kindNamed(kind);
        TwoDevices two(*f, QStringLiteral("first-") + QString::number(++accounts));
        QVERIFY(two.sync(two.a));
        DatabaseProvider *db = two.on(two.a, true);
        const QString key = k.add(*db, QStringLiteral("1"));
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(serverRecord(two, k, key).value(QStringLiteral("syncState")).toInt(), 100);

        tick();
        QVERIFY(two.sync(two.b));
        db = two.on(two.b, true);
        if (deleted)
            k.remove(*db, key);
        else
            QVERIFY(k.edit(*db, key, QStringLiteral("2")));
        QVERIFY(SyncFixture::waitIdle());

        tick();
        QVERIFY(two.restart(two.a));
        QVERIFY(two.use(two.a));
        for (const QString &pullKey : SyncDevices::pullKeys())
            QCOMPARE(SpUtil::getData<qint64>(pullKey, -1), 0);
        failOnce(QStringLiteral("/sync/pull") + k.noun, Fault::httpStatus(502));
        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(k.title(*d->db, key), deleted ? QString() : QStringLiteral("2"));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A's onboarding made the starter list "工作" (key "<userId>_work") and uploaded it; A
    // kept, renamed or deleted it since. B, a second computer of the account, makes the
    // same starter list before it ever pulled, or after a first pull that left A's deleted
    // record out: no add of it goes over the server's record, and the list ends as A left
    // it on both. A starter list that B deletes before its first sync is deleted on A too.
    void starterListOnSecondDevice_data()
    {
        QTest::addColumn<QString>("onA"); // "kept", "renamed", "deleted"
        QTest::addColumn<bool>("deletedOnB");
        QTest::addColumn<bool>("afterFirstPull");
        QTest::newRow("kept on A") << "kept" << false << false;
        QTest::newRow("renamed on A") << "renamed" << false << false;
        QTest::newRow("deleted on A") << "deleted" << false << false;
        QTest::newRow("renamed on A, made on B after its first pull") << "renamed" << false << true;
        QTest::newRow("deleted on A, made on B after its first pull") << "deleted" << false << true;
        QTest::newRow("deleted on B before its first sync") << "kept" << true << false;
    }
    void starterListOnSecondDevice()
    {
        QFETCH(QString, onA);
        QFETCH(bool, deletedOnB);
        QFETCH(bool, afterFirstPull);
        const Kind k = kindNamed(QStringLiteral("category"));
        TwoDevices two(*f, QStringLiteral("starter-") + QString::number(++accounts));
        const QString key = StarterOptions::listKey(QStringLiteral("work"));
        QCOMPARE(key, QStringLiteral("%1_work").arg(two.userId));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        db->insertCategory(QStringLiteral("工作"), StarterOptions::listColor(), key);
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(serverRecord(two, k, key).value(QStringLiteral("title")).toString(), QStringLiteral("工作"));
        tick();
        if (onA == QLatin1String("renamed"))
            QVERIFY(k.edit(*db, key, QStringLiteral("Job")));
        else if (onA == QLatin1String("deleted"))
            k.remove(*db, key);
        QVERIFY(SyncFixture::waitIdle());
        const QJsonObject onServer = serverRecord(two, k, key);

        tick();
        if (afterFirstPull) {
            QVERIFY(two.sync(two.b));
            QVERIFY(SpUtil::getData<qint64>(SpKeys::lastPullTimeCategory, 0) > 0);
            tick();
        }
        f->server->clearLog();
        db = two.on(two.b, !deletedOnB);
        db->insertCategory(QStringLiteral("工作"), StarterOptions::listColor(), key);
        QVERIFY(SyncFixture::waitIdle());
        if (deletedOnB) {
            k.remove(*db, key);
            QVERIFY(two.sync(two.b));
        }
        QVERIFY2(!addSent(k, key), "B's starter list was added over A's");
        if (!deletedOnB)
            QCOMPARE(serverRecord(two, k, key), onServer);

        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        const QString expected = deletedOnB || onA == QLatin1String("deleted") ? QString()
            : onA == QLatin1String("renamed")                                  ? QStringLiteral("Job")
                                                                               : QStringLiteral("工作");
        QCOMPARE(serverTitle(two, k, key), expected);
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(k.title(*d->db, key), expected);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A makes a record and the server holds its add past A's time-out; A deletes the record.
    // Whether the add is stored after the pull that the deletion runs, after a sync in
    // between, or never, and also when the passes run by a pull sent before the add (the
    // clock set back meanwhile, so that only the order tells), the record is deleted on
    // both devices and the server, and A's tombstone goes once a pull settles it.
    void deletedWhileItsAddIsHeld_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("story");
        for (const char *kind : {"todo", "category", "tag", "velk"})
            for (const char *story : {"stored after the deletion's pull", "stored after a sync in between", "never stored"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(story))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(story);
        QTest::newRow("todo, deleted during the add of a pull sent before it")
            << "todo" << "deleted during the add of a pull sent before it";
    }
    void deletedWhileItsAddIsHeld()
    {
        QFETCH(QString, kind);
        QFETCH(QString, story);
        const Kind k = kindNamed(kind);
        TwoDevices two(*f, QStringLiteral("held-") + QString::number(++accounts));
        f->server->putRecord(two.userId, QStringLiteral("todo"), SyncFixture::taskRecord("SEED", "seed"));
        QVERIFY(two.sync(two.a));
        QVERIFY(two.sync(two.b));

        tick();
        const QString path = QStringLiteral("/sync/add") + k.noun;
        const bool stored = story != QLatin1String("never stored");
        const bool pullBefore = story.contains(QLatin1String("pull sent before"));
        f->server->clearLog();
        failOnce(path, stored ? Fault::gate() : Fault::silent());
        QString key;
        if (pullBefore) {
            DatabaseProvider *db = two.on(two.a, false);
            QVERIFY(db);
            key = k.add(*db, QStringLiteral("1"));
            QVERIFY(two.on(two.a, true));
            SyncAll::doAllWork();
            QVERIFY(QTest::qWaitFor([&] { return !f->server->log(path).isEmpty(); }, 5000));
            clockMs -= 3600000;
            k.remove(*db, key);
            QVERIFY(SyncFixture::waitIdle()); // the add's time-out, then the pull's delete pass
            clockMs += 3600000;
        } else {
            DatabaseProvider *db = two.on(two.a, true);
            QVERIFY(db);
            key = k.add(*db, QStringLiteral("1"));
            QVERIFY(SyncFixture::waitIdle()); // the client gives up
            QCOMPARE(f->server->log(path).size(), 1);
            if (story == QLatin1String("stored after a sync in between")) {
                QVERIFY(two.sync(two.a));
                QVERIFY(two.on(two.a, true));
            }
            k.remove(*db, key);
            QVERIFY(SyncFixture::waitIdle()); // the deletion's pull does not find the key
        }
        QVERIFY(serverRecord(two, k, key).isEmpty());
        if (stored)
            f->server->releaseGate(path); // the server stores the add now

        QVERIFY(agreeAfterRounds(two, 2, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b})
            QCOMPARE(k.title(*d->db, key), QString());
        const QJsonObject onServer = serverRecord(two, k, key);
        if (stored)
            QCOMPARE(onServer.value(QStringLiteral("syncState")).toInt(), -1);
        else
            QVERIFY(onServer.isEmpty());
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }
};

QTEST_MAIN(TstSyncKeys)
#include "tst_sync_keys.moc"
