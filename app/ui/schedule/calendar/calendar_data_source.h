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
    virtual QString subject(int index) const = 0;
    virtual QColor color(int index) const = 0;
    virtual QString notes(int index) const { Q_UNUSED(index) return {}; }
    virtual bool isAllDay(int index) const = 0;
    virtual QString id(int index) const = 0;
};
