/*
 * Paints a 1 px wide divider in the theme's divider colour, or in a light grey when the theme has
 * no valid one.
 */
#include "vertical_line_widget.h"

#include "ui/app/app_style.h"

#include <QPainter>

VerticalLineWidget::VerticalLineWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VerticalLineWidget"));
    setFixedWidth(1);
}

void VerticalLineWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppStyle::theme().divider.isValid() ? AppStyle::theme().divider : QColor(0xE0, 0xE0, 0xE0));
}
