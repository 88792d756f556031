/*
 * Builds the coloured title bar of the timetable's pages: a horizontal row with an optional back
 * arrow, then the title with stretch, then actions appended in call order. Icon and text actions
 * share one generated style sheet, so hover, press and focus look alike on the primary colour. The
 * back arrow and closePage both close the enclosing DialogRoute; the arrow passes no result, so a
 * listener reading the result gets an invalid QVariant.
 */
#include "curriculum_bar.h"

#include "ui/app/app_style.h"
#include "ui/common/bar_color.h"
#include "ui/common/svg_icon.h"
#include "utils/dialog_util/dialog_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {
// On the primary colour: white icons and texts, a light veil while hovered or pressed (the
// icon stays white on it) and a white ring while the key focus is there.
QString barButtonStyle(const QString &kind, int radius)
{
    // %1 is the selector, so the sheet styles only the given button class. The 2 px border is
    // always present and only its colour changes on focus, so the ring never shifts the layout.
    // Tool buttons get no padding and radius 24 in a 48×48 box, which makes a circle around the 24
    // px icon.
    return QStringLiteral("%1{color:white;border:2px solid transparent;border-radius:%2px;background:transparent;"
                          "padding:%3;}"
                          "%1:hover{background:rgba(255,255,255,46);}"
                          "%1:pressed{background:rgba(255,255,255,82);}"
                          "%1:focus{border-color:rgba(255,255,255,230);}")
        .arg(kind)
        .arg(radius)
        .arg(kind == QLatin1String("QPushButton") ? QStringLiteral("6px 10px") : QStringLiteral("0px"));
}

QToolButton *iconButton(const QString &icon, const QString &objectName, const QString &name, QWidget *parent)
{
    // Qt::TabFocus lets only the keyboard give focus, so a mouse click leaves no ring behind.
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setIcon(SvgIcon::materialIcon(icon, AppStyle::theme().primaryIconColor, 24));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(48, 48);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    b->setStyleSheet(barButtonStyle(QStringLiteral("QToolButton"), 24));
    return b;
}
} // namespace

CurriculumBar::CurriculumBar(const QString &title, bool back, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CurriculumBar"));
    setFixedHeight(kHeight);
    const auto &theme = AppStyle::theme();
    m_row = new QHBoxLayout(this);
    // The back arrow brings its own 48 px box, so the start margin drops from 16 to 4 when it is
    // there.
    m_row->setContentsMargins(back ? 4 : 16, 0, 8, 0);
    m_row->setSpacing(4);
    if (back) {
        auto *b = iconButton(QStringLiteral("arrow_back"), QStringLiteral("BackButton"), QStringLiteral("返回"), this);
        connect(b, &QToolButton::clicked, this, [this] { closePage(this); });
        // Esc leaves the page as the arrow does.
        DialogRoute::setBackButton(b);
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
    // replaceWidget hands back the layout item that held the title, and only that item is deleted;
    // the label stays a hidden child, so titleLabel() still returns a live widget.
    delete m_row->replaceWidget(m_title, widget); // the title's layout item
    m_title->hide();
    // A stretch of 1 lets the new widget take the free width, as the title did, which keeps the
    // actions at the end.
    m_row->setStretchFactor(widget, 1);
}

QPushButton *CurriculumBar::addTextAction(const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    b->setFont(AppStyle::font(15));
    b->setStyleSheet(barButtonStyle(QStringLiteral("QPushButton"), 4));
    // Each action is appended after the previous one, so actions appear in the order they were
    // added.
    m_row->addWidget(b);
    return b;
}

QToolButton *CurriculumBar::addIconAction(const QString &icon, const QString &objectName, const QString &name)
{
    auto *b = iconButton(icon, objectName, name, this);
    m_row->addWidget(b);
    return b;
}

void CurriculumBar::closePage(QWidget *inside, const QVariant &result)
{
    // Does nothing when `inside` lies in no route.
    if (auto *route = DialogRoute::of(inside))
        route->close(result);
}

void CurriculumBar::paintEvent(QPaintEvent *)
{
    // The colour is read from the theme at every paint rather than stored.
    QPainter p(this);
    p.fillRect(rect(), BarColor::of(AppStyle::theme()));
}
