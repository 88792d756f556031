/*
 * Codec<T> specialisations give each column type four conversions: read from a statement, the
 * value to bind, text and JSON. readField, hashField and companionText dispatch on them, and the
 * std::optional specialisation wraps the plain codec with NULL handling. ColumnIndex is built once
 * per result and looked up by name when row classes compute positions. Only qint64, QString, bool,
 * QDateTime and their optionals have codecs, so a FIELDS entry of any other type does not compile.
 * The macros at the end declare the row and change-set aggregates whose operations row_impl.h
 * defines.
 */
#pragma once
// Conversions shared by the row classes and change sets: reading a field from a
// result row, the value bound for it, its text, JSON and hash.
#include "sqlite.h"
#include "table_info.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>
#include <vector>

namespace db {

// Column positions of one result set by result column name ("title", "todos.title").
class ColumnIndex {
public:
    // When two result columns share a name, as two tables' id columns in a join without aliases,
    // QHash::insert keeps only the last position.
    explicit ColumnIndex(const Statement &stmt)
    {
        for (int i = 0; i < stmt.columnCount(); ++i)
            m_index.insert(stmt.columnName(i), i);
    }
    // Returns -1 for a name the result lacks; readField turns that into a DbError.
    int indexOf(const QString &name) const { return m_index.value(name, -1); }

private:
    QHash<QString, int> m_index;
};

// One row of a result, with the positions of its columns.
struct RowSource {
    // Holds references only, so a RowSource must not outlive the statement and index it was built
    // from.
    const Statement &stmt;
    const ColumnIndex &index;
};

// Defined in rows.cpp; throws a DbError that names the missing column.
[[noreturn]] void throwMissingColumn(const QString &name);

template <class T> struct Codec;

template <> struct Codec<qint64> {
    static qint64 read(const Statement &s, int i) { return s.columnInt(i); }
    static SqlValue write(qint64 v) { return v; }
    static QString text(qint64 v) { return QString::number(v); }
    static QJsonValue json(qint64 v) { return QJsonValue(v); }
};

template <> struct Codec<QString> {
    // Non-optional text columns read with columnRequiredText; optional ones are checked for NULL
    // by Codec<std::optional> before they reach here.
    static QString read(const Statement &s, int i) { return s.columnRequiredText(i); }
    static SqlValue write(const QString &v) { return v; }
    static QString text(const QString &v) { return v; }
    static QJsonValue json(const QString &v) { return v; }
};

template <> struct Codec<bool> {
    // Any non-zero integer reads as true; writes store only 1 or 0.
    static bool read(const Statement &s, int i) { return s.columnInt(i) != 0; }
    static SqlValue write(bool v) { return qint64(v ? 1 : 0); }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QJsonValue json(bool v) { return v; }
};

// Date-times are stored as whole seconds since the epoch and read back in local time.
template <> struct Codec<QDateTime> {
    static QDateTime read(const Statement &s, int i) { return QDateTime::fromSecsSinceEpoch(s.columnInt(i)); }
    // The millisecond division truncates toward zero, so sub-second parts are lost: 1500 ms stores
    // 1, and -1500 ms stores -1, not -2.
    static SqlValue write(const QDateTime &v) { return qint64(v.toMSecsSinceEpoch() / 1000); }
    static QString text(const QDateTime &v) { return v.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
    // JSON keeps milliseconds while the column keeps seconds, so a value built in memory and the
    // same value read back can give different JSON.
    static QJsonValue json(const QDateTime &v) { return QJsonValue(v.toMSecsSinceEpoch()); }
};

// NULL reads as nullopt without calling the inner read; an absent value binds a default SqlValue,
// prints "null" and becomes a null QJsonValue.
template <class V> struct Codec<std::optional<V>> {
    static std::optional<V> read(const Statement &s, int i)
    {
        if (s.isNull(i))
            return std::nullopt;
        return Codec<V>::read(s, i);
    }
    static SqlValue write(const std::optional<V> &v) { return v ? Codec<V>::write(*v) : SqlValue{}; }
    static QString text(const std::optional<V> &v) { return v ? Codec<V>::text(*v) : QStringLiteral("null"); }
    static QJsonValue json(const std::optional<V> &v) { return v ? Codec<V>::json(*v) : QJsonValue(); }
};

// column is used only for the error text, when i is the -1 that ColumnIndex gives for a missing
// name.
template <class T> T readField(const Statement &s, int i, const char *column)
{
    if (i < 0)
        throwMissingColumn(QString::fromLatin1(column));
    return Codec<T>::read(s, i);
}

// Maps a field type to its Patch member type. An optional field keeps one optional layer instead
// of nesting, so a set patch member always means "assign this value".
template <class T> struct PatchOf {
    using type = std::optional<T>;
};
template <class V> struct PatchOf<std::optional<V>> {
    using type = std::optional<V>;
};

// Plain values fold into the seed through qHashMulti.
template <class T> size_t hashField(const T &v, size_t seed)
{
    return qHashMulti(seed, v);
}
// The presence flag is mixed in first, so nullopt and a present value hash apart even when that
// value is a default such as 0.
template <class V> size_t hashField(const std::optional<V> &v, size_t seed)
{
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}

// The text of a change-set field: "Value(x)" when present, "Value.absent()" when absent.
template <class T> QString companionText(const std::optional<T> &v)
{
    return v ? QStringLiteral("Value(") + Codec<T>::text(*v) + QLatin1Char(')') : QStringLiteral("Value.absent()");
}

} // namespace db

// Row classes: an aggregate with one member per column, in column order, plus the
// shared operations. FIELDS(X) lists X(type, name, column) for every column.
#define KESTU_ROW_MEMBER(type, name, column) type name{};
#define KESTU_ROW_PATCH_MEMBER(T, name, column) typename ::db::PatchOf<T>::type name{};
// Every change-set member wraps the column type in std::optional, so a default-built change set
// has all fields absent and its toColumns is empty.
#define KESTU_COMPANION_MEMBER(type, name, column) std::optional<type> name{};

// Members come in FIELDS order, which is also the order used by the defaulted operator== and by
// brace initialisation. Patch mirrors them with optional members, so copyWith can name only the
// fields it changes.
#define KESTU_DECLARE_ROW(Row, FIELDS)                                                                               \
    struct Row {                                                                                                     \
        FIELDS(KESTU_ROW_MEMBER)                                                                                     \
        /* The fields to change in copyWith; id is never changed. */                                                 \
        struct Patch {                                                                                               \
            FIELDS(KESTU_ROW_PATCH_MEMBER)                                                                           \
        };                                                                                                           \
        Row copyWith(const Patch &patch) const;                                                                      \
        Row copyWith() const { return *this; }                                                                       \
        static Row fromData(const ::db::RowSource &row, const QString &prefix = {});                                 \
        static std::vector<int> columnPositions(const ::db::ColumnIndex &index, const QString &prefix = {});        \
        static Row read(const ::db::Statement &stmt, const std::vector<int> &positions);                            \
        /* Every column, id included: what a whole-row replace writes. */                                            \
        ::db::ColumnValues toColumns() const;                                                                        \
        QJsonObject toJson() const;                                                                                  \
        QString toString() const;                                                                                    \
        bool operator==(const Row &) const = default;                                                               \
        static const ::db::TableInfo &table();                                                                       \
    };                                                                                                               \
    size_t qHash(const Row &row, size_t seed = 0);

// Has no Patch type: a change set is merged with another change set through copyWith(overrides).
#define KESTU_DECLARE_COMPANION(Companion, FIELDS)                                                                   \
    struct Companion {                                                                                               \
        FIELDS(KESTU_COMPANION_MEMBER)                                                                               \
        /* The present fields only, in column order. */                                                             \
        ::db::ColumnValues toColumns() const;                                                                        \
        /* Each field present in overrides replaces this one's; id is kept. */                                      \
        Companion copyWith(const Companion &overrides) const;                                                        \
        QString toString() const;                                                                                    \
        bool operator==(const Companion &) const = default;                                                         \
        static const ::db::TableInfo &table();                                                                       \
    };                                                                                                               \
    size_t qHash(const Companion &c, size_t seed = 0);
