/*
 * Draws the board's two buttons by hand on QAbstractButton. Each constructor binds the click
 * action to clicked and takes strong focus, so the keyboard can reach the button. sizeHint
 * measures the title in the same font that paintEvent draws it in. paintEvent adds a ring inset
 * inside the box while the button has focus.
 */
#include "velk_buttons.h"

#include "ui/app/app_style.h"

#include <QPainter>

namespace {

QColor themed(const QColor &c, QRgb fallback)
{
    return c.isValid() ? c : QColor::fromRgba(fallback);
}

} // namespace

SmallButton::SmallButton(const QString &title, std::function<void()> action, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // An empty action is allowed; a click then does nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize SmallButton::sizeHint() const
{
    const QFontMetrics fm(AppStyle::font(11));
    // A title 40 wide gives a hint 56 wide: 8 of room on each side, plus 4 above and 4 below the
    // text height.
    return QSize(fm.horizontalAdvance(text()) + 16, fm.height() + 8);
}

void SmallButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = themed(AppStyle::theme().iconColor, 0xFF757575);
    border.setAlphaF(0.25);
    p.setPen(QPen(border, 0.6));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset keeps the thin border inside the widget rather than half clipped at its
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setFont(AppStyle::font(11));
    p.setPen(themed(AppStyle::theme().bodyTextColor, 0xFF333333));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        // The focus ring uses the primary colour at 50 %, inset by 1 so it sits just inside the
        // border.
        QColor c = themed(AppStyle::theme().primary, 0xFF2196F3);
        c.setAlphaF(0.5);
        p.setPen(QPen(c, 1));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

BigButton::BigButton(const QString &title, const QColor &color, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize BigButton::sizeHint() const
{
    const QFontMetrics fm(AppStyle::font(12));
    return QSize(fm.horizontalAdvance(text()) + 24, fm.height() + 20);
}

void BigButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // While pressed, the fill is drawn darker by factor 115.
    p.setBrush(isDown() ? m_color.darker(115) : m_color);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(AppStyle::font(12));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        // The focus ring is translucent white (alpha 160), inset by 1.5 with a smaller radius so
        // it follows the box's corners.
        p.setPen(QPen(QColor(255, 255, 255, 160), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    }
}
