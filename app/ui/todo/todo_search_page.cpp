#include "todo_search_page.h"

#include "todo_list_view.h"

#include "provider/database_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/empty_widget.h"
#include "ui/common/svg_icon.h"
#include "utils/color_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/string_util.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Draws a 40×40 pixmap at device pixel ratio 2, so it shows as 20×20 logical pixels to match the
// suggestions' icon size; the 8-pixel margins centre the 24-pixel circle (8 + 24 + 8 = 40).
QIcon dotIcon(const QColor &color)
{
    QPixmap dot(40, 40);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(8, 8, 24, 24));
    p.end();
    dot.setDevicePixelRatio(2);
    return QIcon(dot);
}

// Takes the theme's onSurface colour at 60% opacity, falling back to black when the theme leaves
// it invalid.
QColor dimText()
{
    QColor c = AppStyle::theme().onSurface.isValid() ? AppStyle::theme().onSurface : QColor(Qt::black);
    c.setAlphaF(0.6);
    return c;
}

} // namespace

// ---- history ----

namespace {
// An entry's row runs left pad, icon, gap, text, right pad, so the text starts at 8 + 20 + 8 = 36
// pixels.
constexpr int kEntryPadLeft = 8;
constexpr int kEntryIcon = 20;
constexpr int kEntryGap = 8;
constexpr int kEntryPadRight = 8;
} // namespace

// The full text stays in m_text for eliding and the tooltip; the button text goes through
// StringUtil::buttonText while the accessible name keeps it raw. The entry expands sideways and
// keeps a fixed height.
SearchRecordEntry::SearchRecordEntry(const QString &text, const QIcon &icon, QWidget *parent)
    : QAbstractButton(parent), m_text(text)
{
    setObjectName(QStringLiteral("SearchRecordEntry"));
    setText(StringUtil::buttonText(text));
    setAccessibleName(text);
    setIcon(icon);
    setIconSize(QSize(kEntryIcon, kEntryIcon));
    setFont(AppStyle::font(14));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Gives a width of 8 + 20 + 8 + 120 + 8 = 164 and a height of 40, or the font height plus 12 when
// that is larger.
QSize SearchRecordEntry::sizeHint() const
{
    // A short preferred width: the row takes what its column gives, whatever the text.
    return {kEntryPadLeft + kEntryIcon + kEntryGap + 120 + kEntryPadRight, std::max(40, fontMetrics().height() + 12)};
}

// Leaves room for just the ellipsis, so the column can shrink an entry down to "…" rather than
// widen for a long text.
QSize SearchRecordEntry::minimumSizeHint() const
{
    return {kEntryPadLeft + kEntryIcon + kEntryGap + fontMetrics().horizontalAdvance(QStringLiteral("…")) + kEntryPadRight,
            sizeHint().height()};
}

// Spans from x = 36 to the right pad; an entry narrower than 44 pixels gets a zero-width rect
// instead of a negative one.
QRect SearchRecordEntry::textRect() const
{
    const int left = kEntryPadLeft + kEntryIcon + kEntryGap;
    return QRect(left, 0, std::max(0, width() - left - kEntryPadRight), height());
}

// Elided afresh for the current width on each call; event() compares it with m_text to tell
// whether the entry was cut.
QString SearchRecordEntry::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, textRect().width());
}

// Hover or press fills the entry with the text colour at 4% opacity, and focus at 8%; the icon is
// centred vertically.
void SearchRecordEntry::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (underMouse() || isDown() || hasFocus()) {
        QColor hover = AppStyle::theme().textColor;
        hover.setAlphaF(hasFocus() ? 0.08f : 0.04f);
        p.fillRect(rect(), hover);
    }
    const QRect iconRect(kEntryPadLeft, (height() - kEntryIcon) / 2, kEntryIcon, kEntryIcon);
    icon().paint(&p, iconRect);
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

