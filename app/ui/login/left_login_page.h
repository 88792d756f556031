#pragma once
#include <QWidget>

// The promotional panel left of the sign-in page on large layouts (empty until built).
class LeftLoginPage : public QWidget {
public:
    explicit LeftLoginPage(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("LeftLoginPage"));
    }
};
