#pragma once
#include "welcome_intro_page.h"

// Onboarding page 3, an introduction page; "Next" finishes it.
class WelcomePage3 : public WelcomeIntroPage {
    Q_OBJECT
public:
    explicit WelcomePage3(QWidget *parent = nullptr);
};
