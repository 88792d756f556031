#pragma once
#include "ui/common/page_scaffold.h"

#include <QAbstractButton>
#include <QPointer>

class AvatarImage;
class QLabel;
class SettingList;

// The profile header of the Me tab: the avatar (56 by 56), the user name and "ID: " + id
// (with a seedling for a seed user), and a chevron. A click opens the account page.
class MeHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit MeHeader(QWidget *parent = nullptr);

    // Reads the user of UserInfoProvider again.
    void refresh();
    // Colours and fonts of the current style.
    void restyle();

    AvatarImage *avatar() const { return m_avatar; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *idLabel() const { return m_id; }

    // "ID: " + id, followed by "  🌱" for a seed user.
    static QString idText(qint64 userId, bool isSeedUser);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    AvatarImage *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_id = nullptr;
    QLabel *m_chevron = nullptr;
};

// Tab 4 of the root page: the profile header, the theme, and one row for each page and
// outside link that concerns the whole app. The rows are built again whenever the
// user, the theme or the language changes.
class MePage : public PageScaffold {
    Q_OBJECT
public:
    explicit MePage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }
    MeHeader *header() const { return m_header; }

    // What "推荐给朋友" shares: the app's name in 【】, a line about it and the product page.
    static QString recommendText();

    static constexpr const char *kQqGroupPicture = "assets/icons/ic_qq_group.jpg";
    static constexpr const char *kWechatGroupPicture = "assets/icons/ic_wechat_group.png";

private:
    void rebuild();
    void chooseTheme();
    void recommend();
    void rate();

    SettingList *m_list = nullptr;
    MeHeader *m_header = nullptr;
};
