#include "todo_item_delegate.h"

#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "provider/todo_setting_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/common/expanded_control_button.h"
#include "ui/common/pop_menu_widget.h"
#include "ui/common/svg_icon.h"
#include "ui/todo/task_row_painting.h"
#include "utils/color_util.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/my_time_util.h"
#include "utils/page_util.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QTextLayout>

namespace {

// Pixel paddings around the row content. describe() and estimateHeight() both subtract them, so
// the two must change together or the estimates drift from the painted heights.
constexpr int PadLeft = 8;
constexpr int PadTop = 10;
constexpr int PadBottom = 10;
constexpr int PadRight = 4;
constexpr int MoreWidth = 36;
// The cap on the side text's width in describe(); estimateHeight() reserves only half of it.
constexpr int SideWidth = 110;
constexpr int GapNoArrow = 8;
// The height of every simple row and the minimum height of every full row.
constexpr int SimpleHeight = 48;
constexpr int ChipHeight = 18;
constexpr int ChipPitch = ChipHeight + 4; // 2 above and below
constexpr int ChipSpacing = 6;
constexpr int InfoHeight = 18;
constexpr int MarkSize = 14;
constexpr double TitleSize = 15;
constexpr double ContentSize = 13;
constexpr double ChipSize = 11;
constexpr double InfoSize = 12;

// Returns null when the index belongs to another model type. Each entry point checks this and the
// row count before calling entry().
const TodoListModel *modelOf(const QModelIndex &index)
{
    return qobject_cast<const TodoListModel *>(index.model());
}

// Everything a row reads besides its item, read once per call.
struct RowSettings {
    bool simple = false;
    bool showContent = true;
    int titleLines = 2;
    int contentLines = 3;
    bool tagSelected = false;
    QString selectedKey;
    // read() leaves this true, so describe() highlights a row whenever the selected key matches.
    bool large = true;

    // Reads from the providers on every call. describe() calls it once per row; metrics() calls it
    // only once per revision.
    static RowSettings read()
    {
        RowSettings s;
        const auto &todo = ThemeWrapper::of<TodoSettingProvider>();
        const auto &global = ThemeWrapper::of<GlobalSettingProvider>();
        s.simple = todo.spSettingTodoSimpleMode;
        s.showContent = global.showContent;
        s.titleLines = global.titleMaxLine;
        s.contentLines = global.contentMaxLine;
        s.tagSelected = DatabaseProvider::current().selectedTag.has_value();
        s.selectedKey = ThemeWrapper::of<TodoRunningProvider>().todoIndexId;
        return s;
    }
};

using TaskRowPainting::bodyColor;
using TaskRowPainting::icon;
using TaskRowPainting::secondaryColor;
using TaskRowPainting::themed;

QColor errorColor()
{
    return themed(AppStyle::theme().error, 0xFFD32F2F);
}

QString inboxName()
{
    return S::of().inbox();
}

// The sub-task rows; these drop chips, info and the date once their task is complete.
bool isSubStyle(const TodoListModel &m)
{
    return m.style() == TodoListModel::RowStyle::Sub;
}

// A key task of the Velk board (the sub-tasks beneath it are list rows).
bool isVelkRow(const TodoListModel::Entry &e, const TodoListModel &m)
{
    return m.style() == TodoListModel::RowStyle::Velk && e.depth == 0;
}

// Which parts a row shows, from its item, style and settings.
struct Parts {
    bool simple = false;
    bool content = false;
    bool chips = false;
    bool info = false;
    bool side = false;
};

// The decision table for a row's parts. Simple mode applies except in date mode and on Velk key
// rows, and a simple row shows no other part. For example, a plain list row with tags while a tag
// is selected gets no chips but does get the side text. A completed sub-style row loses both chips
// and info.
Parts partsOf(const TodoListModel::Entry &e, const TodoListModel &m, const RowSettings &s)
{
    Parts p;
    const Todo &t = e.item->todo;
    const bool sub = isSubStyle(m);
    const bool dateMode = m.style() == TodoListModel::RowStyle::DateMode;
    const bool velk = isVelkRow(e, m);
    p.simple = s.simple && !dateMode && !velk;
    if (p.simple)
        return p;
    p.content = s.showContent && !t.content.isEmpty();
    const bool hasTags = !e.item->tagList().isEmpty();
    if (velk) {
        // A key task of the board: its chips, its info line and the list of its top-most ancestor.
        p.chips = hasTags;
        p.info = t.dateYear != 0 || t.hasSubTodos || t.repeatMode != 0;
        p.side = true;
        return p;
    }
    if (sub)
        p.chips = hasTags && !t.complete;
    else if (dateMode)
        p.chips = hasTags;
    else
        p.chips = hasTags && !s.tagSelected;
    const bool infoWanted = t.dateYear != 0 || t.hasSubTodos || t.repeatMode != 0;
    p.info = infoWanted && !(sub && t.complete);
    // The side text appears in date mode, or outside sub style when a tag is selected; Velk rows
    // returned with it earlier.
    p.side = dateMode || (!sub && s.tagSelected);
    return p;
}

// A setting of 0 or below means "no limit", so titleMaxLine 0 becomes 10000, while 3 stays 3.
int lineLimit(int setting)
{
    return setting <= 0 ? 10000 : setting;
}


} // namespace

