#pragma once
#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

class QVariantAnimation;

// The band over the dial: its colour and a sun or a moon follow the hour. The picture
// runs from the bottom left at 0 h over the top near noon to the bottom right at 23 h.
class DayNightBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 150;
    static constexpr int kMargin = 32;       // inner margin left and right
    static constexpr int kPictureWidth = 100;
    static constexpr double kArcHeight = 36;

    explicit DayNightBanner(int hour, QWidget *parent = nullptr);

    void setHour(int hour);
    int hour() const { return m_hour; }

    // Where the animations are heading (what the hour asks for).
    static QColor colorFor(int hour);
    static bool isSunFor(int hour) { return hour >= 6 && hour <= 18; }
    QColor targetColor() const { return colorFor(m_hour); }
    bool showsSun() const { return isSunFor(m_hour); }
    QString picturePath() const;
    // The picture's distance from the inner left edge and its height above the bottom.
    double targetPictureX() const;
    double targetPictureLift() const;
    double innerWidth() const { return width() - 2.0 * kMargin; }

    QSize sizeHint() const override { return {420, kHeight}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void animateTo(bool animate);

    int m_hour;
    QColor m_color;
    QPointF m_place;         // shown place: x from the inner left, lift above the bottom
    double m_switch = 1.0;   // 0 → 1 while a new picture comes in
    QPixmap m_sun, m_moon;
    QVariantAnimation *m_colorAnim;
    QVariantAnimation *m_placeAnim;
    QVariantAnimation *m_switchAnim;
};
