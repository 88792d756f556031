/*
 * Answers layout questions from the platform and a window's width, and switches a three-slot
 * container between its small, medium and large widgets. The platform is a file-wide value that
 * only setPlatformForTesting changes; on the Desktop default, isSmall and isMedium are false and
 * isLarge is true. The container stacks its three slots and picks one when built and on each
 * resize.
 */
#include "responsive.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedLayout>

namespace {
Responsive::Platform g_platform = Responsive::Platform::Desktop;
// Breakpoints: below 650 is small, 650 to 1099 medium, 1100 and above large.
constexpr int kMedium = 650;
constexpr int kLarge = 1100;
} // namespace

bool Responsive::isMobile()
{
    return g_platform == Platform::Mobile;
}

bool Responsive::isPC()
{
    return !isMobile();
}

int Responsive::screenWidth(const QWidget *context)
{
    // Fallbacks in order: the context's window, the active window, the first visible top-level
    // widget, the primary screen, then 0.
    if (context)
        return context->window()->width();
    if (QWidget *w = QApplication::activeWindow())
        return w->width();
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible())
            return w->width();
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->size().width();
    return 0;
}

bool Responsive::isSmall(const QWidget *context)
{
    return isMobile() && screenWidth(context) < kMedium;
}

bool Responsive::isMedium(const QWidget *context)
{
    const int w = screenWidth(context);
    return isMobile() && w >= kMedium && w < kLarge;
}

bool Responsive::isLarge(const QWidget *context)
{
    return isPC() || screenWidth(context) >= kLarge;
}

bool Responsive::isLarge2()
{
    return isPC() || screenWidth(nullptr) >= kLarge;
}

void Responsive::setPlatformForTesting(Platform platform)
{
    g_platform = platform;
}

Responsive::Responsive(QWidget *small, QWidget *medium, QWidget *large, QWidget *parent)
    : QWidget(parent), m_small(small), m_medium(medium), m_large(large)
{
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {small, medium, large})
        stack->addWidget(w);
    choose(width());
}

QWidget *Responsive::childForWidth(int width) const
{
    if (isPC() || width >= kLarge)
        return m_large;
    // isMedium checks this widget's window width, not the offered width: on mobile, an offer of
    // 700 gives medium in an 800-wide window but small in a 600-wide one.
    if (isMedium(this) && width >= kMedium)
        return m_medium;
    return m_small;
}

void Responsive::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    choose(event->size().width());
}

void Responsive::choose(int width)
{
    if (auto *stack = qobject_cast<QStackedLayout *>(layout()))
        if (QWidget *w = childForWidth(width))
            stack->setCurrentWidget(w);
}
