#include "user_info_provider.h"

#include "config/my_config.h"
#include "database_provider.h"
#include "new_todo_input_provider.h"
#include "setting_holder.h"
#include "theme_wrapper.h"
#include "todo_running_provider.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/sp_keys.h"

#include <QPointer>

namespace {

// Closes every open page and dialog, the newest first. One that opens another as it
// closes gets that one closed too; the rounds are bounded so that nothing can hold the
// sign-out forever.
void closeOpenRoutes()
{
    for (int round = 0; round < 8; ++round) {
        const QList<DialogRoute *> open = DialogRoute::openRoutes();
        if (open.isEmpty())
            return;
        QList<QPointer<DialogRoute>> routes;
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            routes.append(*it);
        for (const QPointer<DialogRoute> &route : routes)
            if (route)
                route->close();
    }
}

// What the account that leaves chose goes with it, in memory and in the settings: the task
// list's selection (back to the default date mode, no list, no tag), the open task, the
// new-task draft, the search history and the gender chosen on the account page (which picks
// the empty-state pictures). The device's own choices (theme, text size, onboarding) stay.
void forgetAccountChoices()
{
    DatabaseProvider::current().setSelectedDateMode(DatabaseProvider::kDefaultDateMode);
    ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(QString());
    ThemeWrapper::of<NewTodoInputProvider>().reset();
    SpUtil::saveData(SpKeys::searchText, QString());
    SpUtil::saveData(SpKeys::welcomeSelectedSex, 0);
}

} // namespace

LogoutHooks &LogoutHooks::instance()
{
    static LogoutHooks hooks;
    return hooks;
}

QString UserInfoProvider::defaultAvatar()
{
    return MyConfig::instance().defaultAvatar;
}

UserInfoProvider::UserInfoProvider(QObject *parent) : ChangeNotifier(parent)
{
    userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    userName = SpUtil::getData<QString>(SpKeys::userName, QString());
    avatar = SpUtil::getData<QString>(SpKeys::avatar, defaultAvatar());
    isSeedUser = SpUtil::getData<bool>(SpKeys::isSeedUser, false);
}

void UserInfoProvider::saveUserInfo(qint64 newUserId, const QString &newUserName, const QString &newAvatar,
                                    bool newIsSeedUser, const QString &token)
{
    userId = newUserId;
    userName = newUserName;
    avatar = newAvatar;
    isSeedUser = newIsSeedUser;
    notifyListeners();
    SpUtil::saveData(SpKeys::userId, newUserId);
    SpUtil::saveData(SpKeys::userName, newUserName);
    SpUtil::saveData(SpKeys::avatar, newAvatar);
    SpUtil::saveData(SpKeys::isSeedUser, newIsSeedUser);
    if (!token.isEmpty())
        SpUtil::saveData(SpKeys::token, token);
}

void UserInfoProvider::saveUsername(const QString &newUserName)
{
    saveSetting(this, userName, newUserName, SpKeys::userName);
}

void UserInfoProvider::saveAvatar(const QString &newAvatar)
{
    saveSetting(this, avatar, newAvatar, SpKeys::avatar);
}

bool UserInfoProvider::logout()
{
    // The pages and dialogs of the signed-in user close first: what they hand back as they
    // close still belongs to this account, and none of them stays over the sign-in page.
    closeOpenRoutes();
    const auto &hooks = LogoutHooks::instance();
    // The session ends next, so that no answer still under way writes into the
    // tables that are being emptied.
    if (hooks.endSyncSession)
        hooks.endSyncSession();
    SignOutOutcome outcome;
    if (hooks.deleteAll)
        outcome = hooks.deleteAll();
    if (outcome.result == SignOutOutcome::Result::Kept) {
        // Signing out now would hand rows that were never uploaded to the next account. The
        // database's own reason is in the log; the user is told in the interface's words.
        DialogUtil::showSimpleDialog(nullptr, keptText(), QStringLiteral("无法退出登录"));
        return false;
    }
    // The push account and the usage statistics exist on phones only.

    forgetAccountChoices();
    userId = -1;
    userName.clear();
    avatar = defaultAvatar();
    isSeedUser = false;
    notifyListeners();
    SpUtil::saveData(SpKeys::userId, -1);
    SpUtil::saveData(SpKeys::userName, QString());
    SpUtil::saveData(SpKeys::avatar, avatar);
    SpUtil::saveData(SpKeys::isSeedUser, false);
    // Writing "" deletes the token from the secret store.
    SpUtil::saveData(SpKeys::token, QString());
    if (outcome.result == SignOutOutcome::Result::MovedAside)
        DialogUtil::showSimpleDialog(nullptr, movedText(outcome.file), QStringLiteral("退出登录"));
    return true;
}

QString UserInfoProvider::keptText()
{
    return QStringLiteral("本机有尚未上传到云端的数据，但现在无法另存这些数据，为了不丢失它们，也不让它们混入其他账号，"
                          "本次没有退出登录。请释放存储空间后再试。");
}

QString UserInfoProvider::movedText(const QString &file)
{
    return QStringLiteral("本机尚未上传到云端的数据无法另存副本，原有的本地数据已整体移至以下文件，未上传的数据保存在其中：\n")
        + file;
}
