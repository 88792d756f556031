#pragma once
#include "calendar_types.h"

#include <QObject>

// The calendar's shown date, selected date and view, shared by the view and its owner.
// Setting a value here never reports a selection; the view reports the visible dates
// whenever a change here moves them.
class CalendarController : public QObject {
    Q_OBJECT
public:
    explicit CalendarController(QObject *parent = nullptr);

    QDate displayDate() const { return m_displayDate; }
    void setDisplayDate(const QDate &date);

    // Invalid = nothing selected.
    QDate selectedDate() const { return m_selectedDate; }
    void setSelectedDate(const QDate &date);
    void clearSelection() { setSelectedDate(QDate()); }

    CalendarViewKind view() const { return m_view; }
    void setView(CalendarViewKind view);

    // One view period: a day, a (work) week or a month; the agenda moves by a month.
    void forward();
    void backward();

signals:
    void displayDateChanged(const QDate &date);
    void selectedDateChanged(const QDate &date);
    void viewChanged(CalendarViewKind view);

private:
    void step(int direction);

    QDate m_displayDate;
    QDate m_selectedDate;
    CalendarViewKind m_view = CalendarViewKind::Month;
};
