#pragma once
#include "db/todo_with_category.h"

#include <QWidget>

class DatabaseProvider;
class QMenu;
class QToolButton;

// The desktop menu of a task row: a "more" button whose menu offers "移到今天" (an open,
// overdue task only), "设为维尔克" and "删除". On phones it is an empty box.
class PopMenuWidget : public QWidget {
    Q_OBJECT
public:
    explicit PopMenuWidget(const TodoWithCategory &item, QWidget *parent = nullptr);

    // The menu as the button opens it (the caller owns it).
    QMenu *buildMenu(QWidget *parent);
    QToolButton *moreButton() const { return m_button; }

    // Today's local date into the end date of a period task that has one, else into the
    // date; nothing else changes. Re-reads the stored task and writes it with the bookkeeping.
    static bool moveToToday(DatabaseProvider &database, const QString &todoIndexId);

private:
    TodoWithCategory m_item;
    QToolButton *m_button = nullptr;
};
