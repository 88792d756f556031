/*
 * Drives the focus timer entirely from the test. start() brings up a signed-in sync fixture and
 * publishes an audio plug-in and a keep-awake plug-in. It then points the wall clock and the
 * elapsed clock at two fields that the test moves with pass() and tick(), and makes every ticker
 * the timer creates a FakeTomatoTicker that fires only when tick() calls it. The remaining helpers
 * read the newest open TomatoDialog, the toast, the saved tomato rows and the tomato uploads the
 * server logged. start() must succeed before any other member is used.
 */
#pragma once
// The focus timer against hand-driven sources: a ticker fired by the test, a wall clock and
// a forward-only clock that the test moves, a fake audio player and keep-awake switch, and
// a signed-in planner on the stand-in server. Each test file defines FakeConnectivity
// before including this file (see sync_fixture.h) and includes "moc_tomato_fixture.cpp" at its end.
#include "../sync/sync_fixture.h"

#include "provider/theme_wrapper.h"
#include "provider/tomato_setting_provider.h"
#include "provider/tomato_timer_provider.h"
#include "ui/app/overlay_host.h"
#include "ui/tomato/tomato_dialog.h"
#include "ui/tomato/tomato_page_state.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

// Each instance registers itself in `all` for its lifetime so ticker() can find the running one.
// start replaces the stored callback and counts how often the timer started it.
class FakeTomatoTicker : public TomatoTicker {
public:
    static inline QList<FakeTomatoTicker *> all;
    FakeTomatoTicker() { all.append(this); }
    ~FakeTomatoTicker() override { all.removeAll(this); }
    void start(std::function<void()> tick) override
    {
        fn = std::move(tick);
        active = true;
        ++starts;
    }
    // The callback is kept. tick() simply stops finding this ticker until start is called again.
    void stop() override { active = false; }
    std::function<void()> fn;
    bool active = false;
    int starts = 0;
};

// Writes each call as a line in a shared log, so tests can check the order of calls. The
// destructor adds "release", so deleting a player shows up in its log.
class FakeNoisePlayer : public AudioPlayer {
public:
    explicit FakeNoisePlayer(QStringList *log) : m_log(log) {}
    ~FakeNoisePlayer() override { m_log->append(QStringLiteral("release")); }
    void setSource(const QUrl &source) override
    {
        // Only the file name is logged, e.g. a URL ending in "/a/b.mp3" logs "source b.mp3".
        m_log->append(QStringLiteral("source ") + source.fileName());
        // A new source counts as not playing until play() is called.
        m_playing = false;
    }
    void play() override
    {
        m_log->append(QStringLiteral("play"));
        m_playing = true;
    }
    void pause() override
    {
        m_log->append(QStringLiteral("pause"));
        m_playing = false;
    }
    void stop() override
    {
        m_log->append(QStringLiteral("stop"));
        m_playing = false;
    }
    // Seeking is logged but does not change the playing state.
    void seek(qint64 ms) override { m_log->append(QStringLiteral("seek %1").arg(ms)); }
    void setLooping(bool looping) override { m_log->append(looping ? QStringLiteral("loop") : QStringLiteral("once")); }
    bool isPlaying() const override { return m_playing; }

private:
    QStringList *m_log;
    bool m_playing = false;
};

// Each player logs into its own list, in the order the players were made.
class TomatoFakeAudio : public QObject, public AudioPlayerInterface {
    Q_OBJECT
    Q_INTERFACES(AudioPlayerInterface)
public:
    AudioPlayer *createPlayer() override
    {
        // The fixture keeps the log in `logs`, so it stays readable after the player is deleted,
        // with "release" as its last entry.
        logs.append(std::make_shared<QStringList>());
        return new FakeNoisePlayer(logs.last().get());
    }
    QList<std::shared_ptr<QStringList>> logs;
};

class FakeWakelock : public QObject, public WakelockInterface {
    Q_OBJECT
    Q_INTERFACES(WakelockInterface)
public:
    void setEnabled(bool enabled) override
    {
        on = enabled;
        ++calls;
    }
    bool isEnabled() const override { return on; }
    bool on = false;
    int calls = 0;
};

struct TomatoFixture {
    std::unique_ptr<SyncFixture> sync;
    std::unique_ptr<QWidget> window;
    TomatoFakeAudio *audio = nullptr;
    FakeWakelock *wakelock = nullptr;
    // Milliseconds since the epoch, returned by the wall-clock hook and moved only by pass().
    qint64 wallMs = 0;
    // Returned by the elapsed-clock hook. It starts at a fixed non-zero value and only moves
    // forward through pass().
    qint64 elapsedMs = 0;

