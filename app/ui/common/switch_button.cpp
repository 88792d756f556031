/*
 * Paints an on/off switch from isChecked(): a pill-shaped track with a round thumb at its left or
 * right end, both in the theme's toggle colour when on. Because nextCheckState is empty, the shown
 * state changes only through setChecked.
 */
#include "switch_button.h"

#include "focus_ring.h"
#include "ui/app/app_style.h"

#include <QKeyEvent>
#include <QPainter>

SwitchButton::SwitchButton(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(46, 28);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus); // the row that holds it takes the focus
}

void SwitchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &t = AppStyle::theme();
    QColor track = isChecked() ? t.toggleActive : t.textColor;
    track.setAlphaF(isChecked() ? 0.5 : 0.25);
    const QColor thumb = isChecked() ? t.toggleActive : QColor(0xFA, 0xFA, 0xFA);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    // The 38×14 track sits 4 px in from each side and is centred on y = 14, the same line as the
    // thumb's centre.
    p.drawRoundedRect(QRectF(4, 7, 38, 14), 7, 7);
    p.setBrush(thumb);
    if (!isChecked())
        p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    // The 10 px thumb reaches the track's ends: x 14 is 4 + 10 and x 32 is 42 − 10.
    p.drawEllipse(QPointF(isChecked() ? 32 : 14, 14), 10, 10);
    if (hasFocus())
        FocusRing::paint(p, QRectF(rect()), height() / 2.0);
}

void SwitchButton::keyPressEvent(QKeyEvent *event)
{
    if (!FocusRing::clickOnEnter(this, event))
        QAbstractButton::keyPressEvent(event);
}
