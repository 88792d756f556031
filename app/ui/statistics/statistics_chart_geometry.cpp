#include "statistics_chart_geometry.h"

#include "utils/my_time_util.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace StatisticsCharts {

const std::array<QRgb, kPaletteSize> kPalette = {
    0xFF3DC69B, 0xFF85B3AB, 0xFFFFBEF3, 0xFFCFC1FF, 0xFF9187B3, 0xFFACB385, 0xFFB3A885,
    0xFFAC9C8B, 0xFFFFE7BE, 0xFFFFD8BE, 0xFFFFBEBE, 0xFFB38585, 0xFFC6E0F6, 0xFF8B9DAC,
    0xFF48D6D1, 0xFF348996, 0xFFF9986B, 0xFFFF6680, 0xFFB34766, 0xFFE4EF7F,
};

QColor paletteColor(int position, int colorStart)
{
    const int index = ((position + colorStart) % kPaletteSize + kPaletteSize) % kPaletteSize;
    return QColor::fromRgba(kPalette[size_t(index)]);
}

namespace {
qint64 largest(const QList<qint64> &list)
{
    return list.isEmpty() ? 0 : *std::max_element(list.cbegin(), list.cend());
}

// `value` rounded up to whole `step`s, held between `low` and `high`.
qint64 roundedTop(qint64 value, qint64 step, qint64 low, qint64 high)
{
    // Rounded up without adding to `value`, which may be as large as the type holds.
    const qint64 steps = value <= 0 ? 0 : value / step + (value % step != 0 ? 1 : 0);
    // Large values would overflow the product; they end at `high` anyway.
    if (steps > high / step)
        return high;
    return std::clamp(steps * step, low, high);
}

QPointF polar(const QPointF &centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return centre + QPointF(radius * std::cos(a), radius * std::sin(a));
}
} // namespace

qint64 monthTop(const QList<qint64> &monthLengthList)
{
    return roundedTop(largest(monthLengthList), 21600, 21600, 86400);
}

qint64 yearTop(const QList<qint64> &yearLengthList)
{
    return roundedTop(largest(yearLengthList), 86400, 86400, 2678400);
}

BarChartSetup barSetup(BarKind kind, qint64 top)
{
    BarChartSetup s;
    s.kind = kind;
    s.top = double(top > 0 ? top : 1);
    s.interval = s.top / 12.0;
    switch (kind) {
    case BarKind::Hour:
        s.groups = 24;
        s.firstX = 0;
        s.barWidth = 10;
        s.reservedBottom = 28;
        s.bottomTurned = true;
        break;
    case BarKind::Month:
        s.groups = 31;
        s.firstX = 1;
        s.barWidth = 8;
        s.reservedBottom = 12;
        s.bottomEvery = 2;
        break;
    case BarKind::Year:
        s.groups = 12;
        s.firstX = 1;
        s.barWidth = 20;
        s.reservedBottom = 12;
        break;
    }
    return s;
}

QString leftLabel(BarKind kind, double value)
{
    switch (kind) {
    case BarKind::Hour:
        return QString::number(qint64(value) / 60) + QStringLiteral("m");
    case BarKind::Month:
        return QString::number(value / 3600.0, 'f', 1) + QStringLiteral("h");
    case BarKind::Year:
        return QString::number(qint64(value) / 3600) + QStringLiteral("h");
    }
    return QString();
}

QString bottomLabel(BarKind kind, int x)
{
    switch (kind) {
    case BarKind::Hour:
        return QStringLiteral("%1:00").arg(x, 2, 10, QLatin1Char('0'));
    case BarKind::Month:
        return x % 2 == 1 ? QString::number(x) : QString();
    case BarKind::Year:
        return QString::number(x) + QStringLiteral("月");
    }
    return QString();
}

QString tooltipText(BarKind kind, int position, qint64 value, int year, int month)
{
    const QString time = MyTimeUtil::seconds2Str(value);
    switch (kind) {
    case BarKind::Hour:
        return QStringLiteral("%1:00-%2:00\n平均专注：%3").arg(position).arg(position + 1).arg(time);
    case BarKind::Month:
        return QStringLiteral("%1年%2月%3日\n专注：%4").arg(year).arg(month).arg(position + 1).arg(time);
    case BarKind::Year:
        return QStringLiteral("%1年%2月\n专注：%3").arg(year).arg(position + 1).arg(time);
    }
    return QString();
}

namespace {
// A little below the reserved strip, which is shorter than a line of CJK text.
double bottomPadOf(const BarChartSetup &setup)
{
    return setup.bottomTurned ? 8 : 4;
}
} // namespace

