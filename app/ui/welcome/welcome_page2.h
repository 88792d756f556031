#pragma once
#include "welcome_intro_page.h"

// Onboarding page 2, an introduction page; "Next" finishes it.
class WelcomePage2 : public WelcomeIntroPage {
    Q_OBJECT
public:
    explicit WelcomePage2(QWidget *parent = nullptr);
};
