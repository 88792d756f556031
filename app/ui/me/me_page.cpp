/*
 * Builds the "me" tab: a clickable header with the user's avatar, name and ID that opens the user
 * info page, followed by untitled sections of setting rows for the theme, platforms, sharing,
 * rating, settings, user groups, help and about. MePage rebuilds every row when the user info,
 * theme state or language provider notifies, and when the frame applies a new theme. The single
 * MeHeader survives each rebuild; it is only restyled, refreshed and moved into the new list. Row
 * taps hold a QPointer to the page and do nothing once it is gone.
 */
#include "me_page.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/language_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/setting_row.h"
#include "ui/common/svg_icon.h"
#include "ui/index/avatar_image.h"
#include "ui/me/about_page.h"
#include "ui/me/global_setting_page.h"
#include "ui/me/help_page.h"
#include "ui/me/multi_platform_page.h"
#include "ui/me/notification_page.h"
#include "ui/me/user_info_page.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/package_util.h"
#include "utils/page_util.h"
#include "utils/toast_util.h"
#include "utils/url_util.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor bodyText(const ThemeData &t)
{
    return t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor;
}

// Sets only WindowText, which QLabel paints its text with, leaving the rest of the label's palette
// alone.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// The filled dot after the theme's name.
class ThemeDot : public QWidget {
public:
    // The colour is stored as a dynamic property and read back in paintEvent.
    explicit ThemeDot(const QColor &color, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ThemeDot"));
        setProperty("color", color);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(property("color").value<QColor>());
        // The 2 px inset draws a 12 px circle centred in the fixed 16 px square.
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
};

} // namespace

// ---- the header

MeHeader::MeHeader(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("MeHeader"));
    setBackgroundRole(QPalette::Window); // the labels inside keep their WindowText colours
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The height is fixed at a minimum of 88, which is the 56 px avatar plus the 16 px top and
    // bottom margins.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(88);

    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 16, 16, 16);
    h->setSpacing(16);
    // The avatar takes neither focus nor the mouse, so clicks and keyboard focus belong to the
    // header button.
    m_avatar = new AvatarImage(this, 56);
    m_avatar->setFocusPolicy(Qt::NoFocus);
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(m_avatar);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    // The stretches above and below centre the name and ID vertically beside the avatar.
    column->addStretch(1);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("MeUserName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_name);
    m_id = new QLabel(this);
    m_id->setObjectName(QStringLiteral("MeUserId"));
    m_id->setTextFormat(Qt::PlainText);
    m_id->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_id);
    column->addStretch(1);
    h->addLayout(column, 1);

    m_chevron = new QLabel(this);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(m_chevron);

    // Each click makes a new UserInfoPage and hands it to PageUtil::openPage.
    connect(this, &QAbstractButton::clicked, this, [this] { PageUtil::openPage(this, new UserInfoPage); });
    restyle();
    refresh();
}

// For example, idText(1024, true) gives "ID: 1024" followed by two spaces and a seedling emoji.
QString MeHeader::idText(qint64 userId, bool isSeedUser)
{
    QString text = QStringLiteral("ID: ") + QString::number(userId);
    if (isSeedUser)
        text += QStringLiteral("  \U0001F331");
    return text;
}

// Reads the provider's current avatar, name and ID without changing any style; rebuild calls it
// after restyle.
void MeHeader::refresh()
{
    const auto &user = ThemeWrapper::of<UserInfoProvider>();
    m_avatar->setUrl(user.avatar);
    m_name->setText(user.userName);
    m_id->setText(idText(user.userId, user.isSeedUser));
}

// Re-applies the current theme's fonts and colours to the avatar spinner, the labels and the
// chevron, then repaints.
void MeHeader::restyle()
{
    const ThemeData &t = AppStyle::theme();
    m_avatar->setSpinnerColor(bodyText(t));
    m_name->setFont(AppStyle::font(18, true));
    setTextColor(m_name, t.titleTextColor.isValid() ? t.titleTextColor : t.textColor);
    m_id->setFont(AppStyle::font(12));
    setTextColor(m_id, bodyText(t));
    m_chevron->setPixmap(
        SvgIcon::material(QStringLiteral("chevron_right"), withAlpha(bodyText(t), 0.3), 20, devicePixelRatioF()));
    update();
}

void MeHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &t = AppStyle::theme();
    // The card colour falls back to the palette's Base colour when the theme has none.
    p.fillRect(rect(), t.cardColor.isValid() ? t.cardColor : palette().color(QPalette::Base));
    // A pressed header gets an 8% text-colour wash and a hovered one 4%, on top of the card
    // colour.
    if (isDown() || underMouse())
        p.fillRect(rect(), withAlpha(t.textColor, isDown() ? 0.08 : 0.04));
    // The 2 px focus ring is inset by 1 px so the whole stroke lies inside the widget.
    if (hasFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlpha(t.secondary.isValid() ? t.secondary : t.primary, 0.9), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void MeHeader::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter without modifiers is accepted and clicks the header, which opens the user
    // info page; other keys go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- the page

MePage::MePage(QWidget *parent) : PageScaffold(S::of().pageIndex4(), parent)
{
    setObjectName(QStringLiteral("MePage"));
    m_header = new MeHeader;
    // The scanner button of the title bar exists on phones only.

    const auto follow = [this](ChangeNotifier &holder) {
        // All the providers lead to the same slot, so any change to any of them rebuilds every
        // row.
        connect(&holder, &ChangeNotifier::changed, this, &MePage::rebuild);
    };
    follow(ThemeWrapper::of<UserInfoProvider>());
    follow(ThemeWrapper::of<ThemeStateProvider>());
    follow(ThemeWrapper::of<LanguageProvider>());
    // The frame applies a new theme after the holder has notified: the rows take its
    // colours then. This also builds the rows the first time.
    AppStyle::follow(this, [this] { rebuild(); });
}

// The app name is wrapped in 【】 and the product page URL is appended directly, with no separator.
QString MePage::recommendText()
{
    return QStringLiteral("【") + PackageUtil::getAppName()
           + QStringLiteral("】是一款高颜值的清单、待办软件，推荐使用。") + MyConfig::instance().productPageUrl;
}

void MePage::rebuild()
{
    // The title is read again here so that a language change reaches it.
    titleLabel()->setText(S::of(this).pageIndex4());
    m_header->restyle();
    m_header->refresh();

    // The header stays (its picture is not loaded again); the rows are made anew.
    if (m_list) {
        m_header->setParent(nullptr);
        m_list->hide(); // setBody() lets it go
    }
    auto *list = new SettingList;
    list->addGap(12);
    list->addWidget(m_header);
    list->addGap(12);

    const QPointer<MePage> self(this);
    // list is a local pointer captured by reference; link is only used before this function
    // returns.
    const auto link = [&list](const QString &text, const QString &icon, std::function<void()> tap) {
        list->addRow(SettingRow::linkRow(text, icon, std::move(tap)));
    };
    // open wraps a factory, so a page is made only when its row is tapped, and each tap makes a
    // new one.
    const auto open = [self](auto make) {
        return [self, make] {
            if (self)
                PageUtil::openPage(self, make());
        };
    };

    // 1: the theme, its name and a dot in its colour (black for the dark theme).
    list->addSection(QString());
    {
        const auto &themes = ThemeWrapper::of<ThemeStateProvider>();
        // The index and dot colour are read once per rebuild, while valueText reads the theme name
        // each time the row asks for it.
        const int index = themes.themeIndex;
        SettingRow::Options o;
        o.text = QStringLiteral("主题");
        o.iconName = QStringLiteral("palette_outlined");
        o.valueText = [] { return ThemeWrapper::of<ThemeStateProvider>().themeEntity().name; };
        // The dark theme gets a black dot instead of its own primary colour.
        o.valueWidget = new ThemeDot(index == ThemeStateProvider::kDarkIndex ? QColor(Qt::black)
                                                                            : themes.themeEntity().themeData.primary);
        o.onTap = [self] {
            if (self)
                self->chooseTheme();
        };
        list->addRow(new SettingRow(std::move(o)));
    }

    // 2: the platforms.
    list->addSection(QString());
    {
        SettingRow::Options o;
        o.text = QStringLiteral("跨平台");
        o.iconName = QStringLiteral("devices_outlined");
        o.valueText = [] { return QStringLiteral("手机+平板+电脑+手表"); };
        o.trailing = SettingRow::Trailing::Chevron;
        o.onTap = open([] { return new MultiPlatformPage; });
        auto *row = new SettingRow(std::move(o));
        // Keeps the long platform list on one line.
        row->valueLabel()->setWordWrap(false);
        list->addRow(row);
    }

    // 3: recommending and rating.
    list->addSection(QString());
    link(QStringLiteral("推荐给朋友"), QStringLiteral("people_outlined"), [self] {
        if (self)
            self->recommend();
    });
    link(QStringLiteral("五星好评"), QStringLiteral("star_outlined"), [self] {
        if (self)
            self->rate();
    });

    // 4: settings. The home-screen widget settings ("桌面小组件配置") exist on Android only.
    list->addSection(QString());
    link(QStringLiteral("全局设置"), QStringLiteral("settings_outlined"), open([] { return new GlobalSettingPage; }));
    link(QStringLiteral("通知提醒设置"), QStringLiteral("notifications_active_outlined"),
         open([] { return new NotificationPage; }));

    // 5: the users' groups, help and about. On a desktop the groups show their QR codes.
    list->addSection(QString());
    link(QStringLiteral("加入QQ交流群"), QStringLiteral("chat_bubble_outlined"), [self] {
        if (self)
            DialogUtil::showSimpleImageDialog(self, QString::fromLatin1(kQqGroupPicture), {}, {},
                                              QStringLiteral("QQ交流群"));
    });
    link(QStringLiteral("加入微信交流群"), QStringLiteral("message_outlined"), [self] {
        if (self)
            DialogUtil::showSimpleImageDialog(self, QString::fromLatin1(kWechatGroupPicture), {}, {},
                                              QStringLiteral("微信交流群"));
    });
    link(QStringLiteral("帮助与反馈"), QStringLiteral("feedback_outlined"), open([] { return new HelpPage; }));
    link(QStringLiteral("关于"), QStringLiteral("all_inclusive"), open([] { return new AboutPage; }));

    // The list is remembered so the next rebuild can detach the header from it.
    m_list = list;
    setBody(list);
}

void MePage::chooseTheme()
{
    DialogUtil::showThemeSelectDialog(this, false,
                                      [](int index) { ThemeWrapper::of<ThemeStateProvider>().changeThemeData(index); });
}

void MePage::recommend()
{
    // Without a registered share plugin, nothing happens and no toast is shown.
    auto *share = PluginRegistry::get<ShareInterface>();
    if (!share)
        return;
    share->shareText(recommendText());
    // A desktop has no share sheet: the text went to the clipboard, which the user is told.
    ToastUtil::showSuccess(QStringLiteral("已复制到剪切板"));
}

void MePage::rate()
{
    // On a desktop there is no store to open, so only the thank-you toast is shown.
    if (Responsive::isPC()) {
        ToastUtil::showSuccess(QStringLiteral("好评已收到，感谢您的支持，祝您天天开心(*^▽^*)"));
        return;
    }
    UrlUtil::launchMarket();
}
