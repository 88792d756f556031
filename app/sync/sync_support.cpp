/*
 * Out-of-line sync helpers that read config, stored preferences and the clock at each call: the
 * held-add window, range checks on pulled bookkeeping, the refusal toast, timestamped console
 * lines and the index-id owner check.
 */
#include "sync/sync_support.h"

#include "config/my_config.h"
#include "utils/clock.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <cstdio>

namespace sync_support {

qint64 heldAddWindowMs()
{
    constexpr qint64 kTimeOuts = 10;
    // With a receive time-out of 30000 ms the window is 300000 ms.
    return kTimeOuts * MyConfig::instance().receiveTimeoutMs;
}

QString protocolFault(const Field<qint64> &syncTime, const Field<qint64> &version, const Field<qint64> &uuid)
{
    constexpr qint64 kMaxExact = (qint64(1) << 53) - 1;
    constexpr qint64 kLatestSyncTime = 4102444800000; // 2100-01-01T00:00:00Z
    // An unset field never counts as outside; any negative value always does.
    auto outside = [](const Field<qint64> &f, qint64 max) { return f.isSet() && (f() < 0 || f() > max); };
    if (outside(syncTime, kLatestSyncTime))
        return QStringLiteral("syncTime %1 is out of range").arg(syncTime());
    if (outside(version, kMaxExact))
        return QStringLiteral("version %1 is out of range").arg(version());
    if (outside(uuid, kMaxExact))
        return QStringLiteral("uuid %1 is out of range").arg(uuid());
    return QString();
}

void showRefusal(const QString &message)
{
    ToastUtil::showError(message.isEmpty() ? QStringLiteral("null") : message);
}

void consoleLine(const QString &text)
{
    // The time follows the text with no separator, so callers add any spacing.
    const QString line = text + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // The flush makes each line appear at once even when stdout is buffered.
    std::fflush(stdout);
}

bool belongsToSignedInUser(const QString &indexId)
{
    const qint64 userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    // The -1 default means no stored user, so no index id belongs.
    if (userId < 0)
        return false;
    // The trailing underscore keeps user 12 from matching an id that starts "123_".
    return indexId.startsWith(QString::number(userId) + QLatin1Char('_'));
}

} // namespace sync_support
