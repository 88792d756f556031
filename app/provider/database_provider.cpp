#include "database_provider.h"

#include "db/tag_title.h"
#include "global_setting_provider.h"
#include "responsive.h"
#include "sync/sync_category.h"
#include "sync/sync_tag.h"
#include "sync/sync_todo.h"
#include "sync/sync_todo_tags.h"
#include "sync/sync_tomato.h"
#include "sync/sync_velk.h"
#include "theme_wrapper.h"
#include "todo_running_provider.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/festival_util.h"
#include "utils/first_screen.h"
#include "utils/generate_util.h"
#include "utils/home_widget_util.h"
#include "utils/log.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <limits>

namespace {

DatabaseProvider *&currentOverride()
{
    static DatabaseProvider *p = nullptr;
    return p;
}

qint64 nowMs()
{
    return Clock::currentMSecsSinceEpoch();
}

// The edit bookkeeping of a stored row: state 0 stays 0, 1 and 100 become 1, the version
// goes up and the sync time is now. False for a row deleted here (state -1).
template <class Row> bool applyEditBookkeeping(Row &row)
{
    if (row.syncState != 0 && row.syncState != 1 && row.syncState != 100)
        return false;
    row.syncState = row.syncState == 0 ? 0 : 1;
    row.version += 1;
    row.syncTime = nowMs();
    return true;
}

// The caller's content with the stored row's id and sync fields.
template <class Row> Row withStoredBookkeeping(Row content, const Row &stored)
{
    content.id = stored.id;
    content.syncState = stored.syncState;
    content.version = stored.version;
    content.uuid = stored.uuid;
    content.trend = stored.trend;
    content.syncTime = stored.syncTime;
    return content;
}

// The key of a row that may be one another device made alike (a copy of a repeating task,
// and its links; a starter list); none for the other kinds.
[[maybe_unused]] QString sharedKeyOf(const Todo &row)
{
    return row.todoIndexId;
}
QString sharedKeyOf(const TodoTag &row)
{
    return row.todoTagsIndexId;
}
QString sharedKeyOf(const Category &row)
{
    return row.categoryIndexId;
}
template <class Row> QString sharedKeyOf(const Row &)
{
    return QString();
}

// Whether a delete removes the row outright: it is new here and the server can't hold its
// key. A row whose add went out unanswered, or whose key another device may have sent,
// stays as a tombstone instead (the sync matches its key with a pull before it tells the
// server, or forgets it).
template <class Row> bool neverUploaded(const Row &row, const QString &sharedKey)
{
    return row.syncState == 0 && !hasUnansweredAdd(row.uuid) && !GenerateUtil::isSharedIndexId(sharedKey);
}
template <class Row> bool neverUploaded(const Row &row)
{
    return neverUploaded(row, sharedKeyOf(row));
}

template <class Row> Row markedDeleted(Row row)
{
    row.syncState = -1;
    row.syncTime = nowMs();
    row.version += 1;
    return row;
}

// Tags deleted here that still hold one of these titles (rows stored before a deleted tag
// gave up its title at once) give them up now.
void releaseDeletedTitles(TagsDao &tags, const QStringList &titles)
{
    for (const Tag &t : tags.batchSelectedTagIdFromTitles(titles))
        if (t.syncState == -1)
            tags.updateTag(tag_title::released(t));
}

template <class Row> std::optional<Row> single(const QList<Row> &rows)
{
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first();
}

// A list of values bound as one JSON text, read back by json_each(): a set of rows named in
// one statement, whatever its size.
QString jsonList(const QJsonArray &values)
{
    return QString::fromUtf8(QJsonDocument(values).toJson(QJsonDocument::Compact));
}

} // namespace

// The parent links of every task row, in any sync state: one read, so that a walk over
// thousands of tasks does not read the table once per task.
struct DatabaseProvider::TodoTree {
    struct Node {
        qint64 id = 0;
        QString key;
        QString parent;
        QString category;
        qint64 syncState = 0;
        qint64 uuid = 0;
        bool hasSubTodos = false;
    };
    QList<Node> nodes;
    QHash<QString, int> byKey;              // in any sync state
    QHash<QString, QList<int>> children;    // the alive rows under each non-empty key
    mutable QHash<int, QString> topListMemo;

    bool alive(int i) const { return nodes[i].syncState > -1; }

    static TodoTree read(db::AppDatabase &database)
    {
        return database.readWith<TodoTree>(
            QStringLiteral("SELECT id, todo_index_id, parent_index_id, category_index_id, sync_state, uuid, "
                           "has_sub_todos FROM todos;"),
            {}, [](db::Statement &st, const db::ColumnIndex &) {
                TodoTree tree;
                while (st.step()) {
                    Node n;
                    n.id = st.columnInt(0);
                    n.key = st.columnText(1);
                    n.parent = st.columnText(2);
                    n.category = st.columnText(3);
                    n.syncState = st.columnInt(4);
                    n.uuid = st.columnInt(5);
                    n.hasSubTodos = st.columnInt(6) != 0;
                    const int i = int(tree.nodes.size());
                    if (!tree.byKey.contains(n.key))
                        tree.byKey.insert(n.key, i);
                    if (n.syncState > -1 && !n.parent.isEmpty())
                        tree.children[n.parent].append(i);
                    tree.nodes.append(std::move(n));
                }
                return tree;
            });
    }

    // The list of the row's top task: up through alive parents, to a task without one (or
    // back where a chain loops). A sub-task belongs to that list.
    QString topList(int i) const
    {
        QList<int> path{i};
        QSet<int> seen{i};
        int cur = i;
        QString list;
        bool known = false;
        while (true) {
            if (auto it = topListMemo.constFind(cur); it != topListMemo.cend()) {
                list = *it;
                known = true;
                break;
            }
            const QString &parent = nodes[cur].parent;
            if (parent.isEmpty())
                break;
            const int p = byKey.value(parent, -1);
            if (p < 0 || !alive(p) || seen.contains(p))
                break;
            seen.insert(p);
            path.append(p);
            cur = p;
        }
        if (!known)
            list = nodes[cur].category;
        for (int k : std::as_const(path))
            topListMemo.insert(k, list);
        return list;
    }
};

DatabaseProvider::DatabaseProvider(QObject *parent) : ChangeNotifier(parent)
{
    init(QString());
}

DatabaseProvider::DatabaseProvider(const QString &path, QObject *parent) : ChangeNotifier(parent)
{
    init(path);
}

DatabaseProvider::~DatabaseProvider()
{
    if (currentOverride() == this)
        currentOverride() = nullptr;
    delete m_todosDao;
    delete m_categoriesDao;
    delete m_tMemberDao;
    delete m_tSerialDao;
    delete m_tSemester;
    delete m_tSubject;
    delete m_noticesDao;
    delete m_tagsDao;
    delete m_todoTagsDao;
    delete m_velksDao;
    delete m_tomatoesDao;
    delete m_database;
}

