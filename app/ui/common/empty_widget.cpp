/*
 * Builds a centred column of a top spacer, a picture, a 16 px gap, the text and a bottom stretch.
 * relayout sizes the spacer and the picture from the window's size; it runs at construction, on
 * show and on every resize, because the window may have changed in between.
 */
#include "empty_widget.h"

#include "responsive.h"
#include "svg_icon.h"
#include "ui/app/app_style.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

EmptyWidget::EmptyWidget(const QString &text, bool inDialog, QWidget *parent) : QWidget(parent), m_inDialog(inDialog)
{
    setObjectName(QStringLiteral("EmptyWidget"));
    // The picture path is chosen only once, here; a later change of the stored value needs a new
    // widget.
    m_picture = pictureFor(SpUtil::getData<int>(SpKeys::welcomeSelectedSex, 0));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_space = new QWidget(this);
    column->addWidget(m_space);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("EmptyPicture"));
    m_image->setAlignment(Qt::AlignCenter);
    column->addWidget(m_image, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("EmptyText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(AppStyle::font(14));
    m_text->setAlignment(Qt::AlignCenter);
    column->addWidget(m_text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    relayout();
}

QString EmptyWidget::pictureFor(int selectedSex)
{
    switch (selectedSex) {
    case 1:
        return QStringLiteral("assets/icons/ic_empty_male.svg");
    case 2:
        return QStringLiteral("assets/icons/ic_empty_female.svg");
    default:
        return QStringLiteral("assets/icons/ic_empty.svg");
    }
}

int EmptyWidget::topSpace() const
{
    const QWidget *w = window();
    const int height = w ? w->height() : 0;
    const bool fifth = !m_inDialog && Responsive::isSmall(this);
    // Example: a 900 px high window gives 150, or 180 on a small layout outside a dialog.
    return height / (fifth ? 5 : 6);
}

QSize EmptyWidget::pictureSize() const
{
    const int width = window() ? window()->width() : 0;
    // Example: a 400 px wide window gives 240×160; from 640 px wide both sides are capped at 256.
    return QSize(std::min(width * 3 / 5, 256), std::min(width * 2 / 5, 256));
}

void EmptyWidget::relayout()
{
    m_space->setFixedHeight(topSpace());
    const QSize size = pictureSize();
    m_image->setFixedSize(size);
    // A window under 3 px wide gives a height of 0, so no pixmap is rendered.
    if (!size.isEmpty())
        m_image->setPixmap(SvgIcon::asset(m_picture, size, devicePixelRatioF()));
}

void EmptyWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

void EmptyWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}
