/*
 * Wraps the SQLite C API. Statements are prepared when constructed, and each failure throws a
 * DbError. Each failure path also passes through Connection::noticeFailure, which finds the owning
 * Connection in a process-wide handle map (filled by open(), emptied by close()) and calls its
 * damage handler for damaged-file codes. Text is bound as UTF-8 after lone surrogates are
 * replaced, and column reads fetch one sqlite3_value per call. Connection caches prepared
 * statements by SQL text and resets them on reuse, while Transaction and Savepoint begin in their
 * constructors and roll back in their destructors unless committed or released.
 */
#include "sqlite.h"

#include <sqlite3.h>

namespace db {

// Renders a value for display: NULL as the word "null", numbers through QString::number, text
// unchanged and blobs as lowercase hex.
QString sqlValueText(const SqlValue &v)
{
    return std::visit(
        [](const auto &x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return QStringLiteral("null");
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, double>)
                return QString::number(x);
            else if constexpr (std::is_same_v<T, QString>)
                return x;
            else
                return QString::fromLatin1(x.toHex());
        },
        v);
}

bool isDamageCode(int code)
{
    // Extended result codes, turned on in open(), keep the primary code in the low byte:
    // SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, which is SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace {
// The open connections by handle: statements know only their handle. One thread.
QHash<sqlite3 *, Connection *> &openConnections()
{
    // A function-local static, built on first use.
    static QHash<sqlite3 *, Connection *> connections;
    return connections;
}
} // namespace

void Connection::noticeFailure(sqlite3 *db, const DbError &error)
{
    // Only damage codes reach a handler, and a null handle has nothing to look up.
    if (!db || !isDamageCode(error.code()))
        return;
    // value() yields nullptr for a handle not in the map, such as one whose connection has already
    // closed.
    Connection *c = openConnections().value(db);
    if (c && c->m_damageHandler)
        c->m_damageHandler(error);
}

static QString errorText(sqlite3 *db, int rc)
{
    // The connection's message is more specific than the generic text for the code, which is the
    // only text available without a handle.
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

Statement::Statement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    // The byte length is passed, so SQLite does not scan for a terminator. With a null tail
    // pointer, only the first statement in sql is compiled. The persistent flag suits statements
    // kept in Connection's cache.
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The SQL text goes into the message so the failing statement can be identified.
        const DbError error(errorText(db, rc) + QStringLiteral(" (while preparing: ") + sql + QLatin1Char(')'), rc);
        Connection::noticeFailure(db, error);
        throw error;
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

// The moved-from statement keeps no handle, so its destructor finalizes nothing.
Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_sql(std::move(other.m_sql))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Without this guard, a self-move would finalize the handle and then take it back.
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

void Statement::fail(int rc) const
{
    // Reads the connection's latest message, so it must run before anything else on the connection
    // overwrites it.
    const DbError error(errorText(m_db, rc), rc);
    Connection::noticeFailure(m_db, error);
    throw error;
}

// The text with each unpaired surrogate replaced by U+FFFD (Qt's encoder would write "?").
static QString withoutLoneSurrogates(const QString &text)
{
    // out stays null until the first lone surrogate, so text without one is returned without
    // copying its data.
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        const bool paired = c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        if (paired) {
            ++i;
            continue;
        }
        if (out.isNull())
            out = text;
        // The replacement is one unit, so indices in out still match those in text.
        out[i] = QChar::ReplacementCharacter;
    }
    return out.isNull() ? text : out;
}

