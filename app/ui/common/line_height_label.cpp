/*
 * Lays out and paints plain text with a fixed line pitch instead of the font's own line spacing.
 * layoutLines is shared by measuring and painting. heightForWidth counts the lines a width yields
 * and multiplies that count by the pitch. paintEvent runs the same layout with a painter, so the
 * drawn lines match the measured height.
 */
#include "line_height_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

LineHeightLabel::LineHeightLabel(const QString &text, double lineHeight, QWidget *parent)
    : QLabel(parent), m_lineHeight(lineHeight)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

double LineHeightLabel::linePitch() const
{
    const QFont f = font();
    // A point size is turned into pixels at the widget's logical DPI: 12pt at 96 DPI is 16 px,
    // which with lineHeight 1.8 gives a pitch of 28.8.
    const double size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * logicalDpiY() / 72.0;
    // The pitch never falls below the font's natural height, so a small lineHeight cannot make
    // lines overlap.
    return std::max(size * m_lineHeight, QFontMetricsF(f).height());
}

int LineHeightLabel::layoutLines(qreal width, QPainter *draw) const
{
    const QFontMetricsF metrics(font());
    const double pitch = linePitch();
    // The extra height of a line is shared above and below its glyphs.
    const double baselineOffset = (pitch - metrics.height()) / 2;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is kept at least 1 even when the margins leave no room.
            line.setLineWidth(std::max<qreal>(width, 1));
            // lines keeps counting across paragraphs, so each paragraph continues below the
            // previous one.
            line.setPosition(QPointF(0, lines * pitch + baselineOffset));
            ++lines;
        }
        layout.endLayout();
        if (draw)
            layout.draw(draw, QPointF(0, 0));
    }
    return lines;
}

int LineHeightLabel::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    // The product is rounded up so the last line's fractional pitch is not cut off.
    return int(std::ceil(layoutLines(inner, nullptr) * linePitch())) + m.top() + m.bottom();
}

QSize LineHeightLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal natural = 0;
    for (const QString &paragraph : text().split(QLatin1Char('\n')))
        natural = std::max(natural, metrics.horizontalAdvance(paragraph));
    const QMargins m = contentsMargins();
    // The natural width is the widest paragraph unwrapped, capped by maximumWidth. The height is
    // what that width needs.
    const int width = std::min(int(std::ceil(natural)) + m.left() + m.right(), maximumWidth());
    return QSize(width, heightForWidth(width));
}

QSize LineHeightLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    // At least 80 wide, or the maximum width when that is smaller, and one line tall.
    return QSize(std::min(80, maximumWidth()), int(std::ceil(linePitch())) + m.top() + m.bottom());
}

void LineHeightLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(palette().color(foregroundRole()));
    const QRect inner = contentsRect();
    p.translate(inner.topLeft());
    layoutLines(inner.width(), &p);
}
