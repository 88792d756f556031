#include "theme_wrapper.h"

QHash<std::type_index, QObject *> &ThemeWrapper::holders()
{
    // Never destroyed: the holders live as long as the process, so no holder is torn
    // down during exit, after the services it talks to are gone. Held through this
    // pointer, the table and every holder stay reachable to the very end.
    static auto *all = new QHash<std::type_index, QObject *>;
    return *all;
}

void ThemeWrapper::resetForTesting()
{
    auto &all = holders();
    qDeleteAll(all);
    all.clear();
}
