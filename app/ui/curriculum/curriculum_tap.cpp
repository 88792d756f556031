/*
 * Implements the focusable, clickable piece: a left-button release inside it, or an unmodified
 * Space, Return or Enter, calls tap(). Focus changes repaint it, so the ring drawn in paintEvent
 * appears or disappears.
 */
#include "curriculum_tap.h"

#include "ui/app/app_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

CurriculumTap::CurriculumTap(QWidget *parent) : QWidget(parent)
{
    // StrongFocus lets both Tab and a click give it the focus.
    setFocusPolicy(Qt::StrongFocus);
}

QColor CurriculumTap::ringColor()
{
    const auto &t = AppStyle::theme();
    // Falls back to the primary colour when the theme's secondary colour is not valid.
    return t.secondary.isValid() ? t.secondary : t.primary;
}

void CurriculumTap::paintFocusRing(QPainter &p, const QRectF &r, const QColor &color, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    // Inset by one pixel so the 2-pixel pen lies inside r rather than half outside it.
    const QRectF ring = r.adjusted(1, 1, -1, -1);
    if (radius > 0)
        p.drawRoundedRect(ring, radius, radius);
    else
        p.drawRect(ring);
    p.restore();
}

void CurriculumTap::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    paintFocusRing(p, rect(), ringColor());
}

void CurriculumTap::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the widget, after dragging off it, does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

void CurriculumTap::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && focusPolicy() != Qt::NoFocus) {
        e->accept();
        // An auto-repeated key is accepted but does not tap again.
        if (!e->isAutoRepeat())
            tap();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CurriculumTap::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void CurriculumTap::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}
