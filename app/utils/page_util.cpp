/*
 * Chooses how a page is shown from the layout and platform. Pages opened here end in
 * DialogRoute::open, either as a bounded, click-outside-dismissible dialog or as a full-window
 * page over the scaffold background.
 */
#include "page_util.h"

#include "dialog_util/dialog_route.h"
#include "feed_back_util.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "toast_util.h"
#include "web_module.h"


void PageUtil::openPage(const QWidget *context, QWidget *page)
{
    if (!Responsive::isLarge(context)) {
        pushPage(context, page);
        return;
    }
    DialogRoute::Options o;
    o.maxWidth = 420;
    o.maxHeight = 500;
    o.insetX = 40;
    o.insetY = 24;
    o.radius = 8;
    o.shadow = false;
    o.expand = true;
    o.barrierDismissible = true;
    DialogRoute::open(context, page, o);
}

void PageUtil::pushPage(const QWidget *context, QWidget *page)
{
    DialogRoute::Options o;
    // A width no window reaches, so with zero insets the page spans the whole window. With a
    // transparent barrier that a click does not dismiss, closing is left to the page.
    o.maxWidth = 1 << 20;
    o.insetX = 0;
    o.insetY = 0;
    o.radius = 0;
    o.shadow = false;
    o.expand = true;
    o.barrierDismissible = false;
    o.barrierColor = Qt::transparent;
    o.background = AppStyle::theme().scaffoldBackground;
    DialogRoute::open(context, page, o);
}

void PageUtil::openWebPage(const QWidget *context, const QString &title, const QString &url, bool useBrowser)
{
    if (Responsive::isPC() || useBrowser) {
        FeedBackUtil::openUri(QStringLiteral("https"), url, QString(), QStringLiteral("打开网页失败"));
        return;
    }
    // The web engine is loaded with the first web page.
    QWidget *page = WebModule::createWebViewPage(title, url);
    // A null page means no web view could be made; the user sees the same text that is passed to
    // openUri.
    if (!page) {
        ToastUtil::showError(QStringLiteral("打开网页失败"));
        return;
    }
    pushPage(context, page);
}

void PageUtil::startTodoDetailPageWithId(const QString &todoIndexId)
{
    // Only records the selection in the running-task provider; nothing is opened here.
    ThemeWrapper::of<TodoRunningProvider>().saveSelectedTodoIndexId(todoIndexId);
}
