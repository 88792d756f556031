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

    static QList<Row> withState(DatabaseProvider &p, int s) { return p.tagsDao().getAllTagsWithState(s); }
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
            if (titles.contains(title))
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
        return x;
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
        return x;
    }
    static void startUpdateTask() { SyncTag::startUpdateTask(); }
    static void startDeleteTask() { SyncTag::startDeleteTask(); }
    static void startPullTask() { SyncTag::startPullTask(); }
};

} // namespace

KESTU_SYNC_FAMILY_IMPL(SyncTag, TagTraits, syncTagQueue)
