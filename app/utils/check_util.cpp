/*
 * Runs the start-up prompts: the rating request, the server's launch notice, this build's update
 * notes, the update check, the notification-setup hint and the privacy consent sheet. Each check
 * in the start chain returns true when it showed nothing and false when it opened a dialog, so
 * checkStart stops at the first dialog. Stored preferences record what the user has already
 * answered or seen, which keeps each prompt from repeating. Two function-local hooks let callers
 * replace the quit on refusal and the notification page that gets built.
 */
#include "check_util.h"

#include "brand_util.h"
#include "clock.h"
#include "config/my_config.h"
#include "dialog_util/dialog_route.h"
#include "dialog_util/dialog_util.h"
#include "log.h"
#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "package_util.h"
#include "page_util.h"
#include "responsive.h"
#include "sp_keys.h"
#include "sp_util.h"
#include "toast_util.h"
#include "ui/app/app_style.h"
#include "ui/me/notification_page.h"
#include "url_util.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The first open must lie more than this long in the past before the rating prompt appears.
constexpr qint64 kStarDelayMs = 43200000; // 12 hours

// A function-local static, created on first use; it stays empty until setPopForTesting fills it.
std::function<void()> &popHook()
{
    static std::function<void()> hook;
    return hook;
}

// Stays empty unless setNotificationPageFactory fills it; when empty, buildNotificationPage falls
// back to a NotificationPage.
std::function<QWidget *()> &notificationPageFactory()
{
    static std::function<QWidget *()> build;
    return build;
}

bool isPhone()
{
    return Responsive::isMobile();
}

// A link from the server opens only as an absolute https address with a host.
bool isSafeLink(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void showErrorOf(const ErrorEntity &error)
{
    ToastUtil::showError(error.messageOr());
}

QString linkHtml(const QString &href, const QString &text)
{
    // Only the visible text is escaped; the href is what linkActivated reports when the link is
    // clicked.
    return QStringLiteral("<a href=\"%1\" style=\"color:#2196F3;text-decoration:none;\">%2</a>")
        .arg(href, text.toHtmlEscaped());
}

} // namespace

qint64 CheckUtil::buildNumber()
{
    // A build number that does not parse becomes 0, so any server version above 0 counts as newer.
    bool ok = false;
    const qint64 number = PackageUtil::getBuildNumber().toLongLong(&ok);
    return ok ? number : 0;
}

QCoro::Task<> CheckUtil::checkStart(QWidget *screen)
{
    // The coroutine resumes after each await, by which time the screen may be gone; the QPointer
    // then reads as null.
    const QPointer<QWidget> guard(screen);
    // Because each check returns false once it opens a dialog, a single start shows at most one of
    // these prompts.
    if (!checkStar(screen))
        co_return;
    const bool nothingShown = co_await checkNews(screen);
    // The chain stops both when a notice was shown and when the screen was destroyed during the
    // request.
    if (!nothingShown || !guard)
        co_return;
    if (!checkUpdateContent(screen))
        co_return;
    // Passing false means an automatic check: skipped versions stay silent and no "latest version"
    // toast appears.
    co_await checkUpdate(screen, false);
}

bool CheckUtil::checkStar(QWidget *screen)
{
    // A stored 0 means no first open has been recorded yet, so the first call records the current
    // time.
    qint64 firstOpen = SpUtil::getData<qint64>(SpKeys::firstOpenTimestamp, 0);
    if (firstOpen == 0) {
        firstOpen = Clock::currentMSecsSinceEpoch();
        SpUtil::saveData(SpKeys::firstOpenTimestamp, firstOpen);
    }
    if (SpUtil::getData<bool>(SpKeys::ifHasClicked, false))
        return true;
    // The comparison is inclusive, so exactly 12 hours after the first open still waits; one
    // millisecond later the prompt can show.
    if (Clock::currentMSecsSinceEpoch() - firstOpen <= kStarDelayMs)
        return true;
    // The prompt never appears on a non-phone, although the first-open time is still recorded.
    if (!isPhone())
        return true;

    SimpleDialogOptions options;
    // The dialog cannot be dismissed without a button. Only the buttons store ifHasClicked, so the
    // prompt returns on every start until one of them is pressed.
    options.cancelable = false;
    options.textCancel = QStringLiteral("残忍拒绝");
    options.textOK = QStringLiteral("五星好评");
    options.onCancelCallback = [] { SpUtil::saveData(SpKeys::ifHasClicked, true); };
    options.onOKCallback = [] {
        SpUtil::saveData(SpKeys::ifHasClicked, true);
        UrlUtil::launchMarket();
    };
    DialogUtil::showSimpleDialog(
        screen,
        QStringLiteral("亲爱的用户您好，您已经使用本软件一段时间了，如果您觉得它还不错，可否给它一个五星好评，"
                       "这样可以让它被更多的人看到，帮助它成长，也能让我们的开发更有动力，赠人玫瑰，手有余香，"
                       "非常感谢您的支持 🌹🌹🌹。"),
        QStringLiteral("来自开发者的问候"), options);
    return false;
}

