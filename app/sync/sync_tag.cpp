#include "sync/sync_tag.h"

#include "db/tag_title.h"
#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/log.h"
#include "utils/sp_keys.h"

#include <limits>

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
    // Row by row. A pulled tag whose title another tag holds here is not dropped: the two
    // become one (see yieldsTo), whichever of them yields.
    static void insertOne(DatabaseProvider &p, const Companion &pulled)
    {
        // A deleted tag holds no title (see tag_title.h).
        const Companion c = pulled.syncState == -1 ? tag_title::released(pulled) : pulled;
        if (c.syncState == 100 && c.title && c.tagIndexId && c.uuid) {
            if (const auto winner = yieldsTo(p, *c.tagIndexId, *c.title, *c.uuid)) {
                // Merged here at once, as a tag renamed elsewhere into a title held here:
                // its links move to the other and its deletion reaches the server. Left to
                // the devices that hold it, it would stay on the server for good once the
                // tag here is renamed before they pull it, and never reach this device.
                Log::d(QStringLiteral("sync Tag: a pulled tag yields to the one here of the same title"));
                p.tagsDao().insertTag(tag_title::released(c));
                for (const Tag &stored : withKey(p, *c.tagIndexId))
                    p.mergeTagInto(stored, *winner);
                return;
            }
        }
        p.tagsDao().insertTag(c);
    }
    static void update(DatabaseProvider &p, const Row &r)
    {
        if (r.syncState != -1) {
            if (const auto winner = yieldsTo(p, r.tagIndexId, r.title, r.uuid)) {
                p.mergeTagInto(r, *winner);
                return;
            }
        }
        p.tagsDao().updateTag(r);
    }
    // Before the tag `key` is stored under `title` (pulled, or renamed by the server's
    // copy): another tag here holds that title, made apart under the same name. The two
    // end as one tag on every device, the same one everywhere: the one the server stored
    // first (the smaller uuid; a tag not uploaded yet, uuid 0, after every uploaded one;
    // then the smaller key). The other one's links move to it and it is deleted, here and
    // on the server. Answers the key of the tag that `key` yields to, or none when the
    // other tags have been merged into `key` and it may be stored.
    static std::optional<QString> yieldsTo(DatabaseProvider &p, const QString &key, const QString &title, qint64 uuid)
    {
        auto order = [](qint64 u) { return u == 0 ? std::numeric_limits<quint64>::max() : quint64(u); };
        for (const Tag &other : p.tagsDao().batchSelectedTagIdFromTitles({title})) {
            if (other.tagIndexId == key)
                continue;
            const bool otherYields = other.syncState == -1 || order(other.uuid) > order(uuid)
                || (order(other.uuid) == order(uuid) && other.tagIndexId > key);
            if (!otherYields)
                return other.tagIndexId;
            p.mergeTagInto(other, key);
        }
        return std::nullopt;
    }
    static void remove(DatabaseProvider &p, const Row &r) { p.tagsDao().deleteTag(r); }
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
