#pragma once
#include <QDate>
#include <QWidget>

// One day of the calendar page's month grid: the day number, the lunar label or festival
// under it (while lunar labels are on) and the rest-day / working-day badge. Days outside
// the shown month are dimmed. Redraws when the calendar's running state or settings change.
class MonthCellWidget : public QWidget {
    Q_OBJECT
public:
    explicit MonthCellWidget(const QDate &date, QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // The label under the day number, and whether it is a solar term or festival.
    QString label() const { return m_label; }
    bool isFestivalLabel() const { return m_festival; }
    int restState() const { return m_restState; }
    // 1.0 in the shown month, else 0.3.
    qreal contentOpacity() const;
    bool isToday() const;

    QSize sizeHint() const override { return {56, 60}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDate m_date;
    QString m_label;
    bool m_festival = false;
    int m_restState = 0;
};
