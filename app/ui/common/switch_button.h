#pragma once
#include <QAbstractButton>

// An on/off switch in the theme's toggle colour. It shows what it is told (setChecked);
// a click only emits clicked(), the owner decides what is stored and sets it again. It takes
// no focus unless its owner gives it (a row that holds it takes the focus and its clicks).
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(46, 28); }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void nextCheckState() override {} // a click never flips what is shown by itself
};
