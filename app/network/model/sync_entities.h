/*
 * Declares the records that the sync answers are read into: a Pull and an Update record for lists,
 * tags, task-tag links, Velk entries and tasks, plus the add answers. Each Pull record carries
 * syncState where its Update twin carries isServerLead; otherwise the two name the same keys.
 * Every record names its keys in a static visit. The task records take both their members and
 * their visit from one X-macro list, so a column added there appears in the declaration and the
 * visit of both the pull and the update at once.
 */
#pragma once
// The answers of the "/sync/" calls: what a pull delivers (one record per change on
// the server) and the answers to the uploads. Pull and update records leave a field
// that the answer lacks unset (reading it throws); add records read it as 0.

#include "generated/json/json_convert.h"

// ---- lists ----
struct PullCategoryEntity {
    // Records are tied to one another by string keys (categoryIndexId, and parentIndexId for a
    // list under another), while uuid is a separate number; the pull keeps both as they arrive.
    KESTU_JSON_RECORD(PullCategoryEntity)
    Field<qint64> uuid;
    Field<QString> title;
    Field<QString> categoryIndexId;
    Field<QString> parentIndexId;
    Field<qint64> trend;
    Field<qint64> syncState;
    Field<qint64> syncTime;
    // version and syncTime arrive as plain numbers; the record compares nothing, so any ordering
    // of changes is left to the code that reads it.
    Field<qint64> version;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("title", s.title);
        v("categoryIndexId", s.categoryIndexId);
        v("parentIndexId", s.parentIndexId);
        v("trend", s.trend);
        v("syncState", s.syncState);
        v("syncTime", s.syncTime);
        v("version", s.version);
    }
};

// The same keys as PullCategoryEntity, with isServerLead in place of syncState; isServerLead is a
// qint64, not a bool, and is kept as the answer sends it.
struct UpdateCategoryEntity {
    KESTU_JSON_RECORD(UpdateCategoryEntity)
    Field<qint64> uuid;
    Field<QString> title;
    Field<QString> categoryIndexId;
    Field<QString> parentIndexId;
    Field<qint64> trend;
    Field<qint64> syncTime;
    Field<qint64> version;
    Field<qint64> isServerLead;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("title", s.title);
        v("categoryIndexId", s.categoryIndexId);
        v("parentIndexId", s.parentIndexId);
        v("trend", s.trend);
        v("syncTime", s.syncTime);
        v("version", s.version);
        v("isServerLead", s.isServerLead);
    }
};

// ---- tags ----
struct PullTagEntity {
    // A tag has its own key, tagIndexId, and no parent key, unlike a list.
    KESTU_JSON_RECORD(PullTagEntity)
    Field<qint64> uuid;
    Field<QString> title;
    Field<QString> tagIndexId;
    Field<qint64> trend;
    Field<qint64> syncState;
    Field<qint64> syncTime;
    Field<qint64> version;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("title", s.title);
        v("tagIndexId", s.tagIndexId);
        v("trend", s.trend);
        v("syncState", s.syncState);
        v("syncTime", s.syncTime);
        v("version", s.version);
    }
};

struct UpdateTagEntity {
    KESTU_JSON_RECORD(UpdateTagEntity)
    Field<qint64> uuid;
    Field<QString> title;
    Field<QString> tagIndexId;
    Field<qint64> trend;
    Field<qint64> syncTime;
    Field<qint64> version;
    Field<qint64> isServerLead;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("title", s.title);
        v("tagIndexId", s.tagIndexId);
        v("trend", s.trend);
        v("syncTime", s.syncTime);
        v("version", s.version);
        v("isServerLead", s.isServerLead);
    }
};

// ---- task-tag links (no trend) ----
struct PullTodoTagsEntity {
    KESTU_JSON_RECORD(PullTodoTagsEntity)
    Field<qint64> uuid;
    Field<QString> tagIndexId;
    Field<QString> todoTagsIndexId;
    Field<QString> todoIndexId;
    Field<qint64> syncState;
    Field<qint64> syncTime;
    Field<qint64> version;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("tagIndexId", s.tagIndexId);
        v("todoTagsIndexId", s.todoTagsIndexId);
        v("todoIndexId", s.todoIndexId);
        v("syncState", s.syncState);
        v("syncTime", s.syncTime);
        v("version", s.version);
    }
};

struct UpdateTodoTagsEntity {
    KESTU_JSON_RECORD(UpdateTodoTagsEntity)
    Field<qint64> uuid;
    Field<QString> tagIndexId;
    Field<QString> todoTagsIndexId;
    Field<QString> todoIndexId;
    Field<qint64> syncTime;
    Field<qint64> version;
    Field<qint64> isServerLead;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("tagIndexId", s.tagIndexId);
        v("todoTagsIndexId", s.todoTagsIndexId);
        v("todoIndexId", s.todoIndexId);
        v("syncTime", s.syncTime);
        v("version", s.version);
        v("isServerLead", s.isServerLead);
    }
};

// ---- Velk entries ----
struct PullVelkEntity {
    KESTU_JSON_RECORD(PullVelkEntity)
    Field<qint64> uuid;
    Field<QString> todoIndexId;
    Field<QString> velkIndexId;
    Field<QString> startDate;
    Field<qint64> velkType;
    Field<qint64> trend;
    Field<qint64> syncState;
    Field<qint64> syncTime;
    Field<qint64> version;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("todoIndexId", s.todoIndexId);
        v("velkIndexId", s.velkIndexId);
        v("startDate", s.startDate);
        v("velkType", s.velkType);
        v("trend", s.trend);
        v("syncState", s.syncState);
        v("syncTime", s.syncTime);
        v("version", s.version);
    }
};

