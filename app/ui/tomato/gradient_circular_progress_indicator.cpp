/*
 * Paints a ring progress indicator. The setters store the radius, colours and value, and each
 * setter schedules a repaint. The radius also fixes the widget's square size. paintEvent turns the
 * painter so the arc starts at the top. It draws the background circle first and then the value's
 * clockwise arc over it, with a solid colour or a conical gradient that is stretched over just the
 * filled part.
 */
#include "gradient_circular_progress_indicator.h"

#include <QConicalGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

GradientCircularProgressIndicator::GradientCircularProgressIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GradientCircularProgressIndicator"));
    // Mouse events pass through to whatever lies under the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GradientCircularProgressIndicator::setRadius(double radius)
{
    // The radius is never allowed below the stroke width, which keeps 2r − 12 at least 12 in
    // startAngle. For example, setRadius(5) gives a radius of 12 and a 24×24 widget.
    m_radius = std::max(radius, kStrokeWidth);
    const int side = int(std::ceil(2 * m_radius));
    setFixedSize(side, side);
    update();
}

void GradientCircularProgressIndicator::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    update();
}

void GradientCircularProgressIndicator::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void GradientCircularProgressIndicator::setValue(double value)
{
    // A NaN value counts as 0, and anything outside 0..1 is clamped. For example, 1.7 becomes 1 (a
    // full ring) and −0.2 becomes 0.
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    // Setting the same value again does not repaint.
    if (v == m_value)
        return;
    m_value = v;
    update();
}

double GradientCircularProgressIndicator::startAngle(double radius)
{
    // For r = 100 the ratio is 12 / 188 ≈ 0.064, which gives about 0.064 rad (about 3.7°). The
    // clamp keeps asin defined if a radius below the stroke width is passed in directly.
    const double ratio = kStrokeWidth / (2 * radius - kStrokeWidth);
    return std::asin(std::clamp(ratio, -1.0, 1.0));
}

QSize GradientCircularProgressIndicator::sizeHint() const
{
    const int side = int(std::ceil(2 * m_radius));
    return {side, side};
}

void GradientCircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pi = std::numbers::pi;
    const double a = startAngle(m_radius);
    const double sweep = m_value * 2 * pi;
    const double toDeg = 180.0 / pi;

    // Work around the centre, turned so that angle a lies at the top; angles then run
    // clockwise as on the screen.
    p.translate(m_radius, m_radius);
    p.rotate((-pi / 2 - a) * toDeg);
    // Arcs are drawn along the middle of the stroke, half a stroke in from the widget's edge. For
    // r = 100 that middle line has a radius of 94.
    const double inner = m_radius - kStrokeWidth / 2;
    const QRectF arcRect(-inner, -inner, 2 * inner, 2 * inner);

    if (m_background.isValid() && m_background.alpha() > 0) {
        p.setPen(QPen(m_background, kStrokeWidth, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes angles in sixteenths of a degree, and a negative span runs clockwise, so
        // −360·16 is one full clockwise circle from the start angle.
        p.drawArc(arcRect, int(std::lround(-a * toDeg * 16)), -360 * 16);
    }
    // With a value of 0 only the background circle is drawn.
    if (sweep <= 0)
        return;

    // Qt's conical gradient turns counter-clockwise: the colour at clockwise angle t lies at
    // position 1 - t / 2π.
    QBrush brush;
    if (m_colors.size() >= 2) {
        QConicalGradient gradient(0, 0, 0);
        // The colours are spread over the filled part only. With a value of 0.5 and three colours,
        // t is 0, 0.25 and 0.5, which puts the colours at positions 1, 0.75 and 0.5.
        const double span = sweep / (2 * pi);
        for (int i = 0; i < m_colors.size(); ++i) {
            const double t = span * i / (m_colors.size() - 1);
            gradient.setColorAt(std::clamp(1.0 - t, 0.0, 1.0), m_colors.at(i));
        }
        brush = QBrush(gradient);
    } else {
        // With one colour the arc is solid. With no colours it falls back to the palette's
        // highlight colour.
        brush = QBrush(m_colors.isEmpty() ? palette().highlight().color() : m_colors.first());
    }
    p.setPen(QPen(brush, kStrokeWidth, Qt::SolidLine, Qt::RoundCap));
    // The arc starts at the same angle as the background circle and spans the value's share of the
    // full turn, clockwise.
    p.drawArc(arcRect, int(std::lround(-a * toDeg * 16)), int(std::lround(-sweep * toDeg * 16)));
}
