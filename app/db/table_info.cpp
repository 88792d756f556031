/*
 * Describes each stored table as an ordered list of column descriptions and derives its SQL from
 * them: the creation and drop statements, INSERTs that name only the columns supplied, a whole-row
 * UPDATE by id, and column lists for plain and joined selects. Callers pass values as (column
 * position, value) pairs. check and validate test those pairs against each column's nullability,
 * requirement and title length. insertSql turns their positions into a bitmask that keys a
 * statement cache. Each table accessor builds its description once, in a function-local static,
 * and returns that same object on every later call; allTables lists them in creation order.
 */
#include "table_info.h"

#include "utils/clock.h"

#include <sqlite3.h>

namespace db {

// Quotes the name only when SQLite reports it as a keyword, so the serial table's index column is
// wrapped in double quotes while title stays bare. The UTF-8 byte count is passed because the
// check takes an explicit length.
QString ColumnInfo::quotedName() const
{
    const QByteArray n = name.toUtf8();
    if (sqlite3_keyword_check(n.constData(), int(n.size())))
        return QLatin1Char('"') + name + QLatin1Char('"');
    return name;
}

// Writes name and type, then either the custom constraint alone or NULL/NOT NULL, DEFAULT and the
// builtin constraint in that order. For example boolCol("complete", ...) yields complete INTEGER
// NOT NULL DEFAULT 0 CHECK (complete IN (0, 1)), and idCol yields id INTEGER NOT NULL PRIMARY KEY
// AUTOINCREMENT.
QString ColumnInfo::definition() const
{
    QString d = quotedName() + QLatin1Char(' ')
        + (type == Type::Integer ? QStringLiteral("INTEGER") : QStringLiteral("TEXT"));
    if (!customConstraint.isEmpty())
        return d + QLatin1Char(' ') + customConstraint;
    d += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    if (defaultLiteral)
        d += QStringLiteral(" DEFAULT ") + *defaultLiteral;
    if (!builtinConstraint.isEmpty())
        d += QLatin1Char(' ') + builtinConstraint;
    return d;
}

// A column must be supplied only when the table could not fill it: it is not nullable, has no
// DEFAULT literal, is not marked systemDefault and is not a primary key. reqIntCol and titleCol
// columns are required; idCol, keyCol and textCol columns are not.
bool ColumnInfo::required() const
{
    return !nullable && !defaultLiteral && !systemDefault
        && builtinConstraint.indexOf(QLatin1String("PRIMARY KEY")) < 0;
}

// Maps each column name to its position for indexOf. With a repeated name the later position wins,
// since QHash::insert replaces the earlier entry.
TableInfo::TableInfo(QString name, QList<ColumnInfo> columns) : m_name(std::move(name)), m_columns(std::move(columns))
{
    for (int i = 0; i < m_columns.size(); ++i)
        m_index.insert(m_columns[i].name, i);
}

// Definitions are joined in column order, so the positions used by ColumnValues match the table's
// real column order. IF NOT EXISTS leaves an existing table untouched, even if its columns differ
// from this description.
QString TableInfo::createSql() const
{
    QStringList defs;
    for (const auto &c : m_columns)
        defs << c.definition();
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + m_name + QStringLiteral(" (") + defs.join(QStringLiteral(", "))
        + QStringLiteral(");");
}

QString TableInfo::dropSql() const
{
    return QStringLiteral("DROP TABLE IF EXISTS ") + m_name + QLatin1Char(';');
}

// Spreads the supplied values over a per-column array and walks every column, so failures come out
// in column order whatever order the values arrive in. A present value is checked for null and, on
// title columns, for length; an absent one is checked only for being required. Each position must
// lie within 0..columnCount()-1, and a position given twice keeps its last value.
QStringList TableInfo::check(const ColumnValues &values) const
{
    QStringList failures;
    // Pointers into values, valid only for the length of this call.
    std::vector<const SqlValue *> byColumn(m_columns.size(), nullptr);
    for (const auto &[i, v] : values)
        byColumn[i] = &v;
    for (int i = 0; i < m_columns.size(); ++i) {
        const auto &c = m_columns[i];
        const SqlValue *v = byColumn[i];
        QString message;
        if (v) {
            // The null test runs before the length test, so a null title reports this message
            // rather than a length failure.
            if (isNull(*v) && !c.nullable) {
                message = QStringLiteral("This column is not nullable and doesn't have a default value. "
                                         "Null fields thus can't be inserted.");
            } else if (c.titleLengthCheck) {
                // Length counts the UTF-16 code units of a text value, or of sqlValueText's
                // rendering for any other kind. For example a 51-character title yields "title:
                // Must at most be 50 characters long.", and an empty one yields the at-least-1
                // message.
                const qsizetype len = std::holds_alternative<QString>(*v) ? std::get<QString>(*v).size()
                                                                          : sqlValueText(*v).size();
                if (len < 1)
                    message = QStringLiteral("Must at least be 1 characters long.");
                else if (len > 50)
                    message = QStringLiteral("Must at most be 50 characters long.");
            }
        } else if (c.required()) {
            // Only required columns fail when absent; an absent nullable or defaulted column is
            // left for SQLite to fill.
            message = QStringLiteral("This value was required, but isn't present");
        }
        if (!message.isEmpty())
            failures << c.checkName + QStringLiteral(": ") + message;
    }
    return failures;
}

// Runs check and throws only when it found something. The message puts each failure on its own
// bulleted line, e.g. "Invalid data for table tags:" followed by "• title: Must at least be 1
// characters long."
void TableInfo::validate(const ColumnValues &values) const
{
    const QStringList failures = check(values);
    if (failures.isEmpty())
        return;
    QString msg = QStringLiteral("Invalid data for table ") + m_name + QLatin1Char(':');
    for (const auto &f : failures)
        msg += QStringLiteral("\n• ") + f;
    throw InvalidDataError(msg);
}

// Sets one bit per supplied position (column 3 sets bit value 8), so the cache key is the set of
// columns. Positions must be below 64 for the shift to be defined, which every table here meets.
// Plain and OR IGNORE inserts are cached separately. The cached text keeps the column order of the
// first call with that set, so values must come in column order as the header asks.
const QString &TableInfo::insertSql(const ColumnValues &values, bool orIgnore) const
{
    quint64 mask = 0;
    for (const auto &[i, v] : values)
        mask |= quint64(1) << i;
    auto &cache = m_insertCache[orIgnore ? 1 : 0];
    auto it = cache.find(mask);
    if (it != cache.end())
        return *it;
    QStringList names, marks;
    for (const auto &[i, v] : values) {
        names << m_columns[i].quotedName();
        marks << QStringLiteral("?");
    }
    QString sql = (orIgnore ? QStringLiteral("INSERT OR IGNORE INTO ") : QStringLiteral("INSERT INTO ")) + m_name;
    // With no values the statement inserts a row made only of defaults, and the empty mask 0
    // caches it like any other set.
    if (names.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES;");
    else
        sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
            + marks.join(QStringLiteral(", ")) + QStringLiteral(");");
    // QHash::insert returns an iterator to the stored copy, so the returned reference points into
    // the cache rather than at the local sql.
    return *cache.insert(mask, sql);
}

// Built on the first call and kept in m_replaceSql. It skips position 0, which is id in every
// table here because each column list starts with idCol. Callers therefore bind positions 1..n-1
// in order, then the id for the WHERE clause.
const QString &TableInfo::replaceSql() const
{
    if (m_replaceSql.isEmpty()) {
        QStringList sets;
        for (int i = 1; i < m_columns.size(); ++i)
            sets << m_columns[i].quotedName() + QStringLiteral(" = ?");
        m_replaceSql = QStringLiteral("UPDATE ") + m_name + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
            + QStringLiteral(" WHERE id = ?;");
    }
    return m_replaceSql;
}

// Each column is aliased as "table.column" in double quotes, so the rows of a join can be read
// back by table-qualified name. The serial table's index column, for example, gives serial."index"
// AS "serial.index".
QString TableInfo::joinedColumns() const
{
    QStringList parts;
    for (const auto &c : m_columns)
        parts << m_name + QLatin1Char('.') + c.quotedName() + QStringLiteral(" AS \"") + m_name + QLatin1Char('.')
                + c.name + QLatin1Char('"');
    return parts.join(QStringLiteral(", "));
}

// The same quoted names without a table prefix, in column order, for selects from a single table.
QString TableInfo::plainColumns() const
{
    QStringList parts;
    for (const auto &c : m_columns)
        parts << c.quotedName();
    return parts.join(QStringLiteral(", "));
}

namespace {

using T = ColumnInfo::Type;

// The integer primary key. Its PRIMARY KEY clause keeps it out of required(), so inserts may omit
// it.
ColumnInfo idCol()
{
    return {QStringLiteral("id"), QStringLiteral("id"), T::Integer, false,
            QStringLiteral("PRIMARY KEY AUTOINCREMENT"), {}, std::nullopt, false};
}
// A unique text key. The UNIQUE custom constraint replaces NOT NULL in SQL, and systemDefault
// keeps the column from being required even though it has no default.
ColumnInfo keyCol(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Text, false, {}, QStringLiteral("UNIQUE"),
            std::nullopt, false, true};
}
// A text column whose default is the empty string literal '', so it is never required.
ColumnInfo textCol(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Text, false, {}, {}, QStringLiteral("''"), false};
}
// An integer column whose default is def written as a literal; for example intCol("time_hour",
// "timeHour", -1) gives DEFAULT -1.
ColumnInfo intCol(const char *name, const char *field, qint64 def = 0)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Integer, false, {}, {}, QString::number(def),
            false};
}
// An integer flag that defaults to 0, with a CHECK that limits stored values to 0 and 1. The
// column name is written into the CHECK text without quotes.
ColumnInfo boolCol(const char *name, const char *field)
{
    const QString n = QString::fromLatin1(name);
    return {n, QString::fromLatin1(field), T::Integer, false, QStringLiteral("CHECK (") + n + QStringLiteral(" IN (0, 1))"),
            {}, QStringLiteral("0"), false};
}
// NOT NULL without a default, so the column must be present on every insert.
ColumnInfo reqIntCol(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Integer, false, {}, {}, std::nullopt, false};
}
ColumnInfo reqTextCol(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Text, false, {}, {}, std::nullopt, false};
}
// A nullable integer with no default; it is never required and never fails the null test.
ColumnInfo nullIntCol(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Integer, true, {}, {}, std::nullopt, false};
}
ColumnInfo nullTextCol(const char *name, const char *field)
{
    return {QString::fromLatin1(name), QString::fromLatin1(field), T::Text, true, {}, {}, std::nullopt, false};
}
// The title column: not nullable, with no default, so it is required, and its length is checked to
// 1..50. In the unique variant, UNIQUE replaces NOT NULL in SQL, which leaves null to be rejected
// by check alone.
ColumnInfo titleCol(bool unique)
{
    ColumnInfo c{QStringLiteral("title"), QStringLiteral("title"), T::Text, false, {}, {}, std::nullopt, true};
    if (unique)
        c.customConstraint = QStringLiteral("UNIQUE");
    return c;
}
// Sync columns appended after a table's own columns, all integers defaulting to 0; withTrend puts
// trend first.
QList<ColumnInfo> syncCols(bool withTrend)
{
    QList<ColumnInfo> l;
    if (withTrend)
        l << intCol("trend", "trend");
    l << intCol("sync_state", "syncState") << intCol("sync_time", "syncTime") << intCol("uuid", "uuid")
      << intCol("version", "version");
    return l;
}

} // namespace

