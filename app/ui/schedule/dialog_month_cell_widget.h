#pragma once
#include <QDate>
#include <QWidget>

// One day of a date-picker dialog's month grid: the day number over its label (always
// shown) and the rest-day / working-day badge. The dialog rebuilds it when the
// selection changes.
class DialogMonthCellWidget : public QWidget {
    Q_OBJECT
public:
    DialogMonthCellWidget(const QDate &date, bool selected, QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    bool isSelected() const { return m_selected; }
    QString label() const { return m_label; }
    int restState() const { return m_restState; }
    bool isToday() const;

    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDate m_date;
    bool m_selected = false;
    QString m_label;
    int m_restState = 0;
};
