/*
 * Reads and writes the timetable's encodings, works out the teaching week from a semester's
 * first-week date and Clock, and builds the labels for semesters and runs of numbers. It also
 * keeps only the newest row of each class period and tests periods for overlap. Lookups go through
 * DatabaseProvider's DAOs; their exceptions are caught, logged and turned into none or a fallback
 * label. A single process-wide CurriculumRecorder relays course lists through a queued signal.
 */
#include "curriculum_util.h"

#include "clock.h"
#include "log.h"
#include "provider/database_provider.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

void CurriculumRecorder::add(const QList<TSubject> &subjects)
{
    // The list is captured by value and the signal is emitted from the event loop. Listeners
    // therefore run after add returns, and only once the recorder's thread processes events.
    QMetaObject::invokeMethod(this, [this, subjects] { emit subjectsChanged(subjects); }, Qt::QueuedConnection);
}

QList<int> CurriculumUtil::getIntList(const QString &text)
{
    if (text.size() < 3)
        throw std::invalid_argument("number list too short: " + text.toStdString());
    QList<int> out;
    // Example: ",3,1," loses its first and last characters to give "3,1", which splits to 3 and 1
    // and sorts to [1, 3]. Those two characters are cut without being checked as commas, and an
    // empty piece, as in ",,,", throws.
    const QStringList pieces = text.mid(1, text.size() - 2).split(QLatin1Char(','));
    for (const QString &p : pieces) {
        bool ok = false;
        const int n = p.toInt(&ok, 10);
        if (!ok)
            throw std::invalid_argument("not a number in the list: " + text.toStdString());
        out.append(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<int> CurriculumUtil::intListOrEmpty(const std::optional<QString> &text)
{
    // Absent text and every list that throws read as empty. That includes ",", the text toListText
    // writes for an empty list.
    if (!text)
        return {};
    try {
        return getIntList(*text);
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: unreadable number list: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

QString CurriculumUtil::toListText(const QList<int> &numbers)
{
    // An empty list yields ",", which getIntList rejects as too short.
    QString out = QStringLiteral(",");
    for (int n : numbers)
        out += QString::number(n) + QLatin1Char(',');
    return out;
}

QString CurriculumUtil::addZero(int n)
{
    const QString s = QString::number(n);
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

QString CurriculumUtil::getMills(int step)
{
    constexpr int kDay = 24 * 60;
    // Example: step 3 gives 375 minutes, "06:15". A negative step such as -73 gives -5, which the
    // correction below turns into 1435, "23:55".
    int minutes = (6 * 60 + 5 * step) % kDay;
    if (minutes < 0)
        minutes += kDay;
    return addZero(minutes / 60) + QLatin1Char(':') + addZero(minutes % 60);
}

int CurriculumUtil::weekOf(const QDate &firstWeek, const QDateTime &now)
{
    constexpr qint64 kDayMs = 86'400'000;
    constexpr qint64 kWeekMs = 7 * kDayMs;
    const QDateTime local = now.toLocalTime();
    // Whole civil days are counted and the time of day is added, instead of subtracting two
    // instants. A 23- or 25-hour day therefore still counts as 86 400 000 ms.
    const qint64 span = firstWeek.daysTo(local.date()) * kDayMs + local.time().msecsSinceStartOfDay();
    // Ceiling division that holds for negative spans too.
    qint64 q = span / kWeekMs;
    // Example: 8 days after the first midnight gives ceil(8/7) = 2, and 1 ms after it gives week
    // 1. A negative span is only truncated towards zero, which is already its ceiling.
    if (span % kWeekMs != 0 && span > 0)
        ++q;
    return int(q);
}

std::optional<int> CurriculumUtil::getWeekBySemester(const std::optional<TSemester> &semester)
{
    QString firstWeek;
    if (semester) {
        // A given semester without a first-week date leaves the text empty, which parseDate reads
        // as invalid.
        firstWeek = semester->fWeekDate.value_or(QString());
    } else {
        try {
            const auto active = DatabaseProvider::current().tSemesterDao().getSemester();
            // No active semester and a failing read both answer none.
            if (!active)
                return std::nullopt;
            firstWeek = active->fWeekDate.value_or(QString());
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("timetable: the active semester cannot be read: ") + QString::fromUtf8(e.what()));
            return std::nullopt;
        }
    }
    const QDate first = parseDate(firstWeek);
    if (!first.isValid()) {
        Log::d(QStringLiteral("timetable: unreadable first-week date"));
        return std::nullopt;
    }
    return weekOf(first, Clock::now());
}

QString CurriculumUtil::semesterLabel(qint64 year, qint64 term, std::optional<qint64> enterYear)
{
    static const QStringList kNumerals{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                       QStringLiteral("四"), QStringLiteral("五")};
    // Without an enrolment year, c equals the year itself, so the academic-year form is chosen.
    // Example: year 2025 with enrolment 2024 gives c 1 and "大二  第 1 学期".
    const qint64 c = year - enterYear.value_or(0);
    const QString tail = QStringLiteral("  第 ") + QString::number(term) + QStringLiteral(" 学期");
    if (c >= 0 && c <= 4)
        return QStringLiteral("大") + kNumerals.at(int(c)) + tail;
    return QString::number(year) + QLatin1Char('-') + QString::number(year + 1) + QStringLiteral("学年") + tail;
}

QString CurriculumUtil::getSemesterLabel(qint64 year, qint64 term)
{
    std::optional<qint64> enter;
    // A failed read leaves `enter` empty, which sends semesterLabel to the academic-year form.
    try {
        enter = DatabaseProvider::current().tMemberDao().getEnterYear();
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("timetable: the enrolment year cannot be read: ") + QString::fromUtf8(e.what()));
    }
    return semesterLabel(year, term, enter);
}

QString CurriculumUtil::getRangeLabel(int n, const QString &suffix, const std::function<qint64(int)> &valueAt)
{
    if (n <= 0)
        return QString();
    QString out;
    // A run of one is written "第n" plus the suffix and a longer run "first-last" plus the suffix,
    // with nothing between runs.
    auto flush = [&](qint64 first, int length, qint64 last) {
        if (length == 1)
            out += QStringLiteral("第") + QString::number(first) + suffix;
        else
            out += QString::number(first) + QLatin1Char('-') + QString::number(last) + suffix;
    };
    qint64 first = valueAt(0);
    qint64 prev = first;
    int length = 1;
    for (int i = 1; i < n; ++i) {
        const qint64 v = valueAt(i);
        // Only a step of exactly +1 extends a run. Values 1, 2, 4 with suffix "节" give "1-2节" and
        // then "第4节"; a repeated value starts a new run.
        if (v == prev + 1) {
            ++length;
        } else {
            flush(first, length, prev);
            first = v;
            length = 1;
        }
        prev = v;
    }
    flush(first, length, prev);
    return out;
}

QString CurriculumUtil::getRangeLabel(const QList<int> &values, const QString &suffix)
{
    return getRangeLabel(int(values.size()), suffix, [&](int i) { return qint64(values.at(i)); });
}

QString CurriculumUtil::weekdayName(int weekday)
{
    static const QStringList kNames{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"),
                                    QStringLiteral("周四"), QStringLiteral("周五"), QStringLiteral("周六"),
                                    QStringLiteral("周日")};
    return weekday >= 1 && weekday <= 7 ? kNames.at(weekday - 1) : QString();
}

QDate CurriculumUtil::parseDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QString CurriculumUtil::formatDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString CurriculumUtil::moveFirstWeek(const QString &firstWeek, int current, int picked)
{
    const QDate d = parseDate(firstWeek);
    if (!d.isValid())
        return QString();
    // Example: current 3 and picked 5 move the date back 14 days, which adds two weeks to the
    // present week and so makes it 5.
    return formatDate(d.addDays(qint64(7) * (current - picked)));
}

QList<TSerial> CurriculumUtil::latestSerials(const QList<TSerial> &rows)
{
    QHash<qint64, int> newest; // section number → position in rows
    for (int i = 0; i < rows.size(); ++i) {
        const TSerial &r = rows.at(i);
        if (!r.index)
            continue;
        const auto it = newest.constFind(*r.index);
        if (it == newest.constEnd()) {
            newest.insert(*r.index, i);
            continue;
        }
        const TSerial &held = rows.at(*it);
        // A missing createTime counts as 0, and equal times go to the greater id.
        const qint64 a = r.createTime.value_or(0), b = held.createTime.value_or(0);
        if (a > b || (a == b && r.id > held.id))
            newest.insert(*r.index, i);
    }
    QList<TSerial> out;
    // A second pass keeps each row whose position won for its section. Input order is kept, and
    // rows without an index are dropped.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).index && newest.value(*rows.at(i).index, -1) == i)
            out.append(rows.at(i));
    return out;
}

bool CurriculumUtil::overlaps(int start, int end, const QList<TSerial> &periods, qint64 exceptIndex, qint64 exceptId)
{
    for (const TSerial &q : periods) {
        // The row with exceptId is skipped, and so is every row of exceptIndex's section when that
        // is not negative. Rows lacking either time are ignored.
        if (q.id == exceptId || (exceptIndex >= 0 && q.index == exceptIndex))
            continue;
        if (!q.time || !q.endTime)
            continue;
        const qint64 qs = *q.time, qe = *q.endTime;
        // Example: against a period from 5 to 15, a start of 10 gives true. A range from 15 to 25
        // only touches it and gives false, because equal endpoints never count.
        if ((qs < start && start < qe) || (qs < end && end < qe))
            return true;
    }
    return false;
}

CurriculumRecorder &CurriculumUtil::recorderController()
{
    // Created on the first call and never deleted, so every caller shares one recorder for the
    // life of the process.
    static auto *recorder = new CurriculumRecorder;
    return *recorder;
}
