/*
 * Draws the band's colour and a sun or moon picture, and animates both when the hour changes.
 * setHour works out new targets from the hour alone and starts up to three animations: colour over
 * 1 s, picture switch over 250 ms and place over 200 ms. Each animation writes its member and
 * repaints. A resize moves the picture straight to its new place, because that place depends on
 * the width. paintEvent reads only the shown values, never the targets.
 */
#include "day_night_banner.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

DayNightBanner::DayNightBanner(int hour, QWidget *parent)
    : QWidget(parent), m_hour(std::clamp(hour, 0, 23)),
      m_sun(QStringLiteral(":/packages/sundial/assets/sun.png")),
      m_moon(QStringLiteral(":/packages/sundial/assets/moon.png")),
      m_colorAnim(new QVariantAnimation(this)), m_placeAnim(new QVariantAnimation(this)),
      m_switchAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("DayNightBanner"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_color = targetColor();
    m_colorAnim->setDuration(1000);
    connect(m_colorAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_color = v.value<QColor>();
        update();
    });
    m_placeAnim->setDuration(200);
    m_placeAnim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_placeAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_place = v.toPointF();
        update();
    });
    m_switchAnim->setDuration(250);
    m_switchAnim->setEasingCurve(QEasingCurve::InOutQuad);
    m_switchAnim->setStartValue(0.0);
    m_switchAnim->setEndValue(1.0);
    connect(m_switchAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_switch = v.toDouble();
        update();
    });
}

QColor DayNightBanner::colorFor(int hour)
{
    // Before 6 and after 18 is night; 16 to 18 has one colour and 6 to 15 another, the same day
    // range as isSunFor.
    if (hour < 6 || hour > 18)
        return QColor::fromRgba(0xFF263238);
    if (hour >= 16)
        return QColor::fromRgba(0xFFFFA726);
    return QColor::fromRgba(0xFF90CAF9);
}

QString DayNightBanner::picturePath() const
{
    return showsSun() ? QStringLiteral(":/packages/sundial/assets/sun.png")
                      : QStringLiteral(":/packages/sundial/assets/moon.png");
}

double DayNightBanner::targetPictureX() const
{
    // Example: a 420-wide band leaves 256 for travel, so hour 12 places the picture about 134 from
    // the inner left.
    return (innerWidth() - kPictureWidth) * m_hour / 23.0;
}

double DayNightBanner::targetPictureLift() const
{
    // The sine is 0 at hours 0 and 23 and peaks between 11 and 12; hour 12 lifts the picture about
    // 35.9.
    return kArcHeight * std::sin(std::numbers::pi * m_hour / 23.0);
}

void DayNightBanner::setHour(int hour)
{
    hour = std::clamp(hour, 0, 23);
    if (hour == m_hour)
        return;
    const bool wasSun = showsSun();
    const QColor was = colorFor(m_hour);
    m_hour = hour;
    if (targetColor() != was) {
        m_colorAnim->stop();
        // Starting from the shown colour, not the old hour's colour, keeps an interrupted fade
        // from jumping.
        m_colorAnim->setStartValue(m_color);
        m_colorAnim->setEndValue(targetColor());
        m_colorAnim->start();
    }
    if (wasSun != showsSun()) {
        m_switchAnim->stop();
        m_switch = 0;
        m_switchAnim->start();
    }
    animateTo(true);
}

void DayNightBanner::animateTo(bool animate)
{
    const QPointF to(targetPictureX(), targetPictureLift());
    m_placeAnim->stop();
    // A hidden banner takes its target at once instead of animating.
    if (!animate || !isVisible()) {
        m_place = to;
        update();
        return;
    }
    m_placeAnim->setStartValue(m_place);
    m_placeAnim->setEndValue(to);
    m_placeAnim->start();
}

void DayNightBanner::resizeEvent(QResizeEvent *)
{
    animateTo(false);
}

void DayNightBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), m_color);
    const QPixmap &pic = showsSun() ? m_sun : m_moon;
    if (pic.isNull())
        return;
    const double w = kPictureWidth;
    // The height keeps the picture's aspect ratio; max avoids dividing by zero.
    const double h = w * pic.height() / std::max(1, pic.width());
    // A new picture comes up from four of its heights below, fading in and growing.
    const double t = m_switch;
    const double scale = 0.5 + 0.5 * t;
    const double drop = (1 - t) * 4 * h;
    const QRectF full(kMargin + m_place.x(), height() - m_place.y() - h + drop, w, h);
    const QRectF r(full.center().x() - w * scale / 2, full.center().y() - h * scale / 2, w * scale, h * scale);
    p.setOpacity(t);
    p.drawPixmap(r, pic, pic.rect());
}
