/*
 * Plays an rlottie animation as a pull-to-refresh header. UploadAnimation loads the file, lists
 * its named markers and rasterizes single frames. UploadController keeps one layer per known
 * marker and advances only the layer named by currentName. UploadHeaderWidget runs a 16 ms timer
 * while the header is pulled into view, loops the idle marker on its own clock, and paints the
 * idle frame with the Sync layer over it at that layer's weight. UploadHeader owns the notifier
 * and the widget and passes each pull state through the notifier.
 */
#include "upload_header.h"

#include <QFile>
#include <QPainter>
#include <rlottie.h>

// ---- the animation file ----

std::shared_ptr<UploadAnimation> UploadAnimation::load(const QString &resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray json = file.readAll();
    std::shared_ptr<UploadAnimation> out(new UploadAnimation);
    // No cache: rlottie keys its cache by the given key only.
    out->m_animation = rlottie::Animation::loadFromData(json.toStdString(), resourcePath.toStdString(), "", false);
    if (!out->m_animation)
        return nullptr;
    // A file that reports no positive frame rate is stored as 30 frames per second.
    out->m_frameRate = out->m_animation->frameRate() > 0 ? out->m_animation->frameRate() : 30;
    for (const auto &[name, start, end] : out->m_animation->markers())
        out->m_markers.append(Marker{QString::fromStdString(name), start, end});
    return out;
}

UploadAnimation::~UploadAnimation() = default;

std::optional<UploadAnimation::Marker> UploadAnimation::marker(const QString &name) const
{
    for (const Marker &m : m_markers)
        if (m.name == name)
            return m;
    return std::nullopt;
}

QImage UploadAnimation::render(int frame, const QSize &size) const
{
    if (!m_animation || size.isEmpty())
        return {};
    size_t w = 0, h = 0;
    m_animation->size(w, h);
    if (w == 0 || h == 0)
        return {};
    // Fitted to the height (and never wider than the box), centred.
    const double scale = std::min(double(size.height()) / h, double(size.width()) / w);
    const int fw = std::max(1, int(w * scale)), fh = std::max(1, int(h * scale));
    QImage image(fw, fh, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The surface writes straight into the image's buffer, so the row stride passed must be the
    // image's bytesPerLine.
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(fw), size_t(fh),
                             size_t(image.bytesPerLine()));
    const int last = int(m_animation->totalFrame()) - 1;
    // Out-of-range frames are clamped to 0..totalFrame-1, so an idle time that runs past the
    // file's last frame still renders.
    m_animation->renderSync(size_t(std::clamp(frame, 0, std::max(0, last))), surface);
    return image;
}

// ---- the controller ----

void UploadController::initialize(const std::shared_ptr<UploadAnimation> &animation)
{
    m_animation = animation;
    // Earlier layers are dropped, so pointers from layer() become invalid here; names in
    // animationNames that have no marker in the file get no layer.
    layers.clear();
    if (animation)
        for (const QString &name : std::as_const(animationNames))
            if (const auto m = animation->marker(name))
                layers.append(Layer{name, *m, 0, 0, 1, true});
    isActive = true;
}

void UploadController::play()
{
    // Only the active name changes; the layer keeps the time and blend progress it had, which
    // stop() last reset to zero.
    currentName = QStringLiteral("Sync");
}

void UploadController::stop()
{
    // No layer is called "idle": nothing advances while stopped, and the first frame shows.
    currentName = QStringLiteral("idle");
    for (Layer &l : layers) {
        l.time = 0;
        l.blendTime = 0;
        l.weight = 1;
    }
}

bool UploadController::advance(double elapsedSeconds)
{
    const double rate = m_animation ? m_animation->frameRate() : 30;
    for (Layer &l : layers) {
        if (l.name != currentName)
            continue;
        l.time += elapsedSeconds;
        l.blendTime += elapsedSeconds;
        // The weight ramps linearly from 0 to 1 over blendSeconds after the layer becomes current;
        // if blendSeconds were 0.5, 0.1 s in would give 0.2.
        l.weight = blendSeconds > 0 ? std::min(1.0, l.blendTime / blendSeconds) : 1.0;
        const double duration = l.duration(rate);
        if (l.loops && duration > 0)
            l.time = std::fmod(l.time, duration);
    }
    return !layers.isEmpty();
}

int UploadController::frameOf(const Layer &layer) const
{
    const double rate = m_animation ? m_animation->frameRate() : 30;
    const int frame = layer.marker.startFrame + int(layer.time * rate);
    // For example, a marker spanning 30..60 at 30 fps with time 0.5 s gives frame 45, and a layer
    // that does not loop holds at frame 59 once past its end.
    return std::clamp(frame, layer.marker.startFrame, std::max(layer.marker.startFrame, layer.marker.endFrame - 1));
}

