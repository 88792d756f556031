/*
 * Runs the focus timer behind the tomato page. A one-second ticker advances elapsedSeconds, and
 * each tick publishes the shown time, keeps the screen awake and ends the phase once a countdown
 * reaches its length. Phase ends, the main and end buttons and every dialog answer go through
 * runFocus, runRest or a stop, then afterTransition, which brings the white-noise player in line
 * with the new state and emits changed for the page to redraw. Focus segments are timed on the
 * forward-only clock and saved as records that credit the selected task.
 */
#include "tomato_page_state.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/tomato_setting_provider.h"
#include "provider/tomato_timer_provider.h"
#include "tomato_dialog.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/my_time_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <algorithm>

// ---- the ticker ----

namespace {

// The default ticker: a QTimer that calls the callback given to start once per second.
class QtTicker final : public TomatoTicker {
public:
    QtTicker()
    {
        m_timer.setInterval(1000);
        // PreciseTimer asks Qt for millisecond accuracy instead of the coarse default, since each
        // timeout counts as one whole second.
        m_timer.setTimerType(Qt::PreciseTimer);
    }
    void start(std::function<void()> tick) override
    {
        // Drops the callback from an earlier start, so a second start never leaves two ticks
        // firing each second.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

// A function-local static, so the factory exists on first use and is empty until a test sets one.
TomatoTicker::Factory &tickerFactory()
{
    static TomatoTicker::Factory factory;
    return factory;
}

// Each entry holds a track's name, picture path and sound path; the position in this table is the
// index that is saved and that changeWhiteNoiseState plays.
const WhiteNoiseTrack kTracks[TomatoPageState::kTrackCount] = {
    {"春雨", "assets/icons/white_noise_rain.webp", "assets/audios/white_noise_1_rain.mp3"},
    {"溪流", "assets/icons/white_noise_river.webp", "assets/audios/white_noise_2_river.mp3"},
    {"森林", "assets/icons/white_noise_forest.webp", "assets/audios/white_noise_4_forest.mp3"},
    {"鸟鸣", "assets/icons/white_noise_bird.webp", "assets/audios/white_noise_5_bird.mp3"},
    {"大海", "assets/icons/white_noise_ocean.webp", "assets/audios/white_noise_6_far_ocean.mp3"},
    {"炉火", "assets/icons/white_noise_fire.webp", "assets/audios/white_noise_7_fire.mp3"},
    {"风声", "assets/icons/white_noise_wind.webp", "assets/audios/white_noise_8_wind.mp3"},
    {"雷雨", "assets/icons/white_noise_big_rain.webp", "assets/audios/white_noise_9_big_rain.mp3"},
    {"催眠", "assets/icons/white_noise_sleep.webp", "assets/audios/white_noise_10_sleep.mp3"},
    {"宇宙", "assets/icons/white_noise_universe.webp", "assets/audios/white_noise_11_universe.mp3"},
};

} // namespace

std::unique_ptr<TomatoTicker> TomatoTicker::create()
{
    // A set factory wins; an empty one falls through to QtTicker, so setting an empty Factory
    // brings back the default.
    if (const auto &factory = tickerFactory())
        return factory();
    return std::make_unique<QtTicker>();
}

void TomatoTicker::setFactoryForTesting(Factory factory)
{
    tickerFactory() = std::move(factory);
}

// ---- the state ----

const WhiteNoiseTrack &TomatoPageState::track(int index)
{
    // Out-of-range indexes take the nearest end: -3 gives the first track and 99 gives the last.
    return kTracks[std::clamp(index, 0, kTrackCount - 1)];
}

QString TomatoPageState::assetUrl(const char *assetPath)
{
    // For example, "assets/audios/empty.mp3" becomes "qrc:/assets/audios/empty.mp3", the resource
    // URL that the player loads.
    return QStringLiteral("qrc:/") + QString::fromUtf8(assetPath);
}

TomatoPageState::TomatoPageState(QWidget *context, QObject *parent) : QObject(parent), m_context(context)
{
    // The immersive view says it closed; the flag it carries is not read.
    m_immersiveSub = eventBus().on<ChangeImmersiveEvent>(this, [this](const ChangeImmersiveEvent &) {
        isImmersive = false;
        emit changed();
    });

    // The saved index is clamped, so a stored value outside the table still picks a track.
    whiteNoiseIndex = std::clamp(SpUtil::getData<int>(SpKeys::tomatoWhiteNoiseIndex, 0), 0, kTrackCount - 1);
}

AudioPlayer *TomatoPageState::ensureNoisePlayer()
{
    // The page's own looping noise player, made when noise is first wanted so that opening
    // the planner does not wait for the audio output. On the desktop the silent sound plays
    // first so that the output is ready before the first track.
    if (m_player)
        return m_player.get();
    auto *plugin = PluginRegistry::get<AudioPlayerInterface>();
    // With no audio plugin, no player is kept and nullptr is returned, so a later call tries
    // again.
    if (!plugin)
        return nullptr;
    m_player.reset(plugin->createPlayer());
    if (m_player) {
        m_player->setSource(QUrl(assetUrl("assets/audios/empty.mp3")));
        m_player->play();
        // Looping is set on the player, so the silent sound and every later track repeat until
        // they are paused.
        m_player->setLooping(true);
    }
    return m_player.get();
}

TomatoPageState::~TomatoPageState()
{
    // Cancelled first, so the immersive callback no longer runs while the rest is torn down.
    m_immersiveSub.cancel();
    if (m_player) {
        m_player->pause();
        m_player->seek(0);
        m_player.reset();
    }
    cancelTimer();
    // The keep-awake switch goes with the timer.
    wakeLockEnd();
    // A dialog this state opened and that is still open closes along with it.
    if (DialogRoute *route = dialogRoute())
        route->close();
}

DialogRoute *TomatoPageState::dialogRoute() const
{
    // Gives nullptr once the route has been destroyed, because the pointer it holds is cleared
    // then.
    return qobject_cast<DialogRoute *>(m_route.data());
}

TomatoSettingProvider &TomatoPageState::settings() const
{
    return ThemeWrapper::of<TomatoSettingProvider>();
}

int TomatoPageState::getCurrentMaxLength() const
{
    const auto &s = settings();
    // A work length of 25 gives 1500 seconds; a rest length of 5 gives 300.
    return (isFocus ? s.tomatoWorkLength : s.tomatoRestLength) * 60;
}

int TomatoPageState::shownSeconds() const
{
    if (!isCountDown)
        return elapsedSeconds;
    // A work length cut below the time already run shows 00:00, not a negative time.
    return std::max(0, getCurrentMaxLength() - elapsedSeconds);
}

QString TomatoPageState::shownText() const
{
    return MyTimeUtil::timeMMSSEs(shownSeconds());
}

double TomatoPageState::progress() const
{
    // When counting up, the ring fills once a minute: 90 seconds gives 30/60 = 0.5.
    if (!isCountDown)
        return (elapsedSeconds % 60) / 60.0;
    const int max = getCurrentMaxLength();
    // A stored length of 0 gives a full ring, never a division by zero.
    if (max <= 0)
        return 1.0;
    // 300 of 1500 seconds gives 0.2; the clamp holds the ring at 1 if the length is cut below the
    // time already run.
    return std::clamp(double(elapsedSeconds) / max, 0.0, 1.0);
}

QString TomatoPageState::mainButtonText() const
{
    // Rest always shows "跳过", even while stopped; a stopped focus that has time on it shows "继续".
    if (!isFocus)
        return QStringLiteral("跳过");
    if (isRunning)
        return QStringLiteral("暂停");
    if (elapsedSeconds > 0)
        return QStringLiteral("继续");
    return QStringLiteral("开始");
}

// ---- the ticker's step ----

void TomatoPageState::startCountdownTimer()
{
    // The ticker is made once and reused; each start replaces its callback.
    if (!m_timer)
        m_timer = TomatoTicker::create();
    m_timer->start([this] { tick(); });
}

void TomatoPageState::cancelTimer()
{
    if (m_timer)
        m_timer->stop();
}

void TomatoPageState::tick()
{
    // Ignores a tick that comes in after a stop.
    if (!isRunning)
        return;
    // Applied again on each tick, so a change to the keep-awake setting takes effect within a
    // second.
    wakeLockStart();
    elapsedSeconds += 1;
    ThemeWrapper::of<TomatoTimerProvider>().setTimerStr(shownText(), isFocus);
    // With a length of 1500, the tick that brings elapsedSeconds to 1500 leaves 0, which is below
    // 1, so the phase ends.
    if (isCountDown && getCurrentMaxLength() - elapsedSeconds < 1)
        phaseEnd();
    emit changed();
}

void TomatoPageState::phaseEnd()
{
    isRunning = false;
    // Stopped before any dialog, so no tick runs while the question is open.
    cancelTimer();
    wakeLockEnd();
    const bool ring = settings().tomatoRingWhenFinish;
    if (isFocus) {
        // Saves with completeType 1, the same value that the End dialog's confirm uses; a pause
        // saves 2.
        saveTomatoHistory(1);
        if (ring)
            playEndSound(true);
        // In the immersive view the next phase starts at once without asking; otherwise a dialog
        // lets the user choose.
        if (isImmersive)
            runRest(true);
        else
            showDialog(Dialog::FocusEnded);
    } else {
        if (ring)
            playEndSound(false);
        if (isImmersive)
            runFocus(true);
        else
            showDialog(Dialog::RestEnded);
    }
    // After an immersive switch to rest, this also stops the noise, because noise plays only
    // during focus.
    afterTransition();
}

void TomatoPageState::playEndSound(bool focusEnded)
{
    // On the app-wide short-sound player: nothing plays while the root page has none.
    if (focusEnded)
        MediaUtil::playTomatoEndAudio();
    else
        MediaUtil::playRestEndAudio();
}

// ---- records ----

void TomatoPageState::saveTomatoHistory(int completeType)
{
    // A startTime of 0 means no open segment, so a second save writes nothing: a pause followed by
    // End records only the pause.
    if (startTime == 0)
        return;
    // The length comes from the forward-only clock, so a wall clock set back or forward
    // during the segment changes neither the length nor its sign.
    const qint64 seconds = std::max<qint64>(0, (Clock::elapsedMs() - m_startElapsed) / 1000);
    // The end is derived from the start: 1500 measured seconds add 1 500 000 ms.
    endTime = startTime + seconds * 1000;

    auto &database = DatabaseProvider::current();
    // A copy taken before setSelectedTodo replaces the selection.
    const std::optional<Todo> selected = database.selectedTodo;
    QString todoIndexId;
    if (selected) {
        todoIndexId = selected->todoIndexId;
        // The credit adds to the stored row, so that edits made meanwhile stay; the
        // selection then holds the stored row.
        database.addFocusLength(todoIndexId, seconds);
        const auto rows = database.todosWithIndexId(todoIndexId);
        if (!rows.isEmpty())
            database.setSelectedTodo(rows.first());
    }

    // Every record saved here is a focus segment, with tomatoType 1 and syncState 0, and credits
    // the task chosen when it ended.
    TomatoesCompanion record;
    record.todoIndexId = todoIndexId;
    record.tomatoType = 1;
    record.completeType = completeType;
    record.focusLength = seconds;
    record.startTime = startTime;
    record.endTime = endTime;
    record.syncState = 0;
    database.insertTomatoesCompanion(record);

    // Closes the segment, so it is saved only once.
    startTime = 0;
    endTime = 0;
}

// ---- keep the screen awake ----

void TomatoPageState::wakeLockStart()
{
    auto *wakelock = PluginRegistry::get<WakelockInterface>();
    if (!wakelock)
        return;
    // Held only while the timer runs and the setting asks for it; turning the setting off
    // lets go at the next tick.
    wakelock->setEnabled(isRunning && settings().tomatoKeepLight);
}

void TomatoPageState::wakeLockEnd()
{
    if (auto *wakelock = PluginRegistry::get<WakelockInterface>())
        wakelock->setEnabled(false);
}

void TomatoPageState::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // Coming back to the foreground applies the lock again (held only while running); hidden or
    // suspended lets it go; inactive leaves it as it is.
    if (state == Qt::ApplicationActive)
        wakeLockStart();
    else if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        wakeLockEnd();
}

// ---- transitions ----

void TomatoPageState::startFocusSegment()
{
    // The wall-clock time goes into the record; the elapsed clock measures the length.
    startTime = Clock::currentMSecsSinceEpoch();
    m_startElapsed = Clock::elapsedMs();
}

void TomatoPageState::runFocus(bool newPhase)
{
    // Each start or resume opens a new segment, so a focus that was paused and then resumed is
    // saved as two records.
    startFocusSegment();
    isRunning = true;
    isFocus = true;
    // A resume keeps elapsedSeconds, so the countdown carries on from where it stopped.
    if (newPhase)
        elapsedSeconds = 0;
    startCountdownTimer();
}

void TomatoPageState::runRest(bool newPhase)
{
    // Rest opens no segment and is never recorded.
    isRunning = true;
    isFocus = false;
    if (newPhase)
        elapsedSeconds = 0;
    startCountdownTimer();
}

void TomatoPageState::afterTransition()
{
    // The noise is updated before changed, so the page redraws from the settled state.
    changeWhiteNoiseState();
    emit changed();
}

void TomatoPageState::onMainButton()
{
    if (!isFocus) {
        // "跳过": ask before leaving the rest.
        isRunning = false;
        cancelTimer();
        wakeLockEnd();
        showDialog(Dialog::SkipRest);
    } else if (isRunning) {
        // "暂停": the segment ends here.
        isRunning = false;
        cancelTimer();
        wakeLockEnd();
        // Saved before the dialog, since resuming starts a new segment.
        saveTomatoHistory(2);
        showDialog(Dialog::Paused);
    } else {
        // "开始" / "继续".
        runFocus(false);
    }
    // Runs after all three branches, including the one that only opens a dialog.
    afterTransition();
}

void TomatoPageState::onEndButton()
{
    if (!showsEndButton())
        return;
    // The ticker keeps running behind the question.
    showDialog(Dialog::End);
    emit changed();
}

void TomatoPageState::setCountDown(bool countDown)
{
    // Count-down or count-up can change only while idle, so a running phase keeps its meaning.
    if (!isIdle())
        return;
    isCountDown = countDown;
    emit changed();
}

void TomatoPageState::enterImmersive()
{
    if (!isRunning)
        return;
    isImmersive = true;
    emit changed();
}

// ---- dialogs ----

void TomatoPageState::showDialog(Dialog dialog)
{
    TomatoDialog::Content dialogContent;
    // Wraps each answer so that any answer, even an empty one, ends with afterTransition.
    auto act = [this](std::function<void()> effect) {
        return [this, effect = std::move(effect)] {
            if (effect)
                effect();
            afterTransition();
        };
    };
    switch (dialog) {
    case Dialog::End:
        dialogContent = {QStringLiteral("结束"), QStringLiteral("close"), QStringLiteral("确定要结束吗？"),
                QStringLiteral("取消"), act({}), QStringLiteral("确定"), act([this] {
                    saveTomatoHistory(1);
                    isRunning = false;
                    isFocus = true;
                    elapsedSeconds = 0;
                    cancelTimer();
                    wakeLockEnd();
                })};
        break;
    case Dialog::Paused:
        dialogContent = {QStringLiteral("已暂停"), QStringLiteral("pause"), QStringLiteral("处理完突发事件就赶快回来吧"),
                QString(), {}, QStringLiteral("继续专注"), act([this] { runFocus(false); })};
        break;
    case Dialog::SkipRest:
        dialogContent = {QStringLiteral("跳过休息"), QStringLiteral("restore"),
                QStringLiteral("劳逸结合才能提高工作效率，您确定要跳过休息立刻工作吗？"), QStringLiteral("继续休息"),
                act([this] { runRest(false); }), QStringLiteral("确定跳过"), act([this] { runFocus(true); })};
        break;
    case Dialog::FocusEnded:
        dialogContent = {QStringLiteral("番茄钟结束"), QStringLiteral("restore"), QStringLiteral("一个番茄钟结束啦，是否要休息一下"),
                QStringLiteral("继续工作"), act([this] { runFocus(true); }), QStringLiteral("休息一下"),
                act([this] { runRest(true); })};
        break;
    case Dialog::RestEnded:
        dialogContent = {QStringLiteral("休息结束"), QStringLiteral("restore"), QStringLiteral("休息结束啦，是否现在继续工作"),
                QStringLiteral("再休息会"), act([this] { runRest(true); }), QStringLiteral("继续工作"),
                act([this] { runFocus(true); })};
        break;
    case Dialog::None:
        return;
    }

    const QWidget *context = m_context;
    // Without a context widget nothing opens, and m_dialog keeps its previous value.
    if (!context)
        return;
    auto *content = new TomatoDialog(dialogContent);
    DialogRoute::Options options;
    options.barrierDismissible = false; // neither a click outside nor Esc closes it
    options.maxWidth = 360;
    DialogRoute *route = DialogRoute::open(context, content, options);
    m_dialog = dialog;
    m_route = route;
    // Guarded pointers, because the answer can come after the state or the route is gone.
    QPointer<TomatoPageState> self(this);
    QPointer<DialogRoute> guard(route);
    content->onAction = [self, guard](const TomatoDialog::Effect &effect) {
        // The dialog closes after its action's effect.
        if (self && self->m_route.data() == guard.data()) {
            self->m_dialog = Dialog::None;
            self->m_route = nullptr;
        }
        if (self && effect)
            effect();
        if (guard)
            guard->close();
    };
    // A route closed any other way also clears the record; m_dialog resets only when no route at
    // all is open.
    connect(route, &QObject::destroyed, this, [this](QObject *gone) {
        if (m_route.data() == gone || m_route.isNull()) {
            m_route = nullptr;
            if (m_dialog != Dialog::None && DialogRoute::openRoutes().isEmpty())
                m_dialog = Dialog::None;
        }
    });
}

// ---- white noise ----

void TomatoPageState::onWhiteNoiseButton()
{
    // Noise can be toggled only during a running focus.
    if (!(isFocus && isRunning)) {
        ToastUtil::showInfo(QStringLiteral("仅专注时才能播放白噪声"));
        return;
    }
    isWhiteNoiseOn = !isWhiteNoiseOn;
    emit changed();
    changeWhiteNoiseState();
}

void TomatoPageState::chooseWhiteNoise(int index)
{
    // Unlike track, an index out of range is ignored here, not clamped.
    if (index < 0 || index >= kTrackCount)
        return;
    whiteNoiseIndex = index;
    SpUtil::saveData(SpKeys::tomatoWhiteNoiseIndex, index);
    emit changed();
    changeWhiteNoiseState();
}

void TomatoPageState::changeWhiteNoiseState()
{
    const bool wanted = isFocus && isRunning && isWhiteNoiseOn;
    // The player is restarted only when the wanted track differs from the one playing.
    if (wanted && playingNoiseIndex != whiteNoiseIndex) {
        // -1 means silence, so starting from silence sends rotationChanged(true) to start the
        // picture turning.
        if (playingNoiseIndex == -1) {
            emit rotationChanged(true);
        } else if (m_player) {
            m_player->pause();
            m_player->seek(0);
        }
        // If no player can be made, playingNoiseIndex stays as it was, so the next call tries
        // again.
        if (!ensureNoisePlayer())
            return; // nothing to play on; the next application tries again
        m_player->setSource(QUrl(assetUrl(track(whiteNoiseIndex).sound)));
        m_player->play();
        playingNoiseIndex = whiteNoiseIndex;
    } else if (!wanted && playingNoiseIndex != -1) {
        emit rotationChanged(false);
        if (m_player) {
            m_player->pause();
            m_player->seek(0);
        }
        playingNoiseIndex = -1;
    }
}
