/*
 * Data access for the class timetable over one AppDatabase: semesters with at most one active,
 * course blocks matched by week, weekday and period, class periods, and enrolment years. Reads run
 * a SELECT with bound values and map the rows into row types. Writes go through write with the
 * table description, and inserts go through plainInsert without OR IGNORE. Switching the active
 * semester clears every active flag and sets the new one inside one batch, which lets getSemester
 * treat more than one active row as an error.
 */
#include "timetable_daos.h"

#include "utils/clock.h"
#include "utils/curriculum_util.h"

#include <algorithm>

using namespace db;

namespace {
// Inserts the columns that insertColumnsOf picks from all and returns db.insert's result.
qint64 plainInsert(AppDatabase &db, const TableInfo &t, const ColumnValues &all)
{
    return db.insert(t, insertColumnsOf(all), false);
}

// True when any value of a is in b; an empty list never intersects.
bool intersects(const QList<int> &a, const QList<int> &b)
{
    return std::any_of(a.begin(), a.end(), [&](int x) { return b.contains(x); });
}
} // namespace

// ---- semesters

std::optional<TSemester> TSemesterDao::getSemester()
{
    const auto rows = m_db.select<TSemester>(QStringLiteral("SELECT * FROM semester WHERE active = ?;"), {qint64(1)});
    // More than one active row breaks the rule that addSemester and changeActiveSemester keep, so
    // it is reported instead of one row being picked.
    if (rows.size() > 1)
        throw DbError(QStringLiteral("more than one active semester"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QList<TSemester> TSemesterDao::getSemesterList()
{
    return m_db.select<TSemester>(QStringLiteral("SELECT * FROM semester;"));
}

void TSemesterDao::addSemester(int year, std::optional<int> semester)
{
    const QDate today = Clock::today();
    int term = 0;
    if (semester) {
        term = *semester;
    } else {
        const int m = today.month();
        // Without a given term, months 3 to 7 count as the second term and all others as the
        // first; April gives 2 and September gives 1.
        term = (m >= 3 && m <= 7) ? 2 : 1;
    }
    // Qt numbers Monday 1 to Sunday 7, so a Thursday steps back 3 days to the Monday of the
    // current week, whose date becomes the first teaching week.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    const QString firstWeek = monday.toString(QStringLiteral("yyyy-MM-dd"));
    m_db.batch([&] {
        // Every semester is cleared before the insert so that the new row is the only active one.
        m_db.write(semesterTable(), QStringLiteral("UPDATE semester SET active = ?;"), {qint64(0)});
        const TSemester row{0, year, term, firstWeek, 1, 12, Clock::currentMSecsSinceEpoch()};
        plainInsert(m_db, semesterTable(), row.toColumns());
    });
}

bool TSemesterDao::changeSemester(std::optional<QString> startDate, std::optional<int> maxSerial)
{
    const auto active = getSemester();
    if (!active)
        throw DbError(QStringLiteral("no active semester to change"));
    TSemester::Patch patch;
    patch.fWeekDate = startDate;
    // maxSerial goes into the patch only when given, while startDate is copied as it is, empty or
    // not.
    if (maxSerial)
        patch.maxSerial = *maxSerial;
    return replaceRow(m_db, active->copyWith(patch));
}

int TSemesterDao::changeActiveSemester(qint64 id)
{
    int changed = 0;
    m_db.batch([&] {
        // Looked up inside the batch, so an unknown id returns 0 before any semester has been
        // deactivated.
        const auto target = m_db.select<TSemester>(QStringLiteral("SELECT * FROM semester WHERE id = ?;"), {id});
        if (target.isEmpty())
            return; // an unknown id leaves the active semester as it is
        m_db.write(semesterTable(), QStringLiteral("UPDATE semester SET active = ?;"), {qint64(0)});
        // Returns the count that write reports for setting the flag, which is 1 for a found id.
        changed = int(m_db.write(semesterTable(), QStringLiteral("UPDATE semester SET active = ? WHERE id = ?;"),
                                 {qint64(1), id}));
    });
    return changed;
}

void TSemesterDao::deleteSemesterByIds(const QList<qint64> &ids)
{
    // Skips the write for an empty list, which would leave the IN clause with nothing to list.
    if (ids.isEmpty())
        return;
    m_db.write(semesterTable(), QStringLiteral("DELETE FROM semester WHERE id IN ") + placeholders(ids.size()) + ';',
               toBinds(ids));
}

// ---- courses

QList<TSubject> TSubjectDao::watchCurriculum(int week, qint64 semesterId)
{
    // Weeks are matched as text. Week 3 gives the pattern %,3,%, which finds ",3," in "1,3,5" but
    // not in "1,13,5", so the number must be enclosed by commas in the stored text.
    return m_db.select<TSubject>(QStringLiteral("SELECT * FROM subject WHERE semester_id = ? AND weeks LIKE ?;"),
                                 {semesterId, QStringLiteral("%,") + QString::number(week) + QStringLiteral(",%")});
}

TSubject TSubjectDao::getSubjectById(qint64 id)
{
    const auto rows = m_db.select<TSubject>(QStringLiteral("SELECT * FROM subject WHERE id = ?;"), {id});
    if (rows.isEmpty())
        throw DbError(QStringLiteral("no course block with id %1").arg(id));
    return rows.first();
}

qint64 TSubjectDao::addSubject(const TSubject &row)
{
    return plainInsert(m_db, subjectTable(), row.toColumns());
}

bool TSubjectDao::updateSubject(const TSubject &row)
{
    return replaceRow(m_db, row);
}

void TSubjectDao::deleteCurriculum(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return;
    m_db.write(subjectTable(), QStringLiteral("DELETE FROM subject WHERE id IN ") + placeholders(ids.size()) + ';',
               toBinds(ids));
}

QList<TSubject> TSubjectDao::checkHaveCurriculum(qint64 semesterId, const QList<int> &weeks,
                                                 const QList<int> &positions, int weekday)
{
    // Filters by weekday in SQL and by semester, weeks and periods here. A block clashes only when
    // it shares at least one week and at least one period with the request.
    const auto rows =
        m_db.select<TSubject>(QStringLiteral("SELECT * FROM subject WHERE week_date = ?;"), {qint64(weekday)});
    QList<TSubject> clashing;
    for (const auto &r : rows) {
        if (r.semesterId != semesterId)
            continue;
        if (!r.weeks || !intersects(CurriculumUtil::getIntList(*r.weeks), weeks))
            continue;
        // A block in a shared week that has no periods can't be compared, so it is treated as an
        // error.
        if (!r.serialNo)
            throw DbError(QStringLiteral("course block %1 has no class periods").arg(r.id));
        if (!intersects(CurriculumUtil::getIntList(*r.serialNo), positions))
            continue;
        clashing.append(r);
    }
    return clashing;
}

// ---- class periods

QList<TSerial> TSerialDao::getList()
{
    auto rows = m_db.select<TSerial>(QStringLiteral("SELECT * FROM serial;"));
    // Every end time is checked first because the sort dereferences it. stable_sort keeps the read
    // order of periods that end at the same step.
    for (const auto &r : rows)
        if (!r.endTime)
            throw DbError(QStringLiteral("class period %1 has no end time").arg(r.id));
    std::stable_sort(rows.begin(), rows.end(), [](const TSerial &a, const TSerial &b) { return *a.endTime < *b.endTime; });
    return rows;
}

qint64 TSerialDao::setSerial(int index, int startStep, int endStep)
{
    // Each call adds another period row stamped with the current time; earlier rows stay until
    // removeSerial.
    const TSerial row{0, index, startStep, endStep, Clock::currentMSecsSinceEpoch()};
    return plainInsert(m_db, serialTable(), row.toColumns());
}

void TSerialDao::removeSerial()
{
    deleteAll(m_db, serialTable());
}

// ---- enrolment year

std::optional<qint64> TMemberDao::getEnterYear()
{
    // With no row the year is unknown; otherwise the first row returned decides.
    const auto rows = m_db.select<TMember>(QStringLiteral("SELECT * FROM c_member;"));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().startYear;
}

qint64 TMemberDao::setEnterYear(int year)
{
    // Adds a row on every call, with blank school and subject and the current time.
    const TMember row{0, year, QString(), QString(), Clock::currentMSecsSinceEpoch()};
    return plainInsert(m_db, cMemberTable(), row.toColumns());
}
