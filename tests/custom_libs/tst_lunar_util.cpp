/*
 * Checks the packed lunar tables and the conversions built on them, with local time fixed to
 * Beijing before any test runs. SOLAR and LUNAR_MONTH_DAYS hold one row per lunar year, indexed by
 * year minus 1887. LUNAR_INFO covers 1900 to 2099, is indexed by year minus 1900, and repeats
 * fields of the other two. The tests pin single rows and check the rows against each other and
 * against a CSV reference file. They also convert sample dates and every covered date to lunar
 * ones, and check the labels, festivals and name helpers.
 */
#include "custom_libs/lunar/lunar_util.h"

#include <QDate>
#include <QFile>
#include <QTest>
#include <ctime>

class TstLunarUtil : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Setting TZ alone does not change the zone the C library has already loaded; tzset makes
        // it reread TZ now, so local-time conversions use Beijing time on any machine.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void tableRowsFromTheReference_data()
    {
        QTest::addColumn<int>("lunarYear");
        QTest::addColumn<int>("solar");
        QTest::addColumn<int>("monthDays");
        QTest::addColumn<int>("info"); // -1: outside the 1900..2099 table
        // A SOLAR entry packs the solar date of the lunar new year as year * 512 + month * 32 +
        // day: 966732 = 1888 * 512 + 2 * 32 + 12, that is 12 Feb 1888, the first day solarToLunar
        // covers.
        QTest::newRow("1888") << 1888 << 966732 << 5780 << -1;
        QTest::newRow("1900") << 1900 << 972863 << 67949 << 8697535;
        QTest::newRow("2000") << 2000 << 1024069 << 6444 << 824901;
        QTest::newRow("2020") << 2020 << 1034297 << 36501 << 4672185;
        QTest::newRow("2021") << 2021 << 1034828 << 3412 << 436812;
        QTest::newRow("2023") << 2023 << 1035830 << 18869 << 2415286;
        QTest::newRow("2025") << 2025 << 1036861 << 54446 << 6969149;
        QTest::newRow("2099") << 2099 << 1074741 << 23333 << 2986677;
        QTest::newRow("2111") << 2111 << 1080904 << 5548 << -1;
    }
    void tableRowsFromTheReference()
    {
        QFETCH(int, lunarYear);
        QFETCH(int, solar);
        QFETCH(int, monthDays);
        QFETCH(int, info);
        // The two long tables are indexed by lunar year minus 1887, so 1900 reads row 13 (972863,
        // 31 Jan 1900) and 2111 reads row 224.
        QCOMPARE(LunarUtil::SOLAR[size_t(lunarYear - 1887)], solar);
        QCOMPARE(LunarUtil::LUNAR_MONTH_DAYS[size_t(lunarYear - 1887)], monthDays);
        if (info >= 0)
            QCOMPARE(LunarUtil::LUNAR_INFO[size_t(lunarYear - 1900)], info);
    }

    // Every row: the months fill the days up to the next new year, and the 1900..2099
    // table says the same as the other two.
    void tablesAreConsistent()
    {
        // Unpacks a SOLAR entry into year (bits 9 up), month (bits 5 to 8) and day (low 5 bits)
        // and turns it into solarToInt's day number, so two entries can be subtracted to count the
        // days between new years.
        auto dayOf = [](int packed) { return LunarUtil::solarToInt(packed >> 9, (packed >> 5) & 0xF, packed & 0x1F); };
        for (int i = 0; i + 1 < int(LunarUtil::SOLAR.size()); ++i) {
            int sum = 0;
            // monthCount is 13 for a year with a leap month and 12 otherwise; the summed month
            // lengths must equal the days up to the next row's new year, and the last row is
            // skipped because no next row bounds it.
            for (int k = 0; k < LunarUtil::monthCount(i); ++k)
                sum += LunarUtil::monthLength(i, k);
            QVERIFY2(sum == dayOf(LunarUtil::SOLAR[size_t(i + 1)]) - dayOf(LunarUtil::SOLAR[size_t(i)]),
                     qPrintable(QString::number(1887 + i)));
            // Unused low bit of a year without a leap month.
            if (LunarUtil::monthCount(i) == 12)
                QCOMPARE(LunarUtil::LUNAR_MONTH_DAYS[size_t(i)] & 1, 0);
        }
        for (int j = 0; j < int(LunarUtil::LUNAR_INFO.size()); ++j) {
            const int w = LunarUtil::LUNAR_INFO[size_t(j)];
            const int row = j + 13;
            const int d = LunarUtil::LUNAR_MONTH_DAYS[size_t(row)];
            const int s = LunarUtil::SOLAR[size_t(row)];
            // For 2000: 824901 >> 20 and 6444 >> 13 are both 0; (824901 >> 7) & 0x1FFF is 6444;
            // (824901 >> 5) & 3 is 2 and 824901 & 31 is 5, matching SOLAR 1024069 = 2000 * 512 + 2
            // * 32 + 5.
            QCOMPARE((w >> 20) & 0xF, (d >> 13) & 0xF);
            QCOMPARE((w >> 7) & 0x1FFF, d & 0x1FFF);
            QCOMPARE((w >> 5) & 0x3, (s >> 5) & 0xF);
            QCOMPARE(w & 0x1F, s & 0x1F);
            QCOMPARE(s >> 9, 1900 + j);
        }
    }

    void tablesMatchReferenceFile()
    {
        QFile file(QStringLiteral(KESTU_SHARED_DATA_DIR "/lunar-years.csv"));
        if (!file.open(QIODevice::ReadOnly)) {
            // CI always has the reference data: there a missing file is a failure.
            QVERIFY2(qEnvironmentVariable("CI") != QLatin1String("true"),
                     qPrintable(QStringLiteral("reference data not found: ") + file.fileName()));
            QSKIP("reference data not found");
        }
        file.readLine();
        int rows = 0;
        while (!file.atEnd()) {
            const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(','));
            // Lines with fewer than seven fields, such as a blank last line, are passed over.
            if (f.size() < 7)
                continue;
            const int year = f[0].toInt();
            const size_t i = size_t(year - 1887);
            // A year before 1887 wraps to a huge size_t, so this one check keeps both ends from
            // reading past the table.
            QVERIFY(i < LunarUtil::SOLAR.size());
            QCOMPARE(LunarUtil::SOLAR[i], f[2].toInt());
            QCOMPARE(LunarUtil::LUNAR_MONTH_DAYS[i], f[3].toInt());
            QCOMPARE((LunarUtil::LUNAR_MONTH_DAYS[i] >> 13) & 0xF, f[4].toInt());
            if (year >= 1900 && year <= 2099)
                QCOMPARE(LunarUtil::LUNAR_INFO[size_t(year - 1900)], f[5].toInt());
            const QDate newYear = QDate::fromString(f[1], Qt::ISODate);
            // Rebuilds the packing from the ISO date in column 1, so the file's date and its
            // packed number must agree with the table.
            QCOMPARE(LunarUtil::SOLAR[i], newYear.year() * 512 + newYear.month() * 32 + newYear.day());
            ++rows;
        }
        QCOMPARE(rows, 225);
    }

    // Each expected value is {lunar year, month, day, leap flag}; an empty list means the date
    // lies outside the tables. The rows probe both sides of a new year, a leap month beside its
    // regular month, the first and last covered days, and days just outside them.
    void solarToLunar_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<int>>("lunar");
        QTest::newRow("eve 2020") << QDate(2021, 2, 11) << QList<int>{2020, 12, 30, 0};
        QTest::newRow("new year 2021") << QDate(2021, 2, 12) << QList<int>{2021, 1, 1, 0};
        QTest::newRow("leap 2nd 2023") << QDate(2023, 3, 22) << QList<int>{2023, 2, 1, 1};
        QTest::newRow("regular 2nd 2023") << QDate(2023, 2, 20) << QList<int>{2023, 2, 1, 0};
        QTest::newRow("1900 new year") << QDate(1900, 1, 31) << QList<int>{1900, 1, 1, 0};
        QTest::newRow("leap 11th 2033") << QDate(2033, 12, 22) << QList<int>{2033, 11, 1, 1};
        QTest::newRow("2034-02-18") << QDate(2034, 2, 18) << QList<int>{2033, 12, 30, 0};
        QTest::newRow("first covered day") << QDate(1888, 2, 12) << QList<int>{1888, 1, 1, 0};
        QTest::newRow("last covered day") << QDate(2111, 12, 31) << QList<int>{2111, 12, 1, 0};
        QTest::newRow("before the tables") << QDate(1888, 2, 11) << QList<int>{};
        QTest::newRow("long before") << QDate(1500, 6, 1) << QList<int>{};
        QTest::newRow("after the tables") << QDate(2112, 1, 1) << QList<int>{};
        QTest::newRow("far after") << QDate(2500, 1, 1) << QList<int>{};
    }
    void solarToLunar()
    {
        QFETCH(QDate, date);
        QFETCH(QList<int>, lunar);
        QCOMPARE(LunarUtil::solarToLunar(date.year(), date.month(), date.day()), lunar);
    }

    // Every covered day converts to the day after its predecessor's lunar day.
    void conversionWalksWithoutGaps()
    {
        // Starts from the first covered day, known to be {1888, 1, 1, 0}, and walks over 81,000
        // days to the last one.
        QList<int> prev = LunarUtil::solarToLunar(1888, 2, 12);
        for (QDate d(1888, 2, 13); d <= QDate(2111, 12, 31); d = d.addDays(1)) {
            const QList<int> cur = LunarUtil::solarToLunar(d.year(), d.month(), d.day());
            // An empty result inside the range would mean a gap in the tables.
            QCOMPARE(cur.size(), 4);
            if (cur[2] != 1) {
                QCOMPARE(cur[0], prev[0]);
                QCOMPARE(cur[1], prev[1]);
                QCOMPARE(cur[2], prev[2] + 1);
            } else {
                QVERIFY(prev[2] == 29 || prev[2] == 30);
            }
            prev = cur;
        }
    }

    // A solar term wins over 除夕 or 中秋 on the same day, and a festival wins over the month or day
    // name. The first day of a month shows the month name, with 闰 for a leap month. 除夕 falls on
    // day 29 only when the twelfth month has 29 days. Outside the tables the text is empty and no
    // festival is set.
    void dayLabel_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("festival");
        QTest::newRow("除夕 2021") << QDate(2021, 2, 11) << QStringLiteral("除夕") << true;
        QTest::newRow("春节 2021") << QDate(2021, 2, 12) << QStringLiteral("春节") << true;
        QTest::newRow("leap month name") << QDate(2023, 3, 22) << QStringLiteral("闰二月") << false;
        QTest::newRow("month name") << QDate(2023, 2, 20) << QStringLiteral("二月") << false;
        QTest::newRow("day name") << QDate(2023, 2, 21) << QStringLiteral("初二") << false;
        QTest::newRow("国庆节") << QDate(2021, 10, 1) << QStringLiteral("国庆节") << true;
        QTest::newRow("中秋") << QDate(2021, 9, 21) << QStringLiteral("中秋") << true;
        QTest::newRow("母亲节") << QDate(2021, 5, 9) << QStringLiteral("母亲节") << true;
        QTest::newRow("感恩节") << QDate(2021, 11, 25) << QStringLiteral("感恩节") << true;
        QTest::newRow("父亲节") << QDate(2021, 6, 20) << QStringLiteral("父亲节") << true;
        QTest::newRow("立春 over 除夕") << QDate(2019, 2, 4) << QStringLiteral("立春") << true;
        QTest::newRow("白露 over 中秋") << QDate(2014, 9, 8) << QStringLiteral("白露") << true;
        QTest::newRow("清明") << QDate(2021, 4, 4) << QStringLiteral("清明") << true;
        QTest::newRow("闰冬月 2033") << QDate(2033, 12, 22) << QStringLiteral("闰冬月") << false;
        QTest::newRow("雨水 over 除夕 2034") << QDate(2034, 2, 18) << QStringLiteral("雨水") << true;
        QTest::newRow("除夕 after a 29-day 12th month") << QDate(2022, 1, 31) << QStringLiteral("除夕") << true;
        QTest::newRow("not 除夕 on day 29 of a 30-day 12th month") << QDate(2021, 2, 10)
                                                                 << QStringLiteral("廿九") << false;
        QTest::newRow("before the tables") << QDate(1888, 1, 1) << QString() << false;
        QTest::newRow("after the tables") << QDate(2112, 1, 1) << QString() << false;
    }
    void dayLabel()
    {
        QFETCH(QDate, date);
        QFETCH(QString, label);
        QFETCH(bool, festival);
        const LunarUtil::DayLabel got = LunarUtil::getDayLabel(date.year(), date.month(), date.day());
        QCOMPARE(got.text, label);
        QCOMPARE(got.festival, festival);
    }

    // Arguments are lunar year, month, day and leap flag; lunar 2033's twelfth month has 30 days
    // and 2021's has 29, so 除夕 lands on day 30 and day 29.
    void traditionFestivals()
    {
        QCOMPARE(LunarUtil::getTraditionFestival(2033, 12, 30, 0), QStringLiteral("除夕"));
        QCOMPARE(LunarUtil::getTraditionFestival(2021, 12, 29, 0), QStringLiteral("除夕"));
        // A leap month's day has the regular month's festival.
        QCOMPARE(LunarUtil::getTraditionFestival(2009, 5, 5, 1), QStringLiteral("端午"));
        QCOMPARE(LunarUtil::getTraditionFestival(2009, 5, 5, 0), QStringLiteral("端午"));
        // No New Year's Eve outside lunar years 1900 to 2099.
        QCOMPARE(LunarUtil::daysInLunarMonth(1899, 0), 0);
        QCOMPARE(LunarUtil::daysInLunarMonth(2100, 0), 0);
        for (int day : {29, 30}) {
            QCOMPARE(LunarUtil::getTraditionFestival(1899, 12, day, 0), QString());
            QCOMPARE(LunarUtil::getTraditionFestival(2100, 12, day, 0), QString());
        }
    }

    void namesAndKeys()
    {
        QCOMPARE(LunarUtil::getString(5, 5), QStringLiteral("0505"));
        QCOMPARE(LunarUtil::dateToString(2021, 5, 9), QStringLiteral("20210509"));
        // With day 1 numToChinese gives the month's name, otherwise the day's; a month above 12 or
        // a day above 30 gives an empty string.
        QCOMPARE(LunarUtil::numToChinese(12, 1, 0), QStringLiteral("腊月"));
        QCOMPARE(LunarUtil::numToChinese(4, 30, 0), QStringLiteral("三十"));
        QCOMPARE(LunarUtil::numToChineseMonth(11, 1), QStringLiteral("闰冬月"));
        QCOMPARE(LunarUtil::numToChinese(13, 1, 0), QString());
        QCOMPARE(LunarUtil::numToChinese(1, 31, 0), QString());
        QCOMPARE(LunarUtil::getSpecialFestivals(2021),
                 (QStringList{QStringLiteral("20210509母亲节"), QStringLiteral("20210620父亲节"),
                              QStringLiteral("20211125感恩节")}));
        // From 28 Feb 2020 to 28 Feb 2021 is 366 days because 2020 has 29 Feb, and one more day
        // reaches 1 Mar 2021, giving 367.
        QCOMPARE(LunarUtil::solarToInt(2021, 3, 1) - LunarUtil::solarToInt(2020, 2, 28), 367);
    }
};

QTEST_GUILESS_MAIN(TstLunarUtil)
#include "tst_lunar_util.moc"
