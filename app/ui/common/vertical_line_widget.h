#pragma once
#include <QWidget>

// The thin vertical line between a list and the detail page beside it.
class VerticalLineWidget : public QWidget {
public:
    explicit VerticalLineWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
