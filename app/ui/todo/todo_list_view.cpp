#include "todo_list_view.h"

#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "provider/todo_setting_provider.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>

TodoListView::TodoListView(TodoListModel::RowStyle style, QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("TodoListView"));
    m_model = new TodoListModel(style, this);
    m_delegate = new TodoItemDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setSpacing(0);
    setResizeMode(QListView::Adjust);

    // Heights and texts follow the settings the rows read; the highlight follows the selection.
    auto relayoutOn = [this](ChangeNotifier &holder) {
        connect(&holder, &ChangeNotifier::changed, this, [this] { relayout(); });
    };
    relayoutOn(ThemeWrapper::of<TodoSettingProvider>());
    relayoutOn(ThemeWrapper::of<GlobalSettingProvider>());
    relayoutOn(DatabaseProvider::current());
    connect(&ThemeWrapper::of<TodoRunningProvider>(), &ChangeNotifier::changed, viewport(),
            [this] { viewport()->update(); });

    // A delivery changes rows in place: the row on top keeps its place on screen.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { keepTopRow(); });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { keepTopRow(); });
    connect(m_model, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { keepTopRow(); });

    m_fadeTick.setInterval(16);
    connect(&m_fadeTick, &QTimer::timeout, this, [this] {
        viewport()->update();
        if (!m_model->fading())
            m_fadeTick.stop();
    });
    connect(m_model, &TodoListModel::fadeStarted, this, [this] { m_fadeTick.start(); });

    // A row's own widget (a header, a chip) reached with Tab is scrolled into sight and its
    // row becomes the current one, so that the arrow keys go on from there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now == this || !viewport()->isAncestorOf(now))
            return;
        QWidget *top = now;
        while (top->parentWidget() != viewport())
            top = top->parentWidget();
        const QRect g = top->geometry();
        const QModelIndex row = indexAt(g.center());
        if (row.isValid() && indexWidget(row) == top && row != currentIndex())
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        QScrollBar *bar = verticalScrollBar();
        if (g.top() < 0)
            bar->setValue(bar->value() + g.top());
        else if (g.bottom() >= viewport()->height())
            bar->setValue(bar->value() + std::min(g.top(), g.bottom() + 1 - viewport()->height()));
    });
}

void TodoListView::replaceDelegate(TodoItemDelegate *delegate)
{
    TodoItemDelegate *old = m_delegate;
    m_delegate = delegate;
    setItemDelegate(delegate);
    if (old && old != delegate)
        old->deleteLater();
}

void TodoListView::relayout()
{
    m_delegate->invalidate();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TodoListView::keepTopRow()
{
    // At the very top new rows show; further down the rows on screen stay.
    if (m_anchor.pending || verticalScrollBar()->value() <= 0)
        return;
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return;
    m_anchor = Anchor{top.data(TodoListModel::KeyRole).toString(), visualRect(top).top(), true};
}

void TodoListView::doItemsLayout()
{
    QListView::doItemsLayout();
    if (!m_anchor.pending)
        return;
    m_anchor.pending = false;
    const int row = m_model->rowOfKey(m_anchor.key);
    if (row < 0)
        return;
    const int now = visualRect(m_model->index(row)).top();
    if (now != m_anchor.top)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + now - m_anchor.top);
}

void TodoListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The view hands the focus to the current row's own widget when it takes it; moving on
    // to a row without one (a task) brings the focus back to the view.
    QListView::currentChanged(current, previous);
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus == this || !viewport()->isAncestorOf(focus))
        return;
    QWidget *own = current.isValid() ? indexWidget(current) : nullptr;
    if (!own || (own != focus && !own->isAncestorOf(focus)))
        setFocus(Qt::OtherFocusReason);
}

bool TodoListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A row's own widget keeps a focus that one of its parts (a header's label) holds.
    if (QWidget *own = indexWidget(index)) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && own->isAncestorOf(focus))
            return true;
    }
    return QListView::edit(index, trigger, event);
}

