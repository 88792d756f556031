/*
 * Converts a Gregorian date to a lunar year, month, day and leap flag. It finds the lunar year
 * whose new-year date in SOLAR comes at or before the date, then walks that row's month lengths in
 * LUNAR_MONTH_DAYS. getDayLabel tries, in order, the solar term, the fixed Gregorian festival, the
 * traditional lunar festival and the weekday-rule festival, and falls back to the lunar day name.
 * Solar terms and weekday-rule festivals are computed per Gregorian year and kept in two
 * process-wide caches that are never cleared.
 */
#include "lunar_util.h"

#include "solar_term_util.h"

#include <QDate>
#include <span>

namespace {

// Row i of SOLAR and LUNAR_MONTH_DAYS is lunar year kBaseYear + i; row 0 never serves a
// conversion, because dates before SOLAR[1] are rejected.
constexpr int kBaseYear = 1887;

QHash<int, QStringList> &solarTermsCache()
{
    static QHash<int, QStringList> cache; // SOLAR_TERMS
    return cache;
}

QHash<int, QStringList> &specialFestivalCache()
{
    static QHash<int, QStringList> cache; // SPECIAL_FESTIVAL
    return cache;
}

// The first entry containing `key`, with every occurrence of the key removed.
template <class List> QString lookup(const List &entries, const QString &key)
{
    // Matching is by substring: with key "0501" the entry "0501劳动节" yields "劳动节", and no match
    // yields an empty string, which callers read as no label.
    for (const QString &entry : entries) {
        if (entry.contains(key)) {
            QString out = entry;
            return out.remove(key);
        }
    }
    return QString();
}

int pack(int year, int month, int day)
{
    // Packs a date into one int that sorts in date order, with 5 bits for the day, 4 for the month
    // and the rest for the year; for example, 2024-02-10 gives 2024*512 + 2*32 + 10 = 1036362.
    // solarToLunar unpacks SOLAR entries from this form.
    return year * 512 + month * 32 + day;
}

} // namespace

const std::array<QString, 30> LunarUtil::DAY_NAMES = {
    QStringLiteral("初一"), QStringLiteral("初二"), QStringLiteral("初三"), QStringLiteral("初四"),
    QStringLiteral("初五"), QStringLiteral("初六"), QStringLiteral("初七"), QStringLiteral("初八"),
    QStringLiteral("初九"), QStringLiteral("初十"), QStringLiteral("十一"), QStringLiteral("十二"),
    QStringLiteral("十三"), QStringLiteral("十四"), QStringLiteral("十五"), QStringLiteral("十六"),
    QStringLiteral("十七"), QStringLiteral("十八"), QStringLiteral("十九"), QStringLiteral("二十"),
    QStringLiteral("廿一"), QStringLiteral("廿二"), QStringLiteral("廿三"), QStringLiteral("廿四"),
    QStringLiteral("廿五"), QStringLiteral("廿六"), QStringLiteral("廿七"), QStringLiteral("廿八"),
    QStringLiteral("廿九"), QStringLiteral("三十"),
};

const std::array<QString, 12> LunarUtil::MONTH_NAMES = {
    QStringLiteral("正月"), QStringLiteral("二月"), QStringLiteral("三月"), QStringLiteral("四月"),
    QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"), QStringLiteral("八月"),
    QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("冬月"), QStringLiteral("腊月"),
};

const std::array<QString, 18> LunarUtil::SOLAR_CALENDAR = {
    QStringLiteral("0101元旦"), QStringLiteral("0214情人节"), QStringLiteral("0308妇女节"),
    QStringLiteral("0312植树节"), QStringLiteral("0315消权日"), QStringLiteral("0401愚人节"),
    QStringLiteral("0422地球日"), QStringLiteral("0501劳动节"), QStringLiteral("0504青年节"),
    QStringLiteral("0601儿童节"), QStringLiteral("0701建党节"), QStringLiteral("0801建军节"),
    QStringLiteral("0910教师节"), QStringLiteral("1001国庆节"), QStringLiteral("1031万圣节"),
    QStringLiteral("1111光棍节"), QStringLiteral("1224平安夜"), QStringLiteral("1225圣诞节"),
};

