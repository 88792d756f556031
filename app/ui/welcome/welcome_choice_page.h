#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;
class QScrollArea;

// Tiles in rows of as many columns as whole multiples of `columnWidth` fit into the window
// width (at least one); each cell has the given width to height ratio.
class WelcomeTileGrid : public QWidget {
    Q_OBJECT
public:
    WelcomeTileGrid(int columnWidth, double cellRatio, QWidget *parent = nullptr);

    void addTile(QWidget *tile);
    const QList<QWidget *> &tiles() const { return m_tiles; }
    int columns() const { return m_columns; }
    void setColumns(int columns);
    int columnsForWidth(int windowWidth) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<QWidget *> m_tiles;
    int m_columnWidth;
    double m_cellRatio;
    int m_columns = 1;
};

// The frame of the last two onboarding pages: title, text, a scrolling grid of choices
// and a row of two buttons of equal width, "跳过" and "确认添加". The first press of
// either button disables both, so a double press acts once.
class WelcomeChoicePage : public QWidget {
    Q_OBJECT
public:
    QPushButton *skipButton() const { return m_skip; }
    QPushButton *confirmButton() const { return m_confirm; }
    WelcomeTileGrid *grid() const { return m_grid; }

    // What the buttons do (also callable directly); each acts at most once per page.
    void confirm();
    void skip();

protected:
    WelcomeChoicePage(const QString &title, const QString &text, int columnWidth, double cellRatio,
                      QWidget *parent);

    virtual void doConfirm() = 0;
    virtual void doSkip() = 0;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool begin();
    void updateColumns();

    QScrollArea *m_scroll = nullptr;
    WelcomeTileGrid *m_grid = nullptr;
    QPushButton *m_skip = nullptr;
    QPushButton *m_confirm = nullptr;
    bool m_pressed = false;
};

// A tile of a choice: a rounded rectangle in the chosen theme's secondary colour while
// chosen, else in its card colour. A tap anywhere flips the choice; from the keyboard, Tab
// reaches the tile (it draws the focus ring) and Space or Enter flip it.
class WelcomeChoiceTile : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeChoiceTile(bool &selected, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    // The focus ring's colour, readable on the tile's fill.
    QColor ringColor() const;

protected:
    // The fill, and the colour of texts and icons on it.
    QColor fillColor() const;
    QColor foregroundColor(bool icon = false) const;
    void paintBackground(QPainter &painter) const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void toggle();

    bool &m_selected;
    bool m_pressed = false;
};
