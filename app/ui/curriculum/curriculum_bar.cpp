#include "curriculum_bar.h"

#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/dialog_util/dialog_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

CurriculumBar::CurriculumBar(const QString &title, bool back, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumBar"));
    setFixedHeight(kHeight);
    const auto &theme = AppStyle::theme();
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(back ? 4 : 16, 0, 8, 0);
    m_row->setSpacing(4);
    if (back) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("BackButton"));
        b->setAutoRaise(true);
        b->setIcon(SvgIcon::materialIcon(QStringLiteral("arrow_back"), theme.primaryIconColor, 24));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(48, 48);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QToolButton::clicked, this, [this] { closePage(this); });
        m_row->addWidget(b);
    }
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("BarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppStyle::font(18, true));
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, theme.primaryTitleColor);
    m_title->setPalette(pal);
    m_row->addWidget(m_title, 1);
}

void CurriculumBar::setTitleWidget(QWidget *widget)
{
    delete m_row->replaceWidget(m_title, widget); // the title's layout item
    m_title->hide();
    m_row->setStretchFactor(widget, 1);
}

QPushButton *CurriculumBar::addTextAction(const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(15));
    b->setStyleSheet(QStringLiteral("QPushButton{color:white;border:none;padding:8px 12px;background:transparent;}"));
    m_row->addWidget(b);
    return b;
}

QToolButton *CurriculumBar::addIconAction(const QString &icon, const QString &objectName)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setIcon(SvgIcon::materialIcon(icon, AppStyle::theme().primaryIconColor, 24));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(48, 48);
    b->setCursor(Qt::PointingHandCursor);
    m_row->addWidget(b);
    return b;
}

void CurriculumBar::closePage(QWidget *inside, const QVariant &result)
{
    if (auto *route = DialogRoute::of(inside))
        route->close(result);
}

void CurriculumBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppStyle::theme().primary);
}
