#pragma once
// The one local database: the file db.sqlite in the private data folder, opened at the
// first statement, created or migrated to schema version 50, and the table-level change
// notices that make live queries run again.
#include "sqlite.h"
#include "table_info.h"
#include "row_support.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace db {

class LiveQueryBase;

// The file exists but can't be used (a folder, not a database, read-only, a later
// version); nothing was changed on disk. reason() says why in a few words, as the user is
// told (in Chinese); the message says it for the log.
class OpenRefusedError : public DbError {
public:
    OpenRefusedError(const QString &message, QString reason) : DbError(message), m_reason(std::move(reason)) {}
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

class AppDatabase : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 50;

    // The forced full sync that refills the tables after a rebuild (the sync's
    // doAllWork with force set). Called once, inside the open, after the tables were created
    // again, or created in a file that the open made anew (none was there, or an empty one
    // was), except in the file that replaces a damaged one (the damaged-file hook asked).
    using ForcedSyncHook = std::function<void()>;
    static void setForcedSyncHook(ForcedSyncHook hook);
    // What follows when a damaged file was set aside: the sync under way ends, every last
    // pull time is forgotten and a forced full sync refills the new file. Called at once,
    // once the file was moved and before the new one is opened (maybe inside the statement
    // that met the damage at the open): it only ends and schedules.
    using DamagedFileHook = std::function<void()>;
    static void setDamagedFileHook(DamagedFileHook hook);

    // path empty: "db.sqlite" in AppPaths::dataDir(). Nothing touches the file until the
    // first statement.
    explicit AppDatabase(QString path = {}, QObject *parent = nullptr);
    ~AppDatabase() override;

    QString path() const;
    bool isOpen() const { return m_state == State::Open; }
    static QList<const TableInfo *> tables() { return allTables(); }

    // The connection, opened (and migrated) on first use. Throws when the open failed.
    Connection &connection();

    // Runs a read and hands the bound statement to reader.
    template <class R> R readWith(const QString &sql, const QList<SqlValue> &binds,
                                  const std::function<R(Statement &, const ColumnIndex &)> &reader)
    {
        Statement &st = connection().cached(sql);
        struct Reset {
            Statement &s;
            ~Reset() { s.reset(); }
        } guard{st};
        st.bindAll(binds);
        ColumnIndex index(st);
        return reader(st, index);
    }

    // Every row of a plain read of one table.
    template <class Row> QList<Row> select(const QString &sql, const QList<SqlValue> &binds = {})
    {
        return readWith<QList<Row>>(sql, binds, [](Statement &st, const ColumnIndex &index) {
            QList<Row> out;
            std::vector<int> pos;
            bool first = true;
            while (st.step()) {
                if (first) {
                    pos = Row::columnPositions(index);
                    first = false;
                }
                out.append(Row::read(st, pos));
            }
            return out;
        });
    }

    // Writes. Each checks, runs, and notices the table for the live queries.
    qint64 insert(const TableInfo &table, const ColumnValues &values, bool orIgnore); // last row id
    bool replace(const TableInfo &table, const ColumnValues &allColumns);            // a row had that id
    // UPDATE or DELETE given as SQL; noticed when a row changed. Returns the changed rows.
    qint64 write(const TableInfo &table, const QString &sql, const QList<SqlValue> &binds = {});

    // Runs fn inside one transaction; the tables it wrote are noticed once, after the commit.
    // An exception rolls everything back and is passed on. Inside another batch it runs in
    // a savepoint: an exception undoes its own writes and is passed on to the outer one.
    void batch(const std::function<void()> &fn);
    // Runs `fn` once what is being written is stored: at once outside a batch, otherwise when
    // the outermost batch has committed (after its notices), whoever opened it. Dropped when
    // that batch, or the savepoint of the batch running now, is undone. While `fn` waits, a
    // second call with it adds nothing.
    void runAfterCommit(void (*fn)());

    // Live queries register while they have listeners.
    void registerQuery(LiveQueryBase *q);
    void unregisterQuery(LiveQueryBase *q);
    void noticeTable(const QString &table);

