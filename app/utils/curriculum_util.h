#pragma once
#include "db/rows.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The app-wide broadcast of course lists. Nothing publishes on it yet; the calendar's day
// list listens. Deliveries are queued: a listener hears a list after the publisher's step.
class CurriculumRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(const QList<TSubject> &subjects);

signals:
    void subjectsChanged(const QList<TSubject> &subjects);
};

// The rules of the class timetable: the encodings of its tables, the teaching week and the
// labels of semesters and runs of weeks or sections.
//
// Encodings: a number list is "," + numbers joined by "," + ","; a week counts from 1 (week 1
// begins at local midnight of the semester's first-week date, a Monday written yyyy-MM-dd);
// a section is an index from 0 shown as index + 1; weekdays run 1 (Monday) to 7; a class-time
// step n is 06:00 + 5·n minutes.
class CurriculumUtil {
public:
    // The numbers of a number list (",1,2,3,"), sorted ascending; equal numbers stay. Throws
    // std::invalid_argument when the text is shorter than three characters or a piece is
    // not a decimal integer.
    static QList<int> getIntList(const QString &text);
    // As getIntList, but an unreadable list is logged and read as empty.
    static QList<int> intListOrEmpty(const std::optional<QString> &text);
    // The writer's form: "," + the numbers in the given order + ",".
    static QString toListText(const QList<int> &numbers);

    // Decimal text, a single character padded with a leading "0" (9 → "09", -5 → "-5").
    static QString addZero(int n);
    // The clock time of a class-time step on a plain 24-hour clock ("06:00" for 0, wraps
    // past midnight: 216 → "00:00").
    static QString getMills(int step);

    // The teaching week of the present moment for the semester, or for the active semester
    // when none is given; none without a semester (or when it cannot be read).
    static std::optional<int> getWeekBySemester(const std::optional<TSemester> &semester = std::nullopt);
    // The ceiling of the weeks from local midnight of `firstWeek` to `now`, over civil days
    // plus the time of day, so a daylight-saving change in between moves nothing.
    static int weekOf(const QDate &firstWeek, const QDateTime &now);

    // "大一  第 1 学期" while the school year is 0 to 4 years after the stored enrolment year,
    // else "2026-2027学年  第 2 学期".
    static QString getSemesterLabel(qint64 year, qint64 term);
    static QString semesterLabel(qint64 year, qint64 term, std::optional<qint64> enterYear);

    // A sequence written as runs of +1 steps: "1-2节第4节". valueAt gives position 0 to n-1
    // (64-bit, so that a stored index + 1 is written as it is).
    static QString getRangeLabel(int n, const QString &suffix, const std::function<qint64(int)> &valueAt);
    static QString getRangeLabel(const QList<int> &values, const QString &suffix);

    // "周一" to "周日" for 1 to 7; "" otherwise.
    static QString weekdayName(int weekday);

    // A first-week date text; invalid when it does not read as yyyy-MM-dd.
    static QDate parseDate(const QString &text);
    static QString formatDate(const QDate &date);
    // The first-week date that makes week `picked` the present one while `current` is:
    // moved by 7·(current − picked) days. Empty when the text is unreadable.
    static QString moveFirstWeek(const QString &firstWeek, int current, int picked);

    // The class periods that count: for each section number only its newest row (latest
    // createTime, then the greatest id), in the given order (end step ascending).
    static QList<TSerial> latestSerials(const QList<TSerial> &rows);
    // Whether `start`..`end` begins or ends strictly inside another period of the list
    // (rows of `exceptIndex` and `except` itself are skipped).
    static bool overlaps(int start, int end, const QList<TSerial> &periods, qint64 exceptIndex = -1,
                         qint64 exceptId = -1);

    static CurriculumRecorder &recorderController();
};
