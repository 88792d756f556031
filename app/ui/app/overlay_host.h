#pragma once
#include <QWidget>

// The widget that carries the overlays (toasts, loading overlay, dialogs and opened
// pages) as children over the current screen: MyApp once it exists, else the engine view.
class OverlayHost {
public:
    // `context` helps only while no host is registered (its window is used then).
    static QWidget *get(const QWidget *context = nullptr);
    static void set(QWidget *host);
};
