/*
 * Lays out, paints and hit-tests the rows of a ScheduleDayModel in an item view, and turns clicks
 * on those rows into task actions. describe() turns the option rect into a ScheduleRowPaint. It
 * places the left control first, then the pieces at the right end, working inward from the right
 * edge, and then stacks the text column downward. sizeHint, paint, hitTest and editorEvent each
 * call describe() again, so painting and clicks share the same geometry. Divider, tail and course
 * rows have fixed heights and simple drawing. Clicks act on release through static actions that
 * write through DatabaseProvider.
 */
#include "schedule_day_delegate.h"

#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/common/expanded_control_button.h"
#include "ui/common/pop_menu_widget.h"
#include "ui/common/svg_icon.h"
#include "ui/todo/task_row_painting.h"
#include "ui/todo/todo_item_delegate.h"
#include "utils/color_util.h"
#include "utils/curriculum_util.h"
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

namespace {

// Room around the box or the repeat icon: left, top, right, bottom (the desktop's).
constexpr int CtlLeft = 8;
constexpr int CtlTop = 8;
constexpr int CtlRight = 4;
constexpr int CtlBottom = 8;
constexpr int CheckBox = 18;     // the box itself
// A click area of 40 px around the 18 px box; the repeat icon's area is 26 + 2×11 = 48 px.
constexpr int CheckArea = 40;    // the box's tap area
constexpr int RepeatIcon = 26;
constexpr int RepeatArea = RepeatIcon + 2 * 11;
constexpr int TextPad = 8;       // above and below the text column, and after it without sub-tasks
constexpr int GapNoArrow = 12;
constexpr int ArrowSize = 40;
constexpr int MoreWidth = 36;
constexpr int ListWidth = 110;
constexpr int ChipHeight = 18;
constexpr int ChipSpacing = 6;
constexpr int InfoHeight = 18;
constexpr int MarkSize = 16;
constexpr double TitleSize = 14;
constexpr double ContentSize = 13;
constexpr double ChipSize = 11;
constexpr double InfoSize = 12;

// Gives null for any model that is not a ScheduleDayModel; both helpers then treat the row as
// absent.
const ScheduleDayModel *modelOf(const QModelIndex &index)
{
    return qobject_cast<const ScheduleDayModel *>(index.model());
}

const ScheduleDayModel::Entry *entryOf(const QModelIndex &index)
{
    const ScheduleDayModel *m = modelOf(index);
    if (!m || !index.isValid() || index.row() >= m->rowCount())
        return nullptr;
    return &m->entry(index.row());
}

using TaskRowPainting::bodyColor;
using TaskRowPainting::icon;
using TaskRowPainting::secondaryColor;
using TaskRowPainting::themed;

int lineLimit(int setting)
{
    // A setting of zero or below becomes 0 before it is passed to layoutLines as the line limit.
    return setting <= 0 ? 0 : setting;
}

// The gap after each mark of the information line: sub-tasks, reminder, repeat.
int markGap(const QString &mark)
{
    // A "notice" mark is followed by 4 px; the other marks by 8 px.
    return mark == QLatin1String("notice") ? 4 : 8;
}


} // namespace

ScheduleDayDelegate::ScheduleDayDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QString ScheduleDayDelegate::courseSubtitle(const TSubject &course)
{
    // Stored sections are shifted up by one before labelling: sections 0 and 1 become 1 and 2. A
    // missing room or teacher becomes empty text, but the spaces between the parts remain.
    QList<int> shown;
    for (const int section : CurriculumUtil::intListOrEmpty(course.serialNo))
        shown << section + 1;
    return course.room.value_or(QString()) + QLatin1Char(' ') + course.teacher.value_or(QString())
        + QLatin1Char(' ') + CurriculumUtil::getRangeLabel(shown, QStringLiteral("节"));
}

