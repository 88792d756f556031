#include "package_util.h"

#include "config/my_config.h"

#include <QPromise>

namespace {
PackageUtil *g_package = nullptr;
} // namespace

QFuture<PackageUtil *> PackageUtil::getInstance()
{
    // Nothing is read from the platform on Linux, so the first call completes at once.
    if (!g_package)
        g_package = new PackageUtil;
    return QtFuture::makeReadyFuture(g_package);
}

PackageUtil *PackageUtil::instance()
{
    return g_package;
}

QString PackageUtil::getVersion()
{
    return QStringLiteral("2.5.2");
}

QString PackageUtil::getBuildNumber()
{
    return QStringLiteral("25200");
}

QString PackageUtil::getPackageName()
{
    return MyConfig::instance().linuxPackageName;
}

QString PackageUtil::getAppName()
{
    return QStringLiteral("Kestu");
}