const TableInfo &todosTable()
{
    static const TableInfo t(QStringLiteral("todos"), QList<ColumnInfo>{
        idCol(), keyCol("todo_index_id", "todoIndexId"), textCol("parent_index_id", "parentIndexId"),
        textCol("group_index_id", "groupIndexId"), textCol("category_index_id", "categoryIndexId"),
        intCol("important_level", "importantLevel"), intCol("generate_time", "generateTime"),
        intCol("complete_time", "completeTime"), intCol("trend", "trend"), intCol("focus_length", "focusLength"),
        textCol("title", "title"), textCol("content", "content"), textCol("sub_images", "subImages"),
        textCol("todo_notice_list", "todoNoticeList"), boolCol("complete", "complete"),
        intCol("date_year", "dateYear"), intCol("date_month", "dateMonth"), intCol("date_day", "dateDay"),
        intCol("time_hour", "timeHour", -1), intCol("time_minute", "timeMinute", -1),
        intCol("date_year2", "dateYear2"), intCol("date_month2", "dateMonth2"), intCol("date_day2", "dateDay2"),
        intCol("time_hour2", "timeHour2", -1), intCol("time_minute2", "timeMinute2", -1),
        boolCol("has_sub_todos", "hasSubTodos"), intCol("repeat_mode", "repeatMode"),
        intCol("lunar_mode", "lunarMode"), intCol("end_mode", "endMode"), intCol("end_count", "endCount", 2),
        intCol("number", "number", 1), intCol("end_date_year", "endDateYear"),
        intCol("end_date_month", "endDateMonth"), intCol("end_date_day", "endDateDay"),
        intCol("festival_mode", "festivalMode"), intCol("work_mode", "workMode"),
        textCol("selected_weeks", "selectedWeeks"), textCol("selected_months", "selectedMonths"),
        intCol("selected_years_month", "selectedYearsMonth"), intCol("selected_years_day", "selectedYearsDay"),
        intCol("selected_years_month_lunar", "selectedYearsMonthLunar"),
        intCol("selected_years_day_lunar", "selectedYearsDayLunar"), boolCol("expanded", "expanded"),
        boolCol("is_all_day", "isAllDay"), boolCol("is_period", "isPeriod"),
        intCol("repeat_period", "repeatPeriod", 1), boolCol("is_jump_weekends", "isJumpWeekends"),
        intCol("sync_state", "syncState"), intCol("sync_time", "syncTime"), intCol("uuid", "uuid"),
        intCol("version", "version")});
    return t;
}

