#include "todo_page.h"

#include "custom_libs/upload_header.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_setting_provider.h"
#include "sync/sync_all.h"
#include "todo_list_view.h"
#include "todo_setting_page.h"
#include "ui/app/app_style.h"
#include "ui/common/empty_widget.h"
#include "ui/common/focus_ring.h"
#include "ui/common/group_title_bar_widget.h"
#include "ui/common/pull_to_refresh.h"
#include "ui/common/svg_icon.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/dialog_util/date_time_select_entity.h"
#include "utils/events.h"
#include "utils/first_screen.h"
#include "utils/page_util.h"
#include "utils/startup_probe.h"
#include "utils/string_util.h"
#include "utils/toast_util.h"
#include "utils/text_limit.h"

#include <algorithm>
#include <vector>
#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The title: an icon (list, tag or inbox; only while no date mode is shown), the text cut
// to the window's width less 240, and a drop-down arrow.
class TodoTitleButton : public QAbstractButton {
public:
    explicit TodoTitleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("TodoTitleButton"));
        setCursor(Qt::PointingHandCursor);
        // Tab focus only, so a click opens the chooser without the button taking keyboard focus.
        setFocusPolicy(Qt::TabFocus);
    }
    // updateGeometry is needed because sizeHint depends on the text and the width limit. The clamp
    // keeps a window narrower than 240 from passing a negative width.
    void set(const QString &text, const QString &icon, const QColor &iconColor, int maxTextWidth)
    {
        m_text = text;
        m_icon = icon;
        m_iconColor = iconColor;
        m_maxTextWidth = std::max(0, maxTextWidth);
        setText(StringUtil::buttonText(text)); // the painted text is m_text; this one names the button
        updateGeometry();
        update();
    }
    QString title() const { return m_text; }
    // Both sizeHint and paintEvent measure this cut text, so the hinted width always matches what
    // is painted.
    QString shownText() const
    {
        return QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, m_maxTextWidth);
    }
    QSize sizeHint() const override
    {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(shownText());
        // Width is a 28 px icon slot (only when there is an icon), plus the cut text, plus 28 px
        // for the arrow. For example, an icon and 100 px of text give 156×40. The arrow starts at
        // text+2 and is 24 wide, which fits inside its 28.
        return QSize((m_icon.isEmpty() ? 0 : 28) + textWidth + 28, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fg = AppStyle::theme().primaryTitleColor;
        int x = 0;
        if (!m_icon.isEmpty()) {
            // A tag title uses "circle" (see updateTitle). It is painted as a filled 18 px dot in
            // the tag's colour, not as an SVG icon.
            if (m_icon == QLatin1String("circle")) {
                p.setPen(Qt::NoPen);
                p.setBrush(m_iconColor);
                p.drawEllipse(QRectF(x + 3, height() / 2.0 - 9, 18, 18));
            } else {
                p.drawPixmap(x, (height() - 24) / 2, SvgIcon::material(m_icon, m_iconColor, 24, devicePixelRatioF()));
            }
            x += 28;
        }
        p.setFont(font());
        p.setPen(fg);
        const QString shown = shownText();
        const int w = QFontMetrics(font()).horizontalAdvance(shown);
        // The extra pixel keeps a rounded advance from clipping the last glyph.
        p.drawText(QRect(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        x += w + 2;
        p.drawPixmap(x, (height() - 24) / 2,
                     SvgIcon::material(QStringLiteral("arrow_drop_down"), fg, 24, devicePixelRatioF()));
    }

private:
    QString m_text, m_icon;
    QColor m_iconColor;
    int m_maxTextWidth = 0;
};

namespace {

// A sub-list chip: the list's colour, a list icon and its title in the readable colour.
class SubListChip : public QWidget {
public:
    // m_onTap runs on a left release inside chipRect, or on whatever key FocusRing::tapOnPressKey
    // accepts.
    SubListChip(const Category &category, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_category(category), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("SubListChip"));
        setCursor(Qt::PointingHandCursor);
        setFont(AppStyle::font(13));
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(m_category.title);
    }
    QString title() const { return m_category.title; }
    QRect chipRect() const
    {
        // Chip width is 8 padding + 18 icon + 6 gap + text + 10, capped at the widget's width less
        // 12 on each side. For example, 60 px of text gives 102. In a 100 px wide widget it gives
        // 76, and it never goes below 0.
        const int w = std::min(width() - 24, 8 + 18 + 6 + QFontMetrics(font()).horizontalAdvance(m_category.title) + 10);
        return QRect(12, 4, std::max(0, w), height() - 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor bg = ColorUtil::fromCategory(&m_category);
        const QColor fg = ColorUtil::getFgColor(bg);
        const QRect r = chipRect();
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(r, 4, 4);
        p.drawPixmap(r.left() + 8, r.center().y() - 9, SvgIcon::material(QStringLiteral("list"), fg, 18, devicePixelRatioF()));
        p.setPen(fg);
        // The text runs from just after the icon to 8 px before the chip's end, and is cut to that
        // width.
        const QRect text = r.adjusted(8 + 18 + 6, 0, -8, 0);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(m_category.title, Qt::ElideRight, text.width()));
        // The focus ring is drawn 3 px outside the chip, so it surrounds the chip rather than the
        // whole row.
        if (hasFocus())
            FocusRing::paint(p, QRectF(r).adjusted(-3, -3, 3, 3), 6);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!FocusRing::tapOnPressKey(event, m_onTap))
            QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release in the 12 px margins beside the chip does nothing.
        if (event->button() == Qt::LeftButton && chipRect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    Category m_category;
    std::function<void()> m_onTap;
};

// The fold flag of a group in the task list settings.
bool groupExpanded(int code)
{
    // Codes 1 to 7 map to their saved fold flags. Any other code counts as expanded.
    const auto &s = ThemeWrapper::of<TodoSettingProvider>();
    switch (code) {
    case 1: return s.spSettingOverdueTodoExpand;
    case 2: return s.spSettingTodayTodoExpand;
    case 3: return s.spSettingTomorrowTodoExpand;
    case 4: return s.spSettingNext7DaysTodoExpand;
    case 5: return s.spSettingFarMoreTodoExpand;
    case 6: return s.spSettingNoDateTodoExpand;
    case 7: return s.spSettingFinishTodoExpand;
    default: return true;
    }
}

// A zero year, month or day means the task has no date.
std::optional<QDate> dateOf(qint64 y, qint64 m, qint64 d)
{
    if (y == 0 || m == 0 || d == 0)
        return std::nullopt;
    // The stored parts are cast to int. An impossible date such as month 13 fails isValid below.
    const QDate date{int(y), int(m), int(d)};
    if (!date.isValid())
        return std::nullopt; // a malformed stored date reads as none
    return date;
}

// Heights of the rows that are not tasks. The sizeHint hook set up in ensureView reads them.
constexpr int kHeaderHeight = 40;
constexpr int kChipHeight = 40;
constexpr int kSpacerHeight = 8;
constexpr int kFooterHeight = 88;

} // namespace

// ---- grouping ----

int TodoPage::groupCode(const db::SortedTodoQuery::Outline &t, int dateMode, const QDate &today)
{
    // Modes 1 and 2 are the narrow date modes; a result of 0 means the task is in no group and is
    // not shown. An undated task goes to completed (7), or drops out in a narrow mode. If it is
    // open, it goes to the no-date group (6), unless it is a sub-task, which drops out.
    const bool narrow = dateMode == 1 || dateMode == 2;
    const auto start = dateOf(t.dateYear, t.dateMonth, t.dateDay);
    if (!start) {
        if (t.complete)
            return narrow ? 0 : 7;
        return t.hasParent ? 0 : 6;
    }
    std::optional<QDate> end = start;
    // A period whose second year is 0, or whose second date is invalid, ends on its start date.
    if (t.isPeriod && t.dateYear2 != 0)
        if (const auto e = dateOf(t.dateYear2, t.dateMonth2, t.dateDay2))
            end = e;
    // Civil days: a clock change between today and the date moves nothing.
    const qint64 startDays = today.daysTo(*start);
    // A task whose end is past is overdue (1) while open. A period running through today counts as
    // today. For example, with today March 10, a period from March 8 to March 12 gives endDays 2
    // and startDays -2, so it goes to group 2.
    const qint64 endDays = today.daysTo(*end);
    if (endDays < 0)
        return !t.complete ? 1 : (narrow ? 0 : 7);
    if (startDays <= 0)
        return t.complete ? 7 : 2;
    // Mode 1 drops tomorrow and everything later. Mode 2 keeps up to seven days ahead and drops
    // anything further.
    if (startDays == 1)
        return dateMode == 1 ? 0 : (t.complete ? 7 : 3);
    if (startDays <= 7)
        return dateMode == 1 ? 0 : (t.complete ? 7 : 4);
    return narrow ? 0 : (t.complete ? 7 : 5);
}

// Tasks get code 0 when they are in no group. They are counted, but never appended, so groups[0]
// always stays empty.
TodoPage::Groups TodoPage::groupTodos(const QList<TodoWithCategory> &items, int dateMode, const QDate &today)
{
    Groups groups;
    // The groups point into one shared copy of the list (which shares its items with the
    // read's): no item is copied.
    const auto holder = std::make_shared<const QList<TodoWithCategory>>(items);
    // Each item's group first, then the groups at their full size: a long list's groups
    // are not moved as they grow.
    std::vector<quint8> codes;
    codes.reserve(size_t(holder->size()));
    // Indexed by code 0 to 7. Only codes 1 to 7 are reserved.
    std::array<qsizetype, 8> sizes{};
    for (const TodoWithCategory &item : *holder) {
        const int code = groupCode(db::SortedTodoQuery::Outline::of(item.todo), dateMode, today);
        codes.push_back(quint8(code));
        ++sizes[size_t(code)];
    }
    for (int code = 1; code <= 7; ++code)
        groups[size_t(code)].reserve(sizes[size_t(code)]);
    for (qsizetype i = 0; i < holder->size(); ++i)
        if (const int code = codes[size_t(i)])
            groups[size_t(code)].append(SharedTodo(holder, &holder->at(i)));
    return groups;
}

// Overdue, today, tomorrow and completed headers always show. The seven-day group shows in mode
// -1, 0 or 2, and the later and no-date groups only in mode -1 or 0.
bool TodoPage::groupShown(int code, int dateMode)
{
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 7:
        return true;
    case 4:
        return dateMode == -1 || dateMode == 0 || dateMode == 2;
    case 5:
    case 6:
        return dateMode == -1 || dateMode == 0;
    default:
        return false;
    }
}

QString TodoPage::groupTitle(int code)
{
    static const char *titles[] = {"", "已过期", "今天", "明天", "七天内", "未来", "无日期", "已完成"};
    // Titles are indexed by group code. A code outside 1 to 7 gets an empty title.
    return code >= 1 && code <= 7 ? QString::fromUtf8(titles[code]) : QString();
}

// ---- the page ----

TodoPage::TodoPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TodoPage"));
    // No margins or spacing, so the bar, quick add, divider and list area sit flush. The list area
    // takes every spare pixel through its stretch of 1.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Title bar: the title at the left, the settings button at the right.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("TodoTitleBar"));
    bar->setAutoFillBackground(true);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    m_title = new TodoTitleButton(bar);
    barRow->addWidget(m_title);
    barRow->addStretch(1);
    auto *settings = new QToolButton(bar);
    settings->setObjectName(QStringLiteral("TodoSettingButton"));
    settings->setAutoRaise(true);
    settings->setToolTip(QStringLiteral("清单设置"));
    settings->setAccessibleName(QStringLiteral("清单设置"));
    m_settingButton = settings;
    barRow->addWidget(settings);
    column->addWidget(bar);
    connect(m_title, &QAbstractButton::clicked, this, &TodoPage::openChooser);
    connect(settings, &QAbstractButton::clicked, this, [this] { PageUtil::openPage(this, new TodoSettingPage); });

    // The quick add, then a divider.
    m_quickAdd = new QLineEdit(this);
    m_quickAdd->setObjectName(QStringLiteral("QuickAdd"));
    m_quickAdd->setPlaceholderText(QStringLiteral("添加任务到当前清单，回车即可创建"));
    m_quickAdd->setFrame(false);
    m_quickAdd->setTextMargins(16, 10, 16, 10);
    column->addWidget(m_quickAdd);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(QStringLiteral("QuickAddDivider"));
    column->addWidget(divider);
    // textChanged enforces the title limit. returnPressed creates the task.
    connect(m_quickAdd, &QLineEdit::textChanged, this, &TodoPage::onQuickAddChanged);
    connect(m_quickAdd, &QLineEdit::returnPressed, this, &TodoPage::submitQuickAdd);

    // The list (or the empty state) in the pull-to-refresh area.
    m_pull = new PullToRefresh(this);
    m_pull->setObjectName(QStringLiteral("TodoPull"));
    // The stack starts with only the empty state. ensureView later inserts the list view at index
    // 0, and rebuildRows chooses which one is visible.
    m_stack = new QStackedWidget;
    m_empty = new EmptyWidget(emptyText(), false);
    m_stack->addWidget(m_empty);
    m_pull->setContent(m_stack);
    m_pull->setHeader(new UploadHeader);
    // done() runs right away, so the pull indicator closes at once. Sync progress reaches the page
    // separately, through ShowIndicatorEvent.
    m_pull->setOnRefresh([](std::function<void()> done) {
        // Queues the pulls and the focus-record upload and returns at once.
        SyncAll::doAllWork(false);
        done();
    });
    column->addWidget(m_pull, 1);

    AppStyle::follow(this, [this, bar, settings, divider] {
        const ThemeData &t = AppStyle::theme();
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Window, t.primary);
        bar->setPalette(pal);
        m_title->setFont(AppStyle::font(18, true));
        settings->setIcon(SvgIcon::materialIcon(QStringLiteral("settings_outlined"), t.primaryIconColor, 24));
        settings->setIconSize(QSize(24, 24));
        m_quickAdd->setFont(AppStyle::font(14));
        QPalette dp = divider->palette();
        dp.setColor(QPalette::WindowText, t.divider);
        divider->setPalette(dp);
        // The title font changes its measured width, so the title is laid out again with each
        // theme.
        updateTitle();
    });

    // The subscription is cancelled in the destructor, so no event reaches a destroyed page.
    m_indicatorSub = eventBus().on<ShowIndicatorEvent>(this, [this](const ShowIndicatorEvent &e) {
        setSyncRunning(e.running);
    });

    auto &database = DatabaseProvider::current();
    // A change to the database or to the task settings runs watch, which either starts new reads
    // or only rebuilds the rows.
    connect(&database, &ChangeNotifier::changed, this, &TodoPage::watch);
    connect(&ThemeWrapper::of<TodoSettingProvider>(), &ChangeNotifier::changed, this, &TodoPage::watch);

    // Single-shot: on timeout, the rows are built for the new day and then the timer is armed for
    // the next midnight.
    m_midnight.setSingleShot(true);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        rebuildRows();
        armMidnight();
    });
    // Runs last, so every widget the first read touches already exists.
    watch();
}

