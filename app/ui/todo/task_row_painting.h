#pragma once
#include <QColor>
#include <QList>
#include <QRect>
#include <QStringList>

class QAbstractItemView;
class QFont;
class QHelpEvent;
class QPainter;
class QPixmap;
class QStyleOptionViewItem;

// Pieces shared by the task rows of the task list and of the calendar's day list: their
// painting and the tooltips of their controls.
namespace TaskRowPainting {

QColor themed(const QColor &color, QRgb fallback);
QColor bodyColor();
QColor secondaryColor();
QColor iconColor();

// A Material icon in a colour, cached across rows and views.
QPixmap icon(const QString &name, const QColor &color, int size, qreal dpr);

// The icon of a mark of the information line: "sub", "notice" or "repeat".
QString markIconName(const QString &mark);

// Lines of the text column, one line spacing each from top, left-aligned and unwrapped.
void drawLines(QPainter *painter, const QStringList &lines, const QFont &font, const QColor &color,
               const QRect &column, int top);

// The title lines (body colour) and the notes lines (40 % of it), struck through for a
// completed task.
void drawTitleAndContent(QPainter *painter, const QRect &column, const QStringList &titleLines, int titleTop,
                         double titleSize, const QStringList &contentLines, int contentTop, double contentSize,
                         bool strike);

// Tag chips: a rounded box in the tag's colour holding its title, elided, in the contrast colour.
// chipText is the title as a chip box of `rect` shows it (6 of padding at each side).
QString chipText(const QString &title, const QRect &rect, double textSize);
void drawChips(QPainter *painter, const QStringList &titles, const QList<QRect> &rects, const QList<QColor> &colors,
               double textSize);

// The end of a task row: the fold arrow (30 % of the body colour), the "more" button centred in
// its column, and the keyboard focus frame.
void drawRowEnd(QPainter *painter, const QStyleOptionViewItem &option, bool hasArrow, const QString &arrowName,
                const QRect &arrowRect, bool hasMore, const QRect &moreRect, int moreWidth, qreal dpr);

// What a point of a task row hits: nothing (a fading row), the row, the box, the fold arrow, "more".
enum class RowHit { None, Row, Check, Arrow, More };

// Shows the tooltip of the control under a tooltip event: the box ("完成" / "标记为未完成"), the
// fold arrow ("展开子任务" / "收起子任务") or "more" ("更多"); hides it elsewhere. True when one shows.
bool showControlTip(QHelpEvent *event, QAbstractItemView *view, RowHit hit, bool complete, bool expanded);

} // namespace TaskRowPainting
