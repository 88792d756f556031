/*
 * One cell of the date dialog's calendar. In month view it hands drawing to a
 * DialogMonthCellWidget that fills it. In the year, decade and century views it paints its own
 * label, filled with the primary colour when selected. Whether it is selected is worked out once,
 * in the constructor, by selects().
 */
#include "dialog_cell_widget.h"

#include "ui/app/app_style.h"
#include "ui/schedule/dialog_month_cell_widget.h"

#include <QPainter>
#include <QVBoxLayout>

DialogCellWidget::DialogCellWidget(const QDate &date, const QRect &bounds, const QDate &selectedDate,
                                   CalendarPicker::View view, QWidget *parent)
    : QWidget(parent), m_date(date), m_view(view), m_selected(selects(date, selectedDate, view))
{
    setObjectName(QStringLiteral("DialogCellWidget"));
    setGeometry(bounds);
    if (view == CalendarPicker::View::Month) {
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new DialogMonthCellWidget(date, m_selected, this));
    }
}

bool DialogCellWidget::selects(const QDate &date, const QDate &sel, CalendarPicker::View view)
{
    // An invalid day or selection selects no cell, so an empty selection highlights nothing.
    if (!sel.isValid() || !date.isValid())
        return false;
    switch (view) {
    case CalendarPicker::View::Month:
        return date == sel;
    case CalendarPicker::View::Year:
        return date.year() == sel.year() && date.month() == sel.month();
    case CalendarPicker::View::Decade:
        return date.year() == sel.year();
    case CalendarPicker::View::Century: {
        // Floors the year to the start of its decade, negative years included: 2025 gives 2020,
        // and -3 gives -3 - 7 = -10.
        const int first = date.year() - ((date.year() % 10) + 10) % 10;
        return sel.year() >= first && sel.year() <= first + 9;
    }
    }
    return false;
}

QString DialogCellWidget::text() const
{
    switch (m_view) {
    case CalendarPicker::View::Month:
        return {};
    case CalendarPicker::View::Year:
        return QStringLiteral("%1月").arg(m_date.month());
    case CalendarPicker::View::Decade:
        return QString::number(m_date.year());
    case CalendarPicker::View::Century: {
        const int first = m_date.year() - ((m_date.year() % 10) + 10) % 10;
        return QStringLiteral("%1 - %2").arg(first).arg(first + 9);
    }
    }
    return {};
}

void DialogCellWidget::paintEvent(QPaintEvent *)
{
    // Month cells paint nothing here; their child widget draws the day and its selection.
    if (m_view == CalendarPicker::View::Month)
        return;
    QPainter p(this);
    if (m_selected)
        p.fillRect(rect(), AppStyle::theme().primary);
    p.setPen(m_selected ? QColor(Qt::white) : AppStyle::theme().bodyTextColor);
    p.setFont(AppStyle::font(14));
    p.drawText(rect(), Qt::AlignCenter, text());
}