bool SearchRecordEntry::event(QEvent *event)
{
    // A cut entry shows itself whole on hover.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (shownText() != m_text)
            QToolTip::showText(help->globalPos(), StringUtil::plainToolTip(m_text), this);
        else
            QToolTip::hideText();
        // Every tooltip event is taken here, so the base handling never shows a tooltip of its
        // own.
        return true;
    }
    return QAbstractButton::event(event);
}

// Repaints on entering and leaving, since paintEvent's hover fill depends on underMouse().
void SearchRecordEntry::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void SearchRecordEntry::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

SearchRecord::SearchRecord(std::function<void(const QString &)> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("SearchRecord"));
    m_oldSearchTexts = parse(SpUtil::getData<QString>(SpKeys::searchText, QString()));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(0);
    rebuild();
}

// Each stored entry ends with a comma, so the last split piece is the empty tail and is dropped:
// "a,b," gives ["a","b",""] and then ["a","b"]; an empty string gives [""] and then no entries.
QStringList SearchRecord::parse(const QString &stored)
{
    QStringList pieces = stored.split(QLatin1Char(','));
    pieces.removeLast();
    return pieces;
}

// Puts the text first and removes its older copy, then trims the oldest entries past MaxEntries.
// Example: stored "b,a," and text "a" give [b,a], then [a,b], then "a,b,". Empty text, or text
// holding a comma that would split it, leaves the stored string unchanged.
QString SearchRecord::record(const QString &stored, const QString &text)
{
    QStringList entries = parse(stored);
    if (text.isEmpty() || text.contains(QLatin1Char(',')))
        return stored;
    entries.removeAll(text);
    entries.prepend(text);
    while (entries.size() > MaxEntries)
        entries.removeLast();
    QString out;
    for (const QString &e : std::as_const(entries))
        out += e + QLatin1Char(',');
    return out;
}

// Deletes every widget in the column before refilling it; with no history only a stretch remains,
// with no entries and no clear button.
void SearchRecord::rebuild()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_entries.clear();
    m_clear = nullptr;
    if (m_oldSearchTexts.isEmpty()) {
        m_column->addStretch(1);
        return;
    }
    const QIcon clock = SvgIcon::materialIcon(QStringLiteral("access_time"), dimText(), 20);
    for (const QString &text : std::as_const(m_oldSearchTexts)) {
        auto *row = new SearchRecordEntry(text, clock, this);
        connect(row, &QAbstractButton::clicked, this, [this, text] {
            if (m_onTap)
                m_onTap(text);
        });
        m_column->addWidget(row);
        m_entries << row;
    }
    auto *clear = new QPushButton(QStringLiteral("清空历史记录"), this);
    clear->setObjectName(QStringLiteral("ClearSearchRecord"));
    clear->setFlat(true);
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QPushButton::clicked, this, [this] {
        m_oldSearchTexts.clear();
        // The rebuild waits one turn of the event loop because this handler runs inside the clear
        // button that rebuild deletes.
        QTimer::singleShot(0, this, [this] { rebuild(); });
        (void)SpUtil::saveData(SpKeys::searchText, QString());
    });
    m_column->addWidget(clear, 0, Qt::AlignHCenter);
    m_clear = clear;
    m_column->addStretch(1);
}

// ---- suggestions ----

SearchSuggestionsWidget::SearchSuggestionsWidget(std::function<void(const QString &)> onSearch, QWidget *parent)
    : QListWidget(parent), m_onSearch(std::move(onSearch))
{
    // The list's row order matters: fill() puts the search row at 0 and the tags after it, and
    // activate() relies on that offset.
    setObjectName(QStringLiteral("SearchSuggestionsWidget"));
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(20, 20));
    setFont(AppStyle::font(14));
    setUniformItemSizes(false);
    setWordWrap(true);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { activate(row(item)); });
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { activate(row(item)); });
}

