#pragma once
#include "calendar_types.h"

#include <QPainter>

// Paints appointments and the more mark. The default look is a box in the appointment's
// colour with its subject; an owner that wants its own look derives and overrides.
class CalendarAppointmentPainter {
public:
    virtual ~CalendarAppointmentPainter() = default;

    virtual void paintAppointment(QPainter &p, const CalendarAppointmentPaint &info) const;
    // Where a month cell or the all-day strip holds more than fits; `hidden` is how many
    // appointments it stands for.
    virtual void paintMoreMark(QPainter &p, const QRectF &rect, int hidden) const;
};
