/*
 * Builds the flat row list of the day view from live queries. The day's stream delivers its tasks
 * to `refilter`, which keeps those that `ScheduleDayFilter` gives a row of their own and finds
 * each one's top-most list, then calls `rebuild`. `rebuild` lays out each top row, the rows of its
 * unfolded sub-tasks, a divider, the tail and the courses, and opens or drops one child stream per
 * unfolded task in `m_branches`. Branch and course deliveries only queue a rebuild, so several in
 * one event-loop turn cost one pass. `rebuild` also keeps the fade state, holding rows of folded
 * branches in `m_leaving` until their fade ends.
 */
#include "schedule_day_model.h"

#include "schedule_day_filter.h"

#include "provider/database_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/common/god_category_widget.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

// One clock for every model, set by tests. When it is empty, `fadeNow` falls back to its own
// elapsed timer.
std::function<qint64()> &fadeClock()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

ScheduleDayModel::ScheduleDayModel(QObject *parent) : QAbstractListModel(parent)
{
    // Starts on today by `Clock`. `setDate` moves it later.
    m_day = Clock::now().date();
    auto &settings = ThemeWrapper::of<ScheduleSettingProvider>();
    connect(&settings, &ChangeNotifier::changed, this, [this] {
        const auto &s = ThemeWrapper::of<ScheduleSettingProvider>();
        // These three settings are arguments of the open queries, so a change to any of them
        // reopens every stream. Any other setting change only needs a new filter pass over the
        // rows already delivered.
        if (s.spSettingScheduleOrderType != m_order || s.spSettingScheduleImportantTop != m_importantTop
            || s.spSettingScheduleShowComplete != m_showComplete) {
            // Every open branch reads again in the new order.
            m_branches.clear();
            watch();
        } else {
            // The repeat occurrences or the course section.
            refilter();
        }
    });
    // A database change can change dates or parent chains that the filter reads through its
    // lookup, so the delivered list is filtered again without a new query.
    connect(&DatabaseProvider::current(), &ChangeNotifier::changed, this, [this] { refilter(); });
    connect(&CurriculumUtil::recorderController(), &CurriculumRecorder::subjectsChanged, this,
            [this](const QList<TSubject> &subjects) {
                // Only `rebuild` reads the courses, and only while the curriculum setting is on.
                m_published = subjects;
                scheduleRebuild();
            });
    // Until the first delivery `m_delivered` is empty and `refilter` does nothing, so the list
    // starts with no rows.
    watch();
}

ScheduleDayModel::~ScheduleDayModel() = default;

void ScheduleDayModel::setFadeClockForTesting(std::function<qint64()> clock)
{
    // Replaces the clock for all models at once, since it is a single static.
    fadeClock() = std::move(clock);
}

