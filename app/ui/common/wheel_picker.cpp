/*
 * Implements a snapping wheel whose whole state is a pixel offset; offset / rowHeight, rounded,
 * gives the middle row. Every input moves the offset through setOffset, which clamps it and emits
 * currentIndexChanged when the rounded row changes. Each scroll ends in finishSettle, which snaps
 * to a whole row and emits settled. Animated moves run a QVariantAnimation that feeds setOffset
 * and calls finishSettle when it is done, and a new press or scroll stops it first. Mouse drags
 * record timed samples so that a release can fling with constant deceleration.
 */
#include "wheel_picker.h"

#include "ui/app/app_style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace {

// Shared by every picker; setting it to 0 makes scrolls finish without animation.
int g_animationMs = 250;

constexpr int kDragThreshold = 4;        // pixels a press may move and still be a click
constexpr quint64 kVelocityWindowMs = 100; // moves older than this say nothing about a fling
constexpr double kFlingMinVelocity = 300; // px/s
constexpr double kDeceleration = 3000;    // px/s², how far a fling carries

} // namespace

// count and rowHeight are held at 1 or more so that the divisions by m_rowHeight and the index
// clamps stay defined. The height is held at one row or more.
WheelPicker::WheelPicker(int count, LabelFunction label, int initialIndex, int rowHeight, int height, QWidget *parent)
    : QWidget(parent), m_count(std::max(1, count)), m_label(std::move(label)), m_rowHeight(std::max(1, rowHeight)),
      m_height(std::max(m_rowHeight, height))
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(m_height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const int index = std::clamp(initialIndex, 0, m_count - 1);
    m_offset = double(index) * m_rowHeight;
    // Starts equal to the first row, so no currentIndexChanged is emitted for it.
    m_lastIndex = index;
    m_target = index;
    m_textColor = AppStyle::theme().textColor.isValid() ? AppStyle::theme().textColor : palette().color(QPalette::Text);
    setFont(AppStyle::font(16));
}

WheelPicker::~WheelPicker() = default;

void WheelPicker::setAnimationMsForTesting(int ms)
{
    g_animationMs = std::max(0, ms);
}

int WheelPicker::currentIndex() const
{
    // Rounds to the nearest row: with rowHeight 40, offset 59 gives row 1 and offset 61 gives row
    // 2.
    return std::clamp(int(std::lround(m_offset / m_rowHeight)), 0, m_count - 1);
}

int WheelPicker::targetIndex() const
{
    // While an animation runs the middle row is an in-between one, so relative moves (keys, wheel)
    // count from m_target instead.
    return isSettling() ? m_target : currentIndex();
}

bool WheelPicker::isSettling() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

QString WheelPicker::label(int index) const
{
    return m_label ? m_label(index) : QString::number(index);
}

void WheelPicker::setTextColor(const QColor &color)
{
    if (m_textColor == color)
        return;
    m_textColor = color;
    update();
}

