#pragma once
// The rows of one Velk block: its key tasks on one model, drawn by the task-row delegate in
// the board's style (the list of the top-most ancestor at the end, a "more" menu with the
// board's actions), with the sub-tasks of an unfolded task beneath it. The list does not
// scroll by itself: it is as high as its rows and the board scrolls.
#include "ui/todo/todo_list_view.h"

class QMenu;

class VelkItemDelegate : public TodoItemDelegate {
    Q_OBJECT
public:
    explicit VelkItemDelegate(QObject *parent = nullptr) : TodoItemDelegate(parent) {}

    // Whether the rows offer "移至当前" (the overdue block only).
    void setOverdue(bool overdue) { m_overdue = overdue; }
    bool overdue() const { return m_overdue; }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The row menu of a key task under `anchor` (view coordinates); nested rows get the
    // task list's menu.
    QMenu *openMenu(QAbstractItemView *view, const QModelIndex &index, const QPoint &anchor) const;

private:
    bool m_overdue = false;
};

class VelkRowList : public TodoListView {
    Q_OBJECT
public:
    explicit VelkRowList(bool overdue, QWidget *parent = nullptr);

    VelkItemDelegate *velkDelegate() const { return m_velkDelegate; }
    QMenu *openMenu(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The board's actions on an entry. None waits for its write; the live lists bring the result.
    static void moveToCurrent(const Velk &velk);
    static void removeFromBoard(const Velk &velk);
    static void deleteTask(const Todo &todo);
    // The texts of the row menu, in order.
    static QStringList menuTexts(bool overdue);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void scheduleHeight();
    void updateHeight();

    VelkItemDelegate *m_velkDelegate = nullptr;
    bool m_heightQueued = false;
    int m_lastHeight = -1;
};
