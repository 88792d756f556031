#include "fitting_scroll_area.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

FittingScrollArea::FittingScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Any focus change inside: a child that took the focus is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now, 0, 0);
    });
}

void FittingScrollArea::setContent(QWidget *content)
{
    setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on
    content->installEventFilter(this);
    updateGeometry();
}

void FittingScrollArea::setPreferredWidth(int width)
{
    m_preferredWidth = std::max(0, width);
    updateGeometry();
}

int FittingScrollArea::barRoom() const
{
    return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
}

int FittingScrollArea::contentHeightFor(int width) const
{
    const QWidget *w = widget();
    if (!w)
        return 0;
    const int inner = std::max(0, width - 2 * frameWidth());
    const int h = w->hasHeightForWidth() ? w->heightForWidth(inner) : -1;
    return std::max(h >= 0 ? h : w->sizeHint().height(), w->minimumSizeHint().height());
}

QSize FittingScrollArea::sizeHint() const
{
    const QWidget *w = widget();
    if (!w)
        return QScrollArea::sizeHint();
    const int content = std::max({w->sizeHint().width(), w->minimumSizeHint().width(), m_preferredWidth});
    // Room for the scroll bar, should it show, beside the content's own width.
    return {content + barRoom() + 2 * frameWidth(), contentHeightFor(content) + 2 * frameWidth()};
}

QSize FittingScrollArea::minimumSizeHint() const
{
    // As narrow as the content allows, and short: the rest scrolls.
    const QWidget *w = widget();
    const int width = (w ? w->minimumSizeHint().width() : 0) + barRoom() + 2 * frameWidth();
    return {std::max(0, width), std::min(sizeHint().height(), 48)};
}

bool FittingScrollArea::hasHeightForWidth() const
{
    return true;
}

int FittingScrollArea::heightForWidth(int width) const
{
    return contentHeightFor(width) + 2 * frameWidth();
}

bool FittingScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's size changed (rows shown or hidden, texts changed): the panel around
    // the area may now give it more or less room.
    if (event->type() == QEvent::LayoutRequest && (watched == widget() || watched == viewport()))
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

bool FittingScrollArea::event(QEvent *event)
{
    const bool done = QScrollArea::event(event);
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return done;
}
