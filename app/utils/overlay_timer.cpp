/*
 * Creates one-shot overlay timers: by default a single-shot QTimer on the event loop, or, once a
 * test installs a factory, that factory's timers until an empty factory is set.
 */
#include "overlay_timer.h"

#include <QTimer>

namespace {

class QtOverlayTimer final : public OverlayTimer {
public:
    QtOverlayTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Copied first, so a callback that calls start() again and replaces m_fire keeps
            // running on a live copy.
            if (auto fire = m_fire)
                fire();
        });
    }
    void start(int ms, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

OverlayTimer::Factory &factory()
{
    static OverlayTimer::Factory f;
    return f;
}

} // namespace

std::unique_ptr<OverlayTimer> OverlayTimer::create()
{
    if (factory())
        return factory()();
    return std::make_unique<QtOverlayTimer>();
}

void OverlayTimer::setFactoryForTesting(Factory f)
{
    factory() = std::move(f);
}