qint64 ScheduleDayModel::fadeNow()
{
    // A test clock, once set, wins over the timer.
    if (fadeClock())
        return fadeClock()();
    // The timer starts on the first call, so real fade times count from then. Only differences
    // between them are used.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

void ScheduleDayModel::setDate(const QDate &day)
{
    // An invalid date or the same day keeps the current stream and rows.
    if (!day.isValid() || day == m_day)
        return;
    m_day = day;
    watch();
}

void ScheduleDayModel::watch()
{
    // Copied into members so the settings listener can compare against them, and so `branch` opens
    // child streams in the same order.
    const auto &s = ThemeWrapper::of<ScheduleSettingProvider>();
    m_order = s.spSettingScheduleOrderType;
    m_importantTop = s.spSettingScheduleImportantTop;
    m_showComplete = s.spSettingScheduleShowComplete;
    m_stream = DatabaseProvider::current().todosDao().watchAllTodosWithDateOrdered(
        m_day.year(), m_day.month(), m_day.day(), m_order, m_importantTop, m_showComplete);
    // A delivery of an earlier day or order is dropped with its stream.
    const auto *stream = m_stream.get();
    m_stream->listen(this, [this, stream](const QList<TodoWithCategory> &items) {
        if (m_stream.get() != stream)
            return;
        // Kept as an optional, so `refilter` can tell "nothing delivered yet" apart from a day
        // with no tasks.
        m_delivered = items;
        refilter();
    });
}

void ScheduleDayModel::refilter()
{
    if (!m_delivered)
        return;
    // One lookup for the whole pass. `ifShowTodo` walks each task's ancestors through it.
    const ScheduleDayFilter::Lookup lookup = ScheduleDayFilter::databaseLookup();
    QList<Top> top;
    QList<const TodoWithCategory *> subTasks;
    for (const TodoWithCategory &item : *m_delivered) {
        // A task whose ancestor also falls on the day gets no top row. It can only appear beneath
        // that ancestor's row when that row is unfolded.
        if (!ScheduleDayFilter::ifShowTodo(item.todo, m_day, lookup))
            continue;
        Top t;
        t.item = std::make_shared<const TodoWithCategory>(item);
        t.canComplete = ScheduleDayFilter::canComplete(item.todo, m_day);
        top.append(t);
    }
    // Only tasks with a parent need their top-most list looked up. A top-level task's own category
    // is its list.
    for (const Top &t : top)
        if (!t.item->todo.parentIndexId.isEmpty())
            subTasks << t.item.get();
    // The sub-tasks' top lists in a few batched reads rather than a walk per row.
    const QHash<QString, std::optional<Category>> roots =
        subTasks.isEmpty() ? QHash<QString, std::optional<Category>>{}
                           : GodCategoryWidget::getGodCategories(DatabaseProvider::current(), subTasks);
    for (Top &t : top) {
        std::optional<Category> root =
            t.item->todo.parentIndexId.isEmpty() ? t.item->category : roots.value(t.item->todo.todoIndexId);
        t.hasRootList = root.has_value();
        t.rootListTitle = root ? root->title : QString();
    }
    // `rebuild` reads only `m_top`, `m_branches` and `m_published`, so `m_top` is replaced first.
    m_top = std::move(top);
    rebuild();
}

ScheduleDayModel::Branch &ScheduleDayModel::branch(const QString &todoIndexId)
{
    auto it = m_branches.find(todoIndexId);
    if (it != m_branches.end())
        return it.value();
    // A new branch has no items until its stream delivers. `open` skips it on this pass, and the
    // delivery's queued rebuild shows its children.
    Branch &b = m_branches[todoIndexId];
    b.stream = DatabaseProvider::current().watchTodosWithParentIndexId(todoIndexId, m_order, m_importantTop);
    // The branch is looked up again at delivery: it may have been dropped meanwhile.
    b.stream->listen(this, [this, todoIndexId](const QList<TodoWithCategory> &items) {
        // The branch is found again by id rather than through a captured reference. Either
        // `rebuild` or the settings listener may have removed it.
        auto found = m_branches.find(todoIndexId);
        if (found == m_branches.end())
            return;
        found->items = items;
        // Queued rather than run at once, so the deliveries of many branches in one turn lead to
        // one rebuild.
        scheduleRebuild();
    });
    return b;
}

void ScheduleDayModel::scheduleRebuild()
{
    // The flag stays set until `rebuild` runs. A direct `rebuild` from `refilter` clears it, and
    // the queued call then does nothing.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

void ScheduleDayModel::rebuild()
{
    // Cleared first, so a rebuild already queued finds nothing left to do.
    m_rebuildQueued = false;
    // One time for the whole pass, so rows that appear together fade together.
    const qint64 now = fadeNow();
    QList<Entry> next;
    QSet<QString> needed;
    QHash<QString, int> seen;
    // The first use of a key keeps it as is, and later uses get a count suffix. For example, three
    // uses of "t:A" give "t:A", "t:A#1" and "t:A#2".
    auto uniqueKey = [&seen](const QString &key) {
        const int n = seen[key]++;
        return n == 0 ? key : key + QLatin1Char('#') + QString::number(n);
    };

    for (const Top &top : m_top) {
        Entry row;
        row.kind = Kind::Task;
        row.item = top.item;
        row.canComplete = top.canComplete;
        row.rootListTitle = top.rootListTitle;
        row.hasRootList = top.hasRootList;
        // A sub-task key extends its parent row's key with ">" and its own id. For example: "t:A",
        // "t:A>B", "t:A>B>C". The fade-out anchor search walks these paths back.
        row.key = uniqueKey(QStringLiteral("t:") + top.item->todo.todoIndexId);
        next.append(row);

        // The unfolded sub-tasks, depth first without recursion. A task already on the way
        // down from the row is not shown again beneath it, so loops in the chain end.
        struct Frame {
            QString entryKey;
            QString todoKey;
            int depth;
            QList<TodoWithCategory> children;
            int nextChild;
        };
        QList<Frame> stack;
        // Holds the ids on the current path down from the top row. The top's own id stays in it
        // for the whole walk.
        QSet<QString> onBranch{top.item->todo.todoIndexId};
        auto open = [&](const Entry &e) {
            const Todo &t = e.item->todo;
            if (!(t.hasSubTodos && t.expanded))
                return;
            // Recorded before the items check, so a branch still waiting for its first delivery is
            // not erased at the end of this pass.
            needed.insert(t.todoIndexId);
            Branch &b = branch(t.todoIndexId);
            if (!b.items)
                return;
            // The frame copies the children, so the walk does not depend on `m_branches` changing
            // later in the pass.
            stack.append(Frame{e.key, t.todoIndexId, e.depth, *b.items, 0});
            onBranch.insert(t.todoIndexId);
        };
        open(row);
        while (!stack.isEmpty()) {
            // Taken fresh each turn, because `open` may append to the stack.
            Frame &f = stack.last();
            if (f.nextChild >= f.children.size()) {
                // The top's id is never removed, so the top task cannot appear beneath its own
                // row.
                if (f.todoKey != top.item->todo.todoIndexId)
                    onBranch.remove(f.todoKey);
                stack.removeLast();
                continue;
            }
            const TodoWithCategory &child = f.children.at(f.nextChild++);
            // With a loop A→B→A, B shows under A, but A does not show again under B.
            if (onBranch.contains(child.todo.todoIndexId))
                continue;
            Entry e;
            e.kind = Kind::Task;
            e.item = std::make_shared<const TodoWithCategory>(child);
            e.depth = f.depth + 1;
            // Sub-task rows take the top row's completion flag and list, not values of their own.
            e.canComplete = top.canComplete;
            e.rootListTitle = top.rootListTitle;
            e.hasRootList = top.hasRootList;
            e.key = uniqueKey(f.entryKey + QLatin1Char('>') + child.todo.todoIndexId);
            next.append(e);
            // Opening the row just appended puts its children right after it, which makes the
            // order depth first.
            open(next.last());
        }

        Entry divider;
        divider.kind = Kind::Divider;
        divider.key = uniqueKey(QStringLiteral("d:") + top.item->todo.todoIndexId);
        next.append(divider);
    }

    // The tail is always there, after the last task group and before the courses.
    Entry tail;
    tail.kind = Kind::Tail;
    tail.key = QStringLiteral("tail");
    next.append(tail);

    // Read on each pass, so toggling the course section takes effect through the `refilter` call
    // the settings listener makes.
    if (ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleShowCurriculum) {
        for (const TSubject &course : m_published) {
            Entry c;
            c.kind = Kind::Course;
            c.course = course;
            c.key = uniqueKey(QStringLiteral("c:") + QString::number(course.id));
            next.append(c);
        }
    }

    // Branches not reached on this pass are dropped: folded ones, and those under rows no longer
    // shown.
    for (auto it = m_branches.begin(); it != m_branches.end();) {
        if (needed.contains(it.key()))
            ++it;
        else
            it = m_branches.erase(it); // the stream stops with its last holder
    }

    // Sub-task rows that appear under a row that was there fade in; the rows of a branch that
    // was folded stay under the row they stood under while they fade out.
    QHash<QString, qint64> old;
    // Only rows that were staying are remembered. A leaving row that comes back counts as new.
    for (const Entry &e : m_entries)
        if (!e.isLeaving())
            old.insert(e.key, e.fadeInAt);
    QSet<QString> nextKeys;
    for (const Entry &e : next)
        nextKeys.insert(e.key);
    bool startsFade = false;
    for (Entry &e : next) {
        const auto was = old.constFind(e.key);
        if (was != old.constEnd()) {
            // A row that was there keeps its start time while its fade runs, and gets -1 after it.
            // With `FadeMs` 300 and a start at 1000, it keeps 1000 at 1200 and gets -1 at 1400.
            e.fadeInAt = (*was >= 0 && now - *was < FadeMs) ? *was : -1;
        } else if (e.depth > 0 && m_built) {
            e.fadeInAt = now;
            startsFade = true;
        }
    }
    for (const Entry &e : m_entries) {
        // Only staying sub-task rows that are gone now fade out.
        if (e.depth == 0 || e.isLeaving() || nextKeys.contains(e.key))
            continue;
        // The nearest row above it on its branch that stays.
        QString anchor = e.key;
        // Cuts the key back one ">" step at a time until a key that stays is found. For example,
        // "t:A>B>C" falls back to "t:A" when "t:A>B" is also gone. A top key has no ">", so the
        // cut gives an empty anchor and the row goes at once.
        do {
            const int cut = anchor.lastIndexOf(QLatin1Char('>'));
            anchor = cut < 0 ? QString() : anchor.left(cut);
        } while (!anchor.isEmpty() && !nextKeys.contains(anchor));
        if (anchor.isEmpty())
            continue;
        Entry gone = e;
        gone.fadeInAt = -1;
        gone.fadeOutAt = now;
        m_leaving[anchor].append(gone);
        startsFade = true;
    }
    // Leaving rows go when their fade is over, when they are back, or with their row.
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        QList<Entry> &rows = it.value();
        const QString anchor = it.key();
        // A row is dropped once its fade is over, once its key is back, or once its anchor row is
        // gone.
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Entry &e) {
                                      return now - e.fadeOutAt >= FadeMs || nextKeys.contains(e.key)
                                          || !nextKeys.contains(anchor);
                                  }),
                   rows.end());
        if (rows.isEmpty())
            it = m_leaving.erase(it);
        else
            ++it;
    }
    if (!m_leaving.isEmpty()) {
        QList<Entry> merged;
        merged.reserve(next.size() + 8);
        for (const Entry &e : next) {
            merged.append(e);
            const auto it = m_leaving.constFind(e.key);
            if (it != m_leaving.constEnd())
                merged.append(it.value()); // right under the row they stood under
        }
        next = std::move(merged);
        // One more pass after a fade's length drops the rows whose fade has ended. It repeats
        // while any leaving rows remain.
        QTimer::singleShot(FadeMs, this, [this] { scheduleRebuild(); });
    }

    // Set after the first pass, so that only later passes start fade-ins.
    m_built = true;
    // Every pass resets the whole model, so any persistent index into it is invalidated.
    beginResetModel();
    m_entries = std::move(next);
    endResetModel();
    emit rowsRebuilt();
    if (startsFade)
        emit fadeStarted();
}

int ScheduleDayModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, so no row has children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ScheduleDayModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // Task rows show their title and course rows their name, or an empty string without one.
        // Dividers and the tail show nothing.
        if (e.item)
            return e.item->todo.title;
        if (e.course)
            return e.course->name.value_or(QString());
        return {};
    case KindRole:
        return int(e.kind);
    case KeyRole:
        return e.key;
    case DepthRole:
        return e.depth;
    case TodoIndexIdRole:
        return e.item ? e.item->todo.todoIndexId : QString();
    case CanCompleteRole:
        return e.canComplete;
    default:
        return {};
    }
}

Qt::ItemFlags ScheduleDayModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return Qt::NoItemFlags;
    // Only task rows can be selected. Dividers, the tail and courses are only enabled.
    if (!m_entries.at(index.row()).isTask())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int ScheduleDayModel::rowOfTodo(const QString &todoIndexId) const
{
    // Fading-out copies are skipped. The first staying match wins, since one task can have several
    // rows.
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).item && !m_entries.at(i).isLeaving()
            && m_entries.at(i).item->todo.todoIndexId == todoIndexId)
            return i;
    return -1;
}

QList<TSubject> ScheduleDayModel::courses() const
{
    QList<TSubject> out;
    for (const Entry &e : m_entries)
        if (e.course)
            out << *e.course;
    return out;
}