TodoItemDelegate::TodoItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TodoItemDelegate::invalidate()
{
    // Both Cached::revision and Metrics::revision are compared with this counter. Old hash entries
    // stay in m_heights but fail the check and are replaced on their next paint.
    ++m_revision;
}

QColor TodoItemDelegate::importanceColor(qint64 importantLevel)
{
    // Out-of-range levels clamp first: -3 takes the default case, 7 takes case 2.
    switch (std::clamp<qint64>(importantLevel, 0, 2)) {
    case 1:
        return QColor::fromRgba(0xFFFFC14D);
    case 2:
        return QColor::fromRgba(0xFFFF4D4D);
    default:
        return QColor::fromRgba(0xFF9E9E9E);
    }
}

// Newlines become line separators, so QTextLayout breaks there. Each line up to limit-1 is copied
// without its trailing separators. The last allowed line takes the rest of its paragraph, gets an
// ellipsis if text follows the break, and is elided to the width. Example with maxLines 2 and
// "a\nb\nc": the first line is "a"; then rest is "b⤶c", brk is 1, more is true, and the second
// line is "b…".
QStringList TodoItemDelegate::layoutLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    // Keeps a zero or negative width from reaching setLineWidth.
    width = std::max(width, 1);
    const int limit = maxLines <= 0 ? 10000 : maxLines;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetrics fm(font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Reached on the final permitted line; with a limit of 1 this is the very first line.
        if (int(lines.size()) == limit - 1) {
            // The last line allowed: what is left, cut by the font's own elision (which
            // never splits a character made of two code units).
            QString rest = shown.mid(line.textStart());
            const int brk = rest.indexOf(QChar::LineSeparator);
            bool more = false;
            if (brk >= 0) {
                // A trailing newline adds no ellipsis. For "b\n", brk is 1 and the size is 2, so
                // more stays false.
                more = brk + 1 < rest.size();
                rest.truncate(brk);
            }
            if (more)
                rest += QChar(0x2026);
            lines << fm.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        QString part = shown.mid(line.textStart(), line.textLength());
        // QTextLayout counts the separator as part of the line it ends, so it is stripped before
        // storing.
        while (!part.isEmpty() && part.back() == QChar::LineSeparator)
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    return lines;
}

TodoRowPaint TodoItemDelegate::describe(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    TodoRowPaint r;
    const TodoListModel *m = modelOf(index);
    if (!m || index.row() >= m->rowCount())
        return r;
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask())
        return r;
    // Settings are reread per call, unlike estimateHeight(), which uses the revision-cached
    // Metrics.
    const RowSettings s = RowSettings::read();
    const Todo &t = e.item->todo;
    const Parts parts = partsOf(e, *m, s);
    const QRect rect = option.rect;
    const ThemeData &theme = AppStyle::theme();

    r.task = true;
    r.leaving = e.isLeaving();
    r.indent = m->indentOf(e);
    r.opacity = m->opacityOf(e);
    r.contentOpacity = t.complete ? 0.3 : 1.0;
    r.highlighted = s.large && !s.selectedKey.isEmpty() && s.selectedKey == t.todoIndexId;
    const QColor card = themed(theme.cardColor, 0xFFFFFFFF);
    if (r.highlighted) {
        QColor tint = themed(theme.primary, 0xFF2196F3);
        tint.setAlphaF(0.1);
        // The tint over the card, as one opaque colour.
        r.background = QColor::fromRgbF(card.redF() * 0.9 + tint.redF() * 0.1, card.greenF() * 0.9 + tint.greenF() * 0.1,
                                        card.blueF() * 0.9 + tint.blueF() * 0.1);
    } else {
        r.background = card;
    }
    r.checked = t.complete;
    r.checkFill = importanceColor(t.importantLevel);
    // A tick at 38% alpha: qRound(96.9) gives 97.
    r.tickColor = QColor(255, 255, 255, qRound(255 * 0.38));
    r.simple = parts.simple;
    r.strike = t.complete;
    r.hasArrow = t.hasSubTodos;
    r.arrowName = t.expanded ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left");
    r.hasMore = Responsive::isPC();

    // Right-hand end, from the right edge.
    int right = rect.right() + 1 - PadRight;
    if (r.hasMore) {
        r.moreRect = QRect(right - MoreWidth, 0, MoreWidth, ControlSize);
        right -= MoreWidth;
    }
    if (r.hasArrow) {
        r.arrowRect = QRect(right - ControlSize, 0, ControlSize, ControlSize);
        right -= ControlSize;
    } else {
        right -= GapNoArrow;
    }
    if (parts.side) {
        // Date mode and Velk rows name the root list, falling back to the inbox name when it has
        // none or its title is empty. Other rows name the item's category.
        if (m->style() == TodoListModel::RowStyle::DateMode || isVelkRow(e, *m))
            r.sideText = e.hasRootList && !e.rootListTitle.isEmpty() ? e.rootListTitle : inboxName();
        else
            r.sideText = e.item->category ? e.item->category->title : inboxName();
        r.sideColor = secondaryColor();
        const QFontMetrics fm(AppStyle::font(12));
        // The text advance plus 8, capped at SideWidth.
        const int w = std::min(SideWidth, fm.horizontalAdvance(r.sideText) + 8);
        r.sideRect = QRect(right - w, 0, w, ControlSize);
        right -= w;
    }
    const int left = rect.left() + PadLeft + int(r.indent);
    r.checkRect = QRect(left, 0, ControlSize, ControlSize);
    const int textLeft = left + ControlSize;
    // Continuing the 400-wide example with no arrow, no side and indent 0: textLeft is 48 and
    // textWidth is 352-48-4 = 300. The floor of 20 holds for very narrow or deeply indented rows.
    const int textWidth = std::max(20, right - textLeft - 4);

    const QFont titleFont = AppStyle::font(TitleSize);
    const QFontMetrics titleFm(titleFont);
    // A simple row has a fixed height and one elided title line with newlines shown as spaces,
    // plus an optional day text on the right. Everything is centred on mid.
    if (parts.simple) {
        r.height = SimpleHeight;
        const int mid = rect.top() + SimpleHeight / 2;
        // The day text of the start date, before the controls.
        const bool sub = isSubStyle(*m);
        // Completed sub-style rows show no day text.
        if (!sub || !t.complete) {
            r.dateText = MyTimeUtil::getTodoTimeDeltaStr(t);
            // Sub style uses ifOverDue(); the other styles count a row as overdue only while it is
            // incomplete.
            const bool overdue = sub ? MyTimeUtil::ifOverDue(t) : (MyTimeUtil::getTodoDateTimeOverdue(t) && !t.complete);
            r.dateColor = overdue ? errorColor() : secondaryColor();
        }
        int textRight = right;
        if (!r.dateText.isEmpty()) {
            const int w = QFontMetrics(AppStyle::font(InfoSize)).horizontalAdvance(r.dateText) + 8;
            r.dateRect = QRect(right - w, mid - InfoHeight / 2, w, InfoHeight);
            textRight -= w;
        }
        // The title is narrowed by the day text's width, so the two do not overlap.
        r.textRect = QRect(textLeft, mid - titleFm.height() / 2, std::max(20, textRight - textLeft - 4), titleFm.height());
        r.titleLines << titleFm.elidedText(QString(t.title).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                           Qt::ElideRight, r.textRect.width());
        r.titleTop = r.textRect.top();
        // Absent controls keep a null QRect and are left unmoved; the rest are centred vertically
        // on mid.
        for (QRect *c : {&r.checkRect, &r.arrowRect, &r.moreRect, &r.sideRect})
            if (!c->isNull())
                c->moveTop(mid - c->height() / 2);
        return r;
    }

    // The full row stacks title, content, chips and info downward from PadTop, with y tracking the
    // bottom.
    int y = rect.top() + PadTop;
    r.titleTop = y;
    r.titleLines = layoutLines(t.title, titleFont, textWidth, lineLimit(s.titleLines));
    // An empty title still takes one line, so the height and the text column include it.
    if (r.titleLines.isEmpty())
        r.titleLines << QString();
    y += titleFm.lineSpacing() * int(r.titleLines.size());
    if (parts.content) {
        y += 2;
        r.contentTop = y;
        const QFont contentFont = AppStyle::font(ContentSize);
        r.contentLines = layoutLines(t.content, contentFont, textWidth, lineLimit(s.contentLines));
        y += QFontMetrics(contentFont).lineSpacing() * int(r.contentLines.size());
    }
    // Chips flow left to right and wrap to a new row when a chip would pass the right edge and is
    // not first on its row. With textWidth 300 and three 120-wide chips, x goes 48, 174, 300; the
    // third chip would end at 420, past 348, so it moves to the next row, 22 px lower.
    if (parts.chips) {
        y += 2;
        const QFont chipFont = AppStyle::font(ChipSize);
        int x = textLeft;
        int rowTop = y + 2;
        // The board's read repeats a task's tags once per entry the task has there: each
        // tag is shown once.
        QSet<QString> shown;
        for (const Tag &tag : e.item->tagList()) {
            if (shown.contains(tag.tagIndexId))
                continue;
            shown.insert(tag.tagIndexId);
            // A chip wider than the column is capped at textWidth and so fills a row by itself.
            const int w = std::min(textWidth, ElidedLabel::neededWidth(chipFont, tag.title) + 12);
            if (x > textLeft && x + w > textLeft + textWidth) {
                x = textLeft;
                rowTop += ChipPitch;
            }
            r.chips << tag.title;
            r.chipColors << ColorUtil::fromTag(&tag);
            r.chipRects << QRect(x, rowTop, w, ChipHeight);
            x += w + ChipSpacing;
        }
        // The bottom of the last chip row plus 2; this is where the wrapped rows add height that
        // estimateHeight() does not foresee.
        y = rowTop + ChipHeight + 2;
    }
    if (parts.info) {
        r.hasInfo = true;
        y += 4;
        r.infoTop = y;
        if (t.dateYear != 0) {
            r.dateText = MyTimeUtil::getTodoDateTimeStr(t);
            r.dateColor = MyTimeUtil::getTodoDateTimeOverdue(t) ? errorColor() : secondaryColor();
            const QFontMetrics fm(AppStyle::font(InfoSize));
            int w = fm.horizontalAdvance(r.dateText);
            // Only date mode elides the date. Elsewhere the rect width is capped at textWidth, and
            // the text may run past it.
            if (m->style() == TodoListModel::RowStyle::DateMode && w > textWidth) {
                r.dateText = fm.elidedText(r.dateText, Qt::ElideRight, textWidth);
                w = fm.horizontalAdvance(r.dateText);
            }
            r.dateRect = QRect(textLeft, y, std::min(w, textWidth), InfoHeight);
        }
        if (t.hasSubTodos)
            r.marks << QStringLiteral("sub");
        // Sub style shows no notice mark.
        if (!t.todoNoticeList.isEmpty() && !isSubStyle(*m))
            r.marks << QStringLiteral("notice");
        if (t.repeatMode != 0)
            r.marks << QStringLiteral("repeat");
        y += InfoHeight;
    }
    y += PadBottom;
    // Ensures a full row is never shorter than a simple one.
    r.height = std::max(y - rect.top(), SimpleHeight);
    // The text column spans the row between the two paddings; drawTitleAndContent places lines by
    // titleTop and contentTop within it.
    r.textRect = QRect(textLeft, rect.top() + PadTop, textWidth, r.height - PadTop - PadBottom);
    // The box stands by the first line of the title; the controls at the top.
    const int firstMid = rect.top() + PadTop + titleFm.lineSpacing() / 2;
    for (QRect *c : {&r.checkRect, &r.arrowRect, &r.moreRect, &r.sideRect})
        if (!c->isNull())
            c->moveTop(firstMid - c->height() / 2);
    return r;
}