void DatabaseProvider::init(const QString &path)
{
    completingTodos.clear();
    // The file is opened, and migrated, by the first query.
    m_database = new db::AppDatabase(path);
    m_todosDao = new TodosDao(m_database);
    m_categoriesDao = new CategoriesDao(m_database);
    m_tMemberDao = new TMemberDao(m_database);
    m_tSerialDao = new TSerialDao(m_database);
    m_tSemester = new TSemesterDao(m_database);
    m_tSubject = new TSubjectDao(m_database);
    m_noticesDao = new NoticesDao(m_database);
    m_tagsDao = new TagsDao(m_database);
    m_todoTagsDao = new TodoTagsDao(m_database);
    m_velksDao = new VelksDao(m_database);
    m_tomatoesDao = new TomatoesDao(m_database);

    m_selectedDateMode = SpUtil::getData<int>(SpKeys::selectedDateMode, kDefaultDateMode);
    // The stored list or tag is looked up after the constructor has returned.
    // The mending of sub-tasks' lists waits for the first frame: the first screen shows no
    // sub-task, and a mend is a write, which would check the whole file first.
    QTimer::singleShot(0, this, [this] {
        restoreSelection();
        FirstScreen::whenShown(this, [this] { healSubTodoLists(); });
    });
}

void DatabaseProvider::restoreSelection()
{
    const QString tagKey = SpUtil::getData<QString>(SpKeys::selectedTag, QString());
    const QString categoryKey = SpUtil::getData<QString>(SpKeys::selectedCategory, QString());
    try {
        if (!tagKey.isEmpty()) {
            if (auto tag = single(m_tagsDao->getAllTagsWithIndexId(tagKey))) {
                selectedTag = tag_title::shown(*tag);
                notifyListeners();
            }
        } else if (auto category = single(m_categoriesDao->getAllCategoriesWithIndexId(categoryKey))) {
            selectedCategory = *category;
            notifyListeners();
        }
    } catch (const db::DbError &e) {
        Log::d(QStringLiteral("the stored selection could not be restored: ") + e.message());
    }
}

DatabaseProvider &DatabaseProvider::current()
{
    if (DatabaseProvider *p = currentOverride())
        return *p;
    return ThemeWrapper::of<DatabaseProvider>();
}

void DatabaseProvider::setCurrentForTesting(DatabaseProvider *provider)
{
    currentOverride() = provider;
}

// ---- selection ----

void DatabaseProvider::setSelectedDateMode(int mode)
{
    m_selectedDateMode = mode;
    selectedCategory.reset();
    selectedTag.reset();
    SpUtil::saveData(SpKeys::selectedCategory, QString());
    SpUtil::saveData(SpKeys::selectedTag, QString());
    notifyListeners();
    SpUtil::saveData(SpKeys::selectedDateMode, mode);
}

void DatabaseProvider::setSelectedCategory(const std::optional<Category> &category)
{
    m_selectedDateMode = -1;
    selectedCategory = category;
    selectedTag.reset();
    SpUtil::saveData(SpKeys::selectedTag, QString());
    SpUtil::saveData(SpKeys::selectedDateMode, -1);
    notifyListeners();
    SpUtil::saveData(SpKeys::selectedCategory, category ? category->categoryIndexId : QString());
}

void DatabaseProvider::setSelectedTag(const std::optional<Tag> &tag)
{
    m_selectedDateMode = -1;
    selectedCategory.reset();
    selectedTag = tag;
    SpUtil::saveData(SpKeys::selectedCategory, QString());
    SpUtil::saveData(SpKeys::selectedDateMode, -1);
    notifyListeners();
    SpUtil::saveData(SpKeys::selectedTag, tag ? tag->tagIndexId : QString());
}

void DatabaseProvider::setSelectedTodo(const std::optional<Todo> &todo)
{
    selectedTodo = todo;
    notifyListeners();
}

// ---- reads ----

db::Stream<TodoWithCategory> DatabaseProvider::watchTodos(int order, bool top, bool showCompleted)
{
    if (selectedTag)
        return m_todosDao->watchTodosInTagOrdered(selectedTag, order, top, showCompleted);
    return m_todosDao->watchTodosInCategoryOrdered(selectedCategory, order, top, showCompleted);
}

db::Stream<TodoWithCategory> DatabaseProvider::watchTodosByDateMode(int order, bool top, int completion)
{
    return m_todosDao->watchTodosByDateMode(0, order, top, completion);
}

db::Stream<TodoWithCategory> DatabaseProvider::watchTodosWithParentIndexId(const QString &parentIndexId, int order,
                                                                           bool top)
{
    return m_todosDao->watchTodosWithParentIndexId(parentIndexId, order, top);
}

db::Stream<TodoWithCategory> DatabaseProvider::watchTodosInSearchText(const QString &text)
{
    return m_todosDao->watchAllTodosWithSearchText(text);
}

std::optional<TodoWithCategory> DatabaseProvider::getTodoWithCategoryFromTodoIndexId(const QString &todoIndexId)
{
    return m_todosDao->getTodoWithCategoryFromTodoIndexId(todoIndexId);
}

db::Stream<TodoWithCategory> DatabaseProvider::getTodoWithCategoryListFromTodoIndexId(const QString &todoIndexId)
{
    return m_todosDao->getTodoWithCategoryListFromTodoIndexId(todoIndexId);
}

db::Stream<TodoWithCategory> DatabaseProvider::watchTodosInVelkOrdered(int type, bool earlier)
{
    return m_velksDao->watchTodosInVelkOrdered(type, earlier);
}

QList<Velk> DatabaseProvider::getVelkListFromType(int type)
{
    return m_velksDao->getVelkListFromType(type);
}

db::Stream<Tag> DatabaseProvider::watchTagsInSearchText(const QString &text)
{
    return m_tagsDao->watchAllTagsWithSearchText(text);
}

QList<Tag> DatabaseProvider::getTagsInKeyText(const QString &text)
{
    return m_tagsDao->getTagsInKeyText(text);
}

QList<Todo> DatabaseProvider::todosWithIndexId(const QString &todoIndexId)
{
    return m_database->select<Todo>(QStringLiteral("SELECT * FROM todos WHERE todo_index_id = ?;"), {todoIndexId});
}

void DatabaseProvider::deleteTodosWithIndexId(const QString &todoIndexId)
{
    m_database->write(db::todosTable(), QStringLiteral("DELETE FROM todos WHERE todo_index_id = ?;"), {todoIndexId});
}

// ---- operations ----

bool DatabaseProvider::transact(const std::function<void()> &fn)
{
    const bool outermost = m_operationDepth == 0;
    bool insideCaller = false;
    std::optional<db::DbError> failure;
    {
        // Back to where it was however the operation ends: a depth left raised would take
        // every later write for a part of this one.
        const QScopedValueRollback<int> depth(m_operationDepth, m_operationDepth + 1);
        try {
            insideCaller = outermost && m_database->connection().inTransaction();
            m_database->batch(fn);
        } catch (const db::DbError &e) {
            if (!outermost || insideCaller)
                throw; // the caller's transaction is undone by its caller
            failure = e;
        }
    }
    if (failure) {
        reportWriteFailure(*failure);
        return false;
    }
    return true;
}

