#include "app_database.h"

#include "live_query.h"
#include "utils/app_paths.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <sqlite3.h>

namespace db {

namespace {
AppDatabase::ForcedSyncHook &syncHook()
{
    static AppDatabase::ForcedSyncHook hook;
    return hook;
}

AppDatabase::DamagedFileHook &damagedFileHook()
{
    static AppDatabase::DamagedFileHook hook;
    return hook;
}

// The open found the file damaged; it is set aside and a new one is opened.
class DamagedFileError : public DbError {
public:
    using DbError::DbError;
};

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// A rename that never copies (QFile::rename falls back to a copy) and never replaces a file
// of that name. False with the reason when it failed.
bool renameNoReplace(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace flag: the folder is private to the user.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            errno = EEXIST;
        } else {
            rc = ::rename(source.constData(), target.constData());
        }
    }
    if (rc == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Why an open failed, as the user is told (the log keeps the whole message).
QString shownReason(const DbError &e)
{
    switch (e.code() & 0xff) {
    case 0: // one of the open's own steps: the folder or the file could not be made
        return QStringLiteral("无法创建或打开它");
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘时出错");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开它");
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return QStringLiteral("没有读写它的权限");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("它正被其他程序占用");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("它已损坏");
    default:
        return QStringLiteral("打开它时出错（错误代码 %1）").arg(e.code());
    }
}
} // namespace

void AppDatabase::setForcedSyncHook(ForcedSyncHook hook)
{
    syncHook() = std::move(hook);
}

void AppDatabase::setDamagedFileHook(DamagedFileHook hook)
{
    damagedFileHook() = std::move(hook);
}

AppDatabase::AppDatabase(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{
    m_conn.setDamageHandler([this](const DbError &e) { reportFailure(e); });
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppDatabase::close);
}

AppDatabase::~AppDatabase() = default;

QString AppDatabase::path() const
{
    if (!m_path.isEmpty())
        return m_path;
    const QString dir = AppPaths::dataDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("db.sqlite"));
}

Connection &AppDatabase::connection()
{
    switch (m_state) {
    case State::Open:
    case State::Opening: // statements issued by the forced sync while the rebuild finishes
        return m_conn;
    case State::Failed:
        throw DbError(m_openError);
    case State::NotOpened:
        break;
    }
    m_state = State::Opening;
    try {
        try {
            open();
        } catch (const DbError &e) {
            // Damage met by any statement of the open, its check's or another's: a damaged
            // list of tables fails the first statement that needs it, even a pragma's
            // prepare. A refused file, a full disk or an I/O error is no damage.
            if (!isDamage(e))
                throw;
            Log::d(QStringLiteral("database: the open met a damaged file: ") + e.message());
            setAsideDamaged();
            open();
        }
        m_state = State::Open;
        ++m_opened;
    } catch (const DbError &e) {
        if (std::exchange(m_checkPending, false))
            m_conn.closeWithoutCheckpoint();
        else
            m_conn.close();
        m_state = State::Failed;
        m_openError = e.message();
        const auto *refused = dynamic_cast<const OpenRefusedError *>(&e);
        m_openReason = refused ? refused->reason() : shownReason(e);
        Log::d(QStringLiteral("database: ") + m_openError);
        throw;
    }
    return m_conn;
}