// Hashes the entry inputs that change a row's height (texts, tags, flags, depth) into one value,
// mixing by multiplying by 31. Width and settings are left out because Cached checks them
// separately. A changed hash makes sizeHint() fall back to the estimate until the next paint.
size_t TodoItemDelegate::signatureOf(const TodoListModel::Entry &e) const
{
    const Todo &t = e.item->todo;
    size_t h = qHash(t.title);
    h = h * 31 + qHash(t.content);
    h = h * 31 + size_t(e.item->tags ? e.item->tags->size() : 0);
    for (const Tag &tag : e.item->tagList())
        h = h * 31 + qHash(tag.title);
    h = h * 31 + size_t(t.complete) * 7 + size_t(t.hasSubTodos) * 11 + size_t(t.repeatMode != 0) * 13 +
        size_t(t.dateYear != 0) * 17 + size_t(t.expanded) * 19;
    h = h * 31 + size_t(e.depth);
    return h;
}

// Recomputes only when the revision moved. The first call always computes, since m_revision starts
// at 1 and Metrics::revision at 0.
const TodoItemDelegate::Metrics &TodoItemDelegate::metrics() const
{
    if (m_metrics.revision == m_revision)
        return m_metrics;
    const RowSettings s = RowSettings::read();
    Metrics m;
    m.revision = m_revision;
    m.simple = s.simple;
    m.showContent = s.showContent;
    m.titleLines = lineLimit(s.titleLines);
    m.contentLines = lineLimit(s.contentLines);
    m.tagSelected = s.tagSelected;
    const QFontMetrics title(AppStyle::font(TitleSize));
    m.titleAvg = std::max(1, title.averageCharWidth());
    m.titleEm = title.height();
    m.titleLine = title.lineSpacing();
    const QFontMetrics content(AppStyle::font(ContentSize));
    m.contentAvg = std::max(1, content.averageCharWidth());
    m.contentEm = content.height();
    m.contentLine = content.lineSpacing();
    m_metrics = m;
    return m_metrics;
}

