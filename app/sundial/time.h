#pragma once
#include <QTime>
#include <optional>

enum class DayPeriod { am, pm };

// One clock time of the dial: hour 0 to 23, minute 0 to 59.
struct Time {
    int hour = 0;
    int minute = 0;

    static Time fromTimeOfDay(const QTime &t) { return {t.hour(), t.minute()}; }
    QTime toTimeOfDay() const { return QTime(hour, minute); }
    Time replacing(std::optional<int> h, std::optional<int> m = std::nullopt) const
    {
        return {h.value_or(hour), m.value_or(minute)};
    }
    // The same clock time moved into the morning or the afternoon.
    Time setPeriod(DayPeriod period) const
    {
        if (period == DayPeriod::pm && hour < 12)
            return {hour + 12, minute};
        if (period == DayPeriod::am && hour > 11)
            return {hour - 12, minute};
        return *this;
    }
    DayPeriod period() const { return hour < 12 ? DayPeriod::am : DayPeriod::pm; }
    bool operator==(const Time &) const = default;
};
