#pragma once
#include <QWidget>

// Onboarding page 7 (its screen is built by the onboarding work; until then it is empty).
class WelcomePage7 : public QWidget {
public:
    explicit WelcomePage7(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WelcomePage7"));
    }
};
