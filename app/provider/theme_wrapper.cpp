#include "theme_wrapper.h"

QHash<std::type_index, QObject *> &ThemeWrapper::holders()
{
    static QHash<std::type_index, QObject *> all;
    return all;
}

void ThemeWrapper::resetForTesting()
{
    auto &all = holders();
    qDeleteAll(all);
    all.clear();
}
