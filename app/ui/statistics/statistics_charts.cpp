/*
 * Paints the focus statistics charts from the StatisticsCharts geometry: a bar chart with axes,
 * tooltip and mouse or keyboard selection, a ring-shaped pie with titles and badges, and a ranked
 * list with share bars. The bar and pie widgets animate from what is on screen to new data with a
 * 150 ms linear animation that writes a progress fraction into the widget and repaints. Layout is
 * recomputed from the current size on every paint and hit test, so nothing has to be refreshed
 * after a resize. The bar and pie heights follow their width through heightForWidth and
 * keepHeight.
 */
#include "statistics_charts.h"

#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/focus_ring.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

using namespace StatisticsCharts;

namespace {
constexpr int kAnimationMs = 150;

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QVariantAnimation *makeAnimation(QWidget *owner, double *progress)
{
    // Parented to the owner, so it is deleted with it; the owner as the connection context drops
    // the slot once the owner is gone.
    auto *a = new QVariantAnimation(owner);
    a->setDuration(kAnimationMs);
    a->setEasingCurve(QEasingCurve::Linear);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    QObject::connect(a, &QVariantAnimation::valueChanged, owner, [owner, progress](const QVariant &v) {
        *progress = v.toDouble();
        owner->update();
    });
    return a;
}

// Keeps a widget square, or at a fixed ratio, as its column gives it a width.
void keepHeight(QWidget *w)
{
    // Sets the height only when it differs, so a resize that keeps the ratio does not fix it
    // again.
    const int h = w->heightForWidth(w->width());
    if (w->minimumHeight() != h || w->maximumHeight() != h)
        w->setFixedHeight(h);
}

// Text lines centred on each other, with a line height of `lineHeight` times the font's.
QSizeF linesSize(const QStringList &lines, const QFont &font, double lineHeight)
{
    const QFontMetricsF fm(font);
    double w = 0;
    for (const QString &l : lines)
        w = std::max(w, fm.horizontalAdvance(l));
    // Height is lines times font height times the factor: two lines of a 16 px font at 1.6 give
    // 51.2.
    return {w, lines.size() * fm.height() * lineHeight};
}
} // namespace

// ---- bar charts ----

BarChartWidget::BarChartWidget(BarKind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Tracking delivers move events without a pressed button, which the hover selection needs.
    setMouseTracking(true);
    const BarChartSetup s = setup();
    // Zeros of the group count, so the first setData grows the bars from nothing.
    m_target = QList<qint64>(s.groups, 0);
    m_from = QList<double>(s.groups, 0);
    m_top = qint64(s.top);
    m_animation = makeAnimation(this, &m_progress);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A click on a bar shows its figures; from the keyboard the arrow keys do.
    setFocusPolicy(Qt::StrongFocus);
}

BarChartSetup BarChartWidget::setup() const
{
    // The hour chart's top stays at kHourTop whatever setData gives; the month and year charts use
    // the stored top. fitLabels widens the strips for the 10 pt label font.
    BarChartSetup s = barSetup(m_kind, m_kind == BarKind::Hour ? kHourTop : m_top);
    fitLabels(s, QFontMetricsF(AppStyle::font(10)));
    return s;
}

void BarChartWidget::setData(const QList<qint64> &values, qint64 top, int year, int month)
{
    // Taken before the target changes, so data arriving mid-animation starts from the heights on
    // screen instead of jumping.
    m_from = shownValues();
    m_target = values;
    m_top = top;
    m_year = year;
    m_month = month;
    // Stopped and reset before starting again, so a running animation restarts from 0.
    m_animation->stop();
    m_progress = 0;
    m_animation->start();
    update();
}

void BarChartWidget::setPeriod(int year, int month)
{
    // Changes only the tooltip's date, with no animation.
    m_year = year;
    m_month = month;
    update();
}

bool BarChartWidget::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QList<double> BarChartWidget::shownValues() const
{
    QList<double> out;
    const int n = setup().groups;
    for (int i = 0; i < n; ++i) {
        const double to = i < m_target.size() ? double(m_target.at(i)) : 0.0;
        const double from = i < m_from.size() ? m_from.at(i) : 0.0;
        // Linear between the old and new values: 0 to 3600 at progress 0.5 gives 1800. Groups past
        // either list count as 0.
        out.append(from + (to - from) * m_progress);
    }
    return out;
}

BarChartLayout BarChartWidget::chartLayout() const
{
    return layoutBars(setup(), shownValues(), QSizeF(size()));
}

