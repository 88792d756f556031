#pragma once
#include <QWidget>

// The sign-in page (its screen is built by the sign-in work; until then it is empty).
class LoginPage : public QWidget {
public:
    explicit LoginPage(QWidget *parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("LoginPage")); }
};
