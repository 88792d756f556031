#pragma once
#include <QWidget>

// Onboarding page 1 (its screen is built by the onboarding work; until then it is empty).
class WelcomePage1 : public QWidget {
public:
    explicit WelcomePage1(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("WelcomePage1"));
    }
};
