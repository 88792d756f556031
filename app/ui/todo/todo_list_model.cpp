#include "todo_list_model.h"

#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_setting_provider.h"
#include "ui/common/god_category_widget.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

std::function<qint64()> &fadeClock()
{
    static std::function<qint64()> clock;
    return clock;
}

QString taskKey(const QString &todoIndexId)
{
    return QStringLiteral("t:") + todoIndexId;
}

} // namespace

TodoListModel::TodoListModel(RowStyle style, QObject *parent) : QAbstractListModel(parent), m_style(style)
{
    readSettings();
    auto &settings = ThemeWrapper::of<TodoSettingProvider>();
    connect(&settings, &ChangeNotifier::changed, this, [this] {
        const int order = m_order;
        const bool top = m_importantTop;
        readSettings();
        if (order == m_order && top == m_importantTop)
            return;
        // Every open branch reads again in the new order.
        m_branches.clear();
        if (!m_watchedParent.isEmpty())
            watchParent(m_watchedParent);
        scheduleRebuild();
    });
}

TodoListModel::~TodoListModel() = default;

void TodoListModel::readSettings()
{
    const auto &settings = ThemeWrapper::of<TodoSettingProvider>();
    m_order = settings.spSettingTodoOrderType;
    m_importantTop = settings.spSettingTodoImportantTop;
}

void TodoListModel::setFadeClockForTesting(std::function<qint64()> clock)
{
    fadeClock() = std::move(clock);
}

qint64 TodoListModel::fadeNow()
{
    if (fadeClock())
        return fadeClock()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

TodoListModel::Entry TodoListModel::topEntry(int kind, SharedTodo item, SharedCategory category,
                                             QHash<QString, int> &seen) const
{
    Entry e;
    e.kind = kind;
    e.item = std::move(item);
    e.category = std::move(category);
    QString key;
    if (kind == TaskKind && e.item)
        key = taskKey(e.item->todo.todoIndexId);
    else
        key = QStringLiteral("k%1:%2").arg(kind).arg(e.category ? e.category->categoryIndexId : QString());
    // The same task may stand twice (a date mode lists sub-tasks too): later ones get a number.
    const int n = seen[key]++;
    e.key = n == 0 ? key : key + QLatin1Char('#') + QString::number(n);
    if (e.isTask())
        fillRootList(e);
    return e;
}

void TodoListModel::fillRootList(Entry &e) const
{
    if ((m_style != RowStyle::DateMode && m_style != RowStyle::Velk) || !e.item)
        return;
    // Once per delivered item, never while painting.
    std::optional<Category> root;
    if (e.item->todo.parentIndexId.isEmpty())
        root = e.item->category;
    else if (const auto it = m_rootLists.constFind(e.item->todo.todoIndexId); it != m_rootLists.cend())
        root = *it;
    else
        root = GodCategoryWidget::getGodCategory(DatabaseProvider::current(), *e.item);
    e.hasRootList = root.has_value();
    e.rootListTitle = root ? root->title : QString();
}

void TodoListModel::setItems(const QList<TodoWithCategoryWithType> &items)
{
    QHash<QString, int> seen;
    QList<Entry> top;
    top.reserve(items.size());
    for (const auto &i : items)
        top.append(topEntry(i.type, i.item, i.category, seen));
    m_top = std::move(top);
    rebuild();
}

void TodoListModel::setTodos(const QList<TodoWithCategory> &items, GodCategoryWidget::ChainNodes knownChain)
{
    QHash<QString, int> seen;
    QList<Entry> top;
    top.reserve(items.size());
    if (m_style == RowStyle::DateMode || m_style == RowStyle::Velk) {
        // The sub-tasks' top lists in a few batched reads rather than a walk per row.
        QList<const TodoWithCategory *> subTasks;
        for (const auto &i : items)
            if (!i.todo.parentIndexId.isEmpty())
                subTasks << &i;
        if (!subTasks.isEmpty())
            m_rootLists = GodCategoryWidget::getGodCategories(DatabaseProvider::current(), subTasks,
                                                              std::move(knownChain));
    }
    for (const SharedTodo &i : shareTodos(items))
        top.append(topEntry(TaskKind, i, nullptr, seen));
    m_rootLists.clear();
    m_top = std::move(top);
    rebuild();
}

void TodoListModel::watchParent(const QString &parentTodoIndexId)
{
    m_watchedParent = parentTodoIndexId;
    m_parentStream.reset();
    if (parentTodoIndexId.isEmpty()) {
        setTodos({});
        return;
    }
    m_parentStream = DatabaseProvider::current().watchTodosWithParentIndexId(parentTodoIndexId, m_order, m_importantTop);
    // The parent itself is on the branch: a sub-task that names it again is not shown twice.
    m_parentStream->listen(this, [this](const QList<TodoWithCategory> &items) {
        QList<TodoWithCategory> shown;
        for (const auto &i : items)
            if (i.todo.todoIndexId != m_watchedParent)
                shown.append(i);
        setTodos(shown);
    });
}

void TodoListModel::setSubRowFlag(bool flag)
{
    if (m_subRowFlag == flag)
        return;
    m_subRowFlag = flag;
    rebuild();
}

void TodoListModel::setBaseIndent(double indent)
{
    m_baseIndent = indent;
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1));
}

int TodoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TodoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &e = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (e.item)
            return e.item->todo.title;
        return e.category ? e.category->title : QVariant();
    case KindRole:
        return e.kind;
    case KeyRole:
        return e.key;
    case DepthRole:
        return e.depth;
    case TodoIndexIdRole:
        return e.item ? e.item->todo.todoIndexId : QString();
    case CompleteRole:
        return e.item ? e.item->todo.complete : false;
    default:
        return {};
    }
}

Qt::ItemFlags TodoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int TodoListModel::rowOfKey(const QString &key) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).key == key)
            return i;
    return -1;
}

int TodoListModel::rowOfTodo(const QString &todoIndexId) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).item && m_entries.at(i).item->todo.todoIndexId == todoIndexId)
            return i;
    return -1;
}

double TodoListModel::opacityOf(const Entry &e) const
{
    const qint64 now = fadeNow();
    if (e.fadeOutAt >= 0)
        return std::clamp(1.0 - double(now - e.fadeOutAt) / FadeMs, 0.0, 1.0);
    if (e.fadeInAt >= 0)
        return std::clamp(double(now - e.fadeInAt) / FadeMs, 0.0, 1.0);
    return 1.0;
}

bool TodoListModel::fading() const
{
    const qint64 now = fadeNow();
    for (const Entry &e : m_entries)
        if ((e.fadeOutAt >= 0 && now - e.fadeOutAt < FadeMs) || (e.fadeInAt >= 0 && now - e.fadeInAt < FadeMs))
            return true;
    return !m_leaving.isEmpty();
}

void TodoListModel::finishFades()
{
    m_leaving.clear();
    for (Entry &e : m_entries)
        e.fadeInAt = -1;
    rebuild();
}

void TodoListModel::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildQueued)
            rebuild();
    });
}

TodoListModel::Branch &TodoListModel::branch(const QString &todoIndexId)
{
    auto it = m_branches.find(todoIndexId);
    if (it != m_branches.end())
        return it.value();
    Branch &b = m_branches[todoIndexId];
    b.stream = DatabaseProvider::current().watchTodosWithParentIndexId(todoIndexId, m_order, m_importantTop);
    // Deliveries come through the event loop; the branch is looked up again, as it may
    // have been dropped meanwhile.
    b.listenId = b.stream->listen(this, [this, todoIndexId](const QList<TodoWithCategory> &items) {
        auto found = m_branches.find(todoIndexId);
        if (found == m_branches.end())
            return;
        found->items = shareTodos(items);
        scheduleRebuild();
    });
    return b;
}

void TodoListModel::dropBranches(const QSet<QString> &keep)
{
    for (auto it = m_branches.begin(); it != m_branches.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_branches.erase(it); // the stream stops with its last holder
    }
}