void DatabaseProvider::reportWriteFailure(const db::DbError &error)
{
    qWarning().noquote() << QStringLiteral("a write was not stored: ") + error.message();
    emit writeFailed(error.code(), error.message());
    // A damaged file has its own message: it is set aside and the user is told there.
    if (db::AppDatabase::isDamage(error))
        return;
    ++m_saveFailures;
    if (!m_quietFailures)
        ToastUtil::showError(saveFailedText());
}

void DatabaseProvider::upload(void (*start)())
{
    // Rows that a transaction still holds are never sent: the rows an upload reads are the
    // committed ones, and nothing goes when the transaction is undone.
    m_database->runAfterCommit(start);
}

namespace {
// The task that the running operation selects once it is stored (the last one asked for).
QString &pendingSelection()
{
    static QString key;
    return key;
}
void selectPending()
{
    PageUtil::startTodoDetailPageWithId(std::exchange(pendingSelection(), QString()));
}
} // namespace

void DatabaseProvider::selectOnceStored(const QString &todoIndexId)
{
    // It waits with the uploads, which start only once the operation is stored and are
    // dropped when it is refused.
    pendingSelection() = todoIndexId;
    upload(&selectPending);
}

bool DatabaseProvider::runWrite(const std::function<void()> &write)
{
    return transact(write);
}

// ---- helpers ----

QString DatabaseProvider::selectedTodoIndexId() const
{
    return ThemeWrapper::of<TodoRunningProvider>().todoIndexId;
}

bool DatabaseProvider::isSmallLayout() const
{
    return Responsive::isSmall(nullptr);
}

QHash<QString, QStringList> DatabaseProvider::subTodoKeys()
{
    // One read of two columns: the walks below would otherwise scan the table once per task.
    return m_database->readWith<QHash<QString, QStringList>>(
        QStringLiteral("SELECT todo_index_id, parent_index_id FROM todos WHERE sync_state > -1;"), {},
        [](db::Statement &st, const db::ColumnIndex &) {
            QHash<QString, QStringList> out;
            while (st.step())
                out[st.columnText(1)].append(st.columnText(0));
            return out;
        });
}

// ---- task writes ----

QString DatabaseProvider::insertTodoCompanion(TodosCompanion companion, const InsertOptions &options)
{
    QString key;
    const bool stored = transact([&] {
        const std::optional<QString> copySource = companion.todoIndexId;
        const QString copyKey = copySource ? nextOccurrenceKey(*copySource) : QString();
        const bool madeHere = copySource && todosWithIndexId(copyKey).isEmpty();
        key = insertTodoRow(std::move(companion), options, copyKey);
        if (copySource) {
            // The copies wait in state 0 for the next task upload.
            QStringList made = copySubTodos(*copySource, key);
            if (madeHere)
                made.prepend(key);
            else
                checkHasSubTodosAndUpdate(key); // a task that was here before: a change of it
            settleCopiedMarks(made);
        } else {
            upload(&SyncTodo::startAddTask);
        }
        HomeWidgetUtil::update();
    });
    return stored ? key : QString();
}

QString DatabaseProvider::nextOccurrenceKey(const QString &completedIndexId)
{
    return GenerateUtil::derivedIndexId(QStringLiteral("next:") + completedIndexId);
}

QString DatabaseProvider::insertTodoRow(TodosCompanion companion, const InsertOptions &options,
                                        const QString &copyKey, bool markParent)
{
    const QString key = copyKey.isEmpty() ? GenerateUtil::generateIndexId() : copyKey;
    companion.todoIndexId = key;
    companion.syncTime = nowMs();
    if (!companion.parentIndexId && !options.hasParentIndexId)
        throw std::invalid_argument("a new task needs its parentIndexId");
    if (!options.hasGroupIndexId)
        companion.groupIndexId = GenerateUtil::generateIndexId();
    // A sub-task belongs to its parent's list, whatever list the screen had selected.
    if (companion.parentIndexId && !companion.parentIndexId->isEmpty())
        if (const auto parent = single(m_todosDao->getAllTodosWithTodoIndexId(*companion.parentIndexId)))
            companion.categoryIndexId = parent->categoryIndexId;
    m_todosDao->insertTodo(companion);
    if (!companion.parentIndexId)
        throw std::invalid_argument("a new task needs its parentIndexId");
    if (options.moveFocus)
        selectOnceStored(key);
    if (markParent)
        checkHasSubTodosAndUpdate(*companion.parentIndexId, true);
    insertTags(key, options.tags, !copyKey.isEmpty());
    return key;
}

QStringList DatabaseProvider::copySubTodos(const QString &sourceIndexId, const QString &newParentIndexId)
{
    // Level by level with a list of what is left: a chain of sub-tasks can be thousands
    // deep, and one that loops is copied once round. The empty key is no task's parent.
    QStringList made;
    if (sourceIndexId.isEmpty())
        return made;
    const QHash<QString, QStringList> subs = subTodoKeys();
    if (!subs.contains(sourceIndexId))
        return made;
    QList<std::pair<QString, QString>> pending{{sourceIndexId, newParentIndexId}};
    QSet<QString> visited;
    while (!pending.isEmpty()) {
        const auto [source, newParent] = pending.takeLast();
        if (visited.contains(source))
            continue;
        visited.insert(source);
        for (const QString &subKey : subs.value(source)) {
            if (visited.contains(subKey))
                continue; // the chain loops back to a task copied already
            const auto found = single(m_todosDao->getAllTodosWithTodoIndexId(subKey));
            if (!found)
                continue;
            // The copy has the same key on every device; one that is here already (made
            // here, or pulled from a device that made it) is not made again.
            const QString copyKey = GenerateUtil::derivedIndexId(QStringLiteral("sub:") + subKey
                                                                 + QLatin1Char('/') + newParent);
            if (!todosWithIndexId(copyKey).isEmpty())
                continue;
            const Todo &s = *found;
            QStringList titles;
            for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTodoIndexId(s.todoIndexId))
                for (const Tag &tag : m_tagsDao->getAllTagsWithTagIndexId({link.tagIndexId}))
                    titles << tag.title;
            TodosCompanion c;
#define KESTU_COPY_FIELD(type, name, column) c.name = s.name;
            KESTU_TODO_FIELDS(KESTU_COPY_FIELD)
#undef KESTU_COPY_FIELD
            c.id.reset();
            c.trend.reset();
            c.syncState.reset();
            c.syncTime.reset();
            c.uuid.reset();
            c.version.reset();
            c.categoryIndexId.reset();
            c.parentIndexId = newParent;
            c.groupIndexId = s.groupIndexId;
            c.generateTime = nowMs();
            c.completeTime = 0;
            c.complete = false;
            InsertOptions o;
            o.hasGroupIndexId = true;
            o.hasParentIndexId = true;
            o.tags = titles;
            // Its parent is a copy made in this write too, whose mark is settled with the rest.
            const QString copy = insertTodoRow(c, o, copyKey, false);
            made.append(copy);
            pending.append({s.todoIndexId, copy});
        }
    }
    return made;
}

