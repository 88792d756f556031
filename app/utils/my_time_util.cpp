#include "my_time_util.h"

#include "clock.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>

QDateTime MyTimeUtil::getStartTime(int velkType)
{
    const QDate today = Clock::today();
    QDate start;
    switch (velkType) {
    case 0:
        throw std::invalid_argument("velkType必须大于0");
    case 1:
        start = today;
        break;
    case 2:
        start = today.addDays(-(today.dayOfWeek() - 1));
        break;
    case 3:
        start = QDate(today.year(), today.month(), 1);
        break;
    case 4: {
        const int m = today.month() >= 10 ? 10 : today.month() >= 7 ? 7 : today.month() >= 4 ? 4 : 1;
        start = QDate(today.year(), m, 1);
        break;
    }
    case 5:
        start = QDate(today.year(), 1, 1);
        break;
    default:
        throw std::invalid_argument("velkType非法:" + std::to_string(velkType));
    }
    return start.startOfDay();
}

bool MyTimeUtil::clocksChangeOn(QDate date)
{
    if (!date.isValid())
        return false;
    // Asked for every moment the calendar builds: remembered per day, for the zone that TZ
    // names (tests and users change it; a change empties the memory).
    static std::string zone;
    static QHash<qint64, bool> days;
    const char *tz = std::getenv("TZ");
    if (zone != (tz ? tz : "")) {
        zone = tz ? tz : "";
        days.clear();
    }
    const auto known = days.constFind(date.toJulianDay());
    if (known != days.cend())
        return *known;
    const QDateTime start = date.startOfDay();
    const bool changes = start.time() != QTime(0, 0)
                         || start.offsetFromUtc() != date.addDays(1).startOfDay().offsetFromUtc();
    if (days.size() >= 4096)
        days.clear();
    days.insert(date.toJulianDay(), changes);
    return changes;
}

QDateTime MyTimeUtil::wallTime(QDate date, QTime time)
{
    if (!date.isValid())
        return {};
    if (!time.isValid() || time == QTime(0, 0))
        return date.startOfDay();
    QDateTime t(date, time);
    if (t.isValid() && !clocksChangeOn(date))
        return t;
    if (t.isValid()) {
        // A time the clocks repeat: Qt gives either pass (it follows the C library's last guess
        // of the offset). The first pass lies one offset change earlier.
        const int before = t.addSecs(-24 * 3600).offsetFromUtc();
        if (before > t.offsetFromUtc()) {
            const QDateTime first = t.addSecs(t.offsetFromUtc() - before);
            if (first.date() == t.date() && first.time() == t.time())
                return first;
        }
        return t;
    }
    // In a gap: the first wall-clock minute after it that exists. Gaps end on a whole minute and
    // last hours at most (a whole day where a zone moved across the date line).
    const QTime whole(time.hour(), time.minute());
    for (int m = 1; m <= 2 * 24 * 60; ++m) {
        const qint64 total = qint64(whole.msecsSinceStartOfDay() / 60000) + m;
        const QDate d = date.addDays(total / (24 * 60));
        if (total % (24 * 60) == 0)
            return d.startOfDay();
        t = QDateTime(d, QTime(0, 0).addSecs(int(total % (24 * 60)) * 60));
        if (t.isValid())
            return t;
    }
    return date.startOfDay();
}

qint64 MyTimeUtil::wallMinutes(QDate day, const QDateTime &t)
{
    if (!day.isValid() || !t.isValid())
        return 0;
    const QDateTime local = t.toLocalTime();
    return day.daysTo(local.date()) * 24 * 60 + local.time().hour() * 60 + local.time().minute();
}

QDateTime MyTimeUtil::addWallMinutes(const QDateTime &t, qint64 minutes)
{
    if (!t.isValid())
        return {};
    const QDateTime local = t.toLocalTime();
    const qint64 total = local.time().hour() * 60 + local.time().minute() + minutes;
    const qint64 days = total >= 0 ? total / (24 * 60) : -((-total + 24 * 60 - 1) / (24 * 60));
    const qint64 within = total - days * 24 * 60;
    QDateTime r = wallTime(local.date().addDays(days), QTime(int(within / 60), int(within % 60)));
    if (!r.isValid())
        return r;
    if (minutes >= 0 && r < t && clocksChangeOn(r.date())) {
        // A wall time the clocks repeat, read at its first pass, before t: t lies in the
        // repeated hour's second pass, and so does the result.
        const int after = r.addSecs(24 * 3600).offsetFromUtc();
        if (after < r.offsetFromUtc())
            r = r.addSecs(r.offsetFromUtc() - after);
    }
    return r.addMSecs(local.time().second() * 1000 + local.time().msec());
}