ScheduleRowPaint ScheduleDayDelegate::describe(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ScheduleRowPaint r;
    const ScheduleDayModel *m = modelOf(index);
    const ScheduleDayModel::Entry *e = entryOf(index);
    // Rows that are not tasks get the default paint, with task false and height 0.
    if (!m || !e || !e->isTask())
        return r;
    const Todo &t = e->item->todo;
    const auto &global = ThemeWrapper::of<GlobalSettingProvider>();
    const QRect rect = option.rect;

    r.task = true;
    r.leaving = e->isLeaving();
    r.indent = ScheduleDayModel::LevelIndent * e->depth;
    r.opacity = m->opacityOf(*e);
    // A completed task's content fades to 0.3. paint multiplies this by the row's own opacity.
    r.contentOpacity = t.complete ? 0.3 : 1.0;
    r.checkBox = e->canComplete;
    r.checked = t.complete;
    r.checkFill = TodoItemDelegate::importanceColor(t.importantLevel);
    r.strike = t.complete;
    r.hasArrow = t.hasSubTodos;
    r.arrowName = t.expanded ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left");
    // The "more" button exists only on PC; hitTest and openMenu check the same condition.
    r.hasMore = Responsive::isPC();

    // Left end: the indent, then the box or the repeat icon with the room around it.
    const int left = rect.left() + r.indent;
    // Worked example, at indent 0 with rect.left() = 0 and a box: controlRect is (8, top+8, 40,
    // 40), whose right() is 47, so textLeft = 47 + 1 + 4 = 52.
    const int area = r.checkBox ? CheckArea : RepeatArea;
    r.controlRect = QRect(left + CtlLeft, rect.top() + CtlTop, area, area);
    if (r.checkBox)
        r.checkRect = r.controlRect;
    const int textLeft = r.controlRect.right() + 1 + CtlRight;

    // Right end, from the right edge: menu, arrow or gap, list name, the gap after the text.
    int right = rect.right() + 1;
    if (r.hasMore) {
        r.moreRect = QRect(right - MoreWidth, rect.top() + CtlTop, MoreWidth, ArrowSize);
        right -= MoreWidth;
    }
    if (r.hasArrow) {
        r.arrowRect = QRect(right - ArrowSize, rect.top() + CtlTop, ArrowSize, ArrowSize);
        right -= ArrowSize;
    } else {
        right -= GapNoArrow;
    }
    // Falls back to the inbox title when the entry has no root list or that list's title is empty.
    r.listName = e->hasRootList && !e->rootListTitle.isEmpty() ? e->rootListTitle : S::of().inbox();
    {
        const QFontMetrics fm(AppStyle::font(12));
        // The list name's slot is its advance plus 8 px, capped at ListWidth; longer names are
        // elided when painted.
        const int w = std::min(ListWidth, fm.horizontalAdvance(r.listName) + 8);
        r.listRect = QRect(right - w, rect.top() + CtlTop, w, ArrowSize);
        right -= w;
    }
    if (!t.hasSubTodos)
        right -= TextPad;
    // The text column keeps at least 20 px, even when the controls leave less.
    const int textWidth = std::max(20, right - textLeft);

    int y = rect.top() + TextPad;
    r.titleTop = y;
    const QFont titleFont = AppStyle::font(TitleSize);
    r.titleLines = TodoItemDelegate::layoutLines(t.title, titleFont, textWidth, lineLimit(global.titleMaxLine));
    // An empty title still takes one line, so the row's height always includes a title line.
    if (r.titleLines.isEmpty())
        r.titleLines << QString();
    y += QFontMetrics(titleFont).lineSpacing() * int(r.titleLines.size());
    if (global.showContent && !t.content.isEmpty()) {
        y += 4;
        r.contentTop = y;
        const QFont contentFont = AppStyle::font(ContentSize);
        r.contentLines =
            TodoItemDelegate::layoutLines(t.content, contentFont, textWidth, lineLimit(global.contentMaxLine));
        // Content gets 4 px above and 4 px below its lines.
        y += QFontMetrics(contentFont).lineSpacing() * int(r.contentLines.size()) + 4;
    }
    const QList<Tag> tags = e->item->tagList();
    if (!tags.isEmpty()) {
        y += 4;
        const QFont chipFont = AppStyle::font(ChipSize);
        int x = textLeft;
        int rowTop = y;
        for (const Tag &tag : tags) {
            // A chip is clamped to the column's width. A chip wraps only when it is not the first
            // on its row, so an over-wide chip never leaves an empty row behind it.
            const int w = std::min(textWidth, ElidedLabel::neededWidth(chipFont, tag.title) + 12);
            if (x > textLeft && x + w > textLeft + textWidth) {
                x = textLeft;
                rowTop += ChipHeight + 4;
            }
            r.chips << tag.title;
            r.chipColors << ColorUtil::fromTag(&tag);
            r.chipRects << QRect(x, rowTop, w, ChipHeight);
            x += w + ChipSpacing;
        }
        // y moves to the bottom of the last chip row.
        y = rowTop + ChipHeight;
    }
    if (t.hasSubTodos)
        r.marks << QStringLiteral("sub");
    if (!t.todoNoticeList.isEmpty())
        r.marks << QStringLiteral("notice");
    if (t.repeatMode != 0)
        r.marks << QStringLiteral("repeat");
    // The information line appears when the task has a date (dateYear not 0) or any mark. The date
    // is red-toned when overdue and elided to fit the column.
    if (t.dateYear != 0 || !r.marks.isEmpty()) {
        r.hasInfo = true;
        y += 4;
        r.infoTop = y;
        if (t.dateYear != 0) {
            r.dateText = MyTimeUtil::getTodoDateTimeStr(t);
            r.dateColor = MyTimeUtil::getTodoDateTimeOverdue(t) ? themed(AppStyle::theme().error, 0xFFD32F2F)
                                                                : secondaryColor();
            const QFontMetrics fm(AppStyle::font(InfoSize));
            r.dateText = fm.elidedText(r.dateText, Qt::ElideRight, textWidth);
            r.dateRect = QRect(textLeft, y, std::min(fm.horizontalAdvance(r.dateText), textWidth), InfoHeight);
        }
        y += InfoHeight;
    }
    y += TextPad;
    // The text rect runs from TextPad below the row's top to the end of the last text block,
    // leaving out the bottom pad.
    r.textRect = QRect(textLeft, rect.top() + TextPad, textWidth, y - TextPad - (rect.top() + TextPad));
    // The row is never shorter than the control block. That block is 8 + 40 + 8 = 56 with a box
    // and 8 + 48 + 8 = 64 with the repeat icon, so a task with a single-line title gets this
    // minimum.
    r.height = std::max(y - rect.top(), CtlTop + area + CtlBottom);
    return r;
}

