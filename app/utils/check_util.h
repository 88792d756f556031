#pragma once
#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;
struct AppUpdateEntity;
struct LaunchDialogEntity;

// The occasional prompts of the planner. The root page runs the start-up chain after its
// first frame; the about page runs the update check on request; the reminder entry asks
// whether the reminder setup must be offered first; the sign-in page asks for consent.
class CheckUtil {
public:
    // The start-up chain: the rating request, the server notice, the notes of the update
    // just installed, the update check. It stops at the first that shows something, so at
    // most one prompt is shown per start.
    static QCoro::Task<> checkStart(QWidget *screen);

    // Each check answers true when it showed nothing and false when it showed its prompt.
    static bool checkStar(QWidget *screen);
    static QCoro::Task<bool> checkNews(QWidget *screen);
    static bool checkUpdateContent(QWidget *screen);
    // `isUserAsked`: the about page's check, which ignores a skipped version and says so
    // when the planner is up to date.
    static QCoro::Task<bool> checkUpdate(QWidget *screen, bool isUserAsked);

    // Answers true when it showed the reminder-setup prompt instead (only ever once).
    static bool checkShouldShowNotifySetting(QWidget *screen);

    // The consent sheet: answers true at once when consent was given or on a desktop (and
    // reports true through `onResult`); else shows the sheet, answers false, and reports
    // the user's choice through `onResult` later.
    static bool checkPrivacy(QWidget *screen, std::function<void(bool)> onResult);

    // Leaves the application.
    static void pop();

    // The planner's build number as an integer (0 when it is not a number).
    static qint64 buildNumber();

    // Tests replace the leaving of the application and the reminder setup page.
    static void setPopForTesting(std::function<void()> pop);
    static void setNotificationPageFactory(std::function<QWidget *()> build);
    // The reminder setup page, from the factory when one is set (the caller takes it over).
    static QWidget *buildNotificationPage();

private:
    static void showNews(QWidget *screen, const LaunchDialogEntity &notice);
    static void showUpdate(QWidget *screen, const AppUpdateEntity &update);
    static void openNotice(QWidget *screen, qint64 type, const QString &param1);
};