TodoPage::~TodoPage()
{
    m_indicatorSub.cancel();
}

void TodoPage::setSyncRunning(bool running)
{
    // An unchanged state skips updating the title.
    if (m_syncRunning == running)
        return;
    m_syncRunning = running;
    updateTitle();
}

QAbstractButton *TodoPage::titleButton() const
{
    return m_title;
}

QString TodoPage::titleText() const
{
    return m_title->title();
}

bool TodoPage::showsEmpty() const
{
    return m_stack->currentWidget() == m_empty;
}

void TodoPage::updateTitle()
{
    const auto &database = DatabaseProvider::current();
    const int mode = database.selectedDateMode();
    QString text, icon;
    QColor iconColor;
    // A selected tag takes precedence over a selected list; with neither, the title shows the
    // inbox. The date modes get text only, with no icon and no icon slot.
    if (mode < 0) {
        if (database.selectedTag) {
            text = database.selectedTag->title;
            icon = QStringLiteral("circle");
            iconColor = ColorUtil::fromTag(database.selectedTag);
        } else if (database.selectedCategory) {
            text = database.selectedCategory->title;
            icon = QStringLiteral("list");
            iconColor = ColorUtil::fromCategory(database.selectedCategory);
        } else {
            text = S::of(this).inbox();
            icon = QStringLiteral("inbox");
            iconColor = Qt::white;
        }
    } else {
        text = mode == 0 ? QStringLiteral("全部") : mode == 1 ? QStringLiteral("今天") : QStringLiteral("最近七天");
    }
    const QWidget *w = window();
    // The text may use the window's width less 240. For example, an 800 px window allows 560 px of
    // title text.
    m_title->set(text, icon, iconColor, (w ? w->width() : width()) - 240);
}

void TodoPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The title's width limit follows the window, so it is measured again on each resize.
    updateTitle();
}

void TodoPage::keyPressEvent(QKeyEvent *event)
{
    // F5 without modifiers starts the same refresh as a pull. Every other key goes to the base
    // class.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        m_pull->startRefresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- live reads ----

void TodoPage::watch()
{
    auto &database = DatabaseProvider::current();
    const auto &s = ThemeWrapper::of<TodoSettingProvider>();
    const int mode = database.selectedDateMode();
    const QString list = database.selectedCategory ? database.selectedCategory->categoryIndexId : QString();
    const QString tag = database.selectedTag ? database.selectedTag->tagIndexId : QString();
    // The key joins date mode, list id, tag id, order type, important-on-top and show-completed,
    // which are everything the task read depends on. The fold flags and the sub-list setting are
    // left out, because they only change the rows.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(mode)
                            .arg(list, tag)
                            .arg(s.spSettingTodoOrderType)
                            .arg(s.spSettingTodoImportantTop)
                            .arg(s.spSettingTodoShowComplete);
    updateTitle();
    if (key == m_queryKey) {
        rebuildRows(); // a fold flag or sub-list setting changed
        return;
    }
    m_queryKey = key;
    m_dateMode = mode;
    // Stays false until tasks arrive, so the "rows-built" mark is only set for rows built from
    // delivered tasks.
    m_delivered = false;
    m_items.clear();
    m_subLists.clear();
    // Moving between list mode and a date mode swaps the view for one with the other row style.
    ensureView();
    if (mode < 0)
        m_todoStream = database.watchTodos(s.spSettingTodoOrderType, s.spSettingTodoImportantTop,
                                           s.spSettingTodoShowComplete);
    else
        m_todoStream = database.watchTodosByDateMode(s.spSettingTodoOrderType, s.spSettingTodoImportantTop,
                                                     s.spSettingTodoShowComplete ? -1 : 0);
    // The sub-lists first: their answer comes before the tasks', so a long task list is laid
    // out once, not again for the sub-lists.
    m_listening = false;
    m_firstScreenCounts.reset();
    m_subListStream = database.categoriesDao().watchAllCategories(list);
    m_subListStream->listen(this, [this](const QList<Category> &lists) { setSubLists(lists); });
    // Before the first frame only what it shows is read; the whole read follows the frame.
    if (FirstScreen::pending() && showFirstScreen()) {
        FirstScreen::whenShown(this, [this] { listenTodos(); });
        return;
    }
    listenTodos();
    rebuildRows();
}

void TodoPage::listenTodos()
{
    // Called from watch, from the first-frame callback and from completeFirstScreen. The flag
    // makes sure only the first of these attaches to the stream.
    if (!m_todoStream || m_listening)
        return;
    m_listening = true;
    m_todoStream->listen(this, [this](const QList<TodoWithCategory> &items) { setItems(items); });
}

bool TodoPage::showFirstScreen()
{
    // Only a sorted query can be read in part. For any other stream the page waits for the full
    // read.
    const auto query = std::dynamic_pointer_cast<db::SortedTodoQuery>(m_todoStream);
    if (!query)
        return false;
    try {
        qsizetype rowsLeft = firstScreenRows(window());
        const QDate today = Clock::today();
        const int mode = m_dateMode;
        const auto found = query->readFirst(
            [mode, today](const db::SortedTodoQuery::Outline &o) {
                const int code = groupCode(o, mode, today);
                return code == 0 ? -1 : code; // in no group: not shown
            },
            8, rowsLeft);
        // Every group's count is copied before the row budget is checked. This way a header still
        // shows its full total even when none of its tasks were read.
        std::array<qsizetype, 8> counts{};
        QList<qint64> ids;
        for (int code = 1; code <= 7; ++code) {
            counts[size_t(code)] = found.counts[size_t(code)];
            if (counts[size_t(code)] == 0 || !groupShown(code, m_dateMode) || rowsLeft <= 0)
                continue;
            // Each shown, non-empty group spends one row on its header; a folded group spends
            // nothing more. For example, with 64 rows, 3 overdue tasks and 100 today tasks (both
            // expanded), overdue uses 4 rows and today uses 60, leaving nothing for later groups.
            --rowsLeft; // the header
            if (!groupExpanded(code))
                continue;
            for (qint64 id : found.ids[size_t(code)]) {
                if (rowsLeft <= 0)
                    break;
                ids.append(id);
                --rowsLeft;
            }
        }
        const QList<TodoWithCategory> items = query->readItems(ids);
        // Set before applyItems (which, unlike setItems, keeps them), so rebuildRows counts
        // headers from the first-screen totals.
        m_firstScreenCounts = counts;
        applyItems(items);
        return true;
    } catch (const db::DbError &) {
        // The whole read reports what is wrong.
        m_firstScreenCounts.reset();
        // A failed partial read makes watch fall back to the full listen.
        return false;
    }
}

qsizetype TodoPage::firstScreenRows(const QWidget *window)
{
    // No row is lower than kMinRowHeight; a window may yet grow to a tall screen's height.
    constexpr int kMinRowHeight = 24;
    // At least 1440 px is assumed. For example, a 900 px window gives 1440/24+4 = 64 rows, and a
    // 2000 px window gives 83+4 = 87.
    return std::max(window ? window->height() : 0, 1440) / kMinRowHeight + 4;
}

void TodoPage::completeFirstScreen()
{
    // Only acts while a first screen is shown. It reads everything synchronously, so the caller's
    // m_groups holds every task before the caller uses it.
    if (!m_firstScreenCounts)
        return;
    const auto query = std::dynamic_pointer_cast<db::SortedTodoQuery>(m_todoStream);
    try {
        if (query)
            setItems(query->readAll());
    } catch (const db::DbError &) {
        // The read's delivery reports it.
    }
    // If readAll threw, the counts stay set until the stream's first delivery goes through
    // setItems.
    listenTodos();
}

qsizetype TodoPage::groupCount(int code) const
{
    if (code < 1 || code > 7)
        return 0;
    // While a first screen is shown, a header counts every task of its group, not only those read.
    return m_firstScreenCounts ? (*m_firstScreenCounts)[size_t(code)] : m_groups[size_t(code)].size();
}

void TodoPage::setItems(const QList<TodoWithCategory> &items)
{
    // A full delivery ends the first screen, so from then on headers count the grouped items.
    m_firstScreenCounts.reset();
    applyItems(items);
}

void TodoPage::applyItems(const QList<TodoWithCategory> &items)
{
    StartupProbe::mark("tasks-read");
    m_items = items;
    m_delivered = true;
    rebuildRows();
}

void TodoPage::setSubLists(const QList<Category> &lists)
{
    // Chip rows (kind -3) in the current rows show that sub-lists were visible before this
    // delivery.
    const bool shownBefore = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                         [](const TodoWithCategoryWithType &r) { return r.type == -3; });
    m_subLists = lists;
    // The rows change only where sub-lists are (or were) shown.
    if (shownBefore || (showsSubLists() && !m_subLists.isEmpty()))
        rebuildRows();
}

