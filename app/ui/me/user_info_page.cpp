/*
 * Builds the account page from a UserInfoEntity: rows for avatar, name, gender and phone, then a
 * sign-out button, plus a delete-account action in the page bar. The page starts from an empty
 * entity, asks the server for the user right after construction, and rebuild replaces the whole
 * list each time an answer arrives. Each edit dialog posts its change and, on success, fetches the
 * user again, so the rows show what the server returned. Requests go through send, tied to the
 * page or, for deletion, to the user provider. A counter hides the loading overlay only when the
 * last pending refresh ends.
 */
#include "user_info_page.h"

#include "network/api/dio_manager.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/setting_row.h"
#include "ui/index/avatar_image.h"
#include "utils/device_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/loading_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Sends one request on behalf of `page`: an answer that arrives after the page has gone
// is dropped by the client, and so are its callbacks.
template <class T>
void send(QObject *page, ApiMethod method, const QString &path, const OrderedMap &fields,
          std::function<void(const T &)> success, std::function<void(const ErrorEntity &)> error)
{
    typename DioManager::Options<T> options;
    // GET sends the fields as query parameters; every other method sends them as the request body.
    if (method == ApiMethod::GET)
        options.params = fields;
    else
        options.data = fields;
    options.success = std::move(success);
    options.error = std::move(error);
    options.context = page;
    // The returned call is discarded; results arrive only through the callbacks.
    auto call = DioManager::instance().request<T>(method, path, std::move(options));
    Q_UNUSED(call)
}

void showError(const ErrorEntity &error)
{
    ToastUtil::showError(error.toastText());
}

const QString kUnset = QStringLiteral("未绑定");

} // namespace

UserInfoPage::UserInfoPage(QWidget *parent) : PageScaffold(QStringLiteral("账号信息"), parent)
{
    setObjectName(QStringLiteral("UserInfoPage"));

    m_delete = new QPushButton(QStringLiteral("注销账号"));
    m_delete->setObjectName(QStringLiteral("DeleteAccountButton"));
    m_delete->setFlat(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    // Deletion always starts at the first of the deletionSteps dialogs.
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteAccount(0); });
    addAction(m_delete);
    AppStyle::follow(m_delete, [b = m_delete] {
        QFont f = AppStyle::font(14);
        f.setUnderline(true);
        b->setFont(f);
    });

    // The WeChat and QQ bridges, and their binding rows, exist on phones only.
    rebuild();
    // The start values show until the first answer.
    QTimer::singleShot(0, this, &UserInfoPage::getUserInfoEntity);
}

UserInfoPage::~UserInfoPage()
{
    // A refresh still under way will never be answered here: its overlay goes with the page.
    if (m_loading > 0)
        LoadingUtil::dismiss();
}

// 1 gives 男, 2 gives 女, and any other value, 0 included, gives 未知.
QString UserInfoPage::genderText(qint64 gender)
{
    switch (gender) {
    case 1:
        return QStringLiteral("男");
    case 2:
        return QStringLiteral("女");
    default:
        return QStringLiteral("未知");
    }
}

QString UserInfoPage::logoutContent()
{
    return QStringLiteral("清单、日程等数据均与账号绑定，在您退出登录后，这些数据将被从本机中删除，但它们仍被记录在云端，"
                          "等待您下次登录此账号时自动恢复到本地。");
}

// Five dialogs are shown in order; only OK on the fifth, "Bye~", sends the deletion request.
QList<QPair<QString, QString>> UserInfoPage::deletionSteps()
{
    return {{QStringLiteral("注销账号"),
             QStringLiteral("注销后，此账号下的全部数据（清单、日程数据、登录信息等）将被永久删除且无法恢复；"
                            "注销造成的一切损失由您自己承担。请确定您以后不会再使用该账号。")},
            {QStringLiteral("第一次确认"), QStringLiteral("该操作将清空此账号下所有数据并无法恢复。")},
            {QStringLiteral("第二次确认"), QStringLiteral("注销账号造成的全部损失将由您自己承担。")},
            {QStringLiteral("最后一次确认"), QStringLiteral("请确定您以后不会再使用该账号。")},
            {QStringLiteral("Bye~"), QStringLiteral("我们会持续不断的完善软件的使用体验，随时欢迎您回来。")}};
}

