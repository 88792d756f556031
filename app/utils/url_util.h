#pragma once
#include <QString>
#include <functional>

class QWidget;

// Hands links and store pages to the system.
class UrlUtil {
public:
    // Opens an absolute https address with a host; anything else, or an address the
    // system cannot open, gives the error toast "无法打开链接" followed by the address.
    static bool launchUrl(const QString &address);
    // The application's store page: nothing on a desktop.
    static void launchMarket();
    static void launchAndroidMarket(const QString &packageName);

    // Opens the page registered under `routeName` (nothing for an unknown name).
    static void launchPage(const QWidget *context, const QString &routeName);
    static void registerPage(const QString &routeName, std::function<QWidget *()> build);
};
