/*
 * Shows a list view whose row 0 is a header (the selected tag, list or inbox plus a "清除" action)
 * and whose later rows are the tasks of a live database query, or one empty-state row when there
 * are none. The Model reports the rows and their text, and the Delegate sizes and paints them,
 * both reading the sheet's m_todos and its geometry and colour helpers. watch() replaces the query
 * whenever the database or the setting provider changes, and each delivered list goes through
 * setTodos, which resets the model and keeps the scroll position. A click or Enter on a task, or a
 * click on "清除", goes to choose(), which acts once: it closes the dialog route, then hands the
 * task or nullopt to the callback.
 */
#include "todo_select_sheet.h"

#include "dialog_route.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_setting_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/empty_widget.h"
#include "ui/common/svg_icon.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Pixel heights of the header, a task row and the empty-state row, and the horizontal inset of
// header text, icons and titles.
constexpr int HeaderHeight = 50;
constexpr int RowHeight = 48;
constexpr int EmptyHeight = 260;
constexpr int SidePad = 16;

// One static handler shared by every sheet; it stays empty until setHeaderTapHandler is called.
std::function<void(QWidget *)> &headerTap()
{
    static std::function<void(QWidget *)> handler;
    return handler;
}

// Theme colours may be unset; an invalid colour falls back to the given ARGB value.
QColor themed(const QColor &c, QRgb fallback)
{
    return c.isValid() ? c : QColor::fromRgba(fallback);
}

// Painting and clearRect both measure this text, so the drawn label and its hit area match.
QString clearText()
{
    return QStringLiteral("清除");
}

} // namespace

class TodoSelectSheet::Model : public QAbstractListModel {
public:
    explicit Model(TodoSelectSheet *sheet) : QAbstractListModel(sheet), m_sheet(sheet) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // One header row plus the tasks, but never fewer than one row below the header, so row 1
        // is there for the empty state: 0 tasks give 2 rows, 5 tasks give 6.
        return parent.isValid() ? 0 : 1 + std::max<int>(1, int(m_sheet->m_todos.size()));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        if (index.row() == 0)
            return m_sheet->headerTitle();
        // Row 1 maps to m_todos[0]; with no task, row 1 yields an empty QVariant.
        const int i = index.row() - 1;
        return i < m_sheet->m_todos.size() ? QVariant(m_sheet->m_todos.at(i).title) : QVariant();
    }
    void reset(const std::function<void()> &change)
    {
        // The sheet holds a few dozen rows: a reset is the plain way here.
        beginResetModel();
        // m_todos changes only between begin and end, so the view never reads counts from a
        // half-changed list.
        change();
        endResetModel();
    }

private:
    TodoSelectSheet *m_sheet;
};

class TodoSelectSheet::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TodoSelectSheet *sheet) : QStyledItemDelegate(sheet), m_sheet(sheet) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.row() == 0)
            return QSize(option.rect.width(), HeaderHeight);
        // With no task, the only non-header row is the empty-state row and gets its taller height.
        if (m_sheet->m_todos.isEmpty())
            return QSize(option.rect.width(), EmptyHeight);
        return QSize(option.rect.width(), RowHeight);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeData &theme = AppStyle::theme();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // Icons are rasterised at the device's pixel ratio; without a device, 1.0 is used.
        const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        if (index.row() == 0) {
            const QColor secondary = themed(theme.secondary, 0xFF757575);
            const QFont title = AppStyle::font(16, true);
            p->setFont(title);
            p->setPen(secondary);
            const QFont clear = AppStyle::font(14);
            const int clearWidth = QFontMetrics(clear).horizontalAdvance(clearText()) + 2 * SidePad;
            // The title gets what remains after the 清除 area, the left pad and 24 pixels for the
            // 20-pixel arrow drawn after it; e.g. a 360-wide row with a 28-wide clear text gives
            // clearWidth 60 and maxTitle 360-60-16-24 = 260.
            const int maxTitle = r.width() - clearWidth - SidePad - 24;
            const QString text = QFontMetrics(title).elidedText(m_sheet->headerTitle(), Qt::ElideRight, maxTitle);
            // The rect is only as wide as the elided text, so the arrow sits right after the
            // title.
            const QRect tr(r.left() + SidePad, r.top(), QFontMetrics(title).horizontalAdvance(text), r.height());
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            p->drawPixmap(tr.right() + 2, r.top() + (r.height() - 20) / 2,
                          SvgIcon::material(QStringLiteral("arrow_drop_down"), secondary, 20, dpr));
            p->setFont(clear);
            p->setPen(themed(theme.bodyTextColor, 0xFF333333));
            p->drawText(m_sheet->clearRect(), Qt::AlignCenter | Qt::TextSingleLine, clearText());
        } else if (!m_sheet->m_todos.isEmpty()) {
            const auto [iconColor, textColor] = m_sheet->rowColors(index.row() - 1);
            p->drawPixmap(r.left() + SidePad, r.top() + (r.height() - 20) / 2,
                          SvgIcon::material(QStringLiteral("timer_outlined"), iconColor, 20, dpr));
            const QFont f = AppStyle::font(14);
            p->setFont(f);
            p->setPen(textColor);
            // The title starts after the side pad, the 20-pixel icon and a 12-pixel gap.
            const QRect tr = r.adjusted(SidePad + 20 + 12, 0, -SidePad, 0);
            QString title = m_sheet->m_todos.at(index.row() - 1).title;
            // Newlines become spaces so a multi-line title stays on one elided line.
            title.replace(QLatin1Char('\n'), QLatin1Char(' '));
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        QFontMetrics(f).elidedText(title, Qt::ElideRight, tr.width()));
        }
        p->restore();
    }

