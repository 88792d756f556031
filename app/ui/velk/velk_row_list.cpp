/*
 * Adapts the task list to one board block. The delegate intercepts a left-button release on the
 * "more" area of a top-level task row and opens a menu of board actions. Nested rows fall back to
 * the task list's menu. The view never scrolls itself: its fixed height is the sum of its row
 * heights. That height is recomputed through one queued call per event-loop pass whenever the
 * model, the delegate's size hints, the settings or the width change.
 */
#include "velk_row_list.h"

#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_setting_provider.h"
#include "provider/velk_setting_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/app_menu.h"
#include "ui/common/svg_icon.h"
#include "utils/my_time_util.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

namespace {

const TodoListModel *modelOf(const QModelIndex &index)
{
    return qobject_cast<const TodoListModel *>(index.model());
}

// The key task at `index`, or nullptr for a nested row or no row.
const TodoWithCategory *keyTaskAt(const QModelIndex &index)
{
    const TodoListModel *m = modelOf(index);
    if (!m || !index.isValid() || index.row() >= m->rowCount())
        return nullptr;
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask() || e.isLeaving() || e.depth != 0)
        return nullptr;
    return e.item.get();
}

} // namespace

// ---- VelkItemDelegate

bool VelkItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (keyTaskAt(index) && (event->type() == QEvent::MouseButtonRelease)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Returning true consumes the release, so the base delegate does not also act on the
        // click.
        if (mouse->button() == Qt::LeftButton && hitTest(option, index, mouse->position().toPoint()) == Hit::More) {
            const TodoRowPaint r = describe(option, index);
            openMenu(qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)), index,
                     r.moreRect.bottomLeft());
            return true;
        }
    }
    return TodoItemDelegate::editorEvent(event, model, option, index);
}

QMenu *VelkItemDelegate::openMenu(QAbstractItemView *view, const QModelIndex &index, const QPoint &anchor) const
{
    // On non-PC layouts no menu is opened at all.
    if (!view || !Responsive::isPC())
        return nullptr;
    const TodoWithCategory *item = keyTaskAt(index);
    if (!item)
        return TodoItemDelegate::openMenu(view, index, anchor);
    // A key task without a board entry gets no menu.
    if (!item->velk)
        return nullptr;
    // Copied by value so the actions still work after the model changes while the menu is open.
    const Velk velk = *item->velk;
    const Todo todo = item->todo;
    QMenu *menu = AppMenu::create(view, QStringLiteral("VelkRowMenu"));
    // The menu deletes itself once closed, so callers must not keep the returned pointer past
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QColor iconColor = AppStyle::theme().iconColor.isValid() ? AppStyle::theme().iconColor : QColor(0x75, 0x75, 0x75);
    auto add = [&](const QString &icon, const QString &text, std::function<void()> action) {
        QAction *a = menu->addAction(QIcon(SvgIcon::material(icon, iconColor, 20, view->devicePixelRatioF())), text);
        QObject::connect(a, &QAction::triggered, menu, std::move(action));
    };
    // The order of items matches menuTexts: the "move" item only for the overdue block, then
    // remove, then delete.
    if (m_overdue)
        add(QStringLiteral("drive_file_move_outline"), QStringLiteral("移至当前"), [velk] { VelkRowList::moveToCurrent(velk); });
    add(QStringLiteral("workspaces_outline"), QStringLiteral("移除维尔克"), [velk] { VelkRowList::removeFromBoard(velk); });
    add(QStringLiteral("delete_outlined"), QStringLiteral("删除"), [todo] { VelkRowList::deleteTask(todo); });
    menu->popup(view->viewport()->mapToGlobal(anchor));
    return menu;
}

// ---- VelkRowList

