#pragma once
#include <QWidget>

// Onboarding page 2 (its screen is built by the onboarding work; until then it is empty).
class WelcomePage2 : public QWidget {
public:
    explicit WelcomePage2(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WelcomePage2"));
    }
};
