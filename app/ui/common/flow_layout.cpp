/*
 * Places the layout's items in wrapping rows. One routine, place, walks the items in order and
 * either only measures the height they need for a width (heightForWidth) or also sets each item's
 * geometry (setGeometry). The layout owns the QLayoutItem objects it is given and deletes those
 * still held when it is destroyed. sizeHint asks for a single row and minimumSize for the widest
 * item, so a parent may narrow the layout down to one item per row.
 */
#include "flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent), m_hSpacing(hSpacing), m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt removes the first item each time until it returns nullptr on the empty list, so every
    // held item is deleted once.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr for an index out of range, which is how QLayout learns it has
    // reached the end when iterating itemAt.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No extra room is claimed in either direction; items keep their own sizes.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The widest single item: everything else can wrap.
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything in one row.
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (shown++ > 0 ? m_hSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

int FlowLayout::place(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A zero or negative width counts as 1, so there is still a right edge to test against and
    // each item lands on its own row.
    const int right = area.x() + std::max(1, area.width());
    int y = area.y();
    int rowHeight = 0;
    QList<QPair<QLayoutItem *, QRect>> row;
    auto flush = [&] {
        if (apply)
            for (auto &[item, r] : row)
                item->setGeometry(QRect(r.x(), y + (rowHeight - r.height()) / 2, r.width(), r.height()));
        row.clear();
    };
    int x = area.x();
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // An item wider than the area is cut to the area's width so that it fits a row on its own.
        size.setWidth(std::min(size.width(), std::max(1, area.width())));
        // The first item of a row is placed even when it overflows, so no empty rows are started.
        if (!row.isEmpty() && x + size.width() > right) {
            flush();
            y += rowHeight + m_vSpacing;
            rowHeight = 0;
            x = area.x();
        }
        row.append({item, QRect(QPoint(x, 0), size)});
        x += size.width() + m_hSpacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    flush();
    // The height from rect's top includes both margins. With no margins, two rows 20 high and
    // vSpacing 6: 20 + 6 + 20 = 46.
    return y + rowHeight - rect.y() + contentsMargins().bottom();
}
