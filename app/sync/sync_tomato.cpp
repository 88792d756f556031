#include "sync/sync_tomato.h"

#include "network/model/sync_entities.h"
#include "sync/sync_family.h"

#include <QJsonArray>
#include <QJsonDocument>

TaskQueueUtils SyncTomato::syncTomatoQueue(QStringLiteral("SyncTomato"));

void SyncTomato::startAddTask()
{
    syncTomatoQueue.addTask([] { return sync_support::asQueueTask(add()); }, QStringLiteral("add"));
}

QString SyncTomato::dataList(const QList<Tomato> &records)
{
    // Built by hand: the members keep this order, which a JSON object would not.
    QStringList items;
    auto text = [](const QString &s) {
        // A JSON string with its escapes.
        const QByteArray doc = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(doc.mid(1, doc.size() - 2));
    };
    for (const Tomato &t : records) {
        items << QStringLiteral("{\"tomatoIndexId\":%1,\"todoIndexId\":%2,\"tomatoType\":%3,\"focusLength\":%4,"
                                "\"startTime\":%5,\"endTime\":%6,\"completeType\":%7}")
                     .arg(text(t.tomatoIndexId), text(t.todoIndexId))
                     .arg(t.tomatoType)
                     .arg(t.focusLength)
                     .arg(t.startTime)
                     .arg(t.endTime)
                     .arg(t.completeType);
    }
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

QCoro::Task<> SyncTomato::add()
{
    const quint64 session = SyncSession::current();
    // Only the records made under the signed-in account go up with it.
    QList<Tomato> records;
    for (const Tomato &t : sync_support::provider().tomatoesDao().getAllTomatoesWithState())
        if (sync_support::belongsToSignedInUser(t.tomatoIndexId))
            records.append(t);
    if (records.isEmpty())
        co_return;
    const QString path = QString::fromUtf8("/sync/syncTomato");
    OrderedMap fields;
    fields.append({QString::fromUtf8("dataList"), QVariant(dataList(records))});
    // The answer proper is read for its presence only, as the generic type: the server
    // answers a list (which that type keeps); an object reads as nothing.
    auto answer = co_await sync_support::post<Dynamic>(path, std::move(fields));
    ensureSession(session);
    if (!answer)
        throw sync_support::NoAnswerError(path);
    if (answer->code != 200) {
        sync_support::showRefusal(answer->message);
        co_return;
    }
    if (!answer->data)
        co_return;
    TomatoesDao &dao = sync_support::provider().tomatoesDao();
    for (Tomato t : records) {
        t.syncState = 100;
        dao.updateTomato(t);
    }
}