QCoro::Task<bool> CheckUtil::checkNews(QWidget *screen)
{
    const QPointer<QWidget> guard(screen);
    DioManager::Options<LaunchDialogEntity> options;
    options.error = showErrorOf;
    options.context = screen;
    const auto answer = co_await DioManager::instance().request<LaunchDialogEntity>(
        ApiMethod::GET, QStringLiteral("/console/launchDialog"), options);
    // A failed request, a non-200 code or missing data counts as nothing shown, so the chain goes
    // on.
    if (!guard || !answer || answer->code != 200 || !answer->data)
        co_return true;
    const LaunchDialogEntity &notice = *answer->data;
    // Only an id above the last stored one is shown. With the default of -1, an id of 0 shows. If
    // 5 is stored, id 5 is skipped and id 6 shows. A notice without an id is skipped.
    if (!notice.id.isSet() || notice.id() <= SpUtil::getData<qint64>(SpKeys::launchDialogId, -1))
        co_return true;
    showNews(screen, notice);
    co_return false;
}

void CheckUtil::showNews(QWidget *screen, const LaunchDialogEntity &notice)
{
    // The fields are copied into values so that the callbacks capture their own copies rather than
    // the notice reference.
    const qint64 id = notice.id();
    const qint64 type = notice.type.valueOr(-1);
    const QString param1 = notice.param1.valueOr(QString());
    const QPointer<QWidget> guard(screen);
    // The first callback only stores the id; the second stores it and then opens the target.
    // Either way, the same notice does not return.
    DialogUtil::showImageDialog(
        screen, notice.image.valueOr(QString()), [id] { SpUtil::saveData(SpKeys::launchDialogId, id); },
        [id, type, param1, guard] {
            SpUtil::saveData(SpKeys::launchDialogId, id);
            // The screen may be null by then if it was destroyed while the dialog was open.
            openNotice(guard.data(), type, param1);
        },
        notice.title.valueOr(QString()));
}

void CheckUtil::openNotice(QWidget *screen, qint64 type, const QString &param1)
{
    // Type 0 opens an address, 1 opens a web page only after isSafeLink approves it, 2 opens the
    // Android market with param1, and 3 opens a page route. Any other type, including -1 for a
    // missing one, does nothing.
    switch (type) {
    case 0:
        UrlUtil::launchUrl(param1);
        break;
    case 1:
        // A PC opens it in the browser.
        if (isSafeLink(param1))
            PageUtil::openWebPage(screen, QString(), param1);
        else
            ToastUtil::showError(QStringLiteral("打开网页失败"));
        break;
    case 2:
        UrlUtil::launchAndroidMarket(param1);
        break;
    case 3:
        UrlUtil::launchPage(screen, param1);
        break;
    default:
        break;
    }
}

bool CheckUtil::checkUpdateContent(QWidget *screen)
{
    // Notes are stored under the build number by checkUpdate when it saw a newer version; the read
    // flag is kept per build as well.
    const qint64 build = buildNumber();
    const QString notes = SpUtil::getData<QString>(SpKeys::updateNotes(build), QString());
    const bool hasRead = SpUtil::getData<bool>(SpKeys::updateNotesRead(build), false);
    if (notes.isEmpty() || hasRead)
        return true;

    SimpleDialogOptions options;
    options.cancelable = true;
    options.textCancel = QStringLiteral("我知道了");
    options.textOK = QStringLiteral("给个好评");
    // Either button marks this build's notes as read, so they show only once.
    options.onCancelCallback = [build] { SpUtil::saveData(SpKeys::updateNotesRead(build), true); };
    options.onOKCallback = [build] {
        SpUtil::saveData(SpKeys::updateNotesRead(build), true);
        // A phone goes to the market, while other devices just get a thank-you toast.
        if (isPhone())
            UrlUtil::launchMarket();
        else
            ToastUtil::showInfo(QStringLiteral("好评已接收，感谢您的支持~"));
    };
    DialogUtil::showSimpleDialog(screen, notes, QStringLiteral("本次更新内容"), options);
    return false;
}

