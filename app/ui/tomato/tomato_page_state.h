#pragma once
// The focus timer's engine: work and rest phases counted by a one-second ticker (or an
// open-ended count-up), the focus records written at every pause, phase end and "结束",
// the credit to the selected task, the dialogs between phases, the end sounds, the
// keep-awake switch and the white noise that plays while a focus phase runs. The timer
// page shows this state and forwards its buttons here.
#include "utils/dialog_util/dialog_route.h"
#include "utils/event_bus.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AudioPlayer;
class QWidget;
class TomatoSettingProvider;

// The one-second ticker of a running phase. Tests install a factory of hand-driven ones.
class TomatoTicker {
public:
    using Factory = std::function<std::unique_ptr<TomatoTicker>()>;

    virtual ~TomatoTicker() = default;
    // Calls `tick` every second until stopped.
    virtual void start(std::function<void()> tick) = 0;
    virtual void stop() = 0;

    static std::unique_ptr<TomatoTicker> create();
    // An empty factory restores the event loop's timer.
    static void setFactoryForTesting(Factory factory);
};

// One white-noise track: the name shown, its picture and its sound.
struct WhiteNoiseTrack {
    const char *name;
    const char *picture; // "assets/icons/..."
    const char *sound;   // "assets/audios/..."
};

class TomatoPageState : public QObject {
    Q_OBJECT
public:
    // The dialogs between phases, by title.
    enum class Dialog { None, End, Paused, SkipRest, FocusEnded, RestEnded };

    static constexpr int kTrackCount = 10;
    static const WhiteNoiseTrack &track(int index); // clamped to the ten tracks
    static QString assetUrl(const char *assetPath); // "qrc:/assets/..."

    // Dialogs open over the screen that holds `context`.
    explicit TomatoPageState(QWidget *context, QObject *parent = nullptr);
    // Stops the ticker, the noise and the keep-awake switch. A segment still open is not
    // recorded.
    ~TomatoPageState() override;

    // ---- state ----
    int elapsedSeconds = 0;
    bool isRunning = false;
    bool isFocus = true;
    bool isCountDown = true;
    bool isImmersive = false;
    qint64 startTime = 0; // wall clock (ms) at the start of the open focus segment; 0 = none
    qint64 endTime = 0;   // end of the segment being recorded; 0 outside a record write

    int whiteNoiseIndex = 0;     // the chosen track
    int playingNoiseIndex = -1;  // the track the noise player plays; -1 = none
    bool isWhiteNoiseOn = false; // the user wants noise during focus

    // Seconds of the current phase, from the settings at each call.
    int getCurrentMaxLength() const;
    // Not running and nothing counted: the mode tabs show.
    bool isIdle() const { return !isRunning && elapsedSeconds == 0; }
    // Seconds shown by the ring: what is left in the countdown (never below 0), the time
    // run in the count-up.
    int shownSeconds() const;
    QString shownText() const;
    // The ring's fill, 0 to 1.
    double progress() const;
    // The main button's label: "跳过", "暂停", "继续" or "开始".
    QString mainButtonText() const;
    // "结束" shows while a focus phase runs.
    bool showsEndButton() const { return isRunning && isFocus; }

    // ---- actions ----
    void onMainButton();
    void onEndButton();
    // The mode tabs (only while idle): countdown or count-up.
    void setCountDown(bool countDown);
    // The "沉浸模式" chip (only while running): sets the flag; the page opens the view.
    void enterImmersive();
    // The application's lifecycle: active takes the keep-awake switch (while running),
    // hidden or suspended releases it.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // The white-noise button: during a running focus phase it turns the noise on or off;
    // at any other time it only says so.
    void onWhiteNoiseButton();
    // A track chosen in the list: stored, and switched to at once when noise plays.
    void chooseWhiteNoise(int index);
    // Makes the noise player follow the state: one track playing from its start while a
    // focus phase runs with noise on, silence otherwise.
    void changeWhiteNoiseState();

    // The dialog open now, if any.
    Dialog openDialog() const { return m_dialog; }
    DialogRoute *dialogRoute() const;
    AudioPlayer *noisePlayer() const { return m_player.get(); }

    // The ticker's step (public for the page's own tests of the screen).
    void tick();

signals:
    // After every state change the screen redraws.
    void changed();
    // The noise started or stopped: the track's picture turns or stands still.
    void rotationChanged(bool turning);

private:
    void startCountdownTimer();
    void cancelTimer();
    void phaseEnd();
    void saveTomatoHistory(int completeType);
    void wakeLockStart();
    void wakeLockEnd();
    void playEndSound(bool focusEnded);
    void showDialog(Dialog dialog);
    void afterTransition();

    // Transitions into a running phase.
    void startFocusSegment();
    void runFocus(bool newPhase);
    void runRest(bool newPhase);

    TomatoSettingProvider &settings() const;
    AudioPlayer *ensureNoisePlayer();

    QPointer<QWidget> m_context;
    std::unique_ptr<TomatoTicker> m_timer;
    std::unique_ptr<AudioPlayer> m_player;
    qint64 m_startElapsed = 0; // forward-only clock at the segment's start
    Dialog m_dialog = Dialog::None;
    // Held as a QObject: the route's destroyed() arrives after its own destructor has run,
    // when it is no DialogRoute any more and must not be converted to one.
    QPointer<QObject> m_route;
    EventBus::Subscription m_immersiveSub;
};
