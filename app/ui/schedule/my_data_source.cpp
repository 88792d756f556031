/*
 * Gives the calendar bounded access to its list of appointments and draws each appointment and the
 * overflow mark. paintAppointment hands any appointment whose entry has an empty id to the base
 * painter. Every other appointment goes to paintTwoLines in list mode or paintLine otherwise, all
 * inside one save/restore. The repeat mark comes from a recoloured SVG that is rendered once per
 * colour, size and pixel ratio and kept in a static cache. Fonts take the theme's text scale.
 */
#include "my_data_source.h"

#include "ui/app/app_style.h"
#include "utils/color_util.h"
#include "utils/my_time_util.h"

#include <QFile>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

const MyMeeting &MyDataSource::at(int index) const
{
    // Out-of-range indices get this one static empty meeting, so the returned reference stays
    // valid and its empty id routes the appointment to the base painter.
    static const MyMeeting none;
    return index >= 0 && index < m_meetings.size() ? m_meetings[index] : none;
}

namespace {

// "assets/icons/ic_recycle.svg" in `color`, `size` px square; kept per colour.
QPixmap recycleMark(const QColor &color, int size, qreal dpr)
{
    // Entries are never removed. The key holds the ARGB colour, the size and the ratio, e.g. size
    // 10 at ratio 2 ends in "10@2", so colours differing only in alpha get separate entries.
    static QHash<QString, QPixmap> cache;
    const QString key = color.name(QColor::HexArgb) + QString::number(size) + QLatin1Char('@') + QString::number(dpr);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QFile file(QStringLiteral(":/assets/icons/ic_recycle.svg"));
    // If the resource cannot be read, the SVG is empty and the pixmap stays transparent.
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Only RGB goes into the SVG; the alpha is applied as painter opacity when rendering.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Sized in device pixels: 10 px at ratio 2 gives 20×20, which setDevicePixelRatio then draws
    // as 10 logical pixels.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter p(&pixmap);
    p.setOpacity(color.alphaF());
    renderer.render(&p);
    p.end();
    pixmap.setDevicePixelRatio(dpr);
    cache.insert(key, pixmap);
    return pixmap;
}

QFont fontOf(double size, bool struck)
{
    QFont f = AppStyle::font(size);
    // Rounded to the nearest pixel: size 11 at scale 1.25 gives 13.75 + 0.5, so 14 px.
    f.setPixelSize(int(size * AppStyle::textScale() + 0.5));
    f.setStrikeOut(struck);
    return f;
}

} // namespace

bool ScheduleAppointmentPainter::isLaterOccurrence(const MyMeeting &m)
{
    const Todo &t = m.todo();
    // The first moment of the day, also where the clocks skip its midnight.
    const QDateTime own = MyTimeUtil::toDate(int(t.dateYear), int(t.dateMonth), int(t.dateDay)).startOfDay();
    return m.startTime != own;
}

QColor ScheduleAppointmentPainter::importanceColor(int level)
{
    // Any level other than 1 or 2 gives an invalid colour, which paintLine reads as no border.
    switch (level) {
    case 1:
        return QColor(0xFFFFC14D);
    case 2:
        return QColor(0xFFFF4D4D);
    default:
        return QColor();
    }
}

void ScheduleAppointmentPainter::paintAppointment(QPainter &p, const CalendarAppointmentPaint &info) const
{
    if (!info.appointment)
        return;
    // An out-of-range index also lands here, through the empty meeting that at() returns.
    if (!m_source || m_source->at(info.appointment->index).id.isEmpty()) {
        CalendarAppointmentPainter::paintAppointment(p, info);
        return;
    }
    const MyMeeting &m = m_source->at(info.appointment->index);
    // Opacity, clip, pen and font set by the helpers are undone at restore, so they do not carry
    // over to the next appointment.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (info.dragging)
        p.setOpacity(p.opacity() * 0.7);
    if (m_look.listMode)
        paintTwoLines(p, info, m);
    else
        paintLine(p, info, m);
    p.restore();
}