QCoro::Task<bool> CheckUtil::checkUpdate(QWidget *screen, bool isUserAsked)
{
    const QPointer<QWidget> guard(screen);
    DioManager::Options<AppUpdateEntity> options;
    options.error = showErrorOf;
    options.context = screen;
    const auto answer = co_await DioManager::instance().request<AppUpdateEntity>(
        ApiMethod::GET, QStringLiteral("/console/appUpdate/v1"), options);
    // As in checkNews, a failed or empty answer counts as nothing shown.
    if (!guard || !answer || answer->code != 200 || !answer->data)
        co_return true;
    const AppUpdateEntity &update = *answer->data;
    const qint64 version = update.lastestVersionCode;
    // If the build is 120 and the server reports 121, the notes are saved under 121 and
    // checkUpdateContent shows them once 121 runs.
    if (version > buildNumber()) {
        // Kept so that the notes show once that version runs; the key is made from the
        // parsed number only.
        SpUtil::saveData(SpKeys::updateNotes(version), update.updateContent);
        // Automatic checks stay silent up to the skipped version: with 121 skipped, 121 is hidden
        // but 122 is shown. A check the user asked for always shows.
        if (!isUserAsked && SpUtil::getData<qint64>(SpKeys::jumpVersion, -1) >= version)
            co_return true;
        showUpdate(screen, update);
        co_return false;
    }
    // The "latest version" toast appears only when the user asked and no newer version exists.
    if (isUserAsked)
        ToastUtil::showInfo(QStringLiteral("已经是最新版本了"));
    co_return true;
}

void CheckUtil::showUpdate(QWidget *screen, const AppUpdateEntity &update)
{
    SimpleDialogOptions options;
    options.cancelable = false;
    options.textCancel = QStringLiteral("忽略此版");
    options.textOK = QStringLiteral("现在更新");
    // Only these two values are captured by the cancel callback.
    const bool isForce = update.isForce;
    const qint64 version = update.lastestVersionCode;
    options.onCancelCallback = [isForce, version] {
        // A forced update cannot be skipped: cancelling stores no skipped version and only shows a
        // toast.
        if (isForce) {
            ToastUtil::showInfo(QStringLiteral("该版本有重大更新，无法忽略，请尽快更新"));
            return;
        }
        SpUtil::saveData(SpKeys::jumpVersion, version);
    };
    options.onOKCallback = [update] {
        if (isPhone()) {
            // A brand's store is used only when that brand matches and the server flags the store
            // as valid; otherwise the download address goes to the browser.
            const bool inStore = (BrandUtil::isHuawei() && update.huaweiValid) ||
                                 (BrandUtil::isMiui() && update.miuiValid) ||
                                 (BrandUtil::isOppo() && update.oppoValid) ||
                                 (BrandUtil::isVivo() && update.vivoValid) ||
                                 (BrandUtil::isMeizu() && update.meizuValid);
            if (inStore) {
                UrlUtil::launchMarket();
                return;
            }
        }
        // The browser, for an https address only; nothing is downloaded here.
        UrlUtil::launchUrl(update.downloadUrl);
    };
    DialogUtil::showSimpleDialog(screen, update.updateContent,
                                 QStringLiteral("发现新版本") + update.lastestVersionName, options);
}

bool CheckUtil::checkShouldShowNotifySetting(QWidget *screen)
{
    // This check works the other way round from the start chain: it returns true when it opens the
    // dialog. The shown flag is stored only when a button is pressed, not when the dialog appears.
    if (SpUtil::getData<bool>(SpKeys::hasShownNotifySetting, false))
        return false;
    SimpleDialogOptions options;
    options.cancelable = true;
    options.textCancel = QStringLiteral("取消");
    options.textOK = QStringLiteral("去设置");
    options.onCancelCallback = [] { SpUtil::saveData(SpKeys::hasShownNotifySetting, true); };
    const QPointer<QWidget> guard(screen);
    options.onOKCallback = [guard] {
        SpUtil::saveData(SpKeys::hasShownNotifySetting, true);
        // The page comes from the factory hook, or from NotificationPage when no factory is set.
        PageUtil::pushPage(guard.data(), buildNotificationPage());
    };
    DialogUtil::showSimpleDialog(screen,
                                 QStringLiteral("我们为您准备了『微信提醒』和『系统通知』两种提醒方式，"
                                                "您需要稍加设置才能使用。"),
                                 QStringLiteral("缺少重要设置"), options);
    return true;
}

