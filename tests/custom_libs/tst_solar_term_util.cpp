/*
 * Checks SolarTermUtil's 24 solar terms per year, each given as "yyyyMMdd" plus the term's name.
 * Each list starts with 立春 and ends with the same year's January terms 小寒 and 大寒. Besides
 * whole-year and spot checks, the tests probe terms close to Beijing midnight, years far from the
 * present and independence from the process time zone. They also check the ΔT function
 * worldTimeDiff and compare the built-in E series with a CSV of reference terms.
 */
#include "custom_libs/lunar/solar_term_util.h"

#include <QFile>
#include <QTest>
#include <ctime>

namespace {

void setTimeZone(const char *tz)
{
    // tzset rereads TZ at once, so each switch takes effect for the next getSolarTerms call.
    qputenv("TZ", tz);
    tzset();
}

} // namespace

class TstSolarTermUtil : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { setTimeZone("Asia/Shanghai"); }

    void fullYear2021()
    {
        // The two January terms come last, so the list is not in date order.
        const QStringList expected = QString::fromUtf8(
            "20210203立春 20210218雨水 20210305惊蛰 20210320春分 20210404清明 20210420谷雨 20210505立夏 "
            "20210521小满 20210605芒种 20210621夏至 20210707小暑 20210722大暑 20210807立秋 20210823处暑 "
            "20210907白露 20210923秋分 20211008寒露 20211023霜降 20211107立冬 20211122小雪 20211207大雪 "
            "20211221冬至 20210105小寒 20210120大寒").split(QLatin1Char(' '));
        QCOMPARE(SolarTermUtil::getSolarTerms(2021), expected);
    }

    void otherYears()
    {
        const QStringList y2000 = SolarTermUtil::getSolarTerms(2000);
        QCOMPARE(y2000.size(), 24);
        QCOMPARE(y2000.first(), QStringLiteral("20000204立春"));
        QCOMPARE(y2000.mid(22), (QStringList{QStringLiteral("20000106小寒"), QStringLiteral("20000121大寒")}));
        QCOMPARE(SolarTermUtil::getSolarTerms(1900).mid(0, 4),
                 (QStringList{QStringLiteral("19000204立春"), QStringLiteral("19000219雨水"),
                              QStringLiteral("19000306惊蛰"), QStringLiteral("19000321春分")}));
    }

    // Terms within minutes of Beijing midnight: each one catches a missing correction
    // (the UTC+8 shift, ΔT, aberration or nutation).
    void nearMidnight_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("term");
        QTest::newRow("冬至 2021") << 2021 << QStringLiteral("20211221冬至");
        QTest::newRow("惊蛰 2014") << 2014 << QStringLiteral("20140306惊蛰");
        QTest::newRow("小寒 1982") << 1982 << QStringLiteral("19820106小寒");
        QTest::newRow("春分 2051") << 2051 << QStringLiteral("20510320春分");
    }
    void nearMidnight()
    {
        QFETCH(int, year);
        QFETCH(QString, term);
        // On failure the message prints the whole year's list, showing the day the term fell on
        // instead.
        QVERIFY2(SolarTermUtil::getSolarTerms(year).contains(term),
                 qPrintable(SolarTermUtil::getSolarTerms(year).join(QLatin1Char(' '))));
    }

    void sameInEveryTimeZone()
    {
        setTimeZone("Asia/Shanghai");
        const QStringList shanghai = SolarTermUtil::getSolarTerms(2014);
        // The list must not move with the local zone, whether far west of Beijing, at UTC or at
        // UTC+14.
        for (const char *tz : {"UTC", "America/Los_Angeles", "Pacific/Kiritimati"}) {
            setTimeZone(tz);
            QCOMPARE(SolarTermUtil::getSolarTerms(2014), shanghai);
        }
        // Restores the zone set in initTestCase so later tests see the same local time.
        setTimeZone("Asia/Shanghai");
    }

    void farYearsStillGiveDates()
    {
        for (int year : {-5000, 7000}) {
            const QStringList terms = SolarTermUtil::getSolarTerms(year);
            QCOMPARE(terms.size(), 24);
            // Index 3 is the fourth term; even far years must keep the order of the list.
            QVERIFY(terms.at(3).endsWith(QStringLiteral("春分")));
        }
        // ΔT grows moving away from the present in both directions.
        QVERIFY(SolarTermUtil::worldTimeDiff(-5000) > SolarTermUtil::worldTimeDiff(-4000));
        QVERIFY(SolarTermUtil::worldTimeDiff(7000) > SolarTermUtil::worldTimeDiff(6000));
    }

    void deltaT()
    {
        // Segment starts give their c0; the last segment reaches the closing year 6000.
        QCOMPARE(SolarTermUtil::worldTimeDiff(2000), 64.7);
        QCOMPARE(SolarTermUtil::worldTimeDiff(1900), -2.3);
        // The expected value is the sum of the last segment's four coefficients, compared within
        // 1e-6 because a floating-point sum may round differently.
        QVERIFY(qAbs(SolarTermUtil::worldTimeDiff(6000) - (279.4 + 7329.5 + 42957.9 + 15.8)) < 1e-6);
    }

    // The built-in series are the reference's first terms, in order.
    void seriesMatchReference()
    {
        QFile file(QStringLiteral(KESTU_SHARED_DATA_DIR "/vsop87d-earth-first-terms.csv"));
        if (!file.open(QIODevice::ReadOnly)) {
            // CI always has the reference data: there a missing file is a failure.
            QVERIFY2(qEnvironmentVariable("CI") != QLatin1String("true"),
                     qPrintable(QStringLiteral("reference data not found: ") + file.fileName()));
            QSKIP("reference data not found");
        }
        // Each series is a flat list of triples, one per term; the file names the series in column
        // 0 and the term's index in column 2.
        const std::map<QString, std::span<const double>> series = {
            {QStringLiteral("E10"), SolarTermUtil::E10}, {QStringLiteral("E11"), SolarTermUtil::E11},
            {QStringLiteral("E12"), SolarTermUtil::E12}, {QStringLiteral("E13"), SolarTermUtil::E13},
            {QStringLiteral("E14"), SolarTermUtil::E14}, {QStringLiteral("E15"), SolarTermUtil::E15},
            {QStringLiteral("E20"), SolarTermUtil::E20}, {QStringLiteral("E21"), SolarTermUtil::E21},
            {QStringLiteral("E30"), SolarTermUtil::E30}, {QStringLiteral("E31"), SolarTermUtil::E31},
            {QStringLiteral("E32"), SolarTermUtil::E32}, {QStringLiteral("E33"), SolarTermUtil::E33},
        };
        std::map<QString, size_t> seen;
        file.readLine();
        while (!file.atEnd()) {
            const QStringList f = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char(','));
            // The header line is already read; other lines whose field count is not six are passed
            // over.
            if (f.size() != 6)
                continue;
            const auto it = series.find(f[0]);
            QVERIFY2(it != series.end(), qPrintable(f[0]));
            const size_t i = f[2].toUInt();
            // seen counts the terms met so far per series, so the indices must run 0, 1, 2 in file
            // order with no gap or repeat.
            QCOMPARE(i, seen[f[0]]++);
            // Fails before reading past the series when the file lists more terms than it holds.
            QVERIFY(3 * i + 2 < it->second.size());
            for (int k = 0; k < 3; ++k)
                QCOMPARE(it->second[3 * i + size_t(k)], f[3 + k].toDouble());
        }
        // Each series must hold exactly the terms the file lists; a series absent from the file
        // gets a count of 0 from operator[] and fails unless it is empty.
        for (const auto &[name, values] : series)
            QCOMPARE(seen[name] * 3, values.size());
    }
};

QTEST_GUILESS_MAIN(TstSolarTermUtil)
#include "tst_solar_term_util.moc"
