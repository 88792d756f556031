#pragma once
#include <QPixmap>
#include <QWidget>

// The promotional panel left of the sign-in page on large layouts: one picture, scaled
// to fit, on the card colour with 32 of space around it.
class LeftLoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LeftLoginPage(QWidget *parent = nullptr);

    // The picture for a dark or a light theme.
    static QString picturePath(bool dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
