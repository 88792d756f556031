/*
 * Holds the shown date, the selected date and the view kind, and emits a change signal only when a
 * setter gets a value different from the one held. forward and backward move the shown date by one
 * period of the current view through CalendarLayout::step.
 */
#include "calendar_controller.h"

#include "calendar_layout.h"

CalendarController::CalendarController(QObject *parent) : QObject(parent) {}

void CalendarController::setDisplayDate(const QDate &date)
{
    // An invalid date is refused here, while the selected date accepts one, because an invalid
    // selection means nothing is selected.
    if (!date.isValid() || date == m_displayDate)
        return;
    m_displayDate = date;
    emit displayDateChanged(date);
}

void CalendarController::setSelectedDate(const QDate &date)
{
    if (date == m_selectedDate)
        return;
    m_selectedDate = date;
    emit selectedDateChanged(date);
}

void CalendarController::setView(CalendarViewKind view)
{
    if (view == m_view)
        return;
    m_view = view;
    emit viewChanged(view);
}

void CalendarController::forward()
{
    step(1);
}

void CalendarController::backward()
{
    step(-1);
}

void CalendarController::step(int direction)
{
    // With no valid shown date there is nothing to step from, so both directions do nothing.
    if (m_displayDate.isValid())
        setDisplayDate(CalendarLayout::step(m_view, m_displayDate, direction));
}