const UploadController::Layer *UploadController::layer(const QString &name) const
{
    for (const Layer &l : layers)
        if (l.name == name)
            return &l;
    return nullptr;
}

// ---- the content ----

UploadHeaderWidget::UploadHeaderWidget(PullStateNotifier *notifier, QWidget *parent)
    : QWidget(parent), m_animation(UploadAnimation::load())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_controller.initialize(m_animation);
    m_controller.stop();
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        // The first timeout after the clock is invalidated counts as zero seconds and starts the
        // clock. Later timeouts use the real gap, capped at 0.1 s so that a stalled event loop
        // does not make the animation jump.
        const double elapsed = m_clock.isValid() ? m_clock.restart() / 1000.0 : 0.0;
        if (!m_clock.isValid())
            m_clock.start();
        tick(std::min(elapsed, 0.1));
    });
    connect(notifier, &PullStateNotifier::changed, this, &UploadHeaderWidget::onState);
    onState(notifier->value());
}

void UploadHeaderWidget::onState(const PullState &state)
{
    switch (state.mode) {
    case PullState::Armed:
    case PullState::Refresh:
    case PullState::Refreshed:
    case PullState::Done:
        if (m_controller.currentName != QLatin1String("Sync"))
            m_controller.play();
        break;
    default:
        // Every other mode resets all layers, so the next pull starts Sync from its first frame
        // and blends it in afresh.
        m_controller.stop();
        break;
    }
    // The player runs while the header can be seen.
    if (state.offset > 0 && !m_frames.isActive()) {
        // Invalidating the clock makes the first tick zero-length instead of counting the time the
        // header spent hidden.
        m_clock.invalidate();
        m_frames.start();
    } else if (state.offset <= 0) {
        m_frames.stop();
    }
    update();
}

void UploadHeaderWidget::tick(double elapsedSeconds)
{
    if (m_animation)
        if (const auto idle = m_animation->marker(QStringLiteral("idle"))) {
            const double duration = (idle->endFrame - idle->startFrame) / m_animation->frameRate();
            // The idle loop keeps its own time, separate from the controller's; a marker of zero
            // length pins it to its first frame.
            m_idleTime = duration > 0 ? std::fmod(m_idleTime + elapsedSeconds, duration) : 0;
        }
    m_controller.advance(elapsedSeconds);
    update();
}

QRect UploadHeaderWidget::boxRect() const
{
    return QRect(0, height() - kBoxHeight, width(), kBoxHeight);
}

void UploadHeaderWidget::paintEvent(QPaintEvent *)
{
    if (!m_animation)
        return;
    QPainter p(this);
    const QRect box = boxRect();
    const qreal dpr = devicePixelRatioF();
    // Rendering at device pixels and then tagging the image with dpr keeps it sharp on
    // high-density screens while it is drawn at logical size.
    const QSize pixels(qRound(box.width() * dpr), qRound(box.height() * dpr));
    auto draw = [&](int frame, double opacity) {
        QImage image = m_animation->render(frame, pixels);
        if (image.isNull())
            return;
        image.setDevicePixelRatio(dpr);
        const QSizeF logical = image.deviceIndependentSize();
        p.setOpacity(opacity);
        p.drawImage(QPointF(box.left() + (box.width() - logical.width()) / 2,
                            box.top() + (box.height() - logical.height()) / 2),
                    image);
    };
    // Idle is drawn first at full opacity, and Sync is drawn on top at its blend weight.
    if (const auto idle = m_animation->marker(QStringLiteral("idle")))
        draw(idle->startFrame + int(m_idleTime * m_animation->frameRate()), 1.0);
    if (const auto *sync = m_controller.layer(QStringLiteral("Sync")))
        draw(m_controller.frameOf(*sync), sync->weight);
}

// ---- the header ----

UploadHeader::UploadHeader(QWidget *parent) : PullToRefreshHeader(parent)
{
    setObjectName(QStringLiteral("UploadHeader"));
    m_notifier = new PullStateNotifier(this);
    m_content = new UploadHeaderWidget(m_notifier, this);
}

PullToRefreshHeader::Settings UploadHeader::settings() const
{
    Settings s;
    s.extent = 80;
    s.triggerDistance = 100;
    s.floating = false;
    s.completionMs = 1000;
    s.infiniteRefresh = false;
    s.hapticFeedback = false;
    s.overScroll = true;
    s.background = Qt::transparent;
    return s;
}

void UploadHeader::onPullState(const PullState &state)
{
    m_notifier->setValue(state);
}

void UploadHeader::resizeEvent(QResizeEvent *event)
{
    PullToRefreshHeader::resizeEvent(event);
    // The content covers the whole header, so boxRect stays anchored to its bottom edge as the
    // header grows.
    m_content->setGeometry(rect());
}