void TodoListModel::rebuild()
{
    m_rebuildQueued = false;
    const qint64 now = fadeNow();
    // The rows handed over, with the open branches' rows beneath them. While no branch adds
    // a row, they are the rows handed over as they are (shared, not copied).
    QList<Entry> next;
    bool nested = false;
    QSet<QString> needed;

    // Depth first, without recursion: each frame is a row whose sub-tasks come next. A
    // task already on the way down from the row handed over is not shown again beneath
    // it, so parent loops from synced data end.
    struct Frame {
        QString entryKey;
        QString todoKey;
        int depth;
        QList<SharedTodo> children;
        int nextChild;
    };
    QList<Frame> stack;
    QSet<QString> onBranch;
    auto open = [&](const Entry &e, bool flag) {
        const Todo &t = e.item->todo;
        if (!(flag && t.hasSubTodos && t.expanded))
            return;
        needed.insert(t.todoIndexId);
        Branch &b = branch(t.todoIndexId);
        if (!b.items)
            return;
        stack.append(Frame{e.key, t.todoIndexId, e.depth, *b.items, 0});
        onBranch.insert(t.todoIndexId);
    };

    for (qsizetype i = 0; i < m_top.size(); ++i) {
        const Entry &top = m_top.at(i);
        if (nested)
            next.append(top);
        if (!top.isTask())
            continue;
        if (!m_watchedParent.isEmpty())
            onBranch.insert(m_watchedParent);
        open(top, m_subRowFlag);
        while (!stack.isEmpty()) {
            Frame &f = stack.last();
            if (f.nextChild >= f.children.size()) {
                onBranch.remove(f.todoKey);
                stack.removeLast();
                continue;
            }
            const SharedTodo &child = f.children.at(f.nextChild++);
            if (onBranch.contains(child->todo.todoIndexId))
                continue;
            Entry e;
            e.kind = TaskKind;
            e.item = child;
            e.depth = f.depth + 1;
            e.key = f.entryKey + QLatin1Char('>') + child->todo.todoIndexId;
            e.parentTodoKey = f.todoKey;
            fillRootList(e);
            if (!nested) {
                nested = true;
                next.reserve(m_top.size() + f.children.size());
                next.append(m_top.mid(0, i + 1));
            }
            next.append(e);
            // A nested row unfolds when its parent row does (the parent is open here).
            open(next.last(), true);
        }
        onBranch.clear();
    }
    if (!nested)
        next = m_top;
    dropBranches(needed);

    // Rows into an empty list (the first delivery of a long list): no row was there
    // before, so none is looked up; nested rows fade in once the list was built.
    if (m_entries.isEmpty() && m_leaving.isEmpty()) {
        bool startsFade = false;
        if (m_built && nested) {
            for (Entry &e : next) {
                if (e.depth > 0) {
                    e.fadeInAt = now;
                    startsFade = true;
                }
            }
        }
        m_built = true;
        apply(std::move(next));
        if (startsFade)
            emit fadeStarted();
        return;
    }

    // Rows that appear beneath a row that was already there fade in; rows of a branch
    // that was folded stay for the fade out, after their row.
    QHash<QString, const Entry *> old;
    old.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        old.insert(e.key, &e);
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (Entry &e : next) {
        nextKeys.insert(e.key);
        if (const Entry *was = old.value(e.key)) {
            e.fadeInAt = (was->fadeInAt >= 0 && now - was->fadeInAt < FadeMs && !was->isLeaving()) ? was->fadeInAt : -1;
        } else if (e.depth > 0 && m_built) {
            e.fadeInAt = now;
        }
    }
    if (m_built) {
        // Old nested rows that are gone while the row they stood under is still there.
        for (int i = 0; i < m_entries.size(); ++i) {
            const Entry &e = m_entries.at(i);
            if (e.depth == 0 || nextKeys.contains(e.key) || e.isLeaving())
                continue;
            // The nearest row above it on its branch that stays.
            QString anchor = e.key;
            do {
                const int cut = anchor.lastIndexOf(QLatin1Char('>'));
                anchor = cut < 0 ? QString() : anchor.left(cut);
            } while (!anchor.isEmpty() && !nextKeys.contains(anchor));
            if (anchor.isEmpty())
                continue;
            Entry gone = e;
            gone.fadeOutAt = now;
            gone.fadeInAt = -1;
            m_leaving[anchor].append(gone);
        }
    }
    // Drop leaving rows whose fade is over, or that are back.
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        QList<Entry> &rows = it.value();
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const Entry &e) {
                                      return now - e.fadeOutAt >= FadeMs || nextKeys.contains(e.key) ||
                                             !nextKeys.contains(it.key());
                                  }),
                   rows.end());
        if (rows.isEmpty())
            it = m_leaving.erase(it);
        else
            ++it;
    }
    if (!m_leaving.isEmpty()) {
        QList<Entry> merged;
        merged.reserve(next.size() + 16);
        for (int i = 0; i < next.size(); ++i) {
            merged.append(next.at(i));
            auto it = m_leaving.constFind(next.at(i).key);
            if (it != m_leaving.constEnd())
                merged.append(it.value()); // right under the row they stood under
        }
        next = std::move(merged);
        QTimer::singleShot(FadeMs, this, [this] { scheduleRebuild(); });
    }
    const bool startsFade = std::any_of(next.cbegin(), next.cend(), [&](const Entry &e) {
        return (e.fadeInAt == now) || (e.fadeOutAt == now);
    });
    m_built = true;
    apply(std::move(next));
    if (startsFade)
        emit fadeStarted();
}