int TodoItemDelegate::estimateHeight(const TodoListModel::Entry &e, const TodoListModel &m, int width) const
{
    // A cheap height without laying out text: the characters' widths summed from the
    // font's average (a full em for wide characters). Painting measures the row exactly
    // and corrects the height of the rows that were guessed wrong.
    const Metrics &mx = metrics();
    // Only the flags partsOf() reads are copied; the line limits come from mx below.
    RowSettings s;
    s.simple = mx.simple;
    s.showContent = mx.showContent;
    s.tagSelected = mx.tagSelected;
    const Parts parts = partsOf(e, m, s);
    if (parts.simple)
        return SimpleHeight;
    const Todo &t = e.item->todo;
    // This mirrors describe()'s subtraction, except that "more" is always reserved and half of
    // SideWidth stands in for the measured side text. For width 400, indent 0, no sub-tasks and no
    // side: 400-8-40-4-36-8-4 = 300, the same as describe() on PC.
    int textWidth = width - PadLeft - int(m.indentOf(e)) - ControlSize - PadRight - MoreWidth -
                    (t.hasSubTodos ? ControlSize : GapNoArrow) - (parts.side ? SideWidth / 2 : 0) - 4;
    textWidth = std::max(20, textWidth);
    // Counts 1 + run/textWidth lines per paragraph, capped at limit. For example, 50 title
    // characters averaging 8 px in 300 px give a run of 400 and 2 lines. Characters at or above
    // U+2E80 count a full em; empty text still counts one line.
    auto lines = [&](const QString &text, int avg, int em, int limit) {
        int count = 0;
        int run = 0;
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                count += 1 + run / textWidth;
                run = 0;
                continue;
            }
            run += c.unicode() >= 0x2E80 ? em : avg;
        }
        count += 1 + run / textWidth;
        return std::min(count, limit);
    };
    int y = PadTop + mx.titleLine * lines(t.title, mx.titleAvg, mx.titleEm, mx.titleLines);
    if (parts.content)
        y += 2 + mx.contentLine * lines(t.content, mx.contentAvg, mx.contentEm, mx.contentLines);
    // Chips are estimated as a single row; wrapped chips are corrected once the row is painted.
    if (parts.chips)
        y += 2 + ChipPitch;
    if (parts.info)
        y += 4 + InfoHeight;
    y += PadBottom;
    return std::max(y, SimpleHeight);
}