    // Why the file could not be opened (empty when it opened or was not tried yet).
    QString openError() const { return m_openError; }
    // Why the file could not be opened, in a few words as the user is told (fixed Chinese:
    // "它是只读的", "磁盘空间不足", ...); empty when it opened or was not tried yet.
    QString openReason() const { return m_openReason; }
    // Opens the file now when that was not tried yet; false when it could not be opened.
    bool tryOpen();
    // As tryOpen, but an open that writes nothing to the file (one of this schema version,
    // already in WAL mode) leaves its check (a read of every page) pending, so that the first
    // screen need not wait for it. A pending check runs at runPendingCheck() and, at the
    // latest, before the first write: a damaged file is still found, and set aside, before
    // anything is written to it. Until then only reads reach the file, and closing it
    // writes nothing into it before the check (see close()).
    bool tryOpenLeavingCheck();
    bool checkPending() const { return m_checkPending; }
    // Runs the check the open left pending (nothing when none is). False when it found the
    // file damaged: the file was set aside at once (the next statement opens a new one; the
    // damaged-file hook and damagedFileSetAside follow from the event loop).
    bool runPendingCheck();

    // Copies the whole database with SQLite's backup API to `base` (or `base`.1, .2, ...
    // when that exists), created 0600. Returns the name used; throws when it failed.
    QString backUpTo(const QString &base);

    // Closes the connection and renames the database file to `base` (or `base`.1, .2, ...
    // when that exists), its write-ahead log with it when closing left one. The next
    // statement creates a new, empty database at the old path, and every live query reads
    // again. Returns the name used; throws, leaving the file where it was, when it could
    // not be moved.
    QString moveAside(const QString &base);
    // Copies every row of `tables` from the database file `file` (of this schema) into
    // this one, in one transaction. Throws when that failed; nothing is copied then.
    void copyRowsFrom(const QString &file, const QList<const TableInfo *> &tables);

    // Closes the connection (done when the application quits), writing the log back into
    // the file: db.sqlite alone is left. A file whose check is pending gets its log written
    // back only when the log is empty (nothing to write) or the check, run now, finds it
    // sound; a damaged one is set aside. The next statement opens the file again.
    // aboutToClose() is emitted first.
    void close();

    // A damaged file: met by any statement of the open, its check included (before any
    // screen reads it; where the open left its check pending, when that runs, before any
    // write), or met later by any statement ("database disk image is malformed", "file is
    // not a database"; a file whose header is no database's is refused by the open). The
    // file is moved, as it is on disk and with its log, to
    // "<path>.damaged-<yyyyMMdd-HHmmss>" (.1, .2, ... when taken); the next statement
    // creates a new, empty database, every live query reads again, the damaged-file hook
    // has run before that, and damagedFileSetAside is emitted from the event loop. When it
    // can't be moved, the open fails (refused) with the reason.
    static bool isDamage(const DbError &e) { return isDamageCode(e.code()); }
    // Takes the failure of a statement: true when it is damage, and then the file is set
    // aside once the caller has returned to the event loop. Statements of this database
    // report their damage themselves; a caller's failure path may hand its error here too.
    bool reportFailure(const DbError &e);

signals:
    // The connection is about to close (the planner ends): the last writes of the screens
    // go in here.
    void aboutToClose();
    // The damaged file `file` now lies at `movedTo`; the planner goes on with a new file.
    void damagedFileSetAside(const QString &file, const QString &movedTo);

private:
    enum class State { NotOpened, Opening, Open, Failed };
    void open();
    void checkSound();
    void closeUnchecked();
    Connection &writeConnection();
    void forgetOpenFile();
    void setAsideAndForget();
    QString setAsideDamaged();
    void setAsideAfterDamage();
    QString renameAside(const QString &base, bool withShm);
    void migrate(int stored);
    void requestForcedSync();
    void backUp(int stored);
    bool hasTables();
    bool journalModeIsWal();

    QString m_path;
    State m_state = State::NotOpened;
    QString m_openError;
    QString m_openReason;
    Connection m_conn;
    QSet<LiveQueryBase *> m_queries;
    int m_batchDepth = 0;
    QSet<QString> m_pendingNotices;
    // What waits for the outermost commit, with the shallowest batch depth that asked for it:
    // undoing a savepoint at depth d drops what was asked for at d or deeper.
    struct AfterCommit {
        void (*fn)();
        int depth;
    };
    QList<AfterCommit> m_afterCommit;
    bool m_setAsidePending = false;
    quint64 m_opened = 0;          // opens so far: the file a damage report was about
    quint64 m_damagedOpen = 0;
    bool m_readingOtherFile = false; // another file is attached: its damage is not ours
    bool m_checkMayWait = false;     // the open under way may leave its check pending
    bool m_checkPending = false;     // the open file has not been checked yet
    bool m_refillAsked = false;      // the damaged-file hook asked for the next file's refill
};

} // namespace db
