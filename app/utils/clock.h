#pragma once
#include <QDateTime>
#include <functional>

// The current time, as every part of the planner reads it. Tests fix it.
class Clock {
public:
    static QDateTime now();
    static qint64 currentMSecsSinceEpoch();
    static QDate today();

    // Replaces the system clock; an empty function restores it.
    static void setNowForTesting(std::function<QDateTime()> now);
};
