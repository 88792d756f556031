/*
 * Draws the default look of an appointment: a rounded box filled with its colour (or the primary
 * colour when it has none), with the subject elided on the right in a foreground colour chosen
 * against that fill. Agenda rows also show a start–end time on the right. The more mark is a
 * translucent grey box with three white dots. Both methods save and restore the painter, so the
 * caller's pen, brush, font and clip are left as they were.
 */
#include "calendar_appointment_painter.h"

#include "utils/color_util.h"

#include <QLocale>

void CalendarAppointmentPainter::paintAppointment(QPainter &p, const CalendarAppointmentPaint &info) const
{
    const CalendarAppointment &a = *info.appointment;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The drag copy is multiplied into whatever opacity the caller has already set.
    if (info.dragging)
        p.setOpacity(p.opacity() * 0.7);
    p.setPen(Qt::NoPen);
    const QColor fill = a.color.isValid() ? a.color : ColorUtil::primaryColor();
    p.setBrush(fill);
    p.drawRoundedRect(info.rect, 2, 2);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(ColorUtil::getFgColor(fill));
    QRectF text = info.rect.adjusted(4, 0, -4, 0);
    if (info.place == CalendarAppointmentPlace::Agenda) {
        // The time on the right of an agenda row.
        const QString when = a.allDay ? QString()
                                      : QLocale().toString(a.start.time(), QStringLiteral("HH:mm")) + QStringLiteral(" - ")
                + QLocale().toString(a.end.time(), QStringLiteral("HH:mm"));
        if (!when.isEmpty()) {
            p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, when);
            // Shrinks the subject's box by the time's width plus an 8 px gap, so the subject is
            // elided before it would run into the time.
            text.setRight(text.right() - p.fontMetrics().horizontalAdvance(when) - 8);
        }
    }
    // In time slots the subject sits at the top of a possibly tall box. Elsewhere it is centred
    // vertically.
    const Qt::Alignment align = Qt::AlignLeft
        | (info.place == CalendarAppointmentPlace::TimeSlot ? Qt::AlignTop : Qt::AlignVCenter);
    p.drawText(text, align, p.fontMetrics().elidedText(a.subject, Qt::ElideRight, int(text.width())));
    p.restore();
}

void CalendarAppointmentPainter::paintMoreMark(QPainter &p, const QRectF &rect, int hidden) const
{
    // The count is not drawn: every mark looks the same.
    Q_UNUSED(hidden)
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor grey(Qt::gray);
    grey.setAlphaF(0.5f);
    p.setBrush(grey);
    p.drawRoundedRect(rect, 2, 2);
    p.setBrush(QColor(Qt::white));
    const QPointF c = rect.center();
    // Three dots of radius 1.5, spaced 4.5 px apart around the centre.
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(c.x() + i * 4.5, c.y()), 1.5, 1.5);
    p.restore();
}
