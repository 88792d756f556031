/*
 * Shows one colored toast at a time on the overlay host. show closes any previous toast and
 * creates a Toast. The Toast builds its label, follows the host's resizes, slides down from above
 * the top edge, and closes itself after durationMs through an OverlayTimer. With WA_DeleteOnClose
 * a closed toast is disposed of, and the QPointer g_toast then becomes null.
 */
#include "toast_util.h"

#include "overlay_timer.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>

namespace {

constexpr QRgb kInfo = 0xFF555555;
constexpr QRgb kError = 0xFFFF4D4D;
constexpr QRgb kWarning = 0xFFFF6E40;
constexpr QRgb kSuccess = 0xFF309975;
constexpr int kSlideMs = 256;
constexpr int kEdge = 16;

class Toast : public QWidget {
public:
    Toast(QWidget *host, const QString &message, QRgb color, int length)
        : QWidget(host), m_color(QColor::fromRgba(color)), m_timer(OverlayTimer::create())
    {
        setObjectName(QStringLiteral("Toast"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 10, 16, 10);
        m_label = new QLabel(message, this);
        m_label->setObjectName(QStringLiteral("ToastText"));
        // Plain text format shows markup in the message literally.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setFont(AppStyle::font(14));
        QPalette p = m_label->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        m_label->setPalette(p);
        layout->addWidget(m_label);
        // Watching the host lets a window resize move the toast at once.
        host->installEventFilter(this);
        place(false);
        show();
        raise();
        m_timer->start(ToastUtil::durationMs(length), [this] { close(); });
    }

    ~Toast() override { m_timer->stop(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, m_color);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only resizes of the host count; the toast is repositioned without the slide.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place(true);
        return QWidget::eventFilter(watched, event);
    }

    // Swiped sideways or upwards, the toast goes.
    void mousePressEvent(QMouseEvent *e) override { m_pressAt = e->globalPosition().toPoint(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        const QPoint d = e->globalPosition().toPoint() - m_pressAt;
        // For example, a drag of 50 px to the right or 30 px up closes the toast, and a drag of 30
        // px down does not.
        if (qAbs(d.x()) > 40 || d.y() < -20)
            close();
    }

private:
    void place(bool immediately)
    {
        QWidget *host = parentWidget();
        // For example, a host 400 px wide gives maxWidth 368 and a label limit of 336, which
        // leaves the layout's 16 px side margins. A host 120 px wide still gives 100.
        const int maxWidth = std::max(100, host->width() - 2 * kEdge);
        m_label->setMaximumWidth(maxWidth - 32);
        adjustSize();
        resize(std::min(width(), maxWidth), height());
        const QPoint target = targetPos();
        if (immediately) {
            move(target);
            return;
        }
        // The animation is a child of the toast and deletes itself when it stops.
        auto *slide = new QPropertyAnimation(this, "pos", this);
        slide->setDuration(kSlideMs);
        slide->setStartValue(QPoint(target.x(), -height()));
        slide->setEndValue(target);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // The toast is moved above the top edge before it is first shown, so it starts off screen.
        move(target.x(), -height());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    QPoint targetPos() const
    {
        const QWidget *host = parentWidget();
        const double align = ToastUtil::getAlign();
        const int x = (host->width() - width()) / 2;
        // Kept inside the window's edges.
        const int free = host->height() - height() - 2 * 4;
        // For example, align -0.99 with a host 600 px high and a toast 40 px high gives free 552
        // and a y of 4 + int(0.005 × 552) = 6.
        const int y = 4 + int((align + 1.0) / 2.0 * std::max(0, free));
        return {x, y};
    }

    QColor m_color;
    QLabel *m_label = nullptr;
    std::unique_ptr<OverlayTimer> m_timer;
    QPoint m_pressAt;
};

// A QPointer becomes null when the toast is deleted, so a toast that closed itself is not closed
// again.
QPointer<Toast> g_toast;

void show(const QString &message, QRgb color, int length)
{
    if (g_toast) {
        g_toast->close();
        g_toast = nullptr;
    }
    QWidget *host = OverlayHost::get();
    // Without an overlay host the message is dropped.
    if (!host)
        return;
    g_toast = new Toast(host, message, color, length);
}

} // namespace

void ToastUtil::showInfo(const QString &message, int length)
{
    show(message, kInfo, length);
}

void ToastUtil::showError(const QString &message, int length)
{
    // Only a null message becomes "null"; an empty one is shown empty.
    show(message.isNull() ? QStringLiteral("null") : message, kError, length);
}

void ToastUtil::showWarning(const QString &message, int length)
{
    show(message, kWarning, length);
}

void ToastUtil::showSuccess(const QString &message, int length)
{
    show(message, kSuccess, length);
}

double ToastUtil::getAlign()
{
#ifdef Q_OS_MACOS
    return -0.92;
#else
    return -0.99;
#endif
}

QWidget *ToastUtil::current()
{
    // A toast that is closed but not yet deleted is hidden, so it counts as none.
    return g_toast && g_toast->isVisible() ? g_toast.data() : nullptr;
}
