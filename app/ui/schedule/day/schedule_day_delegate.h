#pragma once
// Paints the rows of a ScheduleDayModel and answers their clicks: a task row's box
// completes or reopens the task, its fold arrow folds, "more" opens the task menu and a
// click anywhere else selects the task. Dividers, the closing space and course rows have
// no actions.
#include "schedule_day_model.h"
#include "ui/todo/task_row_painting.h"

#include <QColor>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QMenu;

// What one task row paints, worked out for a width; tests read it.
struct ScheduleRowPaint {
    bool task = false;
    bool leaving = false;      // a folded sub-task row fading out: no actions
    int indent = 0;
    double opacity = 1;        // the fade of sub-task rows
    double contentOpacity = 1; // 0.3 for a completed task
    bool checkBox = false;     // a box, else the repeat icon
    bool checked = false;
    QColor checkFill;
    QRect controlRect;         // the box or the repeat icon, with the room around it
    QRect checkRect;           // what a click completes (empty for the repeat icon)
    QRect textRect;
    QStringList titleLines;
    bool strike = false;
    QStringList contentLines;
    QStringList chips;
    QList<QColor> chipColors;
    QList<QRect> chipRects;
    bool hasInfo = false;
    QString dateText;
    QColor dateColor;
    QRect dateRect;
    QStringList marks; // "sub", "notice", "repeat"
    QString listName;
    QRect listRect;
    bool hasArrow = false;
    QString arrowName;
    QRect arrowRect;
    bool hasMore = false;
    QRect moreRect;
    int titleTop = 0, contentTop = 0, infoTop = 0;
    int height = 0;
};

class ScheduleDayDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Hit = TaskRowPainting::RowHit;

    explicit ScheduleDayDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The task row laid out in option.rect (its width; its top is option.rect.top()).
    ScheduleRowPaint describe(const QStyleOptionViewItem &option, const QModelIndex &index) const;
    Hit hitTest(const QStyleOptionViewItem &option, const QModelIndex &index, const QPoint &pos) const;
    // The height of the row at `row` for this width.
    int rowHeight(const ScheduleDayModel &model, int row, int width) const;

    // The row actions, also used by the view's keys.
    static void toggleComplete(const ScheduleDayModel::Entry &entry);
    static void toggleExpanded(const ScheduleDayModel::Entry &entry);
    // Opens the task menu under `anchor` (view coordinates).
    static QMenu *openMenu(QAbstractItemView *view, const ScheduleDayModel::Entry &entry, const QPoint &anchor);
    // The second line of a course row: room, teacher and its sections ("1-2节").
    static QString courseSubtitle(const TSubject &course);

    static constexpr int DividerHeight = 1;
    static constexpr int CourseHeight = 56;

signals:
    // A task row was clicked outside its controls (the task is already selected).
    void todoClicked(const QString &todoIndexId);
};
