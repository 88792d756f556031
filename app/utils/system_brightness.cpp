/*
 * Tracks the desktop's dark preference over the session D-Bus. The constructor subscribes to the
 * portal's SettingChanged signal and starts an asynchronous Read. Both paths unwrap the value to a
 * color-scheme number and pass it through setPortalDark. In isDark a forced test value overrides
 * the portal's. changed is emitted only when that effective answer flips.
 */
#include "system_brightness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal wraps the value once more in Read (a variant of a variant).
std::optional<uint> unwrap(QVariant v)
{
    // Peels at most three nested QDBusVariant layers; the type check unwraps only real
    // QDBusVariant values, not values that merely convert to one.
    for (int depth = 0; depth < 3 && v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // A value that is not a number gives nullopt, and both callers then leave the state unchanged.
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}
} // namespace

SystemBrightness &SystemBrightness::instance()
{
    // Created on the heap and never deleted, so the object is not destroyed at process exit.
    static SystemBrightness *brightness = new SystemBrightness;
    return *brightness;
}

SystemBrightness::SystemBrightness()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is read or followed, and the answer stays light.
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kNamespace << kKey;
    // The read gives up after 2000 ms; the watcher is parented to this object.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (!reply.isError())
            if (auto scheme = unwrap(QVariant::fromValue(reply.value())))
                setPortalDark(isDarkScheme(*scheme));
        // deleteLater, because the watcher is still emitting its signal here.
        w->deleteLater();
    });
}

bool SystemBrightness::isDark() const
{
    return m_forced.value_or(m_portalDark);
}

void SystemBrightness::setDarkForTesting(std::optional<bool> dark)
{
    const bool before = isDark();
    // Forcing the value the portal already gives emits nothing, for example forcing false while
    // the portal says light.
    m_forced = dark;
    if (before != isDark())
        emit changed();
}

void SystemBrightness::onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value)
{
    // The signal carries every portal setting, so only color-scheme in the appearance namespace is
    // taken.
    if (nameSpace != kNamespace || key != kKey)
        return;
    if (auto scheme = unwrap(QVariant::fromValue(value)))
        setPortalDark(isDarkScheme(*scheme));
}

void SystemBrightness::setPortalDark(bool dark)
{
    const bool before = isDark();
    m_portalDark = dark;
    if (before != isDark())
        emit changed();
}
