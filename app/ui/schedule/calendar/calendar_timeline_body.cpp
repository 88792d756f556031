/*
 * Lays out and paints the timeline views, where the visible days sit side by side along a
 * horizontal axis. A child scroll bar controls that axis, and its value is subtracted from every
 * x. dayWidth, xOfDay and xOfWall map days and wall-clock minutes to surface x, and columnAt and
 * timeAt turn an x back into a day and a time for hit tests. reload resets the scroll position
 * when the visible dates change. layoutContent turns the index's appointments into lane rectangles
 * and per-day more marks, and paintBackground draws the column grid beneath them.
 */
#include "calendar_timeline_body.h"

#include "calendar_controller.h"
#include "calendar_day_index.h"
#include "calendar_layout.h"
#include "calendar_view.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/my_time_util.h"

#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

CalendarTimelineBody::CalendarTimelineBody(CalendarView *view) : CalendarBody(view)
{
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    // Every scroll change relays out, because placed rectangles are computed in surface
    // coordinates that are already shifted by the scroll value.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { relayout(); });
}

bool CalendarTimelineBody::byDay() const
{
    return kind() == CalendarViewKind::TimelineMonth;
}

int CalendarTimelineBody::slotsPerDay() const
{
    const int minutes = (settings().endHour - settings().startHour) * 60;
    // The guards keep at least one slot and avoid dividing by zero; hours 8 to 18 with 60-minute
    // slots give 600 / 60 = 10 slots.
    return std::max(1, minutes / std::max(1, settings().timeIntervalMinutes));
}

qreal CalendarTimelineBody::dayWidth() const
{
    // The month timeline shares the width among the days but never goes below one slot width: 900
    // px over 30 days would give 30, so the 60 px slot width wins and the view scrolls.
    if (byDay())
        return std::max<qreal>(settings().timeIntervalWidth, width() / qreal(std::max<int>(1, dates().size())));
    return slotsPerDay() * settings().timeIntervalWidth;
}

qreal CalendarTimelineBody::xOfDay(const QDate &d) const
{
    const QList<QDate> days = dates();
    if (days.isEmpty())
        return 0;
    // Days between the first visible day and `d`, in visible columns (work weeks skip days).
    int col = int(days.first().daysTo(d));
    // A shown day takes its index. A day inside the range that is not shown, such as a skipped
    // work-week day, takes the next shown column through lower_bound, which needs dates()
    // ascending. A later day counts on past the last column: 5 columns and one day later give 5 +
    // 1 - 1 = 5. An earlier day keeps the negative day difference.
    if (d >= days.first() && d <= days.last())
        col = int(days.indexOf(d) >= 0 ? days.indexOf(d) : std::lower_bound(days.begin(), days.end(), d) - days.begin());
    else if (d > days.last())
        col = int(days.size()) + int(days.last().daysTo(d)) - 1;
    return col * dayWidth() - m_scrollBar->value();
}

qreal CalendarTimelineBody::xOf(const QDateTime &t) const
{
    const QDate d = t.toLocalTime().date();
    return xOfWall(d, MyTimeUtil::wallMinutes(d, t));
}

qreal CalendarTimelineBody::xOfWall(const QDate &day, qint64 minute) const
{
    if (dates().isEmpty())
        return 0;
    const qreal dw = dayWidth();
    constexpr qint64 perDay = 24 * 60;
    // Floor division, so that negative minutes land on an earlier day: -30 gives days = -1 and
    // 1410 minutes into that day, and 1440 gives the next day at minute 0.
    const qint64 days = minute >= 0 ? minute / perDay : -((perDay - 1 - minute) / perDay);
    const QDate d = day.addDays(days);
    qreal within = 0;
    // By the wall clock, as the slots are labelled, also on a day of 23 or 25 hours.
    const qreal minutes = qreal(minute - days * perDay);
    // The month timeline spreads all 24 hours over the column. Slot views measure from startHour
    // and clamp to the column, so times outside the shown hours sit at its edges. With startHour 8
    // and 60-minute slots of 60 px, minute 630 gives (630 - 480) / 60 * 60 = 150.
    if (byDay())
        within = minutes / (24 * 60) * dw;
    else
        within = std::clamp<qreal>((minutes - settings().startHour * 60) / std::max(1, settings().timeIntervalMinutes)
                                       * settings().timeIntervalWidth,
                                   0, dw);
    return xOfDay(d) + within;
}

