/*
 * Keeps a live query's active flag in step with its registration in the database, and turns any
 * number of write notices into one run queued on the event loop.
 */
#include "live_query.h"

namespace db {

LiveQueryBase::LiveQueryBase(AppDatabase *db, QString sql, QList<SqlValue> binds, QSet<QString> tables)
    : m_db(db), m_sql(std::move(sql)), m_binds(std::move(binds)), m_tables(std::move(tables))
{
}

LiveQueryBase::~LiveQueryBase()
{
    stop();
}

void LiveQueryBase::markDirty()
{
    if (!m_active || m_scheduled)
        return;
    // Set before queuing, so writes before the timer fires queue nothing more; the callback clears
    // it before run, so a write made during run queues one more run.
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        if (m_active)
            run();
    });
}

void LiveQueryBase::release()
{
    stop();
    deleteLater();
}

void LiveQueryBase::start()
{
    if (m_active)
        return;
    m_active = true;
    if (m_db)
        m_db->registerQuery(this);
    markDirty();
}

void LiveQueryBase::stop()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_db)
        m_db->unregisterQuery(this);
}

} // namespace db