void ScheduleAppointmentPainter::paintLine(QPainter &p, const CalendarAppointmentPaint &info,
                                           const MyMeeting &m) const
{
    const Todo &t = m.todo();
    if (t.complete)
        p.setOpacity(p.opacity() * 0.2);
    // The half-pixel inset keeps the 1 px border on pixel centres inside the rect.
    const QRectF box = info.rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor border = m_look.importantColor ? importanceColor(int(t.importantLevel)) : QColor();
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(m.color);
    p.drawRoundedRect(box, 2, 2);

    const QColor fg = ColorUtil::getFgColor(m.color);
    // One line, at the top of a tall box (a time slot), else centred.
    const qreal lineHeight = std::min<qreal>(box.height(), 16);
    QRectF line(box.left() + 4, box.top(), box.width() - 8, lineHeight);
    if (info.place != CalendarAppointmentPlace::TimeSlot)
        line.moveTop(box.center().y() - lineHeight / 2);
    p.setClipRect(box, Qt::IntersectClip);
    // The 10 px mark plus a 2 px gap needs more than 12 px of line.
    if (m_look.large && t.repeatMode > 0 && isLaterOccurrence(m) && line.width() > 12) {
        const QPixmap mark = recycleMark(fg, 10, p.device() ? p.device()->devicePixelRatioF() : 1.0);
        p.drawPixmap(QPointF(line.left(), line.center().y() - 5), mark);
        line.setLeft(line.left() + 12);
    }
    if (m_look.large && t.timeHour >= 0 && !m.isAllDay && !t.isAllDay) {
        p.setFont(fontOf(10, false));
        p.setPen(fg);
        const QString time = MyTimeUtil::timeHHMM(int(t.timeHour), int(std::max<qint64>(t.timeMinute, 0)));
        const qreal w = p.fontMetrics().horizontalAdvance(time);
        // The time is shown only with 16 px to spare, and the title then loses its width plus 4
        // px.
        if (w + 16 < line.width()) {
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, time);
            line.setRight(line.right() - w - 4);
        }
    }
    p.setFont(fontOf(11, t.complete));
    p.setPen(fg);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m.subject, Qt::ElideRight, int(line.width())));
}

void ScheduleAppointmentPainter::paintTwoLines(QPainter &p, const CalendarAppointmentPaint &info,
                                               const MyMeeting &m) const
{
    const Todo &t = m.todo();
    const QRectF box = info.rect;
    p.setPen(Qt::NoPen);
    p.setBrush(m.color);
    p.drawRoundedRect(box, 4, 4);
    p.setClipRect(box, Qt::IntersectClip);
    const QRectF inner = box.adjusted(8, 2, -8, -2);
    const QFont title = fontOf(11, t.complete);
    p.setFont(title);
    p.setPen(ColorUtil::getFgColor(m.color));
    const qreal titleHeight = QFontMetricsF(title).height();
    QRectF line(inner.left(), inner.top(), inner.width(), titleHeight);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(m.subject, Qt::ElideRight, int(line.width())));
    // A task without a date year shows only its title.
    if (t.dateYear <= 0)
        return;
    const ThemeData &theme = AppStyle::theme();
    const QFont small = fontOf(12, false);
    p.setFont(small);
    p.setPen(MyTimeUtil::getTodoDateTimeOverdue(t) ? theme.error : theme.secondary);
    QRectF second(inner.left(), line.bottom() + 4, inner.width(), QFontMetricsF(small).height());
    p.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(MyTimeUtil::getTodoDateTimeStr(t), Qt::ElideRight, int(second.width())));
}

void ScheduleAppointmentPainter::paintMoreMark(QPainter &p, const QRectF &rect, int hidden) const
{
    // Draws a grey rounded rect with three dots, whatever the count.
    Q_UNUSED(hidden)
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor grey(Qt::gray);
    grey.setAlphaF(0.5f);
    p.setBrush(grey);
    p.drawRoundedRect(rect, 2, 2);
    const QColor dots = AppStyle::theme().bodyTextColor;
    // A 20 px high rect gives size 16, dot radius 1.6, and dots 4.8 px to either side of the
    // centre.
    const int size = int(std::min<qreal>(16, rect.height()));
    const qreal r = size / 10.0;
    const QPointF c = rect.center();
    p.setBrush(dots);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(c.x() + i * size * 0.3, c.y()), r, r);
    p.restore();
}
