#pragma once
#include <QString>

class QMenu;
class QWidget;

// The pop-up menus of the screens. A menu is a window of its own: it does not take the
// colours of the screen that opens it, so it is given the theme's, and the icons that the
// screens tint with the theme's text colours stay readable on it in every theme.
class AppMenu {
public:
    static QMenu *create(QWidget *parent, const QString &objectName);
    // Rows 48 high, text 15, the icon 12 from the leading edge: the menus of the task rows,
    // the task detail page and the calendar's modes.
    static QMenu *createTall(QWidget *parent, const QString &objectName);
};