// The height of 100 is a placeholder; describe() reads only the rect's left, right and top.
int TodoItemDelegate::exactHeight(const QModelIndex &index, int width) const
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, 100);
    return describe(option, index).height;
}

QSize TodoItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TodoListModel *m = modelOf(index);
    if (!m || index.row() >= m->rowCount())
        return QStyledItemDelegate::sizeHint(option, index);
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask()) {
        if (m_other.sizeHint)
            return m_other.sizeHint(option, e);
        return QSize(option.rect.width(), 0);
    }
    // Uses 400 when the view supplies no width yet.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    const auto it = m_heights.constFind(e.key);
    // The cached height counts only if width, revision and signature all match; otherwise the
    // estimate is used.
    if (it != m_heights.constEnd() && it->width == width && it->revision == m_revision &&
        it->signature == signatureOf(e))
        return QSize(width, it->height);
    return QSize(width, estimateHeight(e, *m, width));
}

void TodoItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const TodoListModel *m = modelOf(index);
    if (!m || index.row() >= m->rowCount())
        return;
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask()) {
        if (m_other.paint)
            m_other.paint(painter, option, e);
        return;
    }
    const TodoRowPaint r = describe(option, index);
    // The height the view used was a guess: keep the measured one and let the view lay
    // the rows out again.
    Cached &c = m_heights[e.key];
    const size_t sig = signatureOf(e);
    // The cache is rewritten whenever anything changed. The signal is sent only when the measured
    // height differs from the height the view gave, so the view's new sizeHint() call hits the
    // cache and the loop stops. The const_cast is needed because paint() is const.
    if (c.width != option.rect.width() || c.revision != m_revision || c.signature != sig || c.height != r.height) {
        c = Cached{option.rect.width(), m_revision, sig, r.height};
        if (r.height != option.rect.height())
            emit const_cast<TodoItemDelegate *>(this)->sizeHintChanged(index);
    }

    // The ratio passed to icon() so the pixmaps match the screen's scale.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    // The background takes only the row fade. Content is drawn at opacity times contentOpacity, so
    // a completed task dims its text and box but not its card.
    painter->setOpacity(r.opacity);
    painter->fillRect(option.rect, r.background);
    painter->setClipRect(option.rect);
    painter->setOpacity(r.opacity * r.contentOpacity);
    painter->setRenderHint(QPainter::Antialiasing);

    // The box.
    const QRectF box(r.checkRect.center().x() - CheckBox / 2.0 + 0.5, r.checkRect.center().y() - CheckBox / 2.0 + 0.5,
                     CheckBox, CheckBox);
    if (r.checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(r.checkFill);
        painter->drawRoundedRect(box, 3, 3);
        painter->drawPixmap(box.topLeft() + QPointF(1, 1), icon(QStringLiteral("check"), r.tickColor, CheckBox - 2, dpr));
    } else {
        painter->setPen(QPen(r.checkFill, 2));
        painter->setBrush(Qt::NoBrush);
        // The unchecked border is inset by 1, so the 2 px pen stays inside the box.
        painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    }

    // The text column.
    TaskRowPainting::drawTitleAndContent(painter, r.textRect, r.titleLines, r.titleTop, TitleSize, r.contentLines,
                                         r.contentTop, ContentSize, r.strike);
    TaskRowPainting::drawChips(painter, r.chips, r.chipRects, r.chipColors, ChipSize);
    // Marks sit 14 px wide with 4 px gaps, centred in the 18 px info line (top + 2).
    auto drawMarks = [&](int x, int top) {
        QColor c = TaskRowPainting::iconColor();
        c.setAlphaF(0.5);
        for (const QString &mark : r.marks) {
            painter->drawPixmap(x, top + (InfoHeight - MarkSize) / 2,
                                icon(TaskRowPainting::markIconName(mark), c, MarkSize, dpr));
            x += MarkSize + 4;
        }
    };
    if (r.hasInfo) {
        int x = r.textRect.left();
        if (!r.dateText.isEmpty()) {
            painter->setFont(AppStyle::font(InfoSize));
            painter->setPen(r.dateColor);
            painter->drawText(r.dateRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, r.dateText);
            // Marks follow the date 6 px after its right edge, or start at the text column when
            // there is no date.
            x = r.dateRect.right() + 6;
        }
        drawMarks(x, r.infoTop);
    } else if (r.simple && !r.dateText.isEmpty()) {
        painter->setFont(AppStyle::font(InfoSize));
        painter->setPen(r.dateColor);
        painter->drawText(r.dateRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, r.dateText);
    }
    if (!r.sideText.isEmpty()) {
        const QFont f = AppStyle::font(12);
        painter->setFont(f);
        painter->setPen(r.sideColor);
        // The side text is inset 4 px and elided to the remaining width.
        painter->drawText(r.sideRect.adjusted(4, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(f).elidedText(r.sideText, Qt::ElideRight, r.sideRect.width() - 4));
    }
    // Controls at the row end take only the row fade, not the dimming of completed rows.
    painter->setOpacity(r.opacity);
    TaskRowPainting::drawRowEnd(painter, option, r.hasArrow, r.arrowName, r.arrowRect, r.hasMore, r.moreRect, MoreWidth,
                                dpr);
    QColor divider = themed(AppStyle::theme().divider, 0x1F000000);
    painter->setPen(QPen(divider, 0.4));
    // The divider starts at the text column, past the indent and the box, and runs to the right
    // edge half a pixel below the bottom.
    painter->drawLine(QPointF(option.rect.left() + r.indent + PadLeft + ControlSize, option.rect.bottom() + 0.5),
                      QPointF(option.rect.right(), option.rect.bottom() + 0.5));
    painter->restore();
}

