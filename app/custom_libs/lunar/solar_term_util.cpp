/*
 * Finds the moment each solar term begins by solving for the time at which the Sun's apparent
 * longitude equals 15k degrees, then turns that moment into a calendar date. In termText's chain,
 * getTimeFromAngle refines a start guess by a secant search over angleDiff. angleDiff builds the
 * Sun's longitude from earCal's Earth position, addGxc's aberration and the nutation in longitude,
 * and setFromJulian removes ΔT and converts the Julian day. Every t counts days from J2000 and is
 * scaled to Julian centuries or millennia inside each series.
 */
#include "solar_term_util.h"

#include <cmath>
#include <numbers>
#include <tuple>

namespace {

constexpr double PI = std::numbers::pi;
constexpr double PI2 = 2 * PI;
// Julian day of the J2000.0 epoch; every t in this code counts days from it.
constexpr double J2000 = 2451545.0;

// Coefficients used by addGxc: K is an angle in radians, L and P are polynomials in Julian
// centuries converted from degrees, and E is a unitless polynomial.
constexpr double GXC_K = 20.49552 / SolarTermUtil::SECOND_PER_RAD;
constexpr double GXC_L[] = {
    280.4664567 / SolarTermUtil::ANGLE_PER_RAD,
    36000.76982779 / SolarTermUtil::ANGLE_PER_RAD,
    0.0003032028 / SolarTermUtil::ANGLE_PER_RAD,
    2.0027638140634074e-8 / SolarTermUtil::ANGLE_PER_RAD,
    -6.535947712418301e-9 / SolarTermUtil::ANGLE_PER_RAD,
};
constexpr double GXC_P[] = {
    102.93735 / SolarTermUtil::ANGLE_PER_RAD,
    1.71946 / SolarTermUtil::ANGLE_PER_RAD,
    0.00046 / SolarTermUtil::ANGLE_PER_RAD,
};
constexpr double GXC_E[] = {0.016708634, -0.000042037, -0.0000001267};

// Ten largest terms of the IAU 1980 nutation: argument polynomial c0..c4 (radians),
// then A, A' (longitude) and B, B' (obliquity) in 0.0001 arc seconds.
constexpr double nutB[10][9] = {
    {2.1824391966, -33.757045954, 0.0000362262, 3.734e-8, -2.8793e-10, -171996, -1742, 92025, 89},
    {3.5069406862, 1256.663930738, 0.0000105845, 6.9813e-10, -2.2815e-10, -13187, -16, 5736, -31},
    {1.3375032491, 16799.418221925, -0.0000511866, 6.4626e-8, -5.3543e-10, -2274, -2, 977, -5},
    {4.3648783932, -67.514091907, 0.0000724525, 7.4681e-8, -5.7586e-10, 2062, 2, -895, 5},
    {0.0431251803, -628.301955171, 0.000002682, 6.5935e-10, 5.5705e-11, -1426, 34, 54, -1},
    {2.3555557435, 8328.691425719, 0.0001545547, 2.5033e-7, -1.1863e-9, 712, 1, -7, 0},
    {3.4638155059, 1884.965885909, 0.0000079025, 3.8785e-11, -2.8386e-10, -517, 12, 224, -6},
    {5.4382493597, 16833.175267879, -0.0000874129, 2.7285e-8, -2.475e-10, -386, -4, 200, 0},
    {3.6930589926, 25128.109647645, 0.0001033681, 3.1496e-7, -1.7218e-9, -301, 0, 129, -1},
    {3.5500658664, 628.361975567, 0.0000132664, 1.3575e-9, -1.7245e-10, 217, -5, -95, 3},
};

// ΔT: 20 cubic segments (start year, c0..c3 in seconds), closed by the year 6000.
constexpr double DTS[] = {
    -4000, 108371.7, -13036.80, 392.000, 0.0000,
    -500, 17201.0, -627.82, 16.170, -0.3413,
    -150, 12200.6, -346.41, 5.403, -0.1593,
    150, 9113.8, -328.13, -1.647, 0.0377,
    500, 5707.5, -391.41, 0.915, 0.3145,
    900, 2203.4, -283.45, 13.034, -0.1778,
    1300, 490.1, -57.35, 2.085, -0.0072,
    1600, 120.0, -9.81, -1.532, 0.1403,
    1700, 10.2, -0.91, 0.510, -0.0370,
    1800, 13.4, -0.72, 0.202, -0.0193,
    1830, 7.8, -1.81, 0.416, -0.0247,
    1860, 8.3, -0.13, -0.406, 0.0292,
    1880, -5.4, 0.32, -0.183, 0.0173,
    1900, -2.3, 2.06, 0.169, -0.0135,
    1920, 21.2, 1.69, -0.304, 0.0167,
    1940, 24.2, 1.22, -0.064, 0.0031,
    1960, 33.2, 0.51, 0.231, -0.0109,
    1980, 51.0, 1.29, -0.026, 0.0032,
    2000, 64.7, -1.66, 5.224, -0.2905,
    2150, 279.4, 732.95, 429.579, 0.0158,
    6000,
};
// Twenty five-value segments plus the closing year, so that worldTimeDiff can read segment i's end
// at index 5i + 5 even for the last segment.
static_assert(std::size(DTS) == 101);

// The largest whole number not above x, raised by 1 when negative.
double intPart(double x)
{
    const double f = std::floor(x);
    return f < 0 ? f + 1 : f;
}

QString twoDigits(int v)
{
    return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v);
}

} // namespace

