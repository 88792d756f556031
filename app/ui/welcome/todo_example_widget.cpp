/*
 * Paints one starter-task tile on the shared tile background, with the title at the left and the
 * repeat text right-aligned. layoutTexts is the single place that splits the width and elides the
 * texts, so paintEvent and shownTexts always agree on what is drawn.
 */
#include "todo_example_widget.h"

#include "starter_options.h"
#include "ui/app/app_style.h"
#include "ui/common/elided_label.h"

#include <QPainter>

namespace {
constexpr int kPadding = 16;
constexpr int kGap = 8; // between the title and the repeat text
}

TodoExampleWidget::TodoExampleWidget(TodoSelect &option, QWidget *parent)
    : WelcomeChoiceTile(option.selected, parent), m_option(option)
{
    setObjectName(QStringLiteral("TodoExample_") + option.companion.title.value_or(QString()));
    setAccessibleName(option.companion.title.value_or(QString()) + QLatin1Char(' ') + option.repeatText);
}

TodoExampleWidget::Layout TodoExampleWidget::layoutTexts() const
{
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);
    const QFont titleFont = AppStyle::font(16);
    const QFont repeatFont = AppStyle::font(14);
    const QString title = m_option.companion.title.value_or(QString());
    const int titleNeed = ElidedLabel::neededWidth(titleFont, title);
    const int repeatNeed = ElidedLabel::neededWidth(repeatFont, m_option.repeatText);
    const int room = std::max(0, inner.width() - kGap);
    // Both whole when they fit; else the repeat text takes what the title leaves, but at
    // least half of the room, and the title the rest.
    const int repeatWidth = std::min(repeatNeed, std::max(room - titleNeed, room / 2));
    const int titleWidth = std::max(0, room - repeatWidth);
    Layout l;
    l.repeat = QFontMetrics(repeatFont).elidedText(m_option.repeatText, Qt::ElideRight, repeatWidth);
    l.title = QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleWidth);
    // The repeat rect ends at inner's right edge. Title width plus repeat width equals room, so
    // exactly kGap pixels separate the two rects.
    l.repeatRect = QRect(inner.right() + 1 - repeatWidth, inner.top(), repeatWidth, inner.height());
    l.titleRect = QRect(inner.left(), inner.top(), titleWidth, inner.height());
    return l;
}

QStringList TodoExampleWidget::shownTexts() const
{
    const Layout l = layoutTexts();
    return {l.title, l.repeat};
}

void TodoExampleWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackground(p);
    p.setPen(foregroundColor());
    const Layout l = layoutTexts();
    // These sizes must match the fonts in layoutTexts, or the elided strings would not fit the
    // widths they were cut for.
    p.setFont(AppStyle::font(14));
    p.drawText(l.repeatRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, l.repeat);
    p.setFont(AppStyle::font(16));
    p.drawText(l.titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, l.title);
}
