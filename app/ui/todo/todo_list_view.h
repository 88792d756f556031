#pragma once
#include "todo_item_delegate.h"
#include "todo_list_model.h"

#include <QListView>
#include <QTimer>

// A list of task rows: a TodoListModel drawn by a TodoItemDelegate. It follows the
// settings and the selection that the rows read, fades nested rows, and gives the rows
// their keys: Enter opens the current task, Space ticks or unticks its box, the menu key
// opens its "more" menu.
class TodoListView : public QListView {
    Q_OBJECT
public:
    explicit TodoListView(TodoListModel::RowStyle style, QWidget *parent = nullptr);

    TodoListModel *todoModel() const { return m_model; }
    TodoItemDelegate *todoDelegate() const { return m_delegate; }

    // The options of the row at `row` as the view paints it.
    QStyleOptionViewItem rowOption(int row) const;

    // After rows came or went above it, the row on top stands where it stood.
    void doItemsLayout() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    using QListView::edit;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    // Puts another delegate (a subclass, made with this view as parent) in place of the
    // view's own.
    void replaceDelegate(TodoItemDelegate *delegate);

private:
    void relayout();
    void keepTopRow();

    struct Anchor {
        QString key;
        int top = 0;
        bool pending = false;
    };
    Anchor m_anchor;
    TodoListModel *m_model = nullptr;
    TodoItemDelegate *m_delegate = nullptr;
    QTimer m_fadeTick;
};

// The sub-task rows of one task, for the detail page: every row shown, no scrolling of
// its own (the page scrolls); its height follows the rows. Its width follows the page: it
// asks for none of its own, the rows cut their texts to the width they are given.
class SubTodoListView : public TodoListView {
    Q_OBJECT
public:
    explicit SubTodoListView(const QString &parentTodoIndexId = QString(), QWidget *parent = nullptr);

    void setParentTodoIndexId(const QString &parentTodoIndexId);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height of every row at the width the rows have now.
    int rowsHeight() const;
    void updateHeight();
    int m_lastHeight = -1;
};
