/*
 * Builds a phase-change dialog as a column: a bold title, a 56-pixel accent icon, a wrapped and
 * muted message, then a right-aligned row with one or two flat buttons. A click never runs an
 * effect itself. It passes the chosen Content effect to onAction, and the owner decides when to
 * run it.
 */
#include "tomato_dialog.h"

#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "utils/dialog_util/dialog_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *actionButton(QWidget *parent, const QString &text, const QColor &color)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("TomatoDialogAction"));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(14, true));
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;padding:8px 12px;background:transparent;color:%1;}"
                                    "QPushButton:hover{background:rgba(127,127,127,30);}")
                         .arg(color.name(QColor::HexArgb)));
    return b;
}

} // namespace

TomatoDialog::TomatoDialog(const Content &content, QWidget *parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("TomatoDialog"));
    const auto &theme = AppStyle::theme();
    const QColor accent = theme.secondary;
    // The message and the optional first action share this body colour at 60% opacity, and the
    // second action uses the accent colour.
    QColor muted = theme.bodyTextColor;
    muted.setAlphaF(0.6);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 16, 8);
    column->setSpacing(12);

    auto *title = new QLabel(content.title, this);
    title->setObjectName(QStringLiteral("TomatoDialogTitle"));
    // Plain text format keeps the title and message from being read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(AppStyle::font(18, true));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(theme.textColor.name(QColor::HexArgb)));
    column->addWidget(title);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("TomatoDialogIcon"));
    // The icon is rendered at the widget's device pixel ratio so it stays sharp on high-density
    // screens.
    icon->setPixmap(SvgIcon::material(content.icon, accent, 56, devicePixelRatioF()));
    icon->setFixedSize(56, 56);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto *message = new QLabel(content.message, this);
    message->setObjectName(QStringLiteral("TomatoDialogMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFont(AppStyle::font(14));
    message->setStyleSheet(QStringLiteral("color:%1;").arg(muted.name(QColor::HexArgb)));
    column->addWidget(message);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    // If no onAction has been set, a click does nothing.
    const auto choose = [this](const Effect &effect) {
        if (onAction)
            onAction(effect);
    };
    // An empty firstText leaves out the first button entirely, and the suggested action stands
    // alone at the right.
    if (!content.firstText.isEmpty()) {
        auto *first = actionButton(this, content.firstText, muted);
        // The click handlers read the effects from the member copy m_content, because the
        // `content` parameter is only a reference and may not outlive this constructor.
        connect(first, &QPushButton::clicked, this, [this, choose] { choose(m_content.firstEffect); });
        actions->addWidget(first);
    }
    auto *second = actionButton(this, content.secondText, accent);
    DialogRoute::setDefaultButton(second); // the confirming one: Return and Enter press it
    connect(second, &QPushButton::clicked, this, [this, choose] { choose(m_content.secondEffect); });
    actions->addWidget(second);
    column->addLayout(actions);
}
