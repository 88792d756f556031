/*
 * Qt Test suite for the settings store SpUtil and its secret stores. It covers typed reads with
 * defaults, a simulated restart through resetForTesting followed by loadSettings, clamping of
 * out-of-range numbers, setting aside an unreadable file, and keeping the token out of the JSON
 * file. It also covers one shared instance across concurrent first calls and symbolic links that
 * must not be followed. Each test builds a TestEnv, registers plugins and usually loads settings
 * before calling SpUtil. Some tests install RecordingSecretStore through SecretStore::setInstance
 * to see which secrets arrive, and readJson checks what actually landed on disk.
 */
#include "test_env.h"

#include "engine/plugin_registry.h"
#include "linux_plugins.h"
#include "utils/secret_store.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

// A secret store that records what reaches it, standing in for the keyring.
class RecordingSecretStore : public SecretStore {
public:
    // Holds exactly what write left behind, so tests can check a key's presence or value directly
    // instead of going through SpUtil.
    QHash<QString, QString> secrets;
    // Counts every write call, including ones with an empty value that delete a key.
    int writes = 0;
    // Returns a future that is already finished, so callers calling result() never block. A
    // missing key yields an empty QString, the QHash::value default.
    QFuture<QString> read(const QString &key) override
    {
        QPromise<QString> p;
        p.start();
        p.addResult(secrets.value(key));
        p.finish();
        return p.future();
    }
    QFuture<bool> write(const QString &key, const QString &value) override
    {
        ++writes;
        // An empty value removes the key rather than storing "". The sign-out check in
        // tokenNeverReachesTheSettingsFile relies on this.
        if (value.isEmpty())
            secrets.remove(key);
        else
            secrets.insert(key, value);
        QPromise<bool> p;
        p.start();
        // Always reports success, so no SpUtil failure path is taken on account of this store.
        p.addResult(true);
        p.finish();
        return p.future();
    }
};

// Returns an empty object when the file cannot be opened or is not a JSON object. Lookups then
// miss, and toInt() gives 0, which the comparisons against 5 or 9 reject.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

// Qt runs these private slots as test functions. Each one builds its own TestEnv, and several
// reset SpUtil themselves.
class TestSpUtil : public QObject {
    Q_OBJECT
private slots:
    void typedValuesSurviveARestart();
    void beforeLoadingReadsDefaults();
    void numbersOutOfRangeAreClamped_data();
    void numbersOutOfRangeAreClamped();
    void unreadableStoreIsKeptAsideAndStartIsEmpty();
    void tokenNeverReachesTheSettingsFile();
    void tokenFromAnOlderFileMovesToTheSecretStore();
    void concurrentFirstCallsShareOneStore();
    void fileSecretStoreIsPrivate();
    void linkedPrivateFilesAreNotFollowed_data();
    void linkedPrivateFilesAreNotFollowed();
};

void TestSpUtil::typedValuesSurviveARestart()
{
    TestEnv env;
    env.registerBasicPlugins();
    env.loadSettings();

    // Missing keys give exactly the site's default.
    QCOMPARE(SpUtil::getData<bool>(SpKeys::settingShowRestore, true), true);
    QCOMPARE(SpUtil::getData<int>(SpKeys::stateLastPageIndex, 1), 1);
    QCOMPARE(SpUtil::getData(SpKeys::userName, ""), QString());

    // These saves go to a store that was loaded first; the test beforeLoadingReadsDefaults shows
    // that saves before loading are refused.
    SpUtil::saveData(SpKeys::settingShowRestore, false);
    SpUtil::saveData(SpKeys::lastPullTimeTodo, qint64(1700000000123));
    SpUtil::saveData(SpKeys::userName, QStringLiteral("小明"));
    // The copy in memory answers at once.
    QCOMPARE(SpUtil::getData<bool>(SpKeys::settingShowRestore, true), false);
    QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0), qint64(1700000000123));
    // A value of another type is not what the site asked for: its default.
    QCOMPARE(SpUtil::getData<int>(SpKeys::userName, 7), 7);

    // Dropping the in-memory instance and loading again forces every value below to come from the
    // file written by the saves above.
    SpUtil::resetForTesting();
    env.loadSettings();
    QCOMPARE(SpUtil::getData<bool>(SpKeys::settingShowRestore, true), false);
    QCOMPARE(SpUtil::getData<qint64>(SpKeys::lastPullTimeTodo, 0), qint64(1700000000123));
    QCOMPARE(SpUtil::getData(SpKeys::userName, ""), QStringLiteral("小明"));
    QVERIFY(SpUtil::contains(SpKeys::userName));
    // deviceId was never saved, so it must be absent after the reload as well.
    QVERIFY(!SpUtil::contains(SpKeys::deviceId));
}

