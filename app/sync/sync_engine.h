#pragma once
// The pull merge and the three upload passes that every synced kind shares. A kind
// describes itself with a traits class (its rows, answer records, paths, field lists and
// data-access calls); the kind's own class decides what runs around them.
//
// Rules kept by every pass:
// - A row is read again right before it is sent: one that is gone, or no longer in the
//   pass's state, is not sent.
// - An answer writes into the row as it is stored now. When its version is still the one
//   sent, only trend, uuid, syncTime and syncState are taken (or the server's copy, when
//   the server leads); a newer version keeps its content, gets state 1 and an update task.
// - A row deleted while its first upload was under way comes back as a tombstone (its
//   key, the answer's uuid, state -1), so that the delete pass tells the server.
// - An add answer without a uuid is a failed upload: the row stays in state 0.
// - An add may overwrite whatever the server holds under its key, so it goes out only
//   where the server can't hold that key yet. Where it may (an add that went out and got
//   no answer: the row keeps the mark kUuidAddUnanswered; a key that every device of the
//   account makes alike: one derived from another record's, a starter list's), a pull
//   matches the key first and the merge by version decides; the passes that the pull runs
//   then send the add (the server has no such key) or the update, or drop a deletion of a
//   key the server never stored. A pass that meets such a row without a pull just before
//   it leaves the row and asks for a pull. A row deleted while its unanswered add was
//   under way comes back as a tombstone with the mark.
// - A starter list's key is made on every device's onboarding, after whatever the server
//   did with it before: a pull of what changed since the last pull time can miss that the
//   server holds it as deleted. Until such a row has met the server's record, only a pull
//   of everything (last pull time 0, deleted records included) settles its key; a pass
//   that meets it after another pull sets the last pull time to 0, so that the next pull
//   is one.
// - An add whose answer did not come within the time-out (mark kUuidAddHeld) may still be
//   stored by the server after any pull: the row's syncTime is set when it is marked, and
//   only a pull sent heldAddWindowMs() after that shows by not finding the key that the
//   add was never stored. Until then the row is not sent again and its tombstone is kept,
//   so that an add stored late is met by the deletion (with the uuid the pull brings) and
//   never brings back what was deleted here.
// - A pulled record that can't be read is skipped and logged; the others are merged and
//   the last pull time moves on. A record whose key is empty, or whose
//   syncTime, version or uuid lies outside what the protocol can mean (negative, beyond
//   JSON's exact integers, a sync time after 2100) is skipped the same way and moves no
//   last pull time. A pull that merged no record leaves the last pull time as it was.
// - Each pulled record is stored whole or not at all: its writes (the rows of its key that
//   it replaces, its own row, what a kind writes around it) go with those of a run of
//   records under one savepoint; when one of them is refused the run is undone and its
//   records go again one at a time, each under a savepoint of its own. A record
//   whose write the database refuses (a full disk, an I/O error) leaves nothing behind,
//   and the last pull time stays below its sync time, so that the next pull asks for it
//   again. Until a pull stores it, its key counts as one the server may hold: the passes
//   that a pull runs settle no key whose record that pull could not store (no add goes
//   over it, no deletion is dropped as never stored). A write that a table's check
//   refuses stores nothing either, but the record can't ever be stored: it is skipped
//   like a record that can't be read.
// - Every pull, a first or forced one too, meets the rows it finds by version; a first
//   or forced pull only leaves out the records of keys unknown here that are not alive.
// - A refused upload leaves its row as it is, and the next pass sends it again; a row
//   refused for one reason (the code) is told once in a session, until a change of it
//   goes through.
// - Every wait is followed by a check of the sync session: an answer that belongs to an
//   ended session writes nothing.
#include "sync/sync_support.h"
#include "utils/clock.h"
#include "utils/generate_util.h"
#include "utils/home_widget_util.h"
#include "utils/log.h"
#include "utils/sp_util.h"

#include <QSet>
#include <algorithm>

