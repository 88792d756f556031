#pragma once
// Access to the Velk entries: the board's live lists and the reads and writes of the sync.
#include "dao_support.h"

class VelksDao {
public:
    explicit VelksDao(db::AppDatabase *db) : m_db(*db) {}

    // The board's items of the current period of type (earlier false), or of every period
    // that has ended (earlier true). Throws std::invalid_argument for a type outside 1..5
    // with earlier false.
    db::Stream<TodoWithCategory> watchTodosInVelkOrdered(int type, bool earlier);
    QList<Velk> getVelkListFromType(int type);
    QList<Velk> getAllVelksWithTodoIndexId(const QString &todoIndexId);
    QList<Velk> getAllVelksWithIndexId(const QString &velkIndexId);
    QList<Velk> getAllVelksWithVelkIndexId(const QString &velkIndexId);
    QList<Velk> getAllVelksWithState(int state);
    void insertVelk(const VelksCompanion &c);
    void insertAllVelk(const QList<VelksCompanion> &list);
    bool updateVelk(const Velk &row);
    void deleteVelk(const Velk &row);
    void deleteVelkWithIndexId(const QString &velkIndexId);
    void deleteAllVelk();

    static QList<TodoWithCategory> transformerVelkTodoWithCategoryGroupByTag(std::vector<db::JoinedTodoRow> rows)
    {
        return db::groupVelkByTag(std::move(rows));
    }

private:
    db::AppDatabase &m_db;
};
