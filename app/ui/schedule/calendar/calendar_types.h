#pragma once
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

// Shared value types of the calendar component (views, controller, data source, painter).

// What the calendar shows.
enum class CalendarViewKind {
    Day,
    Week,
    WorkWeek,
    Month,
    TimelineDay,
    TimelineWeek,
    TimelineWorkWeek,
    TimelineMonth,
    Agenda,  // a list of the days that have appointments, from the display date on
};

// Where a point of a view lies; reported with drag and resize ends so that the caller can
// tell a drop on a time slot (timed, even at 00:00) from one on a whole day.
enum class CalendarHitArea {
    None,        // outside every area (headers, labels, empty space)
    TimeSlot,    // a time slot of the day, week or timeline views: the time is exact
    AllDayArea,  // the all-day strip over the day and week columns: the time is the day at 00:00
    DayCell,     // a day of the month view or a day column of the timeline month: the day at 00:00
    AgendaRow,   // a day of the agenda list
};

// Where an appointment is being painted.
enum class CalendarAppointmentPlace {
    TimeSlot,   // in a day column of the day and week views
    AllDay,     // in the all-day strip
    MonthCell,  // in a month cell, one line
    Timeline,   // in a row of a timeline view
    Agenda,     // a row of the agenda list
};

// One appointment as the component read it from its data source.
struct CalendarAppointment {
    int index = -1;  // the position in the data source
    QDateTime start;
    QDateTime end;
    // The length on the wall clock in minutes (see CalendarDataSource::wallMinutes); -1: the
    // end's own wall time.
    qint64 wallMinutes = -1;
    QString subject;
    QColor color;
    QString notes;
    bool allDay = false;
    QString id;

    // The first and last civil day the appointment covers. An all-day appointment covers its
    // end date; a timed one that ends exactly at a day's first moment (midnight, or the first
    // moment after a skipped midnight) does not cover the day it ends on.
    QDate firstDay() const;
    QDate lastDay() const;
    // Minutes from the start of `day` to the end as the wall clock reads it (a later day adds
    // 1440 a day): a 30-minute appointment at 01:45 ends at 135 also where the clocks skip from
    // 02:00 to 03:00.
    qint64 wallEnd(const QDate &day) const;
    // Drawn in the all-day strip of the day and week views: all-day, or covering more than one day.
    bool inAllDayArea() const { return allDay || firstDay() != lastDay(); }
};

// What a point of a view means.
struct CalendarHit {
    CalendarHitArea area = CalendarHitArea::None;
    QDate date;          // the day under the point (invalid for None)
    QDateTime time;      // the slot's start for TimeSlot, else the day at 00:00 (invalid for None)
    int appointment = -1;  // data-source index of the appointment under the point, else -1
    bool moreMark = false; // the point is on a more mark
};

// Settings of the component. The defaults are the calendar page's.
struct CalendarSettings {
    // Own header row (period title) over the view; 0 hides it.
    int headerHeight = 0;
    Qt::DayOfWeek firstDayOfWeek = Qt::Sunday;
    // Time slots of the day, week and timeline views.
    int startHour = 0;
    int endHour = 24;
    int timeIntervalMinutes = 60;
    int timeIntervalHeight = 40;  // px per slot in the day and week views
    int timeIntervalWidth = 60;   // px per slot in the timeline views
    QString timeLabelFormat = QStringLiteral("h ap");  // slot labels (QLocale format)
    QString dateFormat = QStringLiteral("d");          // date in the day headers
    QString dayFormat = QStringLiteral("ddd");         // weekday in the day and month headers
    QList<Qt::DayOfWeek> nonWorkingDays{Qt::Saturday, Qt::Sunday};  // left out of work weeks
    int minimumAppointmentMinutes = 30;  // appointments are drawn at least this long
    // Header over the day and week columns.
    int viewHeaderDayTextSize = 14;
    int viewHeaderDateTextSize = 12;
    qreal viewHeaderTextOpacity = 0.8;  // of the body text colour
    // Month view.
    int monthWeeks = 6;
    int monthMaxAppointments = 4;  // per cell, then the more mark
    bool showLeadingAndTrailingDates = true;
    // The all-day strip shows at most this many rows, then the more mark.
    int allDayMaxRows = 2;
    bool allowDragAndDrop = true;
    bool allowResize = true;
    // Drag and resize in time slots move by this many minutes.
    int dragSnapMinutes = 15;
};

// What the painter gets for one appointment.
struct CalendarAppointmentPaint {
    const CalendarAppointment *appointment = nullptr;  // never null while painting
    QRectF rect;
    CalendarViewKind view = CalendarViewKind::Month;
    CalendarAppointmentPlace place = CalendarAppointmentPlace::MonthCell;
    bool dragging = false;  // the moving copy during a drag or resize
};
