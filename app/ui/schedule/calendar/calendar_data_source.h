#pragma once
#include "calendar_types.h"

// The appointments a calendar shows, answered by position. The component reads every
// position once when the source is set (or when it is told the source changed) and indexes
// them by day; no recurrence: every occurrence is its own position.
class CalendarDataSource {
public:
    virtual ~CalendarDataSource() = default;

    virtual int count() const = 0;
    virtual QDateTime startTime(int index) const = 0;
    virtual QDateTime endTime(int index) const = 0;
    // The length on the wall clock, in minutes from the start's wall time to the end's, where it
    // differs from what the two times give: an end in an hour the clocks skip is drawn where the
    // wall clock reads it. -1 (the default): the end time's own wall time.
    virtual qint64 wallMinutes(int index) const
    {
        Q_UNUSED(index)
        return -1;
    }
    virtual QString subject(int index) const = 0;
    virtual QColor color(int index) const = 0;
    virtual QString notes(int index) const { Q_UNUSED(index) return {}; }
    virtual bool isAllDay(int index) const = 0;
    virtual QString id(int index) const = 0;
};
