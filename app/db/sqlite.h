#pragma once
// A thin RAII layer over the SQLite C API: one connection, prepared statements with
// bound values of every type, typed column reads and transactions that roll back
// unless committed.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// One value bound to a statement or read from a result: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

inline bool isNull(const SqlValue &v) { return std::holds_alternative<std::monostate>(v); }
QString sqlValueText(const SqlValue &v);

// Any failure of the database: SQLite's own errors, refused writes, failed reads.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, int code = 0)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    int code() const { return m_code; }
    QString message() const { return QString::fromStdString(what()); }

private:
    int m_code;
};

// True for SQLite's codes of a damaged file: "database disk image is malformed" and "file
// is not a database" (extended codes included).
bool isDamageCode(int code);

// A write refused by a table's integrity check before anything was written.
class InvalidDataError : public DbError {
public:
    using DbError::DbError;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds in order from parameter 1.
    void bindAll(const QList<SqlValue> &values);
    void bind(int index, const SqlValue &value); // 1-based
    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindText(int index, const QString &value);

    // Runs one step: true while a row is available.
    bool step();
    void reset(); // also clears the bindings

    int columnCount() const;
    QString columnName(int index) const;
    bool isNull(int index) const;
    bool isInteger(int index) const;
    // True and the value when the column holds an integer.
    bool integerAt(int index, qint64 *value) const;
    qint64 columnInt(int index) const;  // exact integer; text is parsed as decimal, otherwise fails
    QString columnText(int index) const;
    QString columnRequiredText(int index) const; // fails on NULL
    SqlValue columnValue(int index) const;

    // The size of the last result built from this statement. Readers reserve it: a live
    // query's next result mostly has the size of the one before.
    qsizetype resultSizeHint() const { return m_sizeHint; }
    void setResultSizeHint(qsizetype n) { m_sizeHint = n; }

    sqlite3_stmt *handle() const { return m_stmt; }
    QString sql() const { return m_sql; }

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    qsizetype m_sizeHint = 0;
};

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (creating when missing) the file for reading and writing.
    void open(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs statements without parameters (several separated by ";").
    void exec(const QString &sql);
    // A prepared statement from the cache, reset and ready to bind. The reference stays
    // valid until the connection closes; do not hold it across another call of cached().
    Statement &cached(const QString &sql);

    // Called (inside the failing call) when a statement of this connection meets a damaged
    // file; the error is thrown to the statement's caller as well.
    using DamageHandler = std::function<void(const DbError &)>;
    void setDamageHandler(DamageHandler handler) { m_damageHandler = std::move(handler); }
    // Hands the error to the handler of the connection `db` belongs to, when it is damage.
    static void noticeFailure(sqlite3 *db, const DbError &error);

    // Closes without writing the log back into the file: the file and its log stay as they
    // are on disk.
    void closeWithoutCheckpoint();

    qint64 changes() const;
    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    QHash<QString, std::shared_ptr<Statement>> m_cache;
    DamageHandler m_damageHandler;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() ran.
class Transaction {
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_c;
    bool m_done = false;
};

// SAVEPOINT on construction, inside an open transaction; on destruction unless released,
// ROLLBACK TO it: the writes made since are undone and the transaction goes on.
class Savepoint {
public:
    explicit Savepoint(Connection &c);
    ~Savepoint();
    void release();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    Connection &m_c;
    bool m_done = false;
};

} // namespace db
