#include "home_widget_util.h"

#include <QPromise>

namespace {
QFuture<void> done()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}
} // namespace

QFuture<void> HomeWidgetUtil::update()
{
    return done();
}

QFuture<void> HomeWidgetUtil::updateClass()
{
    return done();
}
