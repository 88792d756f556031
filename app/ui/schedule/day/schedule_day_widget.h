#pragma once
// The calendar's day list: the tasks that fall on one day (the selected date of the
// calendar unless the page sets another), each with its unfolded sub-tasks, then the
// published courses. One model drawn by one delegate; the list does not scroll by
// itself: it is as high as its rows, and the page scrolls it.
#include "schedule_day_delegate.h"
#include "schedule_day_model.h"

#include <QDate>
#include <QListView>
#include <QTimer>

class ScheduleDayWidget : public QListView {
    Q_OBJECT
public:
    // Shows the selected date of ScheduleRunningProvider and follows its changes.
    explicit ScheduleDayWidget(QWidget *parent = nullptr);

    // The day shown. The next change of the calendar's selected date replaces it.
    void setDate(const QDate &day);
    QDate date() const;

    ScheduleDayModel *dayModel() const { return m_model; }
    ScheduleDayDelegate *dayDelegate() const { return m_delegate; }
    // The options of the row at `row` as the view paints it.
    QStyleOptionViewItem rowOption(int row) const;
    // The height of all rows at the present width.
    int contentHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A task row was clicked: the task is now the selected task (TodoRunningProvider); the
    // page may open its detail page.
    void todoClicked(const QString &todoIndexId);
    void contentHeightChanged(int height);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void followSelectedDate();
    void scheduleHeight();
    void updateHeight();

    ScheduleDayModel *m_model = nullptr;
    ScheduleDayDelegate *m_delegate = nullptr;
    QTimer m_fadeTick;
    bool m_heightQueued = false;
    int m_lastHeight = -1;
};
