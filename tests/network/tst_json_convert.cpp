// The forgiving conversions of server answers, and every answer record's reader and writer.
#include "generated/json/json_convert.h"
#include "network/model/account_entities.h"
#include "network/model/sync_entities.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <ctime>

// Lets the optional integer and boolean types serve as QTest data columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// An invalid text gives a null document with an empty array, so at(0) returns an undefined value.
QJsonValue json(const char *text)
{
    // Wrapped so that a bare value can be written: json("12"), json("\"abc\"").
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
// A fold over the listed types: the one whose typeid matches the held type is cast and written
// with toJson. With no match, the object stays empty, so the round trip's comparison fails rather
// than passing.
template <class... R> QJsonObject writeAs(const std::any &value)
{
    QJsonObject out;
    ((value.type() == typeid(R) ? (void)(out = std::any_cast<R>(value).toJson()) : (void)0), ...);
    return out;
}

// The thirty record types named here match the thirty registry entries checked in registryOrder,
// so every registry reader's result can be written back.
QJsonObject writeBack(const std::any &value)
{
    return writeAs<AddCategoryEntity, AddVelkEntity, AddTagEntity, AddTodoEntity, AddTodoTagsEntity, AppUpdateEntity,
                   GetBindCodeEntity, LaunchDialogEntity, LoginResultEntity, PullCategoryEntity, PullVelkEntity,
                   PullTagEntity, PullTodoEntity, PullTodoTagsEntity, RefreshStateEntity, ScanStateEntity,
                   StatisticsDataEntity, StatisticsDataTotalFocusDict, StatisticsDataDayFocusDict,
                   StatisticsDataTimeLengthDistributeList, TempCosEntity, TempCosCredentials, TempTokenEntity,
                   TempTokenStateEntity, UpdateCategoryEntity, UpdateVelkEntity, UpdateTagEntity, UpdateTodoEntity,
                   UpdateTodoTagsEntity, UserInfoEntity>(value);
}

} // namespace

