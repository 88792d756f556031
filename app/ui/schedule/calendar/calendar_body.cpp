/*
 * Provides the shared base of the calendar bodies. CalendarSurface is a child widget that fills
 * the body and passes paint, mouse, wheel, key, focus and tooltip events on to it. A subclass
 * fills `m_placed` (appointment pieces with their rectangles) and `m_more` (more marks) in
 * `layoutContent`. The base class then paints them, answers hit tests, moves a keyboard focus over
 * the appointments and runs the pointer gesture, which reports through signals on the
 * CalendarView. A gesture goes from None to Pressed on a left press, then to Dragging or Resizing
 * once the pointer travels the start-drag distance, and back to None on release, on reload or
 * through `cancelGesture`.
 */
#include "calendar_body.h"

#include "calendar_controller.h"
#include "calendar_layout.h"
#include "calendar_view.h"

#include "utils/my_time_util.h"
#include "utils/string_util.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

CalendarSurface::CalendarSurface(CalendarBody *body, QWidget *parent) : QWidget(parent), m_body(body)
{
    setMouseTracking(true);
    // Click focus is the start. `relayout` raises it to strong focus once appointments are placed.
    setFocusPolicy(Qt::ClickFocus);
}

bool CalendarSurface::focusNextPrevChild(bool next)
{
    // While the surface has focus, Tab and Backtab step through the appointments. At either end of
    // the order the key appointment is cleared and focus leaves the calendar as usual.
    if (hasFocus() && m_body->stepKeyAppointment(next))
        return true;
    m_body->setKeyAppointment(-1);
    return QWidget::focusNextPrevChild(next);
}

void CalendarSurface::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus reason decides whether the first or the last appointment is picked.
    m_body->keyFocusIn(event->reason());
}

void CalendarSurface::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Repaints so the focus ring disappears, since `paintSurface` draws it only while the surface
    // has focus.
    update();
}

void CalendarSurface::keyPressEvent(QKeyEvent *event)
{
    if (!m_body->keyPress(event))
        QWidget::keyPressEvent(event);
}

bool CalendarSurface::event(QEvent *event)
{
    // The tooltip shows the subject of the appointment under the pointer. Returning true in both
    // branches stops the default tooltip handling.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString title = m_body->toolTipAt(help->pos());
        if (title.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), StringUtil::plainToolTip(title), this);
        return true;
    }
    return QWidget::event(event);
}

void CalendarSurface::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    m_body->paintSurface(p, event->rect());
}

void CalendarSurface::mousePressEvent(QMouseEvent *event)
{
    m_body->press(event);
}

void CalendarSurface::mouseMoveEvent(QMouseEvent *event)
{
    m_body->move(event);
}

void CalendarSurface::mouseReleaseEvent(QMouseEvent *event)
{
    m_body->release(event);
}

void CalendarSurface::wheelEvent(QWheelEvent *event)
{
    m_body->wheel(event);
}

void CalendarSurface::leaveEvent(QEvent *)
{
    // During a gesture the resize cursor stays even after the pointer leaves the widget.
    if (m_body->m_gesture == CalendarBody::Gesture::None)
        unsetCursor();
}

CalendarBody::CalendarBody(CalendarView *view) : QWidget(view), m_view(view)
{
    // The surface gets its geometry in `resizeEvent`, so it always covers the whole body.
    m_surface = new CalendarSurface(this, this);
}

void CalendarBody::reload()
{
    // The appointments may have moved under a gesture in progress.
    cancelGesture();
    relayout();
}

bool CalendarBody::cancelGesture()
{
    // A Pressed gesture is also dropped, but only a drag or resize needs a repaint, because only
    // those draw a ghost and a dimmed original. The return value tells whether one of those was
    // under way.
    const bool moving = m_gesture == Gesture::Dragging || m_gesture == Gesture::Resizing;
    m_gesture = Gesture::None;
    if (m_autoScroll)
        m_autoScroll->stop();
    if (moving)
        m_surface->update();
    return moving;
}

