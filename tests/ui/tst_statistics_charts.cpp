// The focus statistics without a server: the choices and their names, the answer read
// with bounds, and the charts' geometry (tops, labels, bars, tooltips, pie sections,
// badges and the ranked list) read from the pure functions and the painted widgets.
#include "network/model/account_entities.h"
#include "ui/statistics/statistics_chart_geometry.h"
#include "ui/statistics/statistics_charts.h"
#include "ui/statistics/statistics_choices.h"
#include "ui/statistics/statistics_data.h"
#include "ui/app/app_style.h"

#include <QJsonDocument>
#include <QScopeGuard>
#include <QTest>
#include <limits>
#include <numeric>
#include <stdexcept>

using namespace StatisticsCharts;
using Entries = QList<StatisticsDistributionEntry>;
// Registers the entry list type with Qt's meta-type system so distribution_data can use it as a
// QTest column and QFETCH can read it back.
Q_DECLARE_METATYPE(Entries)

class TstStatisticsCharts : public QObject {
    Q_OBJECT

    static QStringList texts(const QList<AxisLabel> &labels)
    {
        // Collects only the text of each label, in layout order, so tests can compare labels as a
        // plain string list and leave their boxes aside.
        QStringList out;
        for (const AxisLabel &l : labels)
            out << l.text;
        return out;
    }
    static QStringList leftTexts(BarKind kind, qint64 top)
    {
        // Lays out a 320 by 320 chart with no values, since the left labels depend only on the
        // kind and the top. For example, a Month top of 21600 gives 13 labels from 0.0h to 6.0h in
        // 0.5h steps.
        return texts(layoutBars(barSetup(kind, top), {}, QSizeF(320, 320)).leftLabels);
    }
    static StatisticsDataEntity entity(const char *json)
    {
        return StatisticsDataEntity::fromJson(QJsonDocument::fromJson(json).object());
    }

private slots:
    // ---- choices and names ----

    void initialChoicesAndQuery()
    {
        // On 2023-03-05 the starting choices point the day, month and year at today, and the range
        // at the eight days from 2023-02-26 through today, as the expected query fields show.
        const StatisticsChoices c = StatisticsChoices::initial(QDate(2023, 3, 5));
        QStringList fields;
        // params() yields name and value pairs in a fixed order. The comparison below checks that
        // order as well as each value, and that the distribution type starts at 0.
        for (const auto &[name, value] : c.params())
            fields << name + QLatin1Char('=') + value.toString();
        QCOMPARE(fields, QStringList({"focusAndThingsYear=2023", "focusAndThingsMonth=3", "focusAndThingsDay=5",
                                      "timeLengthDistributeFromYear=2023", "timeLengthDistributeFromMonth=2",
                                      "timeLengthDistributeFromDay=26", "timeLengthDistributeToYear=2023",
                                      "timeLengthDistributeToMonth=3", "timeLengthDistributeToDay=5",
                                      "monthTimeDistributeYear=2023", "monthTimeDistributeMonth=3",
                                      "yearTimeDistributeYear=2023", "timeLengthDistributeType=0"}));
    }

