#pragma once
#include <QColor>
#include <QRectF>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QWidget;

// The keyboard focus of controls that paint themselves: a ring 2 wide drawn inside a
// rectangle, and the keys that work such a control.
namespace FocusRing {

// The ring's colour: `color` when given, else the theme's secondary colour.
QColor color(const QColor &color = QColor());
// Draws the ring inside `rect`.
void paint(QPainter &p, const QRectF &rect, qreal radius, const QColor &color = QColor());
// A child over the whole of `target` that draws the ring while `target` has the keyboard
// focus; it takes no clicks. For controls whose children cover their own painting.
QWidget *attach(QWidget *target, qreal radius = 4, const QColor &color = QColor());

// Space, Return, Enter and Select: the keys that press a control.
bool isPressKey(const QKeyEvent *event);
// The menu key and Shift+F10: the keys that open a control's menu.
bool isMenuKey(const QKeyEvent *event);
// For a control that acts on a tap: when `event` is a press key, takes it and calls `tap`
// (when set); a key held down calls it once, its repeats are taken and do nothing. Returns
// whether the key was taken.
bool tapOnPressKey(QKeyEvent *event, const std::function<void()> &tap);
// For a button: Space presses it already; Return, Enter and Select click it too (once while
// held). Returns whether the key was taken.
bool clickOnEnter(QAbstractButton *button, QKeyEvent *event);

} // namespace FocusRing