bool TodoPage::showsSubLists() const
{
    const auto &database = DatabaseProvider::current();
    // Sub-lists show only in list mode, with a list selected, no tag selected, and the setting on.
    return m_dateMode < 0 && database.selectedCategory && !database.selectedTag
        && ThemeWrapper::of<TodoSettingProvider>().spSettingShowSubCategory;
}

void TodoPage::ensureView()
{
    const int style = m_dateMode < 0 ? int(TodoListModel::RowStyle::List) : int(TodoListModel::RowStyle::DateMode);
    // The view is only made again when the row style changes. Deleting the old view also removes
    // its header and chip widgets.
    if (m_view && m_viewStyle == style)
        return;
    delete m_view;
    m_viewStyle = style;
    m_view = new TodoListView(TodoListModel::RowStyle(style));
    m_view->setObjectName(QStringLiteral("TodoPageList"));
    TodoItemDelegate::OtherRows other;
    other.sizeHint = [](const QStyleOptionViewItem &option, const TodoListModel::Entry &e) {
        int h = 0;
        if (e.kind >= 1 && e.kind <= 7)
            h = kHeaderHeight;
        else if (e.kind == -3)
            h = kChipHeight;
        else if (e.kind == -4)
            h = kSpacerHeight;
        else if (e.kind == -2)
            h = kFooterHeight;
        // Rows other than tasks take their heights from these constants, at the row's width. A
        // kind not named here gets height 0.
        return QSize(option.rect.width(), h);
    };
    // Nothing is painted for these rows, because header and chip rows are covered by index widgets
    // and the other kinds are empty space.
    other.paint = [](QPainter *, const QStyleOptionViewItem &, const TodoListModel::Entry &) {};
    other.event = [](QEvent *, const QStyleOptionViewItem &, const TodoListModel::Entry &) { return false; };
    m_view->todoDelegate()->setOtherRows(std::move(other));
    m_stack->insertWidget(0, m_view);
    m_pull->watchScrollArea(m_view);
}

