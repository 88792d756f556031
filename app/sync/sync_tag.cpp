#include "sync/sync_tag.h"

#include "db/tag_title.h"
#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/log.h"
#include "utils/sp_keys.h"

#include <QSet>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// What the running upload of the tags holds back (see TagTraits::upload).
struct TagUploadHold {
    bool active = false;
    bool all = false;
    QSet<QString> titles;
    QSet<QString> gone; // keys that the server holds no record of, or holds as deleted
    QString first;      // the change that goes up first in full
};

struct TagTraits : SyncTraitsBase<Tag, AddTagEntity, UpdateTagEntity> {
    using Row = Tag;
    using Companion = TagsCompanion;
    using Pull = PullTagEntity;
    using Add = AddTagEntity;
    using Update = UpdateTagEntity;

    static QString noun() { return QStringLiteral("Tag"); }
    static const QString &lastPullKey() { return SpKeys::lastPullTimeTag; }
    static QString key(const Row &r) { return r.tagIndexId; }
    static QString pulledKey(const Pull &r) { return r.tagIndexId(); }

    // Changes go up in the order they were made here (their edit time), so that a title
    // changed away goes before the change that takes it.
    static QList<Row> withState(DatabaseProvider &p, int s)
    {
        QList<Row> rows = p.tagsDao().getAllTagsWithState(s);
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            const bool aFirst = a.tagIndexId == s_hold.first, bFirst = b.tagIndexId == s_hold.first;
            if (aFirst != bFirst)
                return aFirst;
            return a.syncTime != b.syncTime ? a.syncTime < b.syncTime : a.id < b.id;
        });
        return rows;
    }
    static QList<Row> withKey(DatabaseProvider &p, const QString &k) { return p.tagsDao().getAllTagsWithIndexId(k); }
    static QList<Row> matchPulled(DatabaseProvider &p, const Pull &r) { return withKey(p, r.tagIndexId()); }
    static void deleteMatched(DatabaseProvider &p, const Pull &r) { p.tagsDao().deleteTagsWithIndexId(r.tagIndexId()); }
    // Row by row. A pulled tag whose title another tag holds here is stored with its title
    // set aside (see settleTitles): whether the two clash is known only once the whole
    // answer is stored, since the other may be renamed or deleted further on in it.
    static void insertOne(DatabaseProvider &p, const Companion &pulled)
    {
        // A deleted tag holds no title (see tag_title.h).
        const Companion c = pulled.syncState == -1 ? tag_title::released(pulled) : pulled;
        if (c.syncState != -1 && c.title && c.tagIndexId && titleHeldElsewhere(p, *c.tagIndexId, *c.title)) {
            p.tagsDao().insertTag(tag_title::released(c));
            return;
        }
        p.tagsDao().insertTag(c);
    }
    static void update(DatabaseProvider &p, const Row &r)
    {
        if (r.syncState != -1 && !tag_title::isReleased(r) && titleHeldElsewhere(p, r.tagIndexId, r.title)) {
            p.tagsDao().updateTag(tag_title::released(r));
            // Outside a pull (the server's copy in an update answer) the answer is whole at once.
            if (!p.database().connection().inTransaction())
                settle(p);
            return;
        }
        p.tagsDao().updateTag(r);
    }
    // Whether a live tag other than `key` holds `title`. A deleted row of an older version
    // that still holds it gives it up.
    static bool titleHeldElsewhere(DatabaseProvider &p, const QString &key, const QString &title)
    {
        bool held = false;
        for (const Tag &other : p.tagsDao().batchSelectedTagIdFromTitles({title})) {
            if (other.tagIndexId == key)
                continue;
            if (other.syncState == -1)
                p.tagsDao().updateTag(tag_title::released(other));
            else
                held = true;
        }
        return held;
    }
    static bool precedes(const Tag &a, const Tag &b) { return tag_title::precedes(a, b); }
    static QList<Tag> alive(DatabaseProvider &p)
    {
        QList<Tag> out;
        for (int state : {0, 1, 100})
            out += p.tagsDao().getAllTagsWithState(state);
        return out;
    }
    // A live tag that holds `title` and precedes `tag`: the one a tag of that title that was
    // deleted for a clash was merged into (a merge always keeps the tag that precedes).
    static std::optional<Tag> winnerOver(DatabaseProvider &p, const Tag &tag, const QString &title)
    {
        if (title.isEmpty())
            return std::nullopt;
        for (const Tag &other : p.tagsDao().batchSelectedTagIdFromTitles({title}))
            if (other.syncState != -1 && other.tagIndexId != tag.tagIndexId && precedes(other, tag))
                return other;
        return std::nullopt;
    }

    // Tags deleted by the pull under way (with the title they had here).
    static inline QList<Tag> s_pulledDeletions;

    // Over the stored state, once a whole answer is stored. Tags whose title was set aside
    // meet the tags that hold that title now: when one live tag holds it, or several were
    // set aside under it, they were made apart under one name and end as one tag on every
    // device, the one that precedes; the others' links move to it and they are deleted here
    // and on the server. A tag set aside whose title is free by now takes it back.
    // Then the links of a tag that a pulled deletion removed reach the tag of its title that
    // precedes it, when there is one: it yielded to that tag on the device that merged them,
    // and links made or pulled here meanwhile were not there to be moved.
    static void settle(DatabaseProvider &p)
    {
        QList<Tag> setAside;
        for (const Tag &t : alive(p))
            if (tag_title::isReleased(t))
                setAside.append(t);
        std::sort(setAside.begin(), setAside.end(), precedes);
        QSet<QString> titles;
        for (const Tag &t : std::as_const(setAside)) {
            const QString title = tag_title::realTitle(t);
            // In passage: its full change is still on its way.
            if (title.isEmpty() || titles.contains(title))
                continue;
            titles.insert(title);
            QList<Tag> contenders;
            for (const Tag &held : p.tagsDao().batchSelectedTagIdFromTitles({title}))
                if (held.syncState != -1)
                    contenders.append(held);
            for (const Tag &other : std::as_const(setAside))
                if (tag_title::realTitle(other) == title)
                    contenders.append(other);
            std::sort(contenders.begin(), contenders.end(), precedes);
            const Tag &winner = contenders.first();
            if (contenders.size() > 1)
                Log::d(QStringLiteral("sync Tag: tags made apart under one title become one"));
            for (qsizetype i = 1; i < contenders.size(); ++i)
                p.mergeTagInto(contenders[i], winner.tagIndexId);
            if (tag_title::isReleased(winner)) {
                Tag back = tag_title::restoredColor(winner);
                back.title = title;
                p.tagsDao().updateTag(back);
            }
        }
        const QList<Tag> deletions = std::exchange(s_pulledDeletions, {});
        for (const Tag &gone : deletions) {
            if (!withKey(p, gone.tagIndexId).isEmpty())
                continue;
            if (const auto winner = winnerOver(p, gone, tag_title::realTitle(gone)))
                p.moveTagLinks(gone.tagIndexId, winner->tagIndexId);
        }
    }
    // In the pull's transaction, once every record of the answer is in: what a pulled
    // deletion leaves to move is stored with it, or the answer is pulled again.
    static void settleMerged(DatabaseProvider &p)
    {
        try {
            settle(p);
        } catch (const db::InvalidDataError &e) {
            // A write that no retry can store: the answer is kept without it.
            Log::d(QStringLiteral("sync Tag: tag titles not settled: ") + e.message());
        }
    }
    // Set-aside tags that an update answer left (outside a pull) are settled by the next one.
    static void afterMerge(DatabaseProvider &p)
    {
        try {
            settle(p);
        } catch (const db::DbError &e) {
            // What is left set aside is settled by the next pull.
            Log::d(QStringLiteral("sync Tag: tag titles not settled: ") + e.message());
        }
    }
    static void remove(DatabaseProvider &p, const Row &r)
    {
        // A pulled deletion (the pull stores inside one transaction; the delete pass doesn't).
        if (p.database().connection().inTransaction())
            s_pulledDeletions.append(r);
        p.tagsDao().deleteTag(r);
    }
    static void insertTombstone(DatabaseProvider &p, const Row &deleted)
    {
        const Row row = tag_title::released(deleted);
        Companion c;
        KESTU_TAG_FIELDS(KESTU_SYNC_ROW_TO_COMPANION)
        c.id.reset();
        p.tagsDao().insertTag(c);
    }

    static OrderedMap addFields(const Row &r)
    {
        // A deleted tag's add (sent again to learn the server's id) carries its own title.
        return {{"tagIndexId", r.tagIndexId}, {"title", tag_title::realTitle(r)}, {"version", r.version}};
    }
    static OrderedMap updateFields(const Row &r)
    {
        return {{"tagIndexId", r.tagIndexId}, {"title", tag_title::realTitle(r)}, {"trend", r.trend}, {"version", r.version},
                {"syncTime", r.syncTime}, {"uuid", r.uuid}};
    }
    static OrderedMap deleteFields(const Row &r)
    {
        return {{"uuid", r.uuid}, {"tagIndexId", r.tagIndexId}, {"version", r.version}, {"syncTime", r.syncTime}};
    }

    // A tag in passage on the server (see upload) is held aside here with its title unknown:
    // its real title is empty, its colour kept.
    static Tag inPassage(Tag t)
    {
        if (tag_title::isReleased(t) && !t.color.startsWith(tag_title::kMark))
            t.color = tag_title::kMark + t.color + tag_title::kMark;
        return t;
    }
    static Companion fromPulled(const Pull &r)
    {
        Companion c;
        c.tagIndexId = r.tagIndexId();
        c.title = r.title();
        c.trend = r.trend();
        c.syncState = r.syncState();
        c.syncTime = r.syncTime();
        c.uuid = r.uuid();
        c.version = r.version();
        return c;
    }
    static Row mergePulled(const Row &local, const Pull &r)
    {
        Row x = tag_title::restoredColor(local);
        x.tagIndexId = r.tagIndexId();
        x.title = r.title();
        x.trend = r.trend();
        x.version = r.version();
        x.syncTime = r.syncTime();
        x.syncState = 100;
        return inPassage(x);
    }
    static Row serverCopy(const Row &local, const Update &u)
    {
        Row x = tag_title::restoredColor(local);
        x.tagIndexId = u.tagIndexId();
        x.title = u.title();
        x.trend = u.trend();
        x.version = u.version();
        x.syncTime = u.syncTime();
        x.syncState = 100;
        return inPassage(x);
    }
    // The one upload of the tags that every local tag write and every pull starts. The server
    // must never hold two live tags of one title that this device did not hold together, so
    // what frees a title goes before what takes it: the deletions first, then the changes in
    // the order they were made, then the new tags. A deletion that did not go through keeps
    // its title held on the server: a change or new tag of that title waits for the next
    // upload. A change that did not go through may still hold its old title there (which this
    // device no longer knows): every change and new tag after it waits. A refusal because
    // the server holds the tag as deleted (or not at all) holds back nothing: such a tag holds
    // no title there. No answer at all ends the upload there.
    //
    // Changes alone can't always keep that order: a swap of two titles (or a longer ring)
    // has no change that frees before it takes. Of several changes, every one but the last
    // goes up first in passage, under the title no one types (its deletion's stand-in, with
    // a version below its own, so that this device's own copy keeps winning), which frees
    // its old title and takes none; then the last one goes up in full, then the others. A
    // device that pulls a tag in passage holds it aside with its title unknown (no clash,
    // no merge) until its full change comes. When a refusal holds that full change back,
    // the tag takes back on the server the title it held there before the pass (read with
    // one pull of everything before the first change goes in passage): no title in passage
    // outlives the pass that sent it, unless the pass is cut short without an answer. A pass
    // that can't read those titles (the read is refused) sends nothing in passage: its
    // changes wait for the next upload, with what would take a title after them, as after
    // a refused change.
    static inline TagUploadHold s_hold;
    static bool heldBack(const Row &r)
    {
        return s_hold.active && (s_hold.all || s_hold.titles.contains(tag_title::realTitle(r)));
    }
    static void refusedUpload(const Row &r, int code)
    {
        if (code == sync_support::kCodeRecordGone)
            s_hold.gone.insert(r.tagIndexId);
        else if (r.syncState == 1)
            s_hold.all = true;
    }
    // The titles of the live tags that the server holds now, by key (a pull of everything,
    // read and not merged); none when it gives no list.
    static QCoro::Task<std::optional<QHash<QString, QString>>> serverTitles(quint64 session)
    {
        const QString path = QStringLiteral("/sync/pullTag");
        OrderedMap fields;
        fields.append({QStringLiteral("latestTime"), QVariant(qint64(0))});
        auto answer = co_await sync_support::post<QList<Pull>>(path, std::move(fields));
        ensureSession(session);
        if (!answer)
            throw sync_support::NoAnswerError(path);
        if (answer->code != 200 || !answer->data)
            co_return std::nullopt;
        QHash<QString, QString> titles;
        for (const Pull &r : std::as_const(*answer->data))
            if (r.tagIndexId.isSet() && r.title.isSet() && r.syncState.isSet() && r.syncState() == 100)
                titles.insert(r.tagIndexId(), r.title());
        co_return titles;
    }
    static OrderedMap passageFields(const Tag &t, const QString &title)
    {
        return {{"tagIndexId", t.tagIndexId}, {"title", title}, {"trend", t.trend}, {"version", t.version - 1},
                {"syncTime", t.syncTime},     {"uuid", t.uuid}};
    }
    template <class PulledAt> static QCoro::Task<> upload(quint64 session, PulledAt pulledAt)
    {
        struct Scope {
            Scope()
            {
                s_hold = TagUploadHold();
                s_hold.active = true;
            }
            ~Scope() { s_hold = TagUploadHold(); }
        } scope;
        co_await SyncEngine<TagTraits>::remove(session, pulledAt);
        for (const Tag &t : withState(sync_support::provider(), -1))
            if (!s_hold.gone.contains(t.tagIndexId))
                s_hold.titles.insert(tag_title::realTitle(t));
        QList<Tag> changes;
        for (const Tag &t : withState(sync_support::provider(), 1))
            if (!heldBack(t) && t.uuid > 0 && !tag_title::isReleased(t))
                changes.append(t);
        const QString path = QStringLiteral("/sync/updateTag");
        // What the server holds before anything goes in passage: a refusal that holds back
        // the full change of a tag in passage puts its title back.
        std::optional<QHash<QString, QString>> before;
        if (changes.size() > 1) {
            before = co_await serverTitles(session);
            if (!before) {
                Log::d(QStringLiteral("sync Tag: the server's tag titles could not be read; %1 changes wait")
                           .arg(changes.size()));
                s_hold.all = true;
                changes.clear();
            }
        }
        QList<Tag> inPassage;
        for (qsizetype i = 0; i + 1 < changes.size(); ++i) {
            const Tag &t = changes.at(i);
            auto answer = co_await sync_support::post<Update>(path, passageFields(t, tag_title::releasedTitle(t.tagIndexId)));
            ensureSession(session);
            if (!answer)
                throw sync_support::NoAnswerError(path);
            if (answer->code != 200) {
                SyncEngine<TagTraits>::tellRefusal(t, answer->code, answer->message);
                refusedUpload(t, answer->code);
                if (s_hold.all)
                    break;
                continue;
            }
            inPassage.append(t);
        }
        if (changes.size() > 1)
            s_hold.first = changes.last().tagIndexId;
        co_await SyncEngine<TagTraits>::update(session);
        // A tag whose full change a refusal held back (or refused) leaves its passage: it takes
        // back the title it held on the server before this pass, unless a change of this
        // pass took that title meanwhile.
        QSet<QString> taken;
        if (s_hold.all && before && !inPassage.isEmpty()) {
            for (const Tag &c : std::as_const(changes)) {
                const QList<Tag> now = withKey(sync_support::provider(), c.tagIndexId);
                if (now.size() == 1 && now.first().syncState == 100)
                    taken.insert(now.first().title);
            }
        } else {
            inPassage.clear();
        }
        for (const Tag &t : std::as_const(inPassage)) {
            if (!before->contains(t.tagIndexId) || taken.contains(before->value(t.tagIndexId)))
                continue;
            const QList<Tag> now = withKey(sync_support::provider(), t.tagIndexId);
            if (now.size() != 1 || now.first().syncState != 1)
                continue;
            auto answer = co_await sync_support::post<Update>(path, passageFields(t, before->value(t.tagIndexId)));
            ensureSession(session);
            if (!answer)
                throw sync_support::NoAnswerError(path);
            if (answer->code != 200)
                SyncEngine<TagTraits>::tellRefusal(t, answer->code, answer->message);
        }
        co_await SyncEngine<TagTraits>::add(session, pulledAt);
    }

    static void startUpdateTask() { SyncTag::startUpdateTask(); }
    static void startDeleteTask() { SyncTag::startDeleteTask(); }
    static void startPullTask() { SyncTag::startPullTask(); }
};

} // namespace

KESTU_SYNC_FAMILY_IMPL(SyncTag, TagTraits, syncTagQueue)
