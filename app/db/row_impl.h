/*
 * Each helper macro here is handed to a table's FIELDS list, which expands it once per column in
 * list order; the DEFINE macros string these expansions into the function bodies. Reading takes
 * two steps: columnPositions maps result column names, with an optional prefix, to positions, and
 * read then pulls each field from its position, so one position list can serve every row of a
 * result. The counters named i depend on that single order: a field's place in FIELDS is both its
 * index into positions and the column index paired with its value on write.
 */
#pragma once
// Definitions of the operations declared by KESTU_DECLARE_ROW / KESTU_DECLARE_COMPANION.
#include "row_support.h"

// A name the result lacks gives -1 from indexOf and is stored as it is; the error comes later,
// from readField, when that field is read.
#define KESTU_ROW_POS(type, name, column) pos.push_back(index.indexOf(prefix + QLatin1String(column)));
// positions must come from columnPositions of the same Row type, because i walks them in the same
// FIELDS order that built them.
#define KESTU_ROW_READ(type, name, column) r.name = ::db::readField<type>(stmt, positions[i++], column);
// The index paired with each value is the field's place in FIELDS, with id at 0; insertColumnsOf
// in rows.cpp relies on this to drop id.
#define KESTU_ROW_COL(type, name, column) out.emplace_back(i++, ::db::Codec<type>::write(name));
// JSON keys are the C++ member names, not the column names, and values come from Codec, so a
// QDateTime field goes out as epoch milliseconds.
#define KESTU_ROW_JSON(type, name, column) o.insert(QLatin1String(#name), ::db::Codec<type>::json(name));
// Labels are member names too, so a Tag prints like Tag(id: 3, tagIndexId: …, title: …), with
// parts joined by a comma and a space.
#define KESTU_ROW_TEXT(type, name, column) parts << QLatin1String(#name ": ") + ::db::Codec<type>::text(name);
// Patch members are optional, so only the ones that are set replace the row's value. For a field
// that is already optional, PatchOf keeps a single optional layer, so a patch can set such a field
// but cannot clear it back to nullopt.
#define KESTU_ROW_APPLY(type, name, column) if (patch.name) r.name = *patch.name;
// Each field is folded into the seed left by the previous one, so the same values in another order
// would hash differently.
#define KESTU_ROW_HASH(type, name, column) seed = ::db::hashField(row.name, seed);
// Expands to +1 per field, so "0 FIELDS(KESTU_ROW_COUNT)" becomes 0+1+1+…, the field count; Tag's
// nine fields give 9, which sizes the reserve calls.
#define KESTU_ROW_COUNT(type, name, column) +1