    // Each row gives the current date, the chosen day and range, and the four names expected in
    // the order day, range, month, year. The month and year stay at their initial values in every
    // row, so their names are always the ones for the current month and year.
    void names_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QStringList>("names"); // day, range, month, year
        // A range ending today writes its start as month-day and its end with the same word the
        // day name uses for today. A range in a past year, as in the next row, writes both ends in
        // full.
        QTest::newRow("opened") << QDate(2023, 3, 5) << QDate(2023, 3, 5) << QDate(2023, 2, 26) << QDate(2023, 3, 5)
                                << QStringList{"今天", "02-26 ~ 今天", "本月", "今年"};
        QTest::newRow("other year") << QDate(2023, 1, 1) << QDate(2022, 12, 31) << QDate(2022, 12, 25)
                                    << QDate(2022, 12, 31) << QStringList{"2022-12-31", "2022-12-25 ~ 2022-12-31", "本月", "今年"};
        // A range of one day is named by that day alone, without the separator.
        QTest::newRow("one day") << QDate(2023, 3, 5) << QDate(2023, 3, 5) << QDate(2023, 3, 1) << QDate(2023, 3, 1)
                                 << QStringList{"今天", "03-01", "本月", "今年"};
        // When that single day is today, the range name is the same word as the day name.
        QTest::newRow("today alone") << QDate(2023, 3, 5) << QDate(2023, 3, 5) << QDate(2023, 3, 5) << QDate(2023, 3, 5)
                                     << QStringList{"今天", "今天", "本月", "今年"};
    }
    void names()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, day);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QStringList, names);
        // Starting from the initial choices keeps the month and year on today's, which is why
        // every row expects the same month and year names.
        StatisticsChoices c = StatisticsChoices::initial(today);
        c.day = day;
        // Both ends are given in every row, so setRange must accept each one.
        QVERIFY(c.setRange(start, end));
        QCOMPARE((QStringList{c.dayName(today), c.rangeName(today), c.monthName(today), c.yearName(today)}), names);
    }

    void steps()
    {
        // Starting on the first day of a year makes each step cross a year boundary. One day back
        // lands on 2022-12-31, which is then named with its full date.
        StatisticsChoices c = StatisticsChoices::initial(QDate(2023, 1, 1));
        c.moveDay(-1);
        QCOMPARE(c.day, QDate(2022, 12, 31));
        QCOMPARE(c.dayName(QDate(2023, 1, 1)), QStringLiteral("2022-12-31"));
        c.moveDay(1);
        // Stepping forward again returns to today, which takes the today name again.
        QCOMPARE(c.dayName(QDate(2023, 1, 1)), QStringLiteral("今天"));

        c.monthYear = 2022;
        c.month = 12;
        // A month outside the current year carries its year in the name.
        QCOMPARE(c.monthName(QDate(2023, 1, 1)), QStringLiteral("2022年12月"));
        c.moveMonth(1);
        // After stepping from 2022-12 to 2023-01, the name drops the year when today lies in 2023
        // and keeps it when today is in 2024. The name therefore depends on the today passed in,
        // not on the choices alone.
        QCOMPARE(c.monthName(QDate(2023, 3, 5)), QStringLiteral("1月"));
        QCOMPARE(c.monthName(QDate(2024, 3, 5)), QStringLiteral("2023年1月"));
        c.moveMonth(-1);
        // Stepping back restores both fields, so moveMonth carries the year across December and
        // January in both directions.
        QCOMPARE(std::pair(c.monthYear, c.month), std::pair(2022, 12));

        // Only one month at a time; a refused step changes nothing.
        const StatisticsChoices before = c;
        // A step of 2 must throw std::invalid_argument. Reaching the next line means it did not
        // throw.
        try {
            c.moveMonth(2);
            QFAIL("a step of 2 was taken");
        } catch (const std::invalid_argument &e) {
            // The exception text is compared exactly, so changing the message breaks this test.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("只能1或-1"));
        }
        // Comparison with the copy taken before the step shows the throw left every field
        // untouched.
        QVERIFY(c == before);

        c.moveYear(-1);
        // A past year is named by its number with the year suffix.
        QCOMPARE(c.yearName(QDate(2023, 1, 1)), QStringLiteral("2022年"));
    }

    void rangeFromTheDialog()
    {
        StatisticsChoices c = StatisticsChoices::initial(QDate(2023, 3, 5));
        const StatisticsChoices before = c;
        // With neither end given, setRange refuses, returns false and changes nothing.
        QVERIFY(!c.setRange(std::nullopt, std::nullopt));
        QVERIFY(c == before);
        // With only a start given, both ends become that start, a one-day range.
        QVERIFY(c.setRange(QDate(2023, 3, 1), std::nullopt));
        QCOMPARE(std::pair(c.rangeStart, c.rangeEnd), std::pair(QDate(2023, 3, 1), QDate(2023, 3, 1)));
        // With only an end given, both ends become that end, so the earlier start of 03-01 is
        // dropped rather than kept.
        QVERIFY(c.setRange(std::nullopt, QDate(2023, 3, 2)));
        QCOMPARE(std::pair(c.rangeStart, c.rangeEnd), std::pair(QDate(2023, 3, 2), QDate(2023, 3, 2)));
    }

    // ---- the answer read with bounds ----

    void answerBounds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<qint64>>("hours");  // the first entries; the rest must be 0
        QTest::addColumn<qint64>("total");
        // Short lists are padded with zeros up to 24, 31 and 12 entries, so each list still sums
        // to 15.
        QTest::newRow("five entries each")
            << QByteArray(R"({"focusAverageList":[1,2,3,4,5],"monthLengthList":[1,2,3,4,5],"yearLengthList":[1,2,3,4,5],
                             "totalFocusDict":{"totalFocusLength":60}})")
            << QList<qint64>{1, 2, 3, 4, 5} << qint64(60);
        // Lists longer than their length are cut. The 26 hour entries become 24, dropping both
        // 99s; 33 days become 31; 13 months become 12, dropping the 7. The leading -5 and the
        // negative total both read as 0, so the first two hours are 0 and 1.
        QTest::newRow("too long, negatives")
            << QByteArray(R"({"focusAverageList":[-5,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,99,99],
                             "monthLengthList":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1],
                             "yearLengthList":[1,1,1,1,1,1,1,1,1,1,1,1,7],"totalFocusDict":{"totalFocusLength":-3}})")
            << QList<qint64>{0, 1} << qint64(0);
        // An empty object still gives full-length lists and a zero total.
        QTest::newRow("no objects, no lists") << QByteArray("{}") << QList<qint64>{} << qint64(0);
    }
    void answerBounds()
    {
        QFETCH(QByteArray, json);
        QFETCH(QList<qint64>, hours);
        QFETCH(qint64, total);
        const StatisticsDataEntity e = StatisticsDataEntity::fromJson(QJsonDocument::fromJson(json).object());
        // The lengths below are fixed whatever lengths the answer had.
        const StatisticsData d = StatisticsData::read(&e);
        QCOMPARE(d.focusAverageList.size(), 24);
        QCOMPARE(d.monthLengthList.size(), 31);
        QCOMPARE(d.yearLengthList.size(), 12);
        // mid with the expected size compares only the leading entries. For the empty row it
        // compares two empty lists.
        QCOMPARE(d.focusAverageList.mid(0, hours.size()), hours);
        for (const QList<qint64> *list : {&d.focusAverageList, &d.monthLengthList, &d.yearLengthList}) {
            for (int i = 0; i < list->size(); ++i)
                QVERIFY(list->at(i) >= 0);
            // Only the five-entry row has known sums: 1+2+3+4+5 = 15 in each list, with the
            // padding adding nothing.
            if (hours.size() == 5)
                QCOMPARE(std::accumulate(list->cbegin(), list->cend(), qint64(0)), qint64(15));
        }
        QCOMPARE(d.totalFocusLength, total);
        // No row carries the day's focus times, so that field stays an empty string.
        QCOMPARE(d.strDayFocusTimes, QString());
    }

    // Seconds below zero read as 0 wherever the answer holds seconds (the counts are not
    // seconds and are read as they come).
    void negativeSecondsReadAsZero_data()
    {
        QTest::addColumn<QByteArray>("json"); // "-7" stands where 0 is read
        QTest::newRow("total") << QByteArray(R"({"totalFocusDict":{"totalFocusTimes":2,"totalFocusLength":-7}})");
        QTest::newRow("day") << QByteArray(R"({"dayFocusDict":{"dayFocusTimes":2,"dayFocusLength":-7}})");
        QTest::newRow("distribution")
            << QByteArray(R"({"timeLengthDistributeList":[{"title":"a","focusLength":60},{"title":"b","focusLength":-7}]})");
        QTest::newRow("hours") << QByteArray(R"({"focusAverageList":[60,-7,60]})");
        QTest::newRow("days of the month") << QByteArray(R"({"monthLengthList":[60,60,-7]})");
        QTest::newRow("months of the year") << QByteArray(R"({"yearLengthList":[-7,60]})");
    }
    void negativeSecondsReadAsZero()
    {
        QFETCH(QByteArray, json);
        const auto read = [](const QByteArray &text) {
            const StatisticsDataEntity e = StatisticsDataEntity::fromJson(QJsonDocument::fromJson(text).object());
            return StatisticsData::read(&e);
        };
        // Replacing every -7 with 0 builds the answer that should read the same. In each row, -7
        // appears only where a seconds value stands.
        QByteArray zero = json;
        zero.replace("-7", "0");
        const StatisticsData d = read(json);
        // Equal results show that the negative is read as 0 and that nothing else in the row
        // changed because of it.
        QVERIFY(d == read(zero));
        // Each row also holds a positive value or a count, so the result must differ from a
        // default. A reader that dropped the whole object therefore fails here.
        QVERIFY(!(d == StatisticsData()));
    }

    void noAnswerIsZeros()
    {
        // A null entity pointer gives the default data, which already has the fixed list lengths,
        // such as 31 zeros for the month.
        const StatisticsData d = StatisticsData::read(nullptr);
        QVERIFY(d == StatisticsData());
        QVERIFY(d.distribution.isEmpty());
        QCOMPARE(d.monthLengthList, QList<qint64>(31, 0));
    }

    // ---- bar charts ----

    void tops_data()
    {
        // Each row puts one value, largest, into an otherwise empty list. It gives the top the
        // kind should choose, and the first, second and last of the 13 left labels, whose step is
        // a twelfth of the top.
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("last");
        // For Month, 0 seconds gives a 6-hour top (21600, steps of 0.5h). 7 hours gives 12 hours
        // (43200, steps of 1.0h), and 25 hours is held at 24 hours (86400, steps of 2.0h).
        QTest::newRow("month 0") << int(BarKind::Month) << qint64(0) << qint64(21600) << "0.0h" << "0.5h" << "6.0h";
        QTest::newRow("month 7h") << int(BarKind::Month) << qint64(25200) << qint64(43200) << "0.0h" << "1.0h" << "12.0h";
        QTest::newRow("month 25h") << int(BarKind::Month) << qint64(90000) << qint64(86400) << "0.0h" << "2.0h" << "24.0h";
        // For Year, 0 gives 24 hours and 200000 seconds gives 72 hours (259200, steps of 6h).
        // 3000000 is held at 744 hours, which is 31 days of 86400 seconds (2678400, steps of 62h).
        QTest::newRow("year 0") << int(BarKind::Year) << qint64(0) << qint64(86400) << "0h" << "2h" << "24h";
        QTest::newRow("year 200000") << int(BarKind::Year) << qint64(200000) << qint64(259200) << "0h" << "6h" << "72h";
        QTest::newRow("year 3000000") << int(BarKind::Year) << qint64(3000000) << qint64(2678400) << "0h" << "62h" << "744h";
        // The 64-bit maximum must still give the caps, so choosing the top cannot overflow on the
        // largest input.
        QTest::newRow("year huge") << int(BarKind::Year) << qint64(std::numeric_limits<qint64>::max()) << qint64(2678400)
                                   << "0h" << "62h" << "744h";
        QTest::newRow("month huge") << int(BarKind::Month) << qint64(std::numeric_limits<qint64>::max())
                                    << qint64(86400) << "0.0h" << "2.0h" << "24.0h";
        // A value 21599 below the maximum sits within one 21600-second step of it and must also
        // reach the 24-hour cap.
        QTest::newRow("month a step below huge") << int(BarKind::Month)
                                                 << qint64(std::numeric_limits<qint64>::max() - 21599) << qint64(86400)
                                                 << "0.0h" << "2.0h" << "24.0h";
        // The hour chart has the fixed top kHourTop of 3600 seconds, in 12 steps of 5 minutes.
        QTest::newRow("hour") << int(BarKind::Hour) << qint64(0) << qint64(3600) << "0m" << "5m" << "60m";
    }
    void tops()
    {
        QFETCH(int, kind);
        QFETCH(qint64, largest);
        QFETCH(qint64, top);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, last);
        const BarKind k = BarKind(kind);
        // Year lists have 12 entries and the others 31. The Hour kind takes kHourTop and never
        // reads the list.
        QList<qint64> list(k == BarKind::Year ? 12 : 31, 0);
        // Index 3 exists in both sizes. Only the largest value matters for the top.
        list[3] = largest;
        const qint64 got = k == BarKind::Month ? monthTop(list) : k == BarKind::Year ? yearTop(list) : kHourTop;
        QCOMPARE(got, top);
        const QStringList labels = leftTexts(k, got);
        // The 13 labels mark the 12 equal steps from 0 to the top.
        QCOMPARE(labels.size(), 13);
        QCOMPARE(labels.at(0), first);
        QCOMPARE(labels.at(1), second);
        QCOMPARE(labels.at(12), last);
    }

    void groupsAndBottomLabels()
    {
        // The hour chart draws 24 groups, one per hour, each labelled with its start time.
        const BarChartLayout hours = layoutBars(barSetup(BarKind::Hour, kHourTop), {}, QSizeF(320, 320));
        QCOMPARE(hours.bars.size(), 24);
        QCOMPARE(texts(hours.bottomLabels).first(), QStringLiteral("00:00"));
        QCOMPARE(texts(hours.bottomLabels).last(), QStringLiteral("23:00"));
        QCOMPARE(texts(hours.bottomLabels).size(), 24);
        // Turned labels stand in the 28 reserved under the plot.
        QVERIFY(hours.plot.bottom() <= 320.0 - 28);
        // Each turned label must start under the plot, be at least 26 tall for its upward text,
        // and end inside the 320 chart.
        for (const AxisLabel &a : hours.bottomLabels)
            QVERIFY(a.rect.top() >= hours.plot.bottom() && a.rect.height() >= 26 && a.rect.bottom() <= 320);

        // The month chart has 31 groups whatever the month; labels on 1, 3, ... 31.
        const BarChartLayout month = layoutBars(barSetup(BarKind::Month, 21600), {}, QSizeF(320, 320));
        // All 31 groups are drawn, but only odd days are labelled, giving 16 labels from 1 to 31.
        QCOMPARE(month.bars.size(), 31);
        QCOMPARE(texts(month.bottomLabels).size(), 16);
        QCOMPARE(texts(month.bottomLabels).first(), QStringLiteral("1"));
        QCOMPARE(texts(month.bottomLabels).at(1), QStringLiteral("3"));
        QCOMPARE(texts(month.bottomLabels).last(), QStringLiteral("31"));

        // The year chart has one group per month, each named with the month suffix.
        const BarChartLayout year = layoutBars(barSetup(BarKind::Year, 86400), {}, QSizeF(320, 320));
        QCOMPARE(year.bars.size(), 12);
        QCOMPARE(texts(year.bottomLabels).first(), QStringLiteral("1月"));
        QCOMPARE(texts(year.bottomLabels).last(), QStringLiteral("12月"));
    }

    void barsInsideThePlot()
    {
        // A 400 by 300 chart with a 24-hour top. layoutBars takes the heights as doubles.
        const BarChartSetup s = barSetup(BarKind::Year, 86400);
        QList<double> values(12, 0);
        values[0] = 43200;   // half the top
        values[1] = 86400;   // the top
        values[2] = 900000;  // above the top: drawn at the top
        const BarChartLayout l = layoutBars(s, values, QSizeF(400, 300));
        // A bar's height is the value over the top times the plot height. 43200 of 86400 is
        // exactly half, compared exactly.
        QCOMPARE(l.bars.at(0).height(), l.plot.height() / 2);
        QCOMPARE(l.bars.at(1).top(), l.plot.top());
        QCOMPARE(l.bars.at(2).top(), l.plot.top());
        // A zero value gives a bar of no height.
        QCOMPARE(l.bars.at(3).height(), 0.0);
        // At 400 wide, each of the 12 bars is 20 wide.
        QCOMPARE(l.bars.at(0).width(), 20.0);
        // There are 13 grid lines, one per left label, running from the plot's bottom to its top.
        QCOMPARE(l.gridY.size(), 13);
        QCOMPARE(l.gridY.first(), l.plot.bottom());
        QCOMPARE(l.gridY.last(), l.plot.top());
        // Groups keep the same space between them and at both ends, in order.
        const double gap = l.bars.at(0).left() - l.plot.left();
        QVERIFY(gap > 0);
        QCOMPARE(l.plot.right() - l.bars.at(11).right(), gap);
        for (int i = 1; i < 12; ++i)
            QCOMPARE(l.bars.at(i).left() - l.bars.at(i - 1).right(), gap);
        // Every bar's strip picks its group.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(groupAt(l, QPointF(l.bars.at(i).center().x(), l.plot.center().y())), i);
        // A point at x 5 lies left of the plot and belongs to no group, which groupAt reports as
        // -1.
        QCOMPARE(groupAt(l, QPointF(5, l.plot.center().y())), -1);
    }

    void tooltips_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("position");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        // Hour tooltips name the hour span. 214 seconds shows as 3m, so the remaining seconds are
        // dropped, while 0 shows as 0s.
        QTest::newRow("hour 9") << int(BarKind::Hour) << 9 << qint64(214) << "9:00-10:00\n平均专注：3m";
        QTest::newRow("hour 23") << int(BarKind::Hour) << 23 << qint64(0) << "23:00-24:00\n平均专注：0s";
        // Month position 4 is the 5th day of month 3 of 2023, and 1500 seconds is 25m. In the next
        // row, year position 2 is the third month, and 2100 seconds is 35m.
        QTest::newRow("day 5") << int(BarKind::Month) << 4 << qint64(1500) << "2023年3月5日\n专注：25m";
        QTest::newRow("March") << int(BarKind::Year) << 2 << qint64(2100) << "2023年3月\n专注：35m";
    }
    void tooltips()
    {
        QFETCH(int, kind);
        QFETCH(int, position);
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(tooltipText(BarKind(kind), position, value, 2023, 3), text);
    }

    void tooltipStaysInside_data()
    {
        QTest::addColumn<QRectF>("bar");
        // Bars at the left edge, the right edge and the middle, tall and short, all of them in a
        // 320 chart.
        QTest::newRow("left edge, tall") << QRectF(2, 0, 10, 300);
        QTest::newRow("right edge") << QRectF(310, 200, 10, 100);
        QTest::newRow("middle") << QRectF(150, 250, 10, 50);
    }
    void tooltipStaysInside()
    {
        QFETCH(QRectF, bar);
        const QSizeF chart(320, 320);
        // The box adds 32 to the width and 16 to the height of the 120 by 40 text, giving 152 by
        // 56, and is moved to stay inside the chart wherever the bar stands.
        const QRectF box = tooltipRect(QSizeF(120, 40), bar, chart);
        QVERIFY(QRectF(QPointF(0, 0), chart).contains(box));
        QCOMPARE(box.size(), QSizeF(152, 56));
    }

    void barWidgetAnimatesAndFollowsTheTouch()
    {
        BarChartWidget chart(BarKind::Year);
        chart.resize(320, 320);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QCOMPARE(chart.height(), 320); // square
        QList<qint64> values(12, 0);
        values[2] = 2100;
        // setData takes the values, the top and the year. It starts an animation that must end
        // within a second.
        chart.setData(values, 86400, 2023);
        QVERIFY(chart.isAnimating());
        QTRY_VERIFY_WITH_TIMEOUT(!chart.isAnimating(), 1000);
        const double full = chart.chartLayout().bars.at(2).height();
        // Once still, the bar's height is the plot height times 2100 over 86400.
        QCOMPARE(full, chart.chartLayout().plot.height() * 2100 / 86400);

        // A new value moves the bar from where it stood.
        values[2] = 4200;
        chart.setData(values, 86400, 2023);
        // Right after the new value, the bar is still below its new height of twice the old,
        // because it grows from where it stood rather than jumping.
        QVERIFY(chart.chartLayout().bars.at(2).height() < 2 * full);
        QTRY_COMPARE_WITH_TIMEOUT(chart.chartLayout().bars.at(2).height(), 2 * full, 1000);

        // No tooltip shows until the pointer touches a group.
        QCOMPARE(chart.tooltipGroup(), -1);
        const BarChartLayout l = chart.chartLayout();
        QTest::mouseMove(&chart, l.bars.at(2).center().toPoint());
        QCOMPARE(chart.tooltipGroup(), 2);
        // 4200 seconds shows as 1h10m.
        QCOMPARE(chart.tooltipText(), QStringLiteral("2023年3月\n专注：1h10m"));
        // A click at the plot's middle in the eighth month's column selects group 7 though its
        // value is 0, since groupAt picks by strip, not by bar height.
        QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(int(l.bars.at(7).center().x()), int(l.plot.center().y())));
        QCOMPARE(chart.tooltipGroup(), 7);
        QVERIFY(QRectF(chart.rect()).contains(chart.tooltipBox()));
    }

    // From the keyboard the arrow keys show a bar's figures as a click does: Right starts at
    // the first, Left at the last, both stop at the ends; Home, End; Esc hides them.
    void barWidgetFromTheKeyboard_data()
    {
        // The keys are sent in order as Qt::Key values. shown is the group expected afterwards,
        // with -1 for none.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("shown");
        QTest::newRow("right") << QList<int>{Qt::Key_Right} << 0;
        QTest::newRow("left") << QList<int>{Qt::Key_Left} << 11;
        // Three presses of Right reach group 2, and Left goes back to 1.
        QTest::newRow("right thrice, left") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}
                                           << 1;
        QTest::newRow("at the start") << QList<int>{Qt::Key_Home, Qt::Key_Left} << 0;
        QTest::newRow("at the end") << QList<int>{Qt::Key_End, Qt::Key_Right} << 11;
        QTest::newRow("Esc") << QList<int>{Qt::Key_End, Qt::Key_Escape} << -1;
    }
    void barWidgetFromTheKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, shown);
        // The widget is never shown here; the key clicks are sent to it directly.
        BarChartWidget chart(BarKind::Year);
        chart.resize(320, 320);
        QList<qint64> values(12, 0);
        values[2] = 2100;
        chart.setData(values, 86400, 2023);
        // Tab focus is required so the widget can be reached from the keyboard at all.
        QVERIFY(chart.focusPolicy() & Qt::TabFocus);
        for (int key : keys)
            QTest::keyClick(&chart, Qt::Key(key));
        QCOMPARE(chart.tooltipGroup(), shown);
    }

    // ---- pie and ranked list ----

    void distribution_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QList<int>>("drawn");      // positions with a section
        QTest::addColumn<QStringList>("shares");    // of the listed rows
        QTest::addColumn<QList<int>>("listed");     // positions listed
        // Of 102 seconds, the 100 is 98.0%. Each 1 is under 1% and gets neither a section nor a
        // row, so the one section sweeps the whole circle.
        QTest::newRow("100, 1, 1") << Entries{{"a", 100}, {"b", 1}, {"c", 1}} << QList<int>{0} << QStringList{"98.0%"}
                                   << QList<int>{0};
        // Sorting puts the 200 first, so position 0 is 66.7%.
        QTest::newRow("a third") << Entries{{"a", 100}, {"b", 200}} << QList<int>{0, 1}
                                 << QStringList{"66.7%", "33.3%"} << QList<int>{0, 1};
        // An entry of exactly 2% still gets a section.
        QTest::newRow("exactly 2 %") << Entries{{"b", 2}, {"a", 98}} << QList<int>{0, 1}
                                     << QStringList{"98.0%", "2.0%"} << QList<int>{0, 1};
        // 99 of 4999 is about 1.98%. It shows as 2.0% and is listed, but gets no section.
        QTest::newRow("just under 2 %") << Entries{{"a", 4900}, {"b", 99}} << QList<int>{0}
                                        << QStringList{"98.0%", "2.0%"} << QList<int>{0, 1};
        // With every entry at 0 there is no total to share, so nothing is drawn or listed.
        QTest::newRow("all 0") << Entries{{"a", 0}, {"b", 0}} << QList<int>{} << QStringList{} << QList<int>{};
        // Totals beyond the 64-bit range still give every entry its share.
        QTest::newRow("two of 5e18") << Entries{{"a", 5'000'000'000'000'000'000}, {"b", 5'000'000'000'000'000'000}}
                                     << QList<int>{0, 1} << QStringList{"50.0%", "50.0%"} << QList<int>{0, 1};
        // Against the 64-bit maximum, 100 and 1 both round to 0.0%. Only the 100, sorted to
        // position 1, is listed.
        QTest::newRow("largest and 1") << Entries{{"a", std::numeric_limits<qint64>::max()}, {"b", 1}, {"c", 100}}
                                       << QList<int>{0} << QStringList{"100.0%", "0.0%"} << QList<int>{0, 1};
        // Three maximal entries sum far beyond 64 bits, yet each gets a third.
        QTest::newRow("three largest") << Entries{{"a", std::numeric_limits<qint64>::max()},
                                                  {"b", std::numeric_limits<qint64>::max()},
                                                  {"c", std::numeric_limits<qint64>::max()}}
                                       << QList<int>{0, 1, 2} << QStringList{"33.3%", "33.3%", "33.3%"}
                                       << QList<int>{0, 1, 2};
        QTest::newRow("none") << Entries{} << QList<int>{} << QStringList{} << QList<int>{};
    }
    void distribution()
    {
        QFETCH(Entries, entries);
        QFETCH(QList<int>, drawn);
        QFETCH(QStringList, shares);
        QFETCH(QList<int>, listed);
        const Entries sorted = sortedDistribution(entries);
        // pieSections takes the sorted entries, a palette start of 0, the centre and the hole
        // radius. It returns only the drawn sections.
        const QList<PieSection> sections = pieSections(sorted, 0, QPointF(200, 120), 60);
        QList<int> positions;
        double sweep = 0;
        for (const PieSection &s : sections) {
            positions << s.position;
            sweep += s.sweepDegrees;
            // Each colour comes from the section's position in the sorted list, so a skipped entry
            // does not shift the colours of later ones.
            QCOMPARE(s.color, paletteColor(s.position, 0));
        }
        QCOMPARE(positions, drawn);
        // The drawn sections together sweep the full circle. This is checked only when at least
        // one section exists.
        if (!sections.isEmpty())
            QVERIFY(qFuzzyCompare(sweep, 360.0));

        QStringList gotShares;
        QList<int> gotPositions;
        for (const RankRow &r : rankRows(sorted, 0)) {
            gotShares << r.share;
            gotPositions << r.position;
            QCOMPARE(r.color, paletteColor(r.position, 0));
            // Each row's bar fraction is at least 0.02, however small its share.
            QVERIFY(r.fraction >= 0.02);
        }
        QCOMPARE(gotShares, shares);
        QCOMPARE(gotPositions, listed);
    }

    void sectionsAndBadges()
    {
        // The entries are sorted by seconds, largest first, and equal entries keep their input
        // order.
        const Entries sorted = sortedDistribution({{"写报告", 5100}, {"读书", 5100}, {"一秒", 1}});
        QCOMPARE(sorted.first().title, QStringLiteral("写报告")); // equal seconds keep their order
        const QPointF centre(200, 125);
        // With hole radius 50, the 1-second entry gets no section, so two halves of 180 degrees
        // remain.
        const QList<PieSection> s = pieSections(sorted, 0, centre, 50);
        QCOMPARE(s.size(), 2);
        QCOMPARE(s.at(0).startDegrees, 0.0);
        QCOMPARE(s.at(0).sweepDegrees, 180.0);
        QCOMPARE(s.at(1).startDegrees, 180.0);
        // A section's title is its time: 5100 seconds is 1h25m.
        QCOMPARE(s.at(0).title, QStringLiteral("1h25m"));
        // The first section's middle points straight down (clockwise from three o'clock):
        // its title half-way through the ring, its badge 1.8 ring widths out.
        QCOMPARE(s.at(0).titleCentre.x(), 200.0);
        QCOMPARE(s.at(0).titleCentre.y(), 125.0 + 50 + 20);
        QCOMPARE(s.at(0).badge.size(), QSizeF(80, 20));
        // The badge centre lies 72 beyond the hole radius, which is 1.8 times the 40-wide ring.
        QCOMPARE(s.at(0).badge.center().y(), 125.0 + 50 + 72);
        // The badge carries the entry's name, while the title carries its time.
        QCOMPARE(s.at(0).badgeText, QStringLiteral("写报告"));
        // One second or less has no title on its section.
        QCOMPARE(pieSections({{"x", 1}}, 0, centre, 50).first().title, QString());
        // The ranked list's bar never goes under 0.02 of the track.
        const QList<RankRow> rows = rankRows(sortedDistribution({{"a", 10000}, {"b", 2}}), 0);
        // 2 of 10002 is about 0.0002, raised to the 0.02 floor.
        QCOMPARE(rows.at(1).fraction, 0.02);
        // barRect scales the fraction by the track length, so 0.02 times 300 gives 6.
        QCOMPARE(RankListWidget::barRect(rows.at(1), 1, 300).width(), 6.0);
        // Times beyond 32 bits are written as they are.
        QCOMPARE(rankRows({{"a", 5'000'000'000'000'000'000}}, 0).first().time, QStringLiteral("1388888888888888h53m"));
    }

    // Every axis label is drawn whole: its box holds the text's width and height, and lies
    // inside the chart, also for the widest tops ("12.0h", "744h"), at the standard and the
    // largest text size, in a chart of the usual size and a narrow one.
    void axisLabelsAreWhole_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("textScale");
        // Twelve rows: three kinds at two text scales and two widths.
        for (const double scale : {1.1, 1.4})
            for (const int width : {320, 200}) {
                const QString tag = QStringLiteral(", %1 wide, text x%2").arg(width).arg(scale);
                QTest::newRow(qPrintable(QStringLiteral("hours") + tag)) << int(BarKind::Hour) << kHourTop << width << scale;
                QTest::newRow(qPrintable(QStringLiteral("month to 12.0h") + tag)) << int(BarKind::Month) << qint64(43200) << width << scale;
                QTest::newRow(qPrintable(QStringLiteral("year to 744h") + tag)) << int(BarKind::Year) << qint64(2678400) << width << scale;
            }
    }
    void axisLabelsAreWhole()
    {
        QFETCH(int, kind);
        QFETCH(qint64, top);
        QFETCH(int, width);
        QFETCH(double, textScale);
        // The text scale is shared style state. It is saved here, and the guard restores it even
        // when a check fails, so later tests keep the old scale.
        const double before = AppStyle::textScale();
        AppStyle::set(AppStyle::theme(), AppStyle::fontFamily(), textScale);
        const auto restore = qScopeGuard([before] { AppStyle::set(AppStyle::theme(), AppStyle::fontFamily(), before); });
        BarChartWidget chart{BarKind(kind)};
        chart.resize(width, width);
        // 31 values at half the top give every group a bar. 2023 and 3 are the year and the month.
        chart.setData(QList<qint64>(31, top / 2), top, 2023, 3);
        QTRY_VERIFY_WITH_TIMEOUT(!chart.isAnimating(), 1000);
        const BarChartLayout l = chart.chartLayout();
        // The label sizes are measured with AppStyle::font(10), read after the new scale is set.
        const QFontMetricsF fm(AppStyle::font(10));
        const QRectF area(QPointF(0, 0), QSizeF(chart.size()));
        // The first and last left labels must match leftLabel at 0 and at the top.
        QCOMPARE(l.leftLabels.first().text, leftLabel(BarKind(kind), 0));
        QCOMPARE(l.leftLabels.last().text, leftLabel(BarKind(kind), double(top)));
        for (const AxisLabel &a : l.leftLabels) {
            QVERIFY2(fm.horizontalAdvance(a.text) <= a.rect.width() && fm.height() <= a.rect.height(), qPrintable(a.text));
            QVERIFY2(area.contains(a.rect), qPrintable(a.text));
        }
        QVERIFY(!l.bottomLabels.isEmpty());
        // Only the hour chart turns its bottom labels.
        const bool turned = BarKind(kind) == BarKind::Hour;
        for (const AxisLabel &a : l.bottomLabels) {
            // A turned label's box stands as it is on the screen: the text runs upwards.
            const double along = turned ? a.rect.height() : a.rect.width();
            const double across = turned ? a.rect.width() : a.rect.height();
            QVERIFY2(fm.horizontalAdvance(a.text) <= along && fm.height() <= across, qPrintable(a.text));
            QVERIFY2(area.contains(a.rect), qPrintable(a.text));
        }
        // Neighbouring upright labels do not run into each other.
        if (!turned)
            for (int i = 1; i < l.bottomLabels.size(); ++i) {
                const AxisLabel &a = l.bottomLabels.at(i - 1), &b = l.bottomLabels.at(i);
                // The right end of each upright label's text, measured from its box centre, must
                // not pass the left end of the next label's text.
                QVERIFY(a.rect.center().x() + fm.horizontalAdvance(a.text) / 2 <= b.rect.center().x() - fm.horizontalAdvance(b.text) / 2);
            }
        // Every bar stands inside the plot.
        for (const QRectF &bar : l.bars)
            QVERIFY(bar.left() >= l.plot.left() && bar.right() <= l.plot.right());
    }

    // The pie's whole ring and every badge lie inside the chart, also for sections pointing
    // straight up and down and in a narrow column of a narrow window.
    void pieRingAndBadgesAreWhole_data()
    {
        // The window width and the pie's width; its height comes from heightForWidth.
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("chartWidth");
        QTest::newRow("1440 window, 420 column") << 1440 << 420;
        QTest::newRow("1440 window, 320 column") << 1440 << 320;
        QTest::newRow("400 window, 230 column") << 400 << 230;
    }
    void pieRingAndBadgesAreWhole()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, chartWidth);
        QWidget window;
        window.resize(windowWidth, 900);
        // The pie is placed as a child of a window wider than itself, as it is in a column.
        auto *pie = new PieChartWidget(&window);
        pie->resize(chartWidth, pie->heightForWidth(chartWidth));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Two halves: the first one's middle points straight down, the second's straight up;
        // then quarters for the sides.
        for (const Entries &entries : {Entries{{"下", 100}, {"上", 100}},
                                       Entries{{"a", 100}, {"b", 100}, {"c", 100}, {"d", 100}}}) {
            pie->setData(sortedDistribution(entries), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!pie->isAnimating(), 1000);
            const QRectF area(QPointF(0, 0), QSizeF(pie->size()));
            const QPointF centre = area.center();
            // The outer radius is the hole radius plus kRingWidth. The ring's bounding square must
            // fit inside the widget.
            const double outer = pie->holeRadius() + kRingWidth;
            QVERIFY(area.contains(QRectF(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer))));
            const QList<PieSection> sections = pie->sections();
            // Equal entries all get sections, one per entry.
            QCOMPARE(sections.size(), entries.size());
            for (const PieSection &s : sections)
                QVERIFY2(area.contains(s.badge), qPrintable(s.badgeText));
        }
    }

    void palette()
    {
        // Colours are compared as exact ARGB values. The second argument changes the colour a
        // position gets: position 1 with 19 gives the same colour as position 0 with 0.
        QCOMPARE(paletteColor(0, 19).rgba(), 0xFFE4EF7Fu);
        QCOMPARE(paletteColor(1, 19).rgba(), 0xFF3DC69Bu);
        QCOMPARE(paletteColor(0, 0).rgba(), 0xFF3DC69Bu);
        // A position of 25 with start 0 still yields a colour.
        QCOMPARE(paletteColor(25, 0).rgba(), 0xFFACB385u);
    }
};

// QTEST_MAIN creates the application the widget tests need and runs every private slot. The moc
// include supplies the Q_OBJECT code for this class, which is defined in the .cpp file.
QTEST_MAIN(TstStatisticsCharts)
#include "tst_statistics_charts.moc"
