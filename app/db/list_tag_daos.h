/*
 * Declares the data-access classes for task lists (categories), tags and task-tag links. Each one
 * keeps a reference to one AppDatabase and only reads and writes through it. Reads return value
 * lists, except the watch methods, which return a db::Stream: a shared live query that delivers
 * its result through the event loop, and again after each write to a table it reads. Inserts take
 * change sets, while update and delete take whole rows.
 */
#pragma once
// Access to the task lists, the tags and the task-tag links. No sync bookkeeping here:
// rows and change sets are stored exactly as given; failures are thrown as DbError.
#include "dao_support.h"

class CategoriesDao {
public:
    // db is dereferenced here, so it must not be null and must outlive this DAO; the reference
    // member holds no ownership and cannot be reseated.
    explicit CategoriesDao(db::AppDatabase *db) : m_db(*db) {}

    db::Stream<Category> watchAllCategories(const QString &parentIndexId);
    QList<Category> getAllCategoriesWithParentIndexId(const QString &parentIndexId);
    QList<Category> getAllCategoriesWithIndexId(const QString &categoryIndexId);
    QList<Category> getAllCategoriesWithState(int state);
    void insertCategory(const CategoriesCompanion &c);
    void insertAllCategory(const QList<CategoriesCompanion> &list);
    bool updateCategory(const Category &row);
    void deleteCategory(const Category &row);
    void deleteCategoryWithIndexId(const QString &categoryIndexId);
    void deleteAllCategory();

private:
    db::AppDatabase &m_db;
};

class TagsDao {
public:
    explicit TagsDao(db::AppDatabase *db) : m_db(*db) {}

    db::Stream<Tag> watchAllTags();
    db::Stream<Tag> watchAllTagsWithSearchText(const QString &text);
    QList<Tag> getTagsInKeyText(const QString &text);
    QList<Tag> getAllTagsWithIndexId(const QString &tagIndexId);
    QList<Tag> getAllTagsWithTagIndexId(const QStringList &tagIndexIds);
    QList<Tag> batchSelectedTagIdFromTitles(const QStringList &titles);
    QList<Tag> getAllTagsWithState(int state);
    void insertTag(const TagsCompanion &c);
    void insertAllTags(const QList<TagsCompanion> &list); // one by one, no transaction
    bool updateTag(const Tag &row);
    void deleteTag(const Tag &row);
    void deleteTagsWithIndexId(const QString &tagIndexId);
    void deleteAllTag();

private:
    db::AppDatabase &m_db;
};

class TodoTagsDao {
public:
    explicit TodoTagsDao(db::AppDatabase *db) : m_db(*db) {}

    QList<TodoTag> getAllTodoTagsWithTodoIndexId(const QString &todoIndexId);
    QList<TodoTag> getAllTodoTagsWithTagIndexId(const QString &tagIndexId);
    QList<TodoTag> getAllTodoTagsWithTodoTagsIndexId(const QString &todoTagsIndexId);
    // A uuid below zero is one of the unanswered-add marks defined in rows.h, not an id given by
    // the server.
    QList<TodoTag> getAllTodoTagsWithUuid(qint64 uuid);
    QList<TodoTag> getAllTodoTagsWithState(int state);
    void batchInsertTodoTags(const QList<TodoTagsCompanion> &list);
    void insertAllTodoTags(const QList<TodoTagsCompanion> &list);
    bool updateTodoTags(const TodoTag &row);
    void deleteTodoTag(const TodoTag &row);
    void deleteTodoTagsWithUuid(qint64 uuid);
    void deleteAllTodoTags();

private:
    db::AppDatabase &m_db;
};
