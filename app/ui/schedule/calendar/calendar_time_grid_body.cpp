/*
 * Draws the day, week and work-week grid: a header with weekday and date per column, an all-day
 * strip of bars across days, and a vertically scrolled area of time rows from firstMinute to
 * lastMinute, with labels on the left and a scroll bar on the right. layoutContent places the
 * strip first, which sets its height, then fits the scroll bar to the time area, then places the
 * timed boxes, splitting a column into lanes where they overlap. yOfMinute and minuteAt convert
 * between pixels and wall minutes at the same rate, and timeOf turns a wall minute into a moment.
 * Moving the scroll bar lays everything out again, since the placed rects include the scroll
 * offset.
 */
#include "calendar_time_grid_body.h"

#include "calendar_day_index.h"
#include "calendar_view.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/my_time_util.h"

#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <map>

CalendarTimeGridBody::CalendarTimeGridBody(CalendarView *view) : CalendarBody(view)
{
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    // The placed rects are in surface coordinates with the scroll already applied, so any scroll
    // change must place them again.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { relayout(); });
}

int CalendarTimeGridBody::headerHeight() const
{
    // With a day text size of 12 and a date text size of 20: 8 + 12 + 6 + 20 + 8 = 54.
    return 8 + settings().viewHeaderDayTextSize + 6 + settings().viewHeaderDateTextSize + 8;
}

qreal CalendarTimeGridBody::columnWidth() const
{
    const int n = std::max<int>(1, dates().size());
    // The width left after the time column and the scroll bar is split across the days, with at
    // least one column to avoid dividing by zero.
    return std::max(0, width() - kTimeColumnWidth - kScrollBarWidth) / qreal(n);
}

int CalendarTimeGridBody::columnAt(qreal x) const
{
    const qreal w = columnWidth();
    // The time column, a zero width and anything right of the last day all give -1.
    if (x < kTimeColumnWidth || w <= 0)
        return -1;
    const int col = int((x - kTimeColumnWidth) / w);
    return col < dates().size() ? col : -1;
}

int CalendarTimeGridBody::contentHeight() const
{
    // From 0 to 1440 at 30-minute intervals that is 48 slots; at a height of 40 each, the content
    // is 1920 high.
    const int slotCount = std::max(1, (lastMinute() - firstMinute()) / std::max(1, settings().timeIntervalMinutes));
    return slotCount * settings().timeIntervalHeight;
}

qreal CalendarTimeGridBody::yOfMinute(qreal minute) const
{
    const qreal perMinute = settings().timeIntervalHeight / qreal(std::max(1, settings().timeIntervalMinutes));
    // At 40 pixels per 30 minutes, minute 540 with firstMinute 0 and scroll 600 lies at the top +
    // 720 - 600 = the top + 120.
    return timeAreaTop() - m_scrollBar->value() + (minute - firstMinute()) * perMinute;
}

qreal CalendarTimeGridBody::minuteAt(qreal y) const
{
    const qreal perMinute = settings().timeIntervalHeight / qreal(std::max(1, settings().timeIntervalMinutes));
    // The inverse of yOfMinute, so a point converted there and back returns the same minute.
    return firstMinute() + (y - timeAreaTop() + m_scrollBar->value()) / perMinute;
}

QDateTime CalendarTimeGridBody::timeOf(const QDate &day, qreal minute) const
{
    // The fractional part of the minute is dropped.
    return wallTimeAt(day, qint64(minute));
}

void CalendarTimeGridBody::scrollToMinute(int minute)
{
    const qreal perMinute = settings().timeIntervalHeight / qreal(std::max(1, settings().timeIntervalMinutes));
    // QScrollBar clamps the value to its range, so a minute past the end scrolls to the bottom.
    m_scrollBar->setValue(int((minute - firstMinute()) * perMinute));
}

void CalendarTimeGridBody::resizeEvent(QResizeEvent *event)
{
    CalendarBody::resizeEvent(event);
    // Only the first resize with a real height scrolls, to an hour before now but not above
    // firstMinute: at 14:20 that is minute 780, 13:00.
    if (!m_scrolledOnce && height() > 0) {
        m_scrolledOnce = true;
        const QTime now = Clock::now().time();
        scrollToMinute(std::max(firstMinute(), (now.hour() - 1) * 60));
    }
}

