#pragma once

#include <QProxyStyle>

// The platform's widget style, unchanged but for one thing: the icon of the menu bar's
// overflow button is read only when it is first drawn. The menu bar asks for it as it is
// built, and reading it makes Qt load every image format plug-in to find out what the file
// is; the window's one menu never overflows, so the start would pay for an icon it never
// shows.
class HostStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