bool AppDatabase::tryOpen()
{
    try {
        connection();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool AppDatabase::tryOpenLeavingCheck()
{
    const QScopedValueRollback<bool> mayWait(m_checkMayWait, true);
    return tryOpen();
}

bool AppDatabase::runPendingCheck()
{
    if (!m_checkPending || m_state != State::Open)
        return true;
    try {
        checkSound();
        m_checkPending = false;
        Log::d(QStringLiteral("database: the check found the file sound"));
        return true;
    } catch (const DamagedFileError &e) {
        Log::d(QStringLiteral("database: ") + e.message());
    }
    // As when a statement meets the damage, but at once: nothing is written to the file
    // before it is aside.
    m_checkPending = false;
    setAsideAndForget();
    return false;
}

Connection &AppDatabase::writeConnection()
{
    connection();
    runPendingCheck();
    return connection();
}

void AppDatabase::open()
{
    // Modes are set only on what is created here: a folder or file that exists belongs to
    // whoever made it and keeps its mode. A file that can't be used is left exactly as it is.
    const QString file = path();
    if (file.isEmpty())
        throw DbError(QStringLiteral("no data directory for the database"));
    const QFileInfo info(file);
    if (!info.dir().exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            throw DbError(QStringLiteral("cannot create the database directory"));
        QFile::setPermissions(info.absolutePath(), kOwnerOnly | QFile::ExeOwner);
    }
    // The log's reason in English, the user's in Chinese.
    const auto refuse = [&file](const QString &reason, const QString &shown) {
        throw OpenRefusedError(QStringLiteral("The database file %1 cannot be used: %2. It was left unchanged.")
                                   .arg(file, reason),
                               shown);
    };
    // A link would put the planner's data into (or take it from) a file elsewhere.
    if (info.isSymLink())
        refuse(QStringLiteral("it is a symbolic link"), QStringLiteral("它是一个符号链接"));
    if (info.isDir())
        refuse(QStringLiteral("it is a folder, not a database"), QStringLiteral("它是一个文件夹，不是数据库"));
    // Read-only is told by the modes, not by a try: the superuser may write anyway.
    const QFileInfo folder(info.absolutePath());
    if (!(folder.permissions() & QFile::WriteOwner))
        refuse(QStringLiteral("its folder is read-only"), QStringLiteral("它所在的文件夹是只读的"));
    if (info.exists()) {
        if (!(info.permissions() & QFile::WriteOwner))
            refuse(QStringLiteral("read-only"), QStringLiteral("它是只读的"));
    } else {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DbError(QStringLiteral("cannot create the database file: ") + f.errorString());
        f.setPermissions(kOwnerOnly);
        f.close();
    }
    m_conn.open(file);
    if (sqlite3_db_readonly(m_conn.handle(), "main") == 1)
        refuse(QStringLiteral("read-only"), QStringLiteral("它是只读的"));

    int stored = 0;
    try {
        Statement st(m_conn.handle(), QStringLiteral("PRAGMA user_version;"));
        if (st.step())
            stored = int(st.columnInt(0));
    } catch (const DbError &e) {
        // No database's header: left as it is. Damage behind a sound header is set aside.
        if ((e.code() & 0xff) == SQLITE_NOTADB)
            refuse(QStringLiteral("not a database"), QStringLiteral("它不是数据库文件"));
        throw;
    }
    if (stored > kSchemaVersion) {
        // A file of a later version of the planner: leave it exactly as it is.
        throw OpenRefusedError(QStringLiteral("The database file %1 has schema version %2, newer than the version "
                                              "%3 this program supports. It was left unchanged; update the program "
                                              "to use it.")
                                   .arg(file)
                                   .arg(stored)
                                   .arg(kSchemaVersion),
                               QStringLiteral("它由更新版本的应用写入（版本 %1），请更新应用后再打开").arg(stored));
    }
    // An open that writes nothing may leave the check for later (tryOpenLeavingCheck); the
    // migration writes, and so does the switch to WAL.
    m_checkPending = m_checkMayWait && stored == kSchemaVersion && journalModeIsWal();
    if (m_checkPending)
        Log::d(QStringLiteral("database: opened; its check waits for the first frame or the first write"));
    else
        checkSound();
    m_conn.exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
    m_conn.exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
    migrate(stored);
}

void AppDatabase::checkSound()
{
    // Every page of the file read once and its structure checked (not the indexes'
    // contents against their tables): a file that opens and reads but fails at a later
    // write is found here, before the screens get it.
    QString found;
    try {
        Statement st(m_conn.handle(), QStringLiteral("PRAGMA quick_check(1);"));
        if (st.step())
            found = st.columnText(0);
    } catch (const DbError &e) {
        if (!isDamage(e))
            throw;
        found = e.message();
    }
    if (found != QLatin1String("ok"))
        throw DamagedFileError(QStringLiteral("the file %1 is damaged: %2").arg(path(), found), SQLITE_CORRUPT);
}

bool AppDatabase::reportFailure(const DbError &e)
{
    if (!isDamage(e))
        return false;
    // The open handles what its own statements meet; a file attached for a copy is not ours.
    if (m_state != State::Open || m_readingOtherFile || m_setAsidePending)
        return true;
    m_setAsidePending = true;
    m_damagedOpen = m_opened;
    Log::d(QStringLiteral("database: a statement met a damaged file: ") + e.message());
    // The failing statement is still on the stack: the file goes aside once it has returned.
    QMetaObject::invokeMethod(this, &AppDatabase::setAsideAfterDamage, Qt::QueuedConnection);
    return true;
}

void AppDatabase::setAsideAfterDamage()
{
    m_setAsidePending = false;
    // Closed meanwhile, or the file was moved aside another way and a new one opened: the
    // next open's check finds any damage.
    if (m_state != State::Open || m_opened != m_damagedOpen)
        return;
    setAsideAndForget();
}

// The next statement opens a new file; when the damaged one could not be moved, it opens
// that again, and its check refuses it with the reason.
void AppDatabase::setAsideAndForget()
{
    try {
        setAsideDamaged();
    } catch (const DbError &e) {
        Log::d(QStringLiteral("database: ") + e.message());
    }
    forgetOpenFile();
}

// No file is open any more: the next use opens one, and every live read reads again.
void AppDatabase::forgetOpenFile()
{
    m_state = State::NotOpened;
    m_openError.clear();
    m_openReason.clear();
    for (const TableInfo *t : allTables())
        noticeTable(t->name());
}

QString AppDatabase::setAsideDamaged()
{
    const QString file = path();
    // Nothing more is written into the damaged file: its log is not written back.
    m_conn.closeWithoutCheckpoint();
    QString target;
    try {
        target = renameAside(file + QStringLiteral(".damaged-")
                                 + Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                             true);
    } catch (const DbError &e) {
        throw OpenRefusedError(QStringLiteral("The database file %1 cannot be used: it is damaged and could not be "
                                              "moved aside (%2).")
                                   .arg(file, e.message()),
                               QStringLiteral("它已损坏，且无法移到一旁"));
    }
    Log::d(QStringLiteral("database: the damaged file %1 was moved to %2").arg(file, target));
    // At once, before the new file is opened: nothing meant for the old file may reach it.
    // The hook also asks for the refill of the new file: the open that makes it does not
    // ask again.
    m_refillAsked = true;
    if (auto &hook = damagedFileHook()) {
        try {
            hook();
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("database: the refill could not be requested: ") + QString::fromUtf8(e.what()));
        }
    }
    QMetaObject::invokeMethod(
        this, [this, file, target] { emit damagedFileSetAside(file, target); }, Qt::QueuedConnection);
    return target;
}

void AppDatabase::close()
{
    emit aboutToClose();
    // Closing the last connection writes the WAL back into the file and removes it, so
    // that db.sqlite alone holds everything.
    if (m_state == State::Open)
        m_state = State::NotOpened;
    if (std::exchange(m_checkPending, false))
        closeUnchecked();
    else
        m_conn.close();
}

// The planner ends before the check of its file has run (at a signal or a quit while it
// starts): only reads reached the file. A file not checked yet gets nothing written, yet
// the end leaves db.sqlite alone, as every end does:
// - an empty log (no crash left one): closing writes nothing into the file and removes the
//   log and its index as at every close; the next start checks the file;
// - a log that a crash left: it is written back once the check has found the file sound; a
//   damaged file is set aside with it, byte for byte, as when the check finds it at any
//   other time;
// - a check that could not run leaves the file and its log as they are.
void AppDatabase::closeUnchecked()
{
    const QFileInfo log(path() + QStringLiteral("-wal"));
    if (!m_conn.isOpen() || !log.exists() || log.size() == 0) {
        m_conn.close();
        return;
    }
    try {
        checkSound();
    } catch (const DamagedFileError &e) {
        Log::d(QStringLiteral("database: ") + e.message());
        setAsideAndForget();
        return;
    } catch (const DbError &e) {
        Log::d(QStringLiteral("database: the check could not run; the file and its log stay as they are: ")
               + e.message());
        m_conn.closeWithoutCheckpoint();
        return;
    }
    m_conn.close();
}

bool AppDatabase::journalModeIsWal()
{
    Statement st(m_conn.handle(), QStringLiteral("PRAGMA journal_mode;"));
    return st.step() && st.columnText(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

bool AppDatabase::hasTables()
{
    Statement st(m_conn.handle(),
                 QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                "ESCAPE '\\' LIMIT 1;"));
    return st.step();
}

void AppDatabase::migrate(int stored)
{
    // The migration's statements go straight to the connection: they notice nothing.
    if (stored == kSchemaVersion)
        return;
    // A file without a version that already holds tables was not made by this planner
    // (or its creation was cut short): it is backed up and rebuilt like an old version.
    if (stored == 0 && !hasTables()) {
        Transaction tx(m_conn);
        for (const TableInfo *t : allTables())
            m_conn.exec(t->createSql());
        m_conn.exec(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
        tx.commit();
        // A file made here (none was there, or an empty one) holds nothing the server sent,
        // whatever the last pull times say: it is refilled like a rebuilt one. The one that
        // replaces a damaged file was already asked for by the damaged-file hook.
        if (!std::exchange(m_refillAsked, false))
            requestForcedSync();
        return;
    }
    backUp(stored);
    {
        Transaction tx(m_conn);
        const auto tables = allTables();
        for (auto it = tables.crbegin(); it != tables.crend(); ++it)
            m_conn.exec((*it)->dropSql());
        for (const TableInfo *t : tables)
            m_conn.exec(t->createSql());
        tx.commit();
    }
    requestForcedSync();
    m_conn.exec(QStringLiteral("PRAGMA user_version = %1;").arg(kSchemaVersion));
}

// Inside the open, once the tables exist: the hook only forgets and schedules, it sends no
// statement to this database.
void AppDatabase::requestForcedSync()
{
    if (auto &hook = syncHook()) {
        try {
            hook();
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("database: the forced sync could not be requested: ") + QString::fromUtf8(e.what()));
        }
    }
}

void AppDatabase::backUp(int stored)
{
    // A copy of the whole file (WAL content included) beside it, before anything is dropped.
    const QString target = backUpTo(path() + QStringLiteral(".v%1.bak").arg(stored));
    Log::d(QStringLiteral("database: version %1 backed up to %2 before the rebuild").arg(stored).arg(target));
}

QString AppDatabase::backUpTo(const QString &base)
{
    QString target = base;
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('.') + QString::number(n);
    {
        // Created readable by the user alone before anything is written to it.
        QFile f(target);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DbError(QStringLiteral("cannot create the backup ") + target);
        f.setPermissions(kOwnerOnly);
        f.close();
    }
    sqlite3 *dest = nullptr;
    int rc = sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(dest, "main", connection().handle(), "main");
        if (b) {
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(dest);
        }
    }
    // The copy stands alone: one file, without a write-ahead log beside it.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    const QString err = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString();
    sqlite3_close_v2(dest);
    if (rc != SQLITE_OK) {
        QFile::remove(target);
        throw DbError(QStringLiteral("cannot back up the database: ") + err, rc);
    }
    return target;
}

QString AppDatabase::moveAside(const QString &base)
{
    if (path().isEmpty())
        throw DbError(QStringLiteral("no data directory for the database"));
    // Closing writes the log back into the file and removes it, when it can.
    close();
    const QString target = renameAside(base, false);
    forgetOpenFile();
    return target;
}

// Renames the closed database file to `base` (or `base`.1, .2, ...), its log with it, and
// its log's shared-memory index when `withShm` (otherwise that is removed: it is rebuilt
// from the log). Returns the name used; throws, leaving the files where they were.
QString AppDatabase::renameAside(const QString &base, bool withShm)
{
    const QString file = path();
    if (file.isEmpty())
        throw DbError(QStringLiteral("no data directory for the database"));
    QString target = base;
    const auto taken = [](const QString &name) {
        for (const QString &n : {name, name + QStringLiteral("-wal"), name + QStringLiteral("-shm")})
            if (QFileInfo::exists(n) || QFileInfo(n).isSymLink())
                return true;
        return false;
    };
    for (int n = 1; taken(target); ++n)
        target = base + QLatin1Char('.') + QString::number(n);
    QStringList suffixes{QStringLiteral("-wal")};
    if (withShm)
        suffixes << QStringLiteral("-shm");
    QStringList moved;
    QString error;
    const auto putBack = [&] {
        QString ignored;
        for (const QString &suffix : std::as_const(moved))
            renameNoReplace(target + suffix, file + suffix, &ignored);
    };
    for (const QString &suffix : std::as_const(suffixes)) {
        if (!QFileInfo::exists(file + suffix))
            continue;
        if (!renameNoReplace(file + suffix, target + suffix, &error)) {
            putBack();
            throw DbError(QStringLiteral("cannot move the database's %1 to %2: %3")
                              .arg(suffix == QLatin1String("-wal") ? QStringLiteral("log") : QStringLiteral("log index"),
                                   target + suffix, error));
        }
        moved << suffix;
    }
    if (!renameNoReplace(file, target, &error)) {
        putBack();
        throw DbError(QStringLiteral("cannot move the database to %1: %2").arg(target, error));
    }
    if (!withShm)
        QFile::remove(file + QStringLiteral("-shm"));
    return target;
}

void AppDatabase::copyRowsFrom(const QString &file, const QList<const TableInfo *> &tables)
{
    Connection &c = writeConnection();
    // The source may be a file set aside for its damage: what it meets is not this file's.
    const QScopedValueRollback<bool> other(m_readingOtherFile, true);
    {
        Statement attach(c.handle(), QStringLiteral("ATTACH DATABASE ?1 AS source;"));
        attach.bindText(1, file);
        attach.step();
    }
    struct Detach {
        Connection &c;
        ~Detach()
        {
            try {
                c.exec(QStringLiteral("DETACH DATABASE source;"));
            } catch (const DbError &e) {
                Log::d(QStringLiteral("database: ") + e.message());
            }
        }
    } detach{c};
    batch([&] {
        for (const TableInfo *t : tables) {
            // Table names are the schema's own, never data.
            Statement copy(c.handle(), QStringLiteral("INSERT INTO main.%1 SELECT * FROM source.%1;").arg(t->name()));
            copy.step();
            noticeTable(t->name());
        }
    });
}

qint64 AppDatabase::insert(const TableInfo &table, const ColumnValues &values, bool orIgnore)
{
    table.validate(values);
    Connection &c = writeConnection();
    Statement &st = c.cached(table.insertSql(values, orIgnore));
    int i = 1;
    for (const auto &[col, v] : values)
        st.bind(i++, v);
    st.step();
    st.reset();
    noticeTable(table.name()); // also when OR IGNORE skipped the row
    return c.lastInsertRowId();
}

bool AppDatabase::replace(const TableInfo &table, const ColumnValues &allColumns)
{
    table.validate(allColumns);
    Connection &c = writeConnection();
    Statement &st = c.cached(table.replaceSql());
    int i = 1;
    for (size_t k = 1; k < allColumns.size(); ++k)
        st.bind(i++, allColumns[k].second);
    st.bind(i, allColumns[0].second);
    st.step();
    st.reset();
    const bool changed = c.changes() > 0;
    if (changed)
        noticeTable(table.name());
    return changed;
}

qint64 AppDatabase::write(const TableInfo &table, const QString &sql, const QList<SqlValue> &binds)
{
    Connection &c = writeConnection();
    Statement &st = c.cached(sql);
    st.bindAll(binds);
    try {
        st.step();
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    const qint64 n = c.changes();
    if (n > 0)
        noticeTable(table.name());
    return n;
}

void AppDatabase::batch(const std::function<void()> &fn)
{
    Connection &c = writeConnection();
    if (m_batchDepth > 0) {
        // Inside a batch: a savepoint of it, so that a failure caught by the caller undoes
        // this part alone.
        Savepoint sp(c);
        ++m_batchDepth;
        const int depth = m_batchDepth;
        struct Depth {
            int &d;
            ~Depth() { --d; }
        } restore{m_batchDepth};
        try {
            fn();
            if (!c.inTransaction())
                throw DbError(QStringLiteral("the transaction ended before its writes were done"));
            sp.release();
        } catch (...) {
            m_afterCommit.removeIf([depth](const AfterCommit &a) { return a.depth >= depth; });
            throw;
        }
        // Its part now belongs to the batch around it.
        for (AfterCommit &a : m_afterCommit)
            a.depth = std::min(a.depth, depth - 1);
        return;
    }
    QSet<QString> noticed;
    QList<AfterCommit> committed;
    {
        Transaction tx(c);
        m_batchDepth = 1;
        m_pendingNotices.clear();
        m_afterCommit.clear();
        try {
            fn();
            // A statement failed inside and SQLite rolled the whole transaction back, while
            // a caller went on: what it wrote since was written alone.
            if (!c.inTransaction())
                throw DbError(QStringLiteral("the transaction ended before its writes were done"));
            tx.commit();
        } catch (...) {
            m_batchDepth = 0;
            m_pendingNotices.clear();
            m_afterCommit.clear();
            throw;
        }
        m_batchDepth = 0;
        noticed = std::exchange(m_pendingNotices, {});
        committed = std::exchange(m_afterCommit, {});
    }
    for (const QString &t : noticed)
        noticeTable(t);
    for (const AfterCommit &a : std::as_const(committed))
        a.fn();
}

void AppDatabase::runAfterCommit(void (*fn)())
{
    if (m_batchDepth == 0) {
        fn();
        return;
    }
    for (AfterCommit &a : m_afterCommit)
        if (a.fn == fn) {
            a.depth = std::min(a.depth, m_batchDepth);
            return;
        }
    m_afterCommit.append({fn, m_batchDepth});
}

void AppDatabase::registerQuery(LiveQueryBase *q)
{
    m_queries.insert(q);
}

void AppDatabase::unregisterQuery(LiveQueryBase *q)
{
    m_queries.remove(q);
}

void AppDatabase::noticeTable(const QString &table)
{
    if (m_batchDepth > 0) {
        m_pendingNotices.insert(table);
        return;
    }
    for (LiveQueryBase *q : std::as_const(m_queries))
        if (q->tables().contains(table))
            q->markDirty();
}

} // namespace db
