#pragma once
#include <QString>

class QWidget;

// Short messages near the top of the window, one at a time. `length` 1 shows a toast
// for 3 s, any other value for 2 s. Messages are shown as plain text.
class ToastUtil {
public:
    static void showInfo(const QString &message, int length = 0);
    // A missing message reads "null".
    static void showError(const QString &message = QString(), int length = 0);
    static void showWarning(const QString &message, int length = 0);
    static void showSuccess(const QString &message, int length = 0);

    // Vertical place of the toast: -1 the top edge, 1 the bottom edge.
    static double getAlign();

    // The toast on screen, or nullptr.
    static QWidget *current();
    static int durationMs(int length) { return length == 1 ? 3000 : 2000; }
};
