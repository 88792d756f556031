/*
 * Paints the chosen picture centred on the card colour, scaled to fit inside the widget less 32 on
 * every side; the picture is reloaded whenever the theme changes.
 */
#include "left_login_page.h"

#include "ui/app/app_style.h"

#include <QPainter>

LeftLoginPage::LeftLoginPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LeftLoginPage"));
    // AppStyle::follow re-runs this on each theme change, so switching between dark and light
    // swaps the picture and repaints.
    AppStyle::follow(this, [this] {
        m_picture = QPixmap(QStringLiteral(":/") + picturePath(AppStyle::theme().dark));
        update();
    });
}

QString LeftLoginPage::picturePath(bool dark)
{
    return dark ? QStringLiteral("assets/icons/ic_publicize5.webp") : QStringLiteral("assets/icons/ic_publicize4.webp");
}

void LeftLoginPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppStyle::theme().cardColor);
    if (m_picture.isNull())
        return;
    const QRect room = rect().adjusted(32, 32, -32, -32);
    if (room.width() <= 0 || room.height() <= 0)
        return;
    QSize size = m_picture.size();
    // Fits without stretching: an 800×400 picture in a 336×536 room becomes 336×168, placed at y
    // 32+(536−168)/2 = 216.
    size.scale(room.size(), Qt::KeepAspectRatio);
    const QRect target(room.x() + (room.width() - size.width()) / 2, room.y() + (room.height() - size.height()) / 2,
                       size.width(), size.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, m_picture);
}
