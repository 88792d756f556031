/*
 * Makes the platform style hand out its two toolbar extension icons lazily. HostStyle wraps each
 * in a DeferredIconEngine that keeps a guarded pointer to the base style and which icon it stands
 * for. Every paint, size or pixmap request goes through icon(), which asks the base style only on
 * first use and caches the result. A clone copies the cache, so a copy made after first use does
 * not ask again.
 */
#include "host_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <optional>

namespace {

// An icon of the base style, asked of it the first time the icon is used.
class DeferredIconEngine final : public QIconEngine {
public:
    DeferredIconEngine(QStyle *base, QStyle::StandardPixmap which) : m_base(base), m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // QIcon's scaled pixmap overload takes the scale before the mode and state.
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine *clone() const override
    {
        auto *copy = new DeferredIconEngine(m_base, m_which);
        copy->m_icon = m_icon;
        return copy;
    }
    // The base style's icons of this kind are never empty; asking would read the file.
    bool isNull() override { return m_icon ? m_icon->isNull() : false; }

private:
    const QIcon &icon()
    {
        // If the base style has been deleted, the guarded pointer is null and an empty icon is
        // cached for good.
        if (!m_icon)
            m_icon = m_base ? m_base->standardIcon(m_which) : QIcon();
        return *m_icon;
    }

    QPointer<QStyle> m_base;
    QStyle::StandardPixmap m_which;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon HostStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    // Only the two extension buttons are deferred; every other icon comes straight from the
    // proxied style.
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new DeferredIconEngine(baseStyle(), standardIcon));
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}
