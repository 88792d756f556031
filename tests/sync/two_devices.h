#pragma once
// Two devices of one account against the stand-in (SyncDevices with a fresh account); a device
// can go offline, restart (a new connection on the same file) and sync. After a run, agree()
// tells whether both devices and the stand-in's store hold the same records of every kind.
// Include after sync_fixture.h.
#include <QJsonObject>
#include <QTest>
#include <functional>
#include <map>

struct TwoDevices : SyncDevices {
    using Device = SyncDevice;

    qint64 userId = 0;
    Device a, b;

    // A fresh account (`name` tells its token and files apart) with two empty devices.
    TwoDevices(SyncFixture &fixture, const QString &name) : SyncDevices{fixture}
    {
        const QString token = QStringLiteral("tok-apart-") + name;
        userId = f.server->seedUser(token);
        SpUtil::saveData(SpKeys::userId, userId);
        SpUtil::saveData(SpKeys::token, token);
        open(a, f.env->dataDir() + QStringLiteral("/apart-%1-a.sqlite").arg(name));
        open(b, f.env->dataDir() + QStringLiteral("/apart-%1-b.sqlite").arg(name));
    }

    ~TwoDevices()
    {
        release();
        f.connectivity->online = true;
    }

    // Uses `d` with its connection on or off; what it writes meanwhile goes up or waits.
    DatabaseProvider *on(Device &d, bool online)
    {
        d.online = online;
        return use(d) ? d.db.get() : nullptr;
    }

    // A full sync of `d`, which stays online after it.
    bool sync(Device &d)
    {
        d.online = true;
        return SyncDevices::sync(d);
    }

    // Two rounds of `first` then `second` syncing, `before` run before each sync (a clock
    // step): enough for what one device sent to reach the other and come back settled.
    bool syncInTurns(Device &first, Device &second, const std::function<void()> &before)
    {
        for (int round = 0; round < 2; ++round)
            for (Device *d : {&first, &second}) {
                before();
                if (!sync(*d))
                    return false;
            }
        return true;
    }

    // Key -> uuid of the records of a kind that are alive on the stand-in.
    std::map<QString, qint64> serverRecords(const QString &kind, const QString &keyField) const
    {
        std::map<QString, qint64> out;
        for (const QJsonObject &o : f.server->records(userId, kind))
            if (o.value(QStringLiteral("syncState")).toInt() == 100)
                out[o.value(keyField).toString()] = o.value(QStringLiteral("uuid")).toInteger();
        return out;
    }

    // Empty when both devices hold exactly the stand-in's alive records of every kind, each
    // under the server's uuid and in step (state 100); otherwise what differs.
    QString agree()
    {
        struct Kind {
            const char *table, *keyColumn, *kind, *keyField;
        };
        static const Kind kinds[] = {{"todos", "todo_index_id", "todo", "todoIndexId"},
                                     {"categories", "category_index_id", "category", "categoryIndexId"},
                                     {"tags", "tag_index_id", "tag", "tagIndexId"},
                                     {"todo_tags", "todo_tags_index_id", "todoTags", "todoTagsIndexId"},
                                     {"velks", "velk_index_id", "velk", "velkIndexId"}};
        QString out;
        for (const Kind &k : kinds) {
            const auto server = serverRecords(QString::fromLatin1(k.kind), QString::fromLatin1(k.keyField));
            for (Device *d : {&a, &b}) {
                std::map<QString, qint64> here;
                const QString sql = QStringLiteral("SELECT %1, uuid, sync_state FROM %2;")
                                        .arg(QLatin1String(k.keyColumn), QLatin1String(k.table));
                d->db->database().readWith<int>(sql, {}, [&](db::Statement &st, const db::ColumnIndex &) {
                    while (st.step()) {
                        if (st.columnInt(2) != 100)
                            out += QStringLiteral(" %1 %2 in state %3 on %4;")
                                       .arg(QLatin1String(k.kind), st.columnText(0))
                                       .arg(st.columnInt(2))
                                       .arg(d == &a ? "A" : "B");
                        else
                            here[st.columnText(0)] = st.columnInt(1);
                    }
                    return 0;
                });
                if (here != server)
                    out += QStringLiteral(" %1: %2 holds %3 records, the server %4;")
                               .arg(QLatin1String(k.kind), d == &a ? "A" : "B")
                               .arg(here.size())
                               .arg(server.size());
            }
        }
        return out;
    }
};