void WheelPicker::setOffCentreOpacity(double opacity)
{
    m_offCentreOpacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void WheelPicker::setTextFont(const QFont &font)
{
    setFont(font);
    update();
}

QSize WheelPicker::sizeHint() const
{
    return {60, m_height};
}

QSize WheelPicker::minimumSizeHint() const
{
    return {20, m_height};
}

double WheelPicker::maxOffset() const
{
    return double(m_count - 1) * m_rowHeight;
}

double WheelPicker::clampOffset(double offset) const
{
    return std::clamp(offset, 0.0, maxOffset());
}

void WheelPicker::setOffset(double offset)
{
    offset = clampOffset(offset);
    // The same offset needs no repaint and emits no signal.
    if (offset == m_offset)
        return;
    m_offset = offset;
    const int index = currentIndex();
    // Only a change of the rounded row is reported, not every pixel of movement.
    if (index != m_lastIndex) {
        m_lastIndex = index;
        emit currentIndexChanged(index);
    }
    update();
}

void WheelPicker::stopAnimation()
{
    if (m_animation) {
        m_animation->stop();
        // Uses deleteLater rather than delete because finishSettle calls this from the animation's
        // own finished signal.
        m_animation->deleteLater();
        m_animation = nullptr;
    }
}

void WheelPicker::finishSettle()
{
    stopAnimation();
    // Snaps to the nearest row; settled is emitted even when that row did not change.
    const int index = std::clamp(int(std::lround(m_offset / m_rowHeight)), 0, m_count - 1);
    setOffset(double(index) * m_rowHeight);
    m_target = index;
    emit settled(index);
}

void WheelPicker::scrollToIndex(int index, bool animate)
{
    stopAnimation();
    index = std::clamp(index, 0, m_count - 1);
    m_target = index;
    const double to = double(index) * m_rowHeight;
    // Without animation, or while hidden, the wheel jumps and settles at once.
    if (!animate || g_animationMs == 0 || !isVisible()) {
        setOffset(to);
        finishSettle();
        return;
    }
    const double distance = std::abs(to - m_offset);
    // About 60 ms per row, kept between 120 ms and twice the animation length. With the default
    // 250 ms, 1 row takes 120 ms, 5 rows 300 ms and 10 rows 500 ms.
    const int ms = int(std::clamp(distance / m_rowHeight * 60.0, 120.0, double(g_animationMs) * 2));
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(to);
    m_animation->setDuration(ms);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { finishSettle(); });
    m_animation->start();
}

void WheelPicker::setCurrentIndex(int index)
{
    index = std::clamp(index, 0, m_count - 1);
    // When the wheel rests exactly on the row with no animation or press under way, nothing moves
    // and settled is not emitted.
    if (!isSettling() && !m_pressed && m_offset == double(index) * m_rowHeight)
        return;
    // Jumps without animation, also cutting short a running animation so it ends at the new row.
    scrollToIndex(index, false);
}

QRectF WheelPicker::rowRect(int index) const
{
    // With height 200 and rowHeight 40 there are 80 px before row 0; at offset 80, row 2 starts at
    // 80 + 80 − 80 = 80, which is the middle strip.
    const double before = (m_height - m_rowHeight) / 2.0;
    return {0, before + double(index) * m_rowHeight - m_offset, double(width()), double(m_rowHeight)};
}

int WheelPicker::rowAt(double y) const
{
    const double before = (m_height - m_rowHeight) / 2.0;
    // The inverse of rowRect: y 130 at offset 80 gives position 130, row 3 (the floor of 130 /
    // 40). Points above the first row or below the last give -1.
    const double pos = y - before + m_offset;
    if (pos < 0)
        return -1;
    const int row = int(std::floor(pos / m_rowHeight));
    return row < m_count ? row : -1;
}

void WheelPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    const double before = (m_height - m_rowHeight) / 2.0;
    // Only rows that can reach the visible area are drawn: with height 200, rowHeight 40 and
    // offset 80 that is rows 0 to 5, clamped to the last row.
    const int first = std::max(0, int(std::floor((m_offset - before) / m_rowHeight)));
    const int last = std::min(m_count - 1, int(std::ceil((m_offset + m_height - before) / m_rowHeight)));
    const int centre = currentIndex();
    for (int i = first; i <= last; ++i) {
        const QRectF r = rowRect(i);
        p.setOpacity(i == centre ? 1.0 : m_offCentreOpacity);
        p.setPen(m_textColor);
        p.drawText(r, Qt::AlignCenter, label(i));
    }
    if (hasFocus()) {
        // The key focus: a frame around the middle row, in the text's colour.
        p.setOpacity(0.6);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_textColor, 1.5));
        p.setBrush(Qt::NoBrush);
        const double before = (m_height - m_rowHeight) / 2.0;
        p.drawRoundedRect(QRectF(2, before + 1, width() - 4, m_rowHeight - 2), 4, 4);
    }
}

void WheelPicker::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Repaints to show or remove the focus frame.
    update();
}

void WheelPicker::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void WheelPicker::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // A press catches a running animation and leaves the wheel where it is under the pointer.
    stopAnimation();
    m_pressed = true;
    m_dragging = false;
    m_pressY = event->position().y();
    m_pressOffset = m_offset;
    // The samples restart with the press, so a fling measures only this drag.
    m_samples = {{event->timestamp(), m_pressY}};
}

void WheelPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    event->accept();
    const double y = event->position().y();
    // Moves shorter than kDragThreshold keep the press a click. Once past it, the wheel follows
    // the full distance from the press point.
    if (!m_dragging && std::abs(y - m_pressY) < kDragThreshold)
        return;
    m_dragging = true;
    m_samples.append({event->timestamp(), y});
    // Samples older than the velocity window are dropped, but two are always kept so that a speed
    // can still be measured.
    while (m_samples.size() > 2 && event->timestamp() - m_samples.first().time > kVelocityWindowMs)
        m_samples.removeFirst();
    // Moving the pointer down lowers the offset and brings earlier rows to the middle.
    setOffset(m_pressOffset - (y - m_pressY));
}

void WheelPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    event->accept();
    m_pressed = false;
    if (!m_dragging) {
        // A click: the row under the pointer comes to the middle.
        const int row = rowAt(event->position().y());
        // A click on another row scrolls there, and a click on the current row snaps it if it sits
        // off-centre. A click outside every row (-1) changes nothing.
        if (row >= 0 && row != currentIndex())
            scrollToIndex(row, true);
        else if (row >= 0 && m_offset != double(row) * m_rowHeight)
            finishSettle();
        return;
    }
    m_dragging = false;
    // The speed of the last moves; a pointer that rested before letting go does not fling.
    double velocity = 0;
    const quint64 now = event->timestamp();
    // The last move must lie within 100 ms of the release; otherwise the pointer has rested and
    // the speed stays 0.
    if (m_samples.size() >= 2 && now - m_samples.last().time <= kVelocityWindowMs) {
        const Sample &a = m_samples.first();
        const Sample &b = m_samples.last();
        // The speed is in px/s, measured between the oldest and newest sample in the window; equal
        // timestamps leave it at 0.
        if (b.time > a.time)
            velocity = (b.y - a.y) * 1000.0 / double(b.time - a.time);
    }
    m_samples.clear();
    if (std::abs(velocity) >= kFlingMinVelocity) {
        // The distance to a stop at constant deceleration is v²/2a, signed like v. At 1200 px/s
        // that is 1200 × 1200 / 6000 = 240 px, six rows of 40; the minimum 300 px/s travels 15 px.
        const double travel = velocity * std::abs(velocity) / (2 * kDeceleration);
        // Clamped to the ends before rounding, so a fling past the last row lands on it.
        const double to = clampOffset(m_offset - travel);
        scrollToIndex(int(std::lround(to / m_rowHeight)), true);
        return;
    }
    finishSettle();
}

void WheelPicker::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Deltas are added up so that wheels reporting fractions of a 120-unit notch still turn one
    // row per notch: two events of 60 make one row.
    m_wheelAccumulator += event->angleDelta().y();
    int rows = 0;
    // A positive delta (wheel turned away from the user) moves to earlier rows.
    while (m_wheelAccumulator >= 120) {
        m_wheelAccumulator -= 120;
        --rows;
    }
    while (m_wheelAccumulator <= -120) {
        m_wheelAccumulator += 120;
        ++rows;
    }
    if (rows == 0)
        return;
    // Counts from targetIndex, so notches during an animation add to where it was heading.
    const int to = std::clamp(targetIndex() + rows, 0, m_count - 1);
    if (to == targetIndex() && !isSettling())
        return;
    // The wheel jumps without animation.
    scrollToIndex(to, false);
}

void WheelPicker::keyPressEvent(QKeyEvent *event)
{
    // A page is the number of rows that fit minus one, never less than one: height 200 with
    // rowHeight 40 gives 4.
    const int page = std::max(1, m_height / m_rowHeight - 1);
    int to;
    switch (event->key()) {
    case Qt::Key_Up: to = targetIndex() - 1; break;
    case Qt::Key_Down: to = targetIndex() + 1; break;
    case Qt::Key_PageUp: to = targetIndex() - page; break;
    case Qt::Key_PageDown: to = targetIndex() + page; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = m_count - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // setCurrentIndex clamps, so Up on row 0 or a page past the end stays in range.
    setCurrentIndex(to);
}