class TestJsonConvert : public QObject {
    Q_OBJECT
private slots:
    // Reals are cut toward zero (12.9 to 12, -3.9 to -3). Texts are trimmed, read as hex with 0x,
    // or read as reals and cut ("7.5" to 7). Booleans, null, objects and reals out of the 64-bit
    // range give nothing.
    void integers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("number") << "12" << std::optional<qint64>(12);
        QTest::newRow("text") << "\"12\"" << std::optional<qint64>(12);
        QTest::newRow("real cut") << "12.9" << std::optional<qint64>(12);
        QTest::newRow("negative real cut toward zero") << "-3.9" << std::optional<qint64>(-3);
        QTest::newRow("text no number") << "\"abc\"" << std::optional<qint64>();
        QTest::newRow("hex text") << "\"0x1A\"" << std::optional<qint64>(26);
        QTest::newRow("padded text") << "\" 42 \"" << std::optional<qint64>(42);
        QTest::newRow("real text") << "\"7.5\"" << std::optional<qint64>(7);
        QTest::newRow("boolean") << "true" << std::optional<qint64>();
        QTest::newRow("null") << "null" << std::optional<qint64>();
        QTest::newRow("object") << "{}" << std::optional<qint64>();
        QTest::newRow("too large real") << "1e300" << std::optional<qint64>();
    }
    // Each input goes through json() first, so bare values such as 12 parse.
    void integers()
    {
        QFETCH(QString, input);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(jsonConvert().convert<qint64>(json(input.toUtf8().constData())), expected);
    }

    // Only 1, "1", true and "true" give true. Any other number or text, including "yes", "True"
    // and 2, gives false rather than nothing; only null gives nothing.
    void booleans_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("1") << "1" << std::optional<bool>(true);
        QTest::newRow("\"1\"") << "\"1\"" << std::optional<bool>(true);
        QTest::newRow("0") << "0" << std::optional<bool>(false);
        QTest::newRow("\"0\"") << "\"0\"" << std::optional<bool>(false);
        QTest::newRow("\"true\"") << "\"true\"" << std::optional<bool>(true);
        QTest::newRow("\"false\"") << "\"false\"" << std::optional<bool>(false);
        QTest::newRow("\"yes\"") << "\"yes\"" << std::optional<bool>(false);
        QTest::newRow("\"True\"") << "\"True\"" << std::optional<bool>(false);
        QTest::newRow("2") << "2" << std::optional<bool>(false);
        QTest::newRow("true") << "true" << std::optional<bool>(true);
        QTest::newRow("null") << "null" << std::optional<bool>();
    }
    void booleans()
    {
        QFETCH(QString, input);
        QFETCH(std::optional<bool>, expected);
        QCOMPARE(jsonConvert().convert<bool>(json(input.toUtf8().constData())), expected);
    }

    // Numbers and booleans become their text. Reals are read from numeric text. A date-time in
    // "yyyy-MM-dd HH:mm:ss" form parses, while free text does not.
    void textsAndReals()
    {
        QCOMPARE(jsonConvert().convert<QString>(json("7")), std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(jsonConvert().convert<QString>(json("true")), std::optional<QString>(QStringLiteral("true")));
        QCOMPARE(jsonConvert().convert<double>(json("\"2.5\"")), std::optional<double>(2.5));
        QCOMPARE(jsonConvert().convert<double>(json("\"x\"")), std::optional<double>());
        QVERIFY(jsonConvert().convert<QDateTime>(json("\"2022-03-03 00:00:00\"")).has_value());
        QVERIFY(!jsonConvert().convert<QDateTime>(json("\"yesterday\"")).has_value());
    }

    // A date-time without a zone is local: one the clocks skip is the first moment after the
    // skip, one they repeat its first pass; a text with a zone keeps it.
    void localDateTimesAcrossClockChanges_data()
    {
        // Worked offsets: Shanghai is UTC+8, so local midnight is 16:00 UTC the day before. A
        // skipped Berlin 02:30 becomes 03:00 summer time, 01:00 UTC. A repeated Berlin 02:30 takes
        // its summer pass, 00:30 UTC. An explicit +01:00 gives 01:30 UTC.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        const auto utc = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        QTest::newRow("Shanghai midnight") << QByteArray("Asia/Shanghai") << "2022-03-03 00:00:00"
                                           << utc(2022, 3, 2, 16, 0);
        QTest::newRow("Santiago skipped midnight") << QByteArray("America/Santiago") << "2028-09-03 00:00:00"
                                                   << utc(2028, 9, 3, 4, 0);
        QTest::newRow("Berlin gap") << QByteArray("Europe/Berlin") << "2028-03-26T02:30:00.000"
                                    << utc(2028, 3, 26, 1, 0);
        QTest::newRow("Berlin repeated hour") << QByteArray("Europe/Berlin") << "2028-10-29 02:30:00"
                                              << utc(2028, 10, 29, 0, 30);
        QTest::newRow("Berlin gap with a zone") << QByteArray("Europe/Berlin") << "2028-03-26T02:30:00+01:00"
                                                << utc(2028, 3, 26, 1, 30);
    }
    void localDateTimesAcrossClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        // TZ is saved so it can be put back afterwards; a null value means it was unset, not
        // empty.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ; without it, the old zone would still be used.
        tzset();
        // The C library's offset guess left at winter time, so a repeated hour is not read as
        // its first pass by chance.
        (void)QDateTime(QDate(2028, 12, 1), QTime(12, 0)).offsetFromUtc();
        const auto got = jsonConvert().convert<QDateTime>(QJsonValue(text));
        // The moment is read while the zone holds: a local time follows the zone it is read in.
        const QDateTime moment = got ? got->toUTC() : QDateTime();
        // Restores TZ before the checks, so a failed check cannot leave the zone changed for later
        // tests.
        if (before.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
        QVERIFY(got.has_value());
        QCOMPARE(moment, instant);
    }

    // One element that does not convert empties the whole list ("x" among numbers); a non-list
    // also gives an empty list, and only null gives nothing.
    void listsConvertWholeOrBecomeEmpty()
    {
        QCOMPARE(jsonConvert().convertListNotNull<qint64>(json("[1, \"3\", 4.2]")), std::optional<QList<qint64>>({1, 3, 4}));
        QCOMPARE(jsonConvert().convertListNotNull<qint64>(json("[1, \"x\"]")), std::optional<QList<qint64>>(QList<qint64>()));
        QCOMPARE(jsonConvert().convertListNotNull<qint64>(json("{\"a\": 1}")), std::optional<QList<qint64>>(QList<qint64>()));
        QCOMPARE(jsonConvert().convertListNotNull<qint64>(json("null")), std::optional<QList<qint64>>());
    }

    // The returned optional is empty for a shape mismatch between list and object, while a scalar,
    // or a list holding scalars, throws JsonTypeError instead.
    void topLevelShapes()
    {
        const JsonConvert &c = jsonConvert();
        // An empty list of a pull gives an empty list; an object where a list is asked gives none.
        QCOMPARE(c.fromJsonAsT<QList<PullTodoEntity>>(json("[]"))->size(), 0);
        QVERIFY(!c.fromJsonAsT<QList<PullTodoEntity>>(json("{}")).has_value());
        QCOMPARE(c.fromJsonAsT<QList<PullTagEntity>>(json("[{\"title\": \"a\"}, {}]"))->size(), 2);
        // A list where a record is asked names no list entry.
        QVERIFY(!c.fromJsonAsT<AddTodoEntity>(json("[{}]")).has_value());
        // The generic type takes a list as a list of the first registry entry.
        const auto generic = c.fromJsonAsT<Dynamic>(json("[{\"uuid\": 5}]"));
        QVERIFY(generic.has_value());
        const auto list = std::any_cast<QList<AddCategoryEntity>>(generic->value);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().uuid, 5);
        QVERIFY(!c.fromJsonAsT<Dynamic>(json("{}")).has_value());
        // Texts, numbers, booleans and lists of them fail.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, c.fromJsonAsT<AddTodoEntity>(json("\"text\"")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, c.fromJsonAsT<Dynamic>(json("3")));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, c.fromJsonAsT<QList<PullTagEntity>>(json("[{}, 1]")));
        // Inside a record the failure stays a missing field.
        const auto cos = TempCosEntity::fromJson(QJsonDocument::fromJson(R"({"credentials": "nope"})").object());
        QVERIFY(!cos.credentials.isSet());
    }

    // The registry is indexed by position: its size, its first entry (which Dynamic lists use),
    // entry 12 and its last entry are fixed.
    void registryOrder()
    {
        const auto &registry = JsonConvert::registry();
        QCOMPARE(registry.size(), 30);
        QCOMPARE(QString::fromLatin1(registry.first().name), QStringLiteral("AddCategoryEntity"));
        QCOMPARE(QString::fromLatin1(registry.at(12).name), QStringLiteral("PullTodoEntity"));
        QCOMPARE(QString::fromLatin1(registry.last().name), QStringLiteral("UserInfoEntity"));
    }

    void unsetFieldsAndDefaults()
    {
        // Optional members throw UnsetFieldError from their getter when absent, while plain
        // members such as trend, uuid and syncTime default to 0.
        const auto pulled = PullCategoryEntity::fromJson(QJsonObject{{"uuid", 3}, {"title", "t"}});
        QCOMPARE(pulled.uuid(), 3);
        QVERIFY_THROWS_EXCEPTION(UnsetFieldError, pulled.syncTime());
        const auto added = AddTodoEntity::fromJson(QJsonObject());
        QCOMPARE(added.trend, 0);
        QCOMPARE(added.uuid, 0);
        QCOMPARE(added.syncTime, 0);
        // Boolean members take 1 and "false"; integer members take numbers and numeric text, so
        // "2" and "25301" read as 2 and 25301.
        const auto todo = PullTodoEntity::fromJson(QJsonObject{{"complete", 1}, {"isAllDay", "false"},
                                                               {"dateYear", 2024}, {"dateYear2", 2025}});
        QCOMPARE(todo.complete(), true);
        QCOMPARE(todo.isAllDay(), false);
        QCOMPARE(todo.dateYear(), 2024);
        QCOMPARE(todo.dateYear2(), 2025);
        const auto user = UserInfoEntity::fromJson(QJsonObject{{"gender", "2"}});
        // An absent username takes its record's fixed default text.
        QCOMPARE(user.username, QStringLiteral("加载中..."));
        QCOMPARE(user.gender, 2);
        const auto update = AppUpdateEntity::fromJson(QJsonObject{{"lastestVersionCode", "25301"}});
        QCOMPARE(update.lastestVersionCode, 25301);
        // A list with one bad element reads as empty, a list of numeric texts converts, and an
        // absent list stays unset.
        const auto stats = StatisticsDataEntity::fromJson(
            QJsonObject{{"focusAverageList", QJsonArray{1, "x", 3}}, {"monthLengthList", QJsonArray{"4", 5}}});
        QVERIFY(stats.focusAverageList().isEmpty());
        QCOMPARE(stats.monthLengthList(), QList<qint64>({4, 5}));
        QVERIFY(!stats.yearLengthList.isSet());
        // Inside a nested record, an absent member still throws when read through its getter.
        const auto cos = TempCosEntity::fromJson(QJsonObject{{"credentials", QJsonObject{{"tmpSecretId", "i"}}}});
        QVERIFY_THROWS_EXCEPTION(UnsetFieldError, cos.credentials().sessionToken());
    }

    // Every record reads a full fixture and writes back the same members.
    // Every record reads a full fixture and writes back the same members.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QJsonObject>("fixture");
        QFile file(QStringLiteral(KESTU_SOURCE_DIR "/tests/network/answer_records.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject fixtures = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(fixtures.size(), JsonConvert::registry().size());
        QCOMPARE(fixtures.value("PullTodoEntity").toObject().size(), 49);
        QCOMPARE(fixtures.value("UpdateTodoEntity").toObject().size(), 49);
        for (auto it = fixtures.begin(); it != fixtures.end(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it.value().toObject();
    }
    // Finds the registry entry named by the row, reads the fixture through it as the envelope
    // would, and writes it back. Equality with the fixture means every member is both read and
    // written, and nothing is added.
    void roundTrip()
    {
        QFETCH(QString, record);
        QFETCH(QJsonObject, fixture);
        // Read through the registry, as the envelope does, then written back.
        for (const JsonConvert::Entry &entry : JsonConvert::registry()) {
            if (record != QLatin1String(entry.name))
                continue;
            const std::any read = entry.reader(fixture);
            QCOMPARE(writeBack(read), fixture);
            return;
        }
        // Reached only when a fixture name has no registry entry.
        QFAIL("no registry entry");
    }
};

// A GUI-less application is enough, since these tests use only JSON conversion and QFile.
QTEST_GUILESS_MAIN(TestJsonConvert)
#include "tst_json_convert.moc"
