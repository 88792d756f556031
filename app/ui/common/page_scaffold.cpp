/*
 * Builds a page with a title bar 56 high over a body widget, plus a back arrow that closes the
 * page's DialogRoute. The arrow starts hidden. Each time the page is shown, the arrow appears only
 * when the page sits in a route whose barrierDismissible option is off, and the bar's left margin
 * narrows to make room for it. The body is set with setBody, and bar actions are appended with
 * addAction.
 */
#include "page_scaffold.h"

#include "svg_icon.h"
#include "ui/app/app_style.h"
#include "utils/dialog_util/dialog_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

PageScaffold::PageScaffold(const QString &title, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("PageTitleBar"));
    m_bar->setFixedHeight(56);
    m_barLayout = new QHBoxLayout(m_bar);
    m_barLayout->setContentsMargins(16, 0, 8, 0);
    m_barLayout->setSpacing(8);

    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("BackButton"));
    m_back->setAutoRaise(true);
    m_back->setToolTip(QStringLiteral("返回"));
    m_back->setIconSize(QSize(24, 24));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setAccessibleName(QStringLiteral("返回"));
    // Hidden until showEvent decides whether the page needs it.
    m_back->hide();
    // Esc presses the arrow while it shows (DialogRoute).
    DialogRoute::setBackButton(m_back);
    connect(m_back, &QToolButton::clicked, this, &PageScaffold::closePage);
    m_barLayout->addWidget(m_back);

    m_title = new QLabel(title, m_bar);
    m_title->setObjectName(QStringLiteral("PageTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_barLayout->addWidget(m_title);
    m_barLayout->addStretch(1);
    m_layout->addWidget(m_bar);

    // A page stays open while the theme, the font or the text size changes.
    AppStyle::follow(this, [this] {
        // The icon is rebuilt with the current text colour on each style change, so it follows a
        // theme switch.
        m_back->setIcon(SvgIcon::materialIcon(QStringLiteral("arrow_back"), AppStyle::theme().textColor, 24));
        m_title->setFont(AppStyle::font(18, true));
    });
}

void PageScaffold::setBody(QWidget *body)
{
    if (m_body) {
        m_layout->removeWidget(m_body);
        // deleteLater instead of delete lets the old body outlive any of its own code still
        // running on the stack.
        m_body->deleteLater();
    }
    m_body = body;
    body->setParent(this);
    // A stretch of 1 gives the body all the height below the fixed bar.
    m_layout->addWidget(body, 1);
}

void PageScaffold::addAction(QWidget *action)
{
    action->setParent(m_bar);
    // Actions go after the title's stretch, so they line up at the bar's right end.
    m_barLayout->addWidget(action);
}

QString PageScaffold::title() const
{
    return m_title->text();
}

bool PageScaffold::showsBack() const
{
    const DialogRoute *route = DialogRoute::of(this);
    // Only a route that is not barrier-dismissible gets a back arrow; a page outside any route
    // gets none.
    return route && !route->options().barrierDismissible;
}

void PageScaffold::closePage()
{
    if (auto *route = DialogRoute::of(this))
        route->close();
}

void PageScaffold::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The check is repeated on every show, so the arrow follows the route the page is in at that
    // moment.
    const bool back = showsBack();
    m_back->setVisible(back);
    // With the arrow shown, the left margin drops from 16 to 4, so the arrow rather than the title
    // sits near the edge.
    m_barLayout->setContentsMargins(back ? 4 : 16, 0, 8, 0);
}