void TestSpUtil::beforeLoadingReadsDefaults()
{
    TestEnv env;
    env.registerBasicPlugins();
    // No loadSettings call has happened yet. Reads give the caller's default, and saveData returns
    // a finished future holding false without creating the settings file.
    QCOMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, 3), 3);
    QVERIFY(!SpUtil::contains(SpKeys::colorThemeIndex));
    auto saved = SpUtil::saveData(SpKeys::colorThemeIndex, 5);
    QVERIFY(saved.isFinished());
    QCOMPARE(saved.result(), false);
    QVERIFY(!QFile::exists(env.prefsPath()));
}

void TestSpUtil::numbersOutOfRangeAreClamped_data()
{
    // The number as written in the file, read as a 64-bit and as a 32-bit integer.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("asInt64");
    QTest::addColumn<int>("asInt");
    const qint64 max64 = std::numeric_limits<qint64>::max();
    const qint64 min64 = std::numeric_limits<qint64>::min();
    const int max32 = std::numeric_limits<int>::max();
    const int min32 = std::numeric_limits<int>::min();
    // Each row gives the expected result for a 64-bit and a 32-bit read. For example, 2^40 =
    // 1099511627776 fits qint64 but exceeds int's 2147483647, so the int read clamps to max32. 1.5
    // is not a whole number, so both reads fall back to the default -7.
    QTest::newRow("1e300") << QByteArray("1e300") << max64 << max32;
    QTest::newRow("-1e300") << QByteArray("-1e300") << min64 << min32;
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << max64 << max32;
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << min64 << min32;
    QTest::newRow("2^40") << QByteArray("1099511627776") << qint64(1099511627776) << max32;
    QTest::newRow("-2^40") << QByteArray("-1099511627776") << qint64(-1099511627776) << min32;
    QTest::newRow("12") << QByteArray("12") << qint64(12) << 12;
    QTest::newRow("1.5 is not a whole number") << QByteArray("1.5") << qint64(-7) << -7;
}

void TestSpUtil::numbersOutOfRangeAreClamped()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, asInt64);
    QFETCH(int, asInt);
    TestEnv env;
    QFile file(env.prefsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Writes a one-key file such as {"<colorThemeIndex key>": 1e300}, with the JSON number spliced
    // in unquoted.
    file.write("{\"" + SpKeys::colorThemeIndex.toUtf8() + "\": " + json + "}");
    file.close();
    env.registerBasicPlugins();
    env.loadSettings();
    // Clamping a value must not count as a load problem, so no warning is expected.
    QVERIFY(SpUtil::loadWarning().isEmpty());
    QCOMPARE(SpUtil::getData<qint64>(SpKeys::colorThemeIndex, -7), asInt64);
    QCOMPARE(SpUtil::getData<int>(SpKeys::colorThemeIndex, -7), asInt);
}

