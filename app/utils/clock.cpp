#include "clock.h"

namespace {
std::function<QDateTime()> &override()
{
    static std::function<QDateTime()> fn;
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