void TodoListModel::apply(QList<Entry> next)
{
    if (m_entries.isEmpty()) {
        // Every row is new: one insertion of all of them, the list taken as it is.
        if (!next.isEmpty()) {
            beginInsertRows(QModelIndex(), 0, int(next.size()) - 1);
            m_entries = std::move(next);
            endInsertRows();
        }
        return;
    }
    QSet<QString> nextKeys;
    nextKeys.reserve(next.size());
    for (const Entry &e : next)
        nextKeys.insert(e.key);

    // 1. Rows that are gone, in runs from the end.
    for (int i = int(m_entries.size()) - 1; i >= 0;) {
        if (nextKeys.contains(m_entries.at(i).key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextKeys.contains(m_entries.at(first - 1).key))
            --first;
        beginRemoveRows(QModelIndex(), first, i);
        m_entries.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    QSet<QString> present;
    present.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        present.insert(e.key);

    // 2. Walk the new order: keep, move up, or insert runs of new rows.
    int changedFirst = -1;
    int changedLast = -1;
    auto flushChanged = [&] {
        if (changedFirst >= 0)
            emit dataChanged(index(changedFirst), index(changedLast));
        changedFirst = changedLast = -1;
    };
    for (int i = 0; i < next.size(); ++i) {
        const QString &key = next.at(i).key;
        if (i < m_entries.size() && m_entries.at(i).key == key) {
            Entry &cur = m_entries[i];
            const bool same = cur.sameItem(next.at(i)) && cur.sameCategory(next.at(i)) &&
                              cur.depth == next.at(i).depth && cur.rootListTitle == next.at(i).rootListTitle &&
                              cur.hasRootList == next.at(i).hasRootList && cur.fadeOutAt == next.at(i).fadeOutAt &&
                              cur.kind == next.at(i).kind;
            cur = std::move(next[i]);
            if (!same) {
                if (changedFirst < 0)
                    changedFirst = i;
                else if (changedLast != i - 1) {
                    flushChanged();
                    changedFirst = i;
                }
                changedLast = i;
            }
            continue;
        }
        flushChanged();
        if (!present.contains(key)) {
            int last = i;
            while (last + 1 < next.size() && !present.contains(next.at(last + 1).key))
                ++last;
            beginInsertRows(QModelIndex(), i, last);
            for (int k = i; k <= last; ++k) {
                present.insert(next.at(k).key);
                m_entries.insert(k, std::move(next[k]));
            }
            endInsertRows();
            i = last;
            continue;
        }
        // Present further down: move it here.
        int from = i + 1;
        while (from < m_entries.size() && m_entries.at(from).key != key)
            ++from;
        if (from >= m_entries.size())
            continue; // cannot happen: present keys are all in m_entries
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
        m_entries.move(from, i);
        endMoveRows();
        m_entries[i] = std::move(next[i]);
        emit dataChanged(index(i), index(i));
    }
    flushChanged();
}
