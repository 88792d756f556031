/*
 * Defines the row and change-set operations for each table from the FIELDS lists in rows.h, and
 * the two helpers declared outside the macros. The DEFINE macros expand outside namespace db,
 * where rows.h declares the structs and their qHash overloads.
 */
#include "rows.h"

#include "row_impl.h"

namespace db {

void throwMissingColumn(const QString &name)
{
    throw DbError(QStringLiteral("result has no column ") + name);
}

// Skips index 0, the id that toColumns puts first, and every value that isNull reports; for
// example, {(0,7),(1,NULL),(2,2024)} becomes {(2,2024)}.
ColumnValues insertColumnsOf(const ColumnValues &all)
{
    ColumnValues out;
    for (const auto &[i, v] : all)
        if (i != 0 && !isNull(v))
            out.emplace_back(i, v);
    return out;
}

} // namespace db

// Notice, TSemester, TSerial, TSubject and TMember get no change-set type, only the row
// operations.
KESTU_DEFINE_ROW(Todo, KESTU_TODO_FIELDS, ::db::todosTable)
KESTU_DEFINE_COMPANION(TodosCompanion, KESTU_TODO_FIELDS, ::db::todosTable)
KESTU_DEFINE_ROW(Category, KESTU_CATEGORY_FIELDS, ::db::categoriesTable)
KESTU_DEFINE_COMPANION(CategoriesCompanion, KESTU_CATEGORY_FIELDS, ::db::categoriesTable)
KESTU_DEFINE_ROW(Tag, KESTU_TAG_FIELDS, ::db::tagsTable)
KESTU_DEFINE_COMPANION(TagsCompanion, KESTU_TAG_FIELDS, ::db::tagsTable)
KESTU_DEFINE_ROW(TodoTag, KESTU_TODO_TAG_FIELDS, ::db::todoTagsTable)
KESTU_DEFINE_COMPANION(TodoTagsCompanion, KESTU_TODO_TAG_FIELDS, ::db::todoTagsTable)
KESTU_DEFINE_ROW(Velk, KESTU_VELK_FIELDS, ::db::velksTable)
KESTU_DEFINE_COMPANION(VelksCompanion, KESTU_VELK_FIELDS, ::db::velksTable)
KESTU_DEFINE_ROW(Tomato, KESTU_TOMATO_FIELDS, ::db::tomatoesTable)
KESTU_DEFINE_COMPANION(TomatoesCompanion, KESTU_TOMATO_FIELDS, ::db::tomatoesTable)
KESTU_DEFINE_ROW(Notice, KESTU_NOTICE_FIELDS, ::db::noticesTable)
KESTU_DEFINE_ROW(TSemester, KESTU_TSEMESTER_FIELDS, ::db::semesterTable)
KESTU_DEFINE_ROW(TSerial, KESTU_TSERIAL_FIELDS, ::db::serialTable)
KESTU_DEFINE_ROW(TSubject, KESTU_TSUBJECT_FIELDS, ::db::subjectTable)
KESTU_DEFINE_ROW(TMember, KESTU_TMEMBER_FIELDS, ::db::cMemberTable)