int ScheduleDayDelegate::rowHeight(const ScheduleDayModel &model, int row, int width) const
{
    const ScheduleDayModel::Entry &e = model.entry(row);
    switch (e.kind) {
    case ScheduleDayModel::Kind::Divider:
        return DividerHeight;
    case ScheduleDayModel::Kind::Tail:
        return ScheduleDayModel::TailHeight;
    case ScheduleDayModel::Kind::Course:
        return CourseHeight;
    case ScheduleDayModel::Kind::Task:
        break;
    }
    QStyleOptionViewItem option;
    // describe reads only the rect's left, top and right, so the height of 100 has no effect.
    // Measuring at top 0 gives the height directly.
    option.rect = QRect(0, 0, width, 100);
    return describe(option, model.index(row)).height;
}

QSize ScheduleDayDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ScheduleDayModel *m = modelOf(index);
    if (!m || !index.isValid() || index.row() >= m->rowCount())
        return {};
    // Falls back to a width of 400 when the view gives no width.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    return QSize(width, rowHeight(*m, index.row(), width));
}

void ScheduleDayDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ScheduleDayModel::Entry *e = entryOf(index);
    if (!e)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (e->kind == ScheduleDayModel::Kind::Divider) {
        painter->fillRect(option.rect, themed(AppStyle::theme().divider, 0x1F000000));
        painter->restore();
        return;
    }
    if (e->kind == ScheduleDayModel::Kind::Tail) {
        painter->restore();
        return;
    }
    if (e->kind == ScheduleDayModel::Kind::Course && e->course) {
        const QRect r = option.rect.adjusted(16, 8, -16, -8);
        painter->setFont(AppStyle::font(13));
        painter->setPen(bodyColor());
        const QFontMetrics title(AppStyle::font(13));
        painter->drawText(QRect(r.left(), r.top(), r.width(), r.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                          title.elidedText(e->course->name.value_or(QString()), Qt::ElideRight, r.width()));
        painter->setFont(AppStyle::font(12));
        painter->setPen(secondaryColor());
        const QFontMetrics sub(AppStyle::font(12));
        painter->drawText(QRect(r.left(), r.center().y(), r.width(), r.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                          sub.elidedText(courseSubtitle(*e->course), Qt::ElideRight, r.width()));
        painter->restore();
        return;
    }
    const ScheduleRowPaint r = describe(option, index);
    // The device's pixel ratio lets icon() render the pixmaps at full resolution.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->setClipRect(option.rect);
    // The completion fade applies to the control, the text, the chips, the information line and
    // the list name. It is lifted again before drawing the row end.
    painter->setOpacity(r.opacity * r.contentOpacity);

    if (r.checkBox) {
        const QPointF c = QRectF(r.controlRect).center();
        const QRectF box(c.x() - CheckBox / 2.0, c.y() - CheckBox / 2.0, CheckBox, CheckBox);
        if (r.checked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(r.checkFill);
            painter->drawRoundedRect(box, 3, 3);
            // The check icon is 16 px, offset by 1 px, inside the 18 px filled box.
            painter->drawPixmap(box.topLeft() + QPointF(1, 1),
                                icon(QStringLiteral("check"), QColor(255, 255, 255, qRound(255 * 0.38)), CheckBox - 2, dpr));
        } else {
            painter->setPen(QPen(r.checkFill, 2));
            painter->setBrush(Qt::NoBrush);
            // The outline is inset by 1 px so the 2 px pen stays within the box.
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        }
    } else {
        QColor c = bodyColor();
        c.setAlphaF(0.6);
        // The offset of 11 px centres the 26 px icon in its 48 px area.
        painter->drawPixmap(r.controlRect.topLeft() + QPoint(11, 11), icon(QStringLiteral("repeat"), c, RepeatIcon, dpr));
    }

    TaskRowPainting::drawTitleAndContent(painter, r.textRect, r.titleLines, r.titleTop, TitleSize, r.contentLines,
                                         r.contentTop, ContentSize, r.strike);
    TaskRowPainting::drawChips(painter, r.chips, r.chipRects, r.chipColors, ChipSize);
    if (r.hasInfo) {
        int x = r.textRect.left();
        if (!r.dateText.isEmpty()) {
            painter->setFont(AppStyle::font(InfoSize));
            painter->setPen(r.dateColor);
            painter->drawText(r.dateRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, r.dateText);
            // The marks start 8 px after the date text, or at the column's left edge when there is
            // no date.
            x = r.dateRect.right() + 1 + 8;
        }
        QColor c = TaskRowPainting::iconColor();
        c.setAlphaF(0.5);
        for (const QString &mark : r.marks) {
            // The 16 px mark is centred in the 18 px information line, 1 px from its top.
            painter->drawPixmap(x, r.infoTop + (InfoHeight - MarkSize) / 2,
                                icon(TaskRowPainting::markIconName(mark), c, MarkSize, dpr));
            x += MarkSize + markGap(mark);
        }
    }
    {
        const QFont f = AppStyle::font(12);
        painter->setFont(f);
        painter->setPen(secondaryColor());
        // The list name is right-aligned in its slot, after a 4 px left inset.
        painter->drawText(r.listRect.adjusted(4, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(f).elidedText(r.listName, Qt::ElideRight, r.listRect.width() - 4));
    }
    painter->setOpacity(r.opacity);
    TaskRowPainting::drawRowEnd(painter, option, r.hasArrow, r.arrowName, r.arrowRect, r.hasMore, r.moreRect, MoreWidth,
                                dpr);
    painter->restore();
}

ScheduleDayDelegate::Hit ScheduleDayDelegate::hitTest(const QStyleOptionViewItem &option, const QModelIndex &index,
                                                      const QPoint &pos) const
{
    const ScheduleRowPaint r = describe(option, index);
    // Rows that are not tasks, fading rows and points outside the row give None. Otherwise the box
    // is checked first, then the arrow, then the menu, and anything else is the row.
    if (!r.task || r.leaving || !option.rect.contains(pos))
        return Hit::None;
    if (r.checkBox && r.checkRect.contains(pos))
        return Hit::Check;
    if (r.hasArrow && r.arrowRect.contains(pos))
        return Hit::Arrow;
    if (r.hasMore && r.moreRect.contains(pos))
        return Hit::More;
    return Hit::Row;
}

void ScheduleDayDelegate::toggleComplete(const ScheduleDayModel::Entry &entry)
{
    if (!entry.isTask() || entry.isLeaving() || !entry.canComplete)
        return;
    // The task is copied as shown, so it can be passed to completeTodo and kept for undo
    // unchanged.
    const Todo shown = entry.item->todo; // as the row shows it, before the change
    const bool complete = !shown.complete;
    DatabaseProvider &database = DatabaseProvider::current();
    // A refused change (the facade has told the user) finished nothing: no sound, no undo.
    if (!database.completeTodo(shown, complete))
        return;
    // Only completing plays the sound and records the task for undo; reopening does neither.
    if (complete)
        MediaUtil::playThingsFinishAudio();
    if (complete) {
        // The task is kept as the last completed one, and the event asks for the cancel button to
        // be shown.
        database.lastCompleteTodo = shown;
        eventBus().fire(ShowCancelButtonEvent{});
    }
}

void ScheduleDayDelegate::toggleExpanded(const ScheduleDayModel::Entry &entry)
{
    // Only tasks with sub-tasks can fold; the new state is the opposite of the shown state.
    if (!entry.isTask() || entry.isLeaving() || !entry.item->todo.hasSubTodos)
        return;
    ExpandedControlButton::writeExpanded(DatabaseProvider::current(), entry.item->todo.todoIndexId,
                                         !entry.item->todo.expanded);
}

QMenu *ScheduleDayDelegate::openMenu(QAbstractItemView *view, const ScheduleDayModel::Entry &entry,
                                     const QPoint &anchor)
{
    if (!view || !entry.isTask() || entry.isLeaving() || !Responsive::isPC())
        return nullptr;
    // The task rows' own menu; its holder goes with the menu.
    auto *holder = new PopMenuWidget(*entry.item, view);
    holder->hide();
    QMenu *menu = holder->buildMenu(holder);
    // The holder is deleted once the menu hides. Until then it keeps the menu alive.
    QObject::connect(menu, &QMenu::aboutToHide, holder, &QObject::deleteLater);
    // The anchor is given in viewport coordinates and mapped to global coordinates for popup.
    menu->popup(view->viewport()->mapToGlobal(anchor));
    return menu;
}

bool ScheduleDayDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const ScheduleDayModel::Entry *e = entryOf(index);
    if (!e || !e->isTask())
        return false;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const Hit hit = hitTest(option, index, mouse->position().toPoint());
    if (hit == Hit::None)
        return true; // a fading row takes no clicks
    // Presses and double clicks on a control are consumed, so the action runs only on release. On
    // the row itself they pass through, so the view can select the row.
    if (event->type() != QEvent::MouseButtonRelease)
        return hit != Hit::Row;
    // Copies: the action may rebuild the rows.
    const ScheduleDayModel::Entry entry = *e;
    switch (hit) {
    case Hit::Check:
        toggleComplete(entry);
        return true;
    case Hit::Arrow:
        toggleExpanded(entry);
        return true;
    case Hit::More:
        openMenu(qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)), entry,
                 describe(option, index).moreRect.bottomLeft());
        return true;
    case Hit::Row: {
        const QString key = entry.item->todo.todoIndexId;
        PageUtil::startTodoDetailPageWithId(key);
        emit todoClicked(key);
        return false; // the view makes it the current row too
    }
    case Hit::None:
        break;
    }
    return false;
}

bool ScheduleDayDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Help events other than tooltips go to the base class.
    if (!event || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const ScheduleDayModel::Entry *e = entryOf(index);
    if (!e || !e->isTask())
        return false;
    // The tip depends on the control under the cursor and on the task's completed and folded
    // state.
    return TaskRowPainting::showControlTip(event, view, hitTest(option, index, event->pos()),
                                           e->item->todo.complete, e->item->todo.expanded);
}
