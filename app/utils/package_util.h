#pragma once
#include <QFuture>
#include <QString>

// What the planner knows of its own package. On Linux these are fixed values.
class PackageUtil {
public:
    static QFuture<PackageUtil *> getInstance();
    static PackageUtil *instance();

    static QString getVersion();
    static QString getBuildNumber();
    static QString getPackageName();
    static QString getAppName();
};