void fitLabels(BarChartSetup &setup, const QFontMetricsF &fm)
{
    // One pixel more than measured: text is drawn at fractional positions.
    const double lineHeight = std::ceil(fm.height()) + 1;
    setup.textHeight = fm.height();
    setup.labelHeight = std::max(setup.labelHeight, lineHeight);
    double left = 0;
    const int steps = setup.interval > 0 ? int(std::llround(setup.top / setup.interval)) : 0;
    for (int k = 0; k <= steps; ++k)
        left = std::max(left, fm.horizontalAdvance(leftLabel(setup.kind, k * setup.interval)));
    // The left label's box ends 3 before the plot.
    setup.reservedLeft = std::max(setup.reservedLeft, std::ceil(left) + 1 + 3);
    double bottom = 0;
    for (int i = 0; i < setup.groups; i += std::max(1, setup.bottomEvery))
        bottom = std::max(bottom, fm.horizontalAdvance(bottomLabel(setup.kind, setup.firstX + i)));
    setup.bottomLabelWidth = std::ceil(bottom) + 1;
    const double pad = bottomPadOf(setup);
    // A turned label's box is the strip's height less 2; an upright one's less 1.
    const double needed = setup.bottomTurned ? setup.bottomLabelWidth + 2 - pad : lineHeight + 1 - pad;
    setup.reservedBottom = std::max(setup.reservedBottom, needed);
}

BarChartLayout layoutBars(const BarChartSetup &setup, const QList<double> &values, const QSizeF &size)
{
    // Half a label above the top line, so that the top label stays inside.
    const double labelHeight = setup.labelHeight;
    const double topPad = std::max(7.0, std::ceil(labelHeight / 2));
    const double bottomPad = bottomPadOf(setup);
    BarChartLayout l;
    const double width = std::max(0.0, size.width() - setup.reservedLeft);
    const double height = std::max(0.0, size.height() - topPad - setup.reservedBottom - bottomPad);
    l.plot = QRectF(setup.reservedLeft, topPad, width, height);

    // Groups spread evenly: the same space between them and at both ends.
    const int n = std::max(setup.groups, 1);
    // Bars thin where the plot cannot hold them at their width with 2 between them.
    constexpr double minGap = 2;
    const double barWidth = n * setup.barWidth + (n + 1) * minGap > width
                                ? std::max(1.0, (width - (n + 1) * minGap) / n)
                                : setup.barWidth;
    const double gap = std::max(0.0, (width - n * barWidth) / (n + 1));
    const double pitch = gap + barWidth;
    // An upright bottom label is centred under its group, as wide as the widest label (two
    // groups wide where the labels were not measured).
    const double boxWidth = setup.bottomLabelWidth > 0 ? setup.bottomLabelWidth : 2 * pitch;
    // How far apart two drawn bottom labels' centres must be.
    const double labelRoom = setup.bottomTurned ? 0.8 * setup.textHeight : setup.bottomLabelWidth + 2;
    double lastLabel = -1e9;
    for (int i = 0; i < setup.groups; ++i) {
        const double centre = l.plot.left() + gap * (i + 1) + barWidth * (i + 0.5);
        const double value = i < values.size() ? values.at(i) : 0.0;
        const double ratio = std::clamp(value / setup.top, 0.0, 1.0);
        const double h = height * ratio;
        l.bars.append(QRectF(centre - barWidth / 2, l.plot.bottom() - h, barWidth, h));
        l.columns.append(QRectF(centre - pitch / 2, l.plot.top(), pitch, height));
        const int x = setup.firstX + i;
        if (i % setup.bottomEvery == 0 && (setup.textHeight <= 0 || centre - lastLabel >= labelRoom)) {
            lastLabel = centre;
            const QString text = bottomLabel(setup.kind, x);
            // A turned label's box is given as it stands on the screen: narrow and tall.
            QRectF box = setup.bottomTurned
                                   ? QRectF(centre - labelHeight / 2, l.plot.bottom() + 2, labelHeight, setup.reservedBottom + bottomPad - 2)
                                   : QRectF(centre - boxWidth / 2, l.plot.bottom() + 1, boxWidth, setup.reservedBottom + bottomPad - 1);
            // The first and last labels stay inside the chart, a little off their groups.
            box.moveLeft(std::clamp(box.left(), 0.0, std::max(0.0, size.width() - box.width())));
            l.bottomLabels.append({text, box});
        }
    }

    const int steps = int(std::llround(setup.top / setup.interval));
    // Where the labels stand closer than their text is high, every second (third, ...) one
    // is drawn: a step that divides the steps, so that 0 and the top always are.
    int every = 1;
    if (setup.textHeight > 0 && steps > 0) {
        const double spacing = height / steps;
        while (every < steps && spacing * every < 0.8 * setup.textHeight)
            ++every;
        while (steps % every != 0)
            ++every;
    }
    for (int k = 0; k <= steps; ++k) {
        const double value = k * setup.interval;
        const double y = l.plot.bottom() - height * std::min(1.0, value / setup.top);
        l.gridY.append(y);
        if (k % every != 0)
            continue;
        l.leftLabels.append({leftLabel(setup.kind, value), QRectF(0, y - labelHeight / 2, setup.reservedLeft - 3, labelHeight)});
    }
    return l;
}

