/*
 * Each table is described once, as an X-macro list of (C++ type, member name, column name)
 * triples. The DECLARE macros at the end expand these lists into the row structs and, for the task
 * tables, their change sets, and rows.cpp expands the same lists into the operations. List order
 * is the column order used everywhere: the positions read, the column indices written, and the
 * order of JSON, text and hash. Six lists end with syncState, syncTime, uuid and version, and
 * Tomato carries only syncState. A new column needs only a new entry in its list to reach every
 * operation.
 */
#pragma once
// The rows of the database's tables and the change sets with which rows are inserted.
// Rows are plain values; a change set's field is absent (std::nullopt) or present.
#include "row_support.h"

#include <QDateTime>
#include <QString>
#include <optional>

#define KESTU_TODO_FIELDS(X)                                                                                         \
    X(qint64, id, "id")                                                                                              \
    X(QString, todoIndexId, "todo_index_id")                                                                         \
    X(QString, parentIndexId, "parent_index_id")                                                                     \
    X(QString, groupIndexId, "group_index_id")                                                                       \
    X(QString, categoryIndexId, "category_index_id")                                                                 \
    X(qint64, importantLevel, "important_level")                                                                     \
    X(qint64, generateTime, "generate_time")                                                                         \
    X(qint64, completeTime, "complete_time")                                                                         \
    X(qint64, trend, "trend")                                                                                        \
    X(qint64, focusLength, "focus_length")                                                                           \
    X(QString, title, "title")                                                                                       \
    X(QString, content, "content")                                                                                   \
    X(QString, subImages, "sub_images")                                                                              \
    X(QString, todoNoticeList, "todo_notice_list")                                                                   \
    X(bool, complete, "complete")                                                                                    \
    X(qint64, dateYear, "date_year")                                                                                 \
    X(qint64, dateMonth, "date_month")                                                                               \
    X(qint64, dateDay, "date_day")                                                                                   \
    X(qint64, timeHour, "time_hour")                                                                                 \
    X(qint64, timeMinute, "time_minute")                                                                             \
    X(qint64, dateYear2, "date_year2")                                                                               \
    X(qint64, dateMonth2, "date_month2")                                                                             \
    X(qint64, dateDay2, "date_day2")                                                                                 \
    X(qint64, timeHour2, "time_hour2")                                                                               \
    X(qint64, timeMinute2, "time_minute2")                                                                           \
    X(bool, hasSubTodos, "has_sub_todos")                                                                            \
    X(qint64, repeatMode, "repeat_mode")                                                                             \
    X(qint64, lunarMode, "lunar_mode")                                                                               \
    X(qint64, endMode, "end_mode")                                                                                   \
    X(qint64, endCount, "end_count")                                                                                 \
    X(qint64, number, "number")                                                                                      \
    X(qint64, endDateYear, "end_date_year")                                                                          \
    X(qint64, endDateMonth, "end_date_month")                                                                        \
    X(qint64, endDateDay, "end_date_day")                                                                            \
    X(qint64, festivalMode, "festival_mode")                                                                         \
    X(qint64, workMode, "work_mode")                                                                                 \
    X(QString, selectedWeeks, "selected_weeks")                                                                      \
    X(QString, selectedMonths, "selected_months")                                                                    \
    X(qint64, selectedYearsMonth, "selected_years_month")                                                            \
    X(qint64, selectedYearsDay, "selected_years_day")                                                                \
    X(qint64, selectedYearsMonthLunar, "selected_years_month_lunar")                                                 \
    X(qint64, selectedYearsDayLunar, "selected_years_day_lunar")                                                     \
    X(bool, expanded, "expanded")                                                                                    \
    X(bool, isAllDay, "is_all_day")                                                                                  \
    X(bool, isPeriod, "is_period")                                                                                   \
    X(qint64, repeatPeriod, "repeat_period")                                                                         \
    X(bool, isJumpWeekends, "is_jump_weekends")                                                                      \
    X(qint64, syncState, "sync_state")                                                                               \
    X(qint64, syncTime, "sync_time")                                                                                 \
    X(qint64, uuid, "uuid")                                                                                          \
    X(qint64, version, "version")

// Eleven columns, all required. In a change set's toColumns, categoryIndexId pairs with index 1
// and version with index 10. expanded is a bool, written as 1 or 0 and read back true for any
// non-zero value.
#define KESTU_CATEGORY_FIELDS(X)                                                                                     \
    X(qint64, id, "id")                                                                                              \
    X(QString, categoryIndexId, "category_index_id")                                                                 \
    X(QString, parentIndexId, "parent_index_id")                                                                     \
    X(QString, color, "color")                                                                                       \
    X(QString, title, "title")                                                                                       \
    X(bool, expanded, "expanded")                                                                                    \
    X(qint64, trend, "trend")                                                                                        \
    X(qint64, syncState, "sync_state")                                                                               \
    X(qint64, syncTime, "sync_time")                                                                                 \
    X(qint64, uuid, "uuid")                                                                                          \
    X(qint64, version, "version")