const TableInfo &categoriesTable()
{
    static const TableInfo t(QStringLiteral("categories"), QList<ColumnInfo>{
        idCol(), keyCol("category_index_id", "categoryIndexId"), textCol("parent_index_id", "parentIndexId"),
        textCol("color", "color"), titleCol(false), boolCol("expanded", "expanded")} + syncCols(true));
    return t;
}

const TableInfo &tagsTable()
{
    static const TableInfo t(QStringLiteral("tags"), QList<ColumnInfo>{
        idCol(), keyCol("tag_index_id", "tagIndexId"), titleCol(true), textCol("color", "color")} + syncCols(true));
    return t;
}

const TableInfo &todoTagsTable()
{
    static const TableInfo t(QStringLiteral("todo_tags"), QList<ColumnInfo>{
        idCol(), keyCol("todo_tags_index_id", "todoTagsIndexId"), textCol("todo_index_id", "todoIndexId"),
        textCol("tag_index_id", "tagIndexId")} + syncCols(false));
    return t;
}

// Milliseconds are divided by 1000, so start_date's default is in seconds.
const TableInfo &velksTable()
{
    // The start date's default is the moment this description is first built.
    static const TableInfo t(QStringLiteral("velks"), QList<ColumnInfo>{
        idCol(), keyCol("velk_index_id", "velkIndexId"), textCol("todo_index_id", "todoIndexId"),
        intCol("velk_type", "velkType", 1), intCol("start_date", "startDate", Clock::currentMSecsSinceEpoch() / 1000)}
        + syncCols(true));
    return t;
}

