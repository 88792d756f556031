#include "todo_example_widget.h"

#include "starter_options.h"
#include "ui/app/app_style.h"

#include <QPainter>

namespace {
constexpr int kPadding = 16;
}

TodoExampleWidget::TodoExampleWidget(TodoSelect &option, QWidget *parent)
    : WelcomeChoiceTile(option.selected, parent), m_option(option)
{
    setObjectName(QStringLiteral("TodoExample_") + option.companion.title.value_or(QString()));
}

void TodoExampleWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackground(p);
    p.setPen(foregroundColor());
    const QRect inner = rect().adjusted(kPadding, 0, -kPadding, 0);

    p.setFont(AppStyle::font(14));
    const QFontMetrics small(p.font());
    const QString repeat = small.elidedText(m_option.repeatText, Qt::ElideLeft, inner.width() / 2);
    p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, repeat);

    p.setFont(AppStyle::font(16));
    const QFontMetrics fm(p.font());
    const int titleWidth = std::max(0, inner.width() - small.horizontalAdvance(repeat) - 8);
    p.drawText(QRect(inner.left(), inner.top(), titleWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_option.companion.title.value_or(QString()), Qt::ElideRight, titleWidth));
}
