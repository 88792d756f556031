#pragma once
#include <QFuture>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The settings store: a flat map of texts, integers and booleans, loaded whole at the
// start and read synchronously. Writes update the copy at once and are persisted right
// away. The key "token" is kept in the secret store, never in the settings file.
class SpUtil {
public:
    // Completes with the one store; concurrent first calls share it.
    static QFuture<SpUtil *> getInstance();
    // The store once getInstance has completed, else nullptr.
    static SpUtil *instance();

    template <class T> static T getData(const QString &key, const T &defaultValue);
    static QString getData(const QString &key, const char *defaultValue);

    // Started and, in this system, never awaited. Completes with whether it was stored.
    static QFuture<bool> saveData(const QString &key, const QString &value);
    static QFuture<bool> saveData(const QString &key, const char *value) { return saveData(key, QString::fromUtf8(value)); }
    static QFuture<bool> saveData(const QString &key, qint64 value);
    static QFuture<bool> saveData(const QString &key, int value) { return saveData(key, qint64(value)); }
    static QFuture<bool> saveData(const QString &key, bool value);

    static bool contains(const QString &key);

    // Why the stored file was set aside at this start, or "".
    static QString loadWarning();

    // Drops the instance so the next getInstance loads again (tests only).
    static void resetForTesting();

private:
    SpUtil() = default;
    QVariant value(const QString &key) const { return m_values.value(key); }
    QFuture<bool> store(const QString &key, const QVariant &value);

    QVariantMap m_values;
    QString m_loadWarning;
};

template <> QString SpUtil::getData<QString>(const QString &key, const QString &defaultValue);
template <> qint64 SpUtil::getData<qint64>(const QString &key, const qint64 &defaultValue);
template <> int SpUtil::getData<int>(const QString &key, const int &defaultValue);
template <> bool SpUtil::getData<bool>(const QString &key, const bool &defaultValue);

inline QString SpUtil::getData(const QString &key, const char *defaultValue)
{
    return getData<QString>(key, QString::fromUtf8(defaultValue));
}
