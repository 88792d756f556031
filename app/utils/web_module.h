#pragma once
#include <QString>

class QWidget;

// The in-app web page lives in libAppWeb.so together with the web engine, which is large
// and slow to load; nothing on the way to the first screen needs it. The module is loaded
// beside libApp.so when the first web page opens and stays loaded afterwards.
class WebModule {
public:
    // A new web page (the widget `WebViewPage`) showing `url` under `title`, or nullptr
    // with a reason in *error when the module cannot be loaded.
    static QWidget *createWebViewPage(const QString &title, const QString &url, QString *error = nullptr);
    // Whether the module has been loaded in this process.
    static bool isLoaded();
    // The file the module is loaded from.
    static QString modulePath();
};

// The module's entry, resolved by name.
using WebViewPageCreateFn = QWidget *(*)(const QString &title, const QString &url);
inline constexpr const char *kWebViewPageCreateSymbol = "kestu_web_view_page_create";
