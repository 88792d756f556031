/*
 * Draws the shared parts of a day cell. The number and label are centred together as one block,
 * and the rest badge is a small circle in the top right corner.
 */
#include "day_cell_painter.h"

#include <QFontMetricsF>

namespace DayCellPainter {

void drawNumberAndLabel(QPainter &p, const QRectF &box, int day, const QString &label, const Look &look)
{
    QFont numberFont = p.font();
    numberFont.setPixelSize(14);
    numberFont.setWeight(QFont::Normal);
    QFont labelFont = p.font();
    labelFont.setPixelSize(8);
    labelFont.setWeight(look.labelBold ? QFont::Bold : QFont::Normal);

    const QString number = QString::number(day);
    const QFontMetricsF nm(numberFont);
    const QFontMetricsF lm(labelFont);
    const qreal numberHeight = nm.height();
    // With the label hidden no space is kept for it, so the number alone is centred.
    const qreal labelHeight = look.showLabel ? lm.height() : 0;
    // For example, a box 44 high with a number 17 high and a label 10 high puts the number's top
    // 8.5 below the box's top.
    const qreal top = box.top() + (box.height() - numberHeight - labelHeight) / 2;

    p.setFont(numberFont);
    p.setPen(look.numberColor);
    p.drawText(QRectF(box.left(), top, box.width(), numberHeight), Qt::AlignCenter, number);
    // An empty label is not drawn, but its height still counts in the centring.
    if (look.showLabel && !label.isEmpty()) {
        p.setFont(labelFont);
        p.setPen(look.labelColor);
        p.drawText(QRectF(box.left(), top + numberHeight, box.width(), labelHeight), Qt::AlignCenter, label);
    }
}

void drawBadge(QPainter &p, const QRectF &cell, int restState)
{
    // Any state other than 1 or 2 draws nothing.
    if (restState != 1 && restState != 2)
        return;
    const QRectF circle(cell.right() - 4 - 12, cell.top() + 4, 12, 12);
    // Saved and restored, so the caller's pen, brush, font and hints come back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(restState == 1 ? kRestGreen : kWorkPink));
    p.drawEllipse(circle);
    QFont f = p.font();
    f.setPixelSize(6);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, restState == 1 ? QStringLiteral("休") : QStringLiteral("班"));
    p.restore();
}

} // namespace DayCellPainter