int CalendarTimelineBody::columnAt(qreal x) const
{
    const qreal dw = dayWidth();
    if (dw <= 0)
        return -1;
    // The x is turned into content x; anything left of the first column or past the last one gives
    // -1.
    const qreal content = x + m_scrollBar->value();
    if (content < 0)
        return -1;
    const int col = int(content / dw);
    return col < dates().size() ? col : -1;
}

QDateTime CalendarTimelineBody::timeAt(qreal x, bool snap) const
{
    const int col = columnAt(x);
    if (col < 0)
        return {};
    const qreal within = x + m_scrollBar->value() - col * dayWidth();
    // The offset inside the column is turned back into minutes: with startHour 8 and 60-minute
    // slots of 60 px, 75 px in gives 480 + 75 = 555.
    qreal minute = settings().startHour * 60
        + within / settings().timeIntervalWidth * std::max(1, settings().timeIntervalMinutes);
    const int step = snap ? std::max(1, settings().dragSnapMinutes) : std::max(1, settings().timeIntervalMinutes);
    // Snapping rounds to the nearest drag step, so 555 with a 15-minute step stays 555; without
    // snapping the time floors to its slot's start, here 540 (09:00).
    minute = snap ? std::round(minute / step) * step : std::floor(minute / step) * step;
    return wallTimeAt(dates()[col], qint64(minute));
}

void CalendarTimelineBody::scrollToX(int x)
{
    m_scrollBar->setValue(x);
}

void CalendarTimelineBody::resizeEvent(QResizeEvent *event)
{
    CalendarBody::resizeEvent(event);
    // The first scroll waits for a real width, because the scroll range and page step depend on
    // it.
    if (!m_scrolledOnce && width() > 0)
        scrollToStart();
}

void CalendarTimelineBody::reload()
{
    // Only a change of the visible dates moves the scroll position. With no width yet,
    // m_scrolledOnce stays false and resizeEvent scrolls later.
    if (dates() != m_lastDates) {
        m_lastDates = dates();
        m_scrolledOnce = false;
        if (width() > 0) {
            updateScrollBar();
            scrollToStart();
        }
    }
    CalendarBody::reload();
}

// Today an hour before now when it is shown, else the display date's start.
void CalendarTimelineBody::scrollToStart()
{
    // The flag is set first so that a later resize does not scroll again. The range is updated
    // before the value is set, so the value is not clamped to a stale range.
    m_scrolledOnce = true;
    updateScrollBar();
    const QList<QDate> days = dates();
    const QDateTime now = Clock::now();
    int col = int(days.indexOf(now.date()));
    const bool today = col >= 0;
    if (!today && m_view->controller())
        col = std::max(0, int(days.indexOf(m_view->controller()->displayDate())));
    qreal x = 0;
    // The month timeline starts one day before the chosen day. Slot views start one hour before
    // now, but not before startHour. At 14:20 in column 2, with startHour 8, 600 px days and
    // 60-minute slots of 60 px, this gives 1200 + 5 * 60 = 1500, which setValue clamps to the
    // range.
    if (byDay()) {
        x = std::max(0, col - 1) * dayWidth();
    } else {
        const int hour = today ? std::max(settings().startHour, now.time().hour() - 1) : settings().startHour;
        x = col * dayWidth()
            + (hour - settings().startHour) * 60.0 / std::max(1, settings().timeIntervalMinutes) * settings().timeIntervalWidth;
    }
    scrollToX(int(x));
}

void CalendarTimelineBody::updateScrollBar()
{
    const int contentWidth = int(std::ceil(dayWidth() * dates().size()));
    m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
    // Signals are blocked because setRange can clamp the value and emit valueChanged, which would
    // start a relayout from inside layoutContent.
    m_scrollBar->blockSignals(true);
    m_scrollBar->setRange(0, std::max(0, contentWidth - width()));
    m_scrollBar->setPageStep(width());
    m_scrollBar->setSingleStep(settings().timeIntervalWidth);
    m_scrollBar->blockSignals(false);
}