double ScheduleDayModel::opacityOf(const Entry &e) const
{
    // A leaving row goes from 1 to 0 over `FadeMs`, for example 0.5 at 150 ms. This is checked
    // before the fade-in.
    if (e.fadeOutAt >= 0)
        return std::clamp(1.0 - double(fadeNow() - e.fadeOutAt) / FadeMs, 0.0, 1.0);
    if (e.fadeInAt < 0)
        return 1.0;
    return std::clamp(double(fadeNow() - e.fadeInAt) / FadeMs, 0.0, 1.0);
}

bool ScheduleDayModel::fading() const
{
    const qint64 now = fadeNow();
    // True while any row is held in `m_leaving`, even one whose fade has ended, until the next
    // pass drops it.
    return !m_leaving.isEmpty() || std::any_of(m_entries.cbegin(), m_entries.cend(), [now](const Entry &e) {
               return e.fadeInAt >= 0 && now - e.fadeInAt < FadeMs;
           });
}

void ScheduleDayModel::finishFades()
{
    // Clearing the held rows and rebuilding removes the leaving rows from the list. The loop below
    // then ends any fade-ins still running.
    if (!m_leaving.isEmpty()) {
        m_leaving.clear();
        rebuild();
    }
    for (Entry &e : m_entries)
        e.fadeInAt = -1;
    // Tells views to repaint every row at full opacity.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1));
}
