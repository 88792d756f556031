#pragma once
// The one database facade: owns the database and its data-access objects, keeps the
// selection that the task screens share, offers the screens their reads, and makes every
// write with its sync bookkeeping, its cascades and the uploads of the affected kinds.
//
// Whole-row writes never trust the caller's copy for bookkeeping: the stored row is read
// again inside the write, a row that is gone or deleted here (state -1) is refused, and
// syncState, version, uuid and trend come from the stored row.
//
// Each write is one operation: its rows, its cascades and its bookkeeping are written in one
// transaction (a savepoint when called inside another operation), or none of them. The sync
// uploads it asks for are appended once it is stored: once the outermost transaction around
// it is committed, whoever opened it (a pull's merge, a caller's batch), and never when that
// is undone. A write that SQLite refuses (a full
// disk, an I/O error) never reaches the screens as an exception: writeFailed() is emitted,
// the user is told "保存失败", and what is stored stays as it was.
//
// A sub-task belongs to its parent's list: it takes it when it is stored, follows a move of
// its parent, and goes when its parent's list is deleted. No cascade follows an empty key.
#include "change_notifier.h"
#include "sign_out_outcome.h"

#include "db/app_database.h"
#include "db/focus_notice_daos.h"
#include "db/list_tag_daos.h"
#include "db/timetable_daos.h"
#include "db/todos_dao.h"
#include "db/velks_dao.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The named arguments of DatabaseProvider::insertTodoCompanion.
struct InsertTodoOptions {
    bool hasGroupIndexId = false;
    bool hasParentIndexId = false;
    bool moveFocus = false;
    QStringList tags;
};

class DatabaseProvider : public ChangeNotifier {
    Q_OBJECT
public:
    // The file db.sqlite in the private data folder.
    explicit DatabaseProvider(QObject *parent = nullptr);
    // Another file (a second device in tests, measurements).
    explicit DatabaseProvider(const QString &path, QObject *parent = nullptr);
    ~DatabaseProvider() override;

    // The app-wide facade (ThemeWrapper's), or the one a test put in its place.
    static DatabaseProvider &current();
    static void setCurrentForTesting(DatabaseProvider *provider);

    // ---- selection ----
    // The date mode of a first start ("全部").
    static constexpr int kDefaultDateMode = 0;
    std::optional<Category> selectedCategory;
    std::optional<Todo> selectedTodo; // the task the focus timer credits; in memory only
    std::optional<Tag> selectedTag;
    std::optional<Todo> lastCompleteTodo; // the task that the undo button reopens
    QHash<QString, int> completingTodos;  // tasks whose completion change runs

    int selectedDateMode() const { return m_selectedDateMode; }
    void setSelectedDateMode(int mode);
    void setSelectedCategory(const std::optional<Category> &category);
    void setSelectedTag(const std::optional<Tag> &tag);
    void setSelectedTodo(const std::optional<Todo> &todo);

    // ---- data-access objects ----
    db::AppDatabase &database() { return *m_database; }
    TodosDao &todosDao() { return *m_todosDao; }
    CategoriesDao &categoriesDao() { return *m_categoriesDao; }
    TagsDao &tagsDao() { return *m_tagsDao; }
    TodoTagsDao &todoTagsDao() { return *m_todoTagsDao; }
    VelksDao &velksDao() { return *m_velksDao; }
    TomatoesDao &tomatoesDao() { return *m_tomatoesDao; }
    NoticesDao &noticesDao() { return *m_noticesDao; }
    TSerialDao &tSerialDao() { return *m_tSerialDao; }
    TSubjectDao &tSubjectDao() { return *m_tSubject; }
    TMemberDao &tMemberDao() { return *m_tMemberDao; }
    TSemesterDao &tSemesterDao() { return *m_tSemester; }

    // ---- reads ----
    db::Stream<TodoWithCategory> watchTodos(int order, bool top, bool showCompleted);
    db::Stream<TodoWithCategory> watchTodosByDateMode(int order, bool top, int completion);
    db::Stream<TodoWithCategory> watchTodosWithParentIndexId(const QString &parentIndexId, int order, bool top);
    db::Stream<TodoWithCategory> watchTodosInSearchText(const QString &text);
    std::optional<TodoWithCategory> getTodoWithCategoryFromTodoIndexId(const QString &todoIndexId);
    db::Stream<TodoWithCategory> getTodoWithCategoryListFromTodoIndexId(const QString &todoIndexId);
    db::Stream<TodoWithCategory> watchTodosInVelkOrdered(int type, bool earlier);
    QList<Velk> getVelkListFromType(int type);
    db::Stream<Tag> watchTagsInSearchText(const QString &text);
    QList<Tag> getTagsInKeyText(const QString &text);

