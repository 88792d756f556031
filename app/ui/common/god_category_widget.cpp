/*
 * Shows the list of a task's top-most ancestor and finds that list. For one task it reads up the
 * parent chain one row at a time. For many tasks it reads in batches. The batched path keeps one
 * walk per item. Each round advances every walk as far as the rows already in hand allow, gathers
 * the parent keys still unknown, and reads them with bound IN lists, repeating until no walk needs
 * more. The list rows are then read in bound batches, and each walk's answer is taken from them.
 * The widget draws the title and fades its end when it does not fit.
 */
#include "god_category_widget.h"

#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "ui/app/app_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QSet>

GodCategoryWidget::GodCategoryWidget(const TodoWithCategory &item, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("GodCategoryWidget"));
    setTextFormat(Qt::PlainText);
    setFont(AppStyle::font(12));
    setMinimumWidth(0);
    // An ignored horizontal policy lets the row shrink the label below its text width; paintEvent
    // then fades the overflow instead of clipping it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const std::optional<Category> category = getGodCategory(DatabaseProvider::current(), item);
    // When no list is found up the chain, the label shows the localized inbox name.
    m_title = category ? category->title : S::of(this).inbox();
    setText(m_title);
}

std::optional<Category> GodCategoryWidget::getGodCategory(DatabaseProvider &database, const TodoWithCategory &item)
{
    TodoWithCategory current = item;
    // The item's own key starts the visited set, so a chain that leads back to the item counts as
    // a loop.
    QSet<QString> visited{item.todo.todoIndexId};
    while (!current.todo.parentIndexId.isEmpty()) {
        const QString parentKey = current.todo.parentIndexId;
        if (visited.contains(parentKey))
            return item.category; // the chain loops
        visited.insert(parentKey);
        const std::optional<TodoWithCategory> parent = database.getTodoWithCategoryFromTodoIndexId(parentKey);
        if (!parent)
            break;
        current = *parent;
    }
    return current.category;
}