void CalendarTimelineBody::layoutContent()
{
    updateScrollBar();
    const QList<QDate> days = dates();
    if (days.isEmpty())
        return;
    QVector<int> items;
    // A multi-day appointment is listed on each of its days, so the set keeps a single entry for
    // it. The stable sort by start leaves equal starts in their index order.
    QSet<int> seen;
    for (const QDate &d : days)
        for (int i : index().appointmentsOn(d))
            if (!seen.contains(i)) {
                seen.insert(i);
                items.append(i);
            }
    std::stable_sort(items.begin(), items.end(), [this](int l, int r) {
        return index().appointment(l)->start < index().appointment(r)->start;
    });
    // This is how many lanes fit between laneTop and the scroll bar with 4 px to spare, and it is
    // never below one.
    const int lanes = std::max(1, (height() - laneTop() - kScrollBarHeight - 4) / kLaneHeight);
    const int minLen = std::max(1, settings().minimumAppointmentMinutes);
    QVector<qreal> laneEnds;
    QVector<int> hidden(days.size(), 0);
    const qreal left = 0;
    const qreal right = width();
    for (int i : items) {
        const CalendarAppointment *a = index().appointment(i);
        qreal x0, x1;
        if (byDay() || a->allDay) {  // whole days
            x0 = xOfDay(a->firstDay());
            x1 = xOfDay(a->lastDay()) + dayWidth();
        } else {
            // The length and the least length on the wall clock, as the slots read it.
            const QDate day = a->start.toLocalTime().date();
            const qint64 from = MyTimeUtil::wallMinutes(day, a->start);
            x0 = xOfWall(day, from);
            // A timed item ends at the later of its wall end and the minimum length, so a
            // 10-minute item with the 30-minute default is drawn 30 minutes long.
            x1 = xOfWall(day, std::max(a->wallEnd(day), from + minLen));
        }
        x1 = std::max(x1, x0 + 4);
        int lane = 0;
        // Greedy packing takes the first lane whose last end is at or before this start, with half
        // a pixel of tolerance so that touching items share a lane. The lane's end is recorded
        // even past the visible lanes, so overflowing items keep stacking.
        while (lane < laneEnds.size() && laneEnds[lane] > x0 + 0.5)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.append(x1);
        else
            laneEnds[lane] = x1;
        // An item below the last visible lane is counted as hidden on each shown day it covers,
        // and those counts feed the more marks.
        if (lane >= lanes) {
            for (int c = 0; c < days.size(); ++c)
                if (days[c] >= a->firstDay() && days[c] <= a->lastDay())
                    ++hidden[c];
            continue;
        }
        const QRectF r(x0 + 1, laneTop() + lane * kLaneHeight, x1 - x0 - 2, kLaneHeight - 2);
        // The rectangle is clipped to the body's width, and an item scrolled fully out of view is
        // not placed.
        const QRectF visible = r.intersected(QRectF(left, laneTop(), right - left, height()));
        if (visible.isEmpty())
            continue;
        CalendarPlaced placed;
        placed.index = i;
        placed.day = std::max(a->firstDay(), days.first());
        placed.rect = visible;
        placed.place = CalendarAppointmentPlace::Timeline;
        // The start and end count as shown only if clipping did not cut them and the appointment
        // does not reach beyond the visible days.
        placed.startsHere = visible.left() == r.left() && a->firstDay() >= days.first();
        placed.endsHere = visible.right() == r.right() && a->lastDay() <= days.last();
        m_placed.append(placed);
    }
    for (int c = 0; c < days.size(); ++c)
        if (hidden[c] > 0) {
            // Each day with hidden items gets one more mark, placed in its column just above the
            // scroll bar.
            const qreal x = c * dayWidth() - m_scrollBar->value();
            m_more.append({days[c], QRectF(x + 2, height() - kScrollBarHeight - 20, 28, 16), hidden[c]});
        }
}