const std::array<QString, 24> SolarTermUtil::SOLAR_TERMS = {
    QStringLiteral("春分"), QStringLiteral("清明"), QStringLiteral("谷雨"), QStringLiteral("立夏"),
    QStringLiteral("小满"), QStringLiteral("芒种"), QStringLiteral("夏至"), QStringLiteral("小暑"),
    QStringLiteral("大暑"), QStringLiteral("立秋"), QStringLiteral("处暑"), QStringLiteral("白露"),
    QStringLiteral("秋分"), QStringLiteral("寒露"), QStringLiteral("霜降"), QStringLiteral("立冬"),
    QStringLiteral("小雪"), QStringLiteral("大雪"), QStringLiteral("冬至"), QStringLiteral("小寒"),
    QStringLiteral("大寒"), QStringLiteral("立春"), QStringLiteral("雨水"), QStringLiteral("惊蛰"),
};

QString SolarTermUtil::Time::toString() const
{
    return QString::number(int(year)) + twoDigits(int(month)) + twoDigits(int(day));
}

QStringList SolarTermUtil::getSolarTerms(int year)
{
    // Terms 21..23 and 19..20 are searched from the previous year's base because their start
    // guesses, 15.2 days per term past that base, land them in this year's January to March; terms
    // 0..18 come from this year's base.
    QStringList out = getSolarTermsPreOffset(year - 1);
    for (int k = 0; k <= 18; ++k)
        out << termText(year, k);
    out << getSolarTermsNextOffset(year - 1);
    return out;
}

QStringList SolarTermUtil::getSolarTermsPreOffset(int year)
{
    return {termText(year, 21), termText(year, 22), termText(year, 23)};
}

QStringList SolarTermUtil::getSolarTermsNextOffset(int year)
{
    return {termText(year, 19), termText(year, 20)};
}

QString SolarTermUtil::termText(int year, int k)
{
    // The first argument is only a start guess: for k = 6 (90°) it is 91.2 days past the year's
    // base, around early April, and the search converges on the moment the longitude reaches 90°.
    const double t = getTimeFromAngle(365.2422 * (year - 2000) + 15.2 * k, 15.0 * k);
    // Julian day in Beijing time, eight hours ahead of UTC.
    const double jd = t + J2000 + 1.0 / 3.0;
    return setFromJulian(jd).toString() + SOLAR_TERMS[size_t(k)];
}

double SolarTermUtil::getTimeFromAngle(double t1, double angleDegrees)
{
    const double a = angleDegrees * PI / 180;
    double r1 = angleDiff(t1, a);
    double t2 = t1 + 360;
    double r2 = angleDiff(t2, a);
    // The two samples lie 360 days apart, over which the remaining angle falls by nearly a full
    // turn. If it wrapped so that r2 exceeds r1, subtracting 2π makes the slope between them the
    // real rate of descent.
    if (r1 < r2)
        r2 -= PI2;
    double k = 1;
    double t = t1;
    // Secant iteration: each pass aims t at the zero of the line through the last two samples, for
    // at most 10 passes.
    for (int i = 0; i < 10; ++i) {
        const double k2 = (r2 - r1) / (t2 - t1);
        // A slope too close to zero would make the next step huge, so the previous slope is kept
        // instead.
        if (std::abs(k2) > 1e-15)
            k = k2;
        t = t1 - r1 / k;
        double r = angleDiff(t, a);
        // A residual just below 2π means the target was overshot slightly; subtracting 2π turns it
        // into the small negative value the next secant step needs.
        if (r > 1)
            r -= PI2;
        if (std::abs(r) < 1e-8)
            break;
        t1 = t2;
        r1 = r2;
        t2 = t;
        r2 = r;
    }
    return t;
}

double SolarTermUtil::angleDiff(double t, double angle)
{
    const Position earth = earCal(t);
    // The Sun's geocentric longitude is the Earth's heliocentric one turned by π, with the
    // latitude negated.
    double lon = earth.lon + PI;
    double lat = -earth.lat;
    std::tie(lon, lat) = addGxc(t, lon, lat);
    lon += nutation(t).lon;
    return rad2mrad(angle - lon);
}

double SolarTermUtil::Enn(std::span<const double> series, double tau)
{
    double v = 0;
    // Each triple is amplitude, phase and frequency, summed as A·cos(B + C·τ); a trailing
    // incomplete triple is ignored.
    for (size_t i = 0; i + 2 < series.size(); i += 3)
        v += series[i] * std::cos(series[i + 1] + series[i + 2] * tau);
    return v;
}