// What most kinds share of their traits: an add or update answer hands back the
// server's trend with its uuid and sync time, and nothing happens around an update.
// A kind's traits inherit this and hide what differs.
template <class Row, class Add, class Update> struct SyncTraitsBase {
    static void takeAdd(Row &r, const Add &a)
    {
        r.trend = a.trend;
        r.uuid = a.uuid;
        r.syncTime = a.syncTime;
    }
    static void takeUpdate(Row &r, const Update &u)
    {
        r.syncTime = u.syncTime();
        r.trend = u.trend.valueOr(r.trend);
    }
    static void beforeUpdate(const Row &) {}
    static void afterUpdate(const Update &, bool) {}
};

template <class K> class SyncEngine {
public:
    using Row = typename K::Row;
    using Companion = typename K::Companion;
    using Pull = typename K::Pull;
    using Add = typename K::Add;
    using Update = typename K::Update;

    enum class PullResult { Merged, Refused, NoData };

    // Sends the pull and merges its records. Throws NoAnswerError without an envelope
    // and SessionEndedError when the session ended during the wait.
    static QCoro::Task<PullResult> pullAndMerge(bool force, quint64 session)
    {
        s_pullAsked.reset();
        const qint64 latest = force ? 0 : SpUtil::getData<qint64>(K::lastPullKey(), 0);
        const QString path = QString::fromUtf8("/sync/pull") + K::noun();
        OrderedMap fields;
        fields.append({QString::fromUtf8("latestTime"), QVariant(latest)});
        auto answer = co_await sync_support::post<QList<Pull>>(path, std::move(fields));
        ensureSession(session);
        if (!answer)
            throw sync_support::NoAnswerError(path);
        if (answer->code != 200) {
            sync_support::showRefusal(answer->message);
            co_return PullResult::Refused;
        }
        if (!answer->data)
            co_return PullResult::NoData;
        if (!answer->data->isEmpty())
            merge(*answer->data, latest);
        co_return PullResult::Merged;
    }

    static void merge(const QList<Pull> &records, qint64 latest)
    {
        DatabaseProvider &p = sync_support::provider();
        db::AppDatabase &d = p.database();
        // The answer belongs to the session that was current when it came: the file may be
        // set aside when the merge opens it, and then nothing of the answer is stored.
        const quint64 session = SyncSession::current();
        const auto skipped = [](const QString &why) {
            Log::d(QString::fromUtf8("sync %1: a pulled record was skipped: %2").arg(K::noun(), why));
        };
        // A record that can't be read moves no last pull time: one bad sync time would
        // otherwise hide every later record for good.
        QList<const Pull *> readable;
        readable.reserve(records.size());
        for (const Pull &record : records) {
            if (const QString fault = sync_support::protocolFault(record.syncTime, record.version, record.uuid);
                !fault.isEmpty()) {
                skipped(fault);
                continue;
            }
            readable.append(&record);
        }
        QList<NewRow> batch;
        batch.reserve(readable.size());
        std::vector<char> merged(readable.size(), 0);
        // The smallest sync time of a record whose write was refused: the server sends the
        // records after the last pull time, so that time must stay below it.
        std::optional<qint64> refusedFrom;
        QSet<QString> refusedKeys;
        const auto refused = [&](const Pull &record, const db::DbError &e) {
            // SQLite ends the whole transaction after some I/O errors: nothing is kept then.
            if (!d.connection().inTransaction())
                throw;
            Log::d(QString::fromUtf8("sync %1: a pulled record could not be stored; the next pull asks for it "
                                     "again: %2")
                       .arg(K::noun(), e.message()));
            const qint64 t = record.syncTime.isSet() ? record.syncTime() : latest + 1;
            refusedFrom = std::min(refusedFrom.value_or(t), t);
            refusedKeys.insert(K::pulledKey(record));
        };
        // One transaction: the look-ups of the records and their writes share it, and
        // the live queries run once, after it.
        d.batch([&] {
        ensureSession(session);
        inRuns(
            d, readable.size(),
            [&](qsizetype i) {
                mergeOne(p, *readable[i], latest, batch);
                merged[i] = 1;
            },
            [&](qsizetype from) {
                while (!batch.isEmpty() && batch.last().record >= readable[from])
                    batch.removeLast();
                std::fill(merged.begin() + from, merged.end(), 0);
            },
            [&](qsizetype i) {
                const qsizetype queued = batch.size();
                try {
                    d.batch([&] { mergeOne(p, *readable[i], latest, batch); });
                    merged[i] = 1;
                } catch (const db::InvalidDataError &e) {
                    batch.resize(queued);
                    skipped(e.message());
                } catch (const db::DbError &e) {
                    batch.resize(queued);
                    refused(*readable[i], e);
                } catch (const std::exception &e) {
                    batch.resize(queued);
                    skipped(QString::fromUtf8(e.what()));
                }
            });
        // Insert-or-ignore, each record with the rows of its key that it replaces: a row
        // that the table's check refuses is skipped (the check runs before anything is
        // written).
        const auto store = [&](qsizetype i) {
            const NewRow &n = batch.at(i);
            if (n.replaces)
                K::deleteMatched(p, *n.record);
            K::insertOne(p, n.row);
        };
        inRuns(d, batch.size(), store, [](qsizetype) {}, [&](qsizetype i) {
            try {
                d.batch([&] { store(i); });
            } catch (const db::InvalidDataError &e) {
                Log::d(QString::fromUtf8("sync %1: a pulled record was not stored: %2").arg(K::noun(), e.message()));
            } catch (const db::DbError &e) {
                refused(*batch.at(i).record, e);
            }
        });
        // A kind with a rule across its rows restores it over the whole answer in the same
        // transaction: what it writes is stored with the answer or not at all, and a refused
        // write leaves the answer to be pulled again.
        if constexpr (requires { K::settleMerged(p); })
            K::settleMerged(p);
        });
        ensureSession(session);
        // Every later pull asks for these records again (the last pull time stays below them).
        s_refusedKeys = std::move(refusedKeys);
        HomeWidgetUtil::update();
        qint64 largest = 0;
        bool mergedAny = false;
        for (qsizetype i = 0; i < readable.size(); ++i)
            if (merged[i] && readable[i]->syncTime.isSet()) {
                largest = std::max(largest, readable[i]->syncTime());
                mergedAny = true;
            }
        if (mergedAny)
            SpUtil::saveData(K::lastPullKey(), refusedFrom ? std::min(largest, *refusedFrom - 1) : largest);
    }

    // What a pass is told of the pull that runs it: how many adds of the kind had gone out
    // unanswered when that pull was sent (unansweredAdds()), and when it was sent. None for
    // a pass that no pull runs.
    struct PullMark {
        int unansweredAdds = 0;
        qint64 sentAtMs = 0;
        bool everything = false; // sent with last pull time 0: deleted records come too
    };
    using PulledAt = std::optional<PullMark>;

    // The mark of a pull sent now.
    static PullMark pullMark()
    {
        return {s_unansweredAdds, Clock::currentMSecsSinceEpoch(), SpUtil::getData<qint64>(K::lastPullKey(), 0) == 0};
    }

    // How many adds of the kind went out without an answer since the start. A pull sent
    // when this was n has matched every row of an add sent unanswered before it.
    static int unansweredAdds() { return s_unansweredAdds; }

    // Whether the server may already hold the row's key though no answer told its uuid: a
    // pull must match the key before an add or a deletion of the row can go out.
    static bool needsPullFirst(const Row &r)
    {
        return hasUnansweredAdd(r.uuid) || (r.uuid == 0 && GenerateUtil::isSharedIndexId(K::key(r)));
    }

    static QCoro::Task<> add(quint64 session, PulledAt pulledAt = std::nullopt)
    {
        const QString path = QString::fromUtf8("/sync/add") + K::noun();
        const QList<Row> rows = K::withState(sync_support::provider(), 0);
        for (const Row &listed : rows) {
            DatabaseProvider &p = sync_support::provider();
            const std::optional<Row> sent = stored(p, K::key(listed));
            if (!sent || sent->syncState != 0 || heldBack(*sent))
                continue;
            if (needsPullFirst(*sent) && !pullSettles(pulledAt, *sent)) {
                askForPull(pulledAt, *sent);
                continue;
            }
            const DioManager &dio = DioManager::instance();
            const int sentBefore = dio.sentCount(path);
            const int timedOutBefore = dio.timedOutCount(path);
            auto answer = co_await sync_support::post<Add>(path, K::addFields(*sent));
            ensureSession(session);
            if (!answer) {
                if (dio.sentCount(path) != sentBefore) {
                    ++s_unansweredAdds;
                    markUnanswered(*sent, dio.timedOutCount(path) != timedOutBefore);
                }
                throw sync_support::NoAnswerError(path);
            }
            if (answer->code != 200) {
                tellRefusal(*sent, answer->code, answer->message);
                refusedUpload(*sent, answer->code);
                continue;
            }
            wentThrough(*sent);
            if (!answer->data)
                continue;
            const Add &data = *answer->data;
            if (data.uuid == 0) {
                Log::d(QString::fromUtf8("sync %1: an add answer without a uuid; the row stays new").arg(K::noun()));
                continue;
            }
            DatabaseProvider &q = sync_support::provider();
            std::optional<Row> now = stored(q, K::key(*sent));
            if (!now) {
                // Deleted here while the server was storing it: keep what the delete
                // pass needs to tell the server.
                Row tomb = *sent;
                K::takeAdd(tomb, data);
                tomb.syncState = -1;
                tomb.version = sent->version + 1;
                K::insertTombstone(q, tomb);
                K::startDeleteTask();
                continue;
            }
            Row row = *now;
            K::takeAdd(row, data);
            if (row.version == sent->version && row.syncState == 0) {
                row.syncState = 100;
                K::update(q, row);
            } else if (row.syncState == -1) {
                K::update(q, row);
                K::startDeleteTask();
            } else {
                row.syncState = 1;
                K::update(q, row);
                K::startUpdateTask();
            }
        }
    }

    static QCoro::Task<> update(quint64 session)
    {
        const QString path = QString::fromUtf8("/sync/update") + K::noun();
        const QList<Row> rows = K::withState(sync_support::provider(), 1);
        for (const Row &listed : rows) {
            DatabaseProvider &p = sync_support::provider();
            const std::optional<Row> sent = stored(p, K::key(listed));
            if (!sent || sent->syncState != 1 || heldBack(*sent))
                continue;
            K::beforeUpdate(*sent);
            auto answer = co_await sync_support::post<Update>(path, K::updateFields(*sent));
            ensureSession(session);
            if (!answer)
                throw sync_support::NoAnswerError(path);
            if (answer->code != 200) {
                tellRefusal(*sent, answer->code, answer->message);
                refusedUpload(*sent, answer->code);
                continue;
            }
            wentThrough(*sent);
            if (!answer->data)
                continue;
            const Update &data = *answer->data;
            const bool serverLeads = data.isServerLead() == 1; // a missing field ends the pass
            K::afterUpdate(data, serverLeads);
            DatabaseProvider &q = sync_support::provider();
            std::optional<Row> now = stored(q, K::key(*sent));
            if (!now)
                continue;
            if (now->version == sent->version && now->syncState == 1) {
                if (serverLeads) {
                    K::update(q, K::serverCopy(*now, data));
                } else {
                    Row row = *now;
                    K::takeUpdate(row, data);
                    row.syncState = 100;
                    K::update(q, row);
                }
            } else if (now->syncState == 1) {
                // Edited again during the call: the newer version goes up next.
                K::startUpdateTask();
            }
        }
    }

    static QCoro::Task<> remove(quint64 session, PulledAt pulledAt = std::nullopt)
    {
        const QString path = QString::fromUtf8("/sync/delete") + K::noun();
        const QList<Row> rows = K::withState(sync_support::provider(), -1);
        for (const Row &row : rows) {
            if (needsPullFirst(row)) {
                if (!pullSettles(pulledAt, row)) {
                    askForPull(pulledAt, row);
                    continue;
                }
                // The pull just now did not find its key: the server never stored it, and
                // there is nothing to tell it.
                DatabaseProvider &p = sync_support::provider();
                const std::optional<Row> now = stored(p, K::key(row));
                if (now && now->syncState == -1 && needsPullFirst(*now) && pullSettles(pulledAt, *now))
                    K::remove(p, *now);
                continue;
            }
            auto answer = co_await sync_support::post<Dynamic>(path, K::deleteFields(row));
            ensureSession(session);
            if (!answer)
                throw sync_support::NoAnswerError(path);
            if (answer->code != 200) {
                tellRefusal(row, answer->code, answer->message);
                refusedUpload(row, answer->code);
                continue;
            }
            wentThrough(row);
            K::remove(sync_support::provider(), row);
        }
    }

    // A refusal is told once: a row refused again with the same code, as every later pass
    // sends it again until a pull settles it, says nothing new, also when it was changed
    // again here meanwhile (a newer version). Once a change of it goes through, a refusal
    // is news again.
    static void tellRefusal(const Row &r, int code, const QString &message)
    {
        QSet<int> &codes = s_told[toldKey(r)];
        if (codes.contains(code))
            return;
        codes.insert(code);
        sync_support::showRefusal(message);
    }

private:
    // A kind whose rows hold one another back (a change that would take what another change
    // still waiting frees) names the rows a pass leaves for later, and hears of a refusal.
    static bool heldBack(const Row &r)
    {
        if constexpr (requires { K::heldBack(r); })
            return K::heldBack(r);
        return false;
    }
    static void refusedUpload(const Row &r, int code)
    {
        if constexpr (requires { K::refusedUpload(r, code); })
            K::refusedUpload(r, code);
    }

    // The codes of the refusals told so far, by session and row key (see tellRefusal).
    static inline QHash<QString, QSet<int>> s_told;
    static QString toldKey(const Row &r)
    {
        return QString::fromUtf8("%1 %2").arg(SyncSession::current()).arg(K::key(r));
    }
    // A change of the row went through: what refuses it later is told again.
    static void wentThrough(const Row &r) { s_told.remove(toldKey(r)); }

    // A row that a pulled record makes, stored once every record of the answer was met.
    struct NewRow {
        Companion row;
        const Pull *record;
        bool replaces; // the rows of its key go first
    };

    static inline int s_unansweredAdds = 0;
    // The keys whose records the last merge could not store.
    static inline QSet<QString> s_refusedKeys;
    // The session in which a pass appended a pull that has not started yet.
    static inline std::optional<quint64> s_pullAsked;

    // Whether the pass runs right after a pull that was sent after every unanswered add.
    static bool pulledJustNow(PulledAt pulledAt) { return pulledAt && pulledAt->unansweredAdds == s_unansweredAdds; }

    // Whether the pull that runs the pass, when it did not find the key of `r` (which
    // needsPullFirst), shows that the server does not hold the key and won't store an add
    // of it that went out already: it was sent after every unanswered add of the kind and,
    // for an add held past its time-out, once the server's time to store it was over (from
    // the row's syncTime: when it was marked, or deleted since). The count tells the order
    // of a pull and an add whatever the clock does. A key whose record the pull brought but
    // could not store is settled by no pull until one stores it, and a starter list that
    // never met the server's record only by a pull of everything.
    static bool pullSettles(PulledAt pulledAt, const Row &r)
    {
        if (!pulledJustNow(pulledAt) || s_refusedKeys.contains(K::key(r)))
            return false;
        if (needsPullOfEverything(r) && !pulledAt->everything)
            return false;
        return r.uuid != kUuidAddHeld || pulledAt->sentAtMs - r.syncTime >= sync_support::heldAddWindowMs();
    }

    static bool needsPullOfEverything(const Row &r)
    {
        return r.uuid == 0 && GenerateUtil::isStarterListIndexId(K::key(r));
    }

    // A row waits for a pull to match its key. A pass that no pull runs appends one (once);
    // a pass run by a pull leaves it to the next sync, so that a server that keeps losing
    // answers can't keep the queue busy.
    static void askForPull(PulledAt pulledAt, const Row &r)
    {
        if (needsPullOfEverything(r) && SpUtil::getData<qint64>(K::lastPullKey(), 0) != 0)
            SpUtil::saveData(K::lastPullKey(), qint64(0));
        if (pulledAt || s_pullAsked == SyncSession::current())
            return;
        s_pullAsked = SyncSession::current();
        K::startPullTask();
    }

    // The add of `sent` went out and no answer came back: the server may hold it now, or
    // (`held`: none came within the time-out) store it later still. A held add's mark
    // stays until a pull settles it, and its window starts now.
    static void markUnanswered(const Row &sent, bool held)
    {
        DatabaseProvider &p = sync_support::provider();
        const qint64 nowMs = Clock::currentMSecsSinceEpoch();
        if (std::optional<Row> now = stored(p, K::key(sent))) {
            if (held && (now->uuid == 0 || hasUnansweredAdd(now->uuid))) {
                now->uuid = kUuidAddHeld;
                now->syncTime = nowMs;
                K::update(p, *now);
            } else if (now->uuid == 0) {
                now->uuid = kUuidAddUnanswered;
                K::update(p, *now);
            }
        } else if (K::withKey(p, K::key(sent)).isEmpty()) {
            // Deleted here during the call, and removed as never uploaded: a tombstone
            // keeps the deletion for the server.
            Row tomb = sent;
            tomb.uuid = held ? kUuidAddHeld : kUuidAddUnanswered;
            tomb.syncState = -1;
            tomb.syncTime = nowMs;
            tomb.version = sent.version + 1;
            K::insertTombstone(p, tomb);
        }
    }

    // Runs step(i) for each i below n inside the batch that is open, a run of steps under
    // one savepoint: a pull with nothing refused pays one savepoint, not one per record. A
    // step that throws undoes its whole run; undo(from) then drops what the run kept
    // outside the database, the run's steps up to the one that threw go again one at a
    // time through alone(i) (each whole or not at all, taking its own failure), and a new
    // run starts after it.
    template <class Step, class Undo, class Alone>
    static void inRuns(db::AppDatabase &d, qsizetype n, const Step &step, const Undo &undo, const Alone &alone)
    {
        qsizetype from = 0;
        while (from < n) {
            qsizetype at = from;
            try {
                d.batch([&] {
                    for (; at < n; ++at)
                        step(at);
                });
                return;
            } catch (...) {
                // SQLite ends the whole transaction after some I/O errors: nothing is kept then.
                if (!d.connection().inTransaction())
                    throw;
            }
            undo(from);
            const qsizetype last = std::min(at, n - 1);
            for (qsizetype i = from; i <= last; ++i)
                alone(i);
            from = last + 1;
        }
    }

    static std::optional<Row> stored(DatabaseProvider &p, const QString &key)
    {
        const QList<Row> rows = K::withKey(p, key);
        if (rows.size() != 1)
            return std::nullopt;
        return rows.first();
    }

    static void mergeOne(DatabaseProvider &p, const Pull &record, qint64 latest, QList<NewRow> &batch)
    {
        // An empty key names no record: as a "no parent" it would stand for every row.
        if (K::pulledKey(record).isEmpty())
            throw std::runtime_error("an empty key");
        const qint64 state = record.syncState();
        const QList<Row> rows = K::matchPulled(p, record);
        if (rows.isEmpty() && state == 100) {
            batch.append({K::fromPulled(record), &record, false});
        } else if (rows.isEmpty() && latest == 0) {
            // A first or forced pull doesn't store what is gone on the server and unknown here.
        } else if (rows.size() == 1) {
            Row row = rows.first();
            // A row without a uuid whose add reached the server (its answer was lost), or
            // whose key another device made and sent, takes the record's: without it no
            // change or deletion of the row could ever name the record.
            const bool adopts = row.uuid <= 0 && record.uuid.isSet() && record.uuid() > 0;
            if (adopts)
                row.uuid = record.uuid();
            const qint64 version = record.version();
            bool wins = version > row.version || (version == row.version && record.syncTime() > row.syncTime);
            // The server refuses every change of a record it holds as deleted, so a
            // deletion always wins: a local copy could never go up again.
            if (state == -1)
                wins = true;
            if (wins && state == 100) {
                K::update(p, K::mergePulled(row, record));
                HomeWidgetUtil::update();
            } else if (wins && state == -1) {
                K::remove(p, row);
                HomeWidgetUtil::update();
            } else if (adopts) {
                // The server holds it: a row still new here goes up as a change of it.
                if (row.syncState == 0)
                    row.syncState = 1;
                K::update(p, row);
            }
        } else {
            // The rows of the key go with the insert of the record's own row.
            batch.append({K::fromPulled(record), &record, true});
        }
    }
};
