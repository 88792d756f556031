#pragma once
#include "db/todo_with_category.h"

#include <QWidget>

class DatabaseProvider;

// The fold button of a task with sub-tasks: an arrow, down while the task is expanded and
// left while it is folded. A tap writes the negated flag and nothing else: one UPDATE of
// the one column, no sync bookkeeping, no upload, no widget refresh, so a fold can never
// put back an older state or title. The live queries redraw the lists. A task without
// sub-tasks shows nothing and takes no room.
class ExpandedControlButton : public QWidget {
    Q_OBJECT
public:
    explicit ExpandedControlButton(const TodoWithCategory &item, QWidget *parent = nullptr);

    QString arrowName() const;
    void toggle();

    // Writes `expanded` of the task `todoIndexId` as one operation of the facade; false when
    // the write was refused (the facade tells the user; the flag stays as stored).
    static bool writeExpanded(DatabaseProvider &database, const QString &todoIndexId, bool expanded);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TodoWithCategory m_item;
};