namespace {

QString pad2(int v)
{
    return v <= 9 && v >= 0 ? QStringLiteral("0") + QString::number(v) : QString::number(v);
}

} // namespace

QString MyTimeUtil::seconds2Str(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    const qint64 m = seconds % 3600 / 60;
    const qint64 s = seconds % 60;
    if (h == 0 && m == 0)
        return QString::number(s) + QStringLiteral("s");
    if (h == 0)
        return QString::number(m) + QStringLiteral("m");
    return QString::number(h) + QStringLiteral("h") + QString::number(m) + QStringLiteral("m");
}

QString MyTimeUtil::timeMMSSEs(int seconds)
{
    // A negative length (a countdown past its end, a clock set back) shows as 00:00.
    seconds = std::max(0, seconds);
    return pad2(seconds / 60) + QStringLiteral(":") + pad2(seconds % 60);
}

QString MyTimeUtil::timeHHMM(int hour, int minute)
{
    return pad2(hour) + QStringLiteral(":") + pad2(minute);
}

QString MyTimeUtil::getTimeStr(int year, int month, int day)
{
    if (year == 0 || month == 0 || day == 0)
        return QString();
    return QString::number(year) + QStringLiteral("-") + pad2(month) + QStringLiteral("-") + pad2(day);
}

QDate MyTimeUtil::toDate(int year, int month, int day)
{
    // An impossible day (Feb 30, month 13) rolls over as the calendar would. The sums are
    // taken in 64 bits; a day past either end of the calendar is held at that end.
    static const QDate first(std::numeric_limits<int>::min(), 1, 1);
    static const QDate last(std::numeric_limits<int>::max(), 12, 31);
    const qint64 months = qint64(year) * 12 + (qint64(month) - 1);
    const qint64 y = months >= 0 ? months / 12 : -((11 - months) / 12);
    if (y > std::numeric_limits<int>::max())
        return last;
    if (y < std::numeric_limits<int>::min())
        return first;
    const QDate start(int(y), int(months - 12 * y) + 1, 1);
    if (!start.isValid())
        return start; // the year 0, which the calendar does not have
    const QDate date = start.addDays(qint64(day) - 1);
    if (!date.isValid())
        return day > 0 ? last : first;
    return date;
}

qint64 MyTimeUtil::daysFromToday(int year, int month, int day)
{
    return Clock::today().daysTo(toDate(year, month, day));
}

QString MyTimeUtil::getTodoDateStr2(int year, int month, int day, bool complete, bool showOverDueStr)
{
    if (year == 0 || month == 0 || day == 0)
        return QString();
    const qint64 n = daysFromToday(year, month, day);
    if (n >= 3)
        return QString::number(n) + QStringLiteral("天后");
    if (n == 2)
        return QStringLiteral("后天");
    if (n == 1)
        return QStringLiteral("明天");
    if (n == 0)
        return QStringLiteral("今天");
    if (showOverDueStr && !complete)
        return QStringLiteral("过期") + QString::number(-n) + QStringLiteral("天");
    if (n == -1)
        return QStringLiteral("昨天");
    if (n == -2)
        return QStringLiteral("前天");
    return QString::number(-n) + QStringLiteral("天前");
}

QString MyTimeUtil::getTodoTimeDeltaStr2(int year, int month, int day, bool complete)
{
    if (year == 0 || month == 0 || day == 0)
        return QString();
    const qint64 n = daysFromToday(year, month, day);
    if (n > 0)
        return QString::number(n) + QStringLiteral("天后");
    if (n == 0)
        return QStringLiteral("今天");
    if (!complete)
        return QStringLiteral("过期") + QString::number(-n) + QStringLiteral("天");
    if (n == -1)
        return QStringLiteral("昨天");
    if (n == -2)
        return QStringLiteral("前天");
    return QString::number(-n) + QStringLiteral("天前");
}