// Text goes in as UTF-8, which is what the file holds and what the reads decode: each
// unpaired surrogate becomes one U+FFFD and everything after it stays. SQLite's own UTF-16
// conversion would merge it with the next unit and lose text.
static int bindUtf8(sqlite3_stmt *st, int index, const QString &text)
{
    const QByteArray utf8 = withoutLoneSurrogates(text).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which it must, since utf8 is destroyed on
    // return.
    return sqlite3_bind_text64(st, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

void Statement::bindAll(const QList<SqlValue> &values)
{
    // Parameters are 1-based, so values[0] goes to ?1.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
}

void Statement::bind(int index, const SqlValue &value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value))
        rc = sqlite3_bind_null(m_stmt, index);
    else if (auto *i = std::get_if<qint64>(&value))
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    else if (auto *d = std::get_if<double>(&value))
        rc = sqlite3_bind_double(m_stmt, index, *d);
    else if (auto *s = std::get_if<QString>(&value))
        rc = bindUtf8(m_stmt, index, *s);
    else if (auto *b = std::get_if<QByteArray>(&value))
        rc = sqlite3_bind_blob64(m_stmt, index, b->constData(), sqlite3_uint64(b->size()), SQLITE_TRANSIENT);
    // Each of the five alternatives sets rc above.
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindNull(int index)
{
    if (int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindInt(int index, qint64 value)
{
    if (int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindText(int index, const QString &value)
{
    if (int rc = bindUtf8(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before the throw, so it can run again.
    sqlite3_reset(m_stmt);
    // fail() is [[noreturn]], so no return is needed after it.
    fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // A plain reset keeps the old bindings, and clearing them sets every parameter back to NULL.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
}

// The column reads below take the row's value once (one call into SQLite, one lock of the
// connection) and read it with the sqlite3_value functions, which take no lock. The value
// is only used here, on the connection's own thread, before the next step.
static sqlite3_value *columnAt(sqlite3_stmt *st, int index)
{
    // The value is valid only until the next step, reset or finalize of this statement.
    return sqlite3_column_value(st, index);
}

static QString valueText(sqlite3_value *v)
{
    // UTF-8 is what the file holds; Qt's decoder is faster than a conversion inside SQLite.
    const unsigned char *p = sqlite3_value_text(v);
    // SQLite returns a null pointer for SQL NULL, which becomes a null QString. Empty text gives
    // an empty, non-null one. The length is read after the text, so it counts the UTF-8 form.
    if (!p)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(p), sqlite3_value_bytes(v));
}

bool Statement::isNull(int index) const
{
    return sqlite3_value_type(columnAt(m_stmt, index)) == SQLITE_NULL;
}

bool Statement::isInteger(int index) const
{
    return sqlite3_value_type(columnAt(m_stmt, index)) == SQLITE_INTEGER;
}

bool Statement::integerAt(int index, qint64 *value) const
{
    sqlite3_value *v = columnAt(m_stmt, index);
    // No conversion is done: a real or numeric text gives false and leaves *value untouched.
    if (sqlite3_value_type(v) != SQLITE_INTEGER)
        return false;
    *value = sqlite3_value_int64(v);
    return true;
}

qint64 Statement::columnInt(int index) const
{
    sqlite3_value *v = columnAt(m_stmt, index);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return sqlite3_value_int64(v);
    case SQLITE_NULL:
        throw DbError(QStringLiteral("column %1 is NULL").arg(columnName(index)));
    default: {
        bool ok = false;
        // Base 10, so "42" gives 42, while "3.5" and "0x10" both throw.
        const qint64 n = valueText(v).toLongLong(&ok, 10);
        if (!ok)
            throw DbError(QStringLiteral("column %1 does not hold an integer").arg(columnName(index)));
        return n;
    }
    }
}

QString Statement::columnText(int index) const
{
    // NULL gives a null QString, and numbers come back in SQLite's text form.
    return valueText(columnAt(m_stmt, index));
}

QString Statement::columnRequiredText(int index) const
{
    sqlite3_value *v = columnAt(m_stmt, index);
    // The type is checked before valueText, because reading text may convert the value.
    if (sqlite3_value_type(v) == SQLITE_NULL)
        throw DbError(QStringLiteral("column %1 is NULL").arg(columnName(index)));
    return valueText(v);
}

SqlValue Statement::columnValue(int index) const
{
    sqlite3_value *v = columnAt(m_stmt, index);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        return qint64(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_BLOB: {
        const void *p = sqlite3_value_blob(v);
        // A zero-length blob gives a null pointer and becomes an empty QByteArray.
        return QByteArray(static_cast<const char *>(p), sqlite3_value_bytes(v));
    }
    default:
        // Remaining case: SQLITE_TEXT.
        return valueText(v);
    }
}

Connection::~Connection()
{
    // close() empties the cache, so cached statements are finalized before the handle is closed.
    close();
}

void Connection::open(const QString &path)
{
    // Opening again drops the current handle and its cache first.
    close();
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = errorText(m_db, rc);
        // SQLite usually allocates a handle even when opening fails, so it is closed here after
        // its message has been read.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(msg, rc);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Registering the handle lets statements that hold only the handle reach this connection's
    // damage handler.
    openConnections().insert(m_db, this);
}

void Connection::close()
{
    m_cache.clear();
    if (m_db) {
        openConnections().remove(m_db);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::closeWithoutCheckpoint()
{
    // The option must be set before the close it applies to.
    if (m_db)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    close();
}

void Connection::exec(const QString &sql)
{
    char *err = nullptr;
    // sqlite3_exec runs each statement in turn and stops at the first error, leaving earlier ones
    // applied.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : errorText(m_db, rc);
        sqlite3_free(err);
        const DbError error(msg, rc);
        noticeFailure(m_db, error);
        throw error;
    }
}

Statement &Connection::cached(const QString &sql)
{
    // Keyed by exact text, so texts that differ only in whitespace get separate statements. A
    // failed prepare throws before anything is inserted.
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        it = m_cache.insert(sql, std::make_shared<Statement>(m_db, sql));
    else
        (*it)->reset();
    return **it;
}

qint64 Connection::changes() const
{
    // Rows changed by the latest INSERT, UPDATE or DELETE on this connection.
    return sqlite3_changes64(m_db);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Connection::inTransaction() const
{
    // Autocommit is off only inside an open transaction, and the result is false when the
    // connection is closed.
    return m_db && !sqlite3_get_autocommit(m_db);
}

Transaction::Transaction(Connection &c) : m_c(c)
{
    // If BEGIN throws here, for example when a transaction is already open, no destructor runs and
    // no rollback is attempted.
    m_c.exec(QStringLiteral("BEGIN TRANSACTION;"));
}

Transaction::~Transaction()
{
    // Skipped if SQLite has already ended the transaction. Exceptions are swallowed because the
    // destructor may run during unwinding.
    if (!m_done && m_c.inTransaction()) {
        try {
            m_c.exec(QStringLiteral("ROLLBACK TRANSACTION;"));
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    m_c.exec(QStringLiteral("COMMIT TRANSACTION;"));
    // Set only after COMMIT succeeds, so a failed commit still rolls back on destruction.
    m_done = true;
}

Savepoint::Savepoint(Connection &c) : m_c(c)
{
    // Every Savepoint uses the same name, and ROLLBACK TO and RELEASE act on the newest one, so
    // nested savepoints must end in reverse order.
    m_c.exec(QStringLiteral("SAVEPOINT nested;"));
}

Savepoint::~Savepoint()
{
    // A failure that ended the whole transaction (SQLite rolls back by itself after some
    // I/O errors) leaves no savepoint to go back to.
    if (!m_done && m_c.inTransaction()) {
        try {
            // ROLLBACK TO leaves the savepoint on the stack, so RELEASE is needed to remove it.
            m_c.exec(QStringLiteral("ROLLBACK TO SAVEPOINT nested; RELEASE SAVEPOINT nested;"));
        } catch (...) {
        }
    }
}

void Savepoint::release()
{
    m_c.exec(QStringLiteral("RELEASE SAVEPOINT nested;"));
    // Set only after RELEASE succeeds, like commit().
    m_done = true;
}

} // namespace db