// Of the sync columns, tomatoes carry only sync_state; tomato_type and complete_type default to 1.
const TableInfo &tomatoesTable()
{
    static const TableInfo t(QStringLiteral("tomatoes"), QList<ColumnInfo>{
        idCol(), keyCol("tomato_index_id", "tomatoIndexId"), textCol("todo_index_id", "todoIndexId"),
        intCol("tomato_type", "tomatoType", 1), intCol("complete_type", "completeType", 1),
        intCol("focus_length", "focusLength"), intCol("start_time", "startTime"), intCol("end_time", "endTime"),
        intCol("sync_state", "syncState")});
    return t;
}

// ref is rebuilt on every call, but only the copy taken by the first call's static is used. Its
// custom constraint replaces NOT NULL, while nullable false still makes check reject a null, and
// systemDefault keeps an absent value from failing.
const TableInfo &noticesTable()
{
    ColumnInfo ref{QStringLiteral("todo_index_id"), QStringLiteral("todoIndexId"), T::Text, false, {},
                   QStringLiteral("NULL REFERENCES todos(todoIndexId) ON DELETE CASCADE"), std::nullopt, false, true};
    static const TableInfo t(QStringLiteral("notices"), QList<ColumnInfo>{
        idCol(), reqIntCol("notice_time", "noticeTime"), intCol("notice_type", "noticeType"),
        reqIntCol("todo_time", "todoTime"), ref} + syncCols(false));
    return t;
}

