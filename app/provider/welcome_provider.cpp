/*
 * Loads one done flag per onboarding page from the settings store, all defaulting to not done, and
 * turns the flags into the next page to show. Each page's finish method marks its flag through
 * finish; nothing here clears a flag.
 */
#include "welcome_provider.h"

#include "utils/sp_keys.h"
#include "utils/sp_util.h"

WelcomeProvider::WelcomeProvider(QObject *parent) : ChangeNotifier(parent)
{
    page1 = SpUtil::getData<bool>(SpKeys::welcomePage14, false);
    page2 = SpUtil::getData<bool>(SpKeys::welcomePage24, false);
    page3 = SpUtil::getData<bool>(SpKeys::welcomePage34, false);
    page4 = SpUtil::getData<bool>(SpKeys::welcomePage44, false);
    page7 = SpUtil::getData<bool>(SpKeys::welcomePage74, false);
    page8 = SpUtil::getData<bool>(SpKeys::welcomePage84, false);
}

void WelcomeProvider::finish(bool &flag, const QString &key)
{
    // Memory changes and listeners are told before the store is written, so a listener that calls
    // getCurrentPage already sees the page as done.
    flag = true;
    notifyListeners();
    SpUtil::saveData(key, true);
}

void WelcomeProvider::page1Finish() { finish(page1, SpKeys::welcomePage14); }
void WelcomeProvider::page2Finish() { finish(page2, SpKeys::welcomePage24); }
void WelcomeProvider::page3Finish() { finish(page3, SpKeys::welcomePage34); }
void WelcomeProvider::page4Finish() { finish(page4, SpKeys::welcomePage44); }
void WelcomeProvider::page7Finish() { finish(page7, SpKeys::welcomePage74); }
void WelcomeProvider::page8Finish() { finish(page8, SpKeys::welcomePage84); }

WelcomeProvider::Page WelcomeProvider::getCurrentPage() const
{
    if (!page1)
        return Page::Page1;
    if (!page2)
        return Page::Page2;
    if (!page3)
        return Page::Page3;
    if (!page4)
        return Page::Page4;
    // Example: with pages 1 to 4 done and the stored user id at -1, the result is None even though
    // page 7 is unfinished.
    const bool signedIn = SpUtil::getData<qint64>(SpKeys::userId, -1) != -1;
    if (!page7 && signedIn)
        return Page::Page7;
    if (!page8 && signedIn)
        return Page::Page8;
    return Page::None;
}
