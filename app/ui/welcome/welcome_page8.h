#pragma once
#include <QWidget>

// Onboarding page 8 (its screen is built by the onboarding work; until then it is empty).
class WelcomePage8 : public QWidget {
public:
    explicit WelcomePage8(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WelcomePage8"));
    }
};