QString MyTimeUtil::getTodoDateTimeStrSub(const TodoDateTime &v)
{
    if (v.dateYear == 0 || v.dateMonth == 0 || v.dateDay == 0)
        return QStringLiteral("无日期");
    const auto w = [&](int y, int m, int d) { return getTodoDateStr2(y, m, d, v.complete); };
    const auto wPlain = [&](int y, int m, int d) { return getTodoDateStr2(y, m, d, v.complete, false); };
    const QString start = timeHHMM(v.timeHour, v.timeMinute);
    if (v.isPeriod) {
        if (!v.isAllDay && v.timeHour != -1 && v.timeHour2 != -1) {
            const QString end = timeHHMM(v.timeHour2, v.timeMinute2);
            if (v.dateYear == v.dateYear2 && v.dateMonth == v.dateMonth2 && v.dateDay == v.dateDay2)
                return w(v.dateYear, v.dateMonth, v.dateDay) + QStringLiteral(" ") + start + QStringLiteral("-") + end;
            return wPlain(v.dateYear, v.dateMonth, v.dateDay) + QStringLiteral(" ") + start + QStringLiteral("——")
                + w(v.dateYear2, v.dateMonth2, v.dateDay2) + QStringLiteral(" ") + end;
        }
        return wPlain(v.dateYear, v.dateMonth, v.dateDay) + QStringLiteral("——")
            + w(v.dateYear2, v.dateMonth2, v.dateDay2) + QStringLiteral(" 全天");
    }
    if (!v.isAllDay && v.timeHour != -1)
        return w(v.dateYear, v.dateMonth, v.dateDay) + QStringLiteral(" ") + start;
    return w(v.dateYear, v.dateMonth, v.dateDay) + QStringLiteral(" 全天");
}

bool MyTimeUtil::getTodoDateTimeOverdueSub(const TodoDateTime &v)
{
    if (v.dateYear == 0 || v.dateMonth == 0 || v.dateDay == 0)
        return false;
    if (v.isPeriod) {
        if (v.isAllDay || v.timeHour == -1 || v.timeHour2 == -1)
            return ifOverDue2(v.dateYear2, v.dateMonth2, v.dateDay2);
        return ifOverDue3(v.dateYear2, v.dateMonth2, v.dateDay2, v.timeHour2, v.timeMinute2);
    }
    if (v.isAllDay || v.timeHour == -1)
        return ifOverDue2(v.dateYear, v.dateMonth, v.dateDay);
    return ifOverDue3(v.dateYear, v.dateMonth, v.dateDay, v.timeHour, v.timeMinute);
}

bool MyTimeUtil::ifOverDue2(int year, int month, int day)
{
    if (year == 0 || month == 0 || day == 0)
        return false;
    const QDate today = Clock::today();
    return std::make_tuple(year, month, day) < std::make_tuple(today.year(), today.month(), today.day());
}

bool MyTimeUtil::ifOverDue3(int year, int month, int day, int hour, int minute)
{
    if (year == 0 || month == 0 || day == 0)
        return false;
    const QDateTime now = Clock::now();
    // Overdue from the moment the due minute is over: the next day's start without an hour, the
    // hour's end without a minute. A wall time the clocks skip stands for the first moment after
    // the skip, a repeated one for its first pass (the task stays overdue while the hour comes
    // round again).
    const QDate date(year, month, day);
    if (date.isValid() && hour >= -1 && hour <= 23 && minute >= -1 && minute <= 59) {
        QDateTime over;
        if (hour == -1) {
            over = date.addDays(1).startOfDay();
        } else if (minute == -1) {
            // The end of the hour's (first) pass, or the first moment after a skip that ends it.
            const QDateTime last = wallTime(date, QTime(hour, 59));
            over = last.date() == date && last.time() == QTime(hour, 59) ? last.addSecs(60) : last;
        } else {
            over = wallTime(date, QTime(hour, minute)).addSecs(60);
        }
        return now >= over;
    }
    // Fields out of range: compared as they are.
    const QDate d = now.date();
    const QTime t = now.time();
    return std::make_tuple(year, month, day, hour == -1 ? 24 : hour, minute == -1 ? 60 : minute)
        < std::make_tuple(d.year(), d.month(), d.day(), t.hour(), t.minute());
}
