#include "todo_tag_widget.h"

#include "ui/app/app_style.h"
#include "utils/color_util.h"

#include <QPainter>

namespace {
constexpr double ChipFont = 11;
constexpr int ChipHeight = 18;
constexpr int ChipPad = 6;
} // namespace

TodoTagWidget::TodoTagWidget(const Tag &tag, QWidget *parent) : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("TodoTagWidget"));
    setFont(AppStyle::font(ChipFont));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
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
    return QSize(fontMetrics().horizontalAdvance(m_tag.title) + 2 * ChipPad, ChipHeight);
}

QSize TodoTagWidget::minimumSizeHint() const
{
    return QSize(2 * ChipPad + fontMetrics().horizontalAdvance(QChar(0x2026)), ChipHeight);
}

void TodoTagWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    p.setPen(foreground());
    const QRect text = rect().adjusted(ChipPad, 0, -ChipPad, 0);
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(m_tag.title, Qt::ElideRight, text.width()));
}
