#pragma once
#include <QColor>
#include <QDate>
#include <QPainter>
#include <QRectF>
#include <QString>

// Pieces drawn by the calendar's day cells: the day number over its label, and the
// rest-day or working-day badge.
namespace DayCellPainter {

struct Look {
    QColor numberColor;
    QColor labelColor;
    bool labelBold = false;
    bool showLabel = true;
};

// The day number (14 px) and, below it, the label (8 px), centred in `box`.
void drawNumberAndLabel(QPainter &p, const QRectF &box, int day, const QString &label, const Look &look);
// The 12 x 12 badge 4 px from the top right corner of `cell`: green "休" for a rest day
// (state 1), pink "班" for a make-up working day (state 2), nothing for 0.
void drawBadge(QPainter &p, const QRectF &cell, int restState);

inline constexpr QRgb kRestGreen = 0xFF4CAF50;  // green 500
inline constexpr QRgb kWorkPink = 0xFFFF4081;   // pink A200

} // namespace DayCellPainter