void DatabaseProvider::settleCopiedMarks(const QStringList &madeKeys)
{
    // The copies are born as they are on every device that makes them, untouched (version
    // 0): a device that makes them after another did yields to that one's records. A mark
    // copied from a source that was not up to date (a sub-task pulled before its parent's
    // mark) is set right here, as part of making the row, not as a change of it.
    if (madeKeys.isEmpty())
        return;
    const QHash<QString, QStringList> subs = subTodoKeys();
    for (const QString &key : madeKeys) {
        const auto row = single(m_todosDao->getAllTodosWithTodoIndexId(key));
        if (!row)
            continue;
        const bool has = subs.contains(key);
        if (row->hasSubTodos != has) {
            Todo marked = *row;
            marked.hasSubTodos = has;
            m_todosDao->updateTodo(marked);
        }
    }
}

void DatabaseProvider::insertTags(const QString &todoIndexId, const QStringList &titles, bool derivedLinkKeys)
{
    // A tag or link that its table refuses leaves the task's tags as they were, and the task
    // that is being stored stays; a failed write fails the whole operation.
    try {
        transact([&] {
            releaseDeletedTitles(*m_tagsDao, titles);
            QList<TagsCompanion> tags;
            for (const QString &title : titles) {
                TagsCompanion t;
                t.tagIndexId = GenerateUtil::generateIndexId();
                t.title = title;
                t.color = QString();
                t.syncTime = nowMs();
                tags << t;
            }
            m_tagsDao->insertAllTags(tags);
            upload(&SyncTag::startAddTask);

            QStringList wanted;
            for (const Tag &t : m_tagsDao->batchSelectedTagIdFromTitles(titles))
                if (t.syncState > -1 && !wanted.contains(t.tagIndexId))
                    wanted << t.tagIndexId;
            for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTodoIndexId(todoIndexId))
                if (!wanted.contains(link.tagIndexId))
                    deleteTodoTags(link);
            QSet<QString> present;
            for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTodoIndexId(todoIndexId))
                present.insert(link.tagIndexId);
            QList<TodoTagsCompanion> links;
            for (const QString &tagId : std::as_const(wanted)) {
                if (present.contains(tagId))
                    continue;
                TodoTagsCompanion l;
                l.todoTagsIndexId = derivedLinkKeys ? GenerateUtil::derivedIndexId(QStringLiteral("tag:") + todoIndexId
                                                                                    + QLatin1Char('/') + tagId)
                                                    : GenerateUtil::generateIndexId();
                l.todoIndexId = todoIndexId;
                l.tagIndexId = tagId;
                l.syncState = 0;
                l.syncTime = 0;
                l.uuid = 0;
                l.version = 0;
                links << l;
            }
            m_todoTagsDao->batchInsertTodoTags(links);
            upload(&SyncTodoTags::startAddTask);
        });
    } catch (const db::InvalidDataError &e) {
        Log::d(QStringLiteral("the tags of a task were not stored: ") + e.message());
    } catch (const db::DbError &) {
        throw;
    } catch (const std::exception &e) {
        Log::d(QStringLiteral("the tags of a task were not stored: ") + QString::fromUtf8(e.what()));
    }
}

void DatabaseProvider::deleteTodoTags(const TodoTag &link)
{
    transact([&] {
        if (!neverUploaded(link)) {
            m_todoTagsDao->updateTodoTags(markedDeleted(link));
            upload(&SyncTodoTags::startDeleteTask);
        } else {
            m_todoTagsDao->deleteTodoTag(link);
        }
    });
}

void DatabaseProvider::checkHasSubTodosAndUpdate(const QString &parentIndexId, bool childAdded)
{
    if (parentIndexId.isEmpty())
        return;
    const auto parent = single(m_todosDao->getAllTodosWithTodoIndexId(parentIndexId));
    if (!parent)
        return;
    // A sub-task was just stored under it: no need to look for one.
    const bool has = childAdded || !m_todosDao->getAllTodosWithParentIndexId(parentIndexId).isEmpty();
    if (parent->hasSubTodos != has) {
        Todo changed = *parent;
        changed.hasSubTodos = has;
        updateTodo(changed, false, false);
    }
}

bool DatabaseProvider::updateTodo(const Todo &todo, bool changeComplete, bool needSync)
{
    bool written = false;
    // A write refused at its commit, after its last step, is not stored either.
    const bool committed = transact([&] {
        const auto stored = single(todosWithIndexId(todo.todoIndexId));
        if (!stored || stored->syncState == -1) {
            ToastUtil::showError(deletedEventText());
            return;
        }
        written = writeTodo(withStoredBookkeeping(todo, *stored), todo, stored->categoryIndexId, changeComplete,
                            needSync);
    });
    return committed && written;
}

bool DatabaseProvider::updateStoredTodo(const QString &todoIndexId, const std::function<void(Todo &)> &change,
                                        bool changeComplete, bool needSync)
{
    bool written = false;
    const bool committed = transact([&] {
        const auto stored = single(todosWithIndexId(todoIndexId));
        if (!stored || stored->syncState == -1) {
            ToastUtil::showError(deletedEventText());
            return;
        }
        Todo changed = *stored;
        change(changed);
        written = writeTodo(withStoredBookkeeping(changed, *stored), changed, stored->categoryIndexId,
                            changeComplete, needSync);
    });
    return committed && written;
}

bool DatabaseProvider::addFocusLength(const QString &todoIndexId, qint64 seconds)
{
    return updateStoredTodo(todoIndexId, [seconds](Todo &t) {
        // A stored or pulled length may already be near the end of the range: the sum
        // stops there instead of wrapping round to a negative length.
        qint64 sum = 0;
        if (__builtin_add_overflow(t.focusLength, seconds, &sum))
            sum = seconds > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        t.focusLength = sum;
    });
}

bool DatabaseProvider::writeTodo(Todo merged, const Todo &content, const QString &storedList, bool changeComplete,
                                 bool needSync)
{
    if (!applyEditBookkeeping(merged)) {
        ToastUtil::showError(deletedEventText());
        return false;
    }
    if (changeComplete) {
        if (merged.complete) {
            if (merged.repeatMode > 0)
                merged.repeatMode = 0;
            merged.completeTime = nowMs();
        } else {
            merged.completeTime = 0;
        }
    }
    m_todosDao->updateTodo(merged);
    // A task moved to another list takes its sub-tasks with it.
    if (merged.categoryIndexId != storedList)
        moveSubTodos(merged.todoIndexId, merged.categoryIndexId);
    if (changeComplete) {
        const bool moveFocus = !isSmallLayout() && selectedTodoIndexId() == content.todoIndexId;
        if (content.complete && content.repeatMode > 0)
            copyRepeatTodo(content, moveFocus);
        checkComplete(content);
    }
    if (needSync) {
        upload(&SyncTodo::startUpdateTask);
        upload(&SyncTodoTags::startUpdateTask);
    }
    HomeWidgetUtil::update();
    return true;
}