namespace {

// Reads in pieces that stay well under SQLite's limit on bound parameters.
constexpr int kKeysPerRead = 500;

// Builds n comma-separated question marks: n = 3 gives ?,?,?.
QString placeholders(qsizetype n)
{
    QString marks;
    marks.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

} // namespace

QHash<QString, std::optional<Category>>
GodCategoryWidget::getGodCategories(DatabaseProvider &database, const QList<const TodoWithCategory *> &items,
                                    ChainNodes known)
{
    // Parent key -> its light row, or nothing when no live task has that key.
    ChainNodes nodes = std::move(known);
    auto &db = database.database();
    const auto readNodes = [&](const QList<QString> &keys) {
        for (qsizetype from = 0; from < keys.size(); from += kKeysPerRead) {
            const QList<QString> part = keys.mid(from, kKeysPerRead);
            QList<db::SqlValue> binds;
            binds.reserve(part.size());
            for (const QString &k : part) {
                binds << k;
                // Each asked key is first marked as having no row. A key the query does not return
                // then stays known as gone and is not asked again.
                nodes.insert(k, std::nullopt);
            }
            const QString sql = QStringLiteral("SELECT todo_index_id, parent_index_id, category_index_id FROM todos"
                                               " WHERE sync_state > -1 AND todo_index_id IN (")
                + placeholders(part.size()) + QStringLiteral(") ORDER BY id;");
            db.readWith<int>(sql, binds, [&](db::Statement &st, const db::ColumnIndex &) {
                while (st.step()) {
                    auto &slot = nodes[st.columnText(0)];
                    if (!slot) // the first row of a key, as a single read would take
                        slot = ChainNode{st.columnText(1),
                                         st.isNull(2) ? std::nullopt : std::optional<QString>(st.columnText(2))};
                }
                return 0;
            });
        }
    };

    // Each walk ends at the key of the list it answers, or at its own list.
    struct Walk {
        const TodoWithCategory *item;
        QSet<QString> visited;
        QString currentKey; // empty: still the item itself
        QString nextKey;
        bool done = false;
        bool ownList = false;
        std::optional<QString> categoryKey;
    };
    QList<Walk> walks;
    walks.reserve(items.size());
    for (const TodoWithCategory *item : items)
        walks.append(Walk{item, {item->todo.todoIndexId}, {}, item->todo.parentIndexId, false, false, std::nullopt});

    for (;;) {
        QList<QString> missing;
        QSet<QString> asked;
        for (Walk &w : walks) {
            // A walk stops at a key not yet read and resumes there in the next round; the steps it
            // already took stay recorded in the walk.
            while (!w.done) {
                if (w.nextKey.isEmpty()) {
                    w.done = true;
                    break;
                }
                if (w.visited.contains(w.nextKey)) {
                    w.done = true;
                    w.ownList = true; // the chain loops
                    break;
                }
                const auto it = nodes.constFind(w.nextKey);
                if (it == nodes.cend()) {
                    // A key needed by several walks is collected only once per round, so it is
                    // bound only once.
                    if (!asked.contains(w.nextKey)) {
                        asked.insert(w.nextKey);
                        missing << w.nextKey;
                    }
                    break;
                }
                if (!*it) { // the parent is gone: the last item reached answers
                    w.done = true;
                    break;
                }
                w.visited.insert(w.nextKey);
                w.currentKey = w.nextKey;
                // The walk moves onto the parent: the parent's list key becomes the candidate
                // answer and its parent the next step.
                w.categoryKey = (*it)->categoryKey;
                w.nextKey = (*it)->parentKey;
            }
        }
        // An empty missing list means every walk is done, because a walk only stops short after
        // adding its key.
        if (missing.isEmpty())
            break;
        // Each round reads one more level of the open chains, and the rows join nodes for the next
        // pass.
        readNodes(missing);
    }

    // The lists of the tasks the walks ended at, the first row of each key.
    QHash<QString, Category> lists;
    QList<QString> listKeys;
    for (const Walk &w : walks)
        if (!w.ownList && !w.currentKey.isEmpty() && w.categoryKey && !listKeys.contains(*w.categoryKey))
            listKeys << *w.categoryKey;
    for (qsizetype from = 0; from < listKeys.size(); from += kKeysPerRead) {
        const QList<QString> part = listKeys.mid(from, kKeysPerRead);
        QList<db::SqlValue> binds;
        for (const QString &k : part)
            binds << k;
        const QList<Category> rows = db.select<Category>(
            QStringLiteral("SELECT * FROM categories WHERE category_index_id IN (") + placeholders(part.size())
                + QStringLiteral(") ORDER BY id;"),
            binds);
        for (const Category &c : rows)
            if (!lists.contains(c.categoryIndexId))
                lists.insert(c.categoryIndexId, c);
    }

    QHash<QString, std::optional<Category>> out;
    for (const Walk &w : walks) {
        // The item's own list stands when its chain loops or no parent row was reached.
        std::optional<Category> answer = w.item->category;
        if (!w.ownList && !w.currentKey.isEmpty()) {
            const auto it = w.categoryKey ? lists.constFind(*w.categoryKey) : lists.cend();
            // A walk that reached an ancestor answers that ancestor's list, or nothing when the
            // list key is NULL or matches no row.
            answer = it == lists.cend() ? std::nullopt : std::optional<Category>(*it);
        }
        out.insert(w.item->todo.todoIndexId, answer);
    }
    return out;
}

void GodCategoryWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect box = contentsRect();
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(AppStyle::theme().secondary);
    const int textWidth = fm.horizontalAdvance(m_title);
    if (textWidth <= box.width()) {
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_title);
        return;
    }
    // Too long: the end fades out.
    QPixmap layer(box.size() * devicePixelRatioF());
    layer.setDevicePixelRatio(devicePixelRatioF());
    layer.fill(Qt::transparent);
    QPainter lp(&layer);
    lp.setFont(font());
    lp.setPen(AppStyle::theme().secondary);
    lp.drawText(QRect(QPoint(0, 0), box.size()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    // The fade covers the last 30% of the box: for a box 200 wide it starts at x = 140 and is
    // fully transparent at 200.
    QLinearGradient fade(box.width() * 0.7, 0, box.width(), 0);
    fade.setColorAt(0, Qt::black);
    fade.setColorAt(1, Qt::transparent);
    lp.fillRect(QRect(QPoint(0, 0), box.size()), fade);
    lp.end();
    p.drawPixmap(box.topLeft(), layer);
}
