/*
 * Draws a fold arrow for a task and, on a left click released inside it, writes the task's negated
 * expanded flag through DatabaseProvider. The widget keeps a copy of the item, and arrowName reads
 * the flag from that copy.
 */
#include "expanded_control_button.h"

#include "db/app_database.h"
#include "db/table_info.h"
#include "provider/database_provider.h"
#include "svg_icon.h"
#include "ui/app/app_style.h"

#include <QMouseEvent>
#include <QPainter>

ExpandedControlButton::ExpandedControlButton(const TodoWithCategory &item, QWidget *parent)
    : QWidget(parent), m_item(item)
{
    setObjectName(QStringLiteral("ExpandedControlButton"));
    if (!m_item.todo.hasSubTodos) {
        // Zero size and hidden so that it takes no room; the early return also leaves it without
        // the hand cursor.
        setFixedSize(0, 0);
        hide();
        return;
    }
    setFixedSize(24 + 16, 24 + 16); // the arrow padded by 8
    setCursor(Qt::PointingHandCursor);
}

QString ExpandedControlButton::arrowName() const
{
    return m_item.todo.expanded ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left");
}

bool ExpandedControlButton::writeExpanded(DatabaseProvider &database, const QString &todoIndexId, bool expanded)
{
    // Through the facade, so that a refused write is reported and the planner goes on.
    return database.runWrite([&] {
        // The flag is stored as 1 or 0, and runWrite's bool result is returned as it is.
        database.database().write(db::todosTable(),
                                  QStringLiteral("UPDATE todos SET expanded = ? WHERE todo_index_id = ?"),
                                  {db::SqlValue(qint64(expanded ? 1 : 0)), db::SqlValue(todoIndexId)});
    });
}

void ExpandedControlButton::toggle()
{
    if (!m_item.todo.hasSubTodos)
        return;
    // m_item is left unchanged here, so the arrow drawn keeps the flag this widget was built with.
    writeExpanded(DatabaseProvider::current(), m_item.todo.todoIndexId, !m_item.todo.expanded);
}

void ExpandedControlButton::paintEvent(QPaintEvent *)
{
    if (!m_item.todo.hasSubTodos)
        return;
    QPainter p(this);
    QColor color = AppStyle::theme().bodyTextColor.isValid() ? AppStyle::theme().bodyTextColor : QColor(Qt::black);
    color.setAlphaF(0.3);
    p.drawPixmap(8, 8, SvgIcon::material(arrowName(), color, 24, devicePixelRatioF()));
}

void ExpandedControlButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the parent, so the release comes here; toggle runs only if
    // that release is still inside, so dragging off cancels.
    event->accept();
}

void ExpandedControlButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}
