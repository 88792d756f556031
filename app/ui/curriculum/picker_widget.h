#pragma once
#include <QList>
#include <QWidget>
#include <functional>

// Reads and steers one picker list. The value counts from 1 (item 0 is value 1).
class PickerController {
public:
    int value = 1;
    // Installed by the list: scrolls so that the value becomes the chosen item.
    std::function<void(int)> jump;
    // Called with the new value after each settled scroll.
    std::function<void(int)> onChanged;

    void jumpTo(int v)
    {
        if (jump)
            jump(v);
    }
};

// One snapping list of labelled items, 200 high with items 30 high; the item in the middle
// strip (85 to 115) is the chosen one. Every settle sets the controller's value and calls
// its change callback once.
class PickerWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 200;
    static constexpr int kItemHeight = 30;

    PickerWidget(int initialValue, PickerController *controller, int count, std::function<QString(int)> label,
                 QWidget *parent = nullptr);

    // The wheel under this list (for keys, the mouse wheel and tests).
    QWidget *wheel() const { return m_wheel; }

private:
    QWidget *m_wheel = nullptr;
};

// The teaching weeks 1 to 25 as a five-by-five grid of cells, with "单周", "双周" and
// "全部" below. A tap flips one week; a stroke flips each cell it crosses once (and again
// when it comes back). Reports the selection after each tap, stroke and radio choice.
// From the keyboard the arrows move a ring over the weeks and Space flips the week in it.
class WidgetPickerWeek : public QWidget {
    Q_OBJECT
public:
    WidgetPickerWeek(const QList<int> &weeks, std::function<void(const QList<int> &)> onChanged,
                     QWidget *parent = nullptr);

    QList<int> selection() const { return m_selection; }
    // 1 odd weeks, 2 even weeks, 3 all, 4 none of them.
    int groupValue() const;
    // The week under a point of the widget, or 0.
    int weekAt(const QPointF &p) const;
    QRectF cellRect(int week) const;
    void chooseRadio(int value);

    int heightForWidth(int w) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void toggle(int week);
    void report();
    void syncRadios();
    double gridHeight() const;

    QList<int> m_selection;
    int m_lastToggled = 0;
    int m_focusWeek = 1; // the week under the keyboard's ring
    std::function<void(const QList<int> &)> m_onChanged;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QList<class QRadioButton *> m_radios;
    QWidget *m_radioRow = nullptr;
};
