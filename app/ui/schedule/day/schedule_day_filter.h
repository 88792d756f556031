#pragma once
// Which tasks the day list shows on a day, and how.
#include "db/rows.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class ScheduleDayFilter {
public:
    // Reads a task by its index id; none when it does not exist.
    using Lookup = std::function<std::optional<Todo>(const QString &todoIndexId)>;

    // The task falls on `day`: a task that does not repeat when `day` is its date or lies in
    // its period, a repeating one when `day` is one of its shown occurrences.
    static bool fallsOn(const Todo &todo, const QDate &day);
    // Whether the task gets a row of its own on `day`: it falls on `day` and no ancestor
    // of it does (that ancestor's row shows it among its sub-tasks).
    static bool ifShowTodo(const Todo &todo, const QDate &day, const Lookup &lookup);
    // The ancestor part of ifShowTodo. The chain ends with "show" at a missing parent and
    // wherever it loops: parent chains come from synced data, and a task that is its own
    // ancestor has no row above it that could show it.
    static bool ifNeedShow(const Todo &todo, const QDate &day, const Lookup &lookup);
    // Whether the row offers completion: the task does not repeat, or `day` is its own date.
    static bool canComplete(const Todo &todo, const QDate &day);

    // The lookup through the current database facade.
    static Lookup databaseLookup();
};
