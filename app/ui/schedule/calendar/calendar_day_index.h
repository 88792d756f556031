#pragma once
#include "calendar_types.h"

#include <QHash>
#include <QVector>

class CalendarDataSource;

// The appointments of a data source, read once and indexed by civil day. Appointments
// within one day are kept by position; those covering several days are kept apart and
// matched against the asked day, so a long period costs one entry, not one per day.
class CalendarDayIndex {
public:
    void rebuild(const CalendarDataSource *source);
    void clear();

    int count() const { return int(m_items.size()); }
    const QVector<CalendarAppointment> &appointments() const { return m_items; }
    // By data-source index; null when out of range or unreadable (no valid start).
    const CalendarAppointment *appointment(int index) const;

    // Data-source indexes of the appointments covering `day`, in drawing order: those of the
    // all-day strip (all-day or several days long) first, then by start, longer first.
    QVector<int> appointmentsOn(const QDate &day) const;
    // The first day on or after `from` that has an appointment; invalid when none.
    QDate nextDayWithAppointments(const QDate &from) const;

private:
    QVector<CalendarAppointment> m_items;          // by data-source index
    QHash<qint64, QVector<int>> m_singleDay;       // julian day -> indexes
    QVector<qint64> m_singleDays;                  // sorted julian days that have entries
    QVector<int> m_spans;                          // several-day appointments by first day
};
