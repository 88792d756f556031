/*
 * Runs a pull-to-refresh gesture on a desktop by turning wheel and touchpad deltas into a pulled
 * distance, moving through the modes Inactive, Drag, Armed, Refresh, Refreshed and Done. Wheel
 * events reach handleWheel either directly or through the filter on watched scroll areas. It calls
 * dragBy and release, and release or F5 calls startRefresh. Every mode change goes through
 * setState, which lays out the header and content again, tells the header and emits stateChanged.
 * Settings are read from the current header on each use, so a new header's extent and trigger
 * distance apply at once.
 */
#include "pull_to_refresh.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

double PullToRefreshHeader::heightFor(const PullState &state) const
{
    // The header is at least its refresh extent tall: with offset 30 and extent 60 it is 60 high
    // and placed at y = -30, so only its bottom 30 pixels show.
    return std::max(state.offset, state.extent);
}

PullToRefresh::PullToRefresh(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    m_wheelRelease.setSingleShot(true);
    m_wheelRelease.setInterval(kWheelReleaseMs);
    connect(&m_wheelRelease, &QTimer::timeout, this, &PullToRefresh::release);
    m_completion.setSingleShot(true);
    // Done is set before Inactive so the header is told of both; the pair runs once the completion
    // time after finishRefresh has passed.
    connect(&m_completion, &QTimer::timeout, this, [this] {
        setState(PullState::Done, settings().extent);
        setState(PullState::Inactive, 0);
    });
}

PullToRefreshHeader::Settings PullToRefresh::settings() const
{
    return m_header ? m_header->settings() : PullToRefreshHeader::Settings{};
}

void PullToRefresh::setHeader(PullToRefreshHeader *header)
{
    // The previous header is deleted, not handed back. m_header is a QPointer, so a header deleted
    // elsewhere reads as null.
    delete m_header;
    m_header = header;
    if (header) {
        header->setParent(this);
        header->onPullState(m_state);
        header->raise();
    }
    layoutChildren();
}

void PullToRefresh::setContent(QWidget *content)
{
    delete m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
        // The content has just become the topmost child, so the header is raised again to stay
        // drawn above it.
        if (m_header)
            m_header->raise();
    }
    layoutChildren();
}

void PullToRefresh::watchScrollArea(QAbstractScrollArea *area)
{
    if (!area)
        return;
    m_areas.append(area);
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

void PullToRefresh::dragBy(double pixels)
{
    const PullState::Mode mode = m_state.mode;
    if (mode == PullState::Refresh || mode == PullState::Refreshed || mode == PullState::Done)
        return;
    // With the default trigger distance of 70, one wheel notch (40) gives Drag and a second (80)
    // gives Armed. Pushing back to 0 or below closes the pull.
    const double offset = std::max(0.0, m_state.offset + pixels);
    if (offset <= 0) {
        m_wheelRelease.stop();
        setState(PullState::Inactive, 0);
        return;
    }
    setState(offset >= settings().triggerDistance ? PullState::Armed : PullState::Drag, offset);
}

void PullToRefresh::release()
{
    m_wheelRelease.stop();
    if (m_state.mode == PullState::Armed)
        startRefresh();
    else if (m_state.mode == PullState::Drag)
        setState(PullState::Inactive, 0);
}

void PullToRefresh::startRefresh()
{
    const PullState::Mode mode = m_state.mode;
    if (mode == PullState::Refresh || mode == PullState::Refreshed || mode == PullState::Done)
        return;
    m_wheelRelease.stop();
    setState(PullState::Refresh, settings().extent);
    // Each refresh gets a new generation, so a done callback does nothing if it belongs to an
    // earlier refresh, comes after this widget is gone, or comes after the mode has left Refresh.
    const int generation = ++m_refreshGeneration;
    QPointer<PullToRefresh> self(this);
    auto done = [self, generation] {
        if (self && self->m_refreshGeneration == generation && self->m_state.mode == PullState::Refresh)
            self->finishRefresh();
    };
    if (m_onRefresh)
        m_onRefresh(done);
    else
        done();
}

void PullToRefresh::finishRefresh()
{
    setState(PullState::Refreshed, settings().extent);
    m_completion.start(settings().completionMs);
}

void PullToRefresh::setState(PullState::Mode mode, double offset)
{
    PullState next{mode, offset, settings().extent};
    // Unchanged states are dropped, so the header and stateChanged see each change once.
    if (next == m_state)
        return;
    m_state = next;
    layoutChildren();
    if (m_header)
        m_header->onPullState(m_state);
    emit stateChanged(m_state);
}

void PullToRefresh::layoutChildren()
{
    const auto s = settings();
    const int offset = qRound(m_state.offset);
    if (m_content)
        m_content->setGeometry(0, s.floating ? 0 : offset, width(), height());
    if (m_header) {
        const int h = qRound(m_header->heightFor(m_state));
        m_header->setGeometry(0, offset - h, width(), h);
        m_header->setVisible(offset > 0);
    }
}

void PullToRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

bool PullToRefresh::handleWheel(QWheelEvent *event, bool atTop)
{
    if (event->phase() == Qt::ScrollEnd) {
        // The fingers left the touchpad: let go.
        if (m_state.offset > 0 && (m_state.mode == PullState::Drag || m_state.mode == PullState::Armed)) {
            release();
            return true;
        }
        return false;
    }
    // While a refresh shows, the content scrolls as usual.
    if (m_state.mode == PullState::Refresh || m_state.mode == PullState::Refreshed || m_state.mode == PullState::Done)
        return false;
    const bool open = m_state.mode != PullState::Inactive;
    // While a pull is open, momentum events are swallowed so the content does not scroll under it;
    // while closed they pass through.
    if (event->phase() == Qt::ScrollMomentum)
        return open; // the glide after the fingers left never pulls
    double dy = event->pixelDelta().y();
    if (event->pixelDelta().isNull())
        dy = event->angleDelta().y() / 120.0 * kNotchPull;
    if (dy == 0)
        return open;
    // A pull opens only at the top and only on a positive delta. Once it is open, negative deltas
    // push it back towards 0.
    if (!open && !(atTop && dy > 0))
        return false;
    dragBy(dy);
    // A wheel has no end of gesture: a pause lets go.
    if (event->phase() == Qt::NoScrollPhase && m_state.mode != PullState::Inactive)
        m_wheelRelease.start();
    return true;
}

void PullToRefresh::wheelEvent(QWheelEvent *event)
{
    // Wheel events that reach the container itself count as being at the top.
    if (handleWheel(event, true))
        event->accept();
    else
        event->ignore();
}

void PullToRefresh::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        startRefresh();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Only wheel turns and keys of live areas matter. A watched area also sends events while
    // it is destroyed, when it is no QAbstractScrollArea any more: its pointer is not even
    // converted then.
    if (event->type() != QEvent::Wheel && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    for (const auto &area : std::as_const(m_areas)) {
        if (!area)
            continue;
        // Wheel events are taken from the viewport, where the scroll area receives them; F5 is
        // taken from the area itself.
        if (event->type() == QEvent::Wheel && watched == area->viewport()) {
            const QScrollBar *bar = area->verticalScrollBar();
            const bool atTop = !bar || bar->value() <= bar->minimum();
            if (handleWheel(static_cast<QWheelEvent *>(event), atTop))
                return true;
        } else if (event->type() == QEvent::KeyPress && watched == area) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
                startRefresh();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