bool CheckUtil::checkPrivacy(QWidget *screen, std::function<void(bool)> onResult)
{
    // When the user agreed earlier, or on a PC, the result true is reported at once and
    // synchronously, and no sheet opens.
    if (SpUtil::getData<bool>(SpKeys::agreePrivacy20211011, false) || Responsive::isPC()) {
        if (onResult)
            onResult(true);
        return true;
    }

    const ThemeData &theme = AppStyle::theme();
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("PrivacySheet"));
    auto *v = new QVBoxLayout(sheet);
    v->setContentsMargins(20, 20, 20, 20);
    v->setSpacing(16);

    auto *title = new QLabel(QStringLiteral("隐私政策与用户协议"), sheet);
    title->setObjectName(QStringLiteral("PrivacyTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppStyle::font(18, true));
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);

    // Only the two links are markup; every piece of text is escaped.
    const QString html =
        QStringLiteral("亲爱的用户，欢迎您信任并使用").toHtmlEscaped() + PackageUtil::getAppName().toHtmlEscaped() +
        QStringLiteral("。我们依据相关法律制定了").toHtmlEscaped() +
        linkHtml(QStringLiteral("agreement"), QStringLiteral("《用户协议》")) + QStringLiteral("和").toHtmlEscaped() +
        linkHtml(QStringLiteral("privacy"), QStringLiteral("《隐私政策》")) +
        QStringLiteral("帮助您了解我们收集、使用、存储和共享个人信息的情况，请您在同意之前仔细阅读并充分理解相关条款，"
                       "方便您了解自己的相关权利。")
            .toHtmlEscaped();
    auto *text = new QLabel(sheet);
    text->setObjectName(QStringLiteral("PrivacyText"));
    text->setTextFormat(Qt::RichText);
    text->setText(html);
    text->setWordWrap(true);
    // Links are not opened externally, so clicks arrive at linkActivated. There "agreement" and
    // "privacy" map to the configured addresses, and any other link is ignored.
    text->setOpenExternalLinks(false);
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    text->setFont(AppStyle::font(14));
    const QPointer<QWidget> guard(screen);
    QObject::connect(text, &QLabel::linkActivated, text, [guard](const QString &link) {
        const MyConfig &config = MyConfig::instance();
        if (link == QLatin1String("agreement"))
            PageUtil::openWebPage(guard.data(), QStringLiteral("用户协议"), config.userAgreementUrl);
        else if (link == QLatin1String("privacy"))
            PageUtil::openWebPage(guard.data(), QStringLiteral("隐私政策"), config.privacyPolicyUrl);
    });
    v->addWidget(text);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // Builds a flat pill button: a 22 px radius on a 44 px height rounds the ends fully. The
    // button takes an equal share of the row.
    auto button = [&](const QString &label, const QString &name, const QColor &fill, const QColor &color) {
        auto *b = new QPushButton(label, sheet);
        b->setObjectName(name);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(44);
        b->setFont(AppStyle::font(15, true));
        b->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:22px;background:%1;color:%2;}")
                             .arg(fill.name(QColor::HexArgb), color.name(QColor::HexArgb)));
        row->addWidget(b, 1);
        return b;
    };
    // Falls back to black when the theme has no valid body-text colour. The refuse fill is that
    // colour at 8 % opacity.
    QColor refuseFill = theme.bodyTextColor.isValid() ? theme.bodyTextColor : QColor(Qt::black);
    refuseFill.setAlphaF(0.08f);
    auto *refuse = button(QStringLiteral("拒绝并退出"), QStringLiteral("PrivacyRefuse"), refuseFill,
                          theme.bodyTextColor.isValid() ? theme.bodyTextColor : QColor(Qt::black));
    auto *agree = button(QStringLiteral("同意"), QStringLiteral("PrivacyAgree"),
                         theme.secondary.isValid() ? theme.secondary : QColor(0xFF2196F3), Qt::white);
    DialogRoute::setDefaultButton(agree);
    v->addLayout(row);

    // If the route is already closed, the handler returns without reporting again, which keeps
    // onResult from firing twice. Without a route, the result is still reported. A refusal then
    // calls pop, which by default quits the application.
    auto closeWith = [sheet, onResult](bool agreed) {
        if (auto *route = DialogRoute::of(sheet)) {
            if (route->isClosed())
                return;
            route->close(agreed);
        }
        if (onResult)
            onResult(agreed);
        if (!agreed)
            pop();
    };
    QObject::connect(refuse, &QPushButton::clicked, refuse, [closeWith] { closeWith(false); });
    QObject::connect(agree, &QPushButton::clicked, agree, [closeWith] { closeWith(true); });

    DialogRoute::Options o;
    o.barrierDismissible = false;
    o.radius = 10;
    o.roundBottom = false;
    // On small screens the sheet opens as a bottom sheet.
    o.bottomSheet = Responsive::isSmall(screen);
    DialogRoute::open(screen, sheet, o);
    // Returns false because the answer arrives later through onResult.
    return false;
}

void CheckUtil::pop()
{
    if (popHook()) {
        popHook()();
        return;
    }
    // The quit is queued, so it runs after the current event, such as the button's click handler,
    // has returned.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void CheckUtil::setPopForTesting(std::function<void()> pop)
{
    popHook() = std::move(pop);
}

void CheckUtil::setNotificationPageFactory(std::function<QWidget *()> build)
{
    notificationPageFactory() = std::move(build);
}

QWidget *CheckUtil::buildNotificationPage()
{
    const auto &build = notificationPageFactory();
    return build ? build() : new NotificationPage;
}
