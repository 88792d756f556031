/*
 * Forwards the focus-record and notice calls to the shared insert, select, replace and delete
 * helpers; each write notices its table for live queries.
 */
#include "focus_notice_daos.h"

using namespace db;

void TomatoesDao::insertTomato(const TomatoesCompanion &c)
{
    insertOrIgnore(m_db, c);
}

QList<Tomato> TomatoesDao::getAllTomatoesWithState()
{
    return m_db.select<Tomato>(QStringLiteral("SELECT * FROM tomatoes WHERE sync_state = ?;"), {qint64(0)});
}

bool TomatoesDao::updateTomato(const Tomato &row)
{
    return replaceRow(m_db, row);
}

void NoticesDao::deleteAllNotices()
{
    deleteAll(m_db, noticesTable());
}
