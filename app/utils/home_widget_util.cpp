/*
 * Both updates return an already finished future and do nothing else.
 */
#include "home_widget_util.h"

#include <QPromise>


QFuture<void> HomeWidgetUtil::update()
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> HomeWidgetUtil::updateClass()
{
    return QtFuture::makeReadyFuture();
}