    // ---- task writes ----
    using InsertOptions = InsertTodoOptions;
    // Stores a new task (sync state 0) and answers its new index id, or the empty text when
    // the write was refused (nothing of it stored). A change set that carries a todoIndexId
    // is a copy (the next occurrence of a repeating task and the copies of its sub-tasks):
    // it appends no task upload of its own. `moveFocus` selects the task once it is stored.
    QString insertTodoCompanion(TodosCompanion companion, const InsertOptions &options = {});
    // Writes the caller's content over the stored row. False when refused (the task is
    // gone or deleted here: the toast "无法修改已删除事件").
    bool updateTodo(const Todo &todo, bool changeComplete = false, bool needSync = true);
    // Changes only what `change` changes of the stored row (undo's reopen, moving to
    // today, group actions), with the same bookkeeping as updateTodo.
    bool updateStoredTodo(const QString &todoIndexId, const std::function<void(Todo &)> &change,
                          bool changeComplete = false, bool needSync = true);
    // Adds whole seconds of focus to the stored task's focus length.
    bool addFocusLength(const QString &todoIndexId, qint64 seconds);
    // False when the write was refused: nothing of it is stored (a change that was not
    // needed, or that runs already, counts as done).
    bool completeTodo(const Todo &todo, bool complete, bool copyRepeat = true);
    void deleteTodoWithDialog(const Todo &todo, bool fromDetailPage);
    void doDeleteTodo(const Todo &todo, bool fromDetailPage);
    void deleteTodo(const Todo &todo);
    // With `derivedLinkKeys` (the copies of a repeating task) each new link's key comes from
    // the task's and the tag's, so that two devices making the same copy make one link.
    void insertTags(const QString &todoIndexId, const QStringList &titles, bool derivedLinkKeys = false);
    void deleteTodoTags(const TodoTag &link);
    void deleteTodoTagsWithTodoIndexId(const QString &todoIndexId);

    // ---- lists, tags, Velk entries, focus records ----
    void insertCategory(const QString &title, const QString &color, const QString &categoryIndexId = QString(),
                        const QString &parentIndexId = QString());
    bool updateCategory(const Category &category);
    // False when refused: nothing of it is stored.
    bool deleteCategory(const Category &category);
    void deleteTodosWithCategoryIndexId(const QString &categoryIndexId);
    void insertTag(const QString &title, const QString &color);
    // False when refused: the tag is gone or deleted here, or another stored tag (in any
    // sync state) holds its title ("已存在同名标签").
    bool updateTag(const Tag &tag);
    // False when refused: nothing of it is stored.
    bool deleteTag(const Tag &tag);
    void deleteTodoTagsWithTagIndexId(const QString &tagIndexId);
    // Two tags of one title (made apart on two devices) become the one with the key
    // `intoTagIndexId`: the alive links of `tag` move to it (a task linked to both keeps
    // one link), and `tag` is deleted here and, when the server has it, there too. Its row
    // gives up its title meanwhile, so that the other tag can be stored under it.
    void mergeTagInto(const Tag &tag, const QString &intoTagIndexId);
    // The alive links of the tag `fromTagIndexId` move to the tag `intoTagIndexId` (a task
    // linked to both keeps one link), as edits that go to the server; the tags stay as they
    // are. A merge elsewhere (a pulled deletion of a tag that yielded) or a link pulled for
    // a tag merged away here reaches the winner this way.
    void moveTagLinks(const QString &fromTagIndexId, const QString &intoTagIndexId);
    void insertVelkCompanion(VelksCompanion companion);
    bool updateVelk(const Velk &velk);
    void deleteVelk(const Velk &velk);
    void insertTomatoesCompanion(TomatoesCompanion companion);

    // Sign-out: empties the synced tables and the notices in one transaction, sets the five
    // last pull times back to 0 and forgets the task the focus timer credits. Focus records
    // and the timetable stay. When a row of those tables was never uploaded (sync state
    // other than 100), the database is first copied to
    // db.sqlite.signed-out-<yyyyMMdd-HHmmss>.bak beside it (0600). When that copy or the
    // emptying fails, the whole file goes aside instead, to db.sqlite.moved-<yyyyMMdd-HHmmss>,
    // and a new, empty one takes its place (the focus records and the timetable are copied
    // over); when even that fails, nothing changes and the outcome says so. signingOut()
    // holds while it runs (a close it makes, to move the file, is no end of the planner);
    // signedOut() follows when the account's rows are gone.
    SignOutOutcome deleteAll();
    bool signingOut() const { return m_signingOut; }
    bool hasUnsyncedRows();

    // The task rows with this key in any sync state (the sync's and the writes' look-up).
    QList<Todo> todosWithIndexId(const QString &todoIndexId);
    void deleteTodosWithIndexId(const QString &todoIndexId);

    // A screen's own write that no operation above covers (the fold of a task, the
    // timetable's rows) as one operation: false when it was refused, which is reported as
    // every refused write is, with nothing of it stored.
    bool runWrite(const std::function<void()> &write);

    // How many writes were refused so far whose user is told "保存失败" (a damaged file has
    // its own message): a screen tells by it whether a write it made was refused.
    int saveFailures() const { return m_saveFailures; }
    // While one lives, the facade does not tell the user of a refused write ("保存失败"):
    // the screen that made it does, once for a run of refused edits (writeFailed() is
    // emitted and saveFailures() counts all the same).
    class QuietFailures {
    public:
        explicit QuietFailures(DatabaseProvider &database) : m_quiet(database.m_quietFailures, true) {}