void TodoPage::rebuildRows()
{
    const QDate today = Clock::today();
    // Records the day the groups were built for.
    m_groupedOn = today;
    m_groups = groupTodos(m_items, m_dateMode, today);

    // Reserved at once: the rows of a long list are not moved as the list grows.
    qsizetype count = m_subLists.size() + 9;
    for (int code = 1; code <= 7; ++code)
        count += m_groups[code].size();
    QList<TodoWithCategoryWithType> rows;
    rows.reserve(count);
    // Chips come first, then a spacer, but only if there is at least one sub-list. After them
    // comes each shown, non-empty group's header, followed by its tasks if it is expanded. A
    // footer closes any non-empty list.
    if (showsSubLists()) {
        for (const Category &c : std::as_const(m_subLists))
            rows.append({-3, nullptr, std::make_shared<const Category>(c)});
        if (!m_subLists.isEmpty())
            rows.append({-4, nullptr, nullptr});
    }
    for (int code = 1; code <= 7; ++code) {
        if (groupCount(code) == 0 || !groupShown(code, m_dateMode))
            continue;
        rows.append({code, nullptr, nullptr});
        if (groupExpanded(code))
            for (const SharedTodo &item : std::as_const(m_groups[code]))
                rows.append({-1, item, nullptr});
    }
    if (!rows.isEmpty())
        rows.append({-2, nullptr, nullptr});
    m_rows = rows;

    // A header, its label or a chip made again below keeps the keyboard focus it had.
    QString focusedKey;
    // The key is read before the model replaces the widgets. The walk stops at the view, so a
    // focused task row yields no key.
    for (QWidget *w = QApplication::focusWidget(); w && w != m_view; w = w->parentWidget()) {
        focusedKey = w->property("rowWidgetKey").toString();
        if (!focusedKey.isEmpty())
            break;
    }
    ensureView();
    m_view->todoModel()->setItems(rows);
    placeRowWidgets(focusedKey);
    // With no rows at all, the empty state shows. Sub-list chips alone still show the list with
    // its footer.
    m_stack->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget *>(m_empty) : m_view);
    // Re-armed after every build, so the timer always aims at the midnight after the current
    // moment.
    armMidnight();
    if (m_delivered)
        StartupProbe::mark("rows-built");
}

