#pragma once
#include <QList>
#include <QWidget>

class QScrollArea;
class ThemeExampleWidget;

// The tiles of the theme grid, in rows of a given number of columns; each cell's width
// to height ratio is 0.9.
class ThemeGrid : public QWidget {
    Q_OBJECT
public:
    explicit ThemeGrid(QWidget *parent = nullptr);

    void setColumns(int columns);
    int columns() const { return m_columns; }
    const QList<ThemeExampleWidget *> &tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The arrows move the keyboard focus from tile to tile: left and right along the
    // list, up and down by a row. Returns the tile that has the focus afterwards.
    ThemeExampleWidget *moveFocus(ThemeExampleWidget *from, int key);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QList<ThemeExampleWidget *> m_tiles;
    int m_columns = 1;
};

// Onboarding page 4: the choice of a colour theme. Tapping a theme chooses it and
// finishes the page; there is no button. The tile of the current theme waits with the
// keyboard focus; the arrows move it and Enter chooses.
class WelcomePage4 : public QWidget {
    Q_OBJECT
public:
    explicit WelcomePage4(QWidget *parent = nullptr);

    // As many columns as whole multiples of 180 fit into the window width; at least one.
    static int columnsForWidth(int windowWidth);
    ThemeGrid *grid() const { return m_grid; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateColumns();

    QScrollArea *m_scroll = nullptr;
    ThemeGrid *m_grid = nullptr;
};
