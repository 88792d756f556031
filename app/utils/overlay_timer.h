#pragma once
#include <functional>
#include <memory>

// A one-shot timer for the overlays (toast and loading display times). Tests install a
// factory whose timers they advance by hand.
class OverlayTimer {
public:
    using Factory = std::function<std::unique_ptr<OverlayTimer>()>;

    virtual ~OverlayTimer() = default;
    // Restarts the timer: `fire` runs once after `ms` unless stopped first.
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;

    static std::unique_ptr<OverlayTimer> create();
    // An empty factory restores the event-loop timer.
    static void setFactoryForTesting(Factory factory);
};