QStyleOptionViewItem TodoListView::rowOption(int row) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(m_model->index(row));
    return option;
}

void TodoListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // On a row drawn by its own widget (a header, a chip), Space and Enter work the widget.
    if (current.isValid() && !m_model->entry(current.row()).isTask()) {
        QWidget *w = indexWidget(current);
        const int key = event->key();
        if (w && !event->modifiers()
            && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
            QKeyEvent copy(QEvent::KeyPress, key, Qt::NoModifier, event->text());
            QCoreApplication::sendEvent(w, &copy);
            if (copy.isAccepted()) {
                event->accept();
                return;
            }
        }
    }
    if (current.isValid() && m_model->entry(current.row()).isTask()) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            TodoItemDelegate::openDetail(current);
            event->accept();
            return;
        case Qt::Key_Space:
            TodoItemDelegate::toggleComplete(current);
            event->accept();
            return;
        case Qt::Key_Menu: {
            const TodoRowPaint r = m_delegate->describe(rowOption(current.row()), current);
            TodoItemDelegate::openMenu(this, current, r.moreRect.bottomLeft());
            event->accept();
            return;
        }
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void TodoListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key arrives here on some platforms.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && m_model->entry(current.row()).isTask()) {
            const TodoRowPaint r = m_delegate->describe(rowOption(current.row()), current);
            TodoItemDelegate::openMenu(this, current, r.moreRect.bottomLeft());
            event->accept();
            return;
        }
    }
    QListView::contextMenuEvent(event);
}

// ---- SubTodoListView

SubTodoListView::SubTodoListView(const QString &parentTodoIndexId, QWidget *parent)
    : TodoListView(TodoListModel::RowStyle::Sub, parent)
{
    setObjectName(QStringLiteral("SubTodoListView"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto follow = [this] { QMetaObject::invokeMethod(this, [this] { updateHeight(); }, Qt::QueuedConnection); };
    connect(todoModel(), &QAbstractItemModel::rowsInserted, this, follow);
    connect(todoModel(), &QAbstractItemModel::rowsRemoved, this, follow);
    connect(todoModel(), &QAbstractItemModel::dataChanged, this, follow);
    connect(todoModel(), &QAbstractItemModel::rowsMoved, this, follow);
    connect(todoDelegate(), &QAbstractItemDelegate::sizeHintChanged, this, follow);
    connect(&ThemeWrapper::of<TodoSettingProvider>(), &ChangeNotifier::changed, this, follow);
    connect(&ThemeWrapper::of<GlobalSettingProvider>(), &ChangeNotifier::changed, this, follow);
    setParentTodoIndexId(parentTodoIndexId);
}

void SubTodoListView::setParentTodoIndexId(const QString &parentTodoIndexId)
{
    todoModel()->watchParent(parentTodoIndexId);
}

int SubTodoListView::rowsHeight() const
{
    const int width = viewport()->width() > 0 ? viewport()->width() : 400;
    int h = 0;
    for (int i = 0; i < todoModel()->rowCount(); ++i)
        h += todoDelegate()->exactHeight(todoModel()->index(i), width);
    return h;
}

// The width the list has now is not one it needs: reported as a hint or a least width, it
// would hold the page at that width when the window narrows, and the page's right side
// would be cut off.
QSize SubTodoListView::sizeHint() const
{
    return QSize(TodoListView::sizeHint().width(), rowsHeight());
}

QSize SubTodoListView::minimumSizeHint() const
{
    return QSize(0, rowsHeight());
}

void SubTodoListView::updateHeight()
{
    const int h = rowsHeight();
    if (h != m_lastHeight) {
        m_lastHeight = h;
        setFixedHeight(h);
        updateGeometry();
    }
    verticalScrollBar()->setValue(0);
}

void SubTodoListView::resizeEvent(QResizeEvent *event)
{
    TodoListView::resizeEvent(event);
    updateHeight();
}
