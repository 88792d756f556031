#include "god_category_widget.h"

#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSet>

GodCategoryWidget::GodCategoryWidget(const TodoWithCategory &item, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("GodCategoryWidget"));
    setTextFormat(Qt::PlainText);
    setFont(AppStyle::font(12));
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const std::optional<Category> category = getGodCategory(DatabaseProvider::current(), item);
    m_title = category ? category->title : S::of(this).inbox();
    setText(m_title);
}

std::optional<Category> GodCategoryWidget::getGodCategory(DatabaseProvider &database, const TodoWithCategory &item)
{
    TodoWithCategory current = item;
    QSet<QString> visited{item.todo.todoIndexId};
    while (!current.todo.parentIndexId.isEmpty()) {
        const QString parentKey = current.todo.parentIndexId;
        if (visited.contains(parentKey))
            return item.category; // the chain loops
        visited.insert(parentKey);
        const std::optional<TodoWithCategory> parent = database.getTodoWithCategoryFromTodoIndexId(parentKey);
        if (!parent)
            break;
        current = *parent;
    }
    return current.category;
}

void GodCategoryWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect box = contentsRect();
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(AppStyle::theme().secondary);
    const int textWidth = fm.horizontalAdvance(m_title);
    if (textWidth <= box.width()) {
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_title);
        return;
    }
    // Too long: the end fades out.
    QPixmap layer(box.size() * devicePixelRatioF());
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    lp.setFont(font());
    lp.setPen(AppStyle::theme().secondary);
    lp.drawText(QRect(QPoint(0, 0), box.size()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(box.width() * 0.7, 0, box.width(), 0);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    lp.fillRect(QRect(QPoint(0, 0), box.size()), fade);
    lp.end();
    p.drawPixmap(box.topLeft(), layer);
}