// Checks in order: box, arrow, "more". Everything else in the rect, side text and date included,
// is Row. Leaving rows, non-task rows and points outside the rect give None.
TodoItemDelegate::Hit TodoItemDelegate::hitTest(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                const QPoint &pos) const
{
    const TodoRowPaint r = describe(option, index);
    if (!r.task || r.leaving || !option.rect.contains(pos))
        return Hit::None;
    if (r.checkRect.contains(pos))
        return Hit::Check;
    if (r.hasArrow && r.arrowRect.contains(pos))
        return Hit::Arrow;
    if (r.hasMore && r.moreRect.contains(pos))
        return Hit::More;
    return Hit::Row;
}

// The database decides; the row changes only when the model is refreshed afterwards.
void TodoItemDelegate::toggleComplete(const QModelIndex &index)
{
    const TodoListModel *m = modelOf(index);
    if (!m || !index.isValid() || index.row() >= m->rowCount())
        return;
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask() || e.isLeaving())
        return;
    const Todo shown = e.item->todo; // as the row shows it, before the change
    const bool complete = !shown.complete;
    DatabaseProvider &database = DatabaseProvider::current();
    // A refused change (the facade has told the user) finished nothing: no sound, no undo.
    if (!database.completeTodo(shown, complete))
        return;
    if (complete)
        MediaUtil::playThingsFinishAudio();
    // The sub-task rows of the detail page offer no undo.
    if (complete && !isSubStyle(*m)) {
        // The pre-change copy is kept for the undo action.
        database.lastCompleteTodo = shown;
        eventBus().fire(ShowCancelButtonEvent{});
    }
}

