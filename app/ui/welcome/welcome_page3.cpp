/*
 * Builds onboarding page 3 from the shared introduction frame: a title, a three-line text, an SVG
 * picture, and a finish action that calls the welcome provider's page3Finish, like pages 1 and 2.
 */
#include "welcome_page3.h"

#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"

WelcomePage3::WelcomePage3(QWidget *parent)
    : WelcomeIntroPage(QStringLiteral("人生计划"),
                       QStringLiteral("20%的事情决定你80%的人生、\n不要沉迷于完成无效任务的喜悦中、\n挑战最大的那个困难吧。"),
                       QStringLiteral("assets/icons/ic_welcome_3.svg"),
                       [] { ThemeWrapper::of<WelcomeProvider>().page3Finish(); }, parent)
{
    setObjectName(QStringLiteral("WelcomePage3"));
}
