#pragma once
// The board's two buttons: the small outlined one of the tips card and the wide filled one
// of the blocks' panels.
#include <QAbstractButton>
#include <QColor>
#include <functional>

// The title in 11-point body text in a transparent box with a thin border (0.6, the icon
// colour at 25 %) and corners rounded by 4.
class SmallButton : public QAbstractButton {
    Q_OBJECT
public:
    SmallButton(const QString &title, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The title in white 12-point type, centred on a box of the given colour with corners
// rounded by 4 and 10 of room above and below.
class BigButton : public QAbstractButton {
    Q_OBJECT
public:
    BigButton(const QString &title, const QColor &color, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_color;
};
