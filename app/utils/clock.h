#pragma once
#include <QDateTime>
#include <functional>

// The current time, as every part of the planner reads it. Tests fix it.
class Clock {
public:
    static QDateTime now();
    static qint64 currentMSecsSinceEpoch();
    static QDate today();

    // Milliseconds on a clock that only moves forward and keeps counting while the machine
    // sleeps (CLOCK_BOOTTIME): lengths of time that a change of the wall clock must not
    // bend. Only differences mean something.
    static qint64 elapsedMs();

    // Replaces the system clock; an empty function restores it.
    static void setNowForTesting(std::function<QDateTime()> now);
    // Replaces the forward-only clock; an empty function restores it.
    static void setElapsedForTesting(std::function<qint64()> elapsed);
};
