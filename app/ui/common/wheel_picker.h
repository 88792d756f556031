#pragma once
#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// A snapping wheel of labelled rows. The row in the middle is the current one: at offset
// index × rowHeight row `index` lies in the middle strip, with (height − rowHeight) / 2 of
// empty space before the first row and after the last. Scrolling stops hard at both ends.
// Drag, fling, mouse wheel (one notch, one row), keys (Up/Down, PageUp/PageDown, Home/End)
// and a click on a row (which centres it) turn it; every scroll ends on a whole row,
// round(offset / rowHeight), and then `settled` is emitted once. While it has the key focus
// a thin frame marks its middle row.
class WheelPicker : public QWidget {
    Q_OBJECT
public:
    using LabelFunction = std::function<QString(int index)>;

    WheelPicker(int count, LabelFunction label, int initialIndex, int rowHeight, int height,
                QWidget *parent = nullptr);
    ~WheelPicker() override;

    int count() const { return m_count; }
    int rowHeight() const { return m_rowHeight; }
    // The row under the middle strip now (follows a turn while it happens).
    int currentIndex() const;
    // The row the wheel stands on or is on its way to.
    int targetIndex() const;
    double offset() const { return m_offset; }
    bool isSettling() const;
    QString label(int index) const;
    // Where row `index` is drawn now, in the widget's coordinates.
    QRectF rowRect(int index) const;

    // Scrolls so that `index` (clamped to the rows) is the current row and settles there.
    // A jump to where the wheel stands changes nothing and emits nothing.
    void setCurrentIndex(int index);

    // The look: the text colour of every row, the opacity of the rows off the middle.
    void setTextColor(const QColor &color);
    QColor textColor() const { return m_textColor; }
    void setOffCentreOpacity(double opacity);
    void setTextFont(const QFont &font);

    // Fling and settle animation length; 0 makes every scroll end at once (tests).
    static void setAnimationMsForTesting(int ms);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The middle row changed while turning.
    void currentIndexChanged(int index);
    // A scroll ended on `index`.
    void settled(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    double maxOffset() const;
    double clampOffset(double offset) const;
    void setOffset(double offset);
    // Moves to the row `index` (animated when the wheel is shown) and settles there.
    void scrollToIndex(int index, bool animate);
    void finishSettle();
    void stopAnimation();
    int rowAt(double y) const;

    int m_count;
    LabelFunction m_label;
    int m_rowHeight;
    int m_height;
    double m_offset = 0;
    int m_lastIndex = 0;
    int m_target = 0;
    QColor m_textColor;
    double m_offCentreOpacity = 1.0;
    QVariantAnimation *m_animation = nullptr;

    // Drag state.
    bool m_pressed = false;
    bool m_dragging = false;
    double m_pressY = 0;
    double m_pressOffset = 0;
    struct Sample {
        quint64 time;
        double y;
    };
    QList<Sample> m_samples;
    int m_wheelAccumulator = 0;
};
