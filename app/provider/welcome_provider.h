#pragma once
#include "change_notifier.h"

// Onboarding progress: one done flag per page (there are no pages 5 and 6).
class WelcomeProvider : public ChangeNotifier {
    Q_OBJECT
public:
    enum class Page { None = 0, Page1 = 1, Page2 = 2, Page3 = 3, Page4 = 4, Page7 = 7, Page8 = 8 };

    explicit WelcomeProvider(QObject *parent = nullptr);

    bool page1 = false;
    bool page2 = false;
    bool page3 = false;
    bool page4 = false;
    bool page7 = false;
    bool page8 = false;

    void page1Finish();
    void page2Finish();
    void page3Finish();
    void page4Finish();
    void page7Finish();
    void page8Finish();

    // The first onboarding page still to show. Pages 7 and 8 need a signed-in user, read
    // from the settings store at each call.
    Page getCurrentPage() const;

private:
    void finish(bool &flag, const QString &key);
};
