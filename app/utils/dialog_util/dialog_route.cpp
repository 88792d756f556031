/*
 * Implements DialogRoute, which draws a dimming barrier over its host and centres a painted panel
 * holding the caller's content, or docks it to the bottom as a sheet. open() finds the host and
 * builds the route. The constructor lays out the panel, installs event filters that re-run place()
 * on resizes and layout requests, and records the route in a process-wide list. close() settles a
 * promise and emits closed() before deleting the route later; if the route is destroyed without
 * close(), the destructor settles the promise with an invalid result. Key handling, focus cycling
 * and default and back button lookup all go through the same content tree.
 */
#include "dialog_route.h"

#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

namespace {
// Dynamic property names that setDefaultButton and setBackButton put on buttons; markedButton
// searches the content for them.
const char *const kDefaultMark = "dialogDefaultButton";
const char *const kBackMark = "dialogBackButton";
} // namespace

// The promise is held in a shared State so that result() can hand out its future from construction
// onwards; the constructor starts it and exactly one of close() or the destructor finishes it.
struct DialogRoute::State {
    QPromise<QVariant> promise;
};

namespace {

// Function-local static list of every route, in construction order. QPointer entries become null
// when a route is deleted, so readers must skip nulls.
QList<QPointer<DialogRoute>> &routes()
{
    static QList<QPointer<DialogRoute>> all;
    return all;
}

// Paints the panel's background as a rounded rectangle. The colour is Options::background, falling
// back to the theme's dialog background when that colour is invalid.
class Panel : public QWidget {
public:
    Panel(QWidget *parent, const DialogRoute::Options &o) : QWidget(parent), m_o(o)
    {
        setObjectName(QStringLiteral("DialogPanel"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor bg = m_o.background.isValid() ? m_o.background : AppStyle::theme().dialogBackground;
        QPainterPath path;
        const QRectF r = rect();
        path.addRoundedRect(r, m_o.radius, m_o.radius);
        // With roundBottom off, a plain rectangle covering the lower half is joined to the rounded
        // path. The two bottom corners come out square while the top stays rounded, which suits a
        // sheet docked to the window's bottom edge.
        if (!m_o.roundBottom) {
            QPainterPath bottom;
            bottom.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
            path = path.united(bottom);
        }
        p.fillPath(path, bg);
    }

private:
    DialogRoute::Options m_o;
};

} // namespace

// A route is only built through open(), which has already checked that a host exists.
DialogRoute::DialogRoute(QWidget *host, QWidget *content, const Options &options)
    : QWidget(host), m_options(options), m_content(content), m_state(std::make_shared<State>())
{
    setObjectName(QStringLiteral("DialogRoute"));
    m_state->promise.start();
    m_panel = new Panel(this, options);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (options.shadow) {
        auto *shadow = new QGraphicsDropShadowEffect(m_panel);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 8);
        shadow->setColor(QColor(0, 0, 0, 60));
        m_panel->setGraphicsEffect(shadow);
    }
    // Three filters: host resizes, and layout requests from the panel and content, all re-run
    // place(); see eventFilter.
    host->installEventFilter(this);
    m_panel->installEventFilter(this);
    content->installEventFilter(this);
    place();
    show();
    raise();
    routes().append(this);
    // Keys go to the dialog: Esc reaches keyPressEvent from any child that leaves it alone.
    setFocusPolicy(Qt::StrongFocus);
    // Taken before any setFocus call below, so it is the widget that had the focus before the
    // dialog and not one of the dialog's own.
    m_focusBefore = host->window()->focusWidget();
    // The content's focus proxy (its first field, its wheel) takes the focus where it has one.
    if (content->focusProxy())
        content->setFocus(Qt::OtherFocusReason);
    // If the content took no focus (no proxy, or the proxy refused it), the route takes it itself
    // so that Esc and Return still reach keyPressEvent.
    if (!isAncestorOf(window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

DialogRoute::~DialogRoute()
{
    // A route deleted without close(), for example with its host, still finishes its future, with
    // an invalid QVariant, so nothing waits on it forever.
    if (!m_closed) {
        m_closed = true;
        m_state->promise.addResult(QVariant());
        m_state->promise.finish();
    }
    routes().removeAll(this);
}

DialogRoute *DialogRoute::open(const QWidget *context, QWidget *content, const Options &options)
{
    // When no overlay host is found for context, the content is deleted here, because the caller
    // has passed ownership of it and nothing else would free it.
    QWidget *host = OverlayHost::get(context);
    if (!host) {
        delete content;
        return nullptr;
    }
    return new DialogRoute(host, content, options);
}

DialogRoute *DialogRoute::of(const QWidget *inside)
{
    // Walks up the parent chain from inside, so the nearest enclosing route wins when dialogs are
    // nested.
    for (const QWidget *w = inside; w; w = w->parentWidget())
        if (auto *route = qobject_cast<DialogRoute *>(const_cast<QWidget *>(w)))
            return route;
    return nullptr;
}

QList<DialogRoute *> DialogRoute::openRoutes()
{
    QList<DialogRoute *> open;
    for (const auto &r : routes())
        if (r && !r->m_closed)
            open.append(r);
    return open;
}

void DialogRoute::close(const QVariant &result)
{
    // m_closed is set before anything else, so a slot connected to closed() that calls close()
    // again returns at once.
    if (m_closed)
        return;
    m_closed = true;
    hide();
    m_state->promise.addResult(result);
    m_state->promise.finish();
    routes().removeAll(this);
    // Focus returns to the widget that had it before the dialog opened, but only if that widget
    // still exists and is visible.
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    emit closed(result);
    // Deletion is deferred, so a caller running inside the dialog, such as a button's clicked
    // slot, returns before its widgets go.
    deleteLater();
}

QFuture<QVariant> DialogRoute::result() const
{
    return m_state->promise.future();
}

// Worked example: an 800×600 host with default options gives avail 720×552 and maxH 552. A panel
// hinting 300 wide gives w = min(420, 720, 300) = 300. A height of 200 is clamped to between
// minHeight and 552. The panel then lands at (40+210, 24+176) = (250, 200). If minHeight exceeds
// maxH, maxH wins.
void DialogRoute::place()
{
    QWidget *host = parentWidget();
    setGeometry(host->rect());
    const QRect avail = m_options.bottomSheet
                            ? rect()
                            : rect().adjusted(m_options.insetX, m_options.insetY, -m_options.insetX, -m_options.insetY);
    int maxH = avail.height();
    if (m_options.maxHeight >= 0)
        maxH = std::min(maxH, m_options.maxHeight);
    const int hintW = m_options.expand ? m_options.maxWidth : std::max(0, m_panel->sizeHint().width());
    const int w = m_options.bottomSheet ? avail.width() : std::max(0, std::min({m_options.maxWidth, avail.width(), hintW}));
    int h = m_options.expand ? maxH
            : m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w) : m_panel->sizeHint().height();
    h = std::min(std::max(h, m_options.minHeight), std::max(0, maxH));
    if (m_options.bottomSheet)
        m_panel->setGeometry(avail.left(), avail.bottom() + 1 - h, w, h);
    else
        m_panel->setGeometry(avail.left() + (avail.width() - w) / 2, avail.top() + (avail.height() - h) / 2, w, h);
}

void DialogRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_options.barrierColor);
}

void DialogRoute::mousePressEvent(QMouseEvent *event)
{
    // Every press is accepted, so nothing under the barrier receives it. Presses that reach here
    // from the panel's own background are kept from closing by the geometry test.
    event->accept();
    if (!m_panel->geometry().contains(event->position().toPoint()) && m_options.barrierDismissible)
        close();
}

void DialogRoute::setDefaultButton(QAbstractButton *button, bool isDefault)
{
    if (button)
        button->setProperty(kDefaultMark, isDefault);
}

void DialogRoute::setBackButton(QAbstractButton *button)
{
    if (button)
        button->setProperty(kBackMark, true);
}

bool DialogRoute::isDestructiveText(const QString &text)
{
    // A plain substring test, so any text containing either word counts as destructive.
    return text.contains(QStringLiteral("删除")) || text.contains(QStringLiteral("注销"));
}

QAbstractButton *DialogRoute::markedButton(const char *mark) const
{
    QAbstractButton *found = nullptr;
    if (!m_content)
        return nullptr;
    // The loop keeps overwriting found, so of several shown and enabled marked buttons the last in
    // findChildren order is returned.
    for (QAbstractButton *b : m_content->findChildren<QAbstractButton *>())
        if (b->property(mark).toBool() && b->isEnabled() && b->isVisibleTo(const_cast<DialogRoute *>(this)))
            found = b;
    return found;
}

QAbstractButton *DialogRoute::defaultButton() const
{
    // A destructive dialog never has a default button, whatever is marked; its focused button can
    // still be pressed by key in keyPressEvent.
    if (m_options.destructive)
        return nullptr;
    QAbstractButton *b = markedButton(kDefaultMark);
    return b && !isDestructiveText(b->text()) ? b : nullptr;
}

QAbstractButton *DialogRoute::backButton() const
{
    return markedButton(kBackMark);
}

void DialogRoute::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Esc closes wherever a click outside would; elsewhere it is the back arrow's. Either
    // way the key stops here.
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (m_closed || event->isAutoRepeat())
            return;
        if (m_options.barrierDismissible)
            close();
        else if (QAbstractButton *back = backButton())
            back->click();
        return;
    }
    // Return and Enter reach the dialog when the focused widget left them alone: a button
    // (a plain button does nothing with them), a text field, a wheel, or the dialog itself.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // Held down, the key must not go on to press what the dialog leaves behind.
        if (m_closed || event->isAutoRepeat())
            return;
        // A focused, enabled button inside this dialog is clicked first, even in a destructive
        // dialog; only without one does the marked default button get the key.
        auto *focused = qobject_cast<QAbstractButton *>(window()->focusWidget());
        if (focused && isAncestorOf(focused) && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (QAbstractButton *b = defaultButton())
            b->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DialogRoute::focusNextPrevChild(bool next)
{
    QWidget *current = window()->focusWidget();
    // If focus lies outside the dialog, the walk starts from the route itself, so Tab enters the
    // dialog instead of moving through the widgets under it.
    if (!current || (current != this && !isAncestorOf(current)))
        current = this;
    QWidget *w = current;
    // The window's focus chain, kept to this dialog's controls, round and round.
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current)
            break;
        // Widgets with a focus proxy are skipped because the proxy itself appears in the chain;
        // hidden or disabled controls and those without Tab focus are passed over.
        if (w != this && isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Returning true even when nothing was found stops Qt from moving the focus out of the dialog.
    return true; // nothing else to reach: the focus stays
}

bool DialogRoute::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
        ((watched == m_panel || watched == m_content) && event->type() == QEvent::LayoutRequest))
        place();
    // The filter only observes; events always continue to their targets.
    return QWidget::eventFilter(watched, event);
}