SettingRow *UserInfoPage::row(const QString &text) const
{
    return m_list ? m_list->row(text) : nullptr;
}

void UserInfoPage::rebuild()
{
    auto *list = new SettingList;
    const QPointer<UserInfoPage> self(this);
    // The row closure holds a QPointer and a member-function pointer, so a tap calls the handler
    // only while the page is alive.
    const auto add = [&](const QString &title, const QString &value, bool empty, void (UserInfoPage::*tap)()) {
        SettingRow::Options o;
        o.text = title;
        o.boldText = true;
        o.valueText = [value] { return value; };
        // Values that stand for an empty field are faint.
        o.valueOpacity = empty ? 0.3 : 1.0;
        o.onTap = [self, tap] {
            if (self)
                (self.data()->*tap)();
        };
        list->addRow(new SettingRow(std::move(o)));
    };

    {
        // A 40-pixel avatar inside a row 64 high, the only row whose value is a widget rather than
        // text.
        m_avatar = new AvatarImage(nullptr, 40);
        m_avatar->setFocusPolicy(Qt::NoFocus);
        m_avatar->setSpinnerColor(AppStyle::theme().bodyTextColor);
        m_avatar->setUrl(m_entity.avatar);
        SettingRow::Options o;
        o.text = QStringLiteral("头像");
        o.boldText = true;
        o.height = 64;
        o.valueWidget = m_avatar;
        o.onTap = [self] {
            if (self)
                self->changeAvatar();
        };
        list->addRow(new SettingRow(std::move(o)));
    }
    add(QStringLiteral("用户名"), m_entity.username, false, &UserInfoPage::changeName);
    // The flag is true for any gender other than 1 or 2, so 未知 shows at 0.3 opacity.
    add(QStringLiteral("性别"), genderText(m_entity.gender), m_entity.gender != 1 && m_entity.gender != 2,
        &UserInfoPage::changeGender);
    list->addGap(16);
    // With no phone bound the row shows 未绑定, faint; otherwise it shows the number at full opacity.
    add(QStringLiteral("手机号"), m_entity.mobile ? m_entity.mobileNumber : kUnset, !m_entity.mobile,
        &UserInfoPage::changePhone);
    // The identities bound to the account: their rows show only where their apps can
    // sign in (WeChat and QQ on phones that have them, Apple on iOS), never here.
    const bool wechat = DeviceUtil::isWechatInstalled(nullptr).result();
    const bool qq = DeviceUtil::isQQInstalled(nullptr).result();
    const bool apple = QSysInfo::productType() == QLatin1String("ios");
    Q_UNUSED(wechat)
    Q_UNUSED(qq)
    Q_UNUSED(apple)

    // The red sign-out button, 16 from the sides and the rows, 32 from the bottom.
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(16, 16, 16, 32);
    m_logout = new QPushButton(QStringLiteral("退出登录"), box);
    m_logout->setObjectName(QStringLiteral("LogoutButton"));
    m_logout->setCursor(Qt::PointingHandCursor);
    // 48 high on PC and 40 elsewhere.
    m_logout->setMinimumHeight(Responsive::isPC() ? 48 : 40);
    m_logout->setFont(AppStyle::font(14));
    m_logout->setStyleSheet(QStringLiteral("QPushButton{background:#F44336;color:white;border:none;border-radius:4px;}"
                                           "QPushButton:hover{background:#E53935;}"
                                           "QPushButton:pressed{background:#D32F2F;}"
                                           "QPushButton:focus{border:2px solid rgba(255,255,255,200);}"));
    connect(m_logout, &QPushButton::clicked, this, &UserInfoPage::logout);
    v->addWidget(m_logout);
    list->addWidget(box);

    if (m_list)
        m_list->hide(); // setBody() lets it go
    m_list = list;
    setBody(list);
}

