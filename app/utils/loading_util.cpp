/*
 * Shows one shared overlay over the host window: a rounded box centred in it, holding a spinner, a
 * check or a cross above an optional wrapped status text. The LoadingUtil functions reach the
 * overlay through overlayFor, which keeps a single instance tied to the current OverlayHost widget
 * and builds a new one when the host changes. present sets the mark and text, fades in unless the
 * overlay is already visible, and for a result mark arms a timer that calls dismiss. dismiss fades
 * out, and the fade's finished handler hides the widget and stops the spinner.
 */
#include "loading_util.h"

#include "main.h"
#include "overlay_timer.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <cmath>

namespace {

enum class Mark { Spinner, Success, Error };

class LoadingOverlay : public QWidget {
public:
    explicit LoadingOverlay(QWidget *host) : QWidget(host), m_timer(OverlayTimer::create())
    {
        setObjectName(QStringLiteral("LoadingOverlay"));
        // Clicks and drags pass through to the page beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        m_opacity = new QGraphicsOpacityEffect(this);
        m_opacity->setOpacity(1.0);
        setGraphicsEffect(m_opacity);
        m_spin = new QVariantAnimation(this);
        m_spin->setStartValue(0);
        // The value is the index of the head dot and steps about every 100 ms; the loop never ends
        // on its own. A value of 12 paints the same as 0 because paintMark takes it modulo 12.
        m_spin->setEndValue(12);
        m_spin->setDuration(1200);
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
        // eventFilter uses this to follow the host's resizes.
        host->installEventFilter(this);
        setGeometry(host->rect());
        hide();
    }

    void present(Mark mark, const QString &status)
    {
        // Stops a pending auto-dismiss and any running fade, so an earlier result or fade-out
        // cannot hide the new content.
        m_timer->stop();
        if (m_fade)
            m_fade->stop();
        m_mark = mark;
        m_status = status;
        m_showing = true;
        // Read before show(), which would make it true.
        const bool wasVisible = isVisible();
        setGeometry(parentWidget()->rect());
        show();
        // Keeps the overlay above host children created after it.
        raise();
        if (mark == Mark::Spinner)
            m_spin->start();
        else
            m_spin->stop();
        if (wasVisible) {
            m_opacity->setOpacity(1.0); // replaces the one on screen without a fade
        } else {
            fade(0.0, 1.0);
        }
        if (mark != Mark::Spinner)
            m_timer->start(loadingConfig().displayDurationMs, [this] { dismiss(); });
        update();
    }

    void dismiss()
    {
        m_timer->stop();
        // A second dismiss does not restart the fade-out.
        if (!m_showing)
            return;
        m_showing = false;
        // Fades from the current opacity, so a dismiss in the middle of a fade-in does not jump to
        // full opacity first.
        fade(m_opacity->opacity(), 0.0);
    }

