#pragma once
// The calendar's data source over one list of appointments, and the painter that draws them.
#include "schedule_appointments.h"
#include "ui/schedule/calendar/calendar_appointment_painter.h"
#include "ui/schedule/calendar/calendar_data_source.h"

#include <memory>

class MyDataSource : public CalendarDataSource {
public:
    explicit MyDataSource(QList<MyMeeting> meetings) : m_meetings(std::move(meetings)) {}

    int count() const override { return int(m_meetings.size()); }
    QDateTime startTime(int index) const override { return at(index).startTime; }
    QDateTime endTime(int index) const override { return at(index).endTime; }
    qint64 wallMinutes(int index) const override { return at(index).wallMinutes; }
    QString subject(int index) const override { return at(index).subject; }
    QColor color(int index) const override { return at(index).color; }
    QString notes(int index) const override { return at(index).notes; }
    bool isAllDay(int index) const override { return at(index).isAllDay; }
    QString id(int index) const override { return at(index).id; }
    QString recurrenceRule(int index) const { return at(index).recurrenceRule; }

    // The appointment at `index`; an empty one out of range.
    const MyMeeting &at(int index) const;
    const QList<MyMeeting> &meetings() const { return m_meetings; }

private:
    QList<MyMeeting> m_meetings;
};

// The appointments' look. In the list modes (0 to 2) a box of two lines, the title and the
// task's date text; in the other modes a one-line box with the repeat mark, the title and
// the time, bordered in the importance colour when that setting is on. A completed task is
// struck through and faded.
class ScheduleAppointmentPainter : public CalendarAppointmentPainter {
public:
    struct Look {
        bool listMode = false;      // modes 0 to 2
        bool importantColor = true; // "schedule_show_important_color"
        bool large = true;          // large layouts show the repeat mark and the time
    };
    ScheduleAppointmentPainter(std::shared_ptr<const MyDataSource> source, Look look)
        : m_source(std::move(source)), m_look(look)
    {
    }

    void paintAppointment(QPainter &p, const CalendarAppointmentPaint &info) const override;
    void paintMoreMark(QPainter &p, const QRectF &rect, int hidden) const override;

    // The importance colour of the border and the checkbox: none for 0.
    static QColor importanceColor(int level);
    // Whether the appointment starts elsewhere than at the first moment of its task's own date
    // (a repeating task's appointment then shows the repeat mark).
    static bool isLaterOccurrence(const MyMeeting &m);

private:
    void paintLine(QPainter &p, const CalendarAppointmentPaint &info, const MyMeeting &m) const;
    void paintTwoLines(QPainter &p, const CalendarAppointmentPaint &info, const MyMeeting &m) const;

    std::shared_ptr<const MyDataSource> m_source;
    Look m_look;
};