void UserInfoPage::showLoading()
{
    // Every call shows the overlay and counts itself, so overlapping refreshes stack up.
    ++m_loading;
    LoadingUtil::show(QStringLiteral("正在更新数据"));
}

void UserInfoPage::dismissLoading()
{
    // The overlay goes only when the count reaches zero: with two refreshes pending, the first
    // answer leaves 1 and the overlay stays. A call at zero does nothing.
    if (m_loading > 0 && --m_loading == 0)
        LoadingUtil::dismiss();
}

void UserInfoPage::getUserInfoEntity()
{
    showLoading();
    send<UserInfoEntity>(
        this, ApiMethod::GET, QStringLiteral("/account/queryUserInfo/v1"), {},
        [this](const UserInfoEntity &answer) {
            // The whole entity is replaced before rebuild, which reads every row's value from it.
            m_entity = answer;
            rebuild();
            dismissLoading();
        },
        [this](const ErrorEntity &error) {
            dismissLoading();
            showError(error);
        });
}

void UserInfoPage::changeName()
{
    TextFieldOptions options;
    // The new name is limited to 15 characters.
    options.limit = 15;
    const QPointer<UserInfoPage> self(this);
    DialogUtil::showTextFieldDialog(
        this, {},
        [self](const QString &name) {
            // The dialog can outlive the page, so the callback checks the pointer before sending.
            if (!self)
                return;
            send<Dynamic>(
                self, ApiMethod::POST, QStringLiteral("/account/updateUsername/v1"), {{QStringLiteral("username"), name}},
                [self, name](const Dynamic &) {
                    // Refetches from the server and also stores the name in the user provider,
                    // whose user the Me tab's header reads.
                    self->getUserInfoEntity();
                    ThemeWrapper::of<UserInfoProvider>().saveUsername(name);
                },
                showError);
        },
        QStringLiteral("修改用户名"), options);
}

void UserInfoPage::changeGender()
{
    const QPointer<UserInfoPage> self(this);
    DialogUtil::showBottomSingleSelectDialog(
        this, {QStringLiteral("保密"), QStringLiteral("男"), QStringLiteral("女")}, [self](int gender) {
            // Kept even when the server refuses it.
            SpUtil::saveData(SpKeys::welcomeSelectedSex, gender);
            // The choice's index, 0 for 保密, 1 for 男 and 2 for 女, is what is sent.
            if (!self)
                return;
            send<Dynamic>(
                self, ApiMethod::POST, QStringLiteral("/account/updateGender/v1"), {{QStringLiteral("gender"), gender}},
                [self](const Dynamic &) { self->getUserInfoEntity(); }, showError);
        });
}

void UserInfoPage::changePhone()
{
    TextFieldOptions options;
    // Eleven characters, a dial-pad keyboard, and a dialog that cannot be dismissed without an
    // answer.
    options.limit = 11;
    options.cancelable = false;
    options.keyboardType = Qt::ImhDialableCharactersOnly;
    const QPointer<UserInfoPage> self(this);
    DialogUtil::showTextFieldDialog(
        this, {},
        [self](const QString &phone) {
            if (!self)
                return;
            // Same-number rejection applies only when a phone is already bound; with none bound,
            // any number passes this check.
            if (self->m_entity.mobile && phone == self->m_entity.mobileNumber) {
                ToastUtil::showError(QStringLiteral("不能与原手机号相同"));
                return;
            }
            // Counts code points, so a 10-digit entry such as 1380013800 is refused here before
            // any request.
            if (phone.toUcs4().size() != 11) {
                ToastUtil::showError(QStringLiteral("请输入正确的11位手机号"));
                return;
            }
            send<Dynamic>(
                self, ApiMethod::POST, QStringLiteral("/account/getVerifyCode"),
                {{QStringLiteral("phone"), phone}, {QStringLiteral("codeType"), 1}},
                [self, phone](const Dynamic &) {
                    ToastUtil::showSuccess(QStringLiteral("验证码已发送"));
                    // The code dialog gets the same phone that was verified, so updateMobile pairs
                    // the code with that number.
                    self->askCode(phone);
                },
                showError);
        },
        QStringLiteral("输入新手机号"), options);
}

