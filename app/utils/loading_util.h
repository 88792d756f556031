#pragma once
#include <QString>

class QWidget;

// The global loading overlay: a spinner (or a result mark) with a status text, centred
// in the window. It never takes a click: the page beneath stays usable.
class LoadingUtil {
public:
    // Shows the spinner with `status` below it (the spinner alone for ""); a show while
    // one is on screen replaces it at once.
    static void show(const QString &status = QString());
    // Hides the overlay with its fade.
    static void dismiss();
    // A check mark with the text, hidden by itself after the display time.
    static void showSuccess(const QString &status = QStringLiteral("上传完毕"));
    // A cross with the text, hidden by itself after the display time.
    static void showError(const QString &status);

    static bool isShowing();
    static QWidget *overlay();
};