    bool start()
    {
        sync = std::make_unique<SyncFixture>();
        // On failure nothing else is installed, and audio and wakelock stay null for the
        // destructor.
        if (!sync->start())
            return false;
        audio = new TomatoFakeAudio;
        wakelock = new FakeWakelock;
        PluginRegistry::instance().publish(QStringLiteral("TomatoFakeAudio"), audio);
        PluginRegistry::instance().publish(QStringLiteral("FakeWakelock"), wakelock);
        wallMs = QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toMSecsSinceEpoch();
        elapsedMs = 5'000'000;
        // Both hooks read the fields live, so pass() immediately changes what the code under test
        // sees.
        Clock::setNowForTesting([this] { return QDateTime::fromMSecsSinceEpoch(wallMs); });
        Clock::setElapsedForTesting([this] { return elapsedMs; });
        TomatoTicker::setFactoryForTesting([] { return std::make_unique<FakeTomatoTicker>(); });
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        OverlayHost::set(window.get());
        return true;
    }

    ~TomatoFixture()
    {
        // Open routes are deleted outright before the overlay host is cleared and the window
        // destroyed.
        for (DialogRoute *r : DialogRoute::openRoutes())
            delete r;
        OverlayHost::set(nullptr);
        window.reset();
        TomatoTicker::setFactoryForTesting({});
        sync.reset();
        delete audio;
        delete wakelock;
    }

    TomatoSettingProvider &settings() { return ThemeWrapper::of<TomatoSettingProvider>(); }
    TomatoTimerProvider &timerText() { return ThemeWrapper::of<TomatoTimerProvider>(); }

    // Moves both clocks by `ms`.
    void pass(qint64 ms)
    {
        wallMs += ms;
        elapsedMs += ms;
    }

    static FakeTomatoTicker *ticker()
    {
        // Returns the first active ticker in creation order. It returns null when none is running,
        // which is how tick() knows the timer stopped.
        for (FakeTomatoTicker *t : std::as_const(FakeTomatoTicker::all))
            if (t->active)
                return t;
        return nullptr;
    }
    // `n` seconds pass with a tick each; stops early when the ticker stops.
    int tick(int n)
    {
        int done = 0;
        // Each step moves both clocks by one second before firing, so the callback sees the new
        // time. For example, tick(3) with a ticker that the second callback stops runs two
        // callbacks and returns 2.
        for (; done < n; ++done) {
            FakeTomatoTicker *t = ticker();
            if (!t)
                break;
            pass(1000);
            t->fn();
        }
        return done;
    }

    // ---- dialogs ----
    static TomatoDialog *dialog()
    {
        const auto routes = DialogRoute::openRoutes();
        // Searches from the newest route backwards and skips closed ones, so a dialog stacked over
        // another is the one that is read.
        for (auto it = routes.crbegin(); it != routes.crend(); ++it)
            if (auto *d = qobject_cast<TomatoDialog *>((*it)->content()); d && !(*it)->isClosed())
                return d;
        return nullptr;
    }
    static QString dialogText(const char *name)
    {
        TomatoDialog *d = dialog();
        // Looks up a QLabel by object name. It gives an empty string when there is no dialog or no
        // such label.
        auto *label = d ? d->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
        return label ? label->text() : QString();
    }
    static QString dialogTitle() { return dialogText("TomatoDialogTitle"); }
    static QString dialogMessage() { return dialogText("TomatoDialogMessage"); }
    static QStringList dialogActions()
    {
        QStringList texts;
        // Button texts come in findChildren order. The list is empty when no dialog is open.
        if (TomatoDialog *d = dialog())
            for (auto *b : d->findChildren<QPushButton *>(QStringLiteral("TomatoDialogAction")))
                texts << b->text();
        return texts;
    }
    static bool choose(const QString &action)
    {
        if (TomatoDialog *d = dialog())
            for (auto *b : d->findChildren<QPushButton *>(QStringLiteral("TomatoDialogAction")))
                if (b->text() == action) {
                    b->click();
                    QCoreApplication::processEvents();
                    return true;
                }
        return false;
    }
    static QString toastText()
    {
        QWidget *t = ToastUtil::current();
        auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
        return label ? label->text() : QString();
    }

    // ---- records ----
    QList<Tomato> records()
    {
        return sync->db->database().select<Tomato>(QStringLiteral("SELECT * FROM tomatoes ORDER BY id;"));
    }
    static QList<qint64> completeTypes(const QList<Tomato> &rows)
    {
        QList<qint64> types;
        for (const Tomato &t : rows)
            types << t.completeType;
        return types;
    }
    // The focus records that reached the stand-in.
    QJsonArray uploaded()
    {
        QJsonArray all;
        // For each logged request to /sync/syncTomato, parses the dataList field as a JSON array
        // and joins all the elements. A field that does not parse as an array adds nothing.
        for (const auto &request : sync->server->log(QStringLiteral("/sync/syncTomato")))
            for (const auto &field : request.fields)
                if (field.first == QLatin1String("dataList"))
                    for (const QJsonValue &v : QJsonDocument::fromJson(field.second.toUtf8()).array())
                        all.append(v);
        return all;
    }
};