void TodoPage::placeRowWidgets(const QString &focusedKey)
{
    // Only top-level header and chip rows get widgets. Tasks, spacers, footers and nested rows are
    // skipped.
    TodoListModel *model = m_view->todoModel();
    // Tab goes from the task rows to the chips and headers, top to bottom.
    QWidget *previous = m_view;
    // Each widget's key ("group:N", "group:N:label" or "list:" plus the list id) is compared with
    // the key rebuildRows saved, so the matching new widget takes focus back.
    QWidget *refocus = nullptr;
    auto chain = [&](QWidget *w, const QString &key) {
        w->setProperty("rowWidgetKey", key);
        QWidget::setTabOrder(previous, w);
        previous = w;
        if (!focusedKey.isEmpty() && key == focusedKey)
            refocus = w;
    };
    for (int row = 0; row < model->rowCount(); ++row) {
        const TodoListModel::Entry &e = model->entry(row);
        const QModelIndex index = model->index(row);
        if (e.depth != 0 || e.isTask() || e.kind == -4 || e.kind == -2) {
            continue;
        }
        // The widget made before goes later; hidden at once it takes no Tab stop meanwhile.
        if (QWidget *old = m_view->indexWidget(index))
            old->hide();
        if (e.kind >= 1 && e.kind <= 7) {
            const int code = e.kind;
            GroupTitleBarWidget::Options o;
            o.title = groupTitle(code);
            o.count = int(groupCount(code));
            o.isExpanded = groupExpanded(code);
            // Only the overdue header gets a move-to-today label, and only the completed header
            // gets a delete-all label.
            if (code == 1) {
                o.labelText = QStringLiteral("移到今天");
                o.labelAction = [this] { moveOverdueToToday(); };
            } else if (code == 7) {
                o.labelText = QStringLiteral("全部删除");
                o.labelAction = [this] { deleteCompleted(); };
            }
            o.onTap = [this, code] { toggleGroup(code); };
            auto *header = new GroupTitleBarWidget(o);
            header->setProperty("groupCode", code);
            m_view->setIndexWidget(index, header);
            chain(header, QStringLiteral("group:%1").arg(code));
            if (QWidget *label = header->labelWidget())
                chain(label, QStringLiteral("group:%1:label").arg(code));
        } else if (e.kind == -3 && e.category) {
            // The chip's tap handler holds its own copy of the list, so it does not depend on the
            // row entry after the model changes.
            const Category c = *e.category;
            auto *chip = new SubListChip(c, [this, c] { selectCategory(c); }, nullptr);
            m_view->setIndexWidget(index, chip);
            chain(chip, QStringLiteral("list:") + c.categoryIndexId);
        }
    }
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
}

