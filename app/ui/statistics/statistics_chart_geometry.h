#pragma once
// Where everything of the focus statistics charts goes, as pure functions of the figures
// and the size: bar rectangles, axis labels and their places, grid lines, tooltip texts
// and boxes, pie slice angles, slice titles and badges, and the ranked list's rows. The
// chart widgets paint what these give; tests read them without pixels.
#include "statistics_data.h"

#include <QColor>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>

namespace StatisticsCharts {

// ---- the distribution palette ----
inline constexpr int kPaletteSize = 20;
extern const std::array<QRgb, kPaletteSize> kPalette;
// The colour of the entry at `position` of the sorted distribution.
QColor paletteColor(int position, int colorStart);

// ---- the vertical tops (seconds) ----
inline constexpr qint64 kHourTop = 3600;
// The busiest day rounded up to whole 6 hours, held between 6 and 24 hours.
qint64 monthTop(const QList<qint64> &monthLengthList);
// The busiest month rounded up to whole days, held between 1 and 31 days.
qint64 yearTop(const QList<qint64> &yearLengthList);

// ---- bar charts ----
enum class BarKind { Hour, Month, Year };

struct BarChartSetup {
    BarKind kind = BarKind::Hour;
    int groups = 24;    // number of groups
    int firstX = 0;     // x of the first group
    double barWidth = 10;
    double top = kHourTop; // the value at the top of the chart
    double interval = kHourTop / 12.0; // left labels and grid lines
    double reservedLeft = 26;
    double reservedBottom = 28;
    int bottomEvery = 1;       // a bottom label on every n-th group, from the first
    bool bottomTurned = false; // bottom labels turned by 270 degrees
    double labelHeight = 14;   // the height of a label's line
    double bottomLabelWidth = 0; // the widest bottom label (0: not measured)
    double textHeight = 0;       // the labels' font height (0: not measured)
};
BarChartSetup barSetup(BarKind kind, qint64 top);
// Makes room for every axis label in the labels' font: the reserved strips and the label
// line grow where a label is wider or taller than the figures above allow, so that no
// label is cut.
void fitLabels(BarChartSetup &setup, const QFontMetricsF &labelFont);

QString leftLabel(BarKind kind, double value);
QString bottomLabel(BarKind kind, int x);
// The tooltip of the group at `position` (0-based); `year` and `month` name the chosen
// month (month chart) or `year` the chosen year (year chart).
QString tooltipText(BarKind kind, int position, qint64 value, int year = 0, int month = 0);

struct AxisLabel {
    QString text;
    QRectF rect; // where the text is centred (left labels: right-aligned)
};

// A chart too narrow for its bars at their width thins them, keeping 2 between them; where labels would run into each other only every second (third, ...) one
// is drawn, starting with the first (grid lines stay).
struct BarChartLayout {
    QRectF plot;                 // the area between the axes
    QList<QRectF> columns;       // per group: the strip that hovering or clicking picks
    QList<QRectF> bars;          // per group: the bar (empty height for 0)
    QList<AxisLabel> leftLabels; // bottom to top
    QList<AxisLabel> bottomLabels;
    QList<double> gridY;         // y of each horizontal grid line, bottom to top
};
// `values` holds one value per group (missing ones count as 0); values above the top
// are drawn at the top.
BarChartLayout layoutBars(const BarChartSetup &setup, const QList<double> &values, const QSizeF &size);
// The group whose strip holds `point`, or -1.
int groupAt(const BarChartLayout &layout, const QPointF &point);
// The tooltip box of `textSize` over `bar`, kept inside a chart of `size` both ways.
QRectF tooltipRect(const QSizeF &textSize, const QRectF &bar, const QSizeF &size);

// ---- the distribution ----
// Largest first; entries with equal seconds keep the answer's order.
QList<StatisticsDistributionEntry> sortedDistribution(const QList<StatisticsDistributionEntry> &entries);
// The seconds of all entries (negatives count as 0).
double distributionTotal(const QList<StatisticsDistributionEntry> &entries);

inline constexpr double kRingWidth = 40;
inline constexpr QSizeF kBadgeSize{80, 20};

struct PieSection {
    int position = 0;   // in the sorted distribution
    qint64 value = 0;
    QColor color;
    double startDegrees = 0; // clockwise from three o'clock
    double sweepDegrees = 0;
    QString title;           // on the ring; empty for 1 s or less
    QPointF titleCentre;
    QString badgeText;       // the entry's title
    QRectF badge;            // 80 x 20, 1.8 ring widths out from the hole's edge
};
// The sections of `sorted` (see sortedDistribution) drawn around `centre`: entries under
// 2 % of the total and entries of 0 are left out (they keep their colour position).
QList<PieSection> pieSections(const QList<StatisticsDistributionEntry> &sorted, int colorStart,
                              const QPointF &centre, double holeRadius);
// Puts a section's title and badge at the middle of its angles.
void placeOnRing(PieSection &section, const QPointF &centre, double holeRadius);
// The centre hole of a window this wide (large layout).
double holeRadius(double windowWidth);
// The same, held small enough that the ring and the badges left and right of it fit a
// chart `chartWidth` wide.
double fittedHoleRadius(double windowWidth, double chartWidth);
// The height a chart `chartWidth` wide needs: 1 : 1.6 of the width, or more where the ring
// with the badges above and below it would not fit.
double pieHeight(double windowWidth, double chartWidth);
// `badge` moved the least distance that brings it whole inside `area`.
QRectF keptInside(const QRectF &badge, const QRectF &area);

struct RankRow {
    int position = 0;
    QString title;
    QString share; // "33.3%"
    QString time;  // seconds2Str
    QColor color;
    double fraction = 0; // of the track, never under 0.02
};
// The rows of the ranked list: entries of more than 1 s.
QList<RankRow> rankRows(const QList<StatisticsDistributionEntry> &sorted, int colorStart);

} // namespace StatisticsCharts