    private:
        QScopedValueRollback<bool> m_quiet;
    };

    static QString deletedEventText() { return QStringLiteral("无法修改已删除事件"); }
    static QString saveFailedText() { return QStringLiteral("保存失败"); }
    static QString deletedTagText() { return QStringLiteral("无法修改已删除标签"); }
    static QString sameTagTitleText() { return QStringLiteral("已存在同名标签"); }

signals:
    // A write of the facade failed and was undone. The one place where every failed write is
    // reported: `code` is SQLite's extended result code (0 when the failure was not SQLite's).
    void writeFailed(int code, const QString &message);
    // A sign-out emptied the synced tables or moved the file aside: what the screens held
    // for the account that left ends here.
    void signedOut();

private:
    void init(const QString &path);
    // Runs `fn` as one operation (see above). False when it failed: nothing of it is stored.
    // Inside another operation, or inside a transaction a caller opened, a failure is passed
    // on to that caller instead.
    bool transact(const std::function<void()> &fn);
    void reportWriteFailure(const db::DbError &error);
    // Appends a sync task once the running operation is stored (at once outside of any
    // transaction); each task once per outermost transaction.
    void upload(void (*start)());
    // Selects the task for the detail page once the running operation is stored (at once
    // outside of one): a refused operation selects nothing.
    void selectOnceStored(const QString &todoIndexId);
    // The tasks stored under `rootKeys` (in any sync state) and every alive task below them:
    // their rows, Velk entries and tag links by the delete bookkeeping. Set-based: one read
    // of the task tree (`tree`) and a few statements, whatever the number of tasks. With
    // `clearSelection` the detail page lets go of a deleted task (not on small layouts).
    struct TodoTree;
    void deleteTodoTrees(const QStringList &rootKeys, const TodoTree &tree, bool clearSelection = true);
    // The alive tasks below `todoIndexId` take the list `categoryIndexId`, as edits.
    void moveSubTodos(const QString &todoIndexId, const QString &categoryIndexId);
    // Sub-tasks stored in another list than their top task's (rows of older versions) take
    // that list, as edits. One cheap query when there are none.
    void healSubTodoLists();
    void restoreSelection();
    // A selected tag merged into another: the selection (and the stored one) follows.
    void followMergedSelection(const QString &fromTagIndexId, const QString &intoTagIndexId);
    void checkHasSubTodosAndUpdate(const QString &parentIndexId, bool childAdded = false);
    // The keys of the live tasks under each parent key.
    QHash<QString, QStringList> subTodoKeys();
    void copyRepeatTodo(const Todo &todo, bool moveFocus);
    void checkComplete(const Todo &todo);
    // One task's completion change without the cascade; the stored row after it, or none
    // when nothing changed.
    std::optional<Todo> changeCompletion(const QString &key, bool complete, bool copyRepeat);
    // Stores one new task (and its tags) without copying sub-tasks or starting its upload,
    // under `copyKey` when given (a copy that every device makes alike), else a new key.
    // `markParent` false leaves the parent's "has sub-tasks" mark to the caller.
    QString insertTodoRow(TodosCompanion companion, const InsertOptions &options, const QString &copyKey = {},
                          bool markParent = true);
    // The key of the occurrence that follows the completed one: the same on every device.
    static QString nextOccurrenceKey(const QString &completedIndexId);
    void markTodoTagsDeleted(const QString &todoIndexId);
    // Copies the live sub-tasks below `sourceIndexId` under `newParentIndexId`; the keys of
    // the copies made.
    QStringList copySubTodos(const QString &sourceIndexId, const QString &newParentIndexId);
    // The "has sub-tasks" mark of each task made by a copy, from what is under it now, set
    // without bookkeeping: making the row is no change of it.
    void settleCopiedMarks(const QStringList &madeKeys);
    bool writeTodo(Todo merged, const Todo &content, const QString &storedList, bool changeComplete, bool needSync);
    QString selectedTodoIndexId() const;
    bool isSmallLayout() const;

    TodosDao *m_todosDao = nullptr;
    TMemberDao *m_tMemberDao = nullptr;
    TSerialDao *m_tSerialDao = nullptr;
    TSemesterDao *m_tSemester = nullptr;
    TSubjectDao *m_tSubject = nullptr;
    CategoriesDao *m_categoriesDao = nullptr;
    int m_selectedDateMode = 0;
    NoticesDao *m_noticesDao = nullptr;
    TagsDao *m_tagsDao = nullptr;
    TodoTagsDao *m_todoTagsDao = nullptr;
    VelksDao *m_velksDao = nullptr;
    TomatoesDao *m_tomatoesDao = nullptr;
    db::AppDatabase *m_database = nullptr;
    int m_operationDepth = 0;
    bool m_quietFailures = false; // see QuietFailures
    int m_saveFailures = 0;
    bool m_signingOut = false; // see deleteAll()
};
