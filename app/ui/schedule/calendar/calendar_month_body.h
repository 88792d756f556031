#pragma once
#include "calendar_body.h"

class MonthCellWidget;

// The month page: a weekday row over weeks of day cells (the schedule's MonthCellWidget),
// with up to the set number of one-line appointments a cell, then the more mark.
// Horizontal swipes and the wheel page it.
class CalendarMonthBody : public CalendarBody {
    Q_OBJECT
public:
    explicit CalendarMonthBody(CalendarView *view);
    void reload() override;

    static constexpr int kWeekdayRowHeight = 28;
    static constexpr int kCellTop = 34;      // under the day number and its label
    static constexpr int kLineHeight = 16;
    static constexpr int kLineGap = 1;

protected:
    void layoutContent() override;
    void paintBackground(QPainter &p, const QRect &clip) override;
    CalendarHit areaAt(const QPointF &p) const override;
    bool pagesBySwipe() const override { return true; }

private:
    QRectF cellRect(int position) const;
    bool shows(const QDate &day) const;
    int rows() const;

    QVector<MonthCellWidget *> m_cells;
    QList<QDate> m_cellDates;
};
