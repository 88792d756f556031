// Two and three devices of one account against the stand-in, driven by a seeded random
// story: tasks (sub-tasks and repeating ones among them), lists, tags, links and Velk
// entries made, edited, completed and deleted while devices go on and off line, restart,
// lose answers, meet 502s part-way through a sync and are replaced by a new computer that
// makes the starter lists after its first pull. Then the network heals and every device syncs until nothing
// changes. Every device must then hold exactly the stand-in's live records, in step,
// nothing twice, and nothing that only one device changed undone.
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

#include "db/tag_title.h"
#include "utils/generate_util.h"
#include "utils/my_time_util.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <ctime>
#include <map>
#include <random>
#include <set>

using Fault = StandinServer::Fault;

namespace {

struct SyncedKind {
    const char *table, *keyColumn, *kind, *keyField, *noun;
};
const SyncedKind kKinds[] = {{"todos", "todo_index_id", "todo", "todoIndexId", "Todo"},
                             {"categories", "category_index_id", "category", "categoryIndexId", "Category"},
                             {"tags", "tag_index_id", "tag", "tagIndexId", "Tag"},
                             {"todo_tags", "todo_tags_index_id", "todoTags", "todoTagsIndexId", "TodoTags"},
                             {"velks", "velk_index_id", "velk", "velkIndexId", "Velk"}};

// Several devices of one fresh account.
struct Fleet : SyncDevices {
    qint64 userId = 0;
    std::vector<std::unique_ptr<SyncDevice>> devices;

    Fleet(SyncFixture &fixture, const QString &name, int count) : SyncDevices{fixture}
    {
        const QString token = QStringLiteral("tok-random-") + name;
        userId = f.server->seedUser(token);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::token, token);
        for (int i = 0; i < count; ++i) {
            devices.push_back(std::make_unique<SyncDevice>());
            open(*devices.back(), f.env->dataDir() + QStringLiteral("/random-%1-%2.sqlite").arg(name).arg(i));
        }
    }
    ~Fleet()
    {
        release();
        f.connectivity->online = true;
    }

    // A new computer takes `d`'s place: an empty database file of its own, no pull yet.
    bool replace(SyncDevice &d, const QString &name)
    {
        if (!SyncFixture::waitIdle())
            return false;
        if (active == &d) {
            DatabaseProvider::setCurrentForTesting(f.db.get());
            active = nullptr;
        }
        d.db.reset();
        d.pullTimes.clear();
        open(d, f.env->dataDir() + QStringLiteral("/random-%1-%2.sqlite").arg(userId).arg(name));
        return true;
    }

    // Key -> uuid of the stand-in's live records of a kind.
    std::map<QString, qint64> serverRecords(const SyncedKind &k) const
    {
        std::map<QString, qint64> out;
        for (const QJsonObject &o : f.server->records(userId, QString::fromLatin1(k.kind)))
            if (o.value(QStringLiteral("syncState")).toInt() == 100)
                out[o.value(QLatin1String(k.keyField)).toString()] = o.value(QStringLiteral("uuid")).toInteger();
        return out;
    }

    // Empty when every device holds exactly the stand-in's live records of every kind, each
    // under the server's uuid and in state 100; otherwise what differs.
    QString agree()
    {
        QString out;
        for (const SyncedKind &k : kKinds) {
            const auto server = serverRecords(k);
            for (size_t i = 0; i < devices.size(); ++i) {
                std::map<QString, qint64> here;
                const QString sql = QStringLiteral("SELECT %1, uuid, sync_state FROM %2;")
                                        .arg(QLatin1String(k.keyColumn), QLatin1String(k.table));
                devices[i]->db->database().readWith<int>(sql, {}, [&](db::Statement &st, const db::ColumnIndex &) {
                    while (st.step()) {
                        if (st.columnInt(2) != 100)
                            out += QStringLiteral(" %1 %2 in state %3 on %4;")
                                       .arg(QLatin1String(k.kind), st.columnText(0))
                                       .arg(st.columnInt(2))
                                       .arg(i);
                        else
                            here[st.columnText(0)] = st.columnInt(1);
                    }
                    return 0;
                });
                if (here != server) {
                    out += QStringLiteral(" %1: device %2 holds %3 records, the server %4:")
                               .arg(QLatin1String(k.kind))
                               .arg(i)
                               .arg(here.size())
                               .arg(server.size());
                    for (const auto &[key, uuid] : here)
                        if (!server.count(key) || server.at(key) != uuid)
                            out += QStringLiteral(" +%1(%2)").arg(key).arg(uuid);
                    for (const auto &[key, uuid] : server)
                        if (!here.count(key) || here.at(key) != uuid)
                            out += QStringLiteral(" -%1(%2)").arg(key).arg(uuid);
                    out += QLatin1Char(';');
                }
            }
        }
        return out;
    }

    // Empty when no live tag holds a title sent in passage (the mark and a hex MD5 digest: see
    // tag_title.h), on the stand-in or on any device, and every device gives each tag the
    // stand-in's title; otherwise what differs.
    QString tagTitles()
    {
        static const QRegularExpression passage(QStringLiteral("^\\x{0001}[0-9a-f]{32}$"));
        QString out;
        std::map<QString, QString> server;
        for (const QJsonObject &o : f.server->records(userId, QStringLiteral("tag"))) {
            if (o.value(QStringLiteral("syncState")).toInt() != 100)
                continue;
            const QString key = o.value(QStringLiteral("tagIndexId")).toString();
            server[key] = o.value(QStringLiteral("title")).toString();
            if (passage.match(server[key]).hasMatch())
                out += QStringLiteral(" tag %1 is in passage on the server;").arg(key);
        }
        for (size_t i = 0; i < devices.size(); ++i)
            for (const Tag &t : devices[i]->db->database().select<Tag>(
                     QStringLiteral("SELECT * FROM tags WHERE sync_state <> -1 ORDER BY id;"))) {
                if (passage.match(t.title).hasMatch())
                    out += QStringLiteral(" tag %1 is in passage on device %2;").arg(t.tagIndexId).arg(i);
                else if (server.count(t.tagIndexId) && server.at(t.tagIndexId) != t.title)
                    out += QStringLiteral(" tag %1 is '%2' on device %3, '%4' on the server;")
                               .arg(t.tagIndexId, t.title)
                               .arg(i)
                               .arg(server.at(t.tagIndexId));
            }
        return out;
    }