void DatabaseProvider::moveSubTodos(const QString &todoIndexId, const QString &categoryIndexId)
{
    if (todoIndexId.isEmpty())
        return; // the empty key is no task's parent
    const QHash<QString, QStringList> subs = subTodoKeys();
    QStringList pending = subs.value(todoIndexId);
    QSet<QString> visited{todoIndexId};
    bool moved = false;
    while (!pending.isEmpty()) {
        const QString key = pending.takeLast();
        if (visited.contains(key))
            continue;
        visited.insert(key);
        pending.append(subs.value(key));
        const auto stored = single(m_todosDao->getAllTodosWithTodoIndexId(key));
        if (!stored || stored->categoryIndexId == categoryIndexId)
            continue;
        Todo row = *stored;
        applyEditBookkeeping(row);
        row.categoryIndexId = categoryIndexId;
        m_todosDao->updateTodo(row);
        moved = true;
    }
    if (moved)
        upload(&SyncTodo::startUpdateTask);
}

void DatabaseProvider::healSubTodoLists()
{
    try {
        const bool any = m_database->readWith<bool>(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM todos AS c JOIN todos AS p "
                           "ON p.todo_index_id = c.parent_index_id "
                           "WHERE c.sync_state > -1 AND p.sync_state > -1 AND c.parent_index_id != '' "
                           "AND c.category_index_id != p.category_index_id);"),
            {}, [](db::Statement &st, const db::ColumnIndex &) { return st.step() && st.columnInt(0) != 0; });
        if (!any)
            return;
        m_database->batch([&] {
            const TodoTree tree = TodoTree::read(*m_database);
            for (int i = 0; i < tree.nodes.size(); ++i) {
                const TodoTree::Node &n = tree.nodes[i];
                if (!tree.alive(i) || n.parent.isEmpty())
                    continue;
                const QString list = tree.topList(i);
                if (list == n.category)
                    continue;
                const auto stored = single(m_todosDao->getAllTodosWithTodoIndexId(n.key));
                if (!stored)
                    continue;
                Todo row = *stored;
                applyEditBookkeeping(row);
                row.categoryIndexId = list;
                m_todosDao->updateTodo(row);
                upload(&SyncTodo::startUpdateTask);
            }
        });
    } catch (const db::DbError &e) {
        qWarning().noquote() << QStringLiteral("the lists of sub-tasks were not mended: ") + e.message();
    }
}

bool DatabaseProvider::completeTodo(const Todo &todo, bool complete, bool copyRepeat)
{
    return transact([&] {
        const std::optional<Todo> row = changeCompletion(todo.todoIndexId, complete, copyRepeat);
        if (!row)
            return;
        checkComplete(*row);
        upload(&SyncTodo::startUpdateTask);
        upload(&SyncTodoTags::startUpdateTask);
        HomeWidgetUtil::update();
    });
}

std::optional<Todo> DatabaseProvider::changeCompletion(const QString &key, bool complete, bool copyRepeat)
{
    if (completingTodos.contains(key))
        return std::nullopt;
    const auto found = single(m_todosDao->getAllTodosWithTodoIndexId(key));
    if (!found || found->complete == complete)
        return std::nullopt;
    const Todo stored = *found;
    completingTodos.insert(key, 1);
    // Released however the change ends, a failed step included.
    struct Release {
        QHash<QString, int> &map;
        QString key;
        ~Release() { map.remove(key); }
    } release{completingTodos, key};

    Todo row = stored;
    applyEditBookkeeping(row);
    if (complete) {
        if (row.repeatMode > 0)
            row.repeatMode = 0;
        row.completeTime = nowMs();
        row.expanded = false;
        row.complete = true;
    } else {
        row.completeTime = 0;
        row.complete = false;
    }
    m_todosDao->updateTodo(row);
    if (complete && stored.repeatMode > 0 && !stored.complete && copyRepeat) {
        const bool moveFocus = !isSmallLayout() && selectedTodoIndexId() == key;
        copyRepeatTodo(stored, moveFocus);
    }
    return row;
}

void DatabaseProvider::checkComplete(const Todo &todo)
{
    // A completed task completes every open task below it; a reopened one reopens the
    // completed tasks above it. Walked with a list and a visited set, not by recursion:
    // chains come from synced data, can be thousands deep and can loop.
    std::optional<QHash<QString, QStringList>> subs;
    QList<Todo> pending{todo};
    QSet<QString> visited{todo.todoIndexId};
    while (!pending.isEmpty()) {
        const Todo t = pending.takeLast();
        if (t.complete) {
            if (t.todoIndexId.isEmpty())
                continue; // the empty key is no task's parent
            if (!subs)
                subs = subTodoKeys();
            for (const QString &subKey : subs->value(t.todoIndexId)) {
                if (visited.contains(subKey))
                    continue;
                visited.insert(subKey);
                // Skipped when it is complete already.
                if (auto row = changeCompletion(subKey, true, false))
                    pending.append(*row);
            }
            continue;
        }
        if (t.parentIndexId.isEmpty() || visited.contains(t.parentIndexId))
            continue;
        const auto parent = single(m_todosDao->getAllTodosWithTodoIndexId(t.parentIndexId));
        if (!parent || !parent->complete)
            continue;
        visited.insert(parent->todoIndexId);
        if (auto row = changeCompletion(parent->todoIndexId, false, false))
            pending.append(*row);
    }
}

void DatabaseProvider::copyRepeatTodo(const Todo &todo, bool moveFocus)
{
    const QDate start(int(todo.dateYear), int(todo.dateMonth), int(todo.dateDay));
    if (!start.isValid())
        return;
    const std::optional<QDate> next = FestivalUtil::getNextRepeatDate(todo, start, false);
    if (!next)
        return; // the series has ended
    // The next occurrence's key comes from this one's: a device that completed this
    // occurrence too (or this one, earlier) made the same record, which stays the one.
    if (!todosWithIndexId(nextOccurrenceKey(todo.todoIndexId)).isEmpty())
        return;
    std::optional<QDate> newEnd;
    if (todo.dateYear2 != 0) {
        const QDate end(int(todo.dateYear2), int(todo.dateMonth2), int(todo.dateDay2));
        if (end.isValid())
            newEnd = next->addDays(start.daysTo(end));
    }
    QStringList tagIds;
    for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTodoIndexId(todo.todoIndexId))
        tagIds << link.tagIndexId;
    QStringList titles;
    for (const Tag &tag : m_tagsDao->getAllTagsWithTagIndexId(tagIds))
        titles << tag.title;

    TodosCompanion c;
#define KESTU_COPY_FIELD(type, name, column) c.name = todo.name;
    KESTU_TODO_FIELDS(KESTU_COPY_FIELD)
