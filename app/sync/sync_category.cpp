/*
 * Describes lists to the generic sync engine through a traits struct: which table calls find,
 * insert, update and remove rows, which fields each upload sends, and how a pulled record or an
 * update answer is written into a row. How add and update answers are taken comes unchanged from
 * SyncTraitsBase. These traits go, with SyncCategory and syncCategoryQueue, into
 * KESTU_SYNC_FAMILY_IMPL at the end.
 */
#include "sync/sync_category.h"

#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/sp_keys.h"

namespace {

struct CategoryTraits : SyncTraitsBase<Category, AddCategoryEntity, UpdateCategoryEntity> {
    using Row = Category;
    using Companion = CategoriesCompanion;
    using Pull = PullCategoryEntity;
    using Add = AddCategoryEntity;
    using Update = UpdateCategoryEntity;

    static QString noun() { return QStringLiteral("Category"); }
    static const QString &lastPullKey() { return SpKeys::lastPullTimeCategory; }
    // The engine finds a stored row by this key; zero or several rows under it count as none.
    static QString key(const Row &r) { return r.categoryIndexId; }
    static QString pulledKey(const Pull &r) { return r.categoryIndexId(); }

    static QList<Row> withState(DatabaseProvider &p, int s) { return p.categoriesDao().getAllCategoriesWithState(s); }
    static QList<Row> withKey(DatabaseProvider &p, const QString &k) { return p.categoriesDao().getAllCategoriesWithIndexId(k); }
    // When a pulled record's key matches several rows, the engine deletes them all and inserts the
    // record's own row in their place.
    static QList<Row> matchPulled(DatabaseProvider &p, const Pull &r) { return withKey(p, r.categoryIndexId()); }
    static void deleteMatched(DatabaseProvider &p, const Pull &r) { p.categoriesDao().deleteCategoryWithIndexId(r.categoryIndexId()); }
    static void insertOne(DatabaseProvider &p, const Companion &c) { p.categoriesDao().insertCategory(c); }
    static void update(DatabaseProvider &p, const Row &r) { p.categoriesDao().updateCategory(r); }
    static void remove(DatabaseProvider &p, const Row &r) { p.categoriesDao().deleteCategory(r); }
    static void insertTombstone(DatabaseProvider &p, const Row &row)
    {
        Companion c;
        KESTU_CATEGORY_FIELDS(KESTU_SYNC_ROW_TO_COMPANION)
        c.id.reset();
        p.categoriesDao().insertCategory(c);
    }

    // Sends no uuid or sync time: the add answer hands these back, and takeAdd copies them into
    // the row.
    static OrderedMap addFields(const Row &r)
    {
        return {{"categoryIndexId", r.categoryIndexId}, {"parentIndexId", r.parentIndexId}, {"title", r.title},
                {"version", r.version}};
    }
    // Carries uuid and syncTime so the server can name the record it changes; version lets the two
    // sides' copies be compared.
    static OrderedMap updateFields(const Row &r)
    {
        return {{"categoryIndexId", r.categoryIndexId}, {"parentIndexId", r.parentIndexId}, {"title", r.title},
                {"trend", r.trend}, {"version", r.version}, {"syncTime", r.syncTime}, {"uuid", r.uuid}};
    }
    // The list's key goes under "todoIndexId", as the server expects.
    static OrderedMap deleteFields(const Row &r)
    {
        return {{"uuid", r.uuid}, {"todoIndexId", r.categoryIndexId}, {"version", r.version}, {"syncTime", r.syncTime}};
    }

    static Companion fromPulled(const Pull &r)
    {
        // Keeps the record's own syncState: a record matching several local rows is stored whole,
        // whatever its state.
        Companion c;
        c.categoryIndexId = r.categoryIndexId();
        c.parentIndexId = r.parentIndexId();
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
        // Keeps the local row's other fields; a uuid adopted from the record is set by the engine
        // before this runs. State 100 marks the row as settled.
        Row x = local;
        x.categoryIndexId = r.categoryIndexId();
        x.parentIndexId = r.parentIndexId();
        x.title = r.title();
        x.trend = r.trend();
        x.version = r.version();
        x.syncTime = r.syncTime();
        x.syncState = 100;
        return x;
    }
    static Row serverCopy(const Row &local, const Update &u)
    {
        // Used when an update answer says the server leads: the server's content replaces the
        // local one, and the row counts as settled.
        Row x = local;
        x.categoryIndexId = u.categoryIndexId();
        x.parentIndexId = u.parentIndexId();
        x.title = u.title();
        x.trend = u.trend();
        x.version = u.version();
        x.syncTime = u.syncTime();
        x.syncState = 100;
        return x;
    }
    // The engine calls these to queue follow-up passes, for example a delete pass after it inserts
    // a tombstone.
    static void startUpdateTask() { SyncCategory::startUpdateTask(); }
    static void startDeleteTask() { SyncCategory::startDeleteTask(); }
    static void startPullTask() { SyncCategory::startPullTask(); }
};

} // namespace

KESTU_SYNC_FAMILY_IMPL(SyncCategory, CategoryTraits, syncCategoryQueue)
