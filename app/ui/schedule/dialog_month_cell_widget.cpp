/*
 * Paints one day of a dialog's month grid. The label and rest state are computed once in the
 * constructor. Today gets a half-transparent primary fill. Today and the selected day draw white
 * text, and other days use the window text colour with the label at 30% alpha.
 */
#include "dialog_month_cell_widget.h"

#include "custom_libs/lunar/lunar_util.h"
#include "day_cell_painter.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/festival_util.h"

#include <QPainter>

DialogMonthCellWidget::DialogMonthCellWidget(const QDate &date, bool selected, QWidget *parent)
    : QWidget(parent), m_date(date), m_selected(selected)
{
    // Computed once, so a label change shows only in a new cell.
    m_label = LunarUtil::getDayLabel(date.year(), date.month(), date.day()).text;
    m_restState = FestivalUtil::getDayRestState(date);
}

bool DialogMonthCellWidget::isToday() const
{
    return m_date == Clock::today();
}

void DialogMonthCellWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF cell = rect();
    const bool today = isToday();
    if (today) {
        QColor fill = ColorUtil::primaryColor();
        // Halves whatever alpha the primary colour already has.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        p.fillRect(cell, fill);
    }
    const bool white = today || m_selected;
    const QColor body = palette().color(QPalette::WindowText);
    DayCellPainter::Look look;
    look.numberColor = white ? QColor(Qt::white) : body;
    // The label is always bold here, and shown because `showLabel` keeps its default.
    look.labelBold = true;
    look.labelColor = white ? QColor(Qt::white) : body;
    if (!white)
        look.labelColor.setAlphaF(look.labelColor.alphaF() * 0.3f);
    DayCellPainter::drawNumberAndLabel(p, cell, m_date.day(), m_label, look);
    DayCellPainter::drawBadge(p, cell, m_restState);
}
