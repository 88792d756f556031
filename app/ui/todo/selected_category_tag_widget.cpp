/*
 * Builds a chooser of date modes, lists and tags out of ChooserRow widgets inside a scroll area.
 * Each CategoryItemList watches the lists under one parent through a database stream, keeps one
 * row and one nested CategoryItemList per list key, and reports its list count upward so the
 * parent row shows a fold button only when it has children. SelectedCategoryTagWidget lays out the
 * sections, rebuilds the tab order after every list or tag delivery, and hands taps to the
 * caller's callbacks before closing its dialog route. Folding, editing, adding and deleting write
 * through DatabaseProvider, and the changes come back to the rows through the same streams.
 */
#include "selected_category_tag_widget.h"

#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/common/focus_ring.h"
#include "ui/common/svg_icon.h"
#include "utils/color_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The colour is taken by value, so the caller's colour stays as it was; alpha is a fraction from 0
// to 1, as setAlphaF takes it.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(alpha));
    return c;
}

// Plain text keeps a title from being read as rich text; the object name lets the style sheet
// target section headings.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppStyle::font(16, true));
    l->setObjectName(QStringLiteral("ChooserHeading"));
    return l;
}

// Each nesting level shifts a list row by this much: a list two levels down starts its icon at 8 +
// 32 = 40 px.
constexpr int kIndentStep = 16;

// The fold button of a list row: the arrow, in the primary colour when the row is marked.
class FoldButton : public QAbstractButton {
public:
    // Parented to the row, so it moves and dies with it; it stays hidden until setFold makes it
    // visible.
    explicit FoldButton(ChooserRow *row) : QAbstractButton(row), m_row(row)
    {
        setObjectName(QStringLiteral("ChooserFoldButton"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        hide();
    }

protected:
    // The colour is read from the row on every paint, which is why setLook also repaints the
    // button. The 24 px arrow is centred: in the 32 x 32 rect from foldRect it is drawn at (4, 4).
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const ThemeData &t = AppStyle::theme();
        const QColor c = m_row->isMarked() ? t.primary : withAlpha(t.bodyTextColor, 0.3);
        p.drawPixmap((width() - 24) / 2, (height() - 24) / 2,
                     SvgIcon::material(m_row->foldIcon(), c, 24, devicePixelRatioF()));
        if (hasFocus())
            FocusRing::paint(p, QRectF(rect()), height() / 2.0);
    }
    // Keys that FocusRing::clickOnEnter does not take fall back to the normal button handling.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!FocusRing::clickOnEnter(this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    // Not owned: the row is the button's parent and outlives it.
    ChooserRow *m_row;
};

} // namespace

// ---- one row ----

