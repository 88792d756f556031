#include "sync/sync_todo_tags.h"

#include "db/tag_title.h"
#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/sp_keys.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// Links are matched to pulled records by the server's id and, a link without one (never
// uploaded, or its add unanswered), by its key, as every kind is.
struct TodoTagTraits : SyncTraitsBase<TodoTag, AddTodoTagsEntity, UpdateTodoTagsEntity> {
    using Row = TodoTag;
    using Companion = TodoTagsCompanion;
    using Pull = PullTodoTagsEntity;
    using Add = AddTodoTagsEntity;
    using Update = UpdateTodoTagsEntity;

    static QString noun() { return QStringLiteral("TodoTags"); }
    static const QString &lastPullKey() { return SpKeys::lastPullTimeTodoTags; }
    static QString key(const Row &r) { return r.todoTagsIndexId; }
    static QString pulledKey(const Pull &r) { return r.todoTagsIndexId(); }

    static QList<Row> withState(DatabaseProvider &p, int s) { return p.todoTagsDao().getAllTodoTagsWithState(s); }
    static QList<Row> withKey(DatabaseProvider &p, const QString &k)
    {
        return p.todoTagsDao().getAllTodoTagsWithTodoTagsIndexId(k);
    }
    static QList<Row> matchPulled(DatabaseProvider &p, const Pull &r)
    {
        QList<Row> rows;
        if (r.uuid() > 0)
            rows = p.todoTagsDao().getAllTodoTagsWithUuid(r.uuid());
        for (const Row &row : withKey(p, r.todoTagsIndexId()))
            if (row.uuid <= 0)
                rows.append(row);
        return rows;
    }
    static void deleteMatched(DatabaseProvider &p, const Pull &r)
    {
        for (const Row &row : matchPulled(p, r))
            p.todoTagsDao().deleteTodoTag(row);
    }
    static void insertOne(DatabaseProvider &p, const Companion &c) { p.todoTagsDao().insertAllTodoTags({c}); }
    static void update(DatabaseProvider &p, const Row &r) { p.todoTagsDao().updateTodoTags(r); }
    static void remove(DatabaseProvider &p, const Row &r) { p.todoTagsDao().deleteTodoTag(r); }
    static void insertTombstone(DatabaseProvider &p, const Row &row)
    {
        Companion c;
        KESTU_TODO_TAG_FIELDS(KESTU_SYNC_ROW_TO_COMPANION)
        c.id.reset();
        p.todoTagsDao().insertAllTodoTags({c});
    }

    static OrderedMap addFields(const Row &r)
    {
        return {{"todoTagsIndexId", r.todoTagsIndexId}, {"tagIndexId", r.tagIndexId}, {"todoIndexId", r.todoIndexId},
                {"version", r.version}};
    }
    static OrderedMap updateFields(const Row &r)
    {
        return {{"todoTagsIndexId", r.todoTagsIndexId}, {"todoIndexId", r.todoIndexId}, {"tagIndexId", r.tagIndexId},
                {"version", r.version}, {"syncTime", r.syncTime}, {"uuid", r.uuid}};
    }
    static OrderedMap deleteFields(const Row &r)
    {
        return {{"uuid", r.uuid}, {"todoTagsIndexId", r.todoTagsIndexId}, {"version", r.version},
                {"syncTime", r.syncTime}};
    }

    static Companion fromPulled(const Pull &r)
    {
        Companion c;
        c.todoTagsIndexId = r.todoTagsIndexId();
        c.todoIndexId = r.todoIndexId();
        c.tagIndexId = r.tagIndexId();
        c.syncState = r.syncState();
        c.syncTime = r.syncTime();
        c.uuid = r.uuid();
        c.version = r.version();
        return c;
    }
    static Row mergePulled(const Row &local, const Pull &r)
    {
        Row x = local;
        x.todoTagsIndexId = r.todoTagsIndexId();
        x.todoIndexId = r.todoIndexId();
        x.tagIndexId = r.tagIndexId();
        x.version = r.version();
        x.syncTime = r.syncTime();
        x.syncState = 100;
        return x;
    }
    static Row serverCopy(const Row &local, const Update &u)
    {
        Row x = local;
        x.todoTagsIndexId = u.todoTagsIndexId();
        x.todoIndexId = u.todoIndexId();
        x.tagIndexId = u.tagIndexId();
        x.version = u.version();
        x.syncTime = u.syncTime();
        x.syncState = 100;
        return x;
    }
    static void takeAdd(Row &r, const Add &a)
    {
        r.uuid = a.uuid;
        r.syncTime = a.syncTime;
    }
    static void takeUpdate(Row &r, const Update &u) { r.syncTime = u.syncTime(); }
    static void startUpdateTask() { SyncTodoTags::startUpdateTask(); }
    static void startDeleteTask() { SyncTodoTags::startDeleteTask(); }
    static void startPullTask() { SyncTodoTags::startPullTask(); }

    // The alive links whose tag is deleted here (state -1) while a live tag holds that tag's
    // title and precedes it: that tag yielded to the live one, and its links follow it.
    static void followMergedTags(DatabaseProvider &p)
    {
        QSet<QString> seen;
        for (int state : {0, 1, 100}) {
            for (const TodoTag &link : p.todoTagsDao().getAllTodoTagsWithState(state)) {
                if (seen.contains(link.tagIndexId))
                    continue;
                seen.insert(link.tagIndexId);
                const QList<Tag> tags = p.tagsDao().getAllTagsWithIndexId(link.tagIndexId);
                if (tags.size() != 1 || tags.first().syncState != -1)
                    continue;
                const Tag &gone = tags.first();
                const QString title = tag_title::realTitle(gone);
                if (title.isEmpty())
                    continue;
                for (const Tag &other : p.tagsDao().batchSelectedTagIdFromTitles({title}))
                    if (other.syncState != -1 && tag_title::precedes(other, gone)) {
                        p.moveTagLinks(gone.tagIndexId, other.tagIndexId);
                        break;
                    }
            }
        }
    }

    // A task carries a tag once. Two devices that put the same tag on the same task while
    // apart each made a link; after a pull the later one yields, the same one on every
    // device: the one the server stored later (the larger uuid), a link whose uuid isn't
    // known here (not uploaded, or its add unanswered) after every one whose uuid is, then
    // the larger key. It is deleted as any link is (its deletion goes to the server when
    // the server may hold it).
    //
    // Before that, a link that names a tag deleted here for a clash of titles (a tag merged
    // away while the link was on its way) moves to the tag that it yielded to.
    static void afterMerge(DatabaseProvider &p)
    {
        followMergedTags(p);
        QList<TodoTag> alive;
        for (int state : {0, 1, 100})
            alive += p.todoTagsDao().getAllTodoTagsWithState(state);
        auto order = [](qint64 uuid) { return uuid > 0 ? quint64(uuid) : std::numeric_limits<quint64>::max(); };
        std::sort(alive.begin(), alive.end(), [&](const TodoTag &a, const TodoTag &b) {
            return order(a.uuid) != order(b.uuid) ? order(a.uuid) < order(b.uuid)
                                                  : a.todoTagsIndexId < b.todoTagsIndexId;
        });
        QSet<std::pair<QString, QString>> kept;
        for (const TodoTag &link : std::as_const(alive)) {
            const std::pair<QString, QString> pair{link.todoIndexId, link.tagIndexId};
            if (kept.contains(pair))
                p.deleteTodoTags(link);
            else
                kept.insert(pair);
        }
    }
};

} // namespace

KESTU_SYNC_FAMILY_IMPL(SyncTodoTags, TodoTagTraits, syncTodoTagsQueue)
