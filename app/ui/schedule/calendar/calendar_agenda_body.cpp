/*
 * Builds the agenda as a flat list of rows, a heading for each day that has appointments followed
 * by one row per appointment, each with a running top offset in content pixels. A vertical scroll
 * bar shifts that content, and any change of its value relays the body out. `reload` builds the
 * rows from the day index. `layoutContent` turns only the appointment rows that reach into view
 * into placed entries, which the base class paints and hit-tests. `paintBackground` draws the day
 * headings, and `rowAt` maps a height to a row by binary search over the row tops.
 */
#include "calendar_agenda_body.h"

#include "calendar_controller.h"
#include "calendar_day_index.h"
#include "calendar_view.h"
#include "utils/clock.h"
#include "utils/color_util.h"

#include <QLocale>
#include <QPainter>
#include <QScrollBar>

CalendarAgendaBody::CalendarAgendaBody(CalendarView *view) : CalendarBody(view)
{
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    // Every scroll, by bar or wheel, goes through `relayout`, so the placed rectangles always
    // match the current scroll value.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this] { relayout(); });
}

void CalendarAgendaBody::reload()
{
    m_rows.clear();
    const QList<QDate> days = dates();
    int top = 0;
    if (!days.isEmpty()) {
        const QDate from = days.first();
        const QDate until = from.addDays(kDaysAhead);
        // Days without appointments are skipped, so rows follow one another with no gaps and their
        // tops strictly increase. For example, a day with two appointments gives tops 0, 28 and
        // 72, and the next heading starts at 116.
        QDate day = index().nextDayWithAppointments(from);
        while (day.isValid() && day < until) {
            m_rows.append({day, -1, top});
            top += kDayRowHeight;
            for (int i : index().appointmentsOn(day)) {
                m_rows.append({day, i, top});
                top += kItemRowHeight;
            }
            day = index().nextDayWithAppointments(day.addDays(1));
        }
    }
    m_contentHeight = top;
    // The scroll position is only reset when the shown dates change.
    if (days != m_lastDates) {  // a new start date starts at the top; new data keeps the place
        m_lastDates = days;
        m_scrollBar->setValue(0);
    }
    CalendarBody::reload();
}

int CalendarAgendaBody::rowAt(qreal y) const
{
    // `content` is the height in content pixels: the widget height plus the scroll offset.
    const int content = int(y) + m_scrollBar->value();
    // Finds the first row whose top lies below `content`, so the row before it is the only one
    // that can hold the point. With tops 0, 28 and 72 and a content height of 50, this lands on 72
    // and the candidate is row 1.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), content, [](int v, const Row &r) { return v < r.top; });
    if (it == m_rows.begin())
        return -1;
    const int at = int(it - m_rows.begin()) - 1;
    // The candidate counts only if the point is above its bottom. Row 1 spans 28 to 72, so 50 hits
    // it. A point past the last row's end gives -1.
    return content < m_rows[at].top + rowHeight(m_rows[at]) ? at : -1;
}

void CalendarAgendaBody::layoutContent()
{
    m_scrollBar->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    // Signals are blocked because a new range can clamp the value, and the resulting
    // `valueChanged` would call `relayout` again from inside this layout.
    m_scrollBar->blockSignals(true);
    m_scrollBar->setRange(0, std::max(0, m_contentHeight - height()));
    m_scrollBar->setPageStep(height());
    m_scrollBar->setSingleStep(kItemRowHeight);
    m_scrollBar->blockSignals(false);
    // `rowAt(0)` is -1 when there are no rows or the content is scrolled past its end. Starting at
    // 0 then only costs a scan that stops at once.
    const int first = std::max(0, rowAt(0));
    for (int k = first; k < m_rows.size(); ++k) {
        const Row &row = m_rows[k];
        const int y = row.top - m_scrollBar->value();
        // Rows are sorted by top, so the first one below the bottom edge ends the scan.
        if (y > height())
            break;
        if (row.index < 0)
            continue;
        CalendarPlaced placed;
        placed.index = row.index;
        placed.day = row.day;
        // Leaves a 64 px column on the left and the scroll bar strip on the right, with 2 px of
        // space above and below each item.
        placed.rect = QRectF(64, y + 2, width() - 64 - kScrollBarWidth - 8, kItemRowHeight - 4);
        placed.place = CalendarAppointmentPlace::Agenda;
        m_placed.append(placed);
    }
}

void CalendarAgendaBody::paintBackground(QPainter &p, const QRect &)
{
    QColor text = textColor();
    text.setAlphaF(text.alphaF() * float(settings().viewHeaderTextOpacity));
    const int first = std::max(0, rowAt(0));
    QFont f = p.font();
    for (int k = first; k < m_rows.size(); ++k) {
        const Row &row = m_rows[k];
        const int y = row.top - m_scrollBar->value();
        if (y > height())
            break;
        if (row.index >= 0)
            continue;
        // Today's heading is drawn in the primary colour. Other headings use the header opacity
        // from the settings.
        p.setPen(row.day == Clock::today() ? ColorUtil::primaryColor() : text);
        f.setPixelSize(settings().viewHeaderDateTextSize);
        p.setFont(f);
        p.drawText(QRectF(12, y, width() - 24, kDayRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   locale().toString(row.day, QStringLiteral("yyyy/M/") + settings().dateFormat) + QLatin1Char(' ')
                       + locale().toString(row.day, settings().dayFormat));
    }
}

CalendarHit CalendarAgendaBody::areaAt(const QPointF &p) const
{
    CalendarHit hit;
    const int at = rowAt(p.y());
    // Points over the scroll bar strip, or between or after rows, hit nothing.
    if (at < 0 || p.x() >= width() - kScrollBarWidth)
        return hit;
    hit.area = CalendarHitArea::AgendaRow;
    hit.date = m_rows[at].day;
    hit.time = hit.date.startOfDay();
    return hit;
}

void CalendarAgendaBody::scrollWheel(const QPoint &angleDelta)
{
    // One wheel notch (120 angle units) scrolls one item row. A delta of 240 moves the bar up by
    // 88 px, and `setValue` clamps the result to the range.
    m_scrollBar->setValue(m_scrollBar->value() - angleDelta.y() * kItemRowHeight / 120);
}