#undef KESTU_COPY_FIELD
    c.id.reset();
    c.trend.reset();
    c.syncState.reset();
    c.syncTime.reset();
    c.uuid.reset();
    c.version.reset();
    c.generateTime = nowMs();
    c.completeTime = 0;
    c.complete = false;
    c.dateYear = next->year();
    c.dateMonth = next->month();
    c.dateDay = next->day();
    if (newEnd) {
        c.dateYear2 = newEnd->year();
        c.dateMonth2 = newEnd->month();
        c.dateDay2 = newEnd->day();
    } else {
        c.dateYear2.reset();
        c.dateMonth2.reset();
        c.dateDay2.reset();
    }
    c.number = todo.number + 1;
    InsertOptions o;
    o.hasGroupIndexId = true;
    o.tags = titles;
    o.moveFocus = moveFocus;
    insertTodoCompanion(c, o);
}

void DatabaseProvider::deleteTodoWithDialog(const Todo &todo, bool fromDetailPage)
{
    if (!ThemeWrapper::of<GlobalSettingProvider>().confirmDelete) {
        doDeleteTodo(todo, fromDetailPage);
        return;
    }
    SimpleDialogOptions options;
    options.destructive = true;
    if (todo.repeatMode != 0)
        options.subContent = QStringLiteral("注意：此任务为重复任务，此操作将会删除所有日期中待完成的该任务。");
    QPointer<DatabaseProvider> self(this);
    options.onOKCallback = [self, todo, fromDetailPage] {
        if (self)
            self->doDeleteTodo(todo, fromDetailPage);
    };
    DialogUtil::showSimpleDialog(nullptr, QStringLiteral("您将要删除待办任务『") + todo.title + QStringLiteral("』，是否继续？"),
                                 QStringLiteral("警告"), options);
}

void DatabaseProvider::doDeleteTodo(const Todo &todo, bool fromDetailPage)
{
    if (!fromDetailPage && selectedTodoIndexId() != todo.todoIndexId) {
        deleteTodo(todo);
        return;
    }
    // The selection moves to the parent once the task is deleted.
    if (transact([&] { deleteTodoTrees({todo.todoIndexId}, TodoTree::read(*m_database), false); }))
        PageUtil::startTodoDetailPageWithId(todo.parentIndexId);
}

void DatabaseProvider::deleteTodo(const Todo &todo)
{
    transact([&] { deleteTodoTrees({todo.todoIndexId}, TodoTree::read(*m_database)); });
}

void DatabaseProvider::deleteTodoTrees(const QStringList &rootKeys, const TodoTree &tree, bool clearSelection)
{
    // The tasks and every alive task below them, walked with a list and a visited set rather
    // than by recursion: chains come from synced data, can be thousands deep and can loop.
    // The empty key is no task's parent: nothing below it, no Velk entry, no tag link.
    QList<int> order;
    QSet<int> visited;
    for (const QString &root : rootKeys) {
        const int r = tree.byKey.value(root, -1);
        if (r < 0)
            continue;
        QList<int> pending{r};
        while (!pending.isEmpty()) {
            const int i = pending.takeLast();
            if (visited.contains(i))
                continue;
            visited.insert(i);
            order.append(i);
            if (!tree.nodes[i].key.isEmpty())
                pending.append(tree.children.value(tree.nodes[i].key));
        }
    }
    if (order.isEmpty())
        return;

    // Delete bookkeeping: a row never uploaded goes, any other is marked deleted (again, for
    // one that was deleted already).
    QJsonArray removed;
    QJsonArray marked;
    QJsonArray keys;
    QSet<QString> deletedKeys;
    for (int i : std::as_const(order)) {
        const TodoTree::Node &n = tree.nodes[i];
        (neverUploaded(n, n.key) ? removed : marked).append(n.id);
        deletedKeys.insert(n.key);
        if (!n.key.isEmpty())
            keys.append(n.key);
    }
    const qint64 now = nowMs();
    if (!removed.isEmpty())
        m_database->write(db::todosTable(),
                          QStringLiteral("DELETE FROM todos WHERE id IN (SELECT value FROM json_each(?));"),
                          {jsonList(removed)});
    if (!marked.isEmpty())
        m_database->write(db::todosTable(),
                          QStringLiteral("UPDATE todos SET sync_state = -1, sync_time = ?, version = version + 1 "
                                         "WHERE id IN (SELECT value FROM json_each(?));"),
                          {now, jsonList(marked)});

    // A parent outside the deleted trees learns whether it still has sub-tasks.
    QSet<QString> checked;
    for (int i : std::as_const(order)) {
        const QString &parentKey = tree.nodes[i].parent;
        if (parentKey.isEmpty() || checked.contains(parentKey))
            continue;
        checked.insert(parentKey);
        const int p = tree.byKey.value(parentKey, -1);
        if (p < 0 || !tree.alive(p) || visited.contains(p))
            continue;
        bool has = false;
        for (int c : tree.children.value(parentKey))
            has = has || !visited.contains(c);
        if (has == tree.nodes[p].hasSubTodos)
            continue;
        if (const auto parent = single(m_todosDao->getAllTodosWithTodoIndexId(parentKey))) {
            Todo changed = *parent;
            changed.hasSubTodos = has;
            updateTodo(changed, false, false);
        }
    }

    if (!keys.isEmpty()) {
        const QString keyList = jsonList(keys);
        // Their Velk entries, in any sync state.
        m_database->write(db::velksTable(),
                          QStringLiteral("DELETE FROM velks WHERE sync_state = 0 AND uuid >= 0 "
                                         "AND todo_index_id IN (SELECT value FROM json_each(?));"),
                          {keyList});
        if (m_database->write(db::velksTable(),
                              QStringLiteral("UPDATE velks SET sync_state = -1, sync_time = ?, version = version + 1 "
                                             "WHERE todo_index_id IN (SELECT value FROM json_each(?));"),
                              {now, keyList})
            > 0)
            upload(&SyncVelk::startDeleteTask);
        // Their alive tag links: the ones never uploaded go (not a copy's, whose key another
        // device may have sent), the others are marked below.
        QJsonArray linksRemoved;
        for (const TodoTag &link :
             m_database->select<TodoTag>(QStringLiteral("SELECT * FROM todo_tags WHERE sync_state = 0 AND uuid >= 0 "
                                                        "AND todo_index_id IN (SELECT value FROM json_each(?));"),
                                         {keyList}))
            if (neverUploaded(link))
                linksRemoved.append(link.id);
        if (!linksRemoved.isEmpty())
            m_database->write(db::todoTagsTable(),
                              QStringLiteral("DELETE FROM todo_tags WHERE id IN (SELECT value FROM json_each(?));"),
                              {jsonList(linksRemoved)});
        m_database->write(db::todoTagsTable(),
                          QStringLiteral("UPDATE todo_tags SET sync_state = -1, sync_time = ?, version = version + 1 "
                                         "WHERE sync_state > -1 AND todo_index_id IN (SELECT value FROM json_each(?));"),
                          {now, keyList});
    }

    if (clearSelection && !isSmallLayout()) {
        const QString selected = selectedTodoIndexId();
        if (!selected.isEmpty() && deletedKeys.contains(selected))
            selectOnceStored(QString());
    }
    if (!marked.isEmpty())
        upload(&SyncTodo::startDeleteTask);
    HomeWidgetUtil::update();
    upload(&SyncTodoTags::startDeleteTask);
}