const std::array<QString, 7> LunarUtil::TRADITION_FESTIVAL_STR = {
    QStringLiteral("除夕"), QStringLiteral("0101春节"), QStringLiteral("0115元宵"), QStringLiteral("0505端午"),
    QStringLiteral("0707七夕"), QStringLiteral("0815中秋"), QStringLiteral("0909重阳"),
};

const std::array<QString, 3> LunarUtil::SPECIAL_FESTIVAL_STR = {
    QStringLiteral("母亲节"), QStringLiteral("父亲节"), QStringLiteral("感恩节"),
};

int LunarUtil::monthCount(int row)
{
    if (row < 0 || row >= int(LUNAR_MONTH_DAYS.size()))
        return 0;
    // Bits 13..16 hold the number of the leap month, and any nonzero value means the year has 13
    // months.
    return ((LUNAR_MONTH_DAYS[size_t(row)] >> 13) & 0xF) ? 13 : 12;
}

int LunarUtil::monthLength(int row, int k)
{
    if (row < 0 || row >= int(LUNAR_MONTH_DAYS.size()) || k < 0 || k > 12)
        return 0;
    // Month k's length is read from bit 12 - k: a set bit means 30 days and a clear bit 29, so k =
    // 12 reads bit 0.
    return (LUNAR_MONTH_DAYS[size_t(row)] >> (12 - k)) & 1 ? 30 : 29;
}

QList<int> LunarUtil::solarToLunar(int year, int month, int day)
{
    const int key = pack(year, month, day);
    // Lunar new year 1888 up to the last day the 2111 row reaches.
    if (!QDate::isValid(year, month, day) || key < SOLAR[1] || key > pack(2111, 12, 31))
        return {};
    // The first guess is the lunar year numbered like the Gregorian year; a date before that
    // year's lunar new year belongs to the previous row, which the decrement below selects.
    int i = year - kBaseYear;
    if (i >= int(SOLAR.size()))
        i = int(SOLAR.size()) - 1;
    if (SOLAR[size_t(i)] > key)
        --i;
    if (i < 1)
        return {};
    const int ny = SOLAR[size_t(i)];
    // offset is the 1-based day within the lunar year, so the lunar new-year date itself gives 1.
    int offset = solarToInt(year, month, day) - solarToInt(ny >> 9, (ny >> 5) & 0xF, ny & 0x1F) + 1;

    const int leapMonth = (LUNAR_MONTH_DAYS[size_t(i)] >> 13) & 0xF;
    int m = 1;
    // Subtracts whole month lengths until offset fits in month k, leaving m as the 1-based
    // position of the month with a leap month counted separately; for example, offset 45 with a
    // 30-day first month gives m = 2 and offset 15.
    for (int k = 0; k <= 12; ++k) {
        const int len = monthLength(i, k);
        if (offset <= len)
            break;
        ++m;
        offset -= len;
    }
    int lunarMonth = m;
    int leap = 0;
    // The position right after the leap month is the leap month itself, and later positions shift
    // down by one: with leap month 4, m = 5 gives month 4 leap and m = 6 gives month 5.
    if (leapMonth != 0 && m > leapMonth) {
        lunarMonth = m - 1;
        leap = m == leapMonth + 1 ? 1 : 0;
    }
    return {kBaseYear + i, lunarMonth, offset, leap};
}

int LunarUtil::solarToInt(int year, int month, int day)
{
    // Counts months from March so that the leap day ends a year: March becomes m = 0, and January
    // and February become m = 10 and 11 of the previous y. (306 * m + 5) / 10 is the number of
    // days before month m; April (m = 1) gives 31.
    const int m = (month + 9) % 12;
    const int y = year - m / 10;
    return 365 * y + y / 4 - y / 100 + y / 400 + (306 * m + 5) / 10 + (day - 1);
}

QString LunarUtil::numToChinese(int month, int day, int leap)
{
    if (day == 1)
        return numToChineseMonth(month, leap);
    if (day < 1 || day > 30)
        return QString();
    return DAY_NAMES[size_t(day - 1)];
}

QString LunarUtil::numToChineseMonth(int month, int leap)
{
    if (month < 1 || month > 12)
        return QString();
    return leap == 1 ? QStringLiteral("闰") + MONTH_NAMES[size_t(month - 1)] : MONTH_NAMES[size_t(month - 1)];
}

