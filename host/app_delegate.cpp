/*
 * Tells the application to quit when its last window closes, as the delegate answers.
 */
#include "app_delegate.h"

#include <QApplication>

AppDelegate::AppDelegate(QApplication *app) : QObject(app)
{
    app->setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}
