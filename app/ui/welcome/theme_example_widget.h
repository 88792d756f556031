#pragma once
#include <QWidget>

// One tile of the theme grid: a miniature screen painted in the colours of its theme,
// with the theme's name below it. Tapping the miniature (not the name) chooses the theme
// and finishes onboarding page 4. From the keyboard the tile takes the focus with Tab,
// and Enter or Space choose its theme.
class ThemeExampleWidget : public QWidget {
    Q_OBJECT
public:
    // `index`: the theme's place in ThemeStateProvider's themeList.
    explicit ThemeExampleWidget(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    // The miniature within the tile: the upper band and the lower part.
    QRect miniatureRect() const;
    QRect bandRect() const;
    QRect nameRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void tap();

    int m_index;
    bool m_pressed = false;
};