void TestSpUtil::unreadableStoreIsKeptAsideAndStartIsEmpty()
{
    TestEnv env;
    QFile file(env.prefsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Truncated JSON that cannot parse. The same bytes are compared again after loading.
    file.write("{\"userId\": 12, \"color_theme_");
    file.close();

    env.registerBasicPlugins();
    env.loadSettings();
    QVERIFY(SpUtil::instance());
    // Loading still yields an instance, but with a warning and nothing read from the broken file.
    QVERIFY(!SpUtil::loadWarning().isEmpty());
    QCOMPARE(SpUtil::getData<int>(SpKeys::userId, -1), -1);

    // The broken file must be moved aside under exactly one name matching this pattern, byte for
    // byte unchanged.
    const QStringList aside = QDir(env.configDir()).entryList({QStringLiteral("shared_preferences.json.unreadable-*")});
    QCOMPARE(aside.size(), 1);
    QFile kept(env.configDir() + u'/' + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("{\"userId\": 12, \"color_theme_"));

    // The store works again from here on.
    SpUtil::saveData(SpKeys::userId, 5);
    QCOMPARE(readJson(env.prefsPath()).value(QStringLiteral("userId")).toInt(), 5);
}

void TestSpUtil::tokenNeverReachesTheSettingsFile()
{
    TestEnv env;
    auto owned = std::make_unique<RecordingSecretStore>();
    // The raw pointer is taken before ownership moves into SecretStore, so the test can still
    // inspect the recorded secrets.
    RecordingSecretStore *keyring = owned.get();
    SecretStore::setInstance(std::move(owned));
    env.registerBasicPlugins();
    env.loadSettings();

    SpUtil::saveData(SpKeys::userId, 42);
    SpUtil::saveData(SpKeys::token, QStringLiteral("tok-secret-42"));
    QCOMPARE(SpUtil::getData(SpKeys::token, ""), QStringLiteral("tok-secret-42"));
    QCOMPARE(keyring->secrets.value(SpKeys::token), QStringLiteral("tok-secret-42"));

    QFile file(env.prefsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    // Neither the token value nor its key name may appear anywhere in the settings file.
    QVERIFY(!onDisk.contains("tok-secret-42"));
    QVERIFY(!onDisk.contains("\"token\""));

    // Next start reads it back from the secret store.
    SpUtil::resetForTesting();
    env.loadSettings();
    QCOMPARE(SpUtil::getData(SpKeys::token, ""), QStringLiteral("tok-secret-42"));

    // Signing out writes "", which deletes the secret.
    SpUtil::saveData(SpKeys::token, QString());
    QVERIFY(!keyring->secrets.contains(SpKeys::token));
}

void TestSpUtil::tokenFromAnOlderFileMovesToTheSecretStore()
{
    TestEnv env;
    auto owned = std::make_unique<RecordingSecretStore>();
    RecordingSecretStore *keyring = owned.get();
    SecretStore::setInstance(std::move(owned));
    QFile file(env.prefsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A settings file that still carries the token in plain JSON. Loading must move it to the
    // secret store, drop it from the file and keep the other keys.
    file.write(R"({"token": "old-token", "userId": 9})");
    file.close();

    env.registerBasicPlugins();
    env.loadSettings();
    QCOMPARE(SpUtil::getData(SpKeys::token, ""), QStringLiteral("old-token"));
    QCOMPARE(keyring->secrets.value(SpKeys::token), QStringLiteral("old-token"));
    QVERIFY(!readJson(env.prefsPath()).contains(QStringLiteral("token")));
    QCOMPARE(readJson(env.prefsPath()).value(QStringLiteral("userId")).toInt(), 9);
}

void TestSpUtil::concurrentFirstCallsShareOneStore()
{
    TestEnv env;
    env.registerBasicPlugins();
    // Both calls start before any instance exists. Within 5000 ms both futures must resolve to the
    // same non-null pointer, and a later call must already be finished.
    auto first = SpUtil::getInstance();
    auto second = SpUtil::getInstance();
    QVERIFY(QTest::qWaitFor([&] { return first.isFinished() && second.isFinished(); }, 5000));
    QVERIFY(first.result() != nullptr);
    QCOMPARE(first.result(), second.result());
    auto third = SpUtil::getInstance();
    QVERIFY(third.isFinished());
    QCOMPARE(third.result(), first.result());
}

void TestSpUtil::fileSecretStoreIsPrivate()
{
    TestEnv env;
    FileSecretStore store(env.configDir() + QStringLiteral("/secrets.json"));
    QVERIFY(store.write(QStringLiteral("token"), QStringLiteral("abc")).result());
    QCOMPARE(store.read(QStringLiteral("token")).result(), QStringLiteral("abc"));
    // Masking with the group and other read and write bits must leave nothing, meaning only the
    // owner can read or write the secrets file.
    QCOMPARE(QFile::permissions(store.path()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                                 | QFile::WriteOther),
             QFile::Permissions());
    // Writing an empty value clears the key, so a read afterwards gives an empty string.
    QVERIFY(store.write(QStringLiteral("token"), QString()).result());
    QCOMPARE(store.read(QStringLiteral("token")).result(), QString());
}

// The settings or the secrets file is a symbolic link to a file elsewhere: the planner
// neither reads nor writes through it, and the file elsewhere keeps its bytes and its mode,
// also while a token is saved.
void TestSpUtil::linkedPrivateFilesAreNotFollowed_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("settings") << "shared_preferences.json";
    QTest::newRow("secrets") << "secrets.json";
}

void TestSpUtil::linkedPrivateFilesAreNotFollowed()
{
    QFETCH(QString, name);
    TestEnv env;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/kept.json");
    // The outside file holds a planted token and userId. Neither may show up in the running store.
    const QByteArray bytes = R"({"token": "planted", "userId": 7})";
    {
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const auto mode0644 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(QFile::setPermissions(outside, mode0644));
    const QString link = env.configDir() + QLatin1Char('/') + name;
    // QFile::link makes a symbolic link on Unix, so the planner's file name now points at the
    // outside file.
    QVERIFY(QFile::link(outside, link));

    env.registerBasicPlugins();
    env.loadSettings();
    // Only a linked settings file produces a load warning; a linked secrets file loads without
    // one.
    QCOMPARE(SpUtil::loadWarning().isEmpty(), name != QLatin1String("shared_preferences.json"));
    // Nothing is taken from the file elsewhere.
    QCOMPARE(SpUtil::getData<int>(SpKeys::userId, -1), -1);
    QCOMPARE(SpUtil::getData(SpKeys::token, ""), QString());

    SpUtil::saveData(SpKeys::userId, 5);
    SpUtil::saveData(SpKeys::token, QStringLiteral("tok-signed-in"));
    // Gives queued work from the two saves a chance to run before the files are checked.
    QCoreApplication::processEvents();
    // The running planner still has both; only the files are left alone.
    QCOMPARE(SpUtil::getData<int>(SpKeys::userId, -1), 5);
    QCOMPARE(SpUtil::getData(SpKeys::token, ""), QStringLiteral("tok-signed-in"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), outside);
    QFile f(outside);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
    // All nine rwx bits, so the comparison checks the outside file's full mode, not just the owner
    // bits.
    const auto modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(outside) & modeBits, mode0644);
    // Hidden files are listed too, so any temporary or backup file left next to the target would
    // fail this check.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.json"});
    // The other file is the planner's own and written as usual.
    if (name == QLatin1String("secrets.json"))
        QCOMPARE(readJson(env.prefsPath()).value(QStringLiteral("userId")).toInt(), 5);
    else
        QCOMPARE(FileSecretStore(env.configDir() + QStringLiteral("/secrets.json")).read(SpKeys::token).result(),
                 QStringLiteral("tok-signed-in"));
}

// Generates main for this test class. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestSpUtil)
#include "tst_sp_util.moc"
