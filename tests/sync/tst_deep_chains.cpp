// Chains of sub-tasks far deeper than any call stack, and chains that loop: completing,
// reopening, copying and deleting walk them without recursion and finish.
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

class TstDeepChains : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    // Tasks "c0" (top) .. "c<depth-1>", each the sub-task of the one before; with `loop`
    // the top's parent is the last one.
    void makeChain(int depth, bool loop = false)
    {
        f->db->database().batch([&] {
            for (int i = 0; i < depth; ++i) {
                TodosCompanion c = SyncFixture::newTodo(QStringLiteral("t%1").arg(i));
                c.todoIndexId = QStringLiteral("c%1").arg(i);
                c.groupIndexId = c.todoIndexId;
                c.parentIndexId = i == 0 ? (loop ? QStringLiteral("c%1").arg(depth - 1) : QString())
                                         : QStringLiteral("c%1").arg(i - 1);
                c.hasSubTodos = i + 1 < depth || loop;
                c.syncTime = 0;
                f->db->todosDao().insertTodo(c);
            }
        });
    }

    int countWhere(const QString &condition)
    {
        return int(f->db->database().readWith<qint64>(
            QStringLiteral("SELECT COUNT(*) FROM todos WHERE ") + condition + QLatin1Char(';'), {},
            [](db::Statement &st, const db::ColumnIndex &) {
                st.step();
                return st.columnInt(0);
            }));
    }

    // How many tasks hang below `key`, following the stored parent keys.
    int depthBelow(const QString &key)
    {
        QHash<QString, QString> childOf;
        for (const Todo &t : f->allTodos())
            childOf.insert(t.parentIndexId, t.todoIndexId);
        int n = 0;
        QSet<QString> seen;
        for (QString k = childOf.value(key); !k.isEmpty() && !seen.contains(k); k = childOf.value(k)) {
            seen.insert(k);
            ++n;
        }
        return n;
    }

private slots:
    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        f->connectivity->online = false; // uploads end at once
    }
    void cleanup() { f.reset(); }

    void walksFinish_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("loop");
        QTest::newRow("20,000 deep") << 20000 << false;
        QTest::newRow("a loop of 3") << 3 << true;
        QTest::newRow("a task that is its own parent") << 1 << true;
    }
    void walksFinish()
    {
        QFETCH(int, depth);
        QFETCH(bool, loop);
        makeChain(depth, loop);
        const QString top = QStringLiteral("c0");
        const QString last = QStringLiteral("c%1").arg(depth - 1);

        // Completing the top completes every task below it.
        f->db->completeTodo(*f->todo(top), true);
        QCOMPARE(countWhere(QStringLiteral("complete = 1")), depth);

        // Reopening the deepest one reopens every task above it.
        f->db->completeTodo(*f->todo(last), false);
        QCOMPARE(countWhere(QStringLiteral("complete = 0")), depth);

        // A copy of the top (as a repeating task's next occurrence is made) copies the chain below it.
        TodosCompanion copy = SyncFixture::newTodo(QStringLiteral("copy"));
        copy.todoIndexId = top;
        const QString copied = f->db->insertTodoCompanion(copy);
        QCOMPARE(countWhere(QStringLiteral("1")), 2 * depth);
        QCOMPARE(depthBelow(copied), depth - 1);

        // Deleting the top deletes the whole original chain, and only it.
        f->db->deleteTodo(*f->todo(top));
        QCOMPARE(countWhere(QStringLiteral("1")), depth);
        QVERIFY(!f->todo(top));
        QVERIFY(!f->todo(last));
        QVERIFY(f->todo(copied));
        QVERIFY(SyncFixture::waitIdle());
    }
};

QTEST_MAIN(TstDeepChains)
#include "tst_deep_chains.moc"
