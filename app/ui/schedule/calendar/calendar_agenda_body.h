#pragma once
#include "calendar_body.h"

class QScrollBar;

// The agenda: from the display date on, each day that has appointments with its
// appointments below it, over a year at most. Rows are painted; only visible ones are laid out.
class CalendarAgendaBody : public CalendarBody {
    Q_OBJECT
public:
    explicit CalendarAgendaBody(CalendarView *view);
    void reload() override;

    static constexpr int kDayRowHeight = 28;
    static constexpr int kItemRowHeight = 44;
    static constexpr int kScrollBarWidth = 10;
    static constexpr int kDaysAhead = 366;

    struct Row {
        QDate day;
        int index = -1;  // -1 for the day's heading
        int top = 0;
    };
    const QVector<Row> &rows() const { return m_rows; }

protected:
    void layoutContent() override;
    void paintBackground(QPainter &p, const QRect &clip) override;
    CalendarHit areaAt(const QPointF &p) const override;
    void scrollWheel(const QPoint &angleDelta) override;

private:
    int rowAt(qreal y) const;  // position in m_rows, -1 when none
    int rowHeight(const Row &row) const { return row.index < 0 ? kDayRowHeight : kItemRowHeight; }

    QScrollBar *m_scrollBar;
    QVector<Row> m_rows;
    int m_contentHeight = 0;
    QList<QDate> m_lastDates;
};