void TodoPage::armMidnight()
{
    // The groups count days from today: at the next local midnight they are made again.
    const QDateTime now = Clock::now();
    // The first moment of tomorrow, also where the clocks skip its midnight.
    const QDateTime next = now.toLocalTime().date().addDays(1).startOfDay();
    // The 50 ms margin lets the date already read as tomorrow when the timer fires. For example,
    // at 23:59:59.900 the timer waits 150 ms. A negative gap counts as 0.
    const qint64 ms = std::max<qint64>(0, now.msecsTo(next)) + 50;
    m_midnight.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

// ---- actions ----

void TodoPage::toggleGroup(int code)
{
    // The full read comes first, so expanding a group shows all of its tasks rather than only
    // those read for the first screen.
    completeFirstScreen();
    auto &s = ThemeWrapper::of<TodoSettingProvider>();
    // Only the flag is saved here. watch, which is connected to the settings' changed signal,
    // rebuilds the rows with the same key.
    const bool flipped = !groupExpanded(code);
    switch (code) {
    case 1: s.saveOverdueTodoExpand(flipped); break;
    case 2: s.saveTodayTodoExpand(flipped); break;
    case 3: s.saveTomorrowTodoExpand(flipped); break;
    case 4: s.saveNext7DaysTodoExpand(flipped); break;
    case 5: s.saveFarMoreTodoExpand(flipped); break;
    case 6: s.saveNoDateTodoExpand(flipped); break;
    case 7: s.saveFinishTodoExpand(flipped); break;
    default: break;
    }
}

void TodoPage::selectCategory(const std::optional<Category> &category)
{
    // The draft is also set, so the next quick-added task is filed into the chosen list.
    DatabaseProvider::current().setSelectedCategory(category);
    ThemeWrapper::of<NewTodoInputProvider>().setSelectedCategory(category);
}

void TodoPage::openChooser()
{
    auto &database = DatabaseProvider::current();
    CategorySelectOptions o;
    o.chooseDateMode = database.selectedDateMode();
    o.chooseTag = database.selectedTag;
    o.enableDateMode = true;
    o.enableTag = true;
    // Picking a date mode or a tag clears the draft's list. Picking a list sets it in both places.
    o.onDateModeTapCallback = [](int mode) {
        DatabaseProvider::current().setSelectedDateMode(mode);
        ThemeWrapper::of<NewTodoInputProvider>().setSelectedCategory(std::nullopt);
    };
    o.onTagTapCallback = [](const Tag &tag) {
        DatabaseProvider::current().setSelectedTag(tag);
        ThemeWrapper::of<NewTodoInputProvider>().setSelectedCategory(std::nullopt);
    };
    QPointer<TodoPage> self(this);
    DialogUtil::showCategorySelectDialog(
        this, database.selectedCategory,
        [self](const std::optional<Category> &c) {
            DatabaseProvider::current().setSelectedCategory(c);
            ThemeWrapper::of<NewTodoInputProvider>().setSelectedCategory(c);
        },
        o);
}

void TodoPage::moveOverdueToToday()
{
    // The full read comes first, so every overdue task is collected, not just those on the first
    // screen. The ids are taken when the dialog opens.
    completeFirstScreen();
    QStringList keys;
    for (const SharedTodo &i : std::as_const(m_groups[1]))
        keys << i->todo.todoIndexId;
    SimpleDialogOptions o;
    o.onOKCallback = [keys] {
        auto &database = DatabaseProvider::current();
        const QDate today = Clock::today();
        for (const QString &key : keys) {
            // Only a task that is still open and overdue moves; one changed meanwhile stays.
            const QList<Todo> stored = database.todosWithIndexId(key);
            // Each task is read again by its id on OK. Missing rows and rows whose syncState is -1
            // are skipped.
            if (stored.isEmpty() || stored.first().syncState == -1)
                continue;
            const Todo &t = stored.first();
            const auto start = dateOf(t.dateYear, t.dateMonth, t.dateDay);
            if (t.complete || !start)
                continue;
            const bool period = t.isPeriod && t.dateYear2 != 0;
            // A period moves its end date to today and keeps its start. For example, with today
            // March 10, a period from March 1 to March 5 becomes March 1 to March 10. A single
            // date moves to today.
            const auto end = period ? dateOf(t.dateYear2, t.dateMonth2, t.dateDay2).value_or(*start) : *start;
            if (today.daysTo(end) >= 0)
                continue;
            database.updateStoredTodo(key, [today, period](Todo &todo) {
                if (period) {
                    todo.dateYear2 = today.year();
                    todo.dateMonth2 = today.month();
                    todo.dateDay2 = today.day();
                } else {
                    todo.dateYear = today.year();
                    todo.dateMonth = today.month();
                    todo.dateDay = today.day();
                }
            });
        }
    };
    DialogUtil::showSimpleDialog(this, QStringLiteral("您确定要将此列表中所有过期任务移动到今天吗？"),
                                 QStringLiteral("移到今天"), o);
}

void TodoPage::deleteCompleted()
{
    // The full read comes first, so all completed tasks are counted. The dialog shows the number
    // collected when it opens.
    completeFirstScreen();
    QStringList keys;
    for (const SharedTodo &i : std::as_const(m_groups[7]))
        keys << i->todo.todoIndexId;
    SimpleDialogOptions o;
    o.destructive = true;
    o.onOKCallback = [keys] {
        auto &database = DatabaseProvider::current();
        for (const QString &key : keys) {
            // Only a task still completed goes; one reopened meanwhile stays.
            const QList<Todo> stored = database.todosWithIndexId(key);
            // Missing rows, rows whose syncState is -1 and tasks no longer completed are left
            // alone.
            if (stored.isEmpty() || stored.first().syncState == -1 || !stored.first().complete)
                continue;
            database.deleteTodo(stored.first());
        }
    };
    DialogUtil::showSimpleDialog(this,
                                 QStringLiteral("您确定要删除此列表中的%1个已完成事件吗？").arg(keys.size()),
                                 QStringLiteral("删除已完成事件"), o);
}

void TodoPage::onQuickAddChanged(const QString &text)
{
    // Text within the limit is left untouched. Longer text is cut, the field loses focus, and an
    // error toast is shown.
    if (text.size() <= kTitleLimit)
        return;
    m_quickAdd->setText(TextLimit::cut(text, kTitleLimit));
    m_quickAdd->clearFocus();
    ToastUtil::showError(QStringLiteral("最大不能输入超过250个字符"));
}

void TodoPage::submitQuickAdd()
{
    const QString text = m_quickAdd->text();
    // Only a fully empty field is refused. Spaces alone still make a task.
    if (text.isEmpty()) {
        ToastUtil::showError(QStringLiteral("标题不能为空"));
        return;
    }
    auto &database = DatabaseProvider::current();
    auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
    // Kept so the draft's title can be put back if the insert is refused.
    const QString previousTitle = draft.title;
    draft.title = text; // a "#" is part of the title here
    // A list deleted meanwhile files the task into the inbox.
    QString list;
    // The draft's list is read again by its id, and the last stored row with a syncState above -1
    // supplies the id. With no such row, the id stays empty.
    if (draft.category) {
        for (const Category &c : database.categoriesDao().getAllCategoriesWithIndexId(draft.category->categoryIndexId))
            if (c.syncState > -1)
                list = c.categoryIndexId;
    }
    TodosCompanion c;
    c.parentIndexId = QString();
    c.categoryIndexId = list;
    c.title = draft.title;
    c.content = QString();
    c.generateTime = Clock::currentMSecsSinceEpoch();
    c.completeTime = 0;
    c.focusLength = 0;
    c.complete = false;
    c.hasSubTodos = false;
    c.importantLevel = draft.importantLevel;
    // The date and time fields come from the draft as they were set in the new-task input.
    copyDateTimeFields(draft, c);
    InsertTodoOptions options;
    options.moveFocus = true;
    if (database.insertTodoCompanion(c, options).isEmpty()) {
        // Refused (the facade has told the user): what was typed stays, to be sent again.
        draft.title = previousTitle;
        return;
    }

    // On success, the field is cleared, the input is hidden, listeners are notified, and then the
    // draft is reset.
    m_quickAdd->clear();
    m_quickAdd->clearFocus();
    draft.ifShowTodoInput = false;
    draft.changeTodoNotify();
    draft.clear(this, 0);
}
