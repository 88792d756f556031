#pragma once
#include <QString>

class StringUtil {
public:
    static bool equalsIgnoreCase(const QString &a, const QString &b) { return a.toLower() == b.toLower(); }
};