void DatabaseProvider::deleteTodoTagsWithTodoIndexId(const QString &todoIndexId)
{
    transact([&] {
        markTodoTagsDeleted(todoIndexId);
        upload(&SyncTodoTags::startDeleteTask);
    });
}

void DatabaseProvider::markTodoTagsDeleted(const QString &todoIndexId)
{
    if (todoIndexId.isEmpty())
        return; // the empty key is no task's
    for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTodoIndexId(todoIndexId)) {
        if (neverUploaded(link))
            m_todoTagsDao->deleteTodoTag(link);
        else
            m_todoTagsDao->updateTodoTags(markedDeleted(link));
    }
}

// ---- lists ----

void DatabaseProvider::insertCategory(const QString &title, const QString &color, const QString &categoryIndexId,
                                      const QString &parentIndexId)
{
    CategoriesCompanion c;
    c.categoryIndexId = categoryIndexId.isEmpty() ? GenerateUtil::generateIndexId() : categoryIndexId;
    c.parentIndexId = parentIndexId;
    c.color = color;
    c.title = title;
    c.trend = 0;
    c.syncState = 0;
    c.syncTime = 0;
    c.uuid = 0;
    c.version = 0;
    transact([&] {
        m_categoriesDao->insertCategory(c);
        upload(&SyncCategory::startAddTask);
    });
}

bool DatabaseProvider::updateCategory(const Category &category)
{
    bool written = false;
    const bool committed = transact([&] {
        const auto stored = single(m_categoriesDao->getAllCategoriesWithIndexId(category.categoryIndexId));
        Category row = stored ? withStoredBookkeeping(category, *stored) : category;
        if (!stored || !applyEditBookkeeping(row)) {
            ToastUtil::showError(deletedEventText());
            return;
        }
        m_categoriesDao->updateCategory(row);
        upload(&SyncCategory::startUpdateTask);
        written = true;
    });
    return committed && written;
}

bool DatabaseProvider::deleteCategory(const Category &category)
{
    return transact([&] {
        if (const auto stored = single(m_categoriesDao->getAllCategoriesWithIndexId(category.categoryIndexId))) {
            if (neverUploaded(*stored)) {
                m_categoriesDao->deleteCategory(*stored);
            } else {
                m_categoriesDao->updateCategory(markedDeleted(*stored));
                upload(&SyncCategory::startDeleteTask);
            }
        }
        deleteTodosWithCategoryIndexId(category.categoryIndexId);
    });
}

void DatabaseProvider::deleteTodosWithCategoryIndexId(const QString &categoryIndexId)
{
    // The list's own tasks with everything below them. A row of the list under a task of
    // another list (stored so by older versions) belongs to that task's list and stays; a
    // sub-task stored in another list under a task of this one goes with it. The empty key
    // is the inbox's, no list's.
    transact([&] {
        if (!categoryIndexId.isEmpty()) {
            const TodoTree tree = TodoTree::read(*m_database);
            QStringList roots;
            for (int i = 0; i < tree.nodes.size(); ++i)
                if (tree.nodes[i].category == categoryIndexId && tree.topList(i) == categoryIndexId)
                    roots << tree.nodes[i].key;
            deleteTodoTrees(roots, tree);
        }
        upload(&SyncTodo::startDeleteTask);
        HomeWidgetUtil::update();
    });
}

// ---- tags ----

void DatabaseProvider::insertTag(const QString &title, const QString &color)
{
    TagsCompanion c;
    c.tagIndexId = GenerateUtil::generateIndexId();
    c.title = title;
    c.color = color;
    c.syncState = 0;
    c.syncTime = 0;
    c.uuid = 0;
    c.version = 0;
    transact([&] {
        releaseDeletedTitles(*m_tagsDao, {title});
        m_tagsDao->insertTag(c);
        upload(&SyncTag::startAddTask);
    });
}

bool DatabaseProvider::updateTag(const Tag &tag)
{
    bool written = false;
    const bool committed = transact([&] {
        const auto stored = single(m_tagsDao->getAllTagsWithIndexId(tag.tagIndexId));
        Tag row = stored ? withStoredBookkeeping(tag, *stored) : tag;
        if (!stored || !applyEditBookkeeping(row)) {
            ToastUtil::showError(deletedTagText());
            return;
        }
        // Titles are unique among the stored tags, whatever their sync state: a title that
        // another live tag holds is refused here rather than by the table.
        releaseDeletedTitles(*m_tagsDao, {row.title});
        for (const Tag &other : m_tagsDao->batchSelectedTagIdFromTitles({row.title}))
            if (other.tagIndexId != row.tagIndexId) {
                ToastUtil::showError(sameTagTitleText());
                return;
            }
        m_tagsDao->updateTag(row);
        upload(&SyncTag::startUpdateTask);
        written = true;
    });
    return committed && written;
}

bool DatabaseProvider::deleteTag(const Tag &tag)
{
    return transact([&] {
        if (const auto stored = single(m_tagsDao->getAllTagsWithIndexId(tag.tagIndexId))) {
            if (neverUploaded(*stored)) {
                m_tagsDao->deleteTag(*stored);
            } else {
                m_tagsDao->updateTag(tag_title::released(markedDeleted(*stored)));
                upload(&SyncTag::startDeleteTask);
            }
        }
        deleteTodoTagsWithTagIndexId(tag.tagIndexId);
    });
}

void DatabaseProvider::deleteTodoTagsWithTagIndexId(const QString &tagIndexId)
{
    transact([&] {
        for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTagIndexId(tagIndexId)) {
            if (neverUploaded(link))
                m_todoTagsDao->deleteTodoTag(link);
            else
                m_todoTagsDao->updateTodoTags(markedDeleted(link));
        }
        upload(&SyncTodoTags::startDeleteTask);
    });
}

void DatabaseProvider::mergeTagInto(const Tag &tag, const QString &intoTagIndexId)
{
    transact([&] {
        moveTagLinks(tag.tagIndexId, intoTagIndexId);
        if (neverUploaded(tag)) {
            m_tagsDao->deleteTag(tag);
        } else {
            // The deleted row gives up its title, so that the other tag can be stored under it.
            m_tagsDao->updateTag(tag_title::released(tag.syncState == -1 ? tag : markedDeleted(tag)));
            upload(&SyncTag::startDeleteTask);
        }
    });
    followMergedSelection(tag.tagIndexId, intoTagIndexId);
}

void DatabaseProvider::moveTagLinks(const QString &fromTagIndexId, const QString &intoTagIndexId)
{
    if (fromTagIndexId.isEmpty() || intoTagIndexId.isEmpty() || fromTagIndexId == intoTagIndexId)
        return;
    transact([&] {
        QSet<QString> linked; // the tasks that the other tag has already
        for (const TodoTag &link : m_todoTagsDao->getAllTodoTagsWithTagIndexId(intoTagIndexId))
            linked.insert(link.todoIndexId);
        bool moved = false;
        for (TodoTag link : m_todoTagsDao->getAllTodoTagsWithTagIndexId(fromTagIndexId)) {
            if (linked.contains(link.todoIndexId)) {
                deleteTodoTags(link);
                continue;
            }
            linked.insert(link.todoIndexId);
            link.tagIndexId = intoTagIndexId;
            applyEditBookkeeping(link);
            m_todoTagsDao->updateTodoTags(link);
            moved = true;
        }
        if (moved) {
            upload(&SyncTodoTags::startAddTask);
            upload(&SyncTodoTags::startUpdateTask);
        }
    });
}

