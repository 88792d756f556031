/*
 * Supplies the planner's wall-clock time and a clock that only moves forward. Each has a test hook
 * held in a function-local static, and when the hook is empty the system clock is read.
 */
#include "clock.h"

#include <time.h>

namespace {
std::function<QDateTime()> &override()
{
    static std::function<QDateTime()> fn;
    return fn;
}
std::function<qint64()> &elapsedOverride()
{
    static std::function<qint64()> fn;
    return fn;
}
} // namespace

QDateTime Clock::now()
{
    const auto &fn = override();
    return fn ? fn() : QDateTime::currentDateTime();
}

qint64 Clock::currentMSecsSinceEpoch()
{
    return now().toMSecsSinceEpoch();
}

QDate Clock::today()
{
    return now().date();
}

void Clock::setNowForTesting(std::function<QDateTime()> now)
{
    override() = std::move(now);
}

qint64 Clock::elapsedMs()
{
    // A set hook is returned as is. Otherwise CLOCK_BOOTTIME is read, with CLOCK_MONOTONIC as the
    // fallback when that call fails, and the timespec is folded into whole milliseconds with the
    // leftover nanoseconds dropped.
    if (const auto &fn = elapsedOverride())
        return fn();
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Clock::setElapsedForTesting(std::function<qint64()> elapsed)
{
    elapsedOverride() = std::move(elapsed);
}
