#pragma once
#include "calendar_body.h"

class QScrollBar;

// The timeline views: days side by side along a horizontal time axis (slots of a day for the
// day and week timelines, whole days for the month), appointments stacked in lanes.
class CalendarTimelineBody : public CalendarBody {
    Q_OBJECT
public:
    explicit CalendarTimelineBody(CalendarView *view);

    static constexpr int kHeaderHeight = 44;
    static constexpr int kLaneHeight = 24;
    static constexpr int kScrollBarHeight = 10;

    bool byDay() const;  // the month timeline: whole days
    qreal dayWidth() const;
    // x of a moment in surface coordinates, by its wall-clock time.
    qreal xOf(const QDateTime &t) const;
    // x of the wall time `minute` minutes after the start of `day` (1440 is the next day's start),
    // also one the clocks skip.
    qreal xOfWall(const QDate &day, qint64 minute) const;
    // x of the start of a day's column in surface coordinates.
    qreal xOfDay(const QDate &d) const;
    void scrollToX(int x);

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
    int slotsPerDay() const;
    int columnAt(qreal x) const;
    QDateTime timeAt(qreal x, bool snap) const;
    int laneTop() const { return kHeaderHeight + 4; }
    void updateScrollBar();
    void scrollToStart();
    void reload() override;

    QScrollBar *m_scrollBar;
    bool m_scrolledOnce = false;
    QList<QDate> m_lastDates;
};
