/*
 * Builds the 跨平台 page as one list of rows under three headings: mobile, desktop and watch. Only
 * the three desktop rows react to a tap, and each opens the configured product page in the app's
 * web page. The other rows show their text only, and the watch rows use a faded colour.
 */
#include "multi_platform_page.h"

#include "config/my_config.h"
#include "ui/app/app_style.h"
#include "ui/common/setting_row.h"
#include "utils/page_util.h"

#include <QPointer>

MultiPlatformPage::MultiPlatformPage(QWidget *parent) : PageScaffold(QStringLiteral("跨平台"), parent)
{
    setObjectName(QStringLiteral("MultiPlatformPage"));
    const ThemeData &t = AppStyle::theme();
    // Falls back to the primary colour when the theme has no valid secondary colour.
    const QColor accent = t.secondary.isValid() ? t.secondary : t.primary;
    QColor muted = t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor;
    muted.setAlphaF(0.5);
    // The tap closure holds a QPointer, so a tap that arrives after the page has been destroyed
    // does nothing.
    const QPointer<MultiPlatformPage> self(this);
    m_list = new SettingList;

    const auto add = [this](const QString &name, const QString &value, const QColor &color,
                            std::function<void()> tap) {
        SettingRow::Options o;
        o.text = name;
        o.valueText = [value] { return value; };
        o.valueColor = color;
        o.onTap = std::move(tap);
        // Rows added with an empty function, `{}`, get no chevron, so only the desktop rows look
        // tappable.
        if (o.onTap)
            o.trailing = SettingRow::Trailing::Chevron;
        m_list->addRow(new SettingRow(std::move(o)));
    };
    const auto productPage = [self] {
        if (self)
            PageUtil::openWebPage(self, QStringLiteral("全平台"), MyConfig::instance().productPageUrl, true);
    };

    m_list->addSection(QStringLiteral("移动端"));
    add(QStringLiteral("Android（手机+平板）"), QStringLiteral("应用市场搜索“Kestu”"), accent, {});
    add(QStringLiteral("iOS（iPhone+iPad）"), QStringLiteral("app store搜索“Kestu”"), accent, {});
    m_list->addSection(QStringLiteral("电脑端"));
    for (const QString &name : {QStringLiteral("Windows"), QStringLiteral("macOS"), QStringLiteral("Linux")})
        add(name, MyConfig::instance().productPageUrl, accent, productPage);
    m_list->addSection(QStringLiteral("手表端"));
    add(QStringLiteral("Android Wear"), QStringLiteral("敬请期待"), muted, {});
    add(QStringLiteral("Apple Watch"), QStringLiteral("敬请期待"), muted, {});
    setBody(m_list);
}