    bool showing() const { return m_showing; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Never consumes the event; the host still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const LoadingConfig &c = loadingConfig();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont font = AppStyle::font(c.fontSize);
        const QFontMetrics fm(font);
        // Keeps minEdgeMargin on both sides of the box. For example, a width of 400, a margin of
        // 24 and a padding of 16 leave 400 − 48 − 32 = 320 for text. It is clamped at 0 for very
        // narrow windows.
        const int maxTextWidth = std::max(0, width() - 2 * c.minEdgeMargin - 2 * c.paddingHorizontal);
        // The height of 10000 acts as unbounded, so the wrapped text alone sets the height.
        const QRect textRect = m_status.isEmpty()
                                   ? QRect()
                                   : fm.boundingRect(QRect(0, 0, maxTextWidth, 10000),
                                                     Qt::AlignHCenter | Qt::TextWordWrap, m_status);
        const int contentW = std::max(c.indicatorSize, textRect.width());
        const int contentH = c.indicatorSize + (m_status.isEmpty() ? 0 : c.textSpacing + textRect.height());
        const QRect box(QPoint(0, 0), QSize(contentW + 2 * c.paddingHorizontal, contentH + 2 * c.paddingVertical));
        // The box is built at the origin, and this shift centres it in the overlay.
        const QRect placed(rect().center() - box.center(), box.size());

        QPainterPath path;
        path.addRoundedRect(QRectF(placed), c.radius, c.radius);
        p.fillPath(path, QColor::fromRgba(c.boxColor));

        const QRectF indicator(placed.center().x() - c.indicatorSize / 2.0, placed.top() + c.paddingVertical,
                               c.indicatorSize, c.indicatorSize);
        paintMark(p, indicator, QColor::fromRgba(c.indicatorColor));

        if (!m_status.isEmpty()) {
            p.setFont(font);
            p.setPen(QColor::fromRgba(c.textColor));
            // Same width as the content, starting below the indicator; AlignHCenter centres each
            // wrapped line.
            QRect tr(placed.left() + c.paddingHorizontal, int(indicator.bottom()) + c.textSpacing, contentW,
                     textRect.height());
            p.drawText(tr, Qt::AlignHCenter | Qt::TextWordWrap, m_status);
        }
    }

private:
    void paintMark(QPainter &p, const QRectF &r, const QColor &color)
    {
        const QPointF c = r.center();
        const double radius = r.width() / 2.0;
        if (m_mark == Mark::Spinner) {
            // A fading circle of dots.
            const int head = m_spin->currentValue().toInt();
            for (int i = 0; i < 12; ++i) {
                // There are 12 dots at 30° steps. Angles grow clockwise on screen because y points
                // down.
                const double angle = i * M_PI / 6.0;
                QColor dot = color;
                // The offset from head runs from 0 to 11, giving an alpha from 0.15 to 1.0. With
                // head 3, dot 3 gets 0.15, dot 4 gets about 0.23 and dot 2 gets 1.0. As head
                // rises, the bright dot moves clockwise.
                dot.setAlphaF(float(0.15 + 0.85 * (((i - head + 12) % 12) / 11.0)));
                p.setPen(Qt::NoPen);
                p.setBrush(dot);
                const QPointF at(c.x() + std::cos(angle) * radius * 0.8, c.y() + std::sin(angle) * radius * 0.8);
                p.drawEllipse(at, radius * 0.12, radius * 0.12);
            }
            return;
        }
        // The stroke is 14% of the radius but never thinner than 2 px.
        QPen pen(color, std::max(2.0, radius * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (m_mark == Mark::Success) {
            QPolygonF tick({QPointF(r.left() + r.width() * 0.2, c.y()), QPointF(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72),
                            QPointF(r.right() - r.width() * 0.15, r.top() + r.height() * 0.28)});
            p.drawPolyline(tick);
        } else {
            // Each arm of the cross reaches 60% of the radius along the diagonals.
            const double d = radius * 0.6;
            p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
            p.drawLine(QPointF(c.x() + d, c.y() - d), QPointF(c.x() - d, c.y() + d));
        }
    }

    void fade(double from, double to)
    {
        // Created once and reused, so only one finished connection ever exists.
        if (!m_fade) {
            m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
            connect(m_fade, &QPropertyAnimation::finished, this, [this] {
                // A fade-in ends with m_showing true and leaves the widget up; only a fade-out
                // hides it.
                if (!m_showing) {
                    hide();
                    m_spin->stop();
                }
            });
        }
        m_fade->stop();
        // The duration is read from the config on every fade.
        m_fade->setDuration(loadingConfig().animationMs);
        m_fade->setStartValue(from);
        m_fade->setEndValue(to);
        m_fade->start();
    }

    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QVariantAnimation *m_spin = nullptr;
    std::unique_ptr<OverlayTimer> m_timer;
    Mark m_mark = Mark::Spinner;
    QString m_status;
    bool m_showing = false;
};

// Goes null when the overlay is destroyed, for example together with its host, which is its
// parent.
QPointer<LoadingOverlay> g_overlay;

// Returns the existing overlay only while its parent is the current host. Without create, any
// other case returns nullptr. With create, an overlay left on an earlier host is deleted and a new
// one is built, unless there is no host.
LoadingOverlay *overlayFor(bool create)
{
    QWidget *host = OverlayHost::get();
    if (g_overlay && g_overlay->parentWidget() == host)
        return g_overlay;
    if (!create || !host)
        return nullptr;
    delete g_overlay.data();
    g_overlay = new LoadingOverlay(host);
    return g_overlay;
}

} // namespace

void LoadingUtil::show(const QString &status)
{
    if (auto *o = overlayFor(true))
        o->present(Mark::Spinner, status);
}

// Never builds an overlay just to hide it.
void LoadingUtil::dismiss()
{
    if (auto *o = overlayFor(false))
        o->dismiss();
}

void LoadingUtil::showSuccess(const QString &status)
{
    if (auto *o = overlayFor(true))
        o->present(Mark::Success, status);
}

void LoadingUtil::showError(const QString &status)
{
    if (auto *o = overlayFor(true))
        o->present(Mark::Error, status);
}

// Becomes false as soon as dismiss starts, while the fade-out may still be on screen.
bool LoadingUtil::isShowing()
{
    auto *o = overlayFor(false);
    return o && o->showing();
}

QWidget *LoadingUtil::overlay()
{
    return overlayFor(false);
}
