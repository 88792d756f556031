#pragma once
#include "welcome_intro_page.h"

// Onboarding page 1, an introduction page; "Next" finishes it.
class WelcomePage1 : public WelcomeIntroPage {
    Q_OBJECT
public:
    explicit WelcomePage1(QWidget *parent = nullptr);
};