// table() forwards to the TABLE function. fromData computes positions for a single row, so a loop
// over many rows can instead call columnPositions once and read for each row. copyWith writes id
// back after applying the patch, because Patch has an id member too; a patch with id set still
// leaves the copy's id unchanged.
#define KESTU_DEFINE_ROW(Row, FIELDS, TABLE)                                                                         \
    const ::db::TableInfo &Row::table() { return TABLE(); }                                                          \
    std::vector<int> Row::columnPositions(const ::db::ColumnIndex &index, const QString &prefix)                    \
    {                                                                                                                \
        std::vector<int> pos;                                                                                        \
        pos.reserve(0 FIELDS(KESTU_ROW_COUNT));                                                                      \
        FIELDS(KESTU_ROW_POS)                                                                                        \
        return pos;                                                                                                  \
    }                                                                                                                \
    Row Row::read(const ::db::Statement &stmt, const std::vector<int> &positions)                                   \
    {                                                                                                                \
        Row r;                                                                                                       \
        size_t i = 0;                                                                                                \
        FIELDS(KESTU_ROW_READ)                                                                                       \
        return r;                                                                                                    \
    }                                                                                                                \
    Row Row::fromData(const ::db::RowSource &row, const QString &prefix)                                            \
    {                                                                                                                \
        return read(row.stmt, columnPositions(row.index, prefix));                                                   \
    }                                                                                                                \
    ::db::ColumnValues Row::toColumns() const                                                                        \
    {                                                                                                                \
        ::db::ColumnValues out;                                                                                      \
        out.reserve(0 FIELDS(KESTU_ROW_COUNT));                                                                      \
        int i = 0;                                                                                                   \
        FIELDS(KESTU_ROW_COL)                                                                                        \
        return out;                                                                                                  \
    }                                                                                                                \
    QJsonObject Row::toJson() const                                                                                  \
    {                                                                                                                \
        QJsonObject o;                                                                                               \
        FIELDS(KESTU_ROW_JSON)                                                                                       \
        return o;                                                                                                    \
    }                                                                                                                \
    QString Row::toString() const                                                                                    \
    {                                                                                                                \
        QStringList parts;                                                                                           \
        FIELDS(KESTU_ROW_TEXT)                                                                                       \
        return QLatin1String(#Row "(") + parts.join(QLatin1String(", ")) + QLatin1Char(')');                        \
    }                                                                                                                \
    Row Row::copyWith(const Patch &patch) const                                                                      \
    {                                                                                                                \
        Row r = *this;                                                                                               \
        FIELDS(KESTU_ROW_APPLY)                                                                                      \
        r.id = id;                                                                                                   \
        return r;                                                                                                    \
    }                                                                                                                \
    size_t qHash(const Row &row, size_t seed)                                                                        \
    {                                                                                                                \
        FIELDS(KESTU_ROW_HASH)                                                                                       \
        return seed;                                                                                                 \
    }

// i advances for absent fields as well, so each present value keeps its true column index. For
// example, a TagsCompanion with only title and color set yields (2, title) and (3, color).
#define KESTU_COMP_COL(type, name, column)                                                                           \
    if (name)                                                                                                        \
        out.emplace_back(i, ::db::Codec<type>::write(*name));                                                        \
    ++i;
// overrides.name is itself an optional: a present override replaces the field and an absent one
// leaves it, so overrides can never make a present field absent.
#define KESTU_COMP_APPLY(type, name, column) if (overrides.name) c.name = overrides.name;
// Absent fields print as Value.absent(), so the text shows which fields a change set carries, not
// just their values.
#define KESTU_COMP_TEXT(type, name, column) parts << QLatin1String(#name ": ") + ::db::companionText(name);
// Every change-set field is a std::optional, so each one hashes through the optional overload of
// hashField, with its presence flag mixed in.
#define KESTU_COMP_HASH(type, name, column) seed = ::db::hashField(c.name, seed);

// The change-set counterpart of KESTU_DEFINE_ROW, over the same FIELDS and TABLE. Its copyWith
// also writes id back after the overrides, so an id present in overrides is dropped.
#define KESTU_DEFINE_COMPANION(Companion, FIELDS, TABLE)                                                             \
    const ::db::TableInfo &Companion::table() { return TABLE(); }                                                    \
    ::db::ColumnValues Companion::toColumns() const                                                                  \
    {                                                                                                                \
        ::db::ColumnValues out;                                                                                      \
        int i = 0;                                                                                                   \
        FIELDS(KESTU_COMP_COL)                                                                                       \
        return out;                                                                                                  \
    }                                                                                                                \
    Companion Companion::copyWith(const Companion &overrides) const                                                  \
    {                                                                                                                \
        Companion c = *this;                                                                                         \
        FIELDS(KESTU_COMP_APPLY)                                                                                     \
        c.id = id;                                                                                                   \
        return c;                                                                                                    \
    }                                                                                                                \
    QString Companion::toString() const                                                                              \
    {                                                                                                                \
        QStringList parts;                                                                                           \
        FIELDS(KESTU_COMP_TEXT)                                                                                      \
        return QLatin1String(#Companion "(") + parts.join(QLatin1String(", ")) + QLatin1Char(')');                  \
    }                                                                                                                \
    size_t qHash(const Companion &c, size_t seed)                                                                    \
    {                                                                                                                \
        FIELDS(KESTU_COMP_HASH)                                                                                      \
        return seed;                                                                                                 \
    }
