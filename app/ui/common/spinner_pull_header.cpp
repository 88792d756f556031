/*
 * Draws the pull-to-refresh indicator as an arc centred in the header. onPullState stores the
 * latest state, starts or stops the spin timer and asks for a repaint. paintEvent turns that state
 * into an arc: while pulling, its length follows the pull; while refreshing, a fixed arc rotates
 * with m_angle.
 */
#include "spinner_pull_header.h"

#include <QPainter>
#include <algorithm>

SpinnerPullHeader::SpinnerPullHeader(QWidget *parent) : PullToRefreshHeader(parent)
{
    setObjectName(QStringLiteral("SpinnerPullHeader"));
    // Mouse events pass through the header to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spin.setInterval(16);
    // The arc turns 8 degrees every 16 ms, so one full turn takes 45 ticks, about 720 ms.
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void SpinnerPullHeader::onPullState(const PullState &state)
{
    m_state = state;
    // Only the Refresh state spins; every other state stops the timer.
    if (state.mode == PullState::Refresh)
        m_spin.start();
    else
        m_spin.stop();
    update();
}

void SpinnerPullHeader::paintEvent(QPaintEvent *)
{
    if (m_state.mode == PullState::Inactive)
        return;
    const QColor color = m_color ? m_color() : palette().color(QPalette::Highlight);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
    const double size = 22;
    const QRectF box(width() / 2.0 - size / 2, height() / 2.0 - size / 2, size, size);
    const Settings s = settings();
    int startAngle = 90;
    int span = 300;
    switch (m_state.mode) {
    case PullState::Drag:
    case PullState::Armed:
        // The arc closes as the pull nears the trigger distance.
        span = int(300 * std::clamp(m_state.offset / s.triggerDistance, 0.0, 1.0));
        break;
    case PullState::Refresh:
        startAngle = 90 - m_angle;
        span = 270;
        break;
    default:
        span = 360; // ended: a whole ring until the header closes
        break;
    }
    // Angles are in sixteenths of a degree, 90 is twelve o'clock, and a negative span runs
    // clockwise. A pull at half the trigger distance draws 300 × 0.5 = 150 degrees clockwise from
    // the top.
    p.drawArc(box, startAngle * 16, -span * 16);
}
