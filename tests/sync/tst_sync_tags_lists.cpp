// Two devices of one account: what a deleted or merged tag and lists moved apart leave on
// the screens. A deleted tag's title is free at once and never shows or travels as
// anything but itself; a selected tag follows its merge; lists that two devices moved
// under each other are read as one tree, the same on both.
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

#include "db/app_database.h"
#include "provider/user_info_provider.h"
#include "ui/app/overlay_host.h"
#include "ui/todo/selected_category_tag_widget.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <sqlite3.h>

using Fault = StandinServer::Fault;

// Watches the stand-in's live tags of one account at every request it receives (and at
// check()): no device of these tests ever holds two tags of one title, so the server must
// not either, not even for a moment.
struct TitleWatch {
    StandinServer &server;
    qint64 userId;
    QStringList clashes;
    QMetaObject::Connection connection;

    TitleWatch(StandinServer &s, qint64 user) : server(s), userId(user)
    {
        connection = QObject::connect(&s, &StandinServer::requestLogged, [this](const QString &) { check(); });
    }
    ~TitleWatch() { QObject::disconnect(connection); }
    void check()
    {
        QSet<QString> seen;
        for (const QJsonObject &r : server.records(userId, QStringLiteral("tag"))) {
            const QString title = r.value(QStringLiteral("title")).toString();
            if (r.value(QStringLiteral("syncState")).toInt() != 100)
                continue;
            if (seen.contains(title) && !clashes.contains(title))
                clashes << title;
            seen.insert(title);
        }
    }
};

// The texts of the toasts shown while it lives. A toast's text is set once it is made, and
// read from the event loop: `unread` counts the toasts made whose text is not read yet.
class ToastWatch : public QObject {
public:
    QWidget host;
    QStringList texts;
    int unread = 0;

    ToastWatch()
    {
        OverlayHost::set(&host);
        host.installEventFilter(this);
    }
    ~ToastWatch() override { OverlayHost::set(nullptr); }
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == &host && e->type() == QEvent::ChildAdded) {
            // Its text is set once it is made.
            QPointer<QObject> toast = static_cast<QChildEvent *>(e)->child();
            ++unread;
            QTimer::singleShot(0, this, [this, toast] {
                if (const auto *label = toast ? toast->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr)
                    texts << label->text();
                --unread;
            });
        }
        return false;
    }
};