ChooserRow::ChooserRow(const Look &look, QWidget *parent) : QWidget(parent), m_look(look)
{
    // The fixed 40 px height is what foldRect and the vertical centring in paintEvent are computed
    // against.
    setObjectName(QStringLiteral("ChooserRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(40);
    setAccessibleName(look.title);
    m_foldButton = new FoldButton(this);
    // onFold is looked up at click time, so CategoryItemList::wire may set it after the row is
    // built and set it again on each delivery.
    connect(m_foldButton, &QAbstractButton::clicked, this, [this] {
        if (onFold)
            onFold();
    });
}

// The fold button is repainted as well because its arrow colour follows the marked flag.
void ChooserRow::setLook(const Look &look)
{
    m_look = look;
    setAccessibleName(look.title);
    m_foldButton->update();
    update();
}

// The old number is dropped at once, so a replaced stream never shows the previous count; the row
// shows nothing until the new stream delivers, and an empty delivery counts as 0 through value(0).
void ChooserRow::setCount(db::Stream<qint64> count)
{
    m_count = std::move(count);
    m_countValue.reset();
    if (m_count)
        m_count->listen(this, [this](const QList<qint64> &v) {
            m_countValue = v.value(0);
            update();
        });
    update();
}

// Empty both without a stream and before the first delivery.
QString ChooserRow::countText() const
{
    return m_count && m_countValue ? QString::number(*m_countValue) : QString();
}

// The geometry is set again because the button's place depends on whether a count column is
// reserved.
void ChooserRow::setFold(bool visible, bool expanded)
{
    m_foldVisible = visible;
    m_expanded = expanded;
    const QString name = expanded ? QStringLiteral("收起") : QStringLiteral("展开");
    m_foldButton->setToolTip(name);
    m_foldButton->setAccessibleName(name);
    m_foldButton->setGeometry(foldRect());
    m_foldButton->setVisible(visible);
    m_foldButton->update();
    update();
}

// foldRect is measured from the right edge, so it must follow every width change.
void ChooserRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_foldButton->setGeometry(foldRect());
}

QString ChooserRow::foldIcon() const
{
    return m_expanded ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left");
}

// The button sits left of the 8 px margin and of the 32 px count column when there is a stream.
// Width 300 with a count gives x = 300 - 8 - 32 - 32 = 228 and y = (40 - 32) / 2 = 4; without one,
// x = 260.
QRect ChooserRow::foldRect() const
{
    const int countWidth = m_count ? 32 : 0;
    return QRect(width() - 8 - countWidth - 32, (height() - 32) / 2, 32, 32);
}

// Marked rows use the primary colour; Add rows are drawn more strongly (0.6) than other unmarked
// rows (0.4).
QColor ChooserRow::titleColor() const
{
    const ThemeData &t = AppStyle::theme();
    if (m_look.marked)
        return t.primary;
    return withAlpha(t.bodyTextColor, m_look.kind == Icon::Add ? 0.6 : 0.4);
}

QColor ChooserRow::countColor() const
{
    const ThemeData &t = AppStyle::theme();
    return m_look.marked ? t.primary : withAlpha(t.bodyTextColor, 0.3);
}

// Left to right: indent, a 22 px icon, a 12 px gap, the title; on the right, the 32 px count
// column, then the fold button's area. With indent 16 the icon starts at 24 and the title at 58.
void ChooserRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData &t = AppStyle::theme();
    const qreal dpr = devicePixelRatioF();
    if (hasFocus())
        p.fillRect(rect(), withAlpha(t.primary, 0.08));
    int x = 8 + m_look.indent;
    const int iconSize = 22;
    const int iy = (height() - iconSize) / 2;
    switch (m_look.kind) {
    case Icon::Fixed:
        p.drawPixmap(x, iy, SvgIcon::material(m_look.icon, m_look.marked ? t.primary : withAlpha(t.bodyTextColor, 0.3),
                                              iconSize, dpr));
        break;
    case Icon::List:
        p.drawPixmap(x, iy, SvgIcon::material(m_look.icon, m_look.color, iconSize, dpr));
        break;
    case Icon::Tag:
        p.setPen(Qt::NoPen);
        p.setBrush(m_look.color);
        p.drawEllipse(QRectF(x + 3, iy + 3, iconSize - 6, iconSize - 6));
        break;
    case Icon::Add:
        p.drawPixmap(x, iy, SvgIcon::material(m_look.icon, withAlpha(t.bodyTextColor, 0.6), iconSize, dpr));
        break;
    }
    x += iconSize + 12;
    int right = width() - 8;
    const QString count = countText();
    // The count column is reserved whenever a stream is set, even before a value arrives, matching
    // the width foldRect leaves for it.
    if (m_count) {
        QFont f = AppStyle::font(14);
        f.setFamily(QStringLiteral("BebasNeue"));
        p.setFont(f);
        p.setPen(countColor());
        p.drawText(QRect(right - 32, 0, 32, height()), Qt::AlignVCenter | Qt::AlignRight, count);
        right -= 32;
    }
    // The title stops at the fold button's left edge so the two do not overlap.
    if (m_foldVisible)
        right = foldRect().left(); // the fold button draws the arrow
    QFont f = AppStyle::font(14, m_look.marked);
    p.setFont(f);
    p.setPen(titleColor());
    // The max keeps the width from going negative on very narrow rows; longer titles are cut with
    // an ellipsis.
    const QRect textRect(x, 0, std::max(0, right - x - 4), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_look.title, Qt::ElideRight, textRect.width()));
}