// An unchanged text with a live stream is skipped; an empty text never gets a stream, so it always
// refills. Otherwise the previous text's stream and tags are dropped, and fill() runs at once so
// the search row shows before the first tag delivery.
void SearchSuggestionsWidget::setText(const QString &text)
{
    if (text == m_text && m_stream)
        return;
    m_text = text;
    m_tags.clear();
    m_stream.reset();
    if (!text.isEmpty()) {
        m_stream = DatabaseProvider::current().watchTagsInSearchText(text);
        m_stream->listen(this, [this](const QList<Tag> &tags) {
            m_tags = tags;
            fill();
        });
    }
    fill();
}

// Row 0 is always "搜索" plus the quoted text, and rows 1 to n are the delivered tags in their
// order, each with a dot in the tag's colour.
void SearchSuggestionsWidget::fill()
{
    clear();
    auto *first = new QListWidgetItem(SvgIcon::materialIcon(QStringLiteral("search"), dimText(), 20),
                                      QStringLiteral("搜索\"") + m_text + QStringLiteral("\""), this);
    first->setSizeHint(QSize(0, 44));
    for (const Tag &tag : std::as_const(m_tags)) {
        auto *item = new QListWidgetItem(dotIcon(ColorUtil::fromTag(&tag)), tag.title, this);
        item->setSizeHint(QSize(0, 44));
    }
}

// Row 0 runs the search; rows 1..n select tag row − 1; any other row, such as −1, is ignored.
void SearchSuggestionsWidget::activate(int row)
{
    if (row == 0) {
        if (m_onSearch)
            m_onSearch(m_text);
        return;
    }
    if (row < 1 || row > m_tags.size())
        return;
    // The task list shows the tag's tasks; as a tab the search stays where it is.
    DatabaseProvider::current().setSelectedTag(m_tags.at(row - 1));
}

// ---- results ----

