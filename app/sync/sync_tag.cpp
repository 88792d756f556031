#include "sync/sync_tag.h"

#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/sp_keys.h"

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

    static QList<Row> withState(DatabaseProvider &p, int s) { return p.tagsDao().getAllTagsWithState(s); }
    static QList<Row> withKey(DatabaseProvider &p, const QString &k) { return p.tagsDao().getAllTagsWithIndexId(k); }
    static QList<Row> matchPulled(DatabaseProvider &p, const Pull &r) { return withKey(p, r.tagIndexId()); }
    static void deleteMatched(DatabaseProvider &p, const Pull &r) { p.tagsDao().deleteTagsWithIndexId(r.tagIndexId()); }
    // Row by row: a title held here under another key skips the record.
    static void insertOne(DatabaseProvider &p, const Companion &c) { p.tagsDao().insertTag(c); }
    static void update(DatabaseProvider &p, const Row &r) { p.tagsDao().updateTag(r); }
    static void remove(DatabaseProvider &p, const Row &r) { p.tagsDao().deleteTag(r); }
    static void insertTombstone(DatabaseProvider &p, const Row &row)
    {
        Companion c;
        KESTU_TAG_FIELDS(KESTU_SYNC_ROW_TO_COMPANION)
        c.id.reset();
        p.tagsDao().insertTag(c);
    }

    static OrderedMap addFields(const Row &r)
    {
        return {{"tagIndexId", r.tagIndexId}, {"title", r.title}, {"version", r.version}};
    }
    static OrderedMap updateFields(const Row &r)
    {
        return {{"tagIndexId", r.tagIndexId}, {"title", r.title}, {"trend", r.trend}, {"version", r.version},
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
        Row x = local;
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
        Row x = local;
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
};

} // namespace

KESTU_SYNC_FAMILY_IMPL(SyncTag, TagTraits, syncTagQueue)