void DatabaseProvider::followMergedSelection(const QString &fromTagIndexId, const QString &intoTagIndexId)
{
    const bool shown = selectedTag && selectedTag->tagIndexId == fromTagIndexId;
    if (!shown && SpUtil::getData<QString>(SpKeys::selectedTag, QString()) != fromTagIndexId)
        return;
    // Stored at once, so that a start before the tag below is read restores the right one.
    SpUtil::saveData(SpKeys::selectedTag, intoTagIndexId);
    // The other tag may be stored only after this merge (a pulled one): it is read once the
    // pull's writes are done.
    QTimer::singleShot(0, this, [this, fromTagIndexId, intoTagIndexId] {
        if (!selectedTag || selectedTag->tagIndexId != fromTagIndexId)
            return;
        try {
            for (const Tag &into : m_tagsDao->getAllTagsWithTagIndexId({intoTagIndexId})) {
                setSelectedTag(into);
                return;
            }
        } catch (const db::DbError &e) {
            Log::d(QStringLiteral("the selected tag could not follow its merge: ") + e.message());
        }
    });
}

// ---- Velk entries ----

void DatabaseProvider::insertVelkCompanion(VelksCompanion companion)
{
    companion.id.reset();
    companion.velkIndexId = GenerateUtil::generateIndexId();
    companion.syncTime = nowMs();
    transact([&] {
        m_velksDao->insertVelk(companion);
        upload(&SyncVelk::startAddTask);
        HomeWidgetUtil::update();
    });
}

bool DatabaseProvider::updateVelk(const Velk &velk)
{
    bool written = false;
    const bool committed = transact([&] {
        const auto stored = single(m_velksDao->getAllVelksWithIndexId(velk.velkIndexId));
        Velk row = stored ? withStoredBookkeeping(velk, *stored) : velk;
        if (!stored || !applyEditBookkeeping(row)) {
            ToastUtil::showError(deletedEventText());
            return;
        }
        m_velksDao->updateVelk(row);
        upload(&SyncVelk::startUpdateTask);
        HomeWidgetUtil::update();
        written = true;
    });
    return committed && written;
}

void DatabaseProvider::deleteVelk(const Velk &velk)
{
    transact([&] {
        if (const auto stored = single(m_velksDao->getAllVelksWithIndexId(velk.velkIndexId))) {
            if (neverUploaded(*stored)) {
                m_velksDao->deleteVelk(*stored);
            } else {
                m_velksDao->updateVelk(markedDeleted(*stored));
                upload(&SyncVelk::startDeleteTask);
            }
        }
        HomeWidgetUtil::update();
    });
}

// ---- focus records ----

void DatabaseProvider::insertTomatoesCompanion(TomatoesCompanion companion)
{
    companion.id.reset();
    companion.tomatoIndexId = GenerateUtil::generateIndexId();
    companion.tomatoType = 1;
    companion.syncState = 0;
    transact([&] {
        m_tomatoesDao->insertTomato(companion);
        upload(&SyncTomato::startAddTask);
    });
}

// ---- sign-out ----

bool DatabaseProvider::hasUnsyncedRows()
{
    return m_database->readWith<bool>(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM todos WHERE sync_state != 100) "
                       "OR EXISTS (SELECT 1 FROM categories WHERE sync_state != 100) "
                       "OR EXISTS (SELECT 1 FROM tags WHERE sync_state != 100) "
                       "OR EXISTS (SELECT 1 FROM todo_tags WHERE sync_state != 100) "
                       "OR EXISTS (SELECT 1 FROM velks WHERE sync_state != 100);"),
        {}, [](db::Statement &st, const db::ColumnIndex &) { return st.step() && st.columnInt(0) != 0; });
}

SignOutOutcome DatabaseProvider::deleteAll()
{
    SignOutOutcome outcome;
    const QScopedValueRollback<bool> signingOut(m_signingOut, true);
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    try {
        // What was never uploaded is kept in a copy of the whole file before the tables are
        // emptied.
        if (hasUnsyncedRows()) {
            outcome.file = m_database->backUpTo(m_database->path() + QStringLiteral(".signed-out-") + stamp
                                                + QStringLiteral(".bak"));
            qWarning().noquote() << QStringLiteral("sign-out: rows that were never uploaded are kept in ") + outcome.file;
        }
        m_database->batch([this] {
            m_todoTagsDao->deleteAllTodoTags();
            m_tagsDao->deleteAllTag();
            m_categoriesDao->deleteAllCategory();
            m_todosDao->deleteAllTodo();
            m_velksDao->deleteAllVelk();
            m_noticesDao->deleteAllNotices();
        });
    } catch (const db::DbError &e) {
        // No copy (a full disk, an I/O error, a name too long) or no emptying: the rows must
        // neither be lost nor reach the next account, so the whole file goes aside and the
        // next account starts from a new one.
        qWarning().noquote() << QStringLiteral("sign-out: the tables could not be emptied safely: ") + e.message();
        try {
            outcome.file = m_database->moveAside(m_database->path() + QStringLiteral(".moved-") + stamp);
        } catch (const db::DbError &moveError) {
            qWarning().noquote() << QStringLiteral("sign-out: nothing was changed: ") + moveError.message();
            outcome.result = SignOutOutcome::Result::Kept;
            outcome.file.clear();
            outcome.error = moveError.message();
            return outcome;
        }
        outcome.result = SignOutOutcome::Result::MovedAside;
        qWarning().noquote() << QStringLiteral("sign-out: the database was moved to ") + outcome.file;
        // Focus records and the timetable stay through a sign-out.
        try {
            m_database->copyRowsFrom(outcome.file, {&db::tomatoesTable(), &db::cMemberTable(), &db::semesterTable(),
                                                    &db::serialTable(), &db::subjectTable()});
        } catch (const db::DbError &copyError) {
            qWarning().noquote() << QStringLiteral("sign-out: focus records and the timetable stay in ")
                    + outcome.file + QStringLiteral(": ") + copyError.message();
        }
    }
    SpUtil::saveData(SpKeys::lastPullTimeTodoTags, 0);
    SpUtil::saveData(SpKeys::lastPullTimeTag, 0);
    SpUtil::saveData(SpKeys::lastPullTimeCategory, 0);
    SpUtil::saveData(SpKeys::lastPullTimeTodo, 0);
    SpUtil::saveData(SpKeys::lastPullTimeVelk, 0);
    HomeWidgetUtil::update();
    // The task the focus timer credits belonged to the account that left.
    setSelectedTodo(std::nullopt);
    emit signedOut();
    return outcome;
}