SearchResult::SearchResult(QWidget *parent) : QWidget(parent)
{
    // The stack holds the empty widget at index 0 and the found page (count and list) at index 1;
    // onDelivery switches by index 1.
    setObjectName(QStringLiteral("SearchResult"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_empty = new EmptyWidget(QStringLiteral("未搜索到相关待办事件"), false, m_stack);
    m_stack->addWidget(m_empty);

    auto *found = new QWidget(m_stack);
    auto *foundColumn = new QVBoxLayout(found);
    foundColumn->setContentsMargins(0, 0, 0, 0);
    foundColumn->setSpacing(4);
    m_count = new QLabel(found);
    m_count->setObjectName(QStringLiteral("SearchCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(AppStyle::font(12));
    m_count->setContentsMargins(16, 8, 16, 0);
    foundColumn->addWidget(m_count);
    m_list = new TodoListView(TodoListModel::RowStyle::DateMode, found);
    m_list->setObjectName(QStringLiteral("SearchResultList"));
    m_list->todoModel()->setSubRowFlag(true);
    m_list->todoModel()->setBaseIndent(0);
    foundColumn->addWidget(m_list, 1);
    m_stack->addWidget(found);
    m_stack->setCurrentWidget(m_empty);
}

bool SearchResult::showsEmpty() const
{
    return m_stack->currentWidget() == m_empty;
}

// Skipped when the text is unchanged and either a stream already watches it or it is empty.
// Otherwise the list and count are cleared and the empty face shows until the first delivery.
void SearchResult::setSearchText(const QString &text)
{
    if (text == m_searchText && (m_stream || text.isEmpty()))
        return;
    m_searchText = text;
    m_stream.reset();
    m_list->todoModel()->setTodos({});
    m_count->setText(QStringLiteral("共找到0条任务"));
    m_stack->setCurrentWidget(m_empty);
    if (text.isEmpty())
        return;
    m_stream = DatabaseProvider::current().watchTodosInSearchText(text);
    m_stream->listen(this, [this](const QList<TodoWithCategory> &items) { onDelivery(items); });
}

QList<TodoWithCategory> SearchResult::filter(const QList<TodoWithCategory> &items, const QString &text,
                                              const AncestorReader &read)
{
    // One read per ancestor for the whole delivery: siblings share their parents' reads.
    QHash<QString, std::optional<Ancestor>> seen;
    const auto ancestor = [&](const QString &key) -> const std::optional<Ancestor> & {
        auto it = seen.find(key);
        if (it == seen.end())
            it = seen.insert(key, read(key));
        return *it;
    };
    // An item is dropped when any ancestor up its chain has the text in its title or content, so a
    // match nested inside a matching ancestor leaves only the outer one. Example: C under B under
    // A with A matching drops B and C. The walk stops, keeping the item, at a key the reader
    // doesn't find.
    std::vector<bool> kept(size_t(items.size()), true);
    qsizetype dropped = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TodoWithCategory &item = items.at(i);
        if (item.todo.parentIndexId.isEmpty())
            continue;
        bool keep = true;
        // The item's own key starts the visited set, so a parent chain that loops back to it, or
        // to any key already seen, ends the walk.
        QSet<QString> visited{item.todo.todoIndexId};
        QString next = item.todo.parentIndexId;
        while (!next.isEmpty() && !visited.contains(next)) {
            visited.insert(next);
            const std::optional<Ancestor> &a = ancestor(next);
            if (!a)
                break;
            if (a->title.contains(text) || a->content.contains(text)) {
                keep = false;
                break;
            }
            next = a->parentIndexId;
        }
        if (!keep) {
            kept[size_t(i)] = false;
            ++dropped;
        }
    }
    // When nothing is dropped the input list itself comes back, so no new list is built.
    if (dropped == 0)
        return items; // shared, not copied
    QList<TodoWithCategory> out;
    out.reserve(items.size() - dropped);
    for (qsizetype i = 0; i < items.size(); ++i)
        if (kept[size_t(i)])
            out << items.at(i);
    return out;
}

void SearchResult::onDelivery(const QList<TodoWithCategory> &items)
{
    // An empty delivery shows the empty face and resets the read count without touching the
    // database.
    if (items.isEmpty()) {
        m_list->todoModel()->setTodos({});
        m_stack->setCurrentWidget(m_empty);
        m_lastReads = 0;
        emit delivered();
        return;
    }
    auto &database = DatabaseProvider::current().database();
    // The ancestors come in one read per level (a bound IN list, in pieces under SQLite's
    // parameter limit); the filter then looks each one up once. A delivered task is the
    // live row of its (unique) key already, so it is never read again as an ancestor. The
    // same light rows serve the rows' walk up to their top-most ancestor's list.
    struct Light {
        Ancestor ancestor;
        std::optional<QString> categoryKey; // none: NULL
    };
    // nullopt stands both for a key queued but not read yet and for a key no live task has; both
    // keep the key from being queued again.
    QHash<QString, std::optional<Light>> fetched; // none: no live task has that key
    fetched.reserve(items.size() * 2);
    // Delivered tasks seed the map with their own parent, title, content and list key, so they are
    // never read as ancestors.
    for (const TodoWithCategory &item : items) {
        const Todo &t = item.todo;
        if (!t.todoIndexId.isEmpty())
            fetched.insert(t.todoIndexId, Light{Ancestor{t.parentIndexId, t.title, t.content}, t.categoryIndexId});
    }
    // The first level holds the parents of delivered tasks that were not delivered themselves; the
    // nullopt insert queues each key once.
    QList<QString> level;
    for (const TodoWithCategory &item : items)
        if (!item.todo.parentIndexId.isEmpty() && !fetched.contains(item.todo.parentIndexId)) {
            fetched.insert(item.todo.parentIndexId, std::nullopt);
            level << item.todo.parentIndexId;
        }
    // 500 keys per statement keep the bound parameters under SQLite's limit: 1,200 keys go out as
    // reads of 500, 500 and 200.
    constexpr qsizetype keysPerRead = 500;
    bool readFailed = false;
    while (!level.isEmpty()) {
        QList<QString> nextLevel;
        for (qsizetype from = 0; from < level.size(); from += keysPerRead) {
            const QList<QString> part = level.mid(from, keysPerRead);
            QList<db::SqlValue> binds;
            QString marks;
            for (const QString &k : part) {
                binds << k;
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
            }
            const QString sql = QStringLiteral("SELECT todo_index_id, parent_index_id, title, content,"
                                               " category_index_id FROM todos"
                                               " WHERE sync_state > -1 AND todo_index_id IN (")
                + marks + QStringLiteral(") ORDER BY id;");
            try {
                database.readWith<int>(sql, binds, [&](db::Statement &st, const db::ColumnIndex &) {
                    while (st.step()) {
                        auto &slot = fetched[st.columnText(0)];
                        // ORDER BY id makes the first row of a duplicated key the one with the
                        // lowest id, and later rows of that key are skipped.
                        if (slot) // the first row of a key, as a single read would take
                            continue;
                        slot = Light{Ancestor{st.columnText(1), st.columnText(2), st.columnText(3)},
                                     st.isNull(4) ? std::nullopt : std::optional<QString>(st.columnText(4))};
                        const QString &parent = slot->ancestor.parentIndexId;
                        // A new ancestor's parent joins the next level, so each round climbs one
                        // level; the loop ends once a round finds no key that isn't in the map,
                        // which also ends chains that loop.
                        if (!parent.isEmpty() && !fetched.contains(parent)) {
                            fetched.insert(parent, std::nullopt);
                            nextLevel << parent;
                        }
                    }
                    return 0;
                });
            } catch (const std::exception &) {
                // Not found, as a failed single read would answer.
                readFailed = true;
            }
        }
        level = std::move(nextLevel);
    }
    int reads = 0;
    // Answers only from the map, never from the database, and counts each lookup for m_lastReads.
    const AncestorReader read = [&](const QString &key) -> std::optional<Ancestor> {
        ++reads;
        const auto it = fetched.constFind(key);
        if (it == fetched.cend() || !*it)
            return std::nullopt;
        return (*it)->ancestor;
    };
    const QList<TodoWithCategory> kept = filter(items, m_searchText, read);
    m_lastReads = reads;
    m_count->setText(QStringLiteral("共找到%1条任务").arg(kept.size()));
    // After a failed read the rows' walk reads for itself.
    GodCategoryWidget::ChainNodes chain;
    // Each read key maps to its parent and list key, or to nullopt when no live task has it; after
    // any failed read the chain stays empty.
    chain.reserve(readFailed ? 0 : fetched.size());
    for (auto it = fetched.cbegin(); it != fetched.cend() && !readFailed; ++it)
        chain.insert(it.key(), *it ? std::optional<GodCategoryWidget::ChainNode>(GodCategoryWidget::ChainNode{
                                         (*it)->ancestor.parentIndexId, (*it)->categoryKey})
                                   : std::nullopt);
    m_list->todoModel()->setTodos(kept, std::move(chain));
    m_stack->setCurrentIndex(1);
    emit delivered();
}

// ---- the page ----

TodoSearchPage::TodoSearchPage(bool autofocus, QWidget *parent) : QWidget(parent), m_autofocus(autofocus)
{
    // The page is a title bar over the stack of faces; the faces' order in the stack doesn't
    // matter, since face() and rebuild() go by widget.
    setObjectName(QStringLiteral("TodoSearchPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar: the field and its cross.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("SearchTitleBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    m_field = new QLineEdit(bar);
    m_field->setObjectName(QStringLiteral("SearchField"));
    m_field->setPlaceholderText(hintText());
    m_field->setFrame(false);
    m_field->setFont(AppStyle::font(16));
    barRow->addWidget(m_field, 1);
    m_close = new QToolButton(bar);
    m_close->setObjectName(QStringLiteral("SearchClear"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("清空"));
    m_close->setAccessibleName(QStringLiteral("清空"));
    m_close->setIconSize(QSize(20, 20));
    m_close->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(m_close);
    column->addWidget(bar);

    m_faces = new QStackedWidget(this);
    m_historyHolder = new QWidget(m_faces);
    auto *holderColumn = new QVBoxLayout(m_historyHolder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    // A long history scrolls; long entries are cut: neither grows the window.
    m_historyScroll = new QScrollArea(m_historyHolder);
    m_historyScroll->setObjectName(QStringLiteral("SearchRecordScroll"));
    m_historyScroll->setWidgetResizable(true);
    m_historyScroll->setFrameShape(QFrame::NoFrame);
    m_historyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyScroll->viewport()->setAutoFillBackground(false);
    holderColumn->addWidget(m_historyScroll);
    m_faces->addWidget(m_historyHolder);
    m_suggestions = new SearchSuggestionsWidget([this](const QString &t) { search(t); }, m_faces);
    m_faces->addWidget(m_suggestions);
    m_results = new SearchResult(m_faces);
    m_faces->addWidget(m_results);
    column->addWidget(m_faces, 1);

    // Re-tints the cross through AppStyle::follow, so the icon takes the dimmed text colour of the
    // current theme.
    AppStyle::follow(this, [this] {
        m_close->setIcon(SvgIcon::materialIcon(QStringLiteral("close"), dimText(), 20));
    });
    // Clearing the field fires textChanged, which brings the history back.
    connect(m_close, &QToolButton::clicked, m_field, &QLineEdit::clear);
    connect(m_field, &QLineEdit::textChanged, this, &TodoSearchPage::onFieldChanged);
    // Cursor moves also forget the submitted text, so moving the cursor in a submitted search
    // turns the results back into suggestions.
    connect(m_field, &QLineEdit::cursorPositionChanged, this, &TodoSearchPage::onFieldChanged);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { search(m_field->text()); });
    rebuild();
}

// The history holder, or any widget other than the results and suggestions, counts as History.
TodoSearchPage::Face TodoSearchPage::face() const
{
    const QWidget *shown = m_faces->currentWidget();
    if (shown == m_results)
        return Face::Results;
    if (shown == m_suggestions)
        return Face::Suggestions;
    return Face::History;
}

// Any edit forgets the submitted search, so rebuild shows suggestions for changed text and history
// for empty text.
void TodoSearchPage::onFieldChanged()
{
    m_searchText.clear();
    rebuild();
}

// setText comes first because its textChanged runs onFieldChanged, which clears m_searchText;
// setting m_searchText after it lets the closing rebuild find text == m_searchText and show the
// results. The history is written only when record changes it.
void TodoSearchPage::search(const QString &text)
{
    m_field->setText(text);
    m_searchText = text;
    m_field->clearFocus();
    const QString stored = SpUtil::getData<QString>(SpKeys::searchText, QString());
    const QString next = SearchRecord::record(stored, text);
    if (next != stored)
        (void)SpUtil::saveData(SpKeys::searchText, next);
    rebuild();
}

// Picks a face from the field's text and clears the other faces' texts, so only the shown face
// keeps a stream.
void TodoSearchPage::rebuild()
{
    const QString text = m_field->text();
    if (text.isEmpty()) {
        m_results->setSearchText(QString());
        m_suggestions->setText(QString());
        // A fresh record is made when the history comes back from another face or none exists, so
        // searches recorded since then appear; while the history stays shown it is kept.
        if (face() != Face::History || !m_record) {
            // Read afresh each time the history shows again.
            delete m_record;
            m_record = new SearchRecord([this](const QString &t) { search(t); });
            m_historyScroll->setWidget(m_record);
            m_record->setAutoFillBackground(false); // setWidget turned it on
        }
        m_faces->setCurrentWidget(m_historyHolder);
    } else if (text == m_searchText) {
        m_suggestions->setText(QString());
        m_results->setSearchText(m_searchText);
        m_faces->setCurrentWidget(m_results);
    } else {
        m_results->setSearchText(QString());
        m_suggestions->setText(text);
        m_faces->setCurrentWidget(m_suggestions);
    }
}

// Focus is given only on the first show, and one event-loop turn later, after the show has
// finished.
void TodoSearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    if (m_autofocus)
        QTimer::singleShot(0, this, [this] { m_field->setFocus(Qt::OtherFocusReason); });
}
