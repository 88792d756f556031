/*
 * Builds the desktop overflow menu of one task row, and the date change made by its first entry.
 * The constructor lays out a button only on a PC. Each click builds a fresh menu with buildMenu
 * and pops it just below the button, and the menu deletes itself when closed. The menu's actions
 * work from a copy of the task taken at construction, while moveToToday re-reads the stored task
 * by its index id.
 */
#include "pop_menu_widget.h"

#include "app_menu.h"
#include "provider/database_provider.h"
#include "responsive.h"
#include "svg_icon.h"
#include "ui/app/app_style.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/my_time_util.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

PopMenuWidget::PopMenuWidget(const TodoWithCategory &item, QWidget *parent) : QWidget(parent), m_item(item)
{
    setObjectName(QStringLiteral("PopMenuWidget"));
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // On other platforms the layout stays empty and m_button stays nullptr, so moreButton()
    // returns nullptr there.
    if (!Responsive::isPC())
        return; // rows on phones offer these by swiping
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("MoreButton"));
    m_button->setAutoRaise(true);
    m_button->setIconSize(QSize(20, 20));
    m_button->setIcon(SvgIcon::materialIcon(QStringLiteral("more_vert"), AppStyle::theme().iconColor.isValid()
                                                                              ? AppStyle::theme().iconColor
                                                                              : QColor(Qt::gray),
                                            20));
    m_button->setCursor(Qt::PointingHandCursor);
    box->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] {
        QMenu *menu = buildMenu(this);
        // The menu's parent is this widget, so without this attribute each click would keep one
        // more hidden menu alive until the row is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
    });
}

QMenu *PopMenuWidget::buildMenu(QWidget *parent)
{
    QMenu *menu = AppMenu::createTall(parent, QStringLiteral("PopMenu"));
    const QColor iconColor = AppStyle::theme().bodyTextColor.isValid() ? AppStyle::theme().bodyTextColor
                                                                       : QColor(Qt::black);
    const Todo todo = m_item.todo;
    const QPointer<QWidget> screen = this;

    // Only an open, overdue task gets the move entry; a completed task never does, whatever its
    // date.
    if (!todo.complete && MyTimeUtil::getTodoDateTimeOverdue(todo)) {
        QAction *move = menu->addAction(SvgIcon::materialIcon(QStringLiteral("drive_file_move_outline"), iconColor, 24),
                                        QStringLiteral("移到今天"));
        // Only the id is captured, so the stored task is moved, not the copy in m_item.
        connect(move, &QAction::triggered, this,
                [key = todo.todoIndexId] { moveToToday(DatabaseProvider::current(), key); });
    }
    QAction *velk = menu->addAction(SvgIcon::materialIcon(QStringLiteral("workspaces_outline"), iconColor, 24),
                                    QStringLiteral("设为维尔克"));
    connect(velk, &QAction::triggered, this,
            [this, todo] { DialogUtil::setTodoToVelk(this, todo, DatabaseProvider::current()); });
    QAction *remove = menu->addAction(SvgIcon::materialIcon(QStringLiteral("delete_outlined"), iconColor, 24),
                                      QStringLiteral("删除"));
    connect(remove, &QAction::triggered, this,
            [todo] { DatabaseProvider::current().deleteTodoWithDialog(todo, false); });
    return menu;
}

bool PopMenuWidget::moveToToday(DatabaseProvider &database, const QString &todoIndexId)
{
    const QDate today = Clock::today();
    return database.updateStoredTodo(todoIndexId, [today](Todo &t) {
        // A period task with an end year set gets today as its end date and keeps its start: a
        // period from the 1st to the 3rd, moved on the 10th, becomes the 1st to the 10th. Any
        // other task, including a period whose dateYear2 is 0, gets today as its date.
        if (t.isPeriod && t.dateYear2 != 0) {
            t.dateYear2 = today.year();
            t.dateMonth2 = today.month();
            t.dateDay2 = today.day();
        } else {
            t.dateYear = today.year();
            t.dateMonth = today.month();
            t.dateDay = today.day();
        }
    });
}