void CalendarTimelineBody::paintBackground(QPainter &p, const QRect &)
{
    const QList<QDate> days = dates();
    const qreal dw = dayWidth();
    QColor line = palette().color(QPalette::Mid);
    line.setAlphaF(0.5f);
    QColor headerText = textColor();
    headerText.setAlphaF(headerText.alphaF() * float(settings().viewHeaderTextOpacity));
    const int scroll = m_scrollBar->value();
    QFont f = p.font();
    for (int c = 0; c < days.size(); ++c) {
        const qreal x = c * dw - scroll;
        // Columns that lie fully off screen are skipped.
        if (x > width() || x + dw < 0)
            continue;
        if (settings().nonWorkingDays.contains(Qt::DayOfWeek(days[c].dayOfWeek()))) {
            QColor shade = textColor();
            shade.setAlphaF(0.03f);
            p.fillRect(QRectF(x, kHeaderHeight, dw, height() - kHeaderHeight), shade);
        }
        p.setPen(line);
        p.drawLine(QPointF(x, 0), QPointF(x, height()));
        p.setPen(days[c] == Clock::today() ? ColorUtil::primaryColor() : headerText);
        if (byDay()) {
            f.setPixelSize(settings().viewHeaderDayTextSize);
            p.setFont(f);
            p.drawText(QRectF(x, 2, dw, 20), Qt::AlignCenter, locale().toString(days[c], settings().dayFormat));
            f.setPixelSize(settings().viewHeaderDateTextSize);
            p.setFont(f);
            p.drawText(QRectF(x, 22, dw, 20), Qt::AlignCenter, locale().toString(days[c], settings().dateFormat));
            continue;
        }
        f.setPixelSize(settings().viewHeaderDateTextSize);
        p.setFont(f);
        // The day's name stays in sight while the day is.
        const qreal labelX = std::min(std::max<qreal>(x, 0), std::max(x, x + dw - 120));
        p.drawText(QRectF(labelX + 4, 2, 116, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   locale().toString(days[c], settings().dateFormat) + QLatin1Char(' ')
                       + locale().toString(days[c], settings().dayFormat));
        f.setPixelSize(10);
        p.setFont(f);
        // Each slot gets a line and a time label, starting under the date label at y 24.
        for (int s = 0; s < slotsPerDay(); ++s) {
            const qreal sx = x + s * settings().timeIntervalWidth;
            if (sx > width() || sx + settings().timeIntervalWidth < 0)
                continue;
            const int minute = settings().startHour * 60 + s * std::max(1, settings().timeIntervalMinutes);
            p.setPen(line);
            p.drawLine(QPointF(sx, 24), QPointF(sx, height()));
            p.setPen(headerText);
            p.drawText(QRectF(sx + 2, 24, settings().timeIntervalWidth - 4, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       locale().toString(QTime(minute / 60 % 24, minute % 60), settings().timeLabelFormat));
        }
    }
    p.setPen(line);
    p.drawLine(QPointF(0, kHeaderHeight), QPointF(width(), kHeaderHeight));
}

CalendarHit CalendarTimelineBody::areaAt(const QPointF &p) const
{
    CalendarHit hit;
    // The header and the scroll bar strip belong to no area.
    if (p.y() < kHeaderHeight || p.y() >= height() - kScrollBarHeight)
        return hit;
    const int col = columnAt(p.x());
    if (col < 0)
        return hit;
    hit.date = dates()[col];
    if (byDay()) {
        hit.area = CalendarHitArea::DayCell;
        hit.time = hit.date.startOfDay();
    } else {
        hit.area = CalendarHitArea::TimeSlot;
        hit.time = timeAt(p.x(), false);
    }
    return hit;
}

CalendarHit CalendarTimelineBody::dropAt(const QPointF &pointer, const QPointF &lead) const
{
    CalendarHit hit = areaAt(pointer);
    if (hit.area != CalendarHitArea::TimeSlot)
        return hit;
    // The area comes from the pointer, but the time comes from the lead point. Its x is clamped to
    // the first column's start, so a lead left of the content snaps to the first day's first slot.
    // If the lead lies past the last column, the pointer's hit stands.
    const QDateTime t = timeAt(std::max<qreal>(lead.x(), -m_scrollBar->value()), true);
    if (t.isValid()) {
        hit.time = t;
        hit.date = t.date();
    }
    return hit;
}

CalendarHit CalendarTimelineBody::edgeAt(const QPointF &p, const CalendarPlaced &) const
{
    // Unlike areaAt there is no check on y, so a resize end above or below the lanes still maps to
    // a column, and timed views snap.
    CalendarHit hit;
    const int col = columnAt(p.x());
    if (col < 0)
        return hit;
    hit.date = dates()[col];
    if (byDay()) {
        hit.area = CalendarHitArea::DayCell;
        hit.time = hit.date.startOfDay();
    } else {
        hit.area = CalendarHitArea::TimeSlot;
        hit.time = timeAt(p.x(), true);
        hit.date = hit.time.date();
    }
    return hit;
}

void CalendarTimelineBody::scrollWheel(const QPoint &angleDelta)
{
    // The larger wheel axis decides, so a vertical wheel also scrolls sideways. One 120-unit notch
    // moves one slot width, such as 60 px.
    const int d = std::abs(angleDelta.x()) > std::abs(angleDelta.y()) ? angleDelta.x() : angleDelta.y();
    m_scrollBar->setValue(m_scrollBar->value() - d * settings().timeIntervalWidth / 120);
}

QPoint CalendarTimelineBody::edgeScroll(const QPointF &p) const
{
    constexpr int band = 24;
    // A pointer within 24 px of either side scrolls horizontally only, and the two bands give
    // opposite signs.
    if (p.x() < band)
        return {40, 0};
    if (p.x() > width() - band)
        return {-40, 0};
    return {};
}
