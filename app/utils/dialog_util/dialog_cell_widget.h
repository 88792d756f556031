#pragma once
#include "ui/common/calendar_picker.h"

#include <QDate>
#include <QRect>
#include <QWidget>

// One cell of a date dialog's calendar, drawn like the planner's own calendar: a day with
// its lunar label and rest-day badge in the month view; "3月", "2024" and "2020 - 2029"
// in the year, decade and century views, the selected one filled with the primary colour.
class DialogCellWidget : public QWidget {
    Q_OBJECT
public:
    // The cell's date and bounds, the date to mark, and the view that the picker shows.
    DialogCellWidget(const QDate &date, const QRect &bounds, const QDate &selectedDate, CalendarPicker::View view,
                     QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    CalendarPicker::View view() const { return m_view; }
    bool isSelected() const { return m_selected; }
    QString text() const; // the upper views' text; empty in the month view

    // Whether the cell of `date` in `view` stands for `selectedDate`.
    static bool selects(const QDate &date, const QDate &selectedDate, CalendarPicker::View view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDate m_date;
    CalendarPicker::View m_view;
    bool m_selected = false;
};