void TodoItemDelegate::openDetail(const QModelIndex &index)
{
    // Rows without a key open no page.
    const QString key = index.data(TodoListModel::TodoIndexIdRole).toString();
    if (!key.isEmpty())
        PageUtil::startTodoDetailPageWithId(key);
}

void TodoItemDelegate::toggleExpanded(const QModelIndex &index)
{
    const TodoListModel *m = modelOf(index);
    if (!m || !index.isValid() || index.row() >= m->rowCount())
        return;
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask() || e.isLeaving() || !e.item->todo.hasSubTodos)
        return;
    // Writes the flipped flag; the model's refresh redraws the arrow.
    ExpandedControlButton::writeExpanded(DatabaseProvider::current(), e.item->todo.todoIndexId,
                                         !e.item->todo.expanded);
}

QMenu *TodoItemDelegate::openMenu(QAbstractItemView *view, const QModelIndex &index, const QPoint &anchor)
{
    const TodoListModel *m = modelOf(index);
    // Returns null off PC, matching describe(), which gives no "more" button there.
    if (!view || !m || !index.isValid() || index.row() >= m->rowCount() || !Responsive::isPC())
        return nullptr;
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask() || e.isLeaving())
        return nullptr;
    // The same builder as the row widgets' "more" button; its holder goes with the menu.
    auto *holder = new PopMenuWidget(*e.item, view);
    holder->hide();
    QMenu *menu = holder->buildMenu(holder);
    QObject::connect(menu, &QMenu::aboutToHide, holder, &QObject::deleteLater);
    // The anchor is in viewport coordinates, so it is mapped through the viewport, not the view.
    menu->popup(view->viewport()->mapToGlobal(anchor));
    return menu;
}

