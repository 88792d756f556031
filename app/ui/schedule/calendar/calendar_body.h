#pragma once
#include "calendar_types.h"

#include <QTimer>
#include <QWidget>

class CalendarView;
class CalendarDayIndex;
class CalendarBody;

// Where one appointment is drawn on one day.
struct CalendarPlaced {
    int index = -1;
    QDate day;
    QRectF rect;
    CalendarAppointmentPlace place = CalendarAppointmentPlace::MonthCell;
    bool startsHere = true;  // the appointment's start edge lies in this rect
    bool endsHere = true;    // its end edge does
};

struct CalendarMore {
    QDate day;
    QRectF rect;
    int hidden = 0;
};

// The painted surface of a view: it forwards painting, the mouse and the keyboard to its
// body. While appointments are shown it is reached with Tab, and Tab goes on through them.
class CalendarSurface : public QWidget {
public:
    explicit CalendarSurface(CalendarBody *body, QWidget *parent);

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    CalendarBody *m_body;
};

// One kind of view. A body lays out the visible days' appointments once per change of the
// dates, the data, its size or its scroll position, and paints only those.
class CalendarBody : public QWidget {
    Q_OBJECT
public:
    explicit CalendarBody(CalendarView *view);

    CalendarSurface *surface() const { return m_surface; }
    // Dates, data or settings changed.
    virtual void reload();

    // Drops a drag or resize in progress; answers whether there was one.
    bool cancelGesture();

    // A point in surface coordinates.
    CalendarHit hitAt(const QPointF &p) const;
    QRectF appointmentRect(int index, const QDate &day) const;
    // The title of the appointment drawn at `p` (surface coordinates), shown on hover: a
    // box too narrow for its title still names it. Empty where there is none.
    QString toolTipAt(const QPointF &p) const;

    // The appointment that has the keyboard focus (its data-source index), -1 when none.
    int keyAppointment() const { return m_keyIndex; }
    // The appointments shown, in the order Tab goes through them: by day, then from the top.
    QList<int> keyOrder() const;

protected:
    friend class CalendarSurface;

    // Lays out m_placed / m_more for the current size, dates and scroll.
    virtual void layoutContent() = 0;
    // The grid under the appointments.
    virtual void paintBackground(QPainter &p, const QRect &clip) = 0;
    // The area, day and time under a point, ignoring appointments.
    virtual CalendarHit areaAt(const QPointF &p) const = 0;
    // Where a dragged appointment lands: the pointer is at `pointer`, the moving box's
    // leading corner at `lead`.
    virtual CalendarHit dropAt(const QPointF &pointer, const QPointF &lead) const;
    // The time an edge dragged to `p` stands for.
    virtual CalendarHit edgeAt(const QPointF &p, const CalendarPlaced &pressed) const
    {
        Q_UNUSED(pressed)
        return areaAt(p);
    }
    virtual void scrollWheel(const QPoint &angleDelta) { Q_UNUSED(angleDelta) }
    // The scroll step (in wheel units, 120 a notch) that a drag held near the edge of `p`
    // asks for; none by default.
    virtual QPoint edgeScroll(const QPointF &p) const
    {
        Q_UNUSED(p)
        return {};
    }
    // Horizontal swipes on empty space page the view.
    virtual bool pagesBySwipe() const { return false; }
    // Clip for appointment painting (e.g. under a fixed header).
    virtual QRectF appointmentClip() const { return QRectF(rect()); }

    void resizeEvent(QResizeEvent *event) override;
    void relayout();
    QDateTime snapped(const QDateTime &t) const;
    // The moment a wall clock reads `minute` minutes after the start of `day` (1440 is the next
    // day's start): the rows and columns of the time views are wall times, also on a day of 23
    // or 25 hours; a time the clocks skip is the first moment after the skip.
    static QDateTime wallTimeAt(const QDate &day, qint64 minute);

    const CalendarSettings &settings() const;
    const CalendarDayIndex &index() const;
    QList<QDate> dates() const;
    CalendarViewKind kind() const;
    QColor textColor() const;

    CalendarView *m_view;
    CalendarSurface *m_surface;
    QVector<CalendarPlaced> m_placed;
    QVector<CalendarMore> m_more;

private:
    void paintSurface(QPainter &p, const QRect &clip);
    void press(QMouseEvent *e);
    void move(QMouseEvent *e);
    void release(QMouseEvent *e);
    void wheel(QWheelEvent *e);
    void updateCursor(const QPointF &p);
    // Moves the keyboard focus to the next (previous) appointment; false at the end.
    bool stepKeyAppointment(bool next);
    void setKeyAppointment(int at);
    void keyFocusIn(Qt::FocusReason reason);
    bool keyPress(QKeyEvent *e);
    int placedAt(const QPointF &p) const;  // position in m_placed, -1 when none
    enum class Edge { None, Start, End };
    Edge edgeOf(const CalendarPlaced &placed, const QPointF &p) const;
    QRectF ghostRect() const;

    enum class Gesture { None, Pressed, Dragging, Resizing };
    Gesture m_gesture = Gesture::None;
    QPointF m_pressPos;
    QPointF m_pointer;
    CalendarPlaced m_pressed;  // the appointment pressed, when any
    bool m_pressedAppointment = false;
    Edge m_edge = Edge::None;
    int m_wheelAccum = 0;
    QTimer *m_autoScroll = nullptr;
    int m_keyIndex = -1;
    QString m_keyId;  // the focused appointment's id: it keeps the focus when the data is read again
};
