#pragma once
#include "network/model/account_entities.h"
#include "ui/common/page_scaffold.h"

#include <QPointer>

class AvatarImage;
class QPushButton;
class SettingList;
class SettingRow;

// "账号信息": the signed-in user's server account (avatar, name, gender, phone number),
// signing out and deleting the account. Every edit is a request; after each one that
// succeeds the page reads the whole account again. Only the name (and on phones the
// avatar) also goes to UserInfoProvider.
class UserInfoPage : public PageScaffold {
    Q_OBJECT
public:
    explicit UserInfoPage(QWidget *parent = nullptr);
    ~UserInfoPage() override;

    // Reads the account from the server under the loading overlay ("正在更新数据").
    void getUserInfoEntity();

    const UserInfoEntity &entity() const { return m_entity; }
    SettingList *list() const { return m_list; }
    SettingRow *row(const QString &text) const;
    AvatarImage *avatar() const { return m_avatar; }
    QPushButton *logoutButton() const { return m_logout; }
    QPushButton *deleteAccountButton() const { return m_delete; }

    // How a gender reads: "未知", "男", "女" (anything else reads "未知").
    static QString genderText(qint64 gender);
    // The five dialogs of the account deletion: title, content.
    static QList<QPair<QString, QString>> deletionSteps();
    static QString logoutContent();

private:
    void rebuild();
    void changeName();
    void changeGender();
    void changePhone();
    void askCode(const QString &phone);
    void changeAvatar();
    void logout();
    void deleteAccount(int step);
    void closeAndSignOut();

    void showLoading();
    void dismissLoading();

    UserInfoEntity m_entity;
    SettingList *m_list = nullptr;
    AvatarImage *m_avatar = nullptr;
    QPushButton *m_logout = nullptr;
    QPushButton *m_delete = nullptr;
    int m_loading = 0; // refreshes under way that hold the overlay
};
