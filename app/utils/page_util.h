#pragma once
#include <QString>

class QWidget;

// Opens pages of the application, web pages and the task detail page.
class PageUtil {
public:
    // On a large layout a dialog of at most 420 by 500 that a click outside closes;
    // otherwise a new full-screen page. Takes over `page`.
    static void openPage(const QWidget *context, QWidget *page);
    // On a PC, or with `useBrowser`, the system browser (https only); otherwise the
    // in-app web page.
    static void openWebPage(const QWidget *context, const QString &title, const QString &url,
                            bool useBrowser = false);
    // Selects the task; the detail page follows the selection.
    static void startTodoDetailPageWithId(const QString &todoIndexId);

    // A page over the whole window (closed by the page itself).
    static void pushPage(const QWidget *context, QWidget *page);
};
