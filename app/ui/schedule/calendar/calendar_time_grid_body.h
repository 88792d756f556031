#pragma once
#include "calendar_body.h"

class QScrollBar;

// The day, week and work-week views: a header of weekdays and dates, the all-day strip,
// and day columns of time slots that scroll vertically under them.
class CalendarTimeGridBody : public CalendarBody {
    Q_OBJECT
public:
    explicit CalendarTimeGridBody(CalendarView *view);

    static constexpr int kTimeColumnWidth = 56;
    static constexpr int kAllDayRowHeight = 22;
    static constexpr int kMoreRowHeight = 18;
    static constexpr int kScrollBarWidth = 10;

    int headerHeight() const;
    int allDayHeight() const { return m_allDayHeight; }
    // The top of the time area and the y of a minute of the day, in surface coordinates.
    int timeAreaTop() const { return headerHeight() + m_allDayHeight; }
    qreal yOfMinute(qreal minute) const;
    void scrollToMinute(int minute);

protected:
    void layoutContent() override;
    void paintBackground(QPainter &p, const QRect &clip) override;
    CalendarHit areaAt(const QPointF &p) const override;
    CalendarHit dropAt(const QPointF &pointer, const QPointF &lead) const override;
    CalendarHit edgeAt(const QPointF &p, const CalendarPlaced &pressed) const override;
    void scrollWheel(const QPoint &angleDelta) override;
    QPoint edgeScroll(const QPointF &p) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal columnWidth() const;
    int columnAt(qreal x) const;  // -1 outside the day columns
    qreal minuteAt(qreal y) const;
    int contentHeight() const;
    int firstMinute() const { return settings().startHour * 60; }
    int lastMinute() const { return settings().endHour * 60; }
    QDateTime timeOf(const QDate &day, qreal minute) const;
    void placeAllDay();
    void placeTimed();
    void updateScrollBar();

    QScrollBar *m_scrollBar;
    int m_allDayHeight = 0;
    bool m_scrolledOnce = false;
};
