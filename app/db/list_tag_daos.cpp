/*
 * Reads and writes the list, tag and task-tag link rows, each method one statement or one shared
 * helper of dao_support. The alive reads leave out rows whose sync_state is below 0; the lookups
 * by key, uuid or state do not, and the deletes remove rows outright. Watches register on their
 * one table, so any write to it makes them read again. Batch inserts of lists and links run in one
 * transaction, while tags are inserted one at a time.
 */
#include "list_tag_daos.h"

using namespace db;

// ---- lists

// The alive lists under one parent. The top level (the empty key) also holds every list
// whose parent is gone (another device may delete a list that this one gave a sub-list,
// and such a list must stay reachable; a deletion not yet confirmed counts as gone), and
// one list of every parent loop (two devices may each move a list under the other while
// apart): the loop's list with the smallest key, the same on every device, is read as a
// top-level list, and the others hang under it. `up` pairs each alive list with every key
// met walking up its alive parents; a walk ends where it meets a key again.
static const QString &listsUnderParentSql()
{
    // Built once and kept, so the returned reference stays valid. ?1 is the one bound parent key,
    // used in both places. Example: "a" under "b" and "b" under "a" give up rows (a,b), (a,a),
    // (b,a), (b,b); only "a" has no smaller key on its walk, so it is lifted. Read with '' it
    // returns "a", read with "a" it returns "b", and read with "b" it returns nothing. UNION drops
    // a repeated (start, node) pair, which ends walks that enter a loop their start is not in.
    static const QString sql = QStringLiteral(
        "WITH RECURSIVE up(start, node) AS ("
        "SELECT category_index_id, parent_index_id FROM categories WHERE sync_state > -1 "
        "UNION SELECT up.start, p.parent_index_id FROM up JOIN categories AS p "
        "ON p.category_index_id = up.node AND p.sync_state > -1 WHERE up.node != up.start), "
        "lifted(key) AS (SELECT a.start FROM up AS a WHERE a.node = a.start AND NOT EXISTS "
        "(SELECT 1 FROM up AS b WHERE b.start = a.start AND b.node < a.start)) "
        "SELECT * FROM categories WHERE sync_state > -1 AND ("
        "(parent_index_id = ?1 AND NOT EXISTS (SELECT 1 FROM lifted WHERE key = categories.category_index_id)) "
        "OR (?1 = '' AND (category_index_id IN (SELECT key FROM lifted) OR NOT EXISTS "
        "(SELECT 1 FROM categories AS parent WHERE parent.category_index_id = categories.parent_index_id "
        "AND parent.sync_state > -1))));");
    return sql;
}

Stream<Category> CategoriesDao::watchAllCategories(const QString &parentIndexId)
{
    // The live read is registered on categories alone, so any write to that table runs it again.
    return watchRows<Category>(m_db, listsUnderParentSql(), {parentIndexId});
}

QList<Category> CategoriesDao::getAllCategoriesWithParentIndexId(const QString &parentIndexId)
{
    return m_db.select<Category>(listsUnderParentSql(), {parentIndexId});
}

QList<Category> CategoriesDao::getAllCategoriesWithIndexId(const QString &categoryIndexId)
{
    // No sync_state test: a list marked deleted is found too.
    return m_db.select<Category>(QStringLiteral("SELECT * FROM categories WHERE category_index_id = ?;"),
                                 {categoryIndexId});
}

QList<Category> CategoriesDao::getAllCategoriesWithState(int state)
{
    return m_db.select<Category>(QStringLiteral("SELECT * FROM categories WHERE sync_state = ?;"), {qint64(state)});
}

void CategoriesDao::insertCategory(const CategoriesCompanion &c)
{
    insertOrIgnore(m_db, c);
}

void CategoriesDao::insertAllCategory(const QList<CategoriesCompanion> &list)
{
    // One transaction: a failing insert rolls back the whole list, and the table is noticed once
    // after the commit.
    insertAllOrIgnore(m_db, list);
}

bool CategoriesDao::updateCategory(const Category &row)
{
    // True when a row had that id; the row is written whole.
    return replaceRow(m_db, row);
}

void CategoriesDao::deleteCategory(const Category &row)
{
    // Matches by row id, not by the list's key.
    deleteRow(m_db, row);
}

void CategoriesDao::deleteCategoryWithIndexId(const QString &categoryIndexId)
{
    // Removes every row with that key, whatever its sync state.
    m_db.write(categoriesTable(), QStringLiteral("DELETE FROM categories WHERE category_index_id = ?;"),
               {categoryIndexId});
}

void CategoriesDao::deleteAllCategory()
{
    deleteAll(m_db, categoriesTable());
}

// ---- tags

Stream<Tag> TagsDao::watchAllTags()
{
    return watchRows<Tag>(m_db, QStringLiteral("SELECT * FROM tags WHERE sync_state > -1;"), {});
}

Stream<Tag> TagsDao::watchAllTagsWithSearchText(const QString &text)
{
    // The text is wrapped in % on both sides, so it matches anywhere in the title.
    return watchRows<Tag>(m_db, QStringLiteral("SELECT * FROM tags WHERE sync_state > -1 AND title LIKE ?;"),
                          {QLatin1Char('%') + text + QLatin1Char('%')});
}

