/*
 * Builds onboarding page 1 from the shared introduction frame: a title, a three-line text, an SVG
 * picture, and a finish action that calls the welcome provider's page1Finish.
 */
#include "welcome_page1.h"

#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"

WelcomePage1::WelcomePage1(QWidget *parent)
    : WelcomeIntroPage(QStringLiteral("待办、备忘"),
                       QStringLiteral("待办事项、备忘文本、\n联网同步、数据安全、\n用工具记忆，大脑专注创造性思考。"),
                       QStringLiteral("assets/icons/ic_welcome_1.svg"),
                       [] { ThemeWrapper::of<WelcomeProvider>().page1Finish(); }, parent)
{
    setObjectName(QStringLiteral("WelcomePage1"));
}