// Unlike the link records, the Velk update keeps trend as well as isServerLead.
struct UpdateVelkEntity {
    KESTU_JSON_RECORD(UpdateVelkEntity)
    Field<qint64> uuid;
    Field<QString> todoIndexId;
    Field<QString> velkIndexId;
    Field<QString> startDate;
    Field<qint64> velkType;
    Field<qint64> trend;
    Field<qint64> syncTime;
    Field<qint64> version;
    Field<qint64> isServerLead;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("todoIndexId", s.todoIndexId);
        v("velkIndexId", s.velkIndexId);
        v("startDate", s.startDate);
        v("velkType", s.velkType);
        v("trend", s.trend);
        v("syncTime", s.syncTime);
        v("version", s.version);
        v("isServerLead", s.isServerLead);
    }
};

// ---- tasks ----
// The columns that the pull and the update of a task carry (every task column but the
// row id and expanded; syncState only in the pull, isServerLead only in the update).
#define KESTU_TODO_REMOTE_FIELDS(X)                                                                       \
    X(qint64, uuid) X(QString, title) X(QString, content) X(QString, parentIndexId)                        \
    X(QString, groupIndexId) X(QString, subImages) X(QString, todoNoticeList) X(QString, todoIndexId)      \
    X(QString, categoryIndexId) X(qint64, dateYear) X(qint64, dateMonth) X(qint64, dateDay)                \
    X(qint64, importantLevel) X(qint64, generateTime) X(qint64, completeTime) X(bool, complete)            \
    X(qint64, trend) X(qint64, syncTime) X(qint64, version) X(bool, hasSubTodos) X(qint64, repeatMode)     \
    X(qint64, endMode) X(qint64, endCount) X(qint64, number) X(qint64, endDateYear)                        \
    X(qint64, endDateMonth) X(qint64, endDateDay) X(qint64, festivalMode) X(qint64, lunarMode)             \
    X(qint64, timeHour) X(qint64, timeMinute) X(QString, selectedWeeks) X(QString, selectedMonths)         \
    X(qint64, selectedYearsMonth) X(qint64, selectedYearsDay) X(qint64, selectedYearsMonthLunar)           \
    X(qint64, selectedYearsDayLunar) X(qint64, focusLength) X(qint64, dateYear2) X(qint64, dateMonth2)     \
    X(qint64, dateDay2) X(qint64, timeHour2) X(qint64, timeMinute2) X(qint64, workMode)                    \
    X(qint64, repeatPeriod) X(bool, isAllDay) X(bool, isPeriod) X(bool, isJumpWeekends)

// Turns one X entry into a member: X(qint64, dateYear) becomes Field<qint64> dateYear;.
#define KESTU_DECLARE_FIELD(type, name) Field<type> name;
// Turns one X entry into a visit step. #name stringizes the member, so X(qint64, dateYear) becomes
// v("dateYear", s.dateYear); and a task's JSON key is always its member name.
#define KESTU_VISIT_FIELD(type, name) v(#name, s.name);

// Both task records expand the list twice, once for the members and once inside visit, so the two
// cannot drift apart; the one key written by hand after each expansion is the only difference
// between them.
struct PullTodoEntity {
    KESTU_JSON_RECORD(PullTodoEntity)
    KESTU_TODO_REMOTE_FIELDS(KESTU_DECLARE_FIELD)
    Field<qint64> syncState;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        // The expansion must stay inside visit: KESTU_VISIT_FIELD names s and v directly, so it
        // compiles only where parameters with those names are in scope.
        KESTU_TODO_REMOTE_FIELDS(KESTU_VISIT_FIELD)
        v("syncState", s.syncState);
    }
};

struct UpdateTodoEntity {
    KESTU_JSON_RECORD(UpdateTodoEntity)
    KESTU_TODO_REMOTE_FIELDS(KESTU_DECLARE_FIELD)
    Field<qint64> isServerLead;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        KESTU_TODO_REMOTE_FIELDS(KESTU_VISIT_FIELD)
        v("isServerLead", s.isServerLead);
    }
};

// ---- add answers: every number defaults to 0 ----
#define KESTU_ADD_ENTITY(Name)                                                                            \
    struct Name {                                                                                         \
        KESTU_JSON_RECORD(Name)                                                                           \
        qint64 trend = 0;                                                                                 \
        qint64 uuid = 0;                                                                                  \
        qint64 syncTime = 0;                                                                              \
        template <class S, class V> static void visit(S &s, V &&v)                                        \
        {                                                                                                 \
            v("trend", s.trend);                                                                          \
            v("uuid", s.uuid);                                                                            \
            v("syncTime", s.syncTime);                                                                    \
        }                                                                                                 \
    };

// Four distinct types from one macro, each with trend, uuid and syncTime; because they are
// separate types, one add answer cannot be passed where another is expected, even though their
// members match.
KESTU_ADD_ENTITY(AddCategoryEntity)
KESTU_ADD_ENTITY(AddTagEntity)
KESTU_ADD_ENTITY(AddTodoEntity)
KESTU_ADD_ENTITY(AddVelkEntity)

struct AddTodoTagsEntity {
    // Written out by hand because a link has no trend: it keeps only uuid and syncTime, while
    // KESTU_ADD_ENTITY always declares trend.
    KESTU_JSON_RECORD(AddTodoTagsEntity)
    qint64 uuid = 0;
    qint64 syncTime = 0;
    template <class S, class V> static void visit(S &s, V &&v)
    {
        v("uuid", s.uuid);
        v("syncTime", s.syncTime);
    }
};