bool TodoItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const TodoListModel *m = modelOf(index);
    if (!m || index.row() >= m->rowCount())
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const TodoListModel::Entry &e = m->entry(index.row());
    if (!e.isTask()) {
        if (m_other.event)
            return m_other.event(event, option, e);
        return false;
    }
    // Only left-button press, release and double-click are handled; anything else is left to the
    // view.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint pos = mouse->position().toPoint();
    const Hit hit = hitTest(option, index, pos);
    // A task row that reports None is leaving (or the point is outside it), and the event is
    // swallowed.
    if (hit == Hit::None)
        return true; // a fading row takes no clicks
    // Actions fire on release. A press or double-click on a control is consumed so the view does
    // not select; on the row body it passes through.
    if (event->type() != QEvent::MouseButtonRelease)
        return hit != Hit::Row;
    switch (hit) {
    case Hit::Check:
        toggleComplete(index);
        return true;
    case Hit::Arrow:
        toggleExpanded(index);
        return true;
    case Hit::More: {
        const TodoRowPaint r = describe(option, index);
        // The menu hangs from the bottom-left of "more". If option.widget is not a view,
        // openMenu() returns null and nothing opens.
        openMenu(qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)),
                 index, r.moreRect.bottomLeft());
        return true;
    }
    case Hit::Row:
        openDetail(index);
        return false; // the view makes it the current row too
    case Hit::None:
        break;
    }
    return false;
}

bool TodoItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    // Help events other than tooltips go to the base class.
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const TodoListModel *m = modelOf(index);
    if (!m || index.row() >= m->rowCount() || !m->entry(index.row()).isTask())
        return false;
    const TodoListModel::Entry &e = m->entry(index.row());
    // The tip is chosen from the control under the pointer and the task's completion and expansion
    // state.
    return TaskRowPainting::showControlTip(event, view, hitTest(option, index, event->pos()),
                                           e.item->todo.complete, e.item->todo.expanded);
}
