/*
 * Draws the month page: a row of weekday names over a seven-column grid holding one
 * MonthCellWidget per visible date, with cells created again only when the date list changes.
 * layoutContent sets each cell's geometry and stacks the shown day's appointments as one-line
 * boxes, limited by the space and by the settings' maximum, with a more mark for the rest.
 * paintBackground draws the weekday names and the selected day's frame, and areaAt maps a point to
 * its cell's date. When the settings hide leading and trailing dates on a six-week page, days
 * outside the shown month get no widget display, no appointments and no hits.
 */
#include "calendar_month_body.h"

#include "calendar_controller.h"
#include "calendar_day_index.h"
#include "calendar_view.h"
#include "ui/schedule/month_cell_widget.h"
#include "utils/color_util.h"

#include <QLocale>
#include <QPainter>

CalendarMonthBody::CalendarMonthBody(CalendarView *view) : CalendarBody(view) {}

int CalendarMonthBody::rows() const
{
    // Seven dates per row; at least one row, so the divisions in cellRect and areaAt never divide
    // by zero.
    return std::max(1, int(dates().size()) / 7);
}

QRectF CalendarMonthBody::cellRect(int position) const
{
    const qreal w = width() / 7.0;
    // The height below the weekday row is split evenly between rows, with a negative height
    // treated as zero.
    const qreal h = std::max(0, height() - kWeekdayRowHeight) / qreal(rows());
    // Position 9 lies in column 9 % 7 = 2 and row 9 / 7 = 1.
    return QRectF((position % 7) * w, kWeekdayRowHeight + (position / 7) * h, w, h);
}

bool CalendarMonthBody::shows(const QDate &day) const
{
    // Hiding applies only when the option is off and the page has six weeks; shorter pages show
    // every date.
    if (settings().showLeadingAndTrailingDates || settings().monthWeeks < 6)
        return true;
    const QDate display = m_view->controller() ? m_view->controller()->displayDate() : QDate();
    // Without a controller the shown date is invalid, so every day counts as hidden.
    return display.isValid() && day.year() == display.year() && day.month() == display.month();
}

void CalendarMonthBody::reload()
{
    const QList<QDate> days = dates();
    // The cells are created again only when the date list changes; their visibility is refreshed
    // on every reload because the shown month can change while the dates stay the same.
    if (days != m_cellDates) {
        qDeleteAll(m_cells);
        m_cells.clear();
        m_cellDates = days;
        for (const QDate &d : days) {
            auto *cell = new MonthCellWidget(d, this);
            cell->setVisible(shows(d));
            m_cells.append(cell);
        }
        // Raises the surface above the newly created cells so they do not cover it.
        m_surface->raise();
    }
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setVisible(shows(m_cellDates[i]));
    CalendarBody::reload();
}

void CalendarMonthBody::layoutContent()
{
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setGeometry(cellRect(i).toAlignedRect());
    const int maxPerCell = std::max(0, settings().monthMaxAppointments);
    for (int i = 0; i < m_cellDates.size(); ++i) {
        const QDate day = m_cellDates[i];
        if (!shows(day))
            continue;
        const QVector<int> items = index().appointmentsOn(day);
        if (items.isEmpty())
            continue;
        const QRectF cell = cellRect(i);
        // With a cell 100 high: (100 - 34 - 2) / 17 = 3 lines.
        const int fit = int((cell.height() - kCellTop - 2) / (kLineHeight + kLineGap));
        const int lines = std::max(0, std::min(maxPerCell, fit));
        if (lines == 0)
            continue;
        // When the items do not fit, the last line becomes the more mark: 5 items in 3 lines show
        // 2 and mark 3 as hidden.
        const bool full = items.size() > lines;
        const int shown = full ? lines - 1 : int(items.size());
        auto lineRect = [&](int line) {
            return QRectF(cell.left() + 2, cell.top() + kCellTop + line * (kLineHeight + kLineGap),
                          cell.width() - 4, kLineHeight);
        };
        for (int k = 0; k < shown; ++k) {
            // Indexes from appointmentsOn always have a valid start, so the pointer is not null.
            const CalendarAppointment *a = index().appointment(items[k]);
            CalendarPlaced placed;
            placed.index = items[k];
            placed.day = day;
            placed.rect = lineRect(k);
            placed.place = CalendarAppointmentPlace::MonthCell;
            // A several-day appointment is drawn in each of its cells, and only the first and last
            // of them hold its edges.
            placed.startsHere = a->firstDay() == day;
            placed.endsHere = a->lastDay() == day;
            m_placed.append(placed);
        }
        if (full) {
            const QRectF line = lineRect(shown);
            // The more mark is at most 28 wide and sits on the line after the shown items.
            m_more.append({day, QRectF(line.left(), line.top(), std::min<qreal>(28, line.width()), line.height()),
                           int(items.size()) - shown});
        }
    }
}

void CalendarMonthBody::paintBackground(QPainter &p, const QRect &)
{
    QColor text = textColor();
    // The header text is the text color with its opacity scaled by the setting.
    text.setAlphaF(text.alphaF() * float(settings().viewHeaderTextOpacity));
    QFont f = p.font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(text);
    const qreal w = width() / 7.0;
    // Every row starts on the same weekday, so the first seven cells name the columns.
    for (int i = 0; i < 7 && i < m_cellDates.size(); ++i)
        p.drawText(QRectF(i * w, 0, w, kWeekdayRowHeight), Qt::AlignCenter,
                   locale().toString(m_cellDates[i], settings().dayFormat));
    const QDate selected = m_view->controller() ? m_view->controller()->selectedDate() : QDate();
    const int at = m_cellDates.indexOf(selected);
    // The frame is drawn only when the selected date is on the page and its cell is shown.
    if (at >= 0 && shows(selected)) {
        QPen pen(ColorUtil::primaryColor());
        pen.setWidthF(1.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(cellRect(at).adjusted(1, 1, -1, -1));
    }
}

CalendarHit CalendarMonthBody::areaAt(const QPointF &p) const
{
    CalendarHit hit;
    // The weekday row and anything outside the body hit nothing.
    if (p.y() < kWeekdayRowHeight || p.x() < 0 || p.x() >= width() || p.y() >= height())
        return hit;
    const qreal w = width() / 7.0;
    const qreal h = std::max(0, height() - kWeekdayRowHeight) / qreal(rows());
    if (h <= 0)
        return hit;
    // The clamps keep a point on the last pixel or subject to rounding inside the grid.
    const int col = std::clamp(int(p.x() / w), 0, 6);
    const int row = std::clamp(int((p.y() - kWeekdayRowHeight) / h), 0, rows() - 1);
    const int at = row * 7 + col;
    // A hidden cell hits nothing, so drops and clicks cannot land on it.
    if (at >= m_cellDates.size() || !shows(m_cellDates[at]))
        return hit;
    hit.area = CalendarHitArea::DayCell;
    hit.date = m_cellDates[at];
    hit.time = hit.date.startOfDay();
    return hit;
}
