// Hostile records in a task pull: texts with broken UTF-16 or UTF-8, and bookkeeping
// numbers that the protocol can't mean. The good record beside them is always stored,
// broken text is marked only where it is broken, and a record that is skipped never moves
// the last pull time, so that later records still arrive.
#include "engine/plugin_interfaces.h"

#include <QObject>

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "sync/sync_all.h"
#include "sync/sync_todo.h"
#include "sync_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using Fault = StandinServer::Fault;

class TstSyncHostile : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;

    // A whole task record as another device would have uploaded it.
    QJsonObject serverRecord(const QString &key, const QString &title)
    {
        return f->server->putRecord(f->userId, QStringLiteral("todo"), SyncFixture::taskRecord(key, title));
    }

private slots:
    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
    }
    void cleanup()
    {
        f->server->clearFaults();
        f.reset();
    }

    void hostileRecordBesideAGoodOne_data()
    {
        QTest::addColumn<QString>("field");    // the field made hostile
        QTest::addColumn<QByteArray>("value"); // its JSON text, put into the body as it is
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("title"); // the stored title; "?" marks replacement characters only

        QTest::newRow("lone high surrogate") << "title" << QByteArray(R"("\ud83d")") << true << QStringLiteral("\uFFFD");
        QTest::newRow("lone low surrogate between letters")
            << "title" << QByteArray(R"("a\ude00b")") << true << QStringLiteral("a\uFFFDb");
        QTest::newRow("a pair stays a pair")
            << "title" << QByteArray(R"("x\ud83d\ude00y")") << true << QStringLiteral("x\U0001F600y");
        QTest::newRow("raw invalid UTF-8 in one text")
            << "title" << QByteArray("\"x\xF0\x9F\x98y\"") << true << QStringLiteral("x?y");
        QTest::newRow("syncTime 9e18") << "syncTime" << QByteArray("9000000000000000000") << false << QString();
        QTest::newRow("syncTime after 2100") << "syncTime" << QByteArray("4102444800001") << false << QString();
        QTest::newRow("negative syncTime") << "syncTime" << QByteArray("-1") << false << QString();
        QTest::newRow("version 2^63 - 1") << "version" << QByteArray("9223372036854775807") << false << QString();
        QTest::newRow("version 2^53") << "version" << QByteArray("9007199254740992") << false << QString();
        QTest::newRow("uuid -5") << "uuid" << QByteArray("-5") << false << QString();
        QTest::newRow("uuid 2^53 - 1 is still exact") << "uuid" << QByteArray("9007199254740991") << true
                                                       << QStringLiteral("hostile");
    }
    void hostileRecordBesideAGoodOne()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, value);
        QFETCH(bool, stored);
        QFETCH(QString, title);

        const QJsonObject good = serverRecord(QStringLiteral("good"), QStringLiteral("good"));
        QJsonObject hostile = serverRecord(QStringLiteral("hostile"), QStringLiteral("hostile"));
        hostile.insert(field, QStringLiteral("@@HOSTILE@@"));
        // One body, the hostile record first: it must not cost the good one.
        QByteArray body = QByteArrayLiteral("{\"code\":200,\"msg\":\"success\",\"data\":[")
            + QJsonDocument(hostile).toJson(QJsonDocument::Compact) + ','
            + QJsonDocument(good).toJson(QJsonDocument::Compact) + "]}";
        body.replace(QByteArrayLiteral("\"@@HOSTILE@@\""), value);
        f->server->setFault(QStringLiteral("/sync/pullTodo"), Fault::rawBody(body));

        SyncTodo::startPullTask(false);
        QVERIFY(SyncFixture::waitIdle());
        f->server->clearFaults();

        QVERIFY(f->todo(QStringLiteral("good")));
        QCOMPARE(f->todo(QStringLiteral("good"))->title, QStringLiteral("good"));
        const auto row = f->todo(QStringLiteral("hostile"));
        QCOMPARE(bool(row), stored);
        if (stored) {
            if (title.contains(QLatin1Char('?'))) {
                // Only the broken bytes are marked; the letters around them stay.
                QVERIFY2(row->title.startsWith(QLatin1Char('x')) && row->title.endsWith(QLatin1Char('y')),
                         qPrintable(row->title));
                const QString middle = row->title.mid(1, row->title.size() - 2);
                QVERIFY(!middle.isEmpty());
                QCOMPARE(middle, QString(middle.size(), QChar(0xFFFD)));
            } else {
                QCOMPARE(row->title, title);
            }
        }
        // The last pull time is the good record's at most: a skipped one moves nothing.
        const qint64 lastPull = SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0);
        QVERIFY(lastPull >= good.value(QStringLiteral("syncTime")).toInteger());
        QVERIFY(lastPull <= qMax(good.value(QStringLiteral("syncTime")).toInteger(),
                                 hostile.value(QStringLiteral("syncTime")).toInteger()));

        // A normal record made later arrives with the next pull.
        serverRecord(QStringLiteral("later"), QStringLiteral("later"));
        SyncTodo::startPullTask(false);
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(f->todo(QStringLiteral("later")));
        QCOMPARE(f->todo(QStringLiteral("later"))->title, QStringLiteral("later"));
    }

    // A pulled task or list whose key is empty names no record (as a parent it would stand
    // for every top-level row): it is skipped, the record beside it is stored, the last pull
    // time stays at the good record's, and later records still arrive.
    void recordWithoutAKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("task") << "todo";
        QTest::newRow("list") << "category";
    }
    void recordWithoutAKey()
    {
        QFETCH(QString, kind);
        const bool task = kind == QLatin1String("todo");
        const QString table = task ? QStringLiteral("todos") : QStringLiteral("categories");
        const QString keyColumn = task ? QStringLiteral("todo_index_id") : QStringLiteral("category_index_id");
        const QString &pullKey = task ? SpKeys::lastPullTimeTodo : SpKeys::lastPullTimeCategory;
        auto record = [&](const QString &key) {
            if (task)
                return SyncFixture::taskRecord(key, key);
            return QJsonObject{{"categoryIndexId", key}, {"parentIndexId", QString()}, {"title", key}};
        };
        auto keys = [&] {
            return f->db->database().readWith<QStringList>(
                QStringLiteral("SELECT %1 FROM %2 ORDER BY id;").arg(keyColumn, table), {},
                [](db::Statement &st, const db::ColumnIndex &) {
                    QStringList out;
                    while (st.step())
                        out << st.columnText(0);
                    return out;
                });
        };
        const QJsonObject good = f->server->putRecord(f->userId, kind, record(QStringLiteral("good")));
        f->server->putRecord(f->userId, kind, record(QString())); // the later sync time

        for (int pull = 0; pull < 2; ++pull) { // a first pull, then one that asks for changes
            SyncAll::doAllWork();
            QVERIFY(SyncFixture::waitIdle());
            QCOMPARE(keys(), QStringList{QStringLiteral("good")});
            QCOMPARE(SpUtil::getData<qint64>(pullKey, 0), good.value(QStringLiteral("syncTime")).toInteger());
        }
        f->server->putRecord(f->userId, kind, record(QStringLiteral("later")));
        SyncAll::doAllWork();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(keys(), (QStringList{QStringLiteral("good"), QStringLiteral("later")}));
    }

    // Text with unpaired surrogates written and read straight through the database: one
    // U+FFFD per broken unit, nothing after it lost.
    void brokenUtf16IsStoredWithReplacementCharacters()
    {
        const QString key = f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("x")));
        Todo t = *f->todo(key);
        t.title = QStringLiteral("a") + QChar(0xDE00) + QStringLiteral("b") + QChar(0xD83D);
        t.content = QString(QChar(0xD83D)) + QString(QChar(0xD83D)) + QStringLiteral("tail");
        QVERIFY(f->db->updateTodo(t));
        const Todo back = *f->todo(key);
        QCOMPARE(back.title, QStringLiteral("a\uFFFDb\uFFFD"));
        QCOMPARE(back.content, QStringLiteral("\uFFFD\uFFFDtail"));
    }
};

QTEST_MAIN(TstSyncHostile)
#include "tst_sync_hostile.moc"
