// The stand-in's state file: a restarted stand-in still knows the accounts, tokens and
// records of the last one, and a file it cannot read is set aside, never lost.
#include "config/my_config.h"
#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "network/model/sync_entities.h"
#include "standin_server.h"
#include "test_env.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sends a POST carrying data. If the request yields no result, an empty BaseEntity is returned in
// its place, so the test's own checks fail instead of the helper reading an empty result.
template <class T> BaseEntity<T> call(const QString &path, const OrderedMap &data = {})
{
    DioManager::Options<T> options;
    options.data = data;
    return QCoro::waitFor(DioManager::instance().request<T>(ApiMethod::POST, path, options)).value_or(BaseEntity<T>{});
}

BaseEntity<RefreshStateEntity> refreshState()
{
    return QCoro::waitFor(DioManager::instance().request<RefreshStateEntity>(ApiMethod::GET, "/account/refreshState"))
        .value_or(BaseEntity<RefreshStateEntity>{});
}

} // namespace

class TestStandinState : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;

    // Points the client at `server` (each run has its own port and salt).
    void useServer(const StandinServer &server)
    {
        // The old file is removed so the next check covers a freshly written config. The path is
        // then exported in KESTU_CONFIG and MyConfig::reload() makes the client reread it.
        const QString path = env->configDir() + QStringLiteral("/standin.conf");
        QFile::remove(path);
        QVERIFY(server.writeConfig(path));
        qputenv("KESTU_CONFIG", path.toLocal8Bit());
        MyConfig::reload();
    }
    void signIn(qint64 id, const QString &token)
    {
        // signIn(-1, QString()) clears the session before an SMS sign-in; the tests call it that
        // way before each registration.
        SpUtil::saveData(SpKeys::userId, id);
        SpUtil::saveData(SpKeys::token, token);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
    }

    void accountAndRecordsOutliveTheProcess()
    {
        QTemporaryDir dir;
        const QString statePath = dir.filePath(QStringLiteral("state.json"));
        auto first = std::make_unique<StandinServer>();
        QVERIFY2(first->setStateFile(statePath), qPrintable(first->errorString()));
        QVERIFY(first->stateWarning().isEmpty());
        QVERIFY2(first->start(), qPrintable(first->errorString()));
        // A fixed clock at 5,000,000; the second run's clock is set behind this on purpose.
        first->setClock([] { return qint64(5'000'000); });
        useServer(*first);

        // Sign in by SMS code, registering the phone.
        signIn(-1, QString());
        const QString phone = QStringLiteral("13700000042");
        QCOMPARE(call<Dynamic>("/account/getVerifyCode", {{"phone", phone}, {"codeType", 1}}).code, 200);
        auto login = call<LoginResultEntity>("/account/verifyCode",
                                             {{"needCheck", 0}, {"phone", phone}, {"code", first->lastSmsCode(phone)}});
        QVERIFY(login.data);
        const qint64 userId = login.data->userId();
        const QString token = login.data->token();
        signIn(userId, token);

        auto added = call<AddTagEntity>("/sync/addTag", {{"tagIndexId", "t-1"}, {"title", "kept"}, {"version", 3}});
        QVERIFY(added.data);
        auto deleted = call<AddTagEntity>("/sync/addTag", {{"tagIndexId", "t-2"}, {"title", "gone"}, {"version", 1}});
        QVERIFY(deleted.data);
        QCOMPARE(call<Dynamic>("/sync/deleteTag", {{"uuid", deleted.data->uuid},
                                                   {"tagIndexId", "t-2"},
                                                   {"version", 2},
                                                   {"syncTime", deleted.data->syncTime}})
                     .code,
                 200);
        QCOMPARE(call<Dynamic>("/sync/syncTomato", {{"dataList", R"([{"tomatoIndexId":"f-1","focusLength":25}])"}}).code,
                 200);
        // The syncTime of the newest tag record, compared below with a change made in the next
        // run.
        const qint64 lastSyncTime = first->records(userId, "tag").last().value("syncTime").toInteger();

        // The file holds tokens: the owner's alone.
        const auto permissions = QFileInfo(statePath).permissions();
        QVERIFY(permissions & QFileDevice::ReadOwner);
        // Group and others may neither read nor write the file.
        QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                 | QFileDevice::WriteOther)));

        // The next run reads what is on disk while the old one is still up, as after a kill:
        // everything answered must already be there.
        StandinServer second;
        // The state is loaded while first is still running, so everything first has answered must
        // already be on disk.
        QVERIFY2(second.setStateFile(statePath), qPrintable(second.errorString()));
        QVERIFY(second.stateWarning().isEmpty());
        first.reset();
        QVERIFY2(second.start(), qPrintable(second.errorString()));
        // At 1,000 this clock is behind the 5,000,000 of the last run, so a later syncTime above
        // lastSyncTime must come from the loaded state, not from this clock.
        second.setClock([] { return qint64(1'000); }); // a clock behind the last run's
        useServer(second);

        auto state = refreshState();
        QCOMPARE(state.code, 200);
        QCOMPARE(state.data->userId(), userId);

        auto pulled = call<QList<PullTagEntity>>("/sync/pullTag", {{"latestTime", 0}});
        QVERIFY(pulled.data);
        QCOMPARE(pulled.data->size(), 2);
        const PullTagEntity &kept = pulled.data->at(0);
        QCOMPARE(kept.uuid(), added.data->uuid);
        QCOMPARE(kept.title(), QStringLiteral("kept"));
        QCOMPARE(kept.version(), qint64(3));
        // The kept tag still has syncState 100, and the deleted one at index 1 still has -1.
        QCOMPARE(kept.syncState(), qint64(100));
        QCOMPARE(kept.syncTime(), added.data->syncTime);
        QCOMPARE(pulled.data->at(1).syncState(), qint64(-1));
        QCOMPARE(second.tomatoes(userId).size(), 1);

        // New changes sort after the old ones and get fresh uuids.
        auto later = call<AddTagEntity>("/sync/addTag", {{"tagIndexId", "t-3"}, {"title", "new"}, {"version", 1}});
        QVERIFY(later.data);
        QVERIFY(later.data->syncTime > lastSyncTime);
        // uuids must keep rising across runs: one issued now compares greater than any issued by
        // the first run.
        QVERIFY(later.data->uuid > deleted.data->uuid);

        // A registration in the new run does not reuse an id.
        QCOMPARE(call<Dynamic>("/account/getVerifyCode", {{"phone", "13700000043"}, {"codeType", 1}}).code, 200);
        signIn(-1, QString());
        auto other = call<LoginResultEntity>(
            "/account/verifyCode", {{"needCheck", 0}, {"phone", "13700000043"}, {"code", second.lastSmsCode("13700000043")}});
        QVERIFY(other.data);
        QVERIFY(other.data->userId() != userId);
    }

    void unreadableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"format\":1,\"users\":[");
        QTest::newRow("empty") << QByteArray();
        // Valid JSON of the wrong shape: users and tokens have each other's types.
        QTest::newRow("wrong shape") << QByteArray(R"({"format":1,"users":{},"tokens":[]})");
        // Well formed, but token "abc" points at user 7, who does not exist, so the file is
        // refused as inconsistent.
        QTest::newRow("token of no user")
            << QByteArray(R"({"format":1,"users":[],"tokens":{"abc":7},"smsCodes":{},"stores":{},"tomatoes":{}})");
    }

    void unreadableFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString statePath = dir.filePath(QStringLiteral("state.json"));
        {
            QFile file(statePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        StandinServer server;
        QVERIFY2(server.setStateFile(statePath), qPrintable(server.errorString()));
        QVERIFY(!server.stateWarning().isEmpty());
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(server.userIds().isEmpty());

        // Exactly one copy named state.json.unreadable-* must exist, and it must hold the original
        // bytes unchanged.
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("state.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);

        // The fresh state is kept from now on.
        const qint64 id = server.seedUser(QStringLiteral("tok"), QStringLiteral("13900000000"));
        StandinServer next;
        // next is never started: setStateFile alone loads the file, which must already hold the
        // user seeded above.
        QVERIFY(next.setStateFile(statePath));
        QVERIFY(next.stateWarning().isEmpty());
        QCOMPARE(next.userIdForToken(QStringLiteral("tok")), id);
    }
};

QTEST_GUILESS_MAIN(TestStandinState)
#include "tst_standin_state.moc"