void CalendarTimeGridBody::updateScrollBar()
{
    const int top = timeAreaTop();
    const int visible = std::max(0, height() - top);
    m_scrollBar->setGeometry(width() - kScrollBarWidth, top, kScrollBarWidth, visible);
    // setRange can clamp the value and emit valueChanged, which would call relayout while
    // layoutContent is still running; blocking signals prevents that.
    m_scrollBar->blockSignals(true);
    // A content height of 1920 with 600 visible gives a range from 0 to 1320.
    m_scrollBar->setRange(0, std::max(0, contentHeight() - visible));
    m_scrollBar->setPageStep(visible);
    m_scrollBar->setSingleStep(settings().timeIntervalHeight / 2);
    m_scrollBar->blockSignals(false);
}

void CalendarTimeGridBody::layoutContent()
{
    placeAllDay();
    updateScrollBar();
    placeTimed();
}

void CalendarTimeGridBody::placeAllDay()
{
    const QList<QDate> days = dates();
    // With no days the strip keeps the height of one row.
    m_allDayHeight = kAllDayRowHeight + 4;
    if (days.isEmpty())
        return;
    const QDate first = days.first();
    const QDate last = days.last();
    // Every strip appointment of the visible days once, by start, longer first.
    QVector<int> items;
    // A several-day appointment is listed on each of its days, so the set keeps one entry for it.
    QSet<int> seen;
    for (const QDate &d : days)
        for (int i : index().appointmentsOn(d))
            if (index().appointment(i)->inAllDayArea() && !seen.contains(i)) {
                seen.insert(i);
                items.append(i);
            }
    // Earlier starts first and, among those, longer first, so the greedy lane search below gives
    // the long bars the upper lanes.
    std::stable_sort(items.begin(), items.end(), [this](int l, int r) {
        const CalendarAppointment *a = index().appointment(l);
        const CalendarAppointment *b = index().appointment(r);
        if (a->firstDay() != b->firstDay())
            return a->firstDay() < b->firstDay();
        return a->lastDay() > b->lastDay();
    });
    const int rows = std::max(1, settings().allDayMaxRows);
    QVector<QVector<bool>> taken;  // lane -> visible column -> used
    QVector<int> hiddenPerColumn(days.size(), 0);
    struct Bar { int index; int lane; int c0; int c1; };
    QVector<Bar> bars;
    for (int i : items) {
        const CalendarAppointment *a = index().appointment(i);
        int c0 = -1, c1 = -1;
        // c0 and c1 are the first and last visible columns the appointment covers; one outside the
        // visible days is skipped.
        for (int c = 0; c < days.size(); ++c)
            if (days[c] >= a->firstDay() && days[c] <= a->lastDay()) {
                if (c0 < 0)
                    c0 = c;
                c1 = c;
            }
        if (c0 < 0)
            continue;
        int lane = 0;
        // The first lane that is free across c0 to c1; a new lane is added when every existing one
        // is taken.
        for (;; ++lane) {
            if (lane == taken.size())
                taken.append(QVector<bool>(days.size(), false));
            bool free = true;
            for (int c = c0; c <= c1 && free; ++c)
                free = !taken[lane][c];
            if (free)
                break;
        }
        for (int c = c0; c <= c1; ++c)
            taken[lane][c] = true;
        // A bar beyond the row limit still claims its lane and counts as hidden in every column it
        // spans.
        if (lane >= rows) {
            for (int c = c0; c <= c1; ++c)
                ++hiddenPerColumn[c];
            continue;
        }
        bars.append({i, lane, c0, c1});
    }
    // Five lanes with a limit of 3 draw three rows; when any bar is hidden, one more-mark row is
    // added below them.
    const int usedRows = std::min<int>(rows, taken.size());
    const bool anyHidden = std::any_of(hiddenPerColumn.begin(), hiddenPerColumn.end(), [](int n) { return n > 0; });
    m_allDayHeight = std::max(1, usedRows) * kAllDayRowHeight + 4 + (anyHidden ? kMoreRowHeight : 0);
    const qreal w = columnWidth();
    const int top = headerHeight() + 2;
    for (const Bar &bar : bars) {
        const CalendarAppointment *a = index().appointment(bar.index);
        CalendarPlaced placed;
        placed.index = bar.index;
        placed.day = days[bar.c0];
        placed.rect = QRectF(kTimeColumnWidth + bar.c0 * w + 1, top + bar.lane * kAllDayRowHeight,
                             (bar.c1 - bar.c0 + 1) * w - 2, kAllDayRowHeight - 2);
        placed.place = CalendarAppointmentPlace::AllDay;
        // A bar cut at the first or last visible day has no start or end edge in this view.
        placed.startsHere = a->firstDay() >= first;
        placed.endsHere = a->lastDay() <= last;
        m_placed.append(placed);
    }
    if (anyHidden) {
        const int y = top + usedRows * kAllDayRowHeight;
        // Each column with hidden bars gets its own mark, showing that column's count, under the
        // last drawn row.
        for (int c = 0; c < days.size(); ++c)
            if (hiddenPerColumn[c] > 0)
                m_more.append({days[c], QRectF(kTimeColumnWidth + c * w + 2, y, std::min<qreal>(28, w - 4), kMoreRowHeight - 2),
                               hiddenPerColumn[c]});
    }
}