// Every semester column except id may be null, apart from the required semester_id.
const TableInfo &semesterTable()
{
    static const TableInfo t(QStringLiteral("semester"), QList<ColumnInfo>{
        idCol(), nullIntCol("year", "year"), nullIntCol("semester", "semester"), nullTextCol("f_week_date", "fWeekDate"),
        nullIntCol("active", "active"), nullIntCol("max_serial", "maxSerial"), reqIntCol("semester_id", "semesterId")});
    return t;
}

const TableInfo &serialTable()
{
    static const TableInfo t(QStringLiteral("serial"), QList<ColumnInfo>{
        idCol(), nullIntCol("index", "index"), nullIntCol("time", "time"), nullIntCol("end_time", "endTime"),
        nullIntCol("create_time", "createTime")});
    return t;
}

const TableInfo &subjectTable()
{
    static const TableInfo t(QStringLiteral("subject"), QList<ColumnInfo>{
        idCol(), nullIntCol("year", "year"), nullTextCol("weeks", "weeks"), nullIntCol("week_date", "weekDate"),
        reqIntCol("semester_id", "semesterId"), nullTextCol("serial_no", "serialNo"),
        nullIntCol("create_time", "createTime"), nullTextCol("teacher", "teacher"), nullTextCol("name", "name"),
        nullTextCol("room", "room")});
    return t;
}

// school and subject are required text; the other columns may be null.
const TableInfo &cMemberTable()
{
    static const TableInfo t(QStringLiteral("c_member"), QList<ColumnInfo>{
        idCol(), nullIntCol("start_year", "startYear"), reqTextCol("school", "school"),
        reqTextCol("subject", "subject"), nullIntCol("create_time", "createTime")});
    return t;
}

QList<const TableInfo *> allTables()
{
    return {&todosTable(),   &categoriesTable(), &cMemberTable(), &semesterTable(),
            &serialTable(),  &subjectTable(),    &noticesTable(), &tagsTable(),
            &todoTagsTable(), &velksTable(),     &tomatoesTable()};
}

} // namespace db
