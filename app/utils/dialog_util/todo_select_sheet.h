#pragma once
#include "db/live_query.h"
#include "db/todo_with_category.h"
#include "ui/common/empty_widget.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>


// The sheet of DialogUtil::showTodoSelectDialog: a header (the shown list or tag and
// "清除") and the open top-level tasks of the task list's selection, by date, important
// first when "todo_important_top" is on; header and rows scroll together. Row 0 is the
// header; with no task, row 1 holds the empty state.
class TodoSelectSheet : public QListView {
    Q_OBJECT
public:
    using Callback = std::function<void(const std::optional<Todo> &)>;

    explicit TodoSelectSheet(Callback callback, QWidget *parent = nullptr);
    ~TodoSelectSheet() override;

    // The header's title: the selected tag, else the selected list, else the inbox.
    QString headerTitle() const;
    QList<Todo> shownTodos() const { return m_todos; }
    EmptyWidget *emptyWidget() const { return m_empty.data(); }
    // Where the header's "清除" and its title stand (viewport coordinates), and a task's row.
    QRect clearRect() const;
    QRect headerTitleRect() const;
    QRect rowRect(int todoRow) const;
    // Colours a task row is drawn in (icon, title).
    QPair<QColor, QColor> rowColors(int todoRow) const;

    // A tap on the header's title (the task-list page opens its list chooser there).
    static void setHeaderTapHandler(std::function<void(QWidget *sheet)> handler);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Model;
    class Delegate;
    void watch();
    void setTodos(const QList<TodoWithCategory> &items);
    void choose(const std::optional<Todo> &todo);

    Callback m_callback;
    Model *m_model = nullptr;
    QList<Todo> m_todos;
    db::Stream<TodoWithCategory> m_stream;
    QPointer<EmptyWidget> m_empty; // the view owns it and drops it at a reset
    bool m_chosen = false;
};