QString LunarUtil::getString(int month, int day)
{
    return (month < 10 ? QStringLiteral("0") : QString()) + QString::number(month)
        + (day < 10 ? QStringLiteral("0") : QString()) + QString::number(day);
}

QString LunarUtil::dateToString(int year, int month, int day)
{
    return QString::number(year) + getString(month, day);
}

QString LunarUtil::getSolarTerm(int year, int month, int day)
{
    auto &cache = solarTermsCache();
    auto it = cache.find(year);
    if (it == cache.end())
        it = cache.insert(year, SolarTermUtil::getSolarTerms(year));
    return lookup(*it, dateToString(year, month, day));
}

QString LunarUtil::gregorianFestival(int month, int day)
{
    return lookup(SOLAR_CALENDAR, getString(month, day));
}

QString LunarUtil::getTraditionFestival(int lunarYear, int lunarMonth, int lunarDay, int leap)
{
    // On the last day of lunar month 12, the first entry, which has no date key, is returned.
    // daysInLunarMonth gives 29 or 30 here, or 0 outside 1900..2099, where no day matches.
    if (lunarMonth == 12 && lunarDay == daysInLunarMonth(lunarYear, leap))
        return TRADITION_FESTIVAL_STR[0];
    // Skips the first entry, which has no key.
    return lookup(std::span(TRADITION_FESTIVAL_STR).subspan(1), getString(lunarMonth, lunarDay));
}

QString LunarUtil::getSpecialFestival(int year, int month, int day)
{
    auto &cache = specialFestivalCache();
    auto it = cache.find(year);
    if (it == cache.end())
        it = cache.insert(year, getSpecialFestivals(year));
    return lookup(*it, dateToString(year, month, day));
}

QStringList LunarUtil::getSpecialFestivals(int year)
{
    // The n-th given weekday (1 Monday .. 7 Sunday) of a month.
    auto nth = [year](int month, int weekday, int n) {
        const QDate first(year, month, 1);
        // Counts the days from the 1st to the first wanted weekday: if May 1 is a Wednesday (3),
        // the first Sunday (7) is (7 - 3 + 7) % 7 = 4 days later, May 5, and n = 2 adds a week to
        // give May 12.
        const int shift = (weekday - first.dayOfWeek() + 7) % 7;
        return first.addDays(shift + 7 * (n - 1));
    };
    // Second Sunday of May, third Sunday of June and fourth Thursday of November, paired by index
    // with SPECIAL_FESTIVAL_STR.
    const QDate dates[3] = {nth(5, 7, 2), nth(6, 7, 3), nth(11, 4, 4)};
    QStringList out;
    for (int i = 0; i < 3; ++i)
        out << dateToString(dates[i].year(), dates[i].month(), dates[i].day()) + SPECIAL_FESTIVAL_STR[size_t(i)];
    return out;
}

int LunarUtil::daysInLunarMonth(int lunarYear, int leap)
{
    const int i = lunarYear - 1900;
    if (i < 0 || i >= int(LUNAR_INFO.size()))
        return 0;
    const int w = LUNAR_INFO[size_t(i)];
    const int leapMonth = (w >> 20) & 0xF;
    // Bits 20..23 name the leap month. The last month's length is read from bit 8 normally, and
    // from bit 7 when a leap month of 1..11 precedes it or when the leap twelfth month itself is
    // asked for.
    const int place = ((leapMonth >= 1 && leapMonth <= 11) || (leapMonth == 12 && leap > 0)) ? 13 : 12;
    return (w >> (20 - place)) & 1 ? 30 : 29;
}

LunarUtil::DayLabel LunarUtil::getDayLabel(int year, int month, int day)
{
    const QList<int> lunar = solarToLunar(year, month, day);
    if (lunar.size() != 4)
        return {};
    // All four lookups run before any is tested, so both caches fill for the year even when a
    // solar term wins; the first non-empty text wins, in this order.
    for (const QString &label : {getSolarTerm(year, month, day), gregorianFestival(month, day),
                                 getTraditionFestival(lunar[0], lunar[1], lunar[2], lunar[3]),
                                 getSpecialFestival(year, month, day)}) {
        if (!label.isEmpty())
            return {label, true};
    }
    return {numToChinese(lunar[1], lunar[2], lunar[3]), false};
}