private:
    TodoSelectSheet *m_sheet;
};

TodoSelectSheet::TodoSelectSheet(Callback callback, QWidget *parent) : QListView(parent), m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("TodoSelectSheet"));
    m_model = new Model(this);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Selection and editing are off; choices are made in mouseReleaseEvent and keyPressEvent.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumWidth(300);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    // The content follows the selection of the task list and the important-first option.
    connect(&DatabaseProvider::current(), &ChangeNotifier::changed, this, [this] { watch(); });
    connect(&ThemeWrapper::of<TodoSettingProvider>(), &ChangeNotifier::changed, this, [this] { watch(); });
    // Starts the query, then installs the header and the empty-state row at once.
    watch();
    setTodos({});
}

TodoSelectSheet::~TodoSelectSheet() = default;

void TodoSelectSheet::setHeaderTapHandler(std::function<void(QWidget *)> handler)
{
    // Replaces the handler for every sheet, including ones already open.
    headerTap() = std::move(handler);
}

QString TodoSelectSheet::headerTitle() const
{
    const DatabaseProvider &database = DatabaseProvider::current();
    if (database.selectedTag)
        return database.selectedTag->title;
    if (database.selectedCategory)
        return database.selectedCategory->title;
    return S::of(this).inbox();
}

void TodoSelectSheet::watch()
{
    // The important-first setting is read at each call, which is why a setting change reruns
    // watch().
    const bool top = ThemeWrapper::of<TodoSettingProvider>().spSettingTodoImportantTop;
    // By date and time whatever "todo_order_type" says; open tasks only.
    m_stream = DatabaseProvider::current().watchTodos(1, top, false);
    m_stream->listen(this, [this](const QList<TodoWithCategory> &items) { setTodos(items); });
    // Repaints now because the header title may have changed with the selection before any list
    // arrives.
    viewport()->update();
}

void TodoSelectSheet::setTodos(const QList<TodoWithCategory> &items)
{
    // The reset may move the view, so the position is saved first and restored at the end.
    const int scroll = verticalScrollBar()->value();
    m_model->reset([&] {
        m_todos.clear();
        for (const auto &i : items)
            m_todos.append(i.todo);
    });
    // The empty widget is made anew after every reset that leaves no task and placed on row 1, the
    // row the model keeps for it.
    if (m_todos.isEmpty()) {
        auto *empty = new EmptyWidget(QStringLiteral("该分类下暂无待办事件"), true);
        empty->setObjectName(QStringLiteral("TodoSelectEmpty"));
        setIndexWidget(m_model->index(1), empty);
        m_empty = empty;
    }
    verticalScrollBar()->setValue(scroll);
}

QRect TodoSelectSheet::clearRect() const
{
    // The clear area is right-aligned in the header, as wide as the text plus a side pad on each
    // side; a 360-wide header at x 0 with a 28-wide text gives w 60 and x 300.
    const QRect header = visualRect(m_model->index(0));
    const int w = QFontMetrics(AppStyle::font(14)).horizontalAdvance(clearText()) + 2 * SidePad;
    return QRect(header.right() + 1 - w, header.top(), w, header.height());
}

QRect TodoSelectSheet::headerTitleRect() const
{
    const QRect header = visualRect(m_model->index(0));
    // The whole header left of the clear area counts as the title's tap area, not just the painted
    // text.
    return QRect(header.left(), header.top(), clearRect().left() - header.left(), header.height());
}

QRect TodoSelectSheet::rowRect(int todoRow) const
{
    // Task rows are shifted by one for the header.
    return visualRect(m_model->index(todoRow + 1));
}

QPair<QColor, QColor> TodoSelectSheet::rowColors(int todoRow) const
{
    const ThemeData &theme = AppStyle::theme();
    const std::optional<Todo> &selected = DatabaseProvider::current().selectedTodo;
    if (selected && todoRow < m_todos.size() && selected->todoIndexId == m_todos.at(todoRow).todoIndexId) {
        const QColor c = themed(theme.secondary, 0xFF757575);
        return {c, c};
    }
    QColor icon = themed(theme.bodyTextColor, 0xFF333333);
    QColor text = icon;
    // Other rows use the body text colour, the icon at 30% and the title at 60% opacity.
    icon.setAlphaF(0.3);
    text.setAlphaF(0.6);
    return {icon, text};
}

void TodoSelectSheet::choose(const std::optional<Todo> &todo)
{
    // m_chosen makes the choice one-shot, so a second click or key press while the dialog closes
    // does nothing.
    if (m_chosen)
        return;
    m_chosen = true;
    // Close first, then call back.
    Callback callback = m_callback;
    if (DialogRoute *route = DialogRoute::of(this))
        route->close();
    if (callback)
        callback(todo);
}

void TodoSelectSheet::mouseReleaseEvent(QMouseEvent *event)
{
    // Non-left buttons get the default handling.
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A click below the last row hits no index and is ignored.
    if (!index.isValid())
        return;
    if (index.row() == 0) {
        // In the header, 清除 chooses no task, the title area calls the shared handler if one is
        // set, and the rest does nothing.
        if (clearRect().contains(pos))
            choose(std::nullopt);
        else if (headerTitleRect().contains(pos) && headerTap())
            headerTap()(this);
        return;
    }
    const int i = index.row() - 1;
    // The bound check skips row 1 when it is the empty state.
    if (i < m_todos.size())
        choose(m_todos.at(i));
}

void TodoSelectSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter chooses the current task; the header (i = -1) and the empty row fall through to
        // the default handling.
        const int i = currentIndex().row() - 1;
        if (i >= 0 && i < m_todos.size()) {
            choose(m_todos.at(i));
            return;
        }
    }
    QListView::keyPressEvent(event);
}
