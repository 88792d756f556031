/*
 * Drives overlay timers from a simulated clock for tests. While a FakeOverlayClock exists, the
 * OverlayTimer factory makes Timers that register themselves with it. advance() fires each active
 * timer that comes due within the step, earliest first. Before each callback runs, m_now is set to
 * that timer's due time, so a timer started inside a callback counts from that moment.
 */
#pragma once
#include "utils/overlay_timer.h"

#include <QList>
#include <memory>

// Overlay timers on a hand-driven clock: advance(ms) fires what has come due.
class FakeOverlayClock {
public:
    FakeOverlayClock()
    {
        OverlayTimer::setFactoryForTesting([this] { return std::unique_ptr<OverlayTimer>(new Timer(this)); });
    }
    ~FakeOverlayClock() { OverlayTimer::setFactoryForTesting({}); }

    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            Timer *next = nullptr;
            for (Timer *t : std::as_const(m_timers))
                if (t->active && t->due <= until && (!next || t->due < next->due))
                    next = t;
            if (!next)
                break;
            // Moving the clock before the callback lets a restart inside fire() schedule from this
            // due time, and it may come due again in the same advance.
            m_now = next->due;
            next->active = false;
            // The callback is copied first, because running it may restart or destroy this timer,
            // which would overwrite or free next->fire during the call.
            auto fire = next->fire;
            fire();
        }
        m_now = until;
    }

private:
    struct Timer : OverlayTimer {
        explicit Timer(FakeOverlayClock *c) : clock(c) { clock->m_timers.append(this); }
        ~Timer() override { clock->m_timers.removeAll(this); }
        void start(int ms, std::function<void()> f) override
        {
            due = clock->m_now + ms;
            fire = std::move(f);
            active = true;
        }
        void stop() override { active = false; }
        FakeOverlayClock *clock;
        qint64 due = 0;
        bool active = false;
        std::function<void()> fire;
    };

    qint64 m_now = 0;
    QList<Timer *> m_timers;
};
