#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <span>

// The 24 solar terms of a year, from the Sun's apparent longitude (leading VSOP87D terms
// of the Earth, aberration, nutation), dated as civil days in Beijing time (UTC+8)
// whatever the machine's own time zone.
class SolarTermUtil {
public:
    // A computed calendar date (whole values).
    struct Time {
        double year = 0;
        double month = 0;
        double day = 0;
        // yyyyMMdd
        QString toString() const;
    };
    struct Nutation {
        double lon = 0; // in longitude, radians
        double obl = 0; // in obliquity, radians
    };
    struct Position {
        double lon = 0;
        double lat = 0;
        double r = 0;
    };

    // Term k belongs to the apparent longitude 15 * k degrees.
    static const std::array<QString, 24> SOLAR_TERMS;

    // The 24 terms that fall in Gregorian `year`, each yyyyMMdd followed by its name:
    // 立春, 雨水, 惊蛰, 春分 ... 冬至, then 小寒 and 大寒.
    static QStringList getSolarTerms(int year);
    // Terms 21, 22, 23 (立春, 雨水, 惊蛰) searched from late in `year`.
    static QStringList getSolarTermsPreOffset(int year);
    // Terms 19, 20 (小寒, 大寒) searched from late in `year`.
    static QStringList getSolarTermsNextOffset(int year);

    // t in days from J2000.0 (dynamical time) at which the Sun's apparent longitude
    // first reaches `angleDegrees` after `t1`.
    static double getTimeFromAngle(double t1, double angleDegrees);
    // `angle` minus the Sun's apparent longitude at t, reduced to [0, 2π).
    static double angleDiff(double t, double angle);
    // The Earth's heliocentric longitude (reduced), latitude and radius vector.
    static Position earCal(double t);
    static double Enn(std::span<const double> series, double tau);
    // Longitude and latitude corrected for the annual aberration.
    static std::pair<double, double> addGxc(double t, double lon, double lat);
    static Nutation nutation(double t);
    // Gregorian date of a Julian day (dynamical time, already in the wanted zone).
    static Time setFromJulian(double jd);
    // ΔT in days at t.
    static double atomTimeDiff(double t);
    // ΔT in seconds for a (fractional) year.
    static double worldTimeDiff(double year);
    static double rad2mrad(double angle);

    static constexpr double SECOND_PER_RAD = 206264.80624709636;
    static constexpr double ANGLE_PER_RAD = 57.29577951308232;

    static const double E10[180];
    static const double E11[60];
    static const double E12[30];
    static const double E13[9];
    static const double E14[9];
    static const double E15[3];
    static const double E20[30];
    static const double E21[6];
    static const double E30[24];
    static const double E31[9];
    static const double E32[3];
    static const double E33[3];

private:
    static QString termText(int year, int k);
};
