// A thousand sync requests while the stand-in injects time-outs, server errors, truncated
// and invalid JSON, dropped connections and refusals: nothing crashes, no row is marked
// in step with the server without a good answer, and one clean full sync makes both
// sides agree.
#include "engine/plugin_interfaces.h"

#include <QObject>

// Reachability depends only on the online field: Wifi while it is true, Disconnected once it is
// cleared.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "sync_fixture.h"
#include "two_devices.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <map>

using Fault = StandinServer::Fault;

class TstSyncFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    // Every local row in state 100 has a copy on the server with its key and uuid.
    QString unconfirmed(const QString &kind, const QString &table, const QString &keyColumn, const QString &keyField)
    {
        // Server key to uuid for every record of the kind. A key the server lacks reads as -1
        // further down.
        QHash<QString, qint64> server;
        for (const QJsonObject &o : f->server->records(f->userId, kind))
            server.insert(o.value(keyField).toString(), o.value(QStringLiteral("uuid")).toInteger());
        QString out;
        // readWith is used here only for its callback, which scans the rows; the 0 it returns is
        // discarded.
        f->db->database().readWith<int>(
            QStringLiteral("SELECT %1, uuid FROM %2 WHERE sync_state = 100;").arg(keyColumn, table), {},
            [&](db::Statement &st, const db::ColumnIndex &) {
                while (st.step()) {
                    const QString key = st.columnText(0);
                    // A local uuid of 0 is reported even when the server holds the same value. Any
                    // other uuid is reported when it differs from the server's, and that includes
                    // a row the server lacks.
                    if (st.columnInt(1) == 0 || server.value(key, -1) != st.columnInt(1))
                        out += QLatin1Char(' ') + table + QLatin1Char(':') + key;
                }
                return 0;
            });
        return out;
    }

    // Empty only when all four kinds pass. Each failing row appears as " table:key".
    QString allUnconfirmed()
    {
        return unconfirmed(QStringLiteral("todo"), QStringLiteral("todos"), QStringLiteral("todo_index_id"),
                           QStringLiteral("todoIndexId"))
            + unconfirmed(QStringLiteral("tag"), QStringLiteral("tags"), QStringLiteral("tag_index_id"),
                          QStringLiteral("tagIndexId"))
            + unconfirmed(QStringLiteral("todoTags"), QStringLiteral("todo_tags"), QStringLiteral("todo_tags_index_id"),
                          QStringLiteral("todoTagsIndexId"))
            + unconfirmed(QStringLiteral("category"), QStringLiteral("categories"),
                          QStringLiteral("category_index_id"), QStringLiteral("categoryIndexId"));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start(300));
    }
    void cleanupTestCase()
    {
        // The faults are removed before the fixture is destroyed.
        f->server->clearFaults();
        f.reset();
    }

    void thousandFaultyRequests()
    {
        // A fixed seed, so the same requests, faults and edits repeat every run.
        QRandomGenerator random(20220503);
        const QStringList paths{
            "/sync/pullTodo", "/sync/addTodo", "/sync/updateTodo", "/sync/deleteTodo", "/sync/pullTag",
            "/sync/addTag", "/sync/pullTodoTags", "/sync/addTodoTags", "/sync/deleteTodoTags",
            "/sync/pullCategory", "/sync/addCategory", "/sync/updateCategory", "/sync/syncTomato"};
        // Two draws in 100 give a silent fault that acts as a time-out. The other 98 split evenly
        // across the six kinds below, about 16 each. Since times is 1, each fault applies to one
        // request only.
        auto randomFault = [&]() {
            Fault fault;
            switch (random.bounded(100)) {
            case 0: case 1: fault = Fault::silent(); break; // a time-out
            default:
                switch (random.bounded(6)) {
                case 0: fault = Fault::httpStatus(500); break;
                case 1: fault = Fault::truncated(); break;
                case 2: fault = Fault::malformed(); break;
                case 3: fault = Fault::refuse(20202, QStringLiteral("拒绝")); break;
                // A well-formed envelope with code 200 whose data is plain text.
                case 4: fault = Fault::rawBody(R"({"code":200,"msg":"ok","data":"text"})"); break;
                default: fault = Fault::drop(); break;
                }
            }
            fault.times = 1;
            return fault;
        };

        int step = 0;
        while (f->server->log().size() < 1000) {
            QVERIFY2(++step < 3000, "the sync stopped sending");
            // Zero to two faults are placed each step, each on a path picked at random.
            for (int k = random.bounded(3); k > 0; --k)
                f->server->setFault(paths.at(random.bounded(int(paths.size()))), randomFault());
            const auto rows = f->db->todosDao().getAllTodosWithState(0) + f->db->todosDao().getAllTodosWithState(1)
                + f->db->todosDao().getAllTodosWithState(100);
            // With no task rows, only an insert with a tag, a full sync or a new list can happen.
            // Otherwise cases 3 and 4 both retitle, giving edits twice the weight of a completion
            // or a delete.
            switch (random.bounded(rows.isEmpty() ? 3 : 7)) {
            case 0: {
                InsertTodoOptions o;
                o.tags = {QStringLiteral("tag%1").arg(random.bounded(5))};
                f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("task %1").arg(step)), o);
                break;
            }
            case 1: SyncAll::doAllWork(); break;
            case 2: f->db->insertCategory(QStringLiteral("list %1").arg(step), QString()); break;
            case 3:
            case 4: {
                Todo t = rows.at(random.bounded(int(rows.size())));
                t.title = QStringLiteral("edit %1").arg(step);
                f->db->updateTodo(t);
                break;
            }
            case 5: f->db->completeTodo(rows.at(random.bounded(int(rows.size()))), true); break;
            default: f->db->deleteTodo(rows.at(random.bounded(int(rows.size())))); break;
            }
            // The check runs only once no work is in flight, after every single step, so any row
            // marked 100 without a good answer is caught at the step that made it.
            QVERIFY(SyncFixture::waitIdle(20000));
            const QString bad = allUnconfirmed();
            QVERIFY2(bad.isEmpty(), qPrintable(QStringLiteral("marked 100 without a good answer:") + bad));
        }

        // One clean full sync.
        f->server->clearFaults();
        // With faults cleared, this single full sync must bring every row to state 100 and the
        // titles into line with the server's live records.
        SyncAll::doAllWork();
        QVERIFY(SyncFixture::waitIdle(20000));
        std::map<QString, QString> local, remote;
        QString pending;
        for (const Todo &t : f->allTodos()) {
            if (t.syncState != 100)
                pending += QLatin1Char(' ') + t.title;
            local[t.todoIndexId] = t.title;
        }
        for (const QJsonObject &o : f->server->records(f->userId, QStringLiteral("todo")))
            if (o.value(QStringLiteral("syncState")).toInt() == 100)
                remote[o.value(QStringLiteral("todoIndexId")).toString()] = o.value(QStringLiteral("title")).toString();
        QVERIFY2(pending.isEmpty(), qPrintable(pending));
        QVERIFY(local == remote);
        QCOMPARE(allUnconfirmed(), QString());
    }

    // A change pulled on A that A can't store (a full disk, an I/O error: a trigger refuses
    // it here), in one answer before a later record that A does store. Nothing of it is
    // stored, and the last pull time stays below it: the next pull brings it again, and
    // A ends in step with the server, not with its old copy for good. With `two`, two
    // records of the answer are refused, a record that A stores between them: the pull
    // time stays below the first, and the one between is stored at once.
    void refusedPulledWriteIsPulledAgain_data()
    {
        // refusal is the body of the trigger that makes A's write fail; two repeats the change on
        // a second record.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("two");
        QTest::newRow("task retitled") << "retitle" << "BEFORE UPDATE ON todos WHEN NEW.title = 'new'" << false;
        QTest::newRow("task made") << "make" << "BEFORE INSERT ON todos WHEN NEW.title = 'new'" << false;
        QTest::newRow("task deleted") << "delete" << "BEFORE DELETE ON todos WHEN OLD.title = 'old'" << false;
        QTest::newRow("list renamed") << "rename list" << "BEFORE UPDATE ON categories WHEN NEW.title = 'new'"
                                      << false;
        QTest::newRow("two tasks retitled") << "retitle" << "BEFORE UPDATE ON todos WHEN NEW.title = 'new'" << true;
        QTest::newRow("two tasks made") << "make" << "BEFORE INSERT ON todos WHEN NEW.title = 'new'" << true;
        QTest::newRow("two tasks deleted") << "delete" << "BEFORE DELETE ON todos WHEN OLD.title = 'old'" << true;
    }
    void refusedPulledWriteIsPulledAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        QFETCH(bool, two);
        // Each row gets its own device pair, named after the row, such as "refused-rename-list" or
        // "refused-retitle-two".
        TwoDevices devices(*f, QStringLiteral("refused-") + QString(change).replace(QLatin1Char(' '), QLatin1Char('-'))
                                   + (two ? QStringLiteral("-two") : QString()));
        const bool list = change == QLatin1String("rename list");
        const auto listsTitled = [](DatabaseProvider &db, const QString &title) {
            return db.database().select<Category>(QStringLiteral("SELECT * FROM categories WHERE title = ?;"),
                                                  {title});
        };
        // B makes the record and both devices hold it.
        DatabaseProvider *b = devices.on(devices.b, true);
        QVERIFY(b);
        // One empty key, or two when two is set. For "make" the keys stay empty until B makes the
        // records in the loop below.
        QStringList keys{QString()};
        if (two)
            keys.append(QString());
        if (list) {
            b->insertCategory(QStringLiteral("old"), QString());
            QCOMPARE(listsTitled(*b, QStringLiteral("old")).size(), 1);
            keys[0] = listsTitled(*b, QStringLiteral("old")).first().categoryIndexId;
        } else if (change != QLatin1String("make")) {
            for (QString &key : keys)
                key = b->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("old")));
        }
        QVERIFY(devices.sync(devices.b));
        QVERIFY(devices.sync(devices.a));

        // B changes it, then another record of the kind is stored: A's next pull answers
        // both, in that order. A second change follows a task stored between the two.
        const QString between = QStringLiteral("%1_between").arg(devices.userId);
        for (QString &key : keys) {
            b = devices.on(devices.b, true);
            QVERIFY(b);
            if (list) {
                Category c = listsTitled(*b, QStringLiteral("old")).first();
                c.title = QStringLiteral("new");
                QVERIFY(b->updateCategory(c));
            } else if (change == QLatin1String("make")) {
                key = b->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("new")));
            } else if (change == QLatin1String("retitle")) {
                Todo t = b->todosWithIndexId(key).constFirst();
                t.title = QStringLiteral("new");
                QVERIFY(b->updateTodo(t));
            } else {
                b->deleteTodo(b->todosWithIndexId(key).constFirst());
            }
            QVERIFY(devices.sync(devices.b));
            // Compares addresses, so it is true only on the first pass. The task in between then
            // sits after the first change and before the second in A's pull answer.
            if (two && &key == &keys.first())
                f->server->putRecord(devices.userId, QStringLiteral("todo"),
                                     SyncFixture::taskRecord(between, QStringLiteral("between")));
        }
        // A record stored after the changes. For a list, B makes it and uploads it; for tasks, it
        // is put straight on the server.
        QString later;
        if (list) {
            b = devices.on(devices.b, true);
            QVERIFY(b);
            b->insertCategory(QStringLiteral("later"), QString());
            later = listsTitled(*b, QStringLiteral("later")).value(0).categoryIndexId;
            QVERIFY(devices.sync(devices.b));
        } else {
            later = QStringLiteral("%1_later").arg(devices.userId);
            f->server->putRecord(devices.userId, QStringLiteral("todo"),
                                 SyncFixture::taskRecord(later, QStringLiteral("later")));
        }

        // A's write of the change is refused; the later task is stored.
        DatabaseProvider *a = devices.on(devices.a, true);
        QVERIFY(a);
        // The trigger is in place only during this one sync of A. It is removed right after, so
        // the next sync can store the changes.
        TwoDevices::refuseWrites(devices.a, refusal);
        QVERIFY(devices.sync(devices.a));
        TwoDevices::allowWrites(devices.a);
        // The later record is stored even though the change before it was refused.
        QVERIFY(list ? !a->categoriesDao().getAllCategoriesWithIndexId(later).isEmpty()
                     : !a->todosWithIndexId(later).isEmpty());
        if (two)
            QVERIFY(!a->todosWithIndexId(between).isEmpty());
        // A's title for each key, or "-" when A holds no row for it.
        const auto heldOnA = [&] {
            QStringList titles;
            for (const QString &key : std::as_const(keys)) {
                if (list) {
                    const auto rows = a->categoriesDao().getAllCategoriesWithIndexId(key);
                    titles << (rows.isEmpty() ? QStringLiteral("-") : rows.first().title);
                } else {
                    const auto rows = a->todosWithIndexId(key);
                    titles << (rows.isEmpty() ? QStringLiteral("-") : rows.first().title);
                }
            }
            return titles;
        };
        // keys.size() copies of title, one for each record changed.
        const auto each = [&](const QString &title) { return QStringList(keys.size(), title); };
        // After the refused sync A still holds the state from before the change: no row for
        // "make", and "old" for the other changes.
        QCOMPARE(heldOnA(), each(change == QLatin1String("make") ? QStringLiteral("-") : QStringLiteral("old")));

        // The next sync of A asks for them again and stores them.
        QVERIFY(devices.sync(devices.a));
        QVERIFY(devices.sync(devices.b));
        QCOMPARE(heldOnA(), each(change == QLatin1String("delete") ? QStringLiteral("-") : QStringLiteral("new")));
        QCOMPARE(devices.agree(), QString());
    }
};

QTEST_MAIN(TstSyncFaults)
#include "tst_sync_faults.moc"
