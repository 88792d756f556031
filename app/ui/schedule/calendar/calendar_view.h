#pragma once
#include "calendar_appointment_painter.h"
#include "calendar_data_source.h"
#include "calendar_day_index.h"
#include "calendar_types.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "calendar_controller.h"
class CalendarBody;

// The calendar: day, week, work-week, month, timeline and agenda views over a data source,
// following a controller. Appointments are painted, never widgets; month cells are the
// schedule's MonthCellWidget. Reports the user's selection, the visible dates after every
// later change of them, appointment clicks and drag and resize ends.
class CalendarView : public QWidget {
    Q_OBJECT
public:
    // The controller is not owned; without a display date it is set to today.
    explicit CalendarView(CalendarController *controller, QWidget *parent = nullptr);
    ~CalendarView() override;

    CalendarController *controller() const { return m_controller; }

    const CalendarSettings &settings() const { return m_settings; }
    void setSettings(const CalendarSettings &settings);

    // Reads and indexes every appointment of the source; null shows none.
    void setDataSource(std::shared_ptr<const CalendarDataSource> source);
    const CalendarDataSource *dataSource() const { return m_source.get(); }
    // Reads the current source again after it changed.
    void refreshDataSource();
    const CalendarDayIndex &dayIndex() const { return m_index; }

    // Null restores the default look.
    void setAppointmentPainter(std::shared_ptr<const CalendarAppointmentPainter> painter);
    const CalendarAppointmentPainter &appointmentPainter() const { return *m_painter; }

    QList<QDate> visibleDates() const { return m_visibleDates; }

    // What lies under a point given in this widget's coordinates.
    CalendarHit hitTest(const QPoint &pos) const;
    // Where the appointment is drawn on `day`, in this widget's coordinates; empty when it is
    // not shown there (not visible, scrolled away or hidden behind the more mark).
    QRectF appointmentRect(int index, const QDate &day) const;
    // The widget that takes the mouse (the current view's surface).
    QWidget *surface() const;

signals:
    // A click on a day or an empty slot (also on a more mark: its day).
    void selectionChanged(const QDate &date);
    // After every later change of the visible dates (paging, the controller's date or view,
    // settings), delivered through the event loop with the dates shown then. Changes made
    // before the view is first shown are its first layout and are not reported.
    void visibleDatesChanged(const QList<QDate> &dates);
    void appointmentClicked(int index);
    void moreMarkClicked(const QDate &date);
    // The appointment's new start as dropped: the slot time in a time slot, else the day at 00:00.
    void appointmentDragEnded(int index, const QDateTime &dropTime, CalendarHitArea area);
    void appointmentResizeEnded(int index, const QDateTime &start, const QDateTime &end, CalendarHitArea area);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class CalendarBody;
    void rebuildBody();
    void updateVisibleDates(bool report);
    void deliverVisibleDates();
    void userSelected(const QDate &date);

    QPointer<CalendarController> m_controller;
    CalendarSettings m_settings;
    std::shared_ptr<const CalendarDataSource> m_source;
    std::shared_ptr<const CalendarAppointmentPainter> m_painter;
    CalendarDayIndex m_index;
    QList<QDate> m_visibleDates;
    QList<QDate> m_reportedDates;
    bool m_reportPending = false;
    bool m_everShown = false;
    CalendarBody *m_body = nullptr;
    CalendarViewKind m_bodyKind = CalendarViewKind::Month;
};