void CalendarBody::relayout()
{
    // Both lists are cleared first because `layoutContent` only appends to them.
    m_placed.clear();
    m_more.clear();
    layoutContent();
    // The keyboard focus stays on its appointment while it is shown (by id after a new read).
    if (m_keyIndex >= 0) {
        int found = -1;
        for (const CalendarPlaced &placed : std::as_const(m_placed)) {
            const CalendarAppointment *a = index().appointment(placed.index);
            if (a && (m_keyId.isEmpty() ? placed.index == m_keyIndex : a->id == m_keyId)) {
                found = placed.index;
                break;
            }
        }
        m_keyIndex = found;
        if (found < 0)
            m_keyId.clear();
    }
    // Tab stops at the calendar only while it shows appointments.
    m_surface->setFocusPolicy(m_placed.isEmpty() ? Qt::ClickFocus : Qt::StrongFocus);
    m_surface->update();
}

QList<int> CalendarBody::keyOrder() const
{
    // Only pieces that reach into the appointment clip take part, so Tab never moves to an
    // appointment that is scrolled out of view.
    const QRectF clip = appointmentClip();
    QVector<const CalendarPlaced *> shown;
    for (const CalendarPlaced &placed : m_placed)
        if (placed.rect.intersects(clip))
            shown << &placed;
    // Order is by day, then top, then left. The stable sort keeps layout order for pieces in
    // exactly the same spot.
    std::stable_sort(shown.begin(), shown.end(), [](const CalendarPlaced *a, const CalendarPlaced *b) {
        if (a->day != b->day)
            return a->day < b->day;
        if (a->rect.top() != b->rect.top())
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QList<int> order;
    // An appointment spread over several days has several pieces. Only its first place in the
    // order counts.
    for (const CalendarPlaced *placed : std::as_const(shown))
        if (!order.contains(placed->index))
            order << placed->index;
    return order;
}

void CalendarBody::setKeyAppointment(int at)
{
    // An index with no appointment behind it clears the focus instead of keeping a stale one.
    const CalendarAppointment *a = at >= 0 ? index().appointment(at) : nullptr;
    m_keyIndex = a ? at : -1;
    m_keyId = a ? a->id : QString();
    m_surface->update();
}

bool CalendarBody::stepKeyAppointment(bool next)
{
    const QList<int> order = keyOrder();
    if (order.isEmpty())
        return false;
    const qsizetype at = order.indexOf(m_keyIndex);
    // With order [4, 7, 2] and key 7, next gives 2. From 2, next goes past the end and returns
    // false, so focus moves on out of the calendar. A key that is not in the order starts at the
    // first or last entry.
    const qsizetype to = at < 0 ? (next ? 0 : order.size() - 1) : at + (next ? 1 : -1);
    if (to < 0 || to >= order.size())
        return false;
    setKeyAppointment(order.at(to));
    return true;
}

void CalendarBody::keyFocusIn(Qt::FocusReason reason)
{
    const QList<int> order = keyOrder();
    // Focus gained by Tab or Backtab selects the first or last appointment. Other reasons, such as
    // a click, keep the current key appointment and only repaint.
    if (reason == Qt::TabFocusReason)
        setKeyAppointment(order.value(0, -1));
    else if (reason == Qt::BacktabFocusReason)
        setKeyAppointment(order.isEmpty() ? -1 : order.last());
    else
        m_surface->update();
}

bool CalendarBody::keyPress(QKeyEvent *e)
{
    // Plain means no modifier except the keypad flag, so numpad Enter counts but Ctrl+Enter does
    // not.
    const bool plain = !(e->modifiers() & ~Qt::KeypadModifier);
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Without a live key appointment the key is left unhandled, so the surface passes it on to
        // QWidget.
        if (!plain || m_keyIndex < 0 || !index().appointment(m_keyIndex))
            return false;
        e->accept();
        // Activating a key appointment from the keyboard emits the same signal as clicking it.
        emit m_view->appointmentClicked(m_keyIndex);
        return true;
    default:
        return false;
    }
}

void CalendarBody::resizeEvent(QResizeEvent *)
{
    m_surface->setGeometry(rect());
    relayout();
}

const CalendarSettings &CalendarBody::settings() const
{
    return m_view->settings();
}

const CalendarDayIndex &CalendarBody::index() const
{
    return m_view->dayIndex();
}

QList<QDate> CalendarBody::dates() const
{
    return m_view->visibleDates();
}

CalendarViewKind CalendarBody::kind() const
{
    return m_view->m_bodyKind;
}

QColor CalendarBody::textColor() const
{
    return palette().color(QPalette::WindowText);
}

// Rounds to the nearest multiple of the snap, counting wall-clock minutes from the start of the
// day. With a 15-minute snap, 10:07 (607 minutes) becomes 600, which is 10:00, and 10:08 (608
// minutes) becomes 615, which is 10:15. A snap below 1 counts as 1.
QDateTime CalendarBody::snapped(const QDateTime &t) const
{
    const int snap = std::max(1, settings().dragSnapMinutes);
    const QDate day = t.date();
    const qint64 minutes = MyTimeUtil::wallMinutes(day, t);
    const qint64 rounded = (minutes + snap / 2) / snap * snap;
    return wallTimeAt(day, rounded);
}

QDateTime CalendarBody::wallTimeAt(const QDate &day, qint64 minute)
{
    constexpr qint64 perDay = 24 * 60;
    // Floor division, so negative minutes fall on earlier days. Minute -30 gives days = -1 and
    // within = 1410, which is 23:30 the day before. Minute 1440 gives the next day at 00:00.
    const qint64 days = minute >= 0 ? minute / perDay : -((perDay - 1 - minute) / perDay);
    const qint64 within = minute - days * perDay;
    return MyTimeUtil::wallTime(day.addDays(days), QTime(int(within / 60), int(within % 60)));
}

CalendarHit CalendarBody::hitAt(const QPointF &p) const
{
    // A more mark wins over any appointment under it. When the area has no date, the mark's day
    // fills in the date and time.
    CalendarHit hit = areaAt(p);
    for (const CalendarMore &m : m_more)
        if (m.rect.contains(p)) {
            hit.moreMark = true;
            if (!hit.date.isValid()) {
                hit.date = m.day;
                hit.time = m.day.startOfDay();
            }
            return hit;
        }
    // If no more mark is hit, the appointment reported is the top-most piece under the point.
    const int at = placedAt(p);
    if (at >= 0)
        hit.appointment = m_placed[at].index;
    return hit;
}

QRectF CalendarBody::appointmentRect(int index, const QDate &day) const
{
    for (const CalendarPlaced &placed : m_placed)
        if (placed.index == index && placed.day == day)
            return placed.rect;
    return {};
}

CalendarHit CalendarBody::dropAt(const QPointF &pointer, const QPointF &) const
{
    return areaAt(pointer);
}

QString CalendarBody::toolTipAt(const QPointF &p) const
{
    if (m_gesture == Gesture::Dragging || m_gesture == Gesture::Resizing)
        return {};
    const int at = placedAt(p);
    const CalendarAppointment *a = at >= 0 ? index().appointment(m_placed[at].index) : nullptr;
    return a ? a->subject : QString();
}

int CalendarBody::placedAt(const QPointF &p) const
{
    const QRectF clip = appointmentClip();
    if (!clip.contains(p))
        return -1;
    // Searches from the end because later pieces are painted over earlier ones, so the one on top
    // wins.
    for (int i = int(m_placed.size()) - 1; i >= 0; --i)
        if (m_placed[i].rect.contains(p))
            return i;
    return -1;
}

CalendarBody::Edge CalendarBody::edgeOf(const CalendarPlaced &placed, const QPointF &p) const
{
    // Agenda rows and views with resizing turned off have no grips.
    if (!settings().allowResize || placed.place == CalendarAppointmentPlace::Agenda)
        return Edge::None;
    // Grips are 5 px wide. Boxes thinner than 15 px along the resize axis get none, so they can
    // still be dragged. Only the piece holding the real start (`startsHere`) or end (`endsHere`)
    // carries that edge's grip.
    constexpr qreal grip = 5;
    const QRectF &r = placed.rect;
    if (placed.place == CalendarAppointmentPlace::TimeSlot) {
        if (r.height() < 3 * grip)
            return Edge::None;
        if (placed.startsHere && p.y() - r.top() < grip)
            return Edge::Start;
        if (placed.endsHere && r.bottom() - p.y() < grip)
            return Edge::End;
        return Edge::None;
    }
    // Outside time slots, boxes run across days, so the grips are on the left and right sides.
    if (r.width() < 3 * grip)
        return Edge::None;
    if (placed.startsHere && p.x() - r.left() < grip)
        return Edge::Start;
    if (placed.endsHere && r.right() - p.x() < grip)
        return Edge::End;
    return Edge::None;
}

void CalendarBody::updateCursor(const QPointF &p)
{
    const int at = placedAt(p);
    if (at < 0) {
        m_surface->unsetCursor();
        return;
    }
    const CalendarPlaced &placed = m_placed[at];
    switch (edgeOf(placed, p)) {
    case Edge::None:
        m_surface->unsetCursor();
        break;
    case Edge::Start:
    case Edge::End:
        m_surface->setCursor(placed.place == CalendarAppointmentPlace::TimeSlot ? Qt::SizeVerCursor
                                                                                : Qt::SizeHorCursor);
        break;
    }
}

// Only the left button starts a gesture. The pressed piece is copied so the gesture keeps it even
// if a later relayout rebuilds `m_placed`.
void CalendarBody::press(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_gesture = Gesture::Pressed;
    m_pressPos = m_pointer = e->position();
    m_pressedAppointment = false;
    m_edge = Edge::None;
    bool onMore = false;
    for (const CalendarMore &m : m_more)
        onMore = onMore || m.rect.contains(m_pressPos);
    // A press on a more mark never picks up the appointment beneath it.
    const int at = onMore ? -1 : placedAt(m_pressPos);
    if (at >= 0) {
        m_pressed = m_placed[at];
        m_pressedAppointment = true;
        m_edge = edgeOf(m_pressed, m_pressPos);
    }
}

void CalendarBody::move(QMouseEvent *e)
{
    const QPointF p = e->position();
    if (m_gesture == Gesture::None) {
        updateCursor(p);
        return;
    }
    m_pointer = p;
    // Past the drag distance, a grip turns the press into a resize. Otherwise it becomes a drag
    // only if drag-and-drop is allowed and the piece is not an agenda row. If neither applies, it
    // stays Pressed and ends as a click, which is dropped for having moved too far.
    if (m_gesture == Gesture::Pressed && m_pressedAppointment
        && (p - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        if (m_edge != Edge::None)
            m_gesture = Gesture::Resizing;
        else if (settings().allowDragAndDrop && m_pressed.place != CalendarAppointmentPlace::Agenda)
            m_gesture = Gesture::Dragging;
    }
    if (m_gesture == Gesture::Dragging || m_gesture == Gesture::Resizing) {
        m_surface->update();
        // Held near an edge of a scrolling view, the view scrolls on.
        if (!edgeScroll(p).isNull()) {
            if (!m_autoScroll) {
                m_autoScroll = new QTimer(this);
                m_autoScroll->setInterval(50);
                connect(m_autoScroll, &QTimer::timeout, this, [this] {
                    const QPoint step = edgeScroll(m_pointer);
                    // The timer stops itself when the pointer leaves the edge zone or the gesture
                    // has ended.
                    if (step.isNull() || m_gesture == Gesture::None || m_gesture == Gesture::Pressed) {
                        m_autoScroll->stop();
                        return;
                    }
                    const CalendarPlaced pressed = m_pressed;
                    scrollWheel(step);
                    m_pressed = pressed;  // keep the moving box where it was picked up
                    m_surface->update();
                });
            }
            if (!m_autoScroll->isActive())
                m_autoScroll->start();
        }
    }
}

void CalendarBody::release(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || m_gesture == Gesture::None)
        return;
    m_pointer = e->position();
    const QRectF ghost = ghostRect();
    const Gesture gesture = m_gesture;
    // The gesture is reset before any signal is emitted, so handlers that reload or relayout see
    // no gesture in progress.
    m_gesture = Gesture::None;
    if (m_autoScroll)
        m_autoScroll->stop();
    m_surface->update();
    // For a click on empty space, `m_pressed` still holds an earlier piece. That is harmless
    // because the click path only uses `a` when `m_pressedAppointment` is set.
    const CalendarAppointment *a = index().appointment(m_pressed.index);

    if (gesture == Gesture::Dragging && a) {
        // The ghost's top-left is passed along so a subclass's `dropAt` can place the drop by the
        // box rather than by the pointer.
        CalendarHit hit = dropAt(m_pointer, ghost.topLeft());
        // On whole days the appointment keeps the place where it was picked up: picked up on
        // its third day, the day under the pointer becomes its third day.
        const QDate grabbedDay = areaAt(m_pressPos).date;
        if ((hit.area == CalendarHitArea::DayCell || hit.area == CalendarHitArea::AllDayArea) && grabbedDay.isValid()
            && grabbedDay > a->firstDay() && grabbedDay <= a->lastDay()) {
            // For an appointment spread over days 3 to 5 that is grabbed on day 5 and dropped on
            // day 10, the offset is 2 and the new start is day 8 at 00:00. Grabbing on the first
            // day needs no shift.
            hit.date = hit.date.addDays(-a->firstDay().daysTo(grabbedDay));
            hit.time = hit.date.startOfDay();
        }
        // Drops outside every area, or without a time, end silently.
        if (hit.area != CalendarHitArea::None && hit.time.isValid())
            emit m_view->appointmentDragEnded(a->index, hit.time, hit.area);
        return;
    }
    if (gesture == Gesture::Resizing && a) {
        const CalendarHit hit = edgeAt(m_pointer, m_pressed);
        if (hit.area == CalendarHitArea::None || !hit.date.isValid())
            return;
        // On whole days (a day cell, the all-day strip) an edge moves by days and keeps its
        // time: the last day the appointment covers becomes the day under the pointer, also
        // for a timed end at midnight, which does not reach into its own date.
        const bool exact = hit.area == CalendarHitArea::TimeSlot;
        const auto endOnLastDay = [a](const QDate &last) {
            // Moves the end date by the distance from the current last day to `last` and keeps the
            // end time. If the end is 00:00 of day 6 (last day 5) and the target is day 8, the new
            // end is day 9 at 00:00, covering through day 8.
            return MyTimeUtil::wallTime(a->end.date().addDays(a->lastDay().daysTo(last)), a->end.time());
        };
        QDateTime start = a->start;
        QDateTime end = a->end;
        if (m_edge == Edge::Start) {
            start = exact ? hit.time : MyTimeUtil::wallTime(hit.date, a->start.time());
            // An all-day appointment given a start time keeps the days it is drawn over: its
            // end is the close of its last day, not that day's 00:00.
            if (exact && a->allDay)
                end = MyTimeUtil::wallTime(a->lastDay(), QTime(23, 59));
            // Dragged past the other edge, a timed start stops one snap before the end, and a
            // whole-day start moves onto the last day with its own time.
            if (start > end)
                start = exact ? MyTimeUtil::addWallMinutes(end, -std::max(1, settings().dragSnapMinutes))
                              : MyTimeUtil::wallTime(a->lastDay(), a->start.time());
        } else {
            end = exact ? hit.time : endOnLastDay(hit.date);
            // Likewise, an end dragged before the start lands one snap after it, or on the first
            // day.
            if (end < start)
                end = exact ? MyTimeUtil::addWallMinutes(start, std::max(1, settings().dragSnapMinutes))
                            : endOnLastDay(a->firstDay());
        }
        emit m_view->appointmentResizeEnded(a->index, start, end, hit.area);
        return;
    }
    // A click.
    const QPointF delta = m_pointer - m_pressPos;
    // A swipe is a release with no appointment under the press, in a view that pages by swipe,
    // with more than 40 px of mostly horizontal travel. A swipe to the left goes forward.
    if (!m_pressedAppointment && pagesBySwipe() && std::abs(delta.x()) > 40 && std::abs(delta.x()) > std::abs(delta.y())) {
        if (m_view->controller()) {
            if (delta.x() < 0)
                m_view->controller()->forward();
            else
                m_view->controller()->backward();
        }
        return;
    }
    // Any other release that moved at least the drag distance is neither a click nor a gesture, so
    // it is ignored.
    if (delta.manhattanLength() >= QApplication::startDragDistance())
        return;
    // The hit is taken where the button went down, not where it came up.
    const CalendarHit hit = hitAt(m_pressPos);
    if (m_pressedAppointment && a) {
        emit m_view->appointmentClicked(a->index);
        return;
    }
    if (hit.moreMark) {
        emit m_view->moreMarkClicked(hit.date);
        // A click on a more mark both reports the mark and selects its day.
        m_view->userSelected(hit.date);
        return;
    }
    if (hit.area != CalendarHitArea::None && hit.date.isValid())
        m_view->userSelected(hit.date);
}

void CalendarBody::wheel(QWheelEvent *e)
{
    if (pagesBySwipe()) {
        const QPoint d = e->angleDelta();
        // Uses whichever axis moved more. Small touchpad deltas add up until they reach one notch
        // (120), and a negative total, which is a scroll down or left, pages forward.
        m_wheelAccum += std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
        if (std::abs(m_wheelAccum) >= 120 && m_view->controller()) {
            if (m_wheelAccum < 0)
                m_view->controller()->forward();
            else
                m_view->controller()->backward();
            m_wheelAccum = 0;
        }
        e->accept();
        return;
    }
    scrollWheel(e->angleDelta());
    e->accept();
}

QRectF CalendarBody::ghostRect() const
{
    // A drag moves the whole box with the pointer. A resize moves only the grabbed edge, and keeps
    // it at least 4 px from the opposite edge.
    QRectF r = m_pressed.rect;
    if (m_gesture == Gesture::Dragging)
        return r.translated(m_pointer - m_pressPos);
    if (m_gesture == Gesture::Resizing) {
        const bool vertical = m_pressed.place == CalendarAppointmentPlace::TimeSlot;
        if (m_edge == Edge::Start) {
            if (vertical)
                r.setTop(std::min(m_pointer.y(), r.bottom() - 4));
            else
                r.setLeft(std::min(m_pointer.x(), r.right() - 4));
        } else {
            if (vertical)
                r.setBottom(std::max(m_pointer.y(), r.top() + 4));
            else
                r.setRight(std::max(m_pointer.x(), r.left() + 4));
        }
    }
    return r;
}

void CalendarBody::paintSurface(QPainter &p, const QRect &clip)
{
    // The background goes first, then appointments and more marks clipped to the appointment area,
    // then the focus ring. The ghost is drawn last, after the restore, so it is not held inside
    // that clip.
    paintBackground(p, clip);
    const CalendarAppointmentPainter &painter = m_view->appointmentPainter();
    p.save();
    p.setClipRect(appointmentClip());
    const bool moving = m_gesture == Gesture::Dragging || m_gesture == Gesture::Resizing;
    for (const CalendarPlaced &placed : m_placed) {
        if (!placed.rect.intersects(clip))
            continue;
        const CalendarAppointment *a = index().appointment(placed.index);
        if (!a)
            continue;
        CalendarAppointmentPaint info;
        info.appointment = a;
        info.rect = placed.rect;
        info.view = kind();
        info.place = placed.place;
        p.save();
        // The piece being moved dims in place while its ghost follows the pointer.
        if (moving && placed.index == m_pressed.index)
            p.setOpacity(0.4);
        painter.paintAppointment(p, info);
        p.restore();
    }
    for (const CalendarMore &m : m_more)
        if (m.rect.intersects(clip))
            painter.paintMoreMark(p, m.rect, m.hidden);
    if (m_surface->hasFocus() && m_keyIndex >= 0) {
        // The keyboard focus: a ring around each piece of the appointment.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(textColor(), 2));
        p.setBrush(Qt::NoBrush);
        for (const CalendarPlaced &placed : m_placed)
            if (placed.index == m_keyIndex)
                p.drawRoundedRect(placed.rect.adjusted(1, 1, -1, -1), 3, 3);
    }
    p.restore();
    if (moving) {
        if (const CalendarAppointment *a = index().appointment(m_pressed.index)) {
            CalendarAppointmentPaint info;
            info.appointment = a;
            info.rect = ghostRect();
            info.view = kind();
            info.place = m_pressed.place;
            info.dragging = true;
            painter.paintAppointment(p, info);
        }
    }
}
