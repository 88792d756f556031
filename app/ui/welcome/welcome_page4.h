#pragma once
#include <QWidget>

// Onboarding page 4 (its screen is built by the onboarding work; until then it is empty).
class WelcomePage4 : public QWidget {
public:
    explicit WelcomePage4(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WelcomePage4"));
    }
};
