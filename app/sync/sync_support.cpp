#include "sync/sync_support.h"

#include "utils/clock.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <cstdio>

namespace sync_support {

void showRefusal(const QString &message)
{
    ToastUtil::showError(message.isEmpty() ? QStringLiteral("null") : message);
}

void consoleLine(const QString &text)
{
    const QString line = text + Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

bool belongsToSignedInUser(const QString &indexId)
{
    const qint64 userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    if (userId < 0)
        return false;
    return indexId.startsWith(QString::number(userId) + QLatin1Char('_'));
}

} // namespace sync_support
