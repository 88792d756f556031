/*
 * Draws one tile of the onboarding theme grid and turns a tap or key press on it into a theme
 * choice. paintEvent looks its theme up by index in ThemeStateProvider on every paint. It builds
 * the miniature from a primary-coloured band over a card-coloured lower part and writes the name
 * below it in the colours of the theme now in force. A tap counts only when both mouse press and
 * release land inside the miniature; tap then switches the theme before it finishes page 4.
 */
#include "theme_example_widget.h"

#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/focus_ring.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 8;
constexpr int kNameHeight = 28;
constexpr double kRadius = 8;

// "At N % opacity": an alpha of N %, whatever the colour's own.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// A rectangle with only its top (or only its bottom) corners rounded.
QPainterPath halfRounded(const QRectF &r, bool top)
{
    QPainterPath path;
    // d is the diameter of a corner arc. Each arcTo sweeps 90 degrees clockwise (a negative span)
    // inside a d × d box, so the straight edges stop kRadius short of every rounded corner.
    const double d = 2 * kRadius;
    if (top) {
        path.moveTo(r.bottomLeft());
        path.lineTo(r.left(), r.top() + kRadius);
        path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
        path.lineTo(r.right() - kRadius, r.top());
        path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
        path.lineTo(r.bottomRight());
    } else {
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - kRadius);
        path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
        path.lineTo(r.left() + kRadius, r.bottom());
        path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    }
    path.closeSubpath();
    return path;
}

} // namespace

ThemeExampleWidget::ThemeExampleWidget(int index, QWidget *parent) : QWidget(parent), m_index(index)
{
    setObjectName(QStringLiteral("ThemeExample%1").arg(index));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QRect ThemeExampleWidget::miniatureRect() const
{
    // Example: a 160 × 200 tile gives a miniature of 144 × 156 at (8, 8). Its bottom is 163, so
    // nameRect runs from 164 to the tile's bottom, 36 pixels, which is kNameHeight plus the lower
    // padding.
    return QRect(kPadding, kPadding, std::max(0, width() - 2 * kPadding),
                 std::max(0, height() - 2 * kPadding - kNameHeight));
}

QRect ThemeExampleWidget::bandRect() const
{
    const QRect m = miniatureRect();
    // The band is 30 % of the miniature but never under 24 pixels: a 156-pixel miniature gives 46.
    return QRect(m.left(), m.top(), m.width(), std::max(24, m.height() * 3 / 10));
}

QRect ThemeExampleWidget::nameRect() const
{
    const QRect m = miniatureRect();
    return QRect(0, m.bottom() + 1, width(), height() - m.bottom() - 1);
}

void ThemeExampleWidget::paintEvent(QPaintEvent *)
{
    const auto &themes = ThemeWrapper::of<ThemeStateProvider>();
    // An index outside the list paints nothing at all, leaving the tile blank but still clickable.
    if (m_index < 0 || m_index >= themes.themeList.size())
        return;
    const ThemeEntity &entity = themes.themeList[m_index];
    const ThemeData &t = entity.themeData;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    const QRect band = bandRect();
    const QRect mini = miniatureRect();
    // Its height is mini.bottom minus band.bottom, so the band and this part cover the miniature
    // exactly, without overlap or seam.
    const QRect lower(mini.left(), band.bottom() + 1, mini.width(), mini.bottom() - band.bottom());

    p.setBrush(t.primary);
    p.drawPath(halfRounded(band, true));
    p.setBrush(t.cardColor);
    p.drawPath(halfRounded(lower, false));

    // The title bar of the miniature.
    const int barWidth = std::min(64, std::max(0, band.width() - 24));
    p.setBrush(withAlpha(Qt::white, 0.7));
    p.drawRect(QRect(band.left() + 12, band.top() + (band.height() - 12) / 2, barWidth, 12));

    // Four lines of text.
    p.setBrush(withAlpha(t.bodyTextColor, 0.1));
    const int lineWidth = std::min(40, std::max(0, lower.width() - 24));
    int y = lower.top() + 12;
    // The loop stops as soon as the next 8-pixel line would pass the bottom, so a short tile draws
    // fewer than four lines.
    for (int i = 0; i < 4 && y + 8 <= lower.bottom(); ++i, y += 16)
        p.drawRect(QRect(lower.left() + 12, y, lineWidth, 8));

    if (hasFocus()) {
        // The keyboard focus: a ring around the miniature in the theme in force.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(AppStyle::theme().secondary, 2));
        // The ring sits 3 pixels outside the miniature, and its radius grows by the same 3, so it
        // runs parallel to the rounded corners.
        p.drawRoundedRect(QRectF(mini).adjusted(-3, -3, 3, 3), kRadius + 3, kRadius + 3);
        p.setPen(Qt::NoPen);
    }

    // The name, in the theme in force.
    p.setPen(withAlpha(AppStyle::theme().bodyTextColor, 0.8));
    p.setFont(AppStyle::font(13));
    p.drawText(nameRect(), Qt::AlignCenter | Qt::TextSingleLine, entity.name);
}

void ThemeExampleWidget::mousePressEvent(QMouseEvent *event)
{
    // A press outside the miniature, on the name for instance, is not armed, so a release on the
    // miniature after it chooses nothing.
    m_pressed = event->button() == Qt::LeftButton && miniatureRect().contains(event->position().toPoint());
    event->accept();
}

void ThemeExampleWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton &&
                        miniatureRect().contains(event->position().toPoint());
    // The flag is cleared on every release, so a later release without a new press can never tap.
    m_pressed = false;
    event->accept();
    if (tapped)
        tap();
}

void ThemeExampleWidget::keyPressEvent(QKeyEvent *event)
{
    // A key held down from the page before chooses nothing.
    if (!FocusRing::tapOnPressKey(event, [this] { tap(); }))
        QWidget::keyPressEvent(event);
}

void ThemeExampleWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A repaint on gaining and on losing the focus is what shows and hides the ring painted in
    // paintEvent.
    update();
}

void ThemeExampleWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ThemeExampleWidget::tap()
{
    // The theme first, so the next screen is already drawn in it.
    ThemeWrapper::of<ThemeStateProvider>().changeThemeData(m_index);
    ThemeWrapper::of<WelcomeProvider>().page4Finish();
}
