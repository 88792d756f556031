#pragma once
#include <QColor>
#include <QList>
#include <QWidget>

// A progress ring: a full background circle and, over it, an arc with rounded ends that
// starts at the top and grows clockwise, filled with a sweep gradient of the given
// colours. Its square side is twice the radius; the stroke is 12 wide.
class GradientCircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr double kStrokeWidth = 12;

    explicit GradientCircularProgressIndicator(QWidget *parent = nullptr);

    void setRadius(double radius);
    void setColors(const QList<QColor> &colors);
    void setBackgroundColor(const QColor &color);
    void setValue(double value); // clamped to 0..1

    double radius() const { return m_radius; }
    double value() const { return m_value; }
    QList<QColor> colors() const { return m_colors; }
    QColor backgroundColor() const { return m_background; }

    // The angle (radians) at which the arc starts before the turn to the top, so that the
    // rounded start cap touches the top point: asin(12 / (2r - 12)).
    static double startAngle(double radius);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_radius = 100;
    double m_value = 0;
    QList<QColor> m_colors;
    QColor m_background;
};
