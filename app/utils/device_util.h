#pragma once
#include <QFuture>
#include <QString>
#include <QVariantMap>

class QObject;

// The device facts. On a desktop nothing is read: the map stays empty, and the
// WeChat and QQ apps count as not installed.
class DeviceUtil {
public:
    static QFuture<DeviceUtil *> getInstance();
    static DeviceUtil *instance();

    // Android: "brand", "model", "sdkInt"; iOS: "model", "systemVersion", "name".
    static QVariantMap deviceInfo();
    static QString brand();

    static QFuture<bool> isQQInstalled(QObject *bridge);
    static QFuture<bool> isWechatInstalled(QObject *bridge);

private:
    QVariantMap m_info;
};
