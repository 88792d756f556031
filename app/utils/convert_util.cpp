#include "convert_util.h"

#include <algorithm>

bool ConvertUtil::keyLess(const QString &a, const QString &b)
{
    // Compare code units, not characters or the locale's collation: U+1F600 is the
    // surrogate pair D83D DE00 and so sorts before U+FF01.
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

OrderedMap ConvertUtil::sortMap(const OrderedMap &map)
{
    OrderedMap sorted = map;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &l, const auto &r) { return keyLess(l.first, r.first); });
    return sorted;
}