// Nine columns, all required: a result that lacks any of these names, even one the caller never
// uses, makes Tag::read throw, so a query read as Tag must select all nine. title is index 2 and
// color is index 3 in toColumns.
#define KESTU_TAG_FIELDS(X)                                                                                          \
    X(qint64, id, "id")                                                                                              \
    X(QString, tagIndexId, "tag_index_id")                                                                           \
    X(QString, title, "title")                                                                                       \
    X(QString, color, "color")                                                                                       \
    X(qint64, trend, "trend")                                                                                        \
    X(qint64, syncState, "sync_state")                                                                               \
    X(qint64, syncTime, "sync_time")                                                                                 \
    X(qint64, uuid, "uuid")                                                                                          \
    X(qint64, version, "version")

#define KESTU_TODO_TAG_FIELDS(X)                                                                                     \
    X(qint64, id, "id")                                                                                              \
    X(QString, todoTagsIndexId, "todo_tags_index_id")                                                                \
    X(QString, todoIndexId, "todo_index_id")                                                                         \
    X(QString, tagIndexId, "tag_index_id")                                                                           \
    X(qint64, syncState, "sync_state")                                                                               \
    X(qint64, syncTime, "sync_time")                                                                                 \
    X(qint64, uuid, "uuid")                                                                                          \
    X(qint64, version, "version")

#define KESTU_VELK_FIELDS(X)                                                                                         \
    X(qint64, id, "id")                                                                                              \
    X(QString, velkIndexId, "velk_index_id")                                                                         \
    X(QString, todoIndexId, "todo_index_id")                                                                         \
    X(qint64, velkType, "velk_type")                                                                                 \
    X(QDateTime, startDate, "start_date")                                                                            \
    X(qint64, trend, "trend")                                                                                        \
    X(qint64, syncState, "sync_state")                                                                               \
    X(qint64, syncTime, "sync_time")                                                                                 \
    X(qint64, uuid, "uuid")                                                                                          \
    X(qint64, version, "version")

// Nine columns ending at syncState: unlike the other task tables it has no syncTime, uuid or
// version, so the uuid marks below have no field to act on here. startTime and endTime are plain
// integers.
#define KESTU_TOMATO_FIELDS(X)                                                                                       \
    X(qint64, id, "id")                                                                                              \
    X(QString, tomatoIndexId, "tomato_index_id")                                                                     \
    X(QString, todoIndexId, "todo_index_id")                                                                         \
    X(qint64, tomatoType, "tomato_type")                                                                             \
    X(qint64, completeType, "complete_type")                                                                         \
    X(qint64, focusLength, "focus_length")                                                                           \
    X(qint64, startTime, "start_time")                                                                               \
    X(qint64, endTime, "end_time")                                                                                   \
    X(qint64, syncState, "sync_state")

#define KESTU_NOTICE_FIELDS(X)                                                                                       \
    X(qint64, id, "id")                                                                                              \
    X(qint64, noticeTime, "notice_time")                                                                             \
    X(qint64, noticeType, "notice_type")                                                                             \
    X(qint64, todoTime, "todo_time")                                                                                 \
    X(QString, todoIndexId, "todo_index_id")                                                                         \
    X(qint64, syncState, "sync_state")                                                                               \
    X(qint64, syncTime, "sync_time")                                                                                 \
    X(qint64, uuid, "uuid")                                                                                          \
    X(qint64, version, "version")

// The timetable lists mix required and optional columns. Optional ones read NULL as nullopt, print
// "null" and hash a presence flag; in a Patch they stay single optionals, so copyWith can set them
// but not clear them. id and semesterId are required and throw when missing from a result.
#define KESTU_TSEMESTER_FIELDS(X)                                                                                    \
    X(qint64, id, "id")                                                                                              \
    X(std::optional<qint64>, year, "year")                                                                           \
    X(std::optional<qint64>, semester, "semester")                                                                   \
    X(std::optional<QString>, fWeekDate, "f_week_date")                                                              \
    X(std::optional<qint64>, active, "active")                                                                       \
    X(std::optional<qint64>, maxSerial, "max_serial")                                                                \
    X(qint64, semesterId, "semester_id")

