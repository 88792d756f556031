// Times the day labels of a 42-day month grid (a year whose solar terms and weekday
// festivals are not cached yet, then the same grid cached) and one year's solar terms.
#include "custom_libs/lunar/lunar_util.h"
#include "custom_libs/lunar/solar_term_util.h"

#include <QDate>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The 42 days shown for a month, starting on the Sunday on or before its first day.
int labelGrid(int year, int month)
{
    const QDate first(year, month, 1);
    const QDate start = first.addDays(-(first.dayOfWeek() % 7));
    int chars = 0;
    for (int i = 0; i < 42; ++i) {
        const QDate d = start.addDays(i);
        chars += int(LunarUtil::getDayLabel(d.year(), d.month(), d.day()).text.size());
    }
    return chars;
}

double microseconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1000.0;
}

} // namespace

int main()
{
    long sink = 0;

    // Uncached: each grid lies in a year not looked up before (June, so one year only).
    constexpr int kColdYears = 20;
    QElapsedTimer t;
    t.start();
    for (int y = 0; y < kColdYears; ++y)
        sink += labelGrid(2030 + y, 6);
    const double cold = microseconds(t) / kColdYears;

    // Cached: the same grids again.
    constexpr int kWarmRounds = 200;
    t.restart();
    for (int r = 0; r < kWarmRounds; ++r)
        sink += labelGrid(2030 + r % kColdYears, 6);
    const double warm = microseconds(t) / kWarmRounds;

    constexpr int kTermYears = 50;
    t.restart();
    for (int y = 0; y < kTermYears; ++y)
        sink += SolarTermUtil::getSolarTerms(1950 + y).size();
    const double terms = microseconds(t) / kTermYears;

    std::printf("42-day grid labels, year not cached: %9.1f us\n", cold);
    std::printf("42-day grid labels, cached:          %9.1f us\n", warm);
    std::printf("one year's solar terms:              %9.1f us\n", terms);
    std::printf("(checksum %ld)\n", sink);
    return 0;
}
