#pragma once
#include <QWidget>

// Onboarding page 3 (its screen is built by the onboarding work; until then it is empty).
class WelcomePage3 : public QWidget {
public:
    explicit WelcomePage3(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WelcomePage3"));
    }
};
