#pragma once
// Access to the class timetable: semesters, courses, class periods and the enrolment year.
// Inserts are plain INSERTs of every column but id; no read is live.
#include "dao_support.h"

#include <optional>

class TSemesterDao {
public:
    explicit TSemesterDao(db::AppDatabase *db) : m_db(*db) {}
    // The active semester; none when no semester is active. Throws when several are.
    std::optional<TSemester> getSemester();
    QList<TSemester> getSemesterList();
    // Adds a new active semester (one transaction).
    void addSemester(int year, std::optional<int> semester = std::nullopt);
    // Throws when no semester is active.
    bool changeSemester(std::optional<QString> startDate = std::nullopt, std::optional<int> maxSerial = std::nullopt);
    // Makes the semester with that row id the only active one; an unknown id changes nothing.
    int changeActiveSemester(qint64 id);
    void deleteSemesterByIds(const QList<qint64> &ids);

private:
    db::AppDatabase &m_db;
};

class TSubjectDao {
public:
    explicit TSubjectDao(db::AppDatabase *db) : m_db(*db) {}
    // The course blocks of one teaching week of a semester (a one-time read).
    QList<TSubject> watchCurriculum(int week, qint64 semesterId);
    TSubject getSubjectById(qint64 id); // throws when no row has the id
    qint64 addSubject(const TSubject &row);
    bool updateSubject(const TSubject &row);
    void deleteCurriculum(const QList<qint64> &ids);
    QList<TSubject> checkHaveCurriculum(qint64 semesterId, const QList<int> &weeks, const QList<int> &positions,
                                        int weekday);

private:
    db::AppDatabase &m_db;
};

class TSerialDao {
public:
    explicit TSerialDao(db::AppDatabase *db) : m_db(*db) {}
    QList<TSerial> getList(); // by end step ascending
    qint64 setSerial(int index, int startStep, int endStep);
    void removeSerial();

private:
    db::AppDatabase &m_db;
};

class TMemberDao {
public:
    explicit TMemberDao(db::AppDatabase *db) : m_db(*db) {}
    std::optional<qint64> getEnterYear(); // the year of the first stored row
    qint64 setEnterYear(int year);

private:
    db::AppDatabase &m_db;
};
