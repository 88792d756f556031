/*
 * Implements the Velk kind of the sync family by filling VelkTraits with the pieces the family
 * code asks for. These are the DAO calls by state and by key, the fields of the add, update and
 * delete requests, and the building of local rows from pulled or returned server entities. Start
 * dates are written as local text and read back through the JSON converter. After a merge,
 * afterMerge removes duplicate entries that share a task and a period. The task starters forward
 * to SyncVelk, so the family code queues them on syncVelkQueue.
 */
#include "sync/sync_velk.h"

#include "generated/json/json_convert.h"
#include "network/model/sync_entities.h"
#include "sync/sync_family.h"
#include "utils/sp_keys.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// The start of a Velk period travels as local "yyyy-MM-dd HH:mm:ss".
QString startDateText(const QDateTime &d)
{
    // The text carries no zone offset, so the same instant is written differently on machines in
    // different zones.
    return d.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseStartDate(const QString &text)
{
    // Throws rather than let an invalid date reach a row; the message names the kind only, not the
    // text received.
    const auto parsed = jsonConvert().asT<QDateTime>(QJsonValue(text));
    if (!parsed || !parsed->isValid())
        throw std::runtime_error("a Velk start date that is not a date");
    return *parsed;
}

struct VelkTraits : SyncTraitsBase<Velk, AddVelkEntity, UpdateVelkEntity> {
    using Row = Velk;
    using Companion = VelksCompanion;
    using Pull = PullVelkEntity;
    using Add = AddVelkEntity;
    using Update = UpdateVelkEntity;

    static QString noun() { return QStringLiteral("Velk"); }
    static const QString &lastPullKey() { return SpKeys::lastPullTimeVelk; }
    static QString key(const Row &r) { return r.velkIndexId; }
    static QString pulledKey(const Pull &r) { return r.velkIndexId(); }

    // The state is passed through as given; afterMerge below uses it with 0, 1 and 100.
    static QList<Row> withState(DatabaseProvider &p, int s) { return p.velksDao().getAllVelksWithState(s); }
    static QList<Row> withKey(DatabaseProvider &p, const QString &k) { return p.velksDao().getAllVelksWithIndexId(k); }
    static QList<Row> matchPulled(DatabaseProvider &p, const Pull &r) { return withKey(p, r.velkIndexId()); }
    static void deleteMatched(DatabaseProvider &p, const Pull &r) { p.velksDao().deleteVelkWithIndexId(r.velkIndexId()); }
    static void insertOne(DatabaseProvider &p, const Companion &c) { p.velksDao().insertVelk(c); }
    static void update(DatabaseProvider &p, const Row &r) { p.velksDao().updateVelk(r); }
    static void remove(DatabaseProvider &p, const Row &r) { p.velksDao().deleteVelk(r); }
    static void insertTombstone(DatabaseProvider &p, const Row &row)
    {
        Companion c;
        KESTU_VELK_FIELDS(KESTU_SYNC_ROW_TO_COMPANION)
        c.id.reset();
        p.velksDao().insertVelk(c);
    }

    // An add sends no uuid, syncTime or trend, while an update sends all three; the keys go out in
    // the order written here.
    static OrderedMap addFields(const Row &r)
    {
        return {{"velkIndexId", r.velkIndexId}, {"todoIndexId", r.todoIndexId}, {"velkType", r.velkType},
                {"startDate", startDateText(r.startDate)}, {"version", r.version}};
    }
    static OrderedMap updateFields(const Row &r)
    {
        return {{"velkIndexId", r.velkIndexId}, {"todoIndexId", r.todoIndexId},
                {"startDate", startDateText(r.startDate)}, {"velkType", r.velkType}, {"trend", r.trend},
                {"version", r.version}, {"syncTime", r.syncTime}, {"uuid", r.uuid}};
    }
    static OrderedMap deleteFields(const Row &r)
    {
        // A delete names the entry by both uuid and key, together with the version and syncTime it
        // was last known by.
        return {{"uuid", r.uuid}, {"velkIndexId", r.velkIndexId}, {"version", r.version}, {"syncTime", r.syncTime}};
    }

    // A row that exists only on the server is taken over whole, including the server's syncState
    // and uuid.
    static Companion fromPulled(const Pull &r)
    {
        Companion c;
        c.velkIndexId = r.velkIndexId();
        c.todoIndexId = r.todoIndexId();
        c.velkType = r.velkType();
        c.startDate = parseStartDate(r.startDate());
        c.trend = r.trend();
        c.syncState = r.syncState();
        c.syncTime = r.syncTime();
        c.uuid = r.uuid();
        c.version = r.version();
        return c;
    }
    // Starts from the local row, so fields not copied here, such as the local id and uuid, keep
    // their local values; syncState 100 marks the row as matching the server.
    static Row mergePulled(const Row &local, const Pull &r)
    {
        Row x = local;
        x.velkIndexId = r.velkIndexId();
        x.todoIndexId = r.todoIndexId();
        x.velkType = r.velkType();
        x.startDate = parseStartDate(r.startDate());
        x.trend = r.trend();
        x.version = r.version();
        x.syncTime = r.syncTime();
        x.syncState = 100;
        return x;
    }
    // Same as mergePulled but from the entity the server returned for an update, so the local row
    // takes the server's version and syncTime.
    static Row serverCopy(const Row &local, const Update &u)
    {
        Row x = local;
        x.velkIndexId = u.velkIndexId();
        x.todoIndexId = u.todoIndexId();
        x.velkType = u.velkType();
        x.startDate = parseStartDate(u.startDate());
        x.trend = u.trend();
        x.version = u.version();
        x.syncTime = u.syncTime();
        x.syncState = 100;
        return x;
    }
    static void startUpdateTask() { SyncVelk::startUpdateTask(); }
    static void startDeleteTask() { SyncVelk::startDeleteTask(); }
    static void startPullTask() { SyncVelk::startPullTask(); }

    // The board holds a task once per period. Two devices that put the same task on the
    // same period while apart each made an entry; after a pull the later one yields, the
    // same one on every device: the one the server stored later (the larger uuid), an
    // entry not uploaded yet (uuid 0) after every uploaded one, then the larger key. It is
    // deleted as the board deletes (its deletion goes to the server when it had reached it).
    static void afterMerge(DatabaseProvider &p)
    {
        QList<Velk> alive;
        // Only rows in states 0, 1 and 100 take part; rows in any other state are neither kept nor
        // used to make another row yield.
        for (int state : {0, 1, 100})
            alive += p.velksDao().getAllVelksWithState(state);
        auto earlier = [](const Velk &a, const Velk &b) {
            // Mapping uuid 0 to the largest value sorts entries not yet uploaded after every
            // uploaded one, e.g. uuids 5, 0, 9 sort as 5, 9, 0.
            const quint64 ua = a.uuid == 0 ? std::numeric_limits<quint64>::max() : quint64(a.uuid);
            const quint64 ub = b.uuid == 0 ? std::numeric_limits<quint64>::max() : quint64(b.uuid);
            // Equal uuids, which in practice means two un-uploaded entries, fall back to the key,
            // so every device reaches the same order.
            return ua != ub ? ua < ub : a.velkIndexId < b.velkIndexId;
        };
        std::sort(alive.begin(), alive.end(), earlier);
        QSet<QString> kept;
        for (const Velk &v : std::as_const(alive)) {
            // The period key joins type, start in epoch seconds and task, e.g. type 1, start 3600,
            // task "t7" gives "1 3600 t7".
            const QString period =
                QStringLiteral("%1 %2 ").arg(v.velkType).arg(v.startDate.toSecsSinceEpoch()) + v.todoIndexId;
            // The first entry of a period after the sort is kept; each later one in the same
            // period is deleted. With uuids 5, 9 and 0, the entry with 5 stays.
            if (kept.contains(period))
                p.deleteVelk(v);
            else
                kept.insert(period);
        }
    }
};

} // namespace

KESTU_SYNC_FAMILY_IMPL(SyncVelk, VelkTraits, syncVelkQueue)