// Acting on release and only inside the row lets a press be cancelled by dragging off it, as with
// a button.
void ChooserRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The fold button takes its own clicks; a click given to the row there folds as well.
    if (m_foldVisible && foldRect().contains(event->position().toPoint())) {
        if (onFold)
            onFold();
        return;
    }
    if (onTap)
        onTap();
}

// Accepting the event keeps it from travelling on to the parent widgets.
void ChooserRow::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click, or the menu key, is the long press.
    event->accept();
    if (onLongPress)
        onLongPress();
}

// Return, Enter and Space all act as a tap; any other key goes to QWidget, so focus navigation
// keeps working.
void ChooserRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (onTap)
            onTap();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// ---- the lists under one parent ----

CategoryItemList::CategoryItemList(SelectedCategoryTagWidget *owner, const std::optional<Category> &parent, int indent,
                                   QWidget *parentWidget)
    : QWidget(parentWidget), m_owner(owner), m_parent(parent), m_indent(indent)
{
    // An empty parent key asks for the top-level lists; each delivery goes to setLists.
    setObjectName(QStringLiteral("CategoryItemList"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_stream = DatabaseProvider::current().categoriesDao().watchAllCategories(parent ? parent->categoryIndexId
                                                                                     : QString());
    m_stream->listen(this, [this](const QList<Category> &lists) { setLists(lists); });
}

// No row is marked in onlySelect mode; otherwise only the list whose key equals the owner's chosen
// list is marked.
ChooserRow::Look CategoryItemList::lookOf(const Category &c) const
{
    const CategorySelectOptions &o = m_owner->options();
    const auto &choose = m_owner->chooseCategory();
    ChooserRow::Look look;
    look.kind = ChooserRow::Icon::List;
    look.icon = QStringLiteral("reorder");
    look.color = ColorUtil::fromCategory(&c);
    look.title = c.title;
    look.marked = !o.onlySelect && choose && choose->categoryIndexId == c.categoryIndexId;
    look.indent = m_indent;
    return look;
}

// The lambdas capture the owner, the category and the parent by value, since the Entry itself is
// copied into a hash afterwards. This runs on every delivery, so taps always carry the latest
// stored category.
void CategoryItemList::wire(Entry &e)
{
    SelectedCategoryTagWidget *owner = m_owner;
    const Category c = e.category;
    const std::optional<Category> parent = m_parent;
    e.row->onTap = [owner, c] { owner->tapCategory(c); };
    if (!m_owner->options().onlySelect)
        e.row->onLongPress = [owner, c, parent] { owner->longPressCategory(c, parent); };
    e.row->onFold = [owner, c] { owner->foldCategory(c); };
}

// Without animation any effect is removed and visibility is set at once. With animation an
// existing opacity effect is reused, so a fade that turns round mid-way starts from the current
// opacity; a new effect starts at 0 for showing and 1 for hiding.
void CategoryItemList::fade(QWidget *w, bool show, bool animate)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect());
    if (!animate) {
        w->setGraphicsEffect(nullptr);
        w->setVisible(show);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(show ? 0.0 : 1.0);
        w->setGraphicsEffect(effect);
    }
    auto *animation = new QPropertyAnimation(effect, "opacity", w);
    animation->setDuration(kFadeMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setStartValue(effect->opacity());
    animation->setEndValue(show ? 1.0 : 0.0);
    // A widget being shown must be visible while it fades in; a widget being hidden is hidden only
    // when its fade ends.
    if (show)
        w->setVisible(true);
    QPointer<QWidget> guard(w);
    // The handler is tied to w and checks the guard before touching it; it removes the effect and
    // sets the final visibility.
    QObject::connect(animation, &QPropertyAnimation::finished, w, [guard, show] {
        if (!guard)
            return;
        guard->setGraphicsEffect(nullptr);
        guard->setVisible(show);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CategoryItemList::setLists(const QList<Category> &lists)
{
    // The first delivery always builds, even when it equals the empty starting list. An unchanged
    // later delivery only sends the count again so the parent's fold button stays right.
    const bool first = !m_delivered;
    m_delivered = true;
    if (!first && lists == m_lists) {
        emit childCount(int(lists.size()));
        return;
    }
    m_lists = lists;
    // Take every row out of the column; rows of lists that stay are put back in the new order.
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;
    QHash<QString, Entry> next;
    const CategorySelectOptions &o = m_owner->options();
    for (const Category &c : lists) {
        if (next.contains(c.categoryIndexId))
            continue; // a key delivered twice shows once
        // take removes the entry, so whatever is left in m_entries after the loop belongs to lists
        // that were not delivered this time.
        Entry e = m_entries.take(c.categoryIndexId);
        // A default Entry from a key not yet seen has null pointers, which is what marks it as
        // new.
        const bool reused = e.row && e.children;
        // Read before e.category is overwritten, so it is the stored state from the previous
        // delivery.
        const bool wasExpanded = reused && e.category.expanded;
        e.category = c;
        if (!reused) {
            e.row = new ChooserRow(lookOf(c), this);
            if (!o.onlySelect)
                e.row->setCount(DatabaseProvider::current().todosDao().watchOpenCountInCategory(c.categoryIndexId));
            // This list's own children, shown while it is unfolded.
            e.children = new CategoryItemList(m_owner, c, m_indent + kIndentStep, this);
            // The first appearance follows the stored state without any fade.
            e.children->setVisible(c.expanded);
            QPointer<ChooserRow> row = e.row;
            QPointer<CategoryItemList> children = e.children;
            // The child list's count drives this row's fold button, shown only when there is at
            // least one child. The connection is made once, so the expanded state comes from the
            // row's property rather than from a captured category that would go stale.
            connect(e.children, &CategoryItemList::childCount, e.row, [row, children](int n) {
                if (row)
                    row->setFold(n > 0, row->property("expanded").toBool());
            });
        } else {
            e.row->setLook(lookOf(c));
            if (wasExpanded != c.expanded)
                fade(e.children, c.expanded, isVisible());
        }
        // Kept up to date for the childCount handler above.
        e.row->setProperty("expanded", c.expanded);
        // Keeps the fold visibility the children last reported and only updates the arrow and its
        // tooltip.
        e.row->setFold(e.row->foldVisible(), c.expanded);
        wire(e);
        // The row is followed by its own children, so nested lists sit directly under their
        // parent.
        m_column->addWidget(e.row);
        m_column->addWidget(e.children);
        next.insert(c.categoryIndexId, e);
    }
    // Lists that went.
    for (Entry &gone : m_entries) {
        if (gone.row)
            gone.row->deleteLater();
        if (gone.children)
            gone.children->deleteLater();
    }
    m_entries = next;
    emit childCount(int(lists.size()));
    // New or reordered rows must be put back into the tab order.
    m_owner->rechain();
}

// ---- the chooser ----

SelectedCategoryTagWidget::SelectedCategoryTagWidget(const std::optional<Category> &chooseCategory,
                                                     CategoryCallback onCategoryTapCallback,
                                                     const CategorySelectOptions &options, QWidget *parent)
    : QScrollArea(parent), m_chooseCategory(chooseCategory), m_onCategory(std::move(onCategoryTapCallback)),
      m_options(options)
{
    // With widgetResizable the body follows the viewport's width, so row widths and foldRect track
    // it.
    setObjectName(QStringLiteral("SelectedCategoryTagWidget"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    DatabaseProvider &database = DatabaseProvider::current();
    // In onlySelect mode nothing is marked and list rows get no counts.
    const bool marks = !options.onlySelect;

    // 1. Date modes.
    if (options.enableDateMode) {
        column->addWidget(heading(QStringLiteral("按时间"), m_body));
        struct Mode {
            const char *title;
            const char *icon;
            int mode;
            int code;
        };
        static const Mode modes[] = {{"全部", "apps", 0, 0}, {"今天", "today", 1, 2}, {"最近七天", "today_sharp", 2, 3}};
        for (const Mode &m : modes) {
            ChooserRow::Look look;
            look.kind = ChooserRow::Icon::Fixed;
            look.icon = QString::fromLatin1(m.icon);
            look.title = QString::fromUtf8(m.title);
            look.marked = database.selectedDateMode() == m.mode;
            auto *row = new ChooserRow(look, m_body);
            row->setCount(database.todosDao().watchOpenCountByDateMode(m.code));
            const int mode = m.mode;
            row->onTap = [this, mode] {
                if (m_options.onDateModeTapCallback)
                    m_options.onDateModeTapCallback(mode);
                close();
            };
            column->addWidget(row);
        }
        column->addSpacing(10);
    }

    // 2. Lists.
    column->addWidget(heading(QStringLiteral("按清单"), m_body));
    {
        ChooserRow::Look look;
        look.kind = ChooserRow::Icon::Fixed;
        look.icon = QStringLiteral("inbox");
        // The inbox is marked only when no date mode (-1), no tag and no list is chosen; it is
        // counted with the empty key, and a tap chooses no list.
        look.title = options.onlySelect ? QStringLiteral("无") : S::of(this).inbox();
        look.marked = marks && options.chooseDateMode == -1 && !options.chooseTag && !chooseCategory;
        auto *inbox = new ChooserRow(look, m_body);
        inbox->setObjectName(QStringLiteral("InboxRow"));
        if (marks)
            inbox->setCount(database.todosDao().watchOpenCountInCategory(QString()));
        inbox->onTap = [this] { tapCategory(std::nullopt); };
        // The inbox has no stored list, so a long press only shows a warning.
        inbox->onLongPress = [this] {
            ToastUtil::showWarning(S::of(this).inbox() + QStringLiteral("不支持修改或删除"));
        };
        column->addWidget(inbox);
    }
    column->addWidget(new CategoryItemList(this, std::nullopt, 0, m_body));
    if (!options.onlySelect) {
        ChooserRow::Look look;
        look.kind = ChooserRow::Icon::Add;
        look.icon = QStringLiteral("add");
        look.title = S::of(this).addCategory();
        auto *add = new ChooserRow(look, m_body);
        add->setObjectName(QStringLiteral("AddCategoryRow"));
        add->onTap = [this] { addCategory(); };
        column->addWidget(add);
    }

    // 3. Tags.
    if (options.enableTag) {
        column->addSpacing(10);
        column->addWidget(heading(QStringLiteral("按标签"), m_body));
        auto *tags = new QWidget(m_body);
        m_tagColumn = new QVBoxLayout(tags);
        m_tagColumn->setContentsMargins(0, 0, 0, 0);
        m_tagColumn->setSpacing(0);
        column->addWidget(tags);
        ChooserRow::Look look;
        look.kind = ChooserRow::Icon::Add;
        look.icon = QStringLiteral("add");
        look.title = QStringLiteral("添加标签");
        auto *add = new ChooserRow(look, m_body);
        add->setObjectName(QStringLiteral("AddTagRow"));
        add->onTap = [this] { addTag(); };
        column->addWidget(add);
        m_tagStream = database.tagsDao().watchAllTags();
        m_tagStream->listen(this, [this](const QList<Tag> &list) { setTags(list); });
    }
    column->addStretch(1);
    setWidget(m_body);
    // The dialog's own background shows through.
    viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    setMinimumHeight(360);
    // Covers the rows built above; each list and tag delivery calls this again.
    rechain();
}

// Chains every row and then its fold button in layout order, so Tab goes row, arrow, next row.
// Hidden fold buttons cannot take focus, so Tab passes over them.
void SelectedCategoryTagWidget::rechain()
{
    // Rows of lists delivered later would otherwise come last.
    QWidget *previous = nullptr;
    for (ChooserRow *row : rows()) {
        for (QWidget *w : {static_cast<QWidget *>(row), static_cast<QWidget *>(row->foldButton())}) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void SelectedCategoryTagWidget::setTags(const QList<Tag> &tags)
{
    // The rows are rebuilt unless the list is unchanged and its rows already exist.
    if (tags == m_tags && m_tagColumn->count() > 0)
        return;
    m_tags = tags;
    // Widgets go through deleteLater, since a tag row may be the one whose tap led here.
    while (QLayoutItem *item = m_tagColumn->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const Tag &tag : tags) {
        ChooserRow::Look look;
        look.kind = ChooserRow::Icon::Tag;
        look.color = ColorUtil::fromTag(&tag);
        look.title = tag.title;
        look.marked = !m_options.onlySelect && m_options.chooseTag && m_options.chooseTag->tagIndexId == tag.tagIndexId;
        auto *row = new ChooserRow(look, m_tagColumn->parentWidget());
        row->setCount(DatabaseProvider::current().todosDao().watchOpenCountInTag(tag.tagIndexId));
        row->onTap = [this, tag] { tapTag(tag); };
        row->onLongPress = [this, tag] { longPressTag(tag); };
        m_tagColumn->addWidget(row);
    }
    rechain();
}

// Items with no widget (spacing, stretch) and widgets carrying a true "deleting" property are
// skipped. Any other widget that is not a row is searched through its layout, which takes in
// nested and folded lists; headings have no layout and end there.
QList<ChooserRow *> SelectedCategoryTagWidget::rows() const
{
    // Top to bottom, nested lists included.
    QList<ChooserRow *> out;
    std::function<void(QWidget *)> walk = [&](QWidget *w) {
        QLayout *layout = w->layout();
        if (!layout)
            return;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *child = layout->itemAt(i)->widget();
            if (!child || child->property("deleting").toBool())
                continue;
            if (auto *row = qobject_cast<ChooserRow *>(child))
                out << row;
            else
                walk(child);
        }
    };
    walk(m_body);
    return out;
}

// Rows are searched top to bottom, so of two rows with the same title the upper one is returned.
ChooserRow *SelectedCategoryTagWidget::row(const QString &title) const
{
    for (ChooserRow *r : rows())
        if (r->title() == title)
            return r;
    return nullptr;
}

// Does nothing when the chooser is not inside a DialogRoute.
void SelectedCategoryTagWidget::close()
{
    if (auto *route = DialogRoute::of(this))
        route->close();
}

void SelectedCategoryTagWidget::tapCategory(const std::optional<Category> &category)
{
    // Call back first, then close.
    if (m_onCategory)
        m_onCategory(category);
    close();
}

void SelectedCategoryTagWidget::tapTag(const Tag &tag)
{
    if (m_options.onTagTapCallback)
        m_options.onTagTapCallback(tag);
    close();
}

void SelectedCategoryTagWidget::foldCategory(const Category &category)
{
    // The fold state lives in the stored list (and is synced): flip what is stored.
    auto &database = DatabaseProvider::current();
    // Only the first returned row whose syncState is not -1 is flipped and saved. The rows change
    // when the list stream delivers the new state, which makes setLists fade the children.
    for (Category stored : database.categoriesDao().getAllCategoriesWithIndexId(category.categoryIndexId)) {
        if (stored.syncState == -1)
            continue;
        stored.expanded = !stored.expanded;
        database.updateCategory(stored);
        return;
    }
}

void SelectedCategoryTagWidget::longPressCategory(const Category &category, const std::optional<Category> &parent)
{
    if (m_options.onlySelect)
        return;
    // The dialog may outlive the chooser, so the callbacks check the pointer first. Its OK button
    // opens editing and its Cancel button opens deletion.
    QPointer<SelectedCategoryTagWidget> self(this);
    SimpleDialogOptions o;
    o.textOK = QStringLiteral("修改");
    o.textCancel = QStringLiteral("删除");
    o.onOKCallback = [self, category, parent] {
        if (self)
            self->editCategory(category, parent);
    };
    o.onCancelCallback = [self, category] {
        if (self)
            self->deleteCategory(category);
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("选择您要进行的操作。"), QStringLiteral("提示"), o);
}

// Tells whether list may be put under candidate; no candidate means the top level, which is always
// allowed.
bool SelectedCategoryTagWidget::canBeParent(const std::optional<Category> &candidate, const Category &list)
{
    if (!candidate)
        return true;
    // Walk up from the candidate through the stored alive lists, as the list reads place
    // them: the chain may loop, and a loop's list with the smallest key stands at the top.
    if (candidate->categoryIndexId == list.categoryIndexId)
        return false;
    auto &dao = DatabaseProvider::current().categoriesDao();
    QStringList chain;
    QString key = candidate->categoryIndexId;
    // The walk ends at the top (empty key), at a repeated key (a loop) or at a key with no alive
    // row.
    while (!key.isEmpty() && !chain.contains(key)) {
        QString up;
        bool alive = false;
        // Among the rows of one key, the parent of the last alive row is the one used.
        for (const Category &c : dao.getAllCategoriesWithIndexId(key))
            if (c.syncState > -1) {
                up = c.parentIndexId;
                alive = true;
            }
        if (!alive)
            break;
        chain << key;
        key = up;
    }
    // A walk c → a → b → a gives chain [c, a, b] and stops at a; the loop is [a, b], its smallest
    // key is a, so the chain is cut to [c, a] and b does not count as above c.
    if (!key.isEmpty() && chain.contains(key)) {
        const qsizetype loopStart = chain.indexOf(key);
        const QString top = *std::min_element(chain.begin() + loopStart, chain.end());
        chain.resize(chain.indexOf(top) + 1);
    }
    return !chain.contains(list.categoryIndexId);
}

void SelectedCategoryTagWidget::editCategory(const Category &category, const std::optional<Category> &parent)
{
    EditCategoryOptions o;
    o.color = category.color;
    o.initText = category.title;
    o.thisCategory = category;
    o.parentCategory = parent;
    // The dialog starts with the list's title, colour, own record and current parent.
    DialogUtil::showEditCategoryDialog(
        this, QStringLiteral("请输入新的清单名称"), {},
        [category](const QString &name, const std::optional<Category> &newParent, const QString &color) {
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            // Checked again against what is stored now: the tree may have changed meanwhile.
            if (!canBeParent(newParent, category)) {
                ToastUtil::showError(selfParentText());
                return;
            }
            auto &database = DatabaseProvider::current();
            // Only the first stored row for the key is changed, with no syncState check, and the
            // callback then returns.
            for (Category stored : database.categoriesDao().getAllCategoriesWithIndexId(category.categoryIndexId)) {
                stored.title = name;
                stored.color = color;
                stored.parentIndexId = newParent ? newParent->categoryIndexId : QString();
                database.updateCategory(stored);
                return;
            }
            database.updateCategory(category); // gone: the facade shows its message
        },
        QStringLiteral("修改名称"), o);
}

void SelectedCategoryTagWidget::addCategory()
{
    // The new list goes under the parent picked in the dialog, or to the top level when none is
    // picked.
    DialogUtil::showEditCategoryDialog(
        this, QStringLiteral("请输入清单名称"), {},
        [](const QString &name, const std::optional<Category> &parent, const QString &color) {
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            DatabaseProvider::current().insertCategory(name, color, QString(),
                                                       parent ? parent->categoryIndexId : QString());
        },
        QStringLiteral("添加清单"));
}

void SelectedCategoryTagWidget::deleteCategory(const Category &category)
{
    SimpleDialogOptions o;
    o.destructive = true;
    // The check for sublists runs when OK is pressed, against the rows stored at that moment.
    o.onOKCallback = [category] {
        auto &database = DatabaseProvider::current();
        if (!database.categoriesDao().getAllCategoriesWithParentIndexId(category.categoryIndexId).isEmpty()) {
            ToastUtil::showError(QStringLiteral("该清单包含其它子清单，请先删除其子清单"));
            return;
        }
        // Refused (the facade has told the user): the list stays, and so do the choices of it.
        if (!database.deleteCategory(category))
            return;
        // After a deletion goes through, the database's chosen list is cleared if it was this one.
        if (database.selectedCategory && database.selectedCategory->categoryIndexId == category.categoryIndexId)
            database.setSelectedCategory(std::nullopt);
        // The draft of the next task must not keep a list that is gone.
        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        if (draft.category && draft.category->categoryIndexId == category.categoryIndexId)
            draft.setSelectedCategory(std::nullopt);
    };
    DialogUtil::showSimpleDialog(this,
                                 QStringLiteral("该操作将会删除该分类下所有的事件，确定要删除【") + category.title
                                     + QStringLiteral("】吗？"),
                                 QStringLiteral("删除清单分类"), o);
}

void SelectedCategoryTagWidget::longPressTag(const Tag &tag)
{
    QPointer<SelectedCategoryTagWidget> self(this);
    SimpleDialogOptions o;
    o.textOK = QStringLiteral("修改");
    o.textCancel = QStringLiteral("删除");
    o.onOKCallback = [self, tag] {
        if (self)
            self->editTag(tag);
    };
    o.onCancelCallback = [self, tag] {
        if (self)
            self->deleteTag(tag);
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("选择您要进行的操作。"), QStringLiteral("提示"), o);
}

void SelectedCategoryTagWidget::editTag(const Tag &tag)
{
    // The dialog opens with the tag's current colour and title; a change is saved on a copy with
    // the new title and colour.
    DialogUtil::showEditTagDialog(
        this, QStringLiteral("请输入新的标签名称"), {},
        [tag](const QString &name, const QString &color) {
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            Tag changed = tag;
            changed.title = name;
            changed.color = color;
            DatabaseProvider::current().updateTag(changed);
        },
        QStringLiteral("修改名称"), tag.color, tag.title);
}

void SelectedCategoryTagWidget::deleteTag(const Tag &tag)
{
    SimpleDialogOptions o;
    o.destructive = true;
    // After a deletion goes through, the database's chosen tag is cleared if it was this one.
    o.onOKCallback = [tag] {
        auto &database = DatabaseProvider::current();
        if (!database.deleteTag(tag))
            return; // refused: the tag stays chosen where it was
        if (database.selectedTag && database.selectedTag->tagIndexId == tag.tagIndexId)
            database.setSelectedTag(std::nullopt);
    };
    DialogUtil::showSimpleDialog(this,
                                 QStringLiteral("该操作将会删除该标签，确定要删除【") + tag.title
                                     + QStringLiteral("】吗？"),
                                 QStringLiteral("删除标签"), o);
}

void SelectedCategoryTagWidget::addTag()
{
    // An empty name is refused with a toast; otherwise the tag is inserted and the tag stream
    // rebuilds the rows.
    DialogUtil::showEditTagDialog(
        this, QStringLiteral("请输入标签名称"), {},
        [](const QString &name, const QString &color) {
            if (name.isEmpty()) {
                ToastUtil::showError(QStringLiteral("输入不能为空"));
                return;
            }
            DatabaseProvider::current().insertTag(name, color);
        },
        QStringLiteral("添加标签"));
}