QString BarChartWidget::tooltipText() const
{
    if (m_touched < 0)
        return QString();
    // The tooltip shows the final figure, not the animated height, so it is right while bars still
    // grow.
    const qint64 value = m_touched < m_target.size() ? m_target.at(m_touched) : 0;
    return StatisticsCharts::tooltipText(m_kind, m_touched, value, m_year, m_month);
}

QRectF BarChartWidget::tooltipBox() const
{
    if (m_touched < 0)
        return {};
    const BarChartLayout l = chartLayout();
    // The keyboard picks from m_target's size, which can exceed the layout's groups.
    if (m_touched >= l.bars.size())
        return {};
    // Measured with the same font and 1.6 line height paintEvent draws with, so the box fits the
    // text.
    const QSizeF text = linesSize(tooltipText().split(QLatin1Char('\n')), AppStyle::font(12), 1.6);
    return tooltipRect(text, l.bars.at(m_touched), QSizeF(size()));
}

void BarChartWidget::touchGroup(int group)
{
    m_touched = group;
    // A click or key selection stays when the pointer leaves or moves off the bars; a hover
    // selection does not. A group of -1 clears either.
    m_clicked = group >= 0;
    update();
}

void BarChartWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    keepHeight(this);
}

void BarChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Hovering a group replaces any selection with a hover one; off the bars only a hover
    // selection is cleared.
    const int group = groupAt(chartLayout(), event->position());
    if (group >= 0) {
        m_touched = group;
        m_clicked = false;
    } else if (!m_clicked) {
        m_touched = -1;
    }
    update();
}

void BarChartWidget::mousePressEvent(QMouseEvent *event)
{
    // A press off every group gives -1 and clears the selection.
    touchGroup(groupAt(chartLayout(), event->position()));
}

void BarChartWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_clicked) {
        m_touched = -1;
        update();
    }
}

void BarChartWidget::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppStyle::theme();
    const BarChartSetup s = setup();
    const BarChartLayout l = chartLayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Grid: horizontal lines only, dashed 10 on and 2 off.
    QPen grid(withOpacity(t.bodyTextColor, 0.2), 0.5);
    // Dash lengths count in pen widths: at width 0.5, 20 and 4 give 10 px on and 2 px off.
    grid.setDashPattern({10 / 0.5, 2 / 0.5}); // in pen widths
    p.setPen(grid);
    for (double y : l.gridY)
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));

    // Labels.
    p.setFont(AppStyle::font(10));
    p.setPen(withOpacity(t.bodyTextColor, 0.3));
    for (const AxisLabel &a : l.leftLabels)
        p.drawText(a.rect, Qt::AlignRight | Qt::AlignVCenter, a.text);
    for (const AxisLabel &a : l.bottomLabels) {
        if (s.bottomTurned) {
            p.save();
            // Turned about the box centre with width and height swapped, so the tall box holds the
            // text lengthwise; right alignment puts each label's end next to the plot.
            p.translate(a.rect.center());
            p.rotate(270);
            const QRectF turned(-a.rect.height() / 2, -a.rect.width() / 2, a.rect.height(), a.rect.width());
            p.drawText(turned, Qt::AlignRight | Qt::AlignVCenter, a.text);
            p.restore();
        } else {
            p.drawText(a.rect, Qt::AlignHCenter | Qt::AlignTop, a.text);
        }
    }

    // Bars: rounded ends, a gradient from the secondary colour at the bottom to the same
    // at alpha 204 at the top.
    p.setPen(Qt::NoPen);
    for (const QRectF &bar : l.bars) {
        if (bar.height() <= 0)
            continue;
        QLinearGradient g(bar.bottomLeft(), bar.topLeft());
        g.setColorAt(0, t.secondary);
        g.setColorAt(1, withAlpha(t.secondary, 204));
        p.setBrush(g);
        // A radius of half the smaller side gives fully round ends, even on short bars.
        const double r = std::min(bar.width(), bar.height()) / 2;
        p.drawRoundedRect(bar, r, r);
    }

    // The tooltip of the touched group, kept inside the chart.
    if (m_touched >= 0 && m_touched < l.bars.size()) {
        // Drawn after the bars so it lies over them.
        const QRectF box = tooltipBox();
        p.setBrush(withOpacity(t.scaffoldBackground, 0.7));
        p.drawRoundedRect(box, 4, 4);
        const QFont font = AppStyle::font(12);
        p.setFont(font);
        p.setPen(t.secondary);
        const QStringList lines = tooltipText().split(QLatin1Char('\n'));
        const double lineH = QFontMetricsF(font).height() * 1.6;
        // The 8 matches the vertical padding tooltipRect adds above the text.
        double y = box.top() + 8;
        for (const QString &line : lines) {
            p.drawText(QRectF(box.left(), y, box.width(), lineH), Qt::AlignCenter, line);
            y += lineH;
        }
    }
    if (hasFocus())
        FocusRing::paint(p, QRectF(rect()), 4);
}