SolarTermUtil::Position SolarTermUtil::earCal(double t)
{
    // These series take τ in Julian millennia (365250 days), and the nth series of each quantity
    // is multiplied by τ^n.
    const double t1 = t / 365250;
    const double t2 = t1 * t1;
    const double t3 = t2 * t1;
    const double t4 = t3 * t1;
    const double t5 = t4 * t1;
    Position p;
    p.lon = rad2mrad(Enn(E10, t1) + Enn(E11, t1) * t1 + Enn(E12, t1) * t2 + Enn(E13, t1) * t3
                     + Enn(E14, t1) * t4 + Enn(E15, t1) * t5);
    p.lat = Enn(E20, t1) + Enn(E21, t1) * t1;
    p.r = Enn(E30, t1) + Enn(E31, t1) * t1 + Enn(E32, t1) * t2 + Enn(E33, t1) * t3;
    return p;
}

std::pair<double, double> SolarTermUtil::addGxc(double t, double lon, double lat)
{
    const double t1 = t / 36525;
    const double t2 = t1 * t1;
    const double t3 = t2 * t1;
    const double t4 = t3 * t1;
    const double l = GXC_L[0] + GXC_L[1] * t1 + GXC_L[2] * t2 + GXC_L[3] * t3 + GXC_L[4] * t4;
    const double p = GXC_P[0] + GXC_P[1] * t1 + GXC_P[2] * t2;
    const double e = GXC_E[0] + GXC_E[1] * t1 + GXC_E[2] * t2;
    const double dL = l - lon;
    const double dP = p - lon;
    const double newLon = lon - GXC_K * (std::cos(dL) - e * std::cos(dP)) / std::cos(lat);
    const double newLat = lat - GXC_K * std::sin(lat) * (std::sin(dL) - e * std::sin(dP));
    return {rad2mrad(newLon), newLat};
}

SolarTermUtil::Nutation SolarTermUtil::nutation(double t)
{
    const double t1 = t / 36525;
    const double t2 = t1 * t1;
    const double t3 = t2 * t1;
    const double t4 = t3 * t1;
    Nutation n;
    for (const auto &row : nutB) {
        const double c = row[0] + row[1] * t1 + row[2] * t2 + row[3] * t3 + row[4] * t4;
        // Each term's amplitude changes linearly with time; the sums stay in 0.0001 arc seconds
        // until the divisions below turn them into radians.
        n.lon += (row[5] + row[6] * t1 / 10) * std::sin(c);
        n.obl += (row[7] + row[8] * t1 / 10) * std::cos(c);
    }
    n.lon /= SECOND_PER_RAD * 10000;
    n.obl /= SECOND_PER_RAD * 10000;
    return n;
}

SolarTermUtil::Time SolarTermUtil::setFromJulian(double jd)
{
    // Subtracting ΔT turns dynamical time into universal time, and adding 0.5 moves the start of
    // the day from noon, where Julian days begin, to midnight.
    const double j = jd - atomTimeDiff(jd - J2000) + 0.5;
    double a = intPart(j);
    if (a > 2299161) {
        const double d = intPart((a - 1867216.25) / 36524.25);
        a += 1 + d - intPart(d / 4);
    }
    a += 1524;
    double y = intPart((a - 122.1) / 365.25);
    const double d = a - intPart(365.25 * y);
    double m = intPart(d / 30.6001);
    const double day = d - intPart(m * 30.6001);
    y -= 4716;
    m -= 1;
    // The month count runs from March, so values above 12 wrap to January and February, which
    // belong to the following year.
    if (m > 12)
        m -= 12;
    if (m <= 2)
        y += 1;
    return Time{y, m, day};
}

double SolarTermUtil::atomTimeDiff(double t)
{
    // t / 365.2425 + 2000 turns days from J2000 into a fractional year, and dividing by 86400
    // turns seconds into days.
    return worldTimeDiff(t / 365.2425 + 2000) / 86400;
}

double SolarTermUtil::worldTimeDiff(double year)
{
    constexpr size_t segments = (std::size(DTS) - 1) / 5;
    size_t i = 0;
    // Finds the last segment whose start is not above year: years from 2150 on use the segment
    // ending at 6000, and years before -4000 extrapolate the first segment.
    while (i + 1 < segments && !(DTS[(i + 1) * 5] > year))
        ++i;
    const double y0 = DTS[i * 5];
    const double y1 = DTS[i * 5 + 5];
    // u measures tenths of the segment: year 2024 in 2000..2150 gives u = 1.6 and ΔT = 64.7 -
    // 1.66·1.6 + 5.224·1.6² - 0.2905·1.6³ ≈ 74.2 s.
    const double u = (year - y0) / (y1 - y0) * 10;
    return DTS[i * 5 + 1] + DTS[i * 5 + 2] * u + DTS[i * 5 + 3] * u * u + DTS[i * 5 + 4] * u * u * u;
}

double SolarTermUtil::rad2mrad(double angle)
{
    // fmod keeps the sign of its argument, so -0.5 comes back as -0.5 and is then raised to 2π -
    // 0.5.
    double v = std::fmod(angle, PI2);
    if (v < 0)
        v += PI2;
    return v;
}
