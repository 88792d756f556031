/*
 * Shows the day model as a list that is as high as all its rows. The height is measured from the
 * delegate's row heights one turn after each rebuild, resize or global setting change, and pinned
 * with a fixed height. A 16 ms timer repaints while the model reports fades and stops on the first
 * tick with none. The day follows the calendar's selected date. Enter, Space and Menu act on the
 * current task row.
 */
#include "schedule_day_widget.h"

#include "provider/global_setting_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/theme_wrapper.h"
#include "utils/my_time_util.h"
#include "utils/page_util.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>

ScheduleDayWidget::ScheduleDayWidget(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("ScheduleDayWidget"));
    m_model = new ScheduleDayModel(this);
    m_delegate = new ScheduleDayDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    // Rows differ in height, so each row is measured on its own.
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setResizeMode(QListView::Adjust);
    // Fixed vertically, because `updateHeight` sets the height itself.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    connect(m_delegate, &ScheduleDayDelegate::todoClicked, this, &ScheduleDayWidget::todoClicked);
    // A rebuild can add or remove rows, so the height is measured again.
    connect(m_model, &ScheduleDayModel::rowsRebuilt, this, [this] { scheduleHeight(); });
    // A global setting change lays out the rows again, repaints them and measures the height
    // again.
    connect(&ThemeWrapper::of<GlobalSettingProvider>(), &ChangeNotifier::changed, this, [this] {
        scheduleDelayedItemsLayout();
        viewport()->update();
        scheduleHeight();
    });

    // The interval is about one frame. A `fadeStarted` during a running fade restarts the timer,
    // and it stops on the first tick where nothing fades.
    m_fadeTick.setInterval(16);
    connect(&m_fadeTick, &QTimer::timeout, this, [this] {
        viewport()->update();
        if (!m_model->fading())
            m_fadeTick.stop();
    });
    connect(m_model, &ScheduleDayModel::fadeStarted, this, [this] { m_fadeTick.start(); });

    // Called before the connection, so the first day is set at construction.
    followSelectedDate();
    connect(&ThemeWrapper::of<ScheduleRunningProvider>(), &ChangeNotifier::changed, this,
            [this] { followSelectedDate(); });
}

void ScheduleDayWidget::followSelectedDate()
{
    const auto &running = ThemeWrapper::of<ScheduleRunningProvider>();
    const QDate day = MyTimeUtil::toDate(running.selectedYear, running.selectedMonth, running.selectedDay);
    // An invalid selected date leaves the model's day as it is.
    if (day.isValid())
        m_model->setDate(day);
}

void ScheduleDayWidget::setDate(const QDate &day)
{
    m_model->setDate(day);
}

QDate ScheduleDayWidget::date() const
{
    return m_model->date();
}

QStyleOptionViewItem ScheduleDayWidget::rowOption(int row) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(m_model->index(row));
    return option;
}

int ScheduleDayWidget::contentHeight() const
{
    // At least 1, so the delegate is never asked for rows at zero width before the view is shown.
    const int width = std::max(1, viewport()->width());
    int h = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        h += m_delegate->rowHeight(*m_model, row, width);
    return h;
}

QSize ScheduleDayWidget::sizeHint() const
{
    // Before the first measurement `m_lastHeight` is -1, which gives 0.
    return QSize(QListView::sizeHint().width(), std::max(0, m_lastHeight));
}

void ScheduleDayWidget::scheduleHeight()
{
    // Repeated requests within one turn lead to a single measurement.
    if (m_heightQueued)
        return;
    m_heightQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_heightQueued = false;
        updateHeight();
    });
}

void ScheduleDayWidget::updateHeight()
{
    const int h = contentHeight();
    // An unchanged height leaves the geometry alone and sends no signal.
    if (h == m_lastHeight)
        return;
    m_lastHeight = h;
    // Pins both the minimum and maximum height, so layouts give exactly the rows' height.
    setFixedHeight(h);
    updateGeometry();
    emit contentHeightChanged(h);
}

void ScheduleDayWidget::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Row heights depend on the width, so a resize measures them again.
    scheduleHeight();
}

void ScheduleDayWidget::wheelEvent(QWheelEvent *event)
{
    // The page scrolls.
    event->ignore();
}

void ScheduleDayWidget::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    // Keys act only on a task row that is staying. All other rows get the list's default handling.
    if (current.isValid() && current.row() < m_model->rowCount() && m_model->entry(current.row()).isTask()
        && !m_model->entry(current.row()).isLeaving()) {
        // A copy, so it stays valid even if the model rebuilds during the call.
        const ScheduleDayModel::Entry entry = m_model->entry(current.row());
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const QString key = entry.item->todo.todoIndexId;
            PageUtil::startTodoDetailPageWithId(key);
            emit todoClicked(key);
            event->accept();
            return;
        }
        case Qt::Key_Space:
            ScheduleDayDelegate::toggleComplete(entry);
            event->accept();
            return;
        case Qt::Key_Menu:
            ScheduleDayDelegate::openMenu(this, entry, visualRect(current).bottomLeft());
            event->accept();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void ScheduleDayWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Only task rows open a menu. On other rows the event is ignored so it can pass on.
    if (!index.isValid() || !m_model->entry(index.row()).isTask()) {
        event->ignore();
        return;
    }
    ScheduleDayDelegate::openMenu(this, m_model->entry(index.row()), event->pos());
    event->accept();
}