void CalendarTimeGridBody::placeTimed()
{
    const QList<QDate> days = dates();
    const qreal w = columnWidth();
    const QRectF area(kTimeColumnWidth, timeAreaTop(), days.size() * w, std::max(0, height() - timeAreaTop()));
    // Short or zero-length appointments are drawn at least this long: with 15, a zero-length one
    // at 09:00 covers 09:00 to 09:15.
    const int minLen = std::max(1, settings().minimumAppointmentMinutes);
    for (int c = 0; c < days.size(); ++c) {
        const QDate day = days[c];
        struct Item { int index; qreal from; qreal to; int column = 0; int columns = 1; };
        QVector<Item> list;
        for (int i : index().appointmentsOn(day)) {
            const CalendarAppointment *a = index().appointment(i);
            if (a->inAllDayArea())
                continue;
            // By the wall clock, as the rows are labelled: 09:00 lies in the 09:00 row also on
            // a day of 23 or 25 hours, and an end the clocks skip where the wall reads it.
            const qreal from = qreal(MyTimeUtil::wallMinutes(day, a->start));
            // The wall end can exceed 1440 for one running into a later day; the box is clipped to
            // lastMinute below.
            qreal to = qreal(a->wallEnd(day));
            to = std::max(to, from + minLen);
            // Boxes wholly outside the shown hours are skipped, and the rest are clipped to them.
            if (to <= firstMinute() || from >= lastMinute())
                continue;
            list.append({i, std::max<qreal>(from, firstMinute()), std::min<qreal>(to, lastMinute())});
        }
        // The lane sweep below needs the boxes ordered by start.
        std::stable_sort(list.begin(), list.end(), [](const Item &a, const Item &b) { return a.from < b.from; });
        // Overlapping appointments share the column side by side.
        int clusterStart = 0;
        qreal clusterEnd = -1;
        QVector<qreal> laneEnds;
        // Once a cluster ends, every box in it takes the number of lanes the cluster used as its
        // divisor.
        auto closeCluster = [&](int endPos) {
            for (int k = clusterStart; k < endPos; ++k)
                list[k].columns = std::max<int>(1, laneEnds.size());
        };
        for (int k = 0; k < list.size(); ++k) {
            // A box that starts at or after the cluster's latest end opens a new cluster. For
            // 9-10, 9:30-11 and 11-12: the first two share the cluster with two lanes at half
            // width, and 11-12 starts at 660 = the end, so it is drawn at full width.
            if (list[k].from >= clusterEnd) {
                closeCluster(k);
                clusterStart = k;
                laneEnds.clear();
                clusterEnd = -1;
            }
            int lane = 0;
            // The first lane whose last box has ended by this start is reused.
            while (lane < laneEnds.size() && laneEnds[lane] > list[k].from)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.append(list[k].to);
            else
                laneEnds[lane] = list[k].to;
            list[k].column = lane;
            clusterEnd = std::max(clusterEnd, list[k].to);
        }
        closeCluster(list.size());
        for (const Item &item : list) {
            const qreal laneW = w / item.columns;
            QRectF r(kTimeColumnWidth + c * w + item.column * laneW + 1, yOfMinute(item.from), laneW - 2,
                     yOfMinute(item.to) - yOfMinute(item.from) - 1);
            // Clipped to the time area, so boxes scrolled under the header or strip are trimmed
            // and those wholly out of view are dropped.
            const QRectF visible = r.intersected(area);
            if (visible.isEmpty())
                continue;
            const CalendarAppointment *a = index().appointment(item.index);
            CalendarPlaced placed;
            placed.index = item.index;
            placed.day = day;
            placed.rect = visible;
            placed.place = CalendarAppointmentPlace::TimeSlot;
            // The start edge shows only when the top is not clipped and the appointment starts on
            // this day; the end edge only when the bottom is not clipped.
            placed.startsHere = visible.top() == r.top() && a->start.date() == day;
            placed.endsHere = visible.bottom() == r.bottom();
            m_placed.append(placed);
        }
    }
}

