#pragma once
// Access to the focus records and the notices table.
#include "dao_support.h"

class TomatoesDao {
public:
    explicit TomatoesDao(db::AppDatabase *db) : m_db(*db) {}
    void insertTomato(const TomatoesCompanion &c);
    QList<Tomato> getAllTomatoesWithState(); // the records not uploaded yet (state 0)
    bool updateTomato(const Tomato &row);    // the sync writes an uploaded record back

private:
    db::AppDatabase &m_db;
};

class NoticesDao {
public:
    explicit NoticesDao(db::AppDatabase *db) : m_db(*db) {}
    void deleteAllNotices();

private:
    db::AppDatabase &m_db;
};
