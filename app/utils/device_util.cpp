#include "device_util.h"

#include "responsive.h"

#include <QPromise>

namespace {
DeviceUtil *g_device = nullptr;

} // namespace

QFuture<DeviceUtil *> DeviceUtil::getInstance()
{
    if (!g_device)
        g_device = new DeviceUtil; // only Android and iOS read facts from the platform
    return QtFuture::makeReadyFuture(g_device);
}

DeviceUtil *DeviceUtil::instance()
{
    return g_device;
}

QVariantMap DeviceUtil::deviceInfo()
{
    return g_device ? g_device->m_info : QVariantMap();
}

QString DeviceUtil::brand()
{
    return deviceInfo().value(QStringLiteral("brand")).toString();
}

QFuture<bool> DeviceUtil::isQQInstalled(QObject *bridge)
{
    // There is no QQ bridge on a desktop.
    Q_UNUSED(bridge);
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> DeviceUtil::isWechatInstalled(QObject *bridge)
{
    Q_UNUSED(bridge);
    return QtFuture::makeReadyFuture(false);
}
