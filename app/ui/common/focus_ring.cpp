/*
 * Draws a keyboard focus ring for controls that paint themselves, and decides which keys press
 * them or open their menus. paint is the one drawing routine. attach builds a child overlay that
 * calls paint while its target holds focus, keeping in step through an event filter on the target.
 * The key helpers count a key only when it is bare or carries just the keypad flag, except
 * Shift+F10. The tap and click helpers accept a press key and act once per physical press,
 * ignoring auto-repeats.
 */
#include "focus_ring.h"

#include "ui/app/app_style.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

class RingOverlay : public QWidget {
public:
    RingOverlay(QWidget *target, qreal radius, const QColor &color)
        : QWidget(target), m_target(target), m_radius(radius), m_color(color)
    {
        setObjectName(QStringLiteral("FocusRing"));
        // The overlay lies above the target's children, so mouse events must pass through it to
        // them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Watching the target keeps the overlay's geometry and visibility current without the
        // target having to call it.
        target->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_target) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            // A newly added child can stack above the overlay; follow raises the overlay again.
            case QEvent::ChildAdded:
                follow();
                break;
            default:
                break;
            }
        }
        // Events are only observed here; they still reach the target.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        FocusRing::paint(p, QRectF(rect()), m_radius, m_color);
    }

private:
    void follow()
    {
        setGeometry(m_target->rect());
        setVisible(m_target->hasFocus());
        raise();
    }

    QWidget *m_target;
    qreal m_radius;
    QColor m_color;
};

} // namespace

namespace FocusRing {

QColor color(const QColor &color)
{
    if (color.isValid())
        return color;
    const ThemeData &t = AppStyle::theme();
    // When the theme has no valid secondary colour, a fixed colour is used.
    return t.secondary.isValid() ? t.secondary : QColor(0x21, 0x96, 0xF3);
}

void paint(QPainter &p, const QRectF &rect, qreal radius, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(c), 2));
    p.setBrush(Qt::NoBrush);
    // The 2-wide pen is centred on the path, so insetting by 1 keeps the whole stroke inside rect.
    p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

QWidget *attach(QWidget *target, qreal radius, const QColor &c)
{
    return new RingOverlay(target, radius, c);
}

bool isPressKey(const QKeyEvent *event)
{
    // Any modifier other than the keypad flag rules the key out, so Ctrl+Return or Shift+Space are
    // left to other handlers.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return true;
    default:
        return false;
    }
}

bool isMenuKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Menu && !(event->modifiers() & ~Qt::KeypadModifier))
           || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
}

bool tapOnPressKey(QKeyEvent *event, const std::function<void()> &tap)
{
    if (!isPressKey(event))
        return false;
    event->accept();
    // A held key presses once, as a held Space does on a button.
    if (tap && !event->isAutoRepeat())
        tap();
    return true;
}

bool clickOnEnter(QAbstractButton *button, QKeyEvent *event)
{
    // Space is declined so that the button's own Space handling is the one that runs.
    if (!isPressKey(event) || event->key() == Qt::Key_Space)
        return false;
    event->accept();
    // Repeats are accepted but ignored, so a held Return clicks once.
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

} // namespace FocusRing
