/*
 * Builds the screens' pop-up menus: create gives each menu its object name and the current theme's
 * palette, and createTall starts from create, then adds the 15 font and the taller row style
 * sheet.
 */
#include "app_menu.h"

#include "ui/app/app_style.h"

#include <QMenu>

QMenu *AppMenu::create(QWidget *parent, const QString &objectName)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(objectName);
    menu->setPalette(AppStyle::theme().palette());
    return menu;
}

QMenu *AppMenu::createTall(QWidget *parent, const QString &objectName)
{
    QMenu *menu = create(parent, objectName);
    menu->setFont(AppStyle::font(15));
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0px 16px 0px 12px;}"
                                       "QMenu::icon{padding-left:12px;}"));
    return menu;
}