void CalendarTimeGridBody::paintBackground(QPainter &p, const QRect &)
{
    const QList<QDate> days = dates();
    const qreal w = columnWidth();
    const QColor text = textColor();
    QColor line = palette().color(QPalette::Mid);
    line.setAlphaF(0.5f);
    QColor headerText = text;
    headerText.setAlphaF(headerText.alphaF() * float(settings().viewHeaderTextOpacity));
    const int top = timeAreaTop();

    // Time slots (under everything else).
    p.save();
    // Clipped so that scrolled rows never draw over the header or the strip.
    p.setClipRect(QRect(0, top, width(), height() - top));
    const int interval = std::max(1, settings().timeIntervalMinutes);
    QFont small = p.font();
    small.setPixelSize(10);
    p.setFont(small);
    for (int c = 0; c < days.size(); ++c)
        if (settings().nonWorkingDays.contains(Qt::DayOfWeek(days[c].dayOfWeek()))) {
            QColor shade = text;
            shade.setAlphaF(0.03f);
            p.fillRect(QRectF(kTimeColumnWidth + c * w, top, w, height() - top), shade);
        }
    for (int m = firstMinute(); m <= lastMinute(); m += interval) {
        const qreal y = yOfMinute(m);
        // Lines more than one interval outside the view are skipped.
        if (y < top - settings().timeIntervalHeight || y > height() + settings().timeIntervalHeight)
            continue;
        p.setPen(line);
        p.drawLine(QPointF(kTimeColumnWidth, y), QPointF(kTimeColumnWidth + days.size() * w, y));
        // Only inner lines get labels; % 24 wraps the hour if the range runs past midnight.
        if (m > firstMinute() && m < lastMinute()) {
            p.setPen(headerText);
            p.drawText(QRectF(0, y - 8, kTimeColumnWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                       locale().toString(QTime(m / 60 % 24, m % 60), settings().timeLabelFormat));
        }
    }
    p.setPen(line);
    for (int c = 0; c <= days.size(); ++c)
        p.drawLine(QPointF(kTimeColumnWidth + c * w, top), QPointF(kTimeColumnWidth + c * w, height()));
    // The current time.
    const QDateTime now = Clock::now();
    const int todayCol = days.indexOf(now.date());
    if (todayCol >= 0) {
        // The line is at the current wall-clock minute, in today's column only.
        const qreal y = yOfMinute(now.time().hour() * 60 + now.time().minute());
        p.setPen(QPen(ColorUtil::primaryColor(), 1.5));
        p.drawLine(QPointF(kTimeColumnWidth + todayCol * w, y), QPointF(kTimeColumnWidth + (todayCol + 1) * w, y));
    }
    p.restore();

    // Header: weekday over date.
    const int header = headerHeight();
    for (int c = 0; c < days.size(); ++c) {
        const QRectF col(kTimeColumnWidth + c * w, 0, w, header);
        const bool today = days[c] == Clock::today();
        QFont f = p.font();
        f.setPixelSize(settings().viewHeaderDayTextSize);
        p.setFont(f);
        p.setPen(today ? ColorUtil::primaryColor() : headerText);
        p.drawText(QRectF(col.left(), 6, w, settings().viewHeaderDayTextSize + 4), Qt::AlignCenter,
                   locale().toString(days[c], settings().dayFormat));
        f.setPixelSize(settings().viewHeaderDateTextSize);
        p.setFont(f);
        p.drawText(QRectF(col.left(), 6 + settings().viewHeaderDayTextSize + 6, w, settings().viewHeaderDateTextSize + 4),
                   Qt::AlignCenter, locale().toString(days[c], settings().dateFormat));
    }
    // The all-day strip.
    p.setPen(line);
    p.drawLine(QPointF(0, header), QPointF(width(), header));
    p.drawLine(QPointF(0, top), QPointF(width(), top));
}

CalendarHit CalendarTimeGridBody::areaAt(const QPointF &p) const
{
    CalendarHit hit;
    const int col = columnAt(p.x());
    // A point left of the days, in the header or below the body hits nothing.
    if (col < 0 || p.y() < headerHeight() || p.y() >= height())
        return hit;
    hit.date = dates()[col];
    // Between the header and the time area lies the all-day strip.
    if (p.y() < timeAreaTop()) {
        hit.area = CalendarHitArea::AllDayArea;
        hit.time = hit.date.startOfDay();
        return hit;
    }
    const int interval = std::max(1, settings().timeIntervalMinutes);
    const qreal minute = minuteAt(p.y());
    // A minute outside the shown hours gives an empty hit.
    if (minute < firstMinute() || minute >= lastMinute())
        return {};
    hit.area = CalendarHitArea::TimeSlot;
    // Snapped down to its interval: minute 547 at 30-minute intervals gives 540.
    hit.time = timeOf(hit.date, int(minute) / interval * interval);
    return hit;
}

CalendarHit CalendarTimeGridBody::dropAt(const QPointF &pointer, const QPointF &lead) const
{
    // The day follows the pointer, but the time follows the box's leading corner, so grabbing the
    // middle of a box keeps that offset.
    CalendarHit hit = areaAt(pointer);
    if (hit.area != CalendarHitArea::TimeSlot)
        return hit;
    const int snap = std::max(1, settings().dragSnapMinutes);
    // Rounded to the nearest snap: 548 with a snap of 15 gives 37 * 15 = 555; the clamp leaves one
    // snap of room before lastMinute.
    qreal minute = std::round(minuteAt(lead.y()) / snap) * snap;
    minute = std::clamp<qreal>(minute, firstMinute(), std::max(firstMinute(), lastMinute() - snap));
    hit.time = timeOf(hit.date, minute);
    return hit;
}

CalendarHit CalendarTimeGridBody::edgeAt(const QPointF &p, const CalendarPlaced &pressed) const
{
    if (pressed.place != CalendarAppointmentPlace::TimeSlot) {
        // The strip stretches over days: the column under the pointer.
        CalendarHit hit;
        // Bars on the strip resize by whole days; x is clamped into the columns, so dragging past
        // either side picks the first or last day.
        const int col = columnAt(std::clamp<qreal>(p.x(), kTimeColumnWidth, kTimeColumnWidth + dates().size() * columnWidth() - 1));
        if (col < 0)
            return hit;
        hit.area = CalendarHitArea::AllDayArea;
        hit.date = dates()[col];
        hit.time = hit.date.startOfDay();
        return hit;
    }
    CalendarHit hit;
    const int snap = std::max(1, settings().dragSnapMinutes);
    // A timed edge stays on the pressed day; lastMinute itself is allowed, since an end may lie
    // there.
    const qreal minute = std::clamp<qreal>(std::round(minuteAt(p.y()) / snap) * snap, firstMinute(), lastMinute());
    hit.area = CalendarHitArea::TimeSlot;
    hit.date = pressed.day;
    hit.time = timeOf(pressed.day, minute);
    return hit;
}

void CalendarTimeGridBody::scrollWheel(const QPoint &angleDelta)
{
    // A notch of 120 units scrolls by one interval height; a positive y (a wheel moved up) lowers
    // the value and shows earlier hours.
    m_scrollBar->setValue(m_scrollBar->value() - angleDelta.y() * settings().timeIntervalHeight / 120);
}

QPoint CalendarTimeGridBody::edgeScroll(const QPointF &p) const
{
    constexpr int band = 24;
    // Near the top of the time area it asks for a positive step, a third of a notch, which
    // scrollWheel turns into scrolling toward earlier hours; near the bottom it asks for a
    // negative one.
    if (p.y() >= timeAreaTop() && p.y() < timeAreaTop() + band)
        return {0, 40};
    if (p.y() > height() - band)
        return {0, -40};
    return {};
}
