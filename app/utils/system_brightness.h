#pragma once
#include <QObject>
#include <QDBusVariant>
#include <optional>

// Whether the desktop prefers a dark look. Read from the XDG desktop portal
// (org.freedesktop.appearance color-scheme: 1 prefers dark) and followed through its
// change signal. Without a portal the answer is light.
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    static SystemBrightness &instance();

    bool isDark() const;

    // Fixes the answer (tests); std::nullopt returns to the portal's.
    void setDarkForTesting(std::optional<bool> dark);

    // The portal's value of color-scheme: 0 no preference, 1 dark, 2 light.
    static bool isDarkScheme(uint colorScheme) { return colorScheme == 1; }

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    SystemBrightness();
    void setPortalDark(bool dark);

    bool m_portalDark = false;
    std::optional<bool> m_forced;
};