void BarChartWidget::keyPressEvent(QKeyEvent *event)
{
    // Left and Right show the figures of the bar before or after, Home and End the first and
    // the last; Esc hides them.
    const int groups = int(m_target.size());
    // -2 marks a key this widget does not handle; -1 clears the selection.
    int group = -2;
    switch (event->key()) {
    case Qt::Key_Left:
        // With nothing selected, Left starts at the last bar (23 of 24); at the first bar it stays
        // there.
        group = m_touched < 0 ? groups - 1 : std::max(0, m_touched - 1);
        break;
    case Qt::Key_Right:
        group = m_touched < 0 ? 0 : std::min(groups - 1, m_touched + 1);
        break;
    case Qt::Key_Home:
        group = 0;
        break;
    case Qt::Key_End:
        group = groups - 1;
        break;
    case Qt::Key_Escape:
        if (m_touched >= 0)
            group = -1;
        break;
    default:
        break;
    }
    // Unhandled keys, empty data and any modifier but the keypad's pass to QWidget, so Shift+Left
    // keeps its usual meaning.
    if (group < -1 || groups == 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    touchGroup(group);
}

// ---- the pie ----

PieChartWidget::PieChartWidget(QWidget *parent) : QWidget(parent)
{
    m_animation = makeAnimation(this, &m_progress);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double PieChartWidget::holeRadius() const
{
    // Sized from the screen width and kept small enough for the ring and badges to fit this
    // widget's width.
    return StatisticsCharts::fittedHoleRadius(Responsive::screenWidth(this), width());
}

int PieChartWidget::heightForWidth(int width) const
{
    return int(std::ceil(pieHeight(Responsive::screenWidth(this), width)));
}

void PieChartWidget::setData(const QList<StatisticsDistributionEntry> &sorted, int colorStart)
{
    // Captured before the data changes, as in the bar chart, so a new set starts from the angles
    // on screen.
    m_from = sections();
    m_sorted = sorted;
    m_colorStart = colorStart;
    m_animation->stop();
    m_progress = 0;
    m_animation->start();
    update();
}

bool PieChartWidget::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QList<PieSection> PieChartWidget::sections() const
{
    const QPointF centre = QRectF(rect()).center();
    const double hole = holeRadius();
    QList<PieSection> to = pieSections(m_sorted, m_colorStart, centre, hole);
    // Every badge whole inside the chart.
    const auto keepBadges = [this](QList<PieSection> &list) {
        for (PieSection &s : list)
            s.badge = keptInside(s.badge, QRectF(rect()));
        return list;
    };
    // A finished animation returns the final sections unchanged.
    if (m_progress >= 1)
        return keepBadges(to);
    // Between two sets of the same sections the angles move; otherwise the new ones grow.
    const bool matching = m_from.size() == to.size();
    for (int i = 0; i < to.size(); ++i) {
        PieSection &s = to[i];
        const double fromStart = matching ? m_from.at(i).startDegrees : 0.0;
        const double fromSweep = matching ? m_from.at(i).sweepDegrees : 0.0;
        s.startDegrees = fromStart + (s.startDegrees - fromStart) * m_progress;
        s.sweepDegrees = fromSweep + (s.sweepDegrees - fromSweep) * m_progress;
        // Title and badge follow the in-between angles.
        placeOnRing(s, centre, hole);
    }
    return keepBadges(to);
}

void PieChartWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    keepHeight(this);
}

void PieChartWidget::paintEvent(QPaintEvent *)
{
    const ThemeData &t = AppStyle::theme();
    const QList<PieSection> list = sections();
    // With no section drawn, nothing is painted, not even the focus ring.
    if (list.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double inner = holeRadius();
    const double outer = inner + kRingWidth;
    const QRectF outerBox(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    const QRectF innerBox(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner));

    p.setPen(Qt::NoPen);
    for (const PieSection &s : list) {
        if (s.sweepDegrees <= 0)
            continue;
        QPainterPath path;
        // QPainter counts angles anticlockwise; the sections run clockwise.
        path.arcMoveTo(outerBox, -s.startDegrees);
        path.arcTo(outerBox, -s.startDegrees, -s.sweepDegrees);
        path.arcTo(innerBox, -(s.startDegrees + s.sweepDegrees), s.sweepDegrees);
        path.closeSubpath();
        p.setBrush(s.color);
        p.drawPath(path);
    }
    // The default space of 2 between sections.
    if (list.size() > 1) {
        p.setPen(QPen(t.cardColor, 2));
        for (const PieSection &s : list) {
            // With y growing downwards, positive angles run clockwise from three o'clock, as the
            // sections do.
            const double a = s.startDegrees * M_PI / 180.0;
            const QPointF dir(std::cos(a), std::sin(a));
            p.drawLine(centre + dir * (inner - 1), centre + dir * (outer + 1));
        }
    }

    // Titles on the ring.
    p.setFont(AppStyle::font(12, true));
    p.setPen(Qt::white);
    for (const PieSection &s : list) {
        if (s.title.isEmpty())
            continue;
        // An 80 × 20 box centred on the title's point.
        const QRectF box(s.titleCentre - QPointF(40, 10), QSizeF(80, 20));
        p.drawText(box, Qt::AlignCenter, s.title);
    }

    // Badges outside the ring.
    const QFont badgeFont = AppStyle::font(10);
    const QFontMetricsF fm(badgeFont);
    p.setFont(badgeFont);
    for (const PieSection &s : list) {
        p.setPen(QPen(withAlpha(t.bodyTextColor, 77), 0.5));
        p.setBrush(withAlpha(t.cardColor, 77));
        p.drawRoundedRect(s.badge, 2, 2);
        p.setPen(withAlpha(t.bodyTextColor, 153));
        // Text inset 6 from the badge's sides and elided to fit.
        const QRectF text = s.badge.adjusted(6, 2, -6, -2);
        p.drawText(text, Qt::AlignCenter, fm.elidedText(s.badgeText, Qt::ElideRight, text.width()));
    }
}

// ---- the ranked list ----

RankListWidget::RankListWidget(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No height until data arrives.
    setFixedHeight(0);
}

void RankListWidget::setData(const QList<StatisticsDistributionEntry> &sorted, int colorStart)
{
    m_rows = rankRows(sorted, colorStart);
    // One kRowHeight per row kept by rankRows, so an empty result hides the list.
    setFixedHeight(int(m_rows.size()) * kRowHeight);
    update();
}

QRectF RankListWidget::barRect(const RankRow &row, int index, double width)
{
    // Below the row's 12 px top margin, the 20 px text line and a 4 px gap.
    const double top = index * kRowHeight + 12 + 20 + 4;
    // Scaled by the row's fraction, never under 0.02, so a tiny share still shows.
    return QRectF(0, top, width * row.fraction, 6);
}

void RankListWidget::paintEvent(QPaintEvent *event)
{
    const ThemeData &t = AppStyle::theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const QFont titleFont = AppStyle::font(13);
    const QFont shareFont = AppStyle::font(10);
    const QFont timeFont = AppStyle::font(12);
    const double titleMax = Responsive::screenWidth(this) / 3.0;
    // Only rows touching the exposed area are painted; with no rows `last` is -1 and the loop is
    // skipped.
    const int first = std::max(0, event->rect().top() / kRowHeight);
    const int last = std::min<int>(int(m_rows.size()) - 1, event->rect().bottom() / kRowHeight);
    for (int i = first; i <= last; ++i) {
        const RankRow &r = m_rows.at(i);
        const double top = i * kRowHeight + 12;
        const QRectF line(0, top, width, 20);

        p.setFont(timeFont);
        p.setPen(r.color);
        const double timeWidth = QFontMetricsF(timeFont).horizontalAdvance(r.time);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, r.time);

        p.setFont(shareFont);
        const double shareWidth = QFontMetricsF(shareFont).horizontalAdvance(r.share);
        // At most a third of the screen width, leaving room for the time, the share and 12 px of
        // gaps.
        const double titleRoom = std::max(0.0, std::min(titleMax, width - timeWidth - shareWidth - 12));
        p.setFont(titleFont);
        p.setPen(t.bodyTextColor);
        const QString title = QFontMetricsF(titleFont).elidedText(r.title, Qt::ElideRight, titleRoom);
        const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
        // As wide as the elided title, so the share can start 4 px after it.
        p.drawText(QRectF(0, top, titleWidth + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, title);

        p.setFont(shareFont);
        p.setPen(withAlpha(t.bodyTextColor, 77));
        p.drawText(QRectF(titleWidth + 4, top, shareWidth + 1, 20), Qt::AlignLeft | Qt::AlignVCenter, r.share);

        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(r.color, 51));
        // The track spans the full width at alpha 51; the row's bar is drawn over it.
        p.drawRoundedRect(QRectF(0, top + 24, width, 6), 4, 4);
        p.setBrush(r.color);
        p.drawRoundedRect(barRect(r, i, width), 4, 4);
    }
}