    // Everything the devices and the stand-in hold, to tell whether a round changed anything.
    QString snapshot()
    {
        QString out;
        for (const SyncedKind &k : kKinds) {
            for (QJsonObject o : f.server->records(userId, QString::fromLatin1(k.kind))) {
                // A deleted record that a device did not know is deleted again by it (as a
                // pull stores it) and takes a new sync time each time: not a change here.
                if (o.value(QStringLiteral("syncState")).toInt() == -1)
                    o.remove(QStringLiteral("syncTime"));
                out += QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
            }
            for (const auto &d : devices)
                out += d->db->database().readWith<QString>(
                    QStringLiteral("SELECT * FROM %1 ORDER BY id;").arg(QLatin1String(k.table)), {},
                    [](db::Statement &st, const db::ColumnIndex &) {
                        QString rows;
                        while (st.step())
                            for (int c = 0; c < st.columnCount(); ++c)
                                rows += st.columnText(c) + QLatin1Char('|');
                        return rows;
                    });
        }
        return out;
    }
};

} // namespace

class TstSyncRandom : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    qint64 clockMs = 1651536000000LL; // 2022-05-03 00:00 UTC

    // What the story did, for the checks at the end: which devices wrote each record after
    // it was made, which deleted it, and the last title each task or list was given.
    struct Story {
        std::map<QString, std::set<int>> writers;
        std::map<QString, std::set<int>> deleters;
        std::map<QString, std::pair<int, QString>> lastTitle;
        std::map<QString, QString> linkTag; // the tag of a link when it was taken off
        // The tasks that were given a tag, and those that may have lost one by a device's
        // wish: a tag taken off them, or a tag of a title they carried deleted.
        std::set<QString> tagged;
        std::set<QString> untagged;
        std::map<QString, std::set<int>> deletedTagTitles; // and the devices that deleted a tag of it
        // Tags whose change the server refused because another device had deleted them: the
        // deletion wins.
        std::set<QString> deletionWins;
        // Every title that each tag has held so far, on the server or on a device.
        std::map<QString, std::set<QString>> tagTitlesHeld;
    };

    static bool noFaults() { return qEnvironmentVariableIntValue("KESTU_RANDOM_NOFAULT") == 1; }

    // Whether `db` holds a live record of any kind under `key`.
    static bool holdsLive(DatabaseProvider &db, const QString &key)
    {
        for (const SyncedKind &k : kKinds)
            if (db.database().readWith<bool>(
                    QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND sync_state > -1 LIMIT 1;")
                        .arg(QLatin1String(k.table), QLatin1String(k.keyColumn)),
                    {key}, [](db::Statement &st, const db::ColumnIndex &) { return st.step(); }))
                return true;
        return false;
    }

    template <class Row> static QList<Row> live(DatabaseProvider &db, const char *table)
    {
        return db.database().select<Row>(
            QStringLiteral("SELECT * FROM %1 WHERE sync_state > -1 ORDER BY id;").arg(QLatin1String(table)));
    }

    // The task and every task below it, as the device holds them now.
    static QStringList subtree(DatabaseProvider &db, const QString &key)
    {
        QStringList out{key};
        for (int i = 0; i < out.size(); ++i)
            for (const Todo &t : db.todosDao().getAllTodosWithParentIndexId(out[i]))
                if (!out.contains(t.todoIndexId))
                    out << t.todoIndexId;
        return out;
    }

    // The titles that a tag may end with, as the merge of its copies decides (by version, then
    // sync time), whatever device renamed it: where a copy is deleted (on the server or on a
    // device), the title it was deleted under, since a deletion wins (the server refuses
    // every change of a record it holds as deleted); otherwise the titles of its highest
    // version among the server's record and the devices' rows (of copies of one version, the
    // one that goes up last wins).
    static QSet<QString> settledTitles(Fleet &fleet, const QString &key)
    {
        struct Copy {
            QString title;
            qint64 version;
            bool deleted;
        };
        QList<Copy> copies;
        for (const QJsonObject &o : fleet.f.server->records(fleet.userId, QStringLiteral("tag")))
            if (o.value(QStringLiteral("tagIndexId")).toString() == key)
                copies.append({o.value(QStringLiteral("title")).toString(), o.value(QStringLiteral("version")).toInteger(),
                               o.value(QStringLiteral("syncState")).toInt() == -1});
        for (const auto &d : fleet.devices)
            for (const Tag &t : d->db->tagsDao().getAllTagsWithIndexId(key))
                copies.append({tag_title::realTitle(t), t.version, t.syncState == -1});
        QSet<QString> out;
        for (const Copy &c : std::as_const(copies))
            if (c.deleted && !c.title.isEmpty())
                out.insert(c.title);
        if (!out.isEmpty())
            return out;
        qint64 top = -1;
        for (const Copy &c : std::as_const(copies))
            top = std::max(top, c.version);
        for (const Copy &c : std::as_const(copies))
            if (c.version == top && !c.title.isEmpty())
                out.insert(c.title);
        return out;
    }

    // Notes the titles that the tags hold now, on the stand-in and on every device (a title
    // in passage is none).
    static void noteTagTitles(Fleet &fleet, Story &story)
    {
        for (const QJsonObject &o : fleet.f.server->records(fleet.userId, QStringLiteral("tag"))) {
            const QString title = o.value(QStringLiteral("title")).toString();
            if (!title.isEmpty() && !title.startsWith(tag_title::kMark))
                story.tagTitlesHeld[o.value(QStringLiteral("tagIndexId")).toString()].insert(title);
        }
        for (const auto &d : fleet.devices)
            for (const Tag &t : d->db->database().select<Tag>(QStringLiteral("SELECT * FROM tags;")))
                if (const QString title = tag_title::realTitle(t); !title.isEmpty())
                    story.tagTitlesHeld[t.tagIndexId].insert(title);
    }

    // Whether tag `from` may have been merged by title into tag `into` already, on a device
    // that held them both under one title: the two have held one title, and `from` is deleted
    // (as the tag that yields is) on the stand-in or on a device. Its links that reach a
    // device later still name it.
    static bool mayHaveMergedInto(Fleet &fleet, const Story &story, const QString &from, const QString &into)
    {
        if (from == into)
            return false;
        const auto a = story.tagTitlesHeld.find(from);
        const auto b = story.tagTitlesHeld.find(into);
        if (a == story.tagTitlesHeld.end() || b == story.tagTitlesHeld.end())
            return false;
        if (std::none_of(a->second.begin(), a->second.end(), [&](const QString &t) { return b->second.count(t); }))
            return false;
        for (const QJsonObject &o : fleet.f.server->records(fleet.userId, QStringLiteral("tag")))
            if (o.value(QStringLiteral("tagIndexId")).toString() == from && o.value(QStringLiteral("syncState")).toInt() == -1)
                return true;
        for (const auto &d : fleet.devices)
            for (const Tag &t : d->db->tagsDao().getAllTagsWithIndexId(from))
                if (t.syncState == -1)
                    return true;
        return false;
    }

    // A tag is deleted: every task that carries it on any device (under whatever title a
    // device not yet synced still gives it), carries a tag that may end with its title
    // (made apart, it merges into the deleted one), or carries a tag that may have been
    // merged into it already (that tag is the deleted one from then on), may lose it.
    static void tagTitleDeleted(Fleet &fleet, Story &story, const Tag &tag, int who)
    {
        story.deletedTagTitles[tag.title].insert(who);
        noteTagTitles(fleet, story);
        for (const auto &d : fleet.devices)
            for (const TodoTag &link : live<TodoTag>(*d->db, "todo_tags"))
                if (link.tagIndexId == tag.tagIndexId || settledTitles(fleet, link.tagIndexId).contains(tag.title)
                    || mayHaveMergedInto(fleet, story, link.tagIndexId, tag.tagIndexId))
                    story.untagged.insert(link.todoIndexId);
    }

    // The task was given a tag on `db`. A tag that a device deleted, that may end with a
    // title a device deleted, or that may have been merged into a tag a device deleted, may
    // be gone once the deletion comes (it is the deleted one, or one made apart that merges
    // into it): that loss was a device's wish.
    static void taggedOn(Fleet &fleet, DatabaseProvider &db, Story &story, const QString &task)
    {
        story.tagged.insert(task);
        noteTagTitles(fleet, story);
        for (const TodoTag &link : db.todoTagsDao().getAllTodoTagsWithTodoIndexId(task)) {
            if (story.deleters.count(link.tagIndexId))
                story.untagged.insert(task);
            for (const QString &title : settledTitles(fleet, link.tagIndexId))
                if (story.deletedTagTitles.count(title))
                    story.untagged.insert(task);
            for (const auto &[key, by] : story.deleters)
                if (mayHaveMergedInto(fleet, story, link.tagIndexId, key))
                    story.untagged.insert(task);
        }
    }

    // Device `who` renamed the tag on `db`. Where another device deleted a tag of the title it
    // took, the renamed one may be merged by title into that one on a device that has not yet
    // heard of the deletion; the deletion wins when it arrives, and the links moved to it go
    // with it: the tasks that carry the renamed tag may lose it.
    static void renamedOn(Fleet &fleet, DatabaseProvider &db, Story &story, const QString &tag, int who)
    {
        for (const Tag &t : db.tagsDao().getAllTagsWithIndexId(tag)) {
            const auto deleted = story.deletedTagTitles.find(tag_title::realTitle(t));
            if (t.syncState == -1 || deleted == story.deletedTagTitles.end() || deleted->second == std::set<int>{who})
                continue;
            for (const auto &d : fleet.devices)
                for (const TodoTag &link : live<TodoTag>(*d->db, "todo_tags"))
                    if (link.tagIndexId == tag)
                        story.untagged.insert(link.todoIndexId);
        }
    }

    // One step of the story on device `who`.
    void step(Fleet &fleet, std::mt19937 &rng, Story &story, int who, int n)
    {
        SyncDevice &d = *fleet.devices[size_t(who)];
        auto pick = [&](int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(rng)); };
        const QString title = QStringLiteral("s%1d%2").arg(n).arg(who);
        // A device that writes a record it holds live wants it kept: a deletion of it that
        // this device made before has lost (the record came back to it by the merge by
        // version) and is no longer its wish.
        auto wrote = [&](const QString &key) {
            story.writers[key].insert(who);
            const auto deleted = story.deleters.find(key);
            if (deleted != story.deleters.end() && deleted->second.count(who) && holdsLive(*d.db, key)) {
                deleted->second.erase(who);
                if (deleted->second.empty())
                    story.deleters.erase(deleted);
            }
        };
        auto deletes = [&](const QString &key) {
            wrote(key);
            story.deleters[key].insert(who);
        };
        int op = pick(30);
        // KESTU_RANDOM_NOFAULT=1: a story without injected faults. A step that draws a held
        // answer, a 502, a refused write or a held add draws once more, from the same
        // generator, among the user changes (5 to 23, and 26).
        if (noFaults() && (op == 3 || op == 4 || op == 24 || op == 25 || op == 27)) {
            const int change = pick(20);
            op = change < 19 ? 5 + change : 26;
        }
        if (op == 0) {
            d.online = !d.online;
            return;
        }
        if (op == 1) {
            QVERIFY(fleet.sync(d));
            return;
        }
        if (op == 2) {
            QVERIFY(fleet.restart(d));
            return;
        }
        if (op == 3) {
            // The next request of a path is held until the client gives up, then stored.
            const SyncedKind &k = kKinds[pick(5)];
            static const char *verbs[] = {"add", "update", "delete", "pull"};
            Fault gate = Fault::gate();
            gate.times = 1;
            const QString path = QStringLiteral("/sync/%1%2").arg(QLatin1String(verbs[pick(4)]), QLatin1String(k.noun));
            if (!gated.contains(path)) {
                f->server->setFault(path, gate);
                gated.insert(path, requests.value(path));
            }
            return;
        }
        if (op == 27) {
            // A sync cut short: the first request of one path meets a 502 or loses its answer,
            // and the passes after it wait for the next sync.
            const SyncedKind &k = kKinds[pick(5)];
            static const char *verbs[] = {"add", "update", "delete", "pull"};
            const QString path = QStringLiteral("/sync/%1%2").arg(QLatin1String(verbs[pick(4)]), QLatin1String(k.noun));
            if (gated.contains(path))
                return;
            if (pick(2)) {
                Fault bad = Fault::httpStatus(502);
                bad.times = 1;
                f->server->setFault(path, bad);
            } else {
                Fault gate = Fault::gate();
                gate.times = 1;
                f->server->setFault(path, gate);
                gated.insert(path, requests.value(path));
            }
            QVERIFY(fleet.sync(d));
            return;
        }
        if (op == 28) {
            // A new computer of the account: it takes the device's place once everything the
            // device holds is on the server, pulls for the first time (deleted records left
            // out) and then makes the onboarding's starter lists.
            if (!fleet.sync(d) || !SyncFixture::waitIdle())
                return;
            for (const SyncedKind &k : kKinds) {
                const int waiting = d.db->database().readWith<int>(
                    QStringLiteral("SELECT count(*) FROM %1 WHERE sync_state <> 100;").arg(QLatin1String(k.table)), {},
                    [](db::Statement &st, const db::ColumnIndex &) { return st.step() ? st.columnInt(0) : 0; });
                if (waiting > 0)
                    return;
            }
            QVERIFY(fleet.replace(d, QStringLiteral("n%1").arg(n)));
            QVERIFY(fleet.sync(d));
            QVERIFY(fleet.use(d));
            for (const char *name : {"work", "life"}) {
                const QString key = GenerateUtil::starterListIndexId(QLatin1String(name));
                if (!d.db->categoriesDao().getAllCategoriesWithIndexId(key).isEmpty())
                    continue;
                // Made where the server holds no such list, it is new; where the server holds
                // it as deleted, the deletion stays.
                bool known = false;
                for (const QJsonObject &o : f->server->records(fleet.userId, QStringLiteral("category")))
                    known = known || o.value(QStringLiteral("categoryIndexId")).toString() == key;
                // A deletion of it that the server never stored does not stand against it, nor
                // a title that a copy the server never stored was given: it is made with its
                // starter title.
                if (!known) {
                    story.deleters.erase(key);
                    wrote(key);
                    story.lastTitle[key] = {who, QString::fromLatin1(name)};
                }
                d.db->insertCategory(QString::fromLatin1(name), QString(), key);
            }
            return;
        }
        if (op == 4) {
            const SyncedKind &k = kKinds[pick(5)];
            static const char *verbs[] = {"add", "update", "delete", "pull"};
            Fault bad = Fault::httpStatus(502);
            bad.times = 1;
            f->server->setFault(QStringLiteral("/sync/%1%2").arg(QLatin1String(verbs[pick(4)]), QLatin1String(k.noun)),
                                bad);
            return;
        }

        QVERIFY(fleet.use(d));
        DatabaseProvider &db = *d.db;
        const QList<Todo> tasks = live<Todo>(db, "todos");
        const QList<Category> lists = live<Category>(db, "categories");
        const QList<Tag> tags = live<Tag>(db, "tags");
        switch (op) {
        case 5:
        case 6: { // a task, in a list or not, maybe repeating, maybe tagged
            TodosCompanion c = SyncFixture::newTodo(title);
            if (!lists.isEmpty() && pick(2))
                c.categoryIndexId = lists[pick(int(lists.size()))].categoryIndexId;
            if (pick(3) == 0) {
                const QDate today = Clock::now().date();
                c.repeatMode = 1;
                c.dateYear = today.year();
                c.dateMonth = today.month();
                c.dateDay = today.day();
            }
            InsertTodoOptions o;
            if (pick(2))
                o.tags = {pick(2) ? QStringLiteral("work") : QStringLiteral("home")};
            const QString key = db.insertTodoCompanion(c, o);
            if (!o.tags.isEmpty())
                taggedOn(fleet, db, story, key);
            story.lastTitle[key] = {who, title};
            break;
        }
        case 7: { // a sub-task
            if (tasks.isEmpty())
                break;
            const Todo &parent = tasks[pick(int(tasks.size()))];
            const QString key = db.insertTodoCompanion(SyncFixture::newTodo(title, parent.todoIndexId));
            story.lastTitle[key] = {who, title};
            wrote(parent.todoIndexId);
            break;
        }
        case 8:
        case 9: { // a new title
            if (tasks.isEmpty())
                break;
            const Todo &t = tasks[pick(int(tasks.size()))];
            if (db.updateStoredTodo(t.todoIndexId, [&](Todo &row) { row.title = title; })) {
                wrote(t.todoIndexId);
                story.lastTitle[t.todoIndexId] = {who, title};
            }
            break;
        }
        case 10: { // completed, with what is below it (and the next occurrence of a repeating one)
            QList<Todo> open;
            for (const Todo &t : tasks)
                if (!t.complete)
                    open << t;
            if (open.isEmpty())
                break;
            const Todo &t = open[pick(int(open.size()))];
            for (const QString &key : subtree(db, t.todoIndexId))
                wrote(key);
            db.completeTodo(t, true);
            break;
        }
        case 11: { // deleted, with what is below it
            if (tasks.isEmpty())
                break;
            const Todo &t = tasks[pick(int(tasks.size()))];
            // Its links go with it: where another device's write brings it back, it may come
            // back without its tags.
            for (const QString &key : subtree(db, t.todoIndexId)) {
                wrote(key);
                story.untagged.insert(key);
            }
            wrote(t.parentIndexId);
            deletes(t.todoIndexId);
            db.deleteTodo(t);
            break;
        }
        case 12: { // a list, maybe under another
            const QString parent = !lists.isEmpty() && pick(2) ? lists[pick(int(lists.size()))].categoryIndexId : QString();
            const QString key = GenerateUtil::generateIndexId();
            db.insertCategory(title, QString(), key, parent);
            story.lastTitle[key] = {who, title};
            break;
        }
        case 13: {
            if (lists.isEmpty())
                break;
            Category c = lists[pick(int(lists.size()))];
            c.title = title;
            if (db.updateCategory(c)) {
                wrote(c.categoryIndexId);
                story.lastTitle[c.categoryIndexId] = {who, title};
            }
            break;
        }
        case 14: { // a list deleted, with its tasks
            if (lists.isEmpty())
                break;
            const Category &c = lists[pick(int(lists.size()))];
            deletes(c.categoryIndexId);
            for (const Todo &t : db.todosDao().getAllTodosWithCategoryIndexId(c.categoryIndexId)) {
                wrote(t.parentIndexId);
                for (const QString &key : subtree(db, t.todoIndexId)) {
                    wrote(key);
                    story.untagged.insert(key);
                }
            }
            db.deleteCategory(c);
            break;
        }
        case 15:
        case 16: { // a tag put on a task (a title both devices may use, or a new one)
            if (tasks.isEmpty())
                break;
            const Todo &t = tasks[pick(int(tasks.size()))];
            QStringList titles;
            for (const TodoTag &link : db.todoTagsDao().getAllTodoTagsWithTodoIndexId(t.todoIndexId))
                for (const Tag &tag : db.tagsDao().getAllTagsWithIndexId(link.tagIndexId))
                    titles << tag.title;
            const int choice = pick(3);
            titles << (choice == 0 ? QStringLiteral("work") : choice == 1 ? QStringLiteral("home") : title);
            titles.removeDuplicates();
            db.insertTags(t.todoIndexId, titles);
            taggedOn(fleet, db, story, t.todoIndexId);
            break;
        }
        case 17: { // a tag taken off a task
            const QList<TodoTag> links = live<TodoTag>(db, "todo_tags");
            if (links.isEmpty())
                break;
            const TodoTag &link = links[pick(int(links.size()))];
            deletes(link.todoTagsIndexId);
            story.untagged.insert(link.todoIndexId);
            story.linkTag[link.todoTagsIndexId] = link.tagIndexId;
            db.deleteTodoTags(link);
            break;
        }
        case 18: { // a tag deleted, with its links
            if (tags.isEmpty())
                break;
            const Tag &tag = tags[pick(int(tags.size()))];
            deletes(tag.tagIndexId);
            tagTitleDeleted(fleet, story, tag, who);
            db.deleteTag(tag);
            break;
        }
        case 19: { // a tag renamed to a title of its own
            if (tags.isEmpty())
                break;
            Tag tag = tags[pick(int(tags.size()))];
            tag.title = title;
            if (db.updateTag(tag))
                wrote(tag.tagIndexId);
            break;
        }
        case 20: { // a task put on today's board
            if (tasks.isEmpty())
                break;
            VelksCompanion v;
            v.todoIndexId = tasks[pick(int(tasks.size()))].todoIndexId;
            v.velkType = 1;
            v.startDate = MyTimeUtil::getStartTime(1);
            v.trend = 0;
            v.syncState = 0;
            v.syncTime = 0;
            v.uuid = 0;
            v.version = 0;
            db.insertVelkCompanion(v);
            break;
        }
        case 21: { // taken off the board
            const QList<Velk> velks = live<Velk>(db, "velks");
            if (velks.isEmpty())
                break;
            const Velk &v = velks[pick(int(velks.size()))];
            deletes(v.velkIndexId);
            db.deleteVelk(v);
            break;
        }
        case 22: { // a tag deleted and typed again on a task that carried it
            if (tags.isEmpty())
                break;
            const Tag tag = tags[pick(int(tags.size()))];
            QStringList carriers;
            for (const TodoTag &link : db.todoTagsDao().getAllTodoTagsWithTagIndexId(tag.tagIndexId))
                if (link.syncState > -1)
                    carriers << link.todoIndexId;
            deletes(tag.tagIndexId);
            tagTitleDeleted(fleet, story, tag, who);
            db.deleteTag(tag);
            const QString task = !carriers.isEmpty() ? carriers[pick(int(carriers.size()))]
                                 : !tasks.isEmpty()  ? tasks[pick(int(tasks.size()))].todoIndexId
                                                     : QString();
            if (!task.isEmpty()) {
                db.insertTags(task, tagsOf(db, task) << tag.title);
                taggedOn(fleet, db, story, task);
            }
            break;
        }
        case 23: { // two tags renamed through each other: swapped, along a chain, or into a deleted one's title
            if (tags.size() < 2)
                break;
            const int i = pick(int(tags.size()));
            const int j = (i + 1 + pick(int(tags.size()) - 1)) % int(tags.size());
            Tag a = tags[i];
            Tag b = tags[j];
            const QString ta = a.title;
            const QString tb = b.title;
            wrote(a.tagIndexId);
            wrote(b.tagIndexId);
            switch (pick(3)) {
            case 0:
                a.title = title;
                db.updateTag(a);
                b.title = ta;
                db.updateTag(b);
                a.title = tb;
                db.updateTag(a);
                break;
            case 1:
                b.title = title;
                db.updateTag(b);
                a.title = tb;
                db.updateTag(a);
                break;
            default:
                deletes(a.tagIndexId);
                tagTitleDeleted(fleet, story, a, who);
                db.deleteTag(a);
                b.title = ta;
                db.updateTag(b);
                break;
            }
            renamedOn(fleet, db, story, a.tagIndexId, who);
            renamedOn(fleet, db, story, b.tagIndexId, who);
            break;
        }
        case 24: { // a full disk while a pull stores one kind: what could not be stored comes later
            const SyncedKind &k = kKinds[pick(5)];
            const QString refusal = pick(2) ? QStringLiteral("BEFORE INSERT ON %1 WHEN NEW.sync_state = 100")
                                            : QStringLiteral("BEFORE UPDATE ON %1 WHEN NEW.sync_state = 100 "
                                                             "AND NEW.version <> OLD.version");
            SyncDevices::refuseWrites(d, refusal.arg(QLatin1String(k.table)));
            const bool synced = fleet.sync(d);
            SyncDevices::allowWrites(d);
            QVERIFY(synced);
            break;
        }
        case 26: { // offline, a tag deleted; back online, its title typed again on a task
            if (tags.isEmpty() || tasks.isEmpty())
                break;
            const Tag tag = tags[pick(int(tags.size()))];
            const QString task = tasks[pick(int(tasks.size()))].todoIndexId;
            // The tag typed again is a new one that this device holds alone: only a deletion
            // of its title elsewhere, or a later step, may take it off the task.
            const bool mayLoseIt = story.untagged.count(task) || story.deletedTagTitles.count(tag.title);
            const bool wasOnline = d.online;
            d.online = false;
            QVERIFY(fleet.use(d));
            deletes(tag.tagIndexId);
            tagTitleDeleted(fleet, story, tag, who);
            db.deleteTag(tag);
            d.online = true;
            QVERIFY(fleet.use(d));
            db.insertTags(task, tagsOf(db, task) << tag.title);
            taggedOn(fleet, db, story, task);
            if (!mayLoseIt)
                story.untagged.erase(task);
            QVERIFY(SyncFixture::waitIdle());
            d.online = wasOnline;
            break;
        }
        case 25: { // a new task or list whose add the server holds past the time-out, deleted meanwhile
            const bool isTask = pick(2);
            const QString path = isTask ? QStringLiteral("/sync/addTodo") : QStringLiteral("/sync/addCategory");
            if (gated.contains(path))
                break;
            Fault gate = Fault::gate();
            gate.times = 1;
            f->server->setFault(path, gate);
            gated.insert(path, requests.value(path));
            QString key;
            if (isTask) {
                key = db.insertTodoCompanion(SyncFixture::newTodo(title));
            } else {
                key = GenerateUtil::generateIndexId();
                db.insertCategory(title, QString(), key);
            }
            story.lastTitle[key] = {who, title};
            QVERIFY(SyncFixture::waitIdle());
            deletes(key);
            if (isTask) {
                const QList<Todo> rows = db.todosWithIndexId(key);
                if (!rows.isEmpty())
                    db.deleteTodo(rows.first());
            } else {
                for (const Category &c : db.categoriesDao().getAllCategoriesWithIndexId(key))
                    db.deleteCategory(c);
            }
            QVERIFY(SyncFixture::waitIdle());
            break;
        }
        case 29: // a tag change that the server refuses, another device having deleted the tag
            refusedTagChange(fleet, rng, story, who, n);
            break;
        default:
            break;
        }
    }

    // Device `who` deletes a tag and syncs; another device that has not synced since renames
    // or recolours it online, which the server refuses (20202: it holds the record as
    // deleted), and then writes more tags: a new tag typed on a new task, another tag
    // renamed, two renamed or two swapping titles. The refusal holds back none of them.
    void refusedTagChange(Fleet &fleet, std::mt19937 &rng, Story &story, int who, int n)
    {
        auto pick = [&](int count) { return int(std::uniform_int_distribution<int>(0, count - 1)(rng)); };
        const int count = int(fleet.devices.size());
        const int other = (who + 1 + pick(count - 1)) % count;
        SyncDevice &x = *fleet.devices[size_t(who)];
        SyncDevice &y = *fleet.devices[size_t(other)];
        // A tag that both hold as the server stored it.
        QList<std::pair<Tag, Tag>> shared;
        for (const Tag &t : live<Tag>(*x.db, "tags"))
            for (const Tag &there : y.db->tagsDao().getAllTagsWithIndexId(t.tagIndexId))
                if (t.syncState == 100 && t.uuid > 0 && there.syncState == 100 && there.uuid == t.uuid
                    && !tag_title::isReleased(t) && !tag_title::isReleased(there))
                    shared.append({t, there});
        if (shared.isEmpty())
            return;
        const auto [gone, held] = shared[pick(int(shared.size()))];

        // The tag writes of this step meet no fault.
        for (const char *verb : {"add", "update", "delete", "pull"})
            for (const char *noun : {"Tag", "TodoTags"}) {
                const QString path = QStringLiteral("/sync/%1%2").arg(QLatin1String(verb), QLatin1String(noun));
                if (gated.contains(path)) {
                    f->server->releaseGate(path);
                    gated.remove(path);
                }
                Fault none = Fault::delay(0);
                none.times = 1;
                f->server->setFault(path, none);
            }

        QVERIFY(fleet.use(x));
        story.deleters[gone.tagIndexId].insert(who);
        story.writers[gone.tagIndexId].insert(who);
        tagTitleDeleted(fleet, story, gone, who);
        x.db->deleteTag(gone);
        QVERIFY(fleet.sync(x));
        bool deletedThere = false;
        for (const QJsonObject &o : f->server->records(fleet.userId, QStringLiteral("tag")))
            if (o.value(QStringLiteral("tagIndexId")).toString() == gone.tagIndexId)
                deletedThere = o.value(QStringLiteral("syncState")).toInt() == -1;

        const bool wasOnline = y.online;
        y.online = true;
        QVERIFY(fleet.use(y));
        DatabaseProvider &db = *y.db;
        const QString title = QStringLiteral("s%1d%2").arg(n).arg(other);
        Tag change = held;
        if (pick(2))
            change.title = title;
        else
            change.color = QStringLiteral("#%1").arg(0x100000 + pick(0xefffff), 6, 16, QLatin1Char('0'));
        const int sentBefore = requests.value(QStringLiteral("/sync/updateTag"));
        const bool changed = db.updateTag(change);
        if (changed) {
            story.writers[held.tagIndexId].insert(other);
            if (deletedThere)
                story.deletionWins.insert(held.tagIndexId);
        }
        QVERIFY(SyncFixture::waitIdle());
        if (changed && deletedThere) {
            // It went up, and the stand-in refuses a change of a record it holds as deleted (20202).
            bool sent = false;
            const auto log = f->server->log(QStringLiteral("/sync/updateTag"));
            const qsizetype since = requests.value(QStringLiteral("/sync/updateTag")) - sentBefore;
            for (qsizetype i = std::max<qsizetype>(0, log.size() - since); i < log.size(); ++i)
                for (const auto &[name, value] : log[i].fields)
                    sent = sent || (name == QLatin1String("tagIndexId") && value == held.tagIndexId);
            QVERIFY2(sent, "the change of a tag deleted elsewhere was not sent");
        }

        // What the device writes next, each with the title it gives (a new tag by its title) and
        // the title the server should then hold.
        struct Written {
            QString key, title, expected;
        };
        QList<Written> written;
        QList<Tag> tags;
        for (const Tag &t : live<Tag>(db, "tags"))
            if (t.tagIndexId != held.tagIndexId && t.uuid > 0 && !tag_title::isReleased(t))
                tags.append(t);
        const int kind = pick(3);
        if (kind == 0 || tags.isEmpty()) {
            const QString tag = title + QStringLiteral("n");
            InsertTodoOptions o;
            o.tags = {tag};
            const QString task = db.insertTodoCompanion(SyncFixture::newTodo(title), o);
            story.lastTitle[task] = {other, title};
            taggedOn(fleet, db, story, task);
            written.append({QString(), tag, tag});
        } else if (kind == 1 || tags.size() < 2) {
            Tag a = tags[pick(int(tags.size()))];
            a.title = title + QStringLiteral("a");
            if (db.updateTag(a)) {
                story.writers[a.tagIndexId].insert(other);
                written.append({a.tagIndexId, a.title, a.title});
            }
        } else {
            const int i = pick(int(tags.size()));
            const int j = (i + 1 + pick(int(tags.size()) - 1)) % int(tags.size());
            Tag a = tags[i];
            Tag b = tags[j];
            const QString ta = a.title;
            const QString tb = b.title;
            story.writers[a.tagIndexId].insert(other);
            story.writers[b.tagIndexId].insert(other);
            if (pick(2)) {
                a.title = title + QStringLiteral("a");
                db.updateTag(a);
                b.title = title + QStringLiteral("b");
                db.updateTag(b);
            } else {
                a.title = title + QStringLiteral("a");
                db.updateTag(a);
                b.title = ta;
                db.updateTag(b);
                a.title = tb;
                db.updateTag(a);
            }
            written.append({a.tagIndexId, a.title, a.title});
            written.append({b.tagIndexId, b.title, b.title});
            renamedOn(fleet, db, story, a.tagIndexId, other);
            renamedOn(fleet, db, story, b.tagIndexId, other);
        }
        // A tag that a third device changed since this one last pulled may be of a higher
        // version on the server than the one written here: the server's copy wins (the merge by
        // version) and keeps its title.
        for (const QJsonObject &o : f->server->records(fleet.userId, QStringLiteral("tag")))
            for (Written &w : written)
                if (!w.key.isEmpty() && o.value(QStringLiteral("tagIndexId")).toString() == w.key)
                    for (const Tag &t : db.tagsDao().getAllTagsWithIndexId(w.key))
                        if (o.value(QStringLiteral("version")).toInteger() > t.version)
                            w.expected = o.value(QStringLiteral("title")).toString();
        QVERIFY(SyncFixture::waitIdle());

        // Every one of them is on the server now, unless the server holds that tag as deleted
        // too, or one of its titles is still held by a deletion of this device that waits for
        // a pull (what frees a title goes up before what takes it).
        QSet<QString> heldTitles;
        for (const Tag &t : db.tagsDao().getAllTagsWithState(-1))
            heldTitles.insert(tag_title::realTitle(t));
        bool waits = false;
        for (const Written &w : std::as_const(written))
            waits = waits || heldTitles.contains(w.title);
        const QList<QJsonObject> records = f->server->records(fleet.userId, QStringLiteral("tag"));
        for (const Written &w : std::as_const(written)) {
            QString there = QStringLiteral("no such tag");
            bool deleted = false;
            for (const QJsonObject &o : records) {
                const bool same = w.key.isEmpty() ? o.value(QStringLiteral("title")).toString() == w.title
                                                  : o.value(QStringLiteral("tagIndexId")).toString() == w.key;
                if (!same)
                    continue;
                deleted = o.value(QStringLiteral("syncState")).toInt() == -1;
                there = deleted ? QStringLiteral("it as deleted")
                                : QLatin1Char('\'') + o.value(QStringLiteral("title")).toString() + QLatin1Char('\'');
            }
            if (!deleted && !waits)
                QVERIFY2(there == QLatin1Char('\'') + w.expected + QLatin1Char('\''),
                         qPrintable(QStringLiteral("device %1 wrote tag %2 '%3' after a refused change of %4; the "
                                                   "server holds %5, not '%6'")
                                        .arg(other)
                                        .arg(w.key, w.title, held.tagIndexId, there, w.expected)));
        }
        y.online = wasOnline;
    }

    QHash<QString, int> requests;  // requests received per path
    QHash<QString, int> gated;     // held paths, with their requests when they were armed

    // Lets the stand-in store what it held, once the client has given up on it.
    void releaseGates()
    {
        QStringList held;
        for (auto it = gated.cbegin(); it != gated.cend(); ++it)
            if (requests.value(it.key()) > it.value())
                held << it.key();
        if (held.isEmpty())
            return;
        QVERIFY(SyncFixture::waitIdle());
        for (const QString &path : std::as_const(held)) {
            f->server->releaseGate(path);
            gated.remove(path);
        }
        QVERIFY(SyncFixture::waitIdle());
    }

    // What is wrong at the end beyond agreement: a record twice, or an outcome that only one
    // device asked for and that did not hold.
    static QString outcomeFaults(Fleet &fleet, const Story &story)
    {
        QString out;
        DatabaseProvider &db = *fleet.devices.front()->db;
        QSet<std::pair<QString, QString>> pairs;
        for (const TodoTag &link : live<TodoTag>(db, "todo_tags"))
            if (pairs.contains({link.todoIndexId, link.tagIndexId}))
                out += QStringLiteral(" task %1 carries tag %2 twice;").arg(link.todoIndexId, link.tagIndexId);
            else
                pairs.insert({link.todoIndexId, link.tagIndexId});
        QHash<QString, int> velkCount;
        for (const Velk &v : live<Velk>(db, "velks"))
            ++velkCount[QStringLiteral("%1 %2 %3").arg(v.todoIndexId).arg(v.velkType).arg(v.startDate.toMSecsSinceEpoch())];
        for (auto it = velkCount.cbegin(); it != velkCount.cend(); ++it)
            if (it.value() > 1)
                out += QStringLiteral(" the board holds %1 %2 times;").arg(it.key()).arg(it.value());

        QSet<QString> alive;
        QHash<QString, QString> titles;
        for (const Todo &t : live<Todo>(db, "todos")) {
            alive.insert(t.todoIndexId);
            titles.insert(t.todoIndexId, t.title);
        }
        for (const Category &c : live<Category>(db, "categories")) {
            alive.insert(c.categoryIndexId);
            titles.insert(c.categoryIndexId, c.title);
        }
        for (const Tag &t : live<Tag>(db, "tags"))
            alive.insert(t.tagIndexId);
        for (const TodoTag &l : live<TodoTag>(db, "todo_tags")) {
            // A link that a tag merge moved to another tag was written by that device.
            const auto taken = story.linkTag.find(l.todoTagsIndexId);
            if (taken == story.linkTag.end() || taken->second == l.tagIndexId)
                alive.insert(l.todoTagsIndexId);
        }
        for (const Velk &v : live<Velk>(db, "velks"))
            alive.insert(v.velkIndexId);

        // A task given a tag keeps one unless a device took one off it or deleted a tag of a
        // title it carried: a merge of two tags moves the links of the one that yields.
        for (const QString &task : story.tagged)
            if (alive.contains(task) && !story.untagged.count(task) && tagsOf(db, task).isEmpty())
                out += QStringLiteral(" task %1 has lost its tags;").arg(task);
        // A deletion that no other device wrote against stays. (A copy that every device
        // makes alike is left out: another device may make it again after the deletion.)
        for (const auto &[key, by] : story.deleters) {
            if (!alive.contains(key) || GenerateUtil::isDerivedIndexId(key))
                continue;
            const std::set<int> &w = story.writers.at(key);
            if (std::includes(by.begin(), by.end(), w.begin(), w.end()))
                out += QStringLiteral(" %1, deleted on device %2 only, is back;").arg(key).arg(*by.begin());
        }
        // A change that the server refused for a deletion elsewhere lost to it.
        for (const QString &key : story.deletionWins)
            if (alive.contains(key))
                out += QStringLiteral(" tag %1, deleted on the server before a change of it, is back;").arg(key);
        // A title that one device alone gave stays.
        for (const auto &[key, last] : story.lastTitle) {
            if (!alive.contains(key))
                continue;
            const auto w = story.writers.find(key);
            if (w != story.writers.end() && (w->second.size() > 1 || !w->second.count(last.first)))
                continue;
            if (titles.value(key) != last.second)
                out += QStringLiteral(" %1 is '%2', device %3 made it '%4';")
                           .arg(key, titles.value(key))
                           .arg(last.first)
                           .arg(last.second);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start(400)); // a short time-out: a held answer is a lost one
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(clockMs); });
        connect(f->server.get(), &StandinServer::requestLogged, this, [this](const QString &path) { ++requests[path]; });
    }
    void cleanupTestCase()
    {
        f.reset();
        Clock::setNowForTesting({});
    }
    void cleanup()
    {
        f->server->clearFaults();
        gated.clear();
    }

    void story_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("devices");
        // Other seeds can be tried with KESTU_RANDOM_SEEDS=1,2,3 or ranges: KESTU_RANDOM_SEEDS=1-300,1000-1199;
        // KESTU_RANDOM_NOFAULT=1 runs them without injected faults (see step()).
        QList<unsigned> seeds{2u, 7u, 11u, 23u, 25u, 37u, 41u, 59u, 62u, 71u, 88u, 175u};
        if (qEnvironmentVariableIsSet("KESTU_RANDOM_SEEDS")) {
            seeds.clear();
            for (const QString &x : qEnvironmentVariable("KESTU_RANDOM_SEEDS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList range = x.split(QLatin1Char('-'));
                const unsigned first = range.first().trimmed().toUInt();
                const unsigned last = range.size() > 1 ? range.last().trimmed().toUInt() : first;
                for (unsigned seed = first; seed <= last; ++seed)
                    seeds << seed;
            }
        }
        for (unsigned seed : seeds)
            QTest::newRow(qPrintable(QStringLiteral("seed %1, %2 devices").arg(seed).arg(2 + seed % 2)))
                << seed << int(2 + seed % 2);
    }
    void story()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, devices);
        std::mt19937 rng(seed);
        clockMs += 86400000;
        Fleet fleet(*f, QString::number(seed), devices);
        Story story;
        for (int n = 0; n < 70; ++n) {
            clockMs += 1000 + std::uniform_int_distribution<int>(0, 60000)(rng);
            const int who = std::uniform_int_distribution<int>(0, devices - 1)(rng);
            step(fleet, rng, story, who, n);
            noteTagTitles(fleet, story);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(SyncFixture::waitIdle());
            releaseGates();
        }

        // The network heals; every device syncs until a whole round changes nothing.
        f->server->clearFaults();
        gated.clear();
        for (auto &d : fleet.devices)
            d->online = true;
        QString before;
        int round = 0;
        for (; round < 10; ++round) {
            before = fleet.snapshot();
            for (auto &d : fleet.devices) {
                clockMs += 5000;
                QVERIFY(fleet.sync(*d));
            }
            if (fleet.snapshot() == before)
                break;
        }
        QVERIFY2(round < 10, "the devices kept changing");
        QVERIFY(SyncAll::isIdle());
        const QString agreement = fleet.agree();
        QVERIFY2(agreement.isEmpty(), qPrintable(agreement));
        const QString titles = fleet.tagTitles();
        QVERIFY2(titles.isEmpty(), qPrintable(titles));
        const QString faults = outcomeFaults(fleet, story);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

QTEST_MAIN(TstSyncRandom)
#include "tst_sync_random.moc"
