#pragma once
// "选择颜色": two pickers, "快速选择" (the Material Design primary colours, shade 500) and
// "色环选择" (a colour wheel: hue by angle with red at the right, saturation by distance
// from the centre, full value). Every pick is reported at once.
#include <QColor>
#include <QWidget>
#include <functional>

class QStackedWidget;
class QAbstractButton;

// The wheel, painted by us.
class ColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheel(QWidget *parent = nullptr);

    // The colour at a point of the widget (clamped to the rim), and the point of a colour.
    QColor colorAt(const QPointF &pos) const;
    QPointF pointOf(const QColor &color) const;
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override { return QSize(240, 240); }

signals:
    void picked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointF center() const;
    double radius() const;
    QImage m_wheel;
    QColor m_color;
};

class ColorPickerDialog : public QWidget {
    Q_OBJECT
public:
    using OnPick = std::function<void(const QColor &)>;

    // The Material primaries, shade 500, red to blue grey.
    static const QList<QRgb> &materialPrimaries();
    static constexpr QRgb kStartColor = 0xFF2196F3; // blue

    ColorPickerDialog(const QColor &start, OnPick onPick, QWidget *parent = nullptr);

    // Opens the picker over the screen of `context`.
    static ColorPickerDialog *open(const QWidget *context, const QColor &start, OnPick onPick);

    QColor color() const { return m_color; }
    QAbstractButton *swatch(int index) const;
    ColorWheel *wheel() const { return m_wheel; }
    QAbstractButton *tabButton(int index) const; // 0 "快速选择", 1 "色环选择"
    void showTab(int index);

private:
    void pick(const QColor &color);

    QColor m_color;
    OnPick m_onPick;
    QStackedWidget *m_pages = nullptr;
    QList<QAbstractButton *> m_swatches;
    QList<QAbstractButton *> m_tabs;
    ColorWheel *m_wheel = nullptr;
};
