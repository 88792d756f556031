/*
 * Supplies the colours, cached icons, text lines, tag chips, row-end controls and control tooltips
 * that the task row painters share. Theme colours fall back to fixed ARGB values when the theme
 * leaves them unset. Icons are rendered once for each name, colour, size and pixel ratio, then
 * served from QPixmapCache. The drawing functions set the painter's font, pen and brush as they go
 * and leave them that way, so a caller that paints afterwards sets its own.
 */
#include "task_row_painting.h"

#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/color_util.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace TaskRowPainting {

QColor themed(const QColor &color, QRgb fallback)
{
    // An invalid colour means the theme left it unset. QColor::fromRgba keeps the alpha byte, so
    // 0xFF333333 gives an opaque dark grey.
    return color.isValid() ? color : QColor::fromRgba(fallback);
}

QColor bodyColor()
{
    return themed(AppStyle::theme().bodyTextColor, 0xFF333333);
}

QColor secondaryColor()
{
    return themed(AppStyle::theme().secondary, 0xFF757575);
}

QColor iconColor()
{
    return themed(AppStyle::theme().iconColor, 0xFF757575);
}

QPixmap icon(const QString &name, const QColor &color, int size, qreal dpr)
{
    // The key holds every input that changes the pixmap. A 30 % arrow and a full-colour one differ
    // in rgba(), and two screens with different pixel ratios get separate entries.
    const QString key = QStringLiteral("task-row:%1:%2:%3:%4").arg(name).arg(color.rgba()).arg(size).arg(dpr);
    QPixmap pm;
    // If the cache has evicted the entry, the icon is simply rendered and inserted again.
    if (!QPixmapCache::find(key, &pm)) {
        pm = SvgIcon::material(name, color, size, dpr);
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

QString markIconName(const QString &mark)
{
    if (mark == QLatin1String("sub"))
        return QStringLiteral("account_tree_outlined");
    if (mark == QLatin1String("notice"))
        return QStringLiteral("alarm");
    // Any other mark, including an empty one, gets the repeat icon.
    return QStringLiteral("repeat");
}

void drawLines(QPainter *painter, const QStringList &lines, const QFont &font, const QColor &color,
               const QRect &column, int top)
{
    painter->setFont(font);
    painter->setPen(color);
    const int lineHeight = QFontMetrics(font).lineSpacing();
    int y = top;
    for (const QString &line : lines) {
        // Each line gets a box one line spacing tall at the full column width. Text wider than the
        // column is clipped, not wrapped.
        painter->drawText(QRect(column.left(), y, column.width(), lineHeight),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

void drawTitleAndContent(QPainter *painter, const QRect &column, const QStringList &titleLines, int titleTop,
                         double titleSize, const QStringList &contentLines, int contentTop, double contentSize,
                         bool strike)
{
    QFont titleFont = AppStyle::font(titleSize);
    titleFont.setStrikeOut(strike);
    drawLines(painter, titleLines, titleFont, bodyColor(), column, titleTop);
    if (contentLines.isEmpty())
        return;
    QFont contentFont = AppStyle::font(contentSize);
    contentFont.setStrikeOut(strike);
    QColor c = bodyColor();
    // The notes use 40 % of the body colour's alpha, under the title's full colour.
    c.setAlphaF(0.4);
    drawLines(painter, contentLines, contentFont, c, column, contentTop);
}

QString chipText(const QString &title, const QRect &rect, double textSize)
{
    // The 12 is the 6 px of padding on each side that drawChips removes with adjusted(6, 0, -6,
    // 0). For example, an 80 px chip leaves 68 px for the elided title.
    return QFontMetrics(AppStyle::font(textSize)).elidedText(title, Qt::ElideRight, rect.width() - 12);
}

void drawChips(QPainter *painter, const QStringList &titles, const QList<QRect> &rects, const QList<QColor> &colors,
               double textSize)
{
    if (titles.isEmpty())
        return;
    painter->setFont(AppStyle::font(textSize));
    // The three lists are paired by index, and drawing stops at the shortest one. A title with no
    // rect or no colour is not drawn.
    for (int i = 0; i < titles.size() && i < rects.size() && i < colors.size(); ++i) {
        const QRect cr = rects.at(i);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colors.at(i));
        painter->drawRoundedRect(cr, 2, 2);
        // The text colour is the contrast colour that ColorUtil gives for the chip's own fill.
        painter->setPen(ColorUtil::getFgColor(colors.at(i)));
        painter->drawText(cr.adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextSingleLine,
                          chipText(titles.at(i), cr, textSize));
    }
}

void drawRowEnd(QPainter *painter, const QStyleOptionViewItem &option, bool hasArrow, const QString &arrowName,
                const QRect &arrowRect, bool hasMore, const QRect &moreRect, int moreWidth, qreal dpr)
{
    if (hasArrow) {
        QColor c = bodyColor();
        c.setAlphaF(0.3);
        // The 24 px arrow is drawn 8 px in from the top-left corner of arrowRect.
        painter->drawPixmap(arrowRect.topLeft() + QPoint(8, 8), icon(arrowName, c, 24, dpr));
    }
    if (hasMore)
        painter->drawPixmap(moreRect.topLeft() + QPoint((moreWidth - 20) / 2, 10),
                            icon(QStringLiteral("more_vert"), iconColor(), 20, dpr));
    if (option.state & QStyle::State_HasFocus) {
        QColor c = themed(AppStyle::theme().primary, 0xFF2196F3);
        c.setAlphaF(0.5);
        painter->setPen(QPen(c, 1));
        painter->setBrush(Qt::NoBrush);
        // The rect is inset by half a pixel, so the 1 px pen falls on the pixels just inside
        // option.rect and is not split across its edge.
        painter->drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

bool showControlTip(QHelpEvent *event, QAbstractItemView *view, RowHit hit, bool complete, bool expanded)
{
    QString tip;
    switch (hit) {
    case RowHit::Check:
        tip = complete ? QStringLiteral("标记为未完成") : QStringLiteral("完成");
        break;
    case RowHit::Arrow:
        tip = expanded ? QStringLiteral("收起子任务") : QStringLiteral("展开子任务");
        break;
    case RowHit::More:
        tip = QStringLiteral("更多");
        break;
    // None and Row leave the tip empty. Any tooltip already showing is hidden, and false tells the
    // caller that no control tip was shown.
    case RowHit::None:
    case RowHit::Row:
        break;
    }
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

} // namespace TaskRowPainting