QList<Tag> TagsDao::getTagsInKeyText(const QString &text)
{
    // Prefix match only: the title must start with the text.
    return m_db.select<Tag>(QStringLiteral("SELECT * FROM tags WHERE sync_state > -1 AND title LIKE ?;"),
                            {text + QLatin1Char('%')});
}

QList<Tag> TagsDao::getAllTagsWithIndexId(const QString &tagIndexId)
{
    return m_db.select<Tag>(QStringLiteral("SELECT * FROM tags WHERE tag_index_id = ?;"), {tagIndexId});
}

QList<Tag> TagsDao::getAllTagsWithTagIndexId(const QStringList &tagIndexIds)
{
    // An empty list returns at once without a statement; three keys give "IN (?, ?, ?)".
    if (tagIndexIds.isEmpty())
        return {};
    return m_db.select<Tag>(QStringLiteral("SELECT * FROM tags WHERE tag_index_id IN ")
                                + placeholders(tagIndexIds.size()) + QStringLiteral(" AND sync_state > -1;"),
                            toBinds(QList<QString>(tagIndexIds)));
}

QList<Tag> TagsDao::batchSelectedTagIdFromTitles(const QStringList &titles)
{
    if (titles.isEmpty())
        return {};
    // No sync_state test, so deleted tags with those titles are returned too.
    return m_db.select<Tag>(QStringLiteral("SELECT * FROM tags WHERE title IN ") + placeholders(titles.size())
                                + QLatin1Char(';'),
                            toBinds(QList<QString>(titles)));
}

QList<Tag> TagsDao::getAllTagsWithState(int state)
{
    return m_db.select<Tag>(QStringLiteral("SELECT * FROM tags WHERE sync_state = ?;"), {qint64(state)});
}

void TagsDao::insertTag(const TagsCompanion &c)
{
    insertOrIgnore(m_db, c);
}

void TagsDao::insertAllTags(const QList<TagsCompanion> &list)
{
    // Each insert is its own write and notice: a failure leaves the earlier tags stored unless the
    // caller runs this inside a batch.
    for (const auto &c : list)
        insertOrIgnore(m_db, c);
}

bool TagsDao::updateTag(const Tag &row)
{
    return replaceRow(m_db, row);
}

void TagsDao::deleteTag(const Tag &row)
{
    deleteRow(m_db, row);
}

void TagsDao::deleteTagsWithIndexId(const QString &tagIndexId)
{
    m_db.write(tagsTable(), QStringLiteral("DELETE FROM tags WHERE tag_index_id = ?;"), {tagIndexId});
}

void TagsDao::deleteAllTag()
{
    deleteAll(m_db, tagsTable());
}

// ---- task-tag links

QList<TodoTag> TodoTagsDao::getAllTodoTagsWithTodoIndexId(const QString &todoIndexId)
{
    // Only alive links; the lookups by link key, uuid and state below also return deleted ones.
    return m_db.select<TodoTag>(
        QStringLiteral("SELECT * FROM todo_tags WHERE todo_index_id = ? AND sync_state > -1;"), {todoIndexId});
}

QList<TodoTag> TodoTagsDao::getAllTodoTagsWithTagIndexId(const QString &tagIndexId)
{
    return m_db.select<TodoTag>(
        QStringLiteral("SELECT * FROM todo_tags WHERE tag_index_id = ? AND sync_state > -1;"), {tagIndexId});
}

QList<TodoTag> TodoTagsDao::getAllTodoTagsWithTodoTagsIndexId(const QString &todoTagsIndexId)
{
    return m_db.select<TodoTag>(QStringLiteral("SELECT * FROM todo_tags WHERE todo_tags_index_id = ?;"),
                                {todoTagsIndexId});
}

QList<TodoTag> TodoTagsDao::getAllTodoTagsWithUuid(qint64 uuid)
{
    return m_db.select<TodoTag>(QStringLiteral("SELECT * FROM todo_tags WHERE uuid = ?;"), {uuid});
}

QList<TodoTag> TodoTagsDao::getAllTodoTagsWithState(int state)
{
    return m_db.select<TodoTag>(QStringLiteral("SELECT * FROM todo_tags WHERE sync_state = ?;"), {qint64(state)});
}

void TodoTagsDao::batchInsertTodoTags(const QList<TodoTagsCompanion> &list)
{
    insertAllOrIgnore(m_db, list);
}

void TodoTagsDao::insertAllTodoTags(const QList<TodoTagsCompanion> &list)
{
    // Same helper as batchInsertTodoTags: one transaction for the whole list.
    insertAllOrIgnore(m_db, list);
}

bool TodoTagsDao::updateTodoTags(const TodoTag &row)
{
    return replaceRow(m_db, row);
}

void TodoTagsDao::deleteTodoTag(const TodoTag &row)
{
    deleteRow(m_db, row);
}

void TodoTagsDao::deleteTodoTagsWithUuid(qint64 uuid)
{
    // Removes every link with that uuid, whatever its sync state.
    m_db.write(todoTagsTable(), QStringLiteral("DELETE FROM todo_tags WHERE uuid = ?;"), {uuid});
}

void TodoTagsDao::deleteAllTodoTags()
{
    // Removes every row of the table; the count of removed rows is dropped.
    deleteAll(m_db, todoTagsTable());
}