int groupAt(const BarChartLayout &layout, const QPointF &point)
{
    for (int i = 0; i < layout.columns.size(); ++i) {
        const QRectF &c = layout.columns.at(i);
        if (point.x() >= c.left() && point.x() < c.right() && point.y() >= c.top() && point.y() <= c.bottom())
            return i;
    }
    return -1;
}

QRectF tooltipRect(const QSizeF &textSize, const QRectF &bar, const QSizeF &size)
{
    constexpr double padX = 16, padY = 8, margin = 8;
    const QSizeF box(textSize.width() + 2 * padX, textSize.height() + 2 * padY);
    double x = bar.center().x() - box.width() / 2;
    double y = bar.top() - margin - box.height();
    x = std::clamp(x, 0.0, std::max(0.0, size.width() - box.width()));
    y = std::clamp(y, 0.0, std::max(0.0, size.height() - box.height()));
    return QRectF(QPointF(x, y), box);
}

QList<StatisticsDistributionEntry> sortedDistribution(const QList<StatisticsDistributionEntry> &entries)
{
    QList<StatisticsDistributionEntry> out = entries;
    std::stable_sort(out.begin(), out.end(),
                     [](const auto &a, const auto &b) { return a.seconds > b.seconds; });
    return out;
}

double distributionTotal(const QList<StatisticsDistributionEntry> &entries)
{
    // Summed as a real number: entries from the server may each be near the largest
    // integer, and their sum must still give every entry its share.
    double total = 0;
    for (const auto &e : entries)
        total += double(std::max<qint64>(e.seconds, 0));
    return total;
}

QList<PieSection> pieSections(const QList<StatisticsDistributionEntry> &sorted, int colorStart,
                              const QPointF &centre, double holeRadius)
{
    const double total = distributionTotal(sorted);
    QList<PieSection> out;
    double drawnTotal = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        const qint64 value = sorted.at(i).seconds;
        // An entry of exactly 2 % is drawn.
        if (value <= 0 || double(value) < 0.02 * total)
            continue;
        PieSection s;
        s.position = i;
        s.value = value;
        s.color = paletteColor(i, colorStart);
        s.title = value <= 1 ? QString() : MyTimeUtil::seconds2Str(value);
        s.badgeText = sorted.at(i).title;
        out.append(s);
        drawnTotal += double(value);
    }
    double start = 0;
    for (PieSection &s : out) {
        s.startDegrees = start;
        s.sweepDegrees = 360.0 * double(s.value) / drawnTotal;
        placeOnRing(s, centre, holeRadius);
        start += s.sweepDegrees;
    }
    return out;
}

void placeOnRing(PieSection &s, const QPointF &centre, double holeRadius)
{
    const double middle = s.startDegrees + s.sweepDegrees / 2;
    s.titleCentre = polar(centre, holeRadius + 0.5 * kRingWidth, middle);
    const QPointF badgeCentre = polar(centre, holeRadius + 1.8 * kRingWidth, middle);
    s.badge = QRectF(badgeCentre - QPointF(kBadgeSize.width() / 2, kBadgeSize.height() / 2), kBadgeSize);
}

double holeRadius(double windowWidth)
{
    return windowWidth / 16.0;
}

double fittedHoleRadius(double windowWidth, double chartWidth)
{
    // A badge's far edge lies 1.8 ring widths and half a badge beyond the hole.
    const double room = chartWidth / 2 - 1.8 * kRingWidth - kBadgeSize.width() / 2 - 1;
    return std::clamp(holeRadius(windowWidth), 0.0, std::max(0.0, room));
}

double pieHeight(double windowWidth, double chartWidth)
{
    const double hole = fittedHoleRadius(windowWidth, chartWidth);
    const double reach = hole + 1.8 * kRingWidth + kBadgeSize.height() / 2 + 1;
    return std::max(chartWidth / 1.6, std::ceil(2 * reach));
}

QRectF keptInside(const QRectF &badge, const QRectF &area)
{
    QRectF r = badge;
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

QList<RankRow> rankRows(const QList<StatisticsDistributionEntry> &sorted, int colorStart)
{
    const double total = distributionTotal(sorted);
    QList<RankRow> out;
    for (int i = 0; i < sorted.size(); ++i) {
        const qint64 value = sorted.at(i).seconds;
        if (value <= 1 || total <= 0)
            continue;
        RankRow r;
        r.position = i;
        r.title = sorted.at(i).title;
        const double share = double(value) / total;
        r.share = QString::number(share * 100.0, 'f', 1) + QStringLiteral("%");
        r.time = MyTimeUtil::seconds2Str(value);
        r.color = paletteColor(i, colorStart);
        r.fraction = std::clamp(share, 0.02, 1.0);
        out.append(r);
    }
    return out;
}

} // namespace StatisticsCharts
