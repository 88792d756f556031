/*
 * Builds onboarding page 2 from the shared introduction frame: a title, a three-line text, an SVG
 * picture, and a finish action that calls the welcome provider's page2Finish.
 */
#include "welcome_page2.h"

#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"

WelcomePage2::WelcomePage2(QWidget *parent)
    : WelcomeIntroPage(QStringLiteral("习惯养成"),
                       QStringLiteral("打卡、番茄工作法、\n一万小时理论、\n21天养成一个习惯，终生受益。"),
                       QStringLiteral("assets/icons/ic_welcome_2.svg"),
                       [] { ThemeWrapper::of<WelcomeProvider>().page2Finish(); }, parent)
{
    setObjectName(QStringLiteral("WelcomePage2"));
}
