#pragma once
// Live queries: a query (SQL, bound values, the tables it reads) that delivers its result
// through the event loop when a listener joins, and again after every write to one of its
// tables, until the last listener leaves.
#include "sqlite.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace db {

class AppDatabase;
class ColumnIndex;

class LiveQueryBase : public QObject {
    Q_OBJECT
public:
    LiveQueryBase(AppDatabase *db, QString sql, QList<SqlValue> binds, QSet<QString> tables);
    ~LiveQueryBase() override;

    const QString &sql() const { return m_sql; }
    const QList<SqlValue> &binds() const { return m_binds; }
    const QSet<QString> &tables() const { return m_tables; }
    bool isActive() const { return m_active; }
    int runCount() const { return m_runs; }

    // A table it reads was written: run again soon, once however many writes came first.
    void markDirty();
    // Stops the runs for good and deletes the query through the event loop.
    void release();

protected:
    void start();
    void stop();
    virtual void run() = 0;
    void countRun() { ++m_runs; }
    QPointer<AppDatabase> m_db;

private:
    QString m_sql;
    QList<SqlValue> m_binds;
    QSet<QString> m_tables;
    bool m_active = false;
    bool m_scheduled = false;
    int m_runs = 0;
};

template <class T> class LiveQuery : public LiveQueryBase {
public:
    using Result = QList<T>;
    // Runs the statement (already bound) and builds the result.
    using Reader = std::function<Result(Statement &, const ColumnIndex &)>;
    using Listener = std::function<void(const Result &)>;
    using ErrorListener = std::function<void(const QString &)>;

    LiveQuery(AppDatabase *db, QString sql, QList<SqlValue> binds, QSet<QString> tables, Reader reader)
        : LiveQueryBase(db, std::move(sql), std::move(binds), std::move(tables)), m_reader(std::move(reader))
    {
    }

    // Starts listening. The listener ends when cancel(id) is called or context is destroyed.
    // The first result (or the latest one, when the query already has one) comes through the
    // event loop, never inside this call.
    int listen(QObject *context, Listener onData, ErrorListener onError = {})
    {
        const int id = ++m_nextId;
        m_listeners.emplace(id, Entry{std::move(onData), std::move(onError), context != nullptr, context});
        if (context)
            QObject::connect(context, &QObject::destroyed, this, [this, id] { cancel(id); });
        if (!isActive()) {
            start();
        } else if (m_latest) {
            QTimer::singleShot(0, this, [this, id] {
                auto it = m_listeners.find(id);
                if (isActive() && it != m_listeners.end() && m_latest && it->second.onData
                    && (!it->second.hasContext || it->second.context))
                    it->second.onData(*m_latest);
            });
        }
        return id;
    }

    void cancel(int id)
    {
        m_listeners.erase(id);
        if (m_listeners.empty())
            stop();
    }

    const std::optional<Result> &latest() const { return m_latest; }

protected:
    void run() override;

private:
    struct Entry {
        Listener onData;
        ErrorListener onError;
        bool hasContext;
        QPointer<QObject> context;
    };
    Reader m_reader;
    std::map<int, Entry> m_listeners;
    int m_nextId = 0;
    std::optional<Result> m_latest;
};

// What a watch... read returns: the live query, shared by whoever holds it. Dropping the
// last reference stops it.
template <class T> using Stream = std::shared_ptr<LiveQuery<T>>;

} // namespace db

#include "app_database.h"

namespace db {

template <class T> void LiveQuery<T>::run()
{
    if (!m_db)
        return;
    countRun();
    Result result;
    try {
        result = m_db->readWith(sql(), binds(), m_reader);
    } catch (const DbError &e) {
        const QString msg = e.message();
        std::vector<int> ids;
        for (const auto &[id, entry] : m_listeners)
            ids.push_back(id);
        for (int id : ids) {
            auto it = m_listeners.find(id);
            if (it != m_listeners.end() && it->second.onError)
                it->second.onError(msg);
        }
        return;
    }
    m_latest = result;
    std::vector<int> ids;
    for (const auto &[id, entry] : m_listeners)
        ids.push_back(id);
    for (int id : ids) {
        auto it = m_listeners.find(id); // a listener may have left during an earlier delivery
        if (it == m_listeners.end())
            continue;
        if (it->second.hasContext && !it->second.context)
            continue;
        if (it->second.onData)
            it->second.onData(result);
    }
}

template <class T, class... Args> Stream<T> makeStream(Args &&...args)
{
    // Stopped at once when the last holder lets go; deleted through the event loop so that
    // a holder may let go inside a delivery.
    return Stream<T>(new LiveQuery<T>(std::forward<Args>(args)...), [](LiveQuery<T> *q) {
        q->release();
    });
}

} // namespace db