// Every column except id is optional, so a result row with NULLs in all the others still reads.
#define KESTU_TSERIAL_FIELDS(X)                                                                                      \
    X(qint64, id, "id")                                                                                              \
    X(std::optional<qint64>, index, "index")                                                                         \
    X(std::optional<qint64>, time, "time")                                                                           \
    X(std::optional<qint64>, endTime, "end_time")                                                                    \
    X(std::optional<qint64>, createTime, "create_time")

// Shares the id, year and semester_id names with TSemester. A join returning both needs distinct
// result names, such as aliases read back with the prefix argument, because ColumnIndex keeps one
// position per name.
#define KESTU_TSUBJECT_FIELDS(X)                                                                                     \
    X(qint64, id, "id")                                                                                              \
    X(std::optional<qint64>, year, "year")                                                                           \
    X(std::optional<QString>, weeks, "weeks")                                                                        \
    X(std::optional<qint64>, weekDate, "week_date")                                                                  \
    X(qint64, semesterId, "semester_id")                                                                             \
    X(std::optional<QString>, serialNo, "serial_no")                                                                 \
    X(std::optional<qint64>, createTime, "create_time")                                                              \
    X(std::optional<QString>, teacher, "teacher")                                                                    \
    X(std::optional<QString>, name, "name")                                                                          \
    X(std::optional<QString>, room, "room")

// school and subject are required text read through columnRequiredText; startYear and createTime
// may be NULL.
#define KESTU_TMEMBER_FIELDS(X)                                                                                      \
    X(qint64, id, "id")                                                                                              \
    X(std::optional<qint64>, startYear, "start_year")                                                                \
    X(QString, school, "school")                                                                                     \
    X(QString, subject, "subject")                                                                                   \
    X(std::optional<qint64>, createTime, "create_time")

// Each task table gets a row and a change set; Notice and the four timetable tables get only a
// row. These names must match the ones that KESTU_DEFINE_ROW and KESTU_DEFINE_COMPANION receive in
// rows.cpp.
KESTU_DECLARE_ROW(Todo, KESTU_TODO_FIELDS)
KESTU_DECLARE_COMPANION(TodosCompanion, KESTU_TODO_FIELDS)
KESTU_DECLARE_ROW(Category, KESTU_CATEGORY_FIELDS)
KESTU_DECLARE_COMPANION(CategoriesCompanion, KESTU_CATEGORY_FIELDS)
KESTU_DECLARE_ROW(Tag, KESTU_TAG_FIELDS)
KESTU_DECLARE_COMPANION(TagsCompanion, KESTU_TAG_FIELDS)
KESTU_DECLARE_ROW(TodoTag, KESTU_TODO_TAG_FIELDS)
KESTU_DECLARE_COMPANION(TodoTagsCompanion, KESTU_TODO_TAG_FIELDS)
KESTU_DECLARE_ROW(Velk, KESTU_VELK_FIELDS)
KESTU_DECLARE_COMPANION(VelksCompanion, KESTU_VELK_FIELDS)
KESTU_DECLARE_ROW(Tomato, KESTU_TOMATO_FIELDS)
KESTU_DECLARE_COMPANION(TomatoesCompanion, KESTU_TOMATO_FIELDS)
KESTU_DECLARE_ROW(Notice, KESTU_NOTICE_FIELDS)
KESTU_DECLARE_ROW(TSemester, KESTU_TSEMESTER_FIELDS)
KESTU_DECLARE_ROW(TSerial, KESTU_TSERIAL_FIELDS)
KESTU_DECLARE_ROW(TSubject, KESTU_TSUBJECT_FIELDS)
KESTU_DECLARE_ROW(TMember, KESTU_TMEMBER_FIELDS)

// The uuid of a synced row whose add went out and whose answer was lost: the server may
// hold the row under a uuid not known here. A delete never removes such a row outright;
// the sync matches its key with a pull first, which gives it the uuid (and then the
// deletion goes up) or shows that the server never stored it.
constexpr qint64 kUuidAddUnanswered = -1;
// The same for an add that got no answer within the time-out: the server may still be
// storing it. Until a while after that (the row's syncTime, see SyncEngine) a pull that
// doesn't find the key shows nothing: the row is neither sent again nor forgotten.
constexpr qint64 kUuidAddHeld = -2;

// Whether the uuid is one of the marks of an add that went out without an answer.
constexpr bool hasUnansweredAdd(qint64 uuid)
{
    // Both marks are negative, so any uuid below zero counts, not only -1 and -2:
    // hasUnansweredAdd(-2) is true, and hasUnansweredAdd(0) is false.
    return uuid < 0;
}

namespace db {
// The columns of a timetable row for a plain insert: every field but id that holds a value.
ColumnValues insertColumnsOf(const ColumnValues &all);
} // namespace db