class TstSyncTagsLists : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    qint64 clockMs = 1651536000000LL; // 2022-05-03 00:00 UTC
    int accounts = 0;

    void tick() { clockMs += 5000; }

    // A fault meets the request `at` (1 for the first) of a path once: a lost answer (none
    // comes back: a 502, or for a change in passage an answer held past the time-out that the
    // server stores afterwards), or a refusal by the server's code.
    enum FaultKind { Lost, ByCode };

    // Every title that a screen or a search of tags can show.
    static QStringList shownTitles(DatabaseProvider &db)
    {
        QStringList out;
        for (const Tag &t : db.getTagsInKeyText(QString()))
            out << t.title;
        QList<Tag> searched;
        auto stream = db.watchTagsInSearchText(QString());
        bool delivered = false;
        QObject guard;
        stream->listen(&guard, [&](const QList<Tag> &rows) {
            searched = rows;
            delivered = true;
        });
        if (!QTest::qWaitFor([&] { return delivered; }, 3000))
            out << QStringLiteral("(the search delivered nothing)");
        for (const Tag &t : searched)
            out << t.title;
        return out;
    }
    static QStringList titles(const QList<Category> &lists)
    {
        QStringList out;
        for (const Category &c : lists)
            out << c.title;
        out.sort();
        return out;
    }
    static bool hasMark(const QString &text) { return text.contains(QChar(0x1)); }
    // What the server says when it refuses a change with `code`.
    static QString refusalText(int code)
    {
        return code == 20500 ? QStringLiteral("服务繁忙") : QStringLiteral("操作过于频繁 (%1)").arg(code);
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start(400));
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(clockMs); });
    }
    void cleanupTestCase()
    {
        f.reset();
        Clock::setNowForTesting({});
    }
    void init() { clockMs += 86400000; }
    void cleanup() { f->server->clearFaults(); }

    // A deletes "work" while offline and makes "work" again, by the tag dialog or typed as
    // "#work" in a new task: the new tag is stored and linked, never the deleted one, and
    // after the sync both devices hold the new tag only. Also when the deleted row still
    // holds its title (stored so by an earlier version): it gives the title up then.
    void tagMadeAgainAfterItsDeletion_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("deletedHoldsTitle");
        QTest::newRow("the tag dialog, then a task") << false << false;
        QTest::newRow("typed in a task") << true << false;
        QTest::newRow("the tag dialog, the deleted row holding the title") << false << true;
        QTest::newRow("typed in a task, the deleted row holding the title") << true << true;
    }
    void tagMadeAgainAfterItsDeletion()
    {
        QFETCH(bool, typed);
        QFETCH(bool, deletedHoldsTitle);
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        InsertTodoOptions work;
        work.tags = {QStringLiteral("work")};
        const QString before = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("before")), work);
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, false);
        const Tag old = aliveTags(*db).first();
        db->setSelectedTag(old);
        db->deleteTag(old);
        if (deletedHoldsTitle)
            db->database().write(db::tagsTable(),
                                 QStringLiteral("UPDATE tags SET title = ?, color = ? WHERE tag_index_id = ?;"),
                                 {old.title, old.color, old.tagIndexId});
        // Still selected, and shown under its own title after a start.
        QVERIFY(two.restart(two.a));
        db = two.a.db.get();
        QTRY_VERIFY(db->selectedTag.has_value());
        QCOMPARE(db->selectedTag->title, QStringLiteral("work"));
        if (!typed)
            db->insertTag(QStringLiteral("work"), QString());
        const QString after = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("after")), work);
        const QList<Tag> alive = aliveTags(*db);
        QCOMPARE(alive.size(), 1);
        QVERIFY(alive.first().tagIndexId != old.tagIndexId);
        QCOMPARE(alive.first().title, QStringLiteral("work"));
        QCOMPARE(tagsOf(*db, after), QStringList{QStringLiteral("work")});
        QCOMPARE(tagsOf(*db, before), QStringList());
        QCOMPARE(shownTitles(*db), (QStringList{QStringLiteral("work"), QStringLiteral("work")}));

        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().tagIndexId, alive.first().tagIndexId);
            QCOMPARE(tagsOf(*d->db, after), QStringList{QStringLiteral("work")});
            QCOMPARE(tagsOf(*d->db, before), QStringList());
        }
        for (const QJsonObject &o : f->server->records(two.userId, QStringLiteral("tag")))
            QVERIFY(!hasMark(o.value(QStringLiteral("title")).toString()));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A's add of "work" went out without an answer (the server never stored it), then A
    // deleted the tag while B made its own "work". A's sync sends the add again to learn
    // the server's id before the deletion, and the deletion is refused once: the record
    // that stays alive on the server meanwhile carries the tag's own title, which B shows
    // and merges with its own, never a stand-in title.
    void deletedTagSentAgainWithItsOwnTitle()
    {
        TwoDevices two(*f, QString::number(++accounts));
        QVERIFY(two.sync(two.b));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        Fault lost = Fault::silent();
        lost.times = 1;
        f->server->setFault(QStringLiteral("/sync/addTag"), lost);
        db->insertTag(QStringLiteral("work"), QString());
        QVERIFY(SyncFixture::waitIdle());
        QVERIFY(f->server->records(two.userId, QStringLiteral("tag")).isEmpty());
        db = two.on(two.a, false);
        db->deleteTag(aliveTags(*db).first());

        tick();
        db = two.on(two.b, true);
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")));
        db->insertTags(tb, {QStringLiteral("work")});
        QVERIFY(SyncFixture::waitIdle());

        tick();
        Fault refused = Fault::httpStatus(502);
        refused.times = 1;
        f->server->setFault(QStringLiteral("/sync/deleteTag"), refused);
        f->server->clearLog();
        QVERIFY(two.sync(two.a));
        for (const auto &request : f->server->log(QStringLiteral("/sync/addTag")))
            for (const auto &[name, value] : request.fields)
                if (name == QLatin1String("title"))
                    QCOMPARE(value, QStringLiteral("work"));
        tick();
        QVERIFY(two.sync(two.b));
        for (const QString &title : shownTitles(*two.b.db))
            QVERIFY2(!hasMark(title), qPrintable(title.toUtf8().toHex()));

        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QCOMPARE(aliveTags(*d->db).size(), 1);
            QCOMPARE(tagsOf(*d->db, tb), QStringList{QStringLiteral("work")});
        }
        for (const QJsonObject &o : f->server->records(two.userId, QStringLiteral("tag")))
            QVERIFY(!hasMark(o.value(QStringLiteral("title")).toString()));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A shows its tag "work" when a pull merges it into B's "work": the selection moves to
    // B's tag, in memory and in the settings, and the page lists the tasks of both.
    void selectedTagFollowsItsMerge()
    {
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString ta = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("ta")));
        QVERIFY(two.sync(two.a));
        tick();
        db = two.on(two.b, true);
        QVERIFY(two.sync(two.b));
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")));
        db->insertTags(tb, {QStringLiteral("work")});
        QVERIFY(SyncFixture::waitIdle());
        const QString bTag = aliveTags(*db).first().tagIndexId;

        tick();
        db = two.on(two.a, false);
        db->insertTags(ta, {QStringLiteral("work")});
        db->setSelectedTag(aliveTags(*db).first());
        QVERIFY(db->selectedTag->tagIndexId != bTag);
        tick();
        QVERIFY(two.sync(two.a));
        QTRY_VERIFY(db->selectedTag && db->selectedTag->tagIndexId == bTag);
        QCOMPARE(db->selectedTag->title, QStringLiteral("work"));
        QCOMPARE(SpUtil::getData<QString>(SpKeys::selectedTag, QString()), bTag);
        QStringList listed;
        auto stream = db->watchTodos(0, false, true);
        stream->listen(this, [&](const QList<TodoWithCategory> &rows) {
            listed.clear();
            for (const TodoWithCategory &r : rows)
                listed << r.todo.title;
            listed.sort();
        });
        QTRY_COMPARE(listed, (QStringList{QStringLiteral("ta"), QStringLiteral("tb")}));

        // A start afterwards restores B's tag.
        QVERIFY(two.restart(two.a));
        QTRY_VERIFY(two.a.db->selectedTag.has_value());
        QCOMPARE(two.a.db->selectedTag->tagIndexId, bTag);
        tick();
        QVERIFY(two.sync(two.b));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A and B each put a tag "work" on a task while apart; A's reaches the server first.
    // A's sync merges B's tag into its own and deletes it; the tags and the links come on
    // two queues whose answers may come in either order (and the deletion may still be on
    // its way when the links come). Whichever comes first, B's task ends on A's tag on both
    // devices, one link per task, and B's tag is gone everywhere.
    void mergedTagKeepsItsLinks_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("the tag answer first") << 0;
        QTest::newRow("the tag answer first, its deletion held") << 1;
        QTest::newRow("the link answer first") << 2;
    }
    void mergedTagKeepsItsLinks()
    {
        QFETCH(int, order);
        TwoDevices two(*f, QString::number(++accounts));
        InsertTodoOptions work;
        work.tags = {QStringLiteral("work")};
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const QString ta = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("ta")), work);
        QVERIFY(SyncFixture::waitIdle());
        const QString aTag = aliveTags(*db).first().tagIndexId;
        tick();
        db = two.on(two.b, true);
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")), work);
        QVERIFY(SyncFixture::waitIdle());
        const QString bTag = aliveTags(*db).first().tagIndexId;
        QCOMPARE(two.serverRecords(QStringLiteral("tag"), QStringLiteral("tagIndexId")).size(), size_t(2));

        tick();
        const QString held = order == 2 ? QStringLiteral("/sync/pullTag") : QStringLiteral("/sync/pullTodoTags");
        f->server->setFault(held, Fault::gate());
        if (order == 1)
            f->server->setFault(QStringLiteral("/sync/deleteTag"), Fault::gate());
        QVERIFY(two.use(two.a));
        db = two.a.db.get();
        f->server->clearLog();
        SyncAll::doAllWork();
        if (order == 2) {
            QTRY_COMPARE(db->todoTagsDao().getAllTodoTagsWithTodoIndexId(tb).size(), 1);
        } else {
            // B's tag merged away here before the links come.
            QTRY_VERIFY(aliveTags(*db).size() == 1 && f->server->log(QStringLiteral("/sync/pullTag")).size() == 1);
            QTRY_VERIFY(f->server->log(QStringLiteral("/sync/deleteTag")).size() == 1 || order == 1);
        }
        QTest::qWait(50);
        f->server->releaseGate(held);
        if (order == 1) {
            // The link pulled for B's tag, deleted here and not yet on the server, follows it.
            QTRY_COMPARE(tagsOf(*db, tb), QStringList{QStringLiteral("work")});
            QTest::qWait(50);
            f->server->releaseGate(QStringLiteral("/sync/deleteTag"));
        }
        QVERIFY(SyncFixture::waitIdle());

        QVERIFY(two.syncInTurns(two.b, two.a, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().tagIndexId, aTag);
            QCOMPARE(tagsOf(*d->db, ta), QStringList{QStringLiteral("work")});
            QCOMPARE(tagsOf(*d->db, tb), QStringList{QStringLiteral("work")});
            QCOMPARE(d->db->todoTagsDao().getAllTodoTagsWithTodoIndexId(tb).size(), 1);
        }
        QVERIFY(!two.serverRecords(QStringLiteral("tag"), QStringLiteral("tagIndexId")).count(bTag));
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // A changes tag titles through each other (offline, or online while B syncs between
    // its steps). A clash that holds only part-way through one pulled answer merges
    // nothing: every tag that is left keeps its tasks on both devices, and no tag is lost.
    // And A's changes reach the server so that it never holds two live tags of one title
    // that A did not hold together: what frees a title (a deletion, a rename away) goes up
    // before what takes it (a new tag, a rename into it), and an upload cut short holds
    // back what would take it. B syncs while A's changes are only part-way up, and would
    // merge any such pair for tags made apart. In the end both devices and the server hold
    // what the user left on A, titles and links.
    void titlesChangedThroughEachOther_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("faultKind");
        QTest::addColumn<int>("faultAt");
        QTest::addColumn<QStringList>("ofTa"); // the tags of the task that had "a"
        QTest::addColumn<QStringList>("ofTb"); // of the one that had "b"
        QTest::addColumn<QStringList>("ofTc"); // of a task made with "a" afterwards
        QTest::addColumn<QStringList>("ofTd"); // of a task that had "c" (the ring)
        QTest::addColumn<bool>("readRefused"); // the read of the server's titles is refused by code
        const QStringList none, a{QStringLiteral("a")}, b{QStringLiteral("b")}, c{QStringLiteral("c")};
        const QString deletion = QStringLiteral("/sync/deleteTag"), update = QStringLiteral("/sync/updateTag");
        QTest::newRow("a deleted, b renamed to a")
            << 0 << QString() << int(Lost) << 1 << none << a << none << none << false;
        QTest::newRow("a and b swapped") << 1 << QString() << int(Lost) << 1 << b << a << none << none << false;
        QTest::newRow("b renamed to c, then a to b")
            << 2 << QString() << int(Lost) << 1 << b << c << none << none << false;
        QTest::newRow("online: a deleted, typed again on its task")
            << 3 << QString() << int(Lost) << 1 << a << b << none << none << false;
        QTest::newRow("a deleted offline, typed again online")
            << 4 << QString() << int(Lost) << 1 << none << b << a << none << false;
        QTest::newRow("a renamed to c offline, typed again online")
            << 5 << QString() << int(Lost) << 1 << c << b << a << none << false;
        for (const FaultKind kind : {Lost, ByCode}) {
            const char *how = kind == Lost ? "lost" : "refused by code";
            QTest::addRow("a deleted, b renamed to a, the deletion %s", how)
                << 0 << deletion << int(kind) << 1 << none << a << none << none << false;
            QTest::addRow("a deleted, typed again, the deletion %s", how)
                << 6 << deletion << int(kind) << 1 << none << b << a << none << false;
            QTest::addRow("a and b swapped, the first request %s", how)
                << 1 << update << int(kind) << 1 << b << a << none << none << false;
        }
        // The change in passage goes back to its title when the full change after it is refused.
        QTest::newRow("a and b swapped, the first full change refused by code")
            << 1 << update << int(ByCode) << 2 << b << a << none << none << false;
        // The server keeps the old title "a" of the refused change: the new "a" waits for it.
        QTest::newRow("a renamed to c and typed again offline, the rename refused by code")
            << 7 << update << int(ByCode) << 1 << c << b << a << none << false;
        // The pass can't read the titles to put back: nothing goes in passage, the changes wait.
        QTest::newRow("a and b swapped, the titles read refused, then the first full change")
            << 1 << update << int(ByCode) << 2 << b << a << none << none << true;
        // The tag whose full change is refused can't take back its old title: the ring's last
        // change took it. It stays in passage, and B, holding it aside, merges nothing.
        QTest::newRow("a, b, c renamed round, the second full change refused by code")
            << 8 << update << int(ByCode) << 4 << b << c << none << a << false;
        // B pulls the ring while two of its changes are in passage and the third is stored late.
        QTest::newRow("a, b, c renamed round, the last full change lost")
            << 8 << update << int(Lost) << 3 << b << c << none << a << false;
    }
    void titlesChangedThroughEachOther()
    {
        QFETCH(int, change);
        QFETCH(QString, faultPath);
        QFETCH(int, faultKind);
        QFETCH(int, faultAt);
        QFETCH(QStringList, ofTa);
        QFETCH(QStringList, ofTb);
        QFETCH(QStringList, ofTc);
        QFETCH(QStringList, ofTd);
        QFETCH(bool, readRefused);
        TwoDevices two(*f, QString::number(++accounts));
        TitleWatch watch(*f->server, two.userId);
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        InsertTodoOptions o;
        o.tags = {QStringLiteral("a")};
        const QString ta = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("ta")), o);
        tick();
        o.tags = {QStringLiteral("b")};
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")), o);
        QString td;
        if (change == 8) {
            tick();
            o.tags = {QStringLiteral("c")};
            td = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("td")), o);
        }
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        tick();
        db = two.on(two.a, change == 3);
        const auto tag = [&](const QString &title) {
            for (const Tag &t : aliveTags(*db))
                if (t.title == title)
                    return t;
            return Tag();
        };
        const auto rename = [&](const QString &from, const QString &to) {
            Tag t = tag(from);
            t.title = to;
            return db->updateTag(t);
        };
        QString tc;
        o.tags = {QStringLiteral("a")};
        switch (change) {
        case 0:
            db->deleteTag(tag(QStringLiteral("a")));
            QVERIFY(rename(QStringLiteral("b"), QStringLiteral("a")));
            break;
        case 1:
            QVERIFY(rename(QStringLiteral("a"), QStringLiteral("t")));
            QVERIFY(rename(QStringLiteral("b"), QStringLiteral("a")));
            QVERIFY(rename(QStringLiteral("t"), QStringLiteral("b")));
            break;
        case 2:
            QVERIFY(rename(QStringLiteral("b"), QStringLiteral("c")));
            QVERIFY(rename(QStringLiteral("a"), QStringLiteral("b")));
            break;
        case 8:
            for (const char *title : {"a", "b", "c"})
                QVERIFY(rename(QLatin1String(title), QLatin1String(title) + QStringLiteral("'")));
            QVERIFY(rename(QStringLiteral("a'"), QStringLiteral("b")));
            QVERIFY(rename(QStringLiteral("b'"), QStringLiteral("c")));
            QVERIFY(rename(QStringLiteral("c'"), QStringLiteral("a")));
            break;
        case 3:
            db->deleteTag(tag(QStringLiteral("a")));
            QVERIFY(SyncFixture::waitIdle());
            tick();
            QVERIFY(two.sync(two.b));
            tick();
            QVERIFY(two.use(two.a));
            db->insertTags(ta, {QStringLiteral("a")});
            QVERIFY(SyncFixture::waitIdle());
            break;
        default:
            if (change == 5 || change == 7)
                QVERIFY(rename(QStringLiteral("a"), QStringLiteral("c")));
            else
                db->deleteTag(tag(QStringLiteral("a")));
            QVERIFY(SyncFixture::waitIdle());
            tick();
            // Typed online (the write starts the tags' upload) or offline.
            db = two.on(two.a, change != 6 && change != 7);
            tc = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tc")), o);
            QVERIFY(SyncFixture::waitIdle());
            break;
        }
        if (!faultPath.isEmpty()) {
            const bool passage = change == 1 || change == 8;
            Fault fault = faultKind == ByCode ? Fault::refuse(20500, QStringLiteral("服务繁忙"))
                          : passage           ? Fault::gate()
                                              : Fault::httpStatus(502);
            fault.times = 1;
            // The sync's own pull of tags comes first, then the upload's read of the titles.
            const QString pullTag = QStringLiteral("/sync/pullTag");
            Fault readFault = Fault::refuse(20500, QStringLiteral("服务繁忙"));
            readFault.times = 1;
            int seen = 0, reads = 0;
            const auto armed = QObject::connect(f->server.get(), &StandinServer::requestLogged, [&](const QString &p) {
                if (p == faultPath && ++seen == faultAt)
                    f->server->setFault(faultPath, fault);
                if (readRefused && p == pullTag && ++reads == 2)
                    f->server->setFault(pullTag, readFault);
            });
            // The titles the server held before the pass, by key.
            QHash<QString, QString> heldBefore;
            for (const QJsonObject &r : f->server->records(two.userId, QStringLiteral("tag")))
                heldBefore.insert(r.value(QStringLiteral("tagIndexId")).toString(),
                                  r.value(QStringLiteral("title")).toString());
            f->server->clearLog();
            tick();
            QVERIFY(two.sync(two.a));
            QObject::disconnect(armed);
            // A refusal is an answer: the pass ends whole, and no title in passage outlives it,
            // but for a tag whose old title a change of the pass took (it has none to go back to).
            if (faultKind == ByCode) {
                QHash<QString, QString> holder; // title -> key, of the live tags
                const QList<QJsonObject> records = f->server->records(two.userId, QStringLiteral("tag"));
                for (const QJsonObject &r : records)
                    if (r.value(QStringLiteral("syncState")).toInt() == 100)
                        holder.insert(r.value(QStringLiteral("title")).toString(),
                                      r.value(QStringLiteral("tagIndexId")).toString());
                for (const QJsonObject &r : records) {
                    const QString key = r.value(QStringLiteral("tagIndexId")).toString();
                    const QString title = r.value(QStringLiteral("title")).toString();
                    if (r.value(QStringLiteral("syncState")).toInt() != 100 || !hasMark(title))
                        continue;
                    const QString old = heldBefore.value(key);
                    QVERIFY2(holder.contains(old) && holder.value(old) != key, "a title in passage outlived its pass");
                }
            }
            if (readRefused) {
                QVERIFY(reads >= 2);
                for (const auto &request : f->server->log(QStringLiteral("/sync/updateTag")))
                    for (const auto &[name, value] : request.fields)
                        QVERIFY2(name != QLatin1String("title") || !hasMark(value), "sent in passage, titles unread");
            } else {
                QCOMPARE(seen >= faultAt, true);
            }
            if (faultKind == Lost && passage)
                f->server->releaseGate(faultPath);
        }
        if (!faultPath.isEmpty() || change >= 4) {
            tick();
            QVERIFY(two.sync(two.b));
        }
        if (change == 1 && !faultPath.isEmpty()) {
            // B holds the tag in passage aside, its title unknown: no clash, nothing merged.
            QCOMPARE(aliveTags(*two.b.db).size(), 2);
            QCOMPARE(tagsOf(*two.b.db, tb), QStringList{QStringLiteral("b")});
            for (const Tag &t : aliveTags(*two.b.db))
                QVERIFY(!t.title.isEmpty());
        }
        if (change == 8) {
            // Two tags in passage, the third under its new title: three tags, none merged.
            QCOMPARE(aliveTags(*two.b.db).size(), 3);
            QCOMPARE(tagsOf(*two.b.db, td), QStringList{QStringLiteral("a")});
            QCOMPARE(tagsOf(*two.b.db, ta).size(), 1);
            QCOMPARE(tagsOf(*two.b.db, tb).size(), 1);
        }

        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));
        QStringList titles;
        for (const Tag &t : aliveTags(*two.a.db))
            titles << t.title;
        titles.sort();
        QStringList left = ofTa + ofTb + ofTc + ofTd;
        left.sort();
        left.removeDuplicates();
        QCOMPARE(titles, left);
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QCOMPARE(tagsOf(*d->db, ta), ofTa);
            QCOMPARE(tagsOf(*d->db, tb), ofTb);
            QCOMPARE(tagsOf(*d->db, tc), ofTc);
            QCOMPARE(tagsOf(*d->db, td), ofTd);
            QStringList here;
            for (const Tag &t : aliveTags(*d->db))
                here << t.title;
            here.sort();
            QCOMPARE(here, titles);
        }
        QStringList onServer;
        for (const QJsonObject &r : f->server->records(two.userId, QStringLiteral("tag")))
            if (r.value(QStringLiteral("syncState")).toInt() == 100)
                onServer << r.value(QStringLiteral("title")).toString();
        onServer.sort();
        QCOMPARE(onServer, titles);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
        watch.check();
        QVERIFY2(watch.clashes.isEmpty(), qPrintable(watch.clashes.join(QLatin1Char(' '))));
    }

    // B deleted tag "y" (or merged A's "y" into a "y" it made apart, which deletes A's on
    // the server) and synced; A, not synced since, changes "y" (or deletes it too): the server
    // refuses that with "数据不存在或已删除", rightly, and it is told once, also when A changes
    // "y" again online and each change is refused in a pass of its own. Such a tag holds no
    // title there, so the refusal holds back none of A's other tag writes, and no title sent
    // in passage stays on the server: B, syncing before A does, sees them all, and a tag B
    // puts on A's new task with the tag picker (which writes the tags B shows) keeps A's tag.
    // In the end both devices and the server hold what the user left, titles and links.
    void refusedChangeOfADeletedTagHoldsNothingBack_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("online"); // each write of A goes up in a pass of its own
        QTest::addColumn<bool>("merged"); // B merged A's "y" into its own instead of deleting it
        QTest::addColumn<QStringList>("ofTx");
        QTest::addColumn<QStringList>("ofTy");
        QTest::addColumn<QStringList>("ofTw");
        const QStringList none, x{QStringLiteral("x")}, y{QStringLiteral("y")}, w{QStringLiteral("w")};
        QTest::newRow("y renamed, then w renamed")
            << 0 << true << false << x << none << QStringList{QStringLiteral("w2")};
        QTest::newRow("y recoloured") << 1 << true << false << x << none << w;
        QTest::newRow("offline: x renamed, then y")
            << 2 << false << false << QStringList{QStringLiteral("x2")} << none << w;
        QTest::newRow("offline: x and y swapped") << 3 << false << false << y << none << w;
        QTest::newRow("merged: y renamed, then w renamed")
            << 0 << true << true << x << y << QStringList{QStringLiteral("w2")};
        QTest::newRow("merged: offline, w renamed, then y")
            << 4 << false << true << x << y << QStringList{QStringLiteral("w2")};
        // Each change of "y" is refused with a version of its own.
        QTest::newRow("online: y and x swapped") << 5 << true << false << y << none << w;
        QTest::newRow("online: y renamed twice") << 6 << true << false << x << none << w;
        // The refusal of "y" must not end the passage of the swap after it.
        QTest::newRow("offline: y renamed, then x and w swapped") << 7 << false << false << w << none << x;
        // The deletion refused as gone holds no title: the rename into it goes up at once.
        QTest::newRow("online: y deleted too, then w renamed to y") << 8 << true << false << x << none << y;
    }
    void refusedChangeOfADeletedTagHoldsNothingBack()
    {
        QFETCH(int, change);
        QFETCH(bool, online);
        QFETCH(bool, merged);
        QFETCH(QStringList, ofTx);
        QFETCH(QStringList, ofTy);
        QFETCH(QStringList, ofTw);
        TwoDevices two(*f, QStringLiteral("gone-") + QString::number(++accounts));
        ToastWatch toasts;
        // Tags made apart under one title are two live tags of one title for a while.
        std::optional<TitleWatch> watch;
        if (!merged)
            watch.emplace(*f->server, two.userId);
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const auto tagOn = [](DatabaseProvider &d, const QString &title) {
            for (const Tag &t : aliveTags(d))
                if (t.title == title)
                    return t;
            return Tag();
        };
        InsertTodoOptions o;
        const auto make = [&](const QString &title, const QString &tag) {
            o.tags = {tag};
            const QString key = db->insertTodoCompanion(SyncFixture::newTodo(title), o);
            tick();
            return key;
        };
        const QString tx = make(QStringLiteral("tx"), QStringLiteral("x"));
        const QString tw = make(QStringLiteral("tw"), QStringLiteral("w"));
        QString ty;
        if (merged) {
            QVERIFY(two.sync(two.a));
            tick();
            QVERIFY(two.sync(two.b));
            tick();
            // B's "y" reaches the server first; A makes its own without a pull.
            db = two.on(two.b, true);
            make(QStringLiteral("tb"), QStringLiteral("y"));
            QVERIFY(SyncFixture::waitIdle());
            db = two.on(two.a, true);
            ty = make(QStringLiteral("ty"), QStringLiteral("y"));
            QVERIFY(SyncFixture::waitIdle());
            QVERIFY(two.sync(two.b));
            QCOMPARE(aliveTags(*two.b.db).size(), 3);
        } else {
            ty = make(QStringLiteral("ty"), QStringLiteral("y"));
            QVERIFY(two.sync(two.a));
            tick();
            QVERIFY(two.sync(two.b));
            tick();
            db = two.on(two.b, true);
            QVERIFY(db->deleteTag(tagOn(*db, QStringLiteral("y"))));
            tick();
            QVERIFY(two.sync(two.b));
        }
        tick();

        // A, not synced since.
        db = two.on(two.a, online);
        const auto rename = [&](const QString &from, const QString &to) {
            Tag t = tagOn(*db, from);
            t.title = to;
            const bool stored = db->updateTag(t);
            tick();
            return stored && (!online || SyncFixture::waitIdle());
        };
        switch (change) {
        case 0:
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("y2")));
            QVERIFY(SyncFixture::waitIdle());
            QVERIFY(rename(QStringLiteral("w"), QStringLiteral("w2")));
            break;
        case 1: {
            Tag t = tagOn(*db, QStringLiteral("y"));
            t.color = QStringLiteral("#ff336699");
            QVERIFY(db->updateTag(t));
            tick();
            break;
        }
        case 2:
            QVERIFY(rename(QStringLiteral("x"), QStringLiteral("x2")));
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("y3")));
            break;
        case 3:
            QVERIFY(rename(QStringLiteral("x"), QStringLiteral("t")));
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("x")));
            QVERIFY(rename(QStringLiteral("t"), QStringLiteral("y")));
            break;
        case 4:
            QVERIFY(rename(QStringLiteral("w"), QStringLiteral("w2")));
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("y2")));
            break;
        case 5:
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("t")));
            QVERIFY(rename(QStringLiteral("x"), QStringLiteral("y")));
            QVERIFY(rename(QStringLiteral("t"), QStringLiteral("x")));
            break;
        case 6:
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("y2")));
            QVERIFY(rename(QStringLiteral("y2"), QStringLiteral("y3")));
            break;
        case 7:
            QVERIFY(rename(QStringLiteral("y"), QStringLiteral("y2")));
            QVERIFY(rename(QStringLiteral("x"), QStringLiteral("t")));
            QVERIFY(rename(QStringLiteral("w"), QStringLiteral("x")));
            QVERIFY(rename(QStringLiteral("t"), QStringLiteral("w")));
            break;
        case 8: {
            // The server answers a deletion of what it holds as deleted as it answers a change.
            f->server->setFault(QStringLiteral("/sync/deleteTag"),
                                Fault::refuse(20202, QStringLiteral("数据不存在或已删除")));
            f->server->clearLog();
            const QString wKey = tagOn(*db, QStringLiteral("w")).tagIndexId;
            QVERIFY(db->deleteTag(tagOn(*db, QStringLiteral("y"))));
            tick();
            QVERIFY(SyncFixture::waitIdle());
            QVERIFY(rename(QStringLiteral("w"), QStringLiteral("y")));
            // The rename's pass sent the deletion again, was refused again, and took "y".
            QVERIFY(f->server->log(QStringLiteral("/sync/deleteTag")).size() >= 2);
            QString wOnServer;
            for (const QJsonObject &r : f->server->records(two.userId, QStringLiteral("tag")))
                if (r.value(QStringLiteral("tagIndexId")).toString() == wKey)
                    wOnServer = r.value(QStringLiteral("title")).toString();
            QCOMPARE(wOnServer, QStringLiteral("y"));
            f->server->clearFaults();
            break;
        }
        }
        QVERIFY(SyncFixture::waitIdle());
        // Online, a new tag on a new task: its write starts the tags' upload.
        db = two.on(two.a, true);
        const QString tz = make(QStringLiteral("tz"), QStringLiteral("z"));
        QVERIFY(SyncFixture::waitIdle());

        // B, before A syncs: A's writes are all there, and no title in passage.
        QVERIFY(two.sync(two.b));
        QCOMPARE(tagsOf(*two.b.db, tz), QStringList{QStringLiteral("z")});
        QCOMPARE(tagsOf(*two.b.db, tw), ofTw);
        for (const QString &t : shownTitles(*two.b.db))
            QVERIFY2(!hasMark(t), qPrintable(t));
        for (const QString &task : {tx, ty, tw, tz})
            for (const QString &t : tagsOf(*two.b.db, task))
                QVERIFY2(!hasMark(t), qPrintable(t));
        // B puts another tag on A's new task with the tag picker.
        db = two.on(two.b, true);
        db->insertTags(tz, tagsOf(*db, tz) << QStringLiteral("q"));
        QVERIFY(SyncFixture::waitIdle());

        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));
        const QStringList ofTz{QStringLiteral("q"), QStringLiteral("z")};
        QStringList left = ofTx + ofTy + ofTw + ofTz;
        left.sort();
        left.removeDuplicates();
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QStringList here;
            for (const Tag &t : aliveTags(*d->db))
                here << t.title;
            here.sort();
            QCOMPARE(here, left);
            QCOMPARE(tagsOf(*d->db, tx), ofTx);
            QCOMPARE(tagsOf(*d->db, ty), ofTy);
            QCOMPARE(tagsOf(*d->db, tw), ofTw);
            QCOMPARE(tagsOf(*d->db, tz), ofTz);
        }
        QStringList onServer;
        for (const QJsonObject &r : f->server->records(two.userId, QStringLiteral("tag")))
            if (r.value(QStringLiteral("syncState")).toInt() == 100)
                onServer << r.value(QStringLiteral("title")).toString();
        onServer.sort();
        QCOMPARE(onServer, left);
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
        if (watch) {
            watch->check();
            QVERIFY2(watch->clashes.isEmpty(), qPrintable(watch->clashes.join(QLatin1Char(' '))));
        }
        QTRY_COMPARE(toasts.texts.count(QStringLiteral("数据不存在或已删除")), 1);
        QCOMPARE(toasts.texts.size(), 1);
    }

    // A's tag "w" is added and renamed online, each change going up in a pass of its own.
    // The server refuses some of them for a reason (its code): that is told once, as the
    // same refusal of the same tag, also when the tag is changed and refused again, until a
    // change of it goes through (its add too); a refusal after that is news and is told
    // again. So is one for another reason, and one in a new sync session: after a sign-out
    // and a sign-in, or after A's file was found damaged and set aside.
    // A step is "add" or "rename", gone through or refused with a code ("rename 20500");
    // "sync" (a full sync of A); "sign out" (and in again, then a full sync); "set aside"
    // (A's file found damaged: a new one, refilled from the server). `told` names, step by
    // step, the toast that the step shows (empty for none).
    void refusalToldOnceUntilAChangeGoesThrough_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("told");
        const QString busy = refusalText(20500), often = refusalText(20300), none;
        QTest::newRow("changed and refused again, through, refused")
            << QStringList{"add", "rename 20500", "rename 20500", "rename", "rename 20500"}
            << QStringList{none, busy, none, none, busy};
        QTest::newRow("refused again after a sign-out and a sign-in")
            << QStringList{"add", "rename 20500", "sign out", "rename 20500"} << QStringList{none, busy, none, busy};
        QTest::newRow("refused again after the file was set aside")
            << QStringList{"add", "rename 20500", "set aside", "rename 20500"} << QStringList{none, busy, none, busy};
        QTest::newRow("the add refused, then through, then a change refused")
            << QStringList{"add 20500", "sync", "rename 20500"} << QStringList{busy, none, busy};
        QTest::newRow("refused for another code, then for both again")
            << QStringList{"add", "rename 20500", "rename 20300", "rename 20500", "rename 20300"}
            << QStringList{none, busy, often, none, none};
    }
    void refusalToldOnceUntilAChangeGoesThrough()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, told);
        QCOMPARE(told.size(), steps.size());
        TwoDevices two(*f, QStringLiteral("told-") + QString::number(++accounts));
        ToastWatch toasts;
        // A's new file is refilled from the server first: that sync's uploads are not a step's.
        QVERIFY(two.sync(two.a));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        const auto serverTitles = [&] {
            QStringList out;
            for (const QJsonObject &r : f->server->records(two.userId, QStringLiteral("tag")))
                if (r.value(QStringLiteral("syncState")).toInt() == 100)
                    out << r.value(QStringLiteral("title")).toString();
            return out;
        };
        QString here, onServer; // the tag's title on A and on the server
        int renames = 0;
        QStringList shown;
        f->server->clearLog();
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString &step = steps.at(i);
            bool refused = false;
            const int code = step.section(QLatin1Char(' '), -1).toInt(&refused);
            const QString action = refused ? step.section(QLatin1Char(' '), 0, -2) : step;
            tick();
            if (action == QLatin1String("add") || action == QLatin1String("rename")) {
                const bool add = action == QLatin1String("add");
                const QString path = add ? QStringLiteral("/sync/addTag") : QStringLiteral("/sync/updateTag");
                if (refused) {
                    Fault fault = Fault::refuse(code, refusalText(code));
                    fault.times = 1;
                    f->server->setFault(path, fault);
                }
                const qsizetype sent = f->server->log(path).size();
                here = add ? QStringLiteral("w") : QStringLiteral("w") + QString::number(++renames);
                if (add) {
                    db->insertTag(here, QString());
                } else {
                    Tag t = aliveTags(*db).first();
                    t.title = here;
                    QVERIFY(db->updateTag(t));
                }
                QVERIFY(SyncFixture::waitIdle());
                QCOMPARE(f->server->log(path).size(), sent + 1);
                if (!refused)
                    onServer = here;
            } else if (action == QLatin1String("sync")) {
                QVERIFY(two.sync(two.a));
                onServer = here;
            } else if (action == QLatin1String("sign out")) {
                auto &user = ThemeWrapper::of<UserInfoProvider>();
                const QString token = SpUtil::getData<QString>(SpKeys::token, QString());
                QVERIFY(user.logout());
                QVERIFY(aliveTags(*db).isEmpty());
                user.saveUserInfo(two.userId, QString(), QString(), false, token);
                QVERIFY(two.sync(two.a));
                here = onServer;
            } else if (action == QLatin1String("set aside")) {
                QSignalSpy aside(&db->database(), &db::AppDatabase::damagedFileSetAside);
                QVERIFY(db->database().reportFailure(
                    db::DbError(QStringLiteral("database disk image is malformed"), SQLITE_CORRUPT)));
                QVERIFY(aside.wait(5000));
                // The new file's refill starts from the event loop.
                QTRY_COMPARE(aliveTags(*db).size(), 1);
                QVERIFY(SyncFixture::waitIdle());
                here = onServer;
            } else {
                QFAIL(qPrintable(QStringLiteral("no such step: ") + step));
            }
            const QList<Tag> tags = aliveTags(*db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().title, here);
            QCOMPARE(serverTitles(), onServer.isEmpty() ? QStringList() : QStringList{onServer});
            if (!told.at(i).isEmpty())
                shown << told.at(i);
            QTRY_COMPARE(toasts.unread, 0);
            QVERIFY2(toasts.texts == shown,
                     qPrintable(step + QStringLiteral(": ") + toasts.texts.join(QLatin1Char('|'))));
        }

        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().title, here);
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
        QTRY_COMPARE(toasts.unread, 0);
        QCOMPARE(toasts.texts, shown);
    }

    // B merged A's tag "work" into its own (made apart, stored first on the server) and
    // deleted A's; meanwhile A put A's tag on another task. A's pull of the deletion moves
    // that link to B's tag in the same transaction: when that write is refused, nothing of
    // the answer is kept and the next pull brings it again, so the task keeps its tag.
    void linksOfAPulledDeletionMoveWithIt()
    {
        TwoDevices two(*f, QStringLiteral("move-") + QString::number(++accounts));
        InsertTodoOptions work;
        work.tags = {QStringLiteral("work")};
        DatabaseProvider *db = two.on(two.b, true);
        QVERIFY(db);
        const QString tb = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tb")), work);
        QVERIFY(SyncFixture::waitIdle());
        const QString bTag = aliveTags(*db).first().tagIndexId;
        tick();
        db = two.on(two.a, true);
        const QString ta = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("ta")), work);
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(two.serverRecords(QStringLiteral("tag"), QStringLiteral("tagIndexId")).size(), size_t(2));
        tick();
        QVERIFY(two.sync(two.b)); // merges A's tag into its own and deletes it
        QVERIFY(two.serverRecords(QStringLiteral("tag"), QStringLiteral("tagIndexId")).count(bTag));

        tick();
        db = two.on(two.a, false);
        const QString tc = db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("tc")), work);
        QVERIFY(SyncFixture::waitIdle());
        tick();
        TwoDevices::refuseWrites(two.a, QStringLiteral("BEFORE UPDATE ON todo_tags WHEN OLD.todo_index_id = '%1' AND "
                                                       "NEW.tag_index_id = '%2'")
                                            .arg(tc, bTag));
        QVERIFY(two.sync(two.a));
        TwoDevices::allowWrites(two.a);

        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));
        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            const QList<Tag> tags = aliveTags(*d->db);
            QCOMPARE(tags.size(), 1);
            QCOMPARE(tags.first().tagIndexId, bTag);
            for (const QString &task : {ta, tb, tc})
                QCOMPARE(tagsOf(*d->db, task), QStringList{QStringLiteral("work")});
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }

    // While apart A moves L1 under L2 and B moves L2 under L1 (L3 hangs under L2). Every
    // read of lists on both devices shows the same tree: L1 (the smaller key of the loop)
    // at the top level, L2 under it, L3 under L2; the editor follows that tree too.
    void listsMovedUnderEachOther()
    {
        TwoDevices two(*f, QString::number(++accounts));
        DatabaseProvider *db = two.on(two.a, true);
        QVERIFY(db);
        db->insertCategory(QStringLiteral("L1"), QString(), QStringLiteral("L1"));
        db->insertCategory(QStringLiteral("L2"), QString(), QStringLiteral("L2"));
        db->insertCategory(QStringLiteral("L3"), QString(), QStringLiteral("L3"), QStringLiteral("L2"));
        QVERIFY(two.sync(two.a));
        tick();
        QVERIFY(two.sync(two.b));

        const auto move = [&](TwoDevices::Device &d, const QString &list, const QString &under) {
            tick();
            DatabaseProvider *here = two.on(d, false);
            QVERIFY(here);
            Category c = here->categoriesDao().getAllCategoriesWithIndexId(list).first();
            c.parentIndexId = under;
            QVERIFY(here->updateCategory(c));
        };
        move(two.a, QStringLiteral("L1"), QStringLiteral("L2"));
        move(two.b, QStringLiteral("L2"), QStringLiteral("L1"));
        QVERIFY(two.syncInTurns(two.a, two.b, [this] { tick(); }));

        for (TwoDevices::Device *d : {&two.a, &two.b}) {
            QVERIFY(two.use(*d));
            CategoriesDao &lists = d->db->categoriesDao();
            QCOMPARE(lists.getAllCategoriesWithIndexId(QStringLiteral("L1")).first().parentIndexId,
                     QStringLiteral("L2"));
            QCOMPARE(lists.getAllCategoriesWithIndexId(QStringLiteral("L2")).first().parentIndexId,
                     QStringLiteral("L1"));
            QCOMPARE(titles(lists.getAllCategoriesWithParentIndexId(QString())), QStringList{QStringLiteral("L1")});
            QCOMPARE(titles(lists.getAllCategoriesWithParentIndexId(QStringLiteral("L1"))),
                     QStringList{QStringLiteral("L2")});
            QCOMPARE(titles(lists.getAllCategoriesWithParentIndexId(QStringLiteral("L2"))),
                     QStringList{QStringLiteral("L3")});
            QStringList watched;
            auto stream = lists.watchAllCategories(QString());
            stream->listen(this, [&](const QList<Category> &rows) { watched = titles(rows); });
            QTRY_COMPARE(watched, QStringList{QStringLiteral("L1")});

            const auto list = [&](const QString &key) { return lists.getAllCategoriesWithIndexId(key).first(); };
            // L2 and L3 hang under L1: neither may become its parent; L1 may become L2's.
            QVERIFY(!SelectedCategoryTagWidget::canBeParent(list(QStringLiteral("L2")), list(QStringLiteral("L1"))));
            QVERIFY(!SelectedCategoryTagWidget::canBeParent(list(QStringLiteral("L3")), list(QStringLiteral("L1"))));
            QVERIFY(SelectedCategoryTagWidget::canBeParent(list(QStringLiteral("L1")), list(QStringLiteral("L2"))));
            QVERIFY(SelectedCategoryTagWidget::canBeParent(list(QStringLiteral("L1")), list(QStringLiteral("L3"))));
        }
        const QString agreement = two.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
    }
};

QTEST_MAIN(TstSyncTagsLists)
#include "tst_sync_tags_lists.moc"
