#pragma once
#include "utils/event_bus.h"

#include <QList>
#include <QWidget>
#include <functional>

// The immersive view of the focus timer: the whole window black with only the running
// time in very large digits, moved to a new random place every 301st redraw. A click or
// Esc closes it and tells the timer with ChangeImmersiveEvent(false).
class ImmersiveFocusPage : public QWidget {
    Q_OBJECT
public:
    explicit ImmersiveFocusPage(QWidget *parent = nullptr);

    double offsetX = 0;
    double offsetY = 0;
    QList<int> sideMask{0, 0, 0, 0, 0}; // left, top, right, bottom; not four long: no place yet
    int buildCount = 0;

    // Chooses a new place for the text.
    void changePosition();
    // The margins around the text: left, top, right, bottom.
    QMarginsF textMargins() const;
    QColor textColor() const;
    bool showsText() const { return sideMask.size() == 4; }

    // A random real in [0, 1); tests install their own. An empty function restores the
    // system's source.
    static void setRandomForTesting(std::function<double()> random);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void closeView();

    bool m_closed = false;
};
