/*
 * Date arithmetic for the views with no state: which week holds a date, which dates each view kind
 * shows for a shown date, how far one step moves it, and predicates that group the view kinds.
 * Every result comes from the arguments and the settings passed in.
 */
#include "calendar_layout.h"

namespace CalendarLayout {

QDate weekStart(const QDate &date, Qt::DayOfWeek firstDayOfWeek)
{
    // Qt numbers Monday 1 to Sunday 7; a Wednesday (3) with Sunday (7) first gives (3 - 7 + 7) % 7
    // = 3, so three days back to the Sunday.
    const int back = (date.dayOfWeek() - int(firstDayOfWeek) + 7) % 7;
    return date.addDays(-back);
}

QDate monthFirstCell(int year, int month, Qt::DayOfWeek firstDayOfWeek)
{
    return weekStart(QDate(year, month, 1), firstDayOfWeek);
}

QList<QDate> visibleDates(CalendarViewKind view, const QDate &displayDate, const CalendarSettings &settings)
{
    QList<QDate> out;
    if (!displayDate.isValid())
        return out;
    // Appends the seven days of the shown date's week, leaving out the non-working ones when
    // workOnly is set.
    auto weekOf = [&](bool workOnly) {
        const QDate first = weekStart(displayDate, settings.firstDayOfWeek);
        for (int i = 0; i < 7; ++i) {
            const QDate d = first.addDays(i);
            if (!workOnly || !settings.nonWorkingDays.contains(Qt::DayOfWeek(d.dayOfWeek())))
                out.append(d);
        }
    };
    switch (view) {
    case CalendarViewKind::Day:
    case CalendarViewKind::TimelineDay:
    case CalendarViewKind::Agenda:
        out.append(displayDate);
        break;
    case CalendarViewKind::Week:
    case CalendarViewKind::TimelineWeek:
        weekOf(false);
        break;
    case CalendarViewKind::WorkWeek:
    case CalendarViewKind::TimelineWorkWeek:
        weekOf(true);
        if (out.isEmpty())  // every day marked non-working: show the whole week
            weekOf(false);
        break;
    case CalendarViewKind::Month: {
        // The week count is bounded to 1 to 6. A six-week page starts at the month's first cell; a
        // shorter page starts at the shown date's own week, so it follows the date rather than the
        // month.
        const int weeks = qBound(1, settings.monthWeeks, 6);
        const QDate first = weeks == 6 ? monthFirstCell(displayDate.year(), displayDate.month(), settings.firstDayOfWeek)
                                       : weekStart(displayDate, settings.firstDayOfWeek);
        // Five weeks, for example, give 35 consecutive dates.
        for (int i = 0; i < weeks * 7; ++i)
            out.append(first.addDays(i));
        break;
    }
    case CalendarViewKind::TimelineMonth: {
        // Each day of the month from the first, so 28 to 31 dates.
        const QDate first(displayDate.year(), displayDate.month(), 1);
        for (int i = 0; i < displayDate.daysInMonth(); ++i)
            out.append(first.addDays(i));
        break;
    }
    }
    return out;
}

QDate step(CalendarViewKind view, const QDate &displayDate, int direction)
{
    switch (view) {
    case CalendarViewKind::Day:
    case CalendarViewKind::TimelineDay:
        return displayDate.addDays(direction);
    case CalendarViewKind::Week:
    case CalendarViewKind::WorkWeek:
    case CalendarViewKind::TimelineWeek:
    case CalendarViewKind::TimelineWorkWeek:
        // All week kinds move by seven days, whatever days they hide.
        return displayDate.addDays(7 * direction);
    case CalendarViewKind::Month:
    case CalendarViewKind::TimelineMonth:
    case CalendarViewKind::Agenda:
        // QDate::addMonths keeps the day in range: January 31 plus one month becomes the last day
        // of February. The agenda moves by a month even though it shows a single date.
        return displayDate.addMonths(direction);
    }
    // Reached only by a value outside the listed kinds, which leaves the date as it is.
    return displayDate;
}

bool isTimeGrid(CalendarViewKind view)
{
    return view == CalendarViewKind::Day || view == CalendarViewKind::Week || view == CalendarViewKind::WorkWeek;
}

bool isTimeline(CalendarViewKind view)
{
    return view == CalendarViewKind::TimelineDay || view == CalendarViewKind::TimelineWeek
        || view == CalendarViewKind::TimelineWorkWeek || view == CalendarViewKind::TimelineMonth;
}

bool isDayBased(CalendarViewKind view)
{
    return view == CalendarViewKind::Month || view == CalendarViewKind::TimelineMonth;
}

} // namespace CalendarLayout
