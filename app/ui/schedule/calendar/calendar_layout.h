#pragma once
#include "calendar_types.h"

// Date arithmetic of the calendar views.
namespace CalendarLayout {

// The first day of the week that holds `date`.
QDate weekStart(const QDate &date, Qt::DayOfWeek firstDayOfWeek);
// The first cell of a month page: the first day of the month, moved back to the first day of the week.
QDate monthFirstCell(int year, int month, Qt::DayOfWeek firstDayOfWeek);
// The days a view shows for a display date. The agenda shows the display date alone.
QList<QDate> visibleDates(CalendarViewKind view, const QDate &displayDate, const CalendarSettings &settings);
// The display date one period on (direction 1) or back (-1).
QDate step(CalendarViewKind view, const QDate &displayDate, int direction);

bool isTimeGrid(CalendarViewKind view);   // day, week, work week
bool isTimeline(CalendarViewKind view);   // the four timelines
// Views whose days are whole cells (month, timeline month): drops and resizes move days only.
bool isDayBased(CalendarViewKind view);

} // namespace CalendarLayout
