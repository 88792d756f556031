#include "group_title_bar_widget.h"

#include "extension_widget.h"
#include "focus_ring.h"
#include "svg_icon.h"
#include "ui/app/app_style.h"
#include "utils/color_util.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QLabel *whiteBold(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setTextColor(label, Qt::white);
    return label;
}

// The label's box: filled with the theme's primary colour (read when it paints, so that it
// follows a theme switch), with corners rounded by 4.
class RoundedBox : public QWidget {
public:
    RoundedBox(QWidget *piece, const QMargins &padding)
    {
        setObjectName(QStringLiteral("Container"));
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(padding);
        box->addWidget(piece);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppStyle::theme().primary);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

} // namespace

GroupTitleBarWidget::GroupTitleBarWidget(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("GroupTitleBarWidget"));
    // The bar paints its own fill; its labels draw with WindowText wherever the bar stands
    // (a list view's viewport would otherwise hand them its Text colour).
    setBackgroundRole(QPalette::Window);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 2, 4, 2);
    row->setSpacing(0);

    m_title = whiteBold(m_options.title, this);
    m_title->setObjectName(QStringLiteral("GroupTitle"));
    row->addWidget(m_title, 0, Qt::AlignVCenter);

    QLabel *labelText = nullptr;
    if (m_options.labelAction) {
        labelText = new QLabel(m_options.labelText);
        labelText->setObjectName(QStringLiteral("GroupLabelText"));
        labelText->setTextFormat(Qt::PlainText);
        QWidget *boxed = new RoundedBox(labelText, QMargins(8, 4, 8, 4));
        m_label = ExtensionWidget::onTap(boxed, m_options.labelAction);
        m_label->setParent(this);
        m_label->setObjectName(QStringLiteral("GroupLabel"));
        m_label->setAccessibleName(m_options.labelText);
        row->addSpacing(16);
        row->addWidget(m_label, 0, Qt::AlignVCenter);
    }

    row->addStretch(1);
    m_count = whiteBold(QString::number(m_options.count), this);
    m_count->setObjectName(QStringLiteral("GroupCount"));
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addSpacing(4);
    m_arrowName = m_options.isExpanded ? QStringLiteral("keyboard_arrow_down") : QStringLiteral("keyboard_arrow_left");
    m_arrow = new QLabel(this);
    m_arrow->setObjectName(QStringLiteral("GroupArrow"));
    m_arrow->setPixmap(SvgIcon::material(m_arrowName, Qt::white, 24, devicePixelRatioF()));
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab (then its label), folded with Space or Enter as with a click.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_options.title);
    setToolTip(m_options.isExpanded ? QStringLiteral("收起") : QStringLiteral("展开"));

    // The bar stays on screen across a theme switch or a new text size.
    AppStyle::follow(this, [this, labelText] {
        for (QLabel *l : {m_title, m_count})
            l->setFont(AppStyle::font(12, true));
        if (labelText) {
            labelText->setFont(AppStyle::font(12, true));
            setTextColor(labelText, ColorUtil::getFgColor(AppStyle::theme().primary));
        }
        update();
        if (m_label)
            m_label->update();
    });
}

void GroupTitleBarWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &theme = AppStyle::theme();
    p.fillRect(rect(), theme.dark ? QColor::fromRgba(0xFF555555) : theme.secondary);
    if (hasFocus())
        FocusRing::paint(p, QRectF(rect()), 0, Qt::white);
}

void GroupTitleBarWidget::keyPressEvent(QKeyEvent *event)
{
    if (!FocusRing::tapOnPressKey(event, m_options.onTap))
        QWidget::keyPressEvent(event);
}

void GroupTitleBarWidget::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void GroupTitleBarWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // Taps on the label are taken by the label itself.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_options.onTap)
        m_options.onTap();
}