void UserInfoPage::askCode(const QString &phone)
{
    // No countdown here: starting over asks for another code.
    TextFieldOptions options;
    // A four-digit code, digits-only keyboard, and no cancel.
    options.limit = 4;
    options.cancelable = false;
    options.keyboardType = Qt::ImhDigitsOnly;
    const QPointer<UserInfoPage> self(this);
    DialogUtil::showTextFieldDialog(
        this, {},
        [self, phone](const QString &code) {
            if (!self)
                return;
            send<Dynamic>(
                self, ApiMethod::POST, QStringLiteral("/account/updateMobile/v1"),
                {{QStringLiteral("mobile"), phone}, {QStringLiteral("code"), code}},
                [self](const Dynamic &) { self->getUserInfoEntity(); }, showError);
        },
        QStringLiteral("输入验证码"), options);
}

void UserInfoPage::changeAvatar()
{
    // Off the PC, this method does nothing.
    if (Responsive::isPC()) {
        ToastUtil::showInfo(QStringLiteral("PC端暂不支持修改头像，请前往移动端"));
        return;
    }
    // Phones pick, crop and upload a picture; there is no gallery here.
}

void UserInfoPage::closeAndSignOut()
{
    // The page's dialog goes first, so that nothing of it stays over the sign-in page.
    closePage();
    // Sign-out follows the close, so the provider's logout runs after the page is gone.
    ThemeWrapper::of<UserInfoProvider>().logout();
}

void UserInfoPage::logout()
{
    SimpleDialogOptions options;
    options.destructive = true; // the account's data leaves this machine
    const QPointer<UserInfoPage> self(this);
    options.onOKCallback = [self] {
        if (self)
            self->closeAndSignOut();
    };
    DialogUtil::showSimpleDialog(this, logoutContent(), QStringLiteral("退出登录"), options);
}

void UserInfoPage::deleteAccount(int step)
{
    const auto steps = deletionSteps();
    const QPointer<UserInfoPage> self(this);
    SimpleDialogOptions options;
    options.destructive = true; // each step leads on to deleting the account
    // Only the last step, index 4, gets the 确认注销 button; the others keep the dialog's default
    // text.
    if (step == steps.size() - 1)
        options.textOK = QStringLiteral("确认注销");
    // `last` is fixed when the dialog is built, so each OK either opens step + 1 or sends the
    // request.
    options.onOKCallback = [self, step, last = step == steps.size() - 1] {
        if (!self)
            return;
        if (!last) {
            // Each step opens as a new dialog; dismissing any of them ends the sequence without a
            // request.
            self->deleteAccount(step + 1);
            return;
        }
        // The answer belongs to the account, not to this page: the page may be closed while
        // it is under way, and the account it deleted must still be signed out. It is
        // dropped when that account is no longer the one signed in.
        auto &user = ThemeWrapper::of<UserInfoProvider>();
        send<Dynamic>(
            &user, ApiMethod::POST, QStringLiteral("/account/deleteAllAccount/v1"), {},
            [self, deleted = user.userId](const Dynamic &) {
                auto &current = ThemeWrapper::of<UserInfoProvider>();
                if (current.userId != deleted)
                    return;
                current.logout();
                // The page is closed only if it still exists; the sign-out above happens either
                // way.
                if (self)
                    self->closePage();
            },
            showError);
    };
    // `step` must be within deletionSteps; only 0 and step + 1 are ever passed.
    DialogUtil::showSimpleDialog(this, steps[step].second, steps[step].first, options);
}