VelkRowList::VelkRowList(bool overdue, QWidget *parent) : TodoListView(TodoListModel::RowStyle::Velk, parent)
{
    setObjectName(QStringLiteral("VelkRowList"));
    m_velkDelegate = new VelkItemDelegate(this);
    m_velkDelegate->setOverdue(overdue);
    replaceDelegate(m_velkDelegate);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every change that can alter a row's height is routed into one coalesced height update.
    auto follow = [this] { scheduleHeight(); };
    connect(todoModel(), &QAbstractItemModel::rowsInserted, this, follow);
    connect(todoModel(), &QAbstractItemModel::rowsRemoved, this, follow);
    connect(todoModel(), &QAbstractItemModel::dataChanged, this, follow);
    connect(todoModel(), &QAbstractItemModel::rowsMoved, this, follow);
    connect(todoModel(), &QAbstractItemModel::modelReset, this, follow);
    connect(m_velkDelegate, &QAbstractItemDelegate::sizeHintChanged, this, follow);
    connect(&ThemeWrapper::of<TodoSettingProvider>(), &ChangeNotifier::changed, this, follow);
    connect(&ThemeWrapper::of<GlobalSettingProvider>(), &ChangeNotifier::changed, this, follow);
    connect(&ThemeWrapper::of<VelkSettingProvider>(), &ChangeNotifier::changed, this, [this] {
        // Velk setting changes only change how rows look, so the delegate's cache is cleared and
        // the view repainted without a height update.
        m_velkDelegate->invalidate();
        viewport()->update();
    });
}

QStringList VelkRowList::menuTexts(bool overdue)
{
    QStringList texts;
    if (overdue)
        texts << QStringLiteral("移至当前");
    texts << QStringLiteral("移除维尔克") << QStringLiteral("删除");
    return texts;
}

void VelkRowList::moveToCurrent(const Velk &velk)
{
    Velk moved = velk;
    // Moving to current sets startDate to the start of the period for the entry's type. The block
    // lists are then expected to show the entry as current.
    moved.startDate = MyTimeUtil::getStartTime(int(velk.velkType));
    DatabaseProvider::current().updateVelk(moved);
}

void VelkRowList::removeFromBoard(const Velk &velk)
{
    DatabaseProvider::current().deleteVelk(velk);
}

void VelkRowList::deleteTask(const Todo &todo)
{
    DatabaseProvider::current().deleteTodoWithDialog(todo, false);
}

QMenu *VelkRowList::openMenu(int row)
{
    const QModelIndex index = todoModel()->index(row);
    // The "more" rectangle of the row anchors the menu, just as a mouse click does.
    const TodoRowPaint r = m_velkDelegate->describe(rowOption(row), index);
    return m_velkDelegate->openMenu(this, index, r.moreRect.bottomLeft());
}

void VelkRowList::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // The Menu key opens the board menu only on a key-task row; other keys and rows go to the base
    // view.
    if (event->key() == Qt::Key_Menu && current.isValid() && keyTaskAt(current)) {
        openMenu(current.row());
        event->accept();
        return;
    }
    TodoListView::keyPressEvent(event);
}

void VelkRowList::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex current = currentIndex();
    if (event->reason() == QContextMenuEvent::Keyboard && current.isValid() && keyTaskAt(current)) {
        openMenu(current.row());
        event->accept();
        return;
    }
    TodoListView::contextMenuEvent(event);
}

void VelkRowList::wheelEvent(QWheelEvent *event)
{
    // The board scrolls, not the rows.
    event->ignore();
}

QSize VelkRowList::sizeHint() const
{
    // Before the first layout the viewport may have no width, so 400 is used to get a usable
    // height.
    const int width = viewport()->width() > 0 ? viewport()->width() : 400;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 0);
    int h = 0;
    const int rows = todoModel()->rowCount();
    // The height is the sum of the delegate's row heights: rows of 48, 48 and 60 give 156.
    for (int i = 0; i < rows; ++i)
        h += m_velkDelegate->sizeHint(option, todoModel()->index(i)).height();
    return QSize(width, h);
}

void VelkRowList::scheduleHeight()
{
    // Many signals in one pass queue a single update. The flag is cleared inside the queued call,
    // so a later change can queue again.
    if (m_heightQueued)
        return;
    m_heightQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_heightQueued = false;
            updateHeight();
        },
        Qt::QueuedConnection);
}

void VelkRowList::updateHeight()
{
    const int h = sizeHint().height();
    // Resized only when the height really changed, which avoids repeated layout passes for equal
    // heights.
    if (h != m_lastHeight) {
        m_lastHeight = h;
        setFixedHeight(h);
        updateGeometry();
    }
}

void VelkRowList::resizeEvent(QResizeEvent *event)
{
    TodoListView::resizeEvent(event);
    // A new width can re-wrap the rows and change their heights.
    scheduleHeight();
}
