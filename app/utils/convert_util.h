#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// A map that keeps the order in which its entries were inserted.
using OrderedMap = QList<std::pair<QString, QVariant>>;

class ConvertUtil {
public:
    // The same entries, ordered by key in ascending UTF-16 code units (a key comes
    // before its longer extensions). The order the request signature covers.
    static OrderedMap sortMap(const OrderedMap &map);
    // True when a sorts before b in that order.
    static bool keyLess(const QString &a, const QString &b);
};
