#pragma once
#include <QDateTime>

// Dates and their texts. Works in local time on civil dates.
class MyTimeUtil {
public:
    // Local midnight at the start of the current period of a Velk type: 1 day, 2 week
    // (from Monday), 3 month, 4 quarter, 5 year. Throws std::invalid_argument otherwise.
    static QDateTime getStartTime(int velkType);
};
