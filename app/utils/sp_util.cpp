/*
 * Keeps every setting in one in-memory map, loaded once from the preferences plug-in, with the
 * token held in the secret store. Until getInstance completes, getters return the caller's default
 * and saves answer false. Each save updates the map and then writes the token to the secret store,
 * or the map minus the token to the plug-in.
 */
#include "sp_util.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "log.h"
#include "secret_store.h"
#include "sp_keys.h"

#include <QPromise>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

SpUtil *g_instance = nullptr;
// Set while the first load waits on the secret store, so callers arriving meanwhile get the same
// future and no second SpUtil is made.
std::optional<QFuture<SpUtil *>> g_loading;


bool isSecret(const QString &key)
{
    return key == SpKeys::token;
}

} // namespace

QFuture<SpUtil *> SpUtil::getInstance()
{
    if (g_instance)
        return QtFuture::makeReadyFuture(g_instance);
    if (g_loading)
        return *g_loading;

    auto promise = std::make_shared<QPromise<SpUtil *>>();
    promise->start();
    g_loading = promise->future();

    auto *store = new SpUtil;
    if (auto *prefs = PluginRegistry::get<SharedPreferencesInterface>()) {
        store->m_values = prefs->loadAll(&store->m_loadWarning);
        if (!store->m_loadWarning.isEmpty())
            qWarning().noquote() << store->m_loadWarning;
    } else {
        qWarning("No preferences plug-in is registered; settings will not be kept.");
    }
    // An older file may still carry a token; it belongs to the secret store.
    const QString legacyToken = store->m_values.take(SpKeys::token).toString();

    // The secret store answers through a future, so the instance is published only in this
    // continuation, and every waiter waits for that answer.
    SecretStore::instance()->read(SpKeys::token).then([store, promise, legacyToken](const QString &token) {
        QString value = token;
        // A token in the secret store wins. The file's token is used only when the store has none;
        // it is then written there, and the file is rewritten without it.
        if (value.isEmpty() && !legacyToken.isEmpty()) {
            value = legacyToken;
            SecretStore::instance()->write(SpKeys::token, legacyToken);
            if (auto *prefs = PluginRegistry::get<SharedPreferencesInterface>())
                prefs->persist(store->m_values);
        }
        if (!value.isEmpty())
            store->m_values.insert(SpKeys::token, value);
        g_instance = store;
        g_loading.reset();
        promise->addResult(store);
        promise->finish();
    });
    return promise->future();
}

SpUtil *SpUtil::instance()
{
    return g_instance;
}

QString SpUtil::loadWarning()
{
    return g_instance ? g_instance->m_loadWarning : QString();
}

void SpUtil::resetForTesting()
{
    delete g_instance;
    g_instance = nullptr;
    g_loading.reset();
}

template <> QString SpUtil::getData<QString>(const QString &key, const QString &defaultValue)
{
    if (!g_instance)
        return defaultValue;
    const QVariant v = g_instance->value(key);
    // Only a stored string counts: a number under a text key reads as the default, not as its
    // text.
    return v.typeId() == QMetaType::QString ? v.toString() : defaultValue;
}

template <> qint64 SpUtil::getData<qint64>(const QString &key, const qint64 &defaultValue)
{
    if (!g_instance)
        return defaultValue;
    const QVariant v = g_instance->value(key);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::Double: {
        // JSON keeps integers exactly; a real number here was written by someone else.
        // Only a whole number inside the 64-bit range converts; anything else is not one.
        const double d = v.toDouble();
        // 2^63 is exact as a double but one past qint64's maximum, so the upper bound is exclusive
        // while -2^63 converts. For example, 3.0 gives 3, while 2.5 and 1e19 give the default.
        constexpr double kTwo63 = 9223372036854775808.0; // 2^63
        const bool whole = std::isfinite(d) && std::trunc(d) == d && d >= -kTwo63 && d < kTwo63;
        return whole ? qint64(d) : defaultValue;
    }
    default:
        return defaultValue;
    }
}

// For example, a stored 5000000000 gives 2147483647, and a missing key gives defaultValue.
template <> int SpUtil::getData<int>(const QString &key, const int &defaultValue)
{
    // A stored number beyond int's range is clamped to it.
    return int(std::clamp<qint64>(getData<qint64>(key, qint64(defaultValue)), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

template <> bool SpUtil::getData<bool>(const QString &key, const bool &defaultValue)
{
    if (!g_instance)
        return defaultValue;
    const QVariant v = g_instance->value(key);
    // As strict as the string getter: 0 or "true" stored under a bool key reads as the default.
    return v.typeId() == QMetaType::Bool ? v.toBool() : defaultValue;
}

QFuture<bool> SpUtil::saveData(const QString &key, const QString &value)
{
    return g_instance ? g_instance->store(key, value) : QtFuture::makeReadyFuture(false);
}

QFuture<bool> SpUtil::saveData(const QString &key, qint64 value)
{
    return g_instance ? g_instance->store(key, value) : QtFuture::makeReadyFuture(false);
}

QFuture<bool> SpUtil::saveData(const QString &key, bool value)
{
    return g_instance ? g_instance->store(key, value) : QtFuture::makeReadyFuture(false);
}

bool SpUtil::contains(const QString &key)
{
    return g_instance && g_instance->m_values.contains(key);
}

QFuture<bool> SpUtil::store(const QString &key, const QVariant &value)
{
    // The map changes before any write, so getData sees the new value even when persisting fails
    // or no plug-in exists.
    m_values.insert(key, value);
    if (isSecret(key))
        return SecretStore::instance()->write(key, value.toString());

    auto *prefs = PluginRegistry::get<SharedPreferencesInterface>();
    if (!prefs)
        return QtFuture::makeReadyFuture(false);
    // Every save rewrites the whole map; the token is in memory too, so it is dropped from this
    // copy.
    QVariantMap onDisk = m_values;
    onDisk.remove(SpKeys::token);
    return QtFuture::makeReadyFuture(prefs->persist(onDisk));
}
