/*
 * Opens links through the URL-launcher plugin and pages by name. Page builders are registered in a
 * process-wide table, and failing links end in an error toast.
 */
#include "url_util.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "page_util.h"
#include "toast_util.h"

#include <QHash>
#include <QUrl>

namespace {
QHash<QString, std::function<QWidget *()>> &routes()
{
    static QHash<QString, std::function<QWidget *()>> all;
    return all;
}
} // namespace

bool UrlUtil::launchUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    auto *launcher = PluginRegistry::get<UrlLauncherInterface>();
    const bool safe = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    // A missing launcher plugin, or one that declines or fails, also ends in the error toast.
    if (safe && launcher && launcher->canLaunch(url) && launcher->launch(url))
        return true;
    ToastUtil::showError(QStringLiteral("无法打开链接") + address);
    return false;
}

void UrlUtil::launchMarket()
{
    // Android and iOS open their store here; a desktop has none.
}

void UrlUtil::launchAndroidMarket(const QString &)
{
    // Android only.
}

void UrlUtil::launchPage(const QWidget *context, const QString &routeName)
{
    // An unknown name gives an empty std::function, which tests false, so nothing is pushed.
    const auto build = routes().value(routeName);
    if (build)
        PageUtil::pushPage(context, build());
}

void UrlUtil::registerPage(const QString &routeName, std::function<QWidget *()> build)
{
    // Registering a name again replaces its earlier builder.
    routes().insert(routeName, std::move(build));
}
