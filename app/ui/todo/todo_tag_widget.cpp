/*
 * Draws one tag as a small fixed-height chip. The fill comes from the tag's own colour and the
 * text colour is derived from that fill. The width follows the title, and the title can shrink
 * down to a bare ellipsis.
 */
#include "todo_tag_widget.h"

#include "ui/app/app_style.h"
#include "ui/common/elided_label.h"
#include "ui/todo/task_row_painting.h"
#include "utils/color_util.h"

#include <QPainter>

namespace {
// Chips use an 11-point font, a height of 18 and 6 of padding on each side of the text.
constexpr double ChipFont = 11;
constexpr int ChipHeight = 18;
constexpr int ChipPad = 6;
} // namespace

TodoTagWidget::TodoTagWidget(const Tag &tag, QWidget *parent) : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("TodoTagWidget"));
    setFont(AppStyle::font(ChipFont));
    // With a Maximum width policy the chip never grows past its size hint but can be squeezed down
    // toward minimumSizeHint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The empty tool tip means hovering over the chip shows nothing.
    setToolTip(QString()); // a long press does nothing
}

QColor TodoTagWidget::background() const
{
    return ColorUtil::fromTag(&m_tag);
}

QColor TodoTagWidget::foreground() const
{
    return ColorUtil::getFgColor(background());
}

QSize TodoTagWidget::sizeHint() const
{
    // The width is the title's full text width plus 6 on each side. For example, a title 40 wide
    // gives a chip 52 wide and 18 high.
    return QSize(ElidedLabel::neededWidth(AppStyle::font(ChipFont), m_tag.title) + 2 * ChipPad, ChipHeight);
}

QString TodoTagWidget::shownText() const
{
    // The widget's current rect and the chip font size are passed in, so the text is fitted to
    // whatever width the layout has given.
    return TaskRowPainting::chipText(m_tag.title, rect(), ChipFont);
}

QSize TodoTagWidget::minimumSizeHint() const
{
    // The narrowest the chip can get is the ellipsis character plus both paddings, so even a
    // squeezed chip still shows "…".
    return QSize(2 * ChipPad + ElidedLabel::neededWidth(AppStyle::font(ChipFont), QString(QChar(0x2026))), ChipHeight);
}

void TodoTagWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    p.setPen(foreground());
    p.setFont(AppStyle::font(ChipFont));
    // The text is centred inside the rect minus the 6-pixel padding on each side.
    p.drawText(rect().adjusted(ChipPad, 0, -ChipPad, 0), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}
