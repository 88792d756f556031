// The focus timer's engine on hand-driven clocks: ticks and the published time, phase
// ends with their records and dialogs, pauses, "结束", the count-up, lengths changed while
// running, a wall clock set back, the task credit, the keep-awake switch, immersive mode
// and the white noise.
#include "engine/plugin_interfaces.h"

#include <QObject>

class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "tomato_fixture.h"

#include "utils/event_bus.h"
#include "utils/events.h"

#include <QKeyEvent>
#include <QTest>

class TstTomatoEngine : public QObject {
    Q_OBJECT
    std::unique_ptr<TomatoFixture> f;
    std::unique_ptr<TomatoPageState> state;

    void makeState()
    {
        state = std::make_unique<TomatoPageState>(f->window.get());
    }
    QStringList &noiseLog() { return *f->audio->logs.first(); }

private slots:
    void init()
    {
        f = std::make_unique<TomatoFixture>();
        QVERIFY(f->start());
        makeState();
    }
    void cleanup()
    {
        state.reset();
        f.reset();
    }

    // Idle shows the whole length; the first tick publishes the next second.
    void idleAndFirstTick()
    {
        QCOMPARE(state->shownText(), QStringLiteral("25:00"));
        QCOMPARE(state->progress(), 0.0);
        QCOMPARE(state->mainButtonText(), QStringLiteral("开始"));
        QVERIFY(state->isIdle());
        state->setCountDown(false);
        QCOMPARE(state->shownText(), QStringLiteral("00:00"));
        state->setCountDown(true);
        QCOMPARE(f->timerText().timerStr, QString());

        state->onMainButton();
        QCOMPARE(state->mainButtonText(), QStringLiteral("暂停"));
        QVERIFY(state->showsEndButton());
        QCOMPARE(f->timerText().timerStr, QString());
        QCOMPARE(f->tick(1), 1);
        QCOMPARE(state->shownText(), QStringLiteral("24:59"));
        QCOMPARE(f->timerText().timerStr, QStringLiteral("24:59"));
        QVERIFY(f->timerText().isFocus);
        // The mode cannot change once the timer has left idle.
        state->setCountDown(false);
        QVERIFY(state->isCountDown);
    }

    // A focus phase ends at its 1500th tick with one record and its dialog; a rest phase
    // at its 300th. The sound setting changes nothing of that.
    void phaseEnds_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::newRow("ring on") << true;
        QTest::newRow("ring off") << false;
    }
    void phaseEnds()
    {
        QFETCH(bool, ring);
        f->settings().saveTomatoRingWhenFinish(ring);
        state->onMainButton();
        const qint64 start = f->wallMs;
        QCOMPARE(f->tick(1499), 1499);
        QCOMPARE(state->shownText(), QStringLiteral("00:01"));
        QVERIFY(f->records().isEmpty());
        QCOMPARE(f->tick(5), 1); // the ticker stops at the phase end
        QVERIFY(!state->isRunning);
        QCOMPARE(state->shownText(), QStringLiteral("00:00"));

        const auto rows = f->records();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].tomatoType, 1);
        QCOMPARE(rows[0].completeType, 1);
        QCOMPARE(rows[0].focusLength, 1500);
        QCOMPARE(rows[0].startTime, start);
        QCOMPARE(rows[0].endTime, start + 1500 * 1000);
        QCOMPARE(rows[0].todoIndexId, QString());
        QCOMPARE(f->dialogTitle(), QStringLiteral("番茄钟结束"));
        QCOMPARE(f->dialogMessage(), QStringLiteral("一个番茄钟结束啦，是否要休息一下"));
        QCOMPARE(f->dialogActions(), (QStringList{QStringLiteral("继续工作"), QStringLiteral("休息一下")}));

        QVERIFY(f->choose(QStringLiteral("休息一下")));
        QVERIFY(!f->dialog());
        QVERIFY(state->isRunning);
        QVERIFY(!state->isFocus);
        QCOMPARE(state->mainButtonText(), QStringLiteral("跳过"));
        QCOMPARE(state->shownText(), QStringLiteral("05:00"));
        QCOMPARE(f->tick(1), 1);
        QCOMPARE(f->timerText().timerStr, QStringLiteral("04:59"));
        QVERIFY(!f->timerText().isFocus);
        QCOMPARE(f->tick(400), 299);
        QCOMPARE(f->dialogTitle(), QStringLiteral("休息结束"));
        QCOMPARE(f->dialogMessage(), QStringLiteral("休息结束啦，是否现在继续工作"));
        QCOMPARE(f->records().size(), 1); // rest is never recorded

        // "再休息会" runs another rest; its end asks again; "继续工作" starts a new focus.
        QVERIFY(f->choose(QStringLiteral("再休息会")));
        QCOMPARE(f->tick(400), 300);
        QVERIFY(f->choose(QStringLiteral("继续工作")));
        QVERIFY(state->isRunning && state->isFocus);
        QCOMPARE(state->elapsedSeconds, 0);
        QCOMPARE(state->startTime, f->wallMs);
    }

    // Pausing at once still records the segment; resuming opens a new one.
    void pauseWithinFirstSecond()
    {
        state->onMainButton();
        f->pass(400);
        state->onMainButton();
        auto rows = f->records();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].focusLength, 0);
        QCOMPARE(rows[0].completeType, 2);
        QCOMPARE(state->startTime, 0);
        QCOMPARE(f->dialogTitle(), QStringLiteral("已暂停"));
        QCOMPARE(f->dialogMessage(), QStringLiteral("处理完突发事件就赶快回来吧"));
        QCOMPARE(f->dialogActions(), QStringList{QStringLiteral("继续专注")});
        QCOMPARE(state->mainButtonText(), QStringLiteral("开始")); // nothing counted yet

        QVERIFY(f->choose(QStringLiteral("继续专注")));
        QVERIFY(state->isRunning);
        QCOMPARE(state->startTime, f->wallMs);
        QCOMPARE(f->tick(2), 2);
        state->onMainButton();
        rows = f->records();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].focusLength, 2);
        QCOMPARE(state->mainButtonText(), QStringLiteral("继续"));
    }

    // Two pauses split 1500 ticks into three records, the task's focus length grows by
    // their sum, a title edited meanwhile stays, and the records reach the server.
    void pausesCreditTheTask_data()
    {
        QTest::addColumn<bool>("withTask");
        QTest::newRow("task") << true;
        QTest::newRow("no task") << false;
    }
    void pausesCreditTheTask()
    {
        QFETCH(bool, withTask);
        const QString key = f->sync->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("读书")));
        QVERIFY(f->sync->db->addFocusLength(key, 100));
        const Todo before = *f->sync->todo(key);
        if (withTask)
            f->sync->db->setSelectedTodo(before);

        state->onMainButton();
        QCOMPARE(f->tick(500), 500);
        state->onMainButton();
        f->pass(60'000); // paused time is not focus
        // Someone edits the task while the timer waits.
        QVERIFY(f->sync->db->updateStoredTodo(key, [](Todo &t) { t.title = QStringLiteral("读完第三章"); }));
        QVERIFY(f->choose(QStringLiteral("继续专注")));
        QCOMPARE(f->tick(400), 400);
        state->onMainButton();
        QVERIFY(f->choose(QStringLiteral("继续专注")));
        QCOMPARE(f->tick(1000), 600);
        QCOMPARE(f->dialogTitle(), QStringLiteral("番茄钟结束"));

        const auto rows = f->records();
        QCOMPARE(TomatoFixture::completeTypes(rows), (QList<qint64>{2, 2, 1}));
        qint64 sum = 0;
        for (const Tomato &t : rows) {
            sum += t.focusLength;
            QCOMPARE(t.todoIndexId, withTask ? key : QString());
            QCOMPARE(t.endTime, t.startTime + t.focusLength * 1000);
        }
        QCOMPARE(sum, 1500);
        const Todo after = *f->sync->todo(key);
        QCOMPARE(after.title, QStringLiteral("读完第三章"));
        if (withTask) {
            QCOMPARE(after.focusLength, before.focusLength + 1500);
            QVERIFY(f->sync->db->selectedTodo);
            QCOMPARE(f->sync->db->selectedTodo->focusLength, after.focusLength);
            QCOMPARE(f->sync->db->selectedTodo->title, after.title);
        } else {
            QCOMPARE(after.focusLength, before.focusLength);
            QCOMPARE(after.version, before.version + 1); // only the title edit
            QVERIFY(!f->sync->db->selectedTodo);
        }

        QVERIFY(SyncFixture::waitIdle());
        const QJsonArray sent = f->uploaded();
        QCOMPARE(sent.size(), 3);
        for (const QJsonValue &v : sent)
            QCOMPARE(v.toObject().value(QStringLiteral("todoIndexId")).toString(), withTask ? key : QString());
    }

    // "结束" asks first; the ticker runs on behind the question; "确定" records and goes idle.
    void endButton()
    {
        state->onMainButton();
        QCOMPARE(f->tick(10), 10);
        state->onEndButton();
        QCOMPARE(f->dialogTitle(), QStringLiteral("结束"));
        QCOMPARE(f->dialogMessage(), QStringLiteral("确定要结束吗？"));
        QCOMPARE(f->dialogActions(), (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
        QCOMPARE(f->tick(5), 5);
        QVERIFY(f->choose(QStringLiteral("取消")));
        QVERIFY(state->isRunning);
        QVERIFY(f->records().isEmpty());

        state->onEndButton();
        QCOMPARE(f->tick(5), 5);
        QVERIFY(f->choose(QStringLiteral("确定")));
        const auto rows = f->records();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].completeType, 1);
        QCOMPARE(rows[0].focusLength, 20);
        QVERIFY(state->isIdle());
        QVERIFY(state->isFocus);
        QCOMPARE(state->shownText(), QStringLiteral("25:00"));
        QCOMPARE(state->mainButtonText(), QStringLiteral("开始"));
        QVERIFY(!f->ticker());
    }

    // The phase ends while "结束" is open: its own record, its dialog on top; "确定" then
    // writes nothing more and goes idle.
    void phaseEndsBehindTheEndQuestion()
    {
        f->settings().saveTomatoWorkLength(1);
        state->onMainButton();
        QCOMPARE(f->tick(30), 30);
        state->onEndButton();
        QCOMPARE(f->tick(60), 30);
        QCOMPARE(f->dialogTitle(), QStringLiteral("番茄钟结束"));
        QCOMPARE(f->records().size(), 1);
        // Answer the older question underneath.
        const auto routes = DialogRoute::openRoutes();
        QCOMPARE(routes.size(), 2);
        auto *older = qobject_cast<TomatoDialog *>(routes.first()->content());
        QVERIFY(older);
        for (auto *b : older->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("确定"))
                b->click();
        QCOMPARE(f->records().size(), 1);
        QVERIFY(state->isIdle());
    }

    // The count-up never ends and does not wrap the minutes; pause and end record.
    void countUp()
    {
        state->setCountDown(false);
        state->onMainButton();
        QCOMPARE(f->tick(3660), 3660);
        QCOMPARE(state->shownText(), QStringLiteral("61:00"));
        QCOMPARE(state->progress(), 0.0);
        QCOMPARE(f->tick(59), 59);
        QCOMPARE(state->progress(), 59 / 60.0);
        QCOMPARE(f->tick(6000 - 3719), 6000 - 3719);
        QCOMPARE(state->shownText(), QStringLiteral("100:00"));
        QCOMPARE(f->timerText().timerStr, QStringLiteral("100:00"));
        QVERIFY(state->isRunning);
        QVERIFY(!f->dialog());
        QVERIFY(f->records().isEmpty());
        state->onMainButton();
        QCOMPARE(f->records().size(), 1);
        QCOMPARE(f->records()[0].focusLength, 6000);
        QCOMPARE(f->records()[0].completeType, 2);
    }

    // A work length cut below the time run ends the phase at the next tick, showing 00:00.
    void workLengthCutWhileRunning()
    {
        f->settings().saveTomatoWorkLength(30);
        state->onMainButton();
        QCOMPARE(f->tick(1600), 1600);
        QCOMPARE(state->shownText(), QStringLiteral("03:20"));
        f->settings().saveTomatoWorkLength(25);
        QCOMPARE(state->shownText(), QStringLiteral("00:00"));
        QCOMPARE(f->tick(1), 1);
        QCOMPARE(f->timerText().timerStr, QStringLiteral("00:00"));
        QVERIFY(!state->isRunning);
        QCOMPARE(f->records().size(), 1);
        QCOMPARE(f->records()[0].completeType, 1);
        QCOMPARE(state->progress(), 1.0);
        // A length of 0 read from the store fills the ring rather than dividing by it.
        f->settings().saveTomatoWorkLength(0);
        QCOMPARE(state->progress(), 1.0);
    }

    // The length of a segment ignores the wall clock: set back an hour, it is still 600 s.
    void wallClockSetBack()
    {
        state->onMainButton();
        const qint64 start = state->startTime;
        QCOMPARE(f->tick(300), 300);
        f->wallMs -= 3600'000;
        QCOMPARE(f->tick(300), 300);
        state->onMainButton();
        const auto rows = f->records();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].focusLength, 600);
        QCOMPARE(rows[0].startTime, start);
        QCOMPARE(rows[0].endTime, start + 600'000);
    }

    // The keep-awake switch is held only while the timer runs with the setting on.
    void keepAwake()
    {
        FakeWakelock &w = *f->wakelock;
        state->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!w.on); // idle
        state->onMainButton();
        QVERIFY(!w.on); // taken at the ticks
        f->tick(1);
        QVERIFY(w.on);
        state->onMainButton(); // pause
        QVERIFY(!w.on);
        f->choose(QStringLiteral("继续专注"));
        f->tick(1);
        QVERIFY(w.on);
        state->didChangeAppLifecycleState(Qt::ApplicationInactive);
        QVERIFY(w.on);
        state->didChangeAppLifecycleState(Qt::ApplicationHidden);
        QVERIFY(!w.on);
        state->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(w.on);
        state->didChangeAppLifecycleState(Qt::ApplicationSuspended);
        QVERIFY(!w.on);
        f->tick(1);
        QVERIFY(w.on); // the ticker runs on in the background
        f->settings().saveTomatoKeepLight(false);
        f->tick(1);
        QVERIFY(!w.on);
        state->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!w.on);
        f->settings().saveTomatoKeepLight(true);
        f->tick(1);
        QVERIFY(w.on);
        state->onEndButton();
        f->choose(QStringLiteral("确定"));
        QVERIFY(!w.on);
        state->didChangeAppLifecycleState(Qt::ApplicationActive);
        QVERIFY(!w.on); // idle

        // A phase end lets go; the rest takes it again at its ticks.
        f->settings().saveTomatoWorkLength(1);
        state->onMainButton();
        f->tick(59);
        QVERIFY(w.on);
        f->tick(1);
        QVERIFY(!w.on);
        f->choose(QStringLiteral("休息一下"));
        f->tick(1);
        QVERIFY(w.on);
        state->onMainButton(); // "跳过" stops the ticker while it asks
        QVERIFY(!w.on);
        f->choose(QStringLiteral("继续休息"));
        f->tick(1);
        QVERIFY(w.on);
        // The page's teardown lets go too.
        state.reset();
        QVERIFY(!w.on);
    }

    // "跳过": "继续休息" keeps the count, "确定跳过" starts a new focus phase.
    void skipRest()
    {
        f->settings().saveTomatoWorkLength(1);
        state->onMainButton();
        f->tick(60);
        f->choose(QStringLiteral("休息一下"));
        f->tick(10);
        state->onMainButton();
        QCOMPARE(f->dialogTitle(), QStringLiteral("跳过休息"));
        QCOMPARE(f->dialogMessage(), QStringLiteral("劳逸结合才能提高工作效率，您确定要跳过休息立刻工作吗？"));
        QVERIFY(!state->isRunning);
        QCOMPARE(f->tick(1), 0);
        QVERIFY(f->choose(QStringLiteral("继续休息")));
        QVERIFY(state->isRunning && !state->isFocus);
        QCOMPARE(state->elapsedSeconds, 10);
        QCOMPARE(state->startTime, 0);
        state->onMainButton();
        QVERIFY(f->choose(QStringLiteral("确定跳过")));
        QVERIFY(state->isRunning && state->isFocus);
        QCOMPARE(state->elapsedSeconds, 0);
        QCOMPARE(state->startTime, f->wallMs);
        QCOMPARE(f->records().size(), 1);
    }

    // Neither a click outside nor Esc closes a dialog of the timer.
    void dialogsStayUntilAnswered()
    {
        state->onMainButton();
        state->onMainButton();
        const auto routes = DialogRoute::openRoutes();
        QCOMPARE(routes.size(), 1);
        DialogRoute *route = routes.first();
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::keyClick(route, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QCOMPARE(f->dialogTitle(), QStringLiteral("已暂停"));
        QVERIFY(!route->isClosed());
    }

    // While immersive, phases follow each other without dialogs, a record per focus end;
    // once the view says it closed, the next end asks again.
    void immersive()
    {
        f->settings().saveTomatoWorkLength(1);
        f->settings().saveTomatoRestLength(1);
        state->enterImmersive();
        QVERIFY(!state->isImmersive); // only while running
        state->onMainButton();
        state->enterImmersive();
        QVERIFY(state->isImmersive);
        QCOMPARE(f->tick(60), 60);
        QVERIFY(!f->dialog());
        QVERIFY(state->isRunning && !state->isFocus);
        QCOMPARE(f->tick(60), 60);
        QVERIFY(!f->dialog());
        QVERIFY(state->isRunning && state->isFocus);
        QCOMPARE(f->tick(60), 60);
        QCOMPARE(f->records().size(), 2);
        QCOMPARE(TomatoFixture::completeTypes(f->records()), (QList<qint64>{1, 1}));

        eventBus().fire(ChangeImmersiveEvent{true}); // the flag is not read
        QVERIFY(state->isImmersive);                 // delivered later, on the event loop
        QCoreApplication::processEvents();
        QVERIFY(!state->isImmersive);
        QCOMPARE(f->tick(60), 60);
        QCOMPARE(f->dialogTitle(), QStringLiteral("休息结束"));
    }

    // White noise: only in a running focus phase, from the start of its track each time,
    // one track at a time.
    void whiteNoise()
    {
        QVERIFY(f->audio->logs.isEmpty()); // the noise player comes with the first noise

        state->onWhiteNoiseButton();
        QCOMPARE(TomatoFixture::toastText(), QStringLiteral("仅专注时才能播放白噪声"));
        QVERIFY(!state->isWhiteNoiseOn);
        QVERIFY(f->audio->logs.isEmpty());

        QList<bool> turning;
        connect(state.get(), &TomatoPageState::rotationChanged, this, [&](bool on) { turning << on; });
        state->onMainButton();
        state->onWhiteNoiseButton();
        QVERIFY(state->isWhiteNoiseOn);
        QStringList &log = noiseLog();
        QCOMPARE(log, (QStringList{QStringLiteral("source empty.mp3"), QStringLiteral("play"), QStringLiteral("loop"),
                                   QStringLiteral("source white_noise_1_rain.mp3"), QStringLiteral("play")}));
        QCOMPARE(state->playingNoiseIndex, 0);
        log.clear();

        state->onMainButton(); // pause
        QCOMPARE(log, (QStringList{QStringLiteral("pause"), QStringLiteral("seek 0")}));
        log.clear();
        f->choose(QStringLiteral("继续专注"));
        QCOMPARE(log, (QStringList{QStringLiteral("source white_noise_1_rain.mp3"), QStringLiteral("play")}));
        log.clear();

        // A new track while playing switches at once.
        state->chooseWhiteNoise(4);
        QCOMPARE(SpUtil::getData<int>(SpKeys::tomatoWhiteNoiseIndex, 0), 4);
        QCOMPARE(log, (QStringList{QStringLiteral("pause"), QStringLiteral("seek 0"),
                                   QStringLiteral("source white_noise_6_far_ocean.mp3"), QStringLiteral("play")}));
        log.clear();

        // Rest is silent; the next focus phase plays again untouched.
        f->settings().saveTomatoWorkLength(1);
        f->tick(60);
        QCOMPARE(log, (QStringList{QStringLiteral("pause"), QStringLiteral("seek 0")}));
        f->choose(QStringLiteral("休息一下"));
        QCOMPARE(log.size(), 2);
        state->onWhiteNoiseButton(); // in rest: only the toast
        QVERIFY(state->isWhiteNoiseOn);
        f->tick(300);
        log.clear();
        f->choose(QStringLiteral("继续工作"));
        QCOMPARE(log, (QStringList{QStringLiteral("source white_noise_6_far_ocean.mp3"), QStringLiteral("play")}));

        // Turned off by its button; while idle a choice is only stored.
        state->onWhiteNoiseButton();
        QVERIFY(!state->isWhiteNoiseOn);
        state->onEndButton();
        f->choose(QStringLiteral("确定"));
        log.clear();
        state->chooseWhiteNoise(9);
        QVERIFY(log.isEmpty());
        QCOMPARE(state->whiteNoiseIndex, 9);
        QCOMPARE(turning, (QList<bool>{true, false, true, false, true, false}));

        // One player only, released with the page.
        QCOMPARE(f->audio->logs.size(), 1);
        state.reset();
        QCOMPARE(noiseLog().last(), QStringLiteral("release"));
    }

    // The stored track is read back; a value out of range is clamped.
    void storedTrack_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("kept") << 7 << 7;
        QTest::newRow("too big") << 42 << 9;
        QTest::newRow("negative") << -3 << 0;
    }
    void storedTrack()
    {
        QFETCH(int, stored);
        QFETCH(int, index);
        SpUtil::saveData(SpKeys::tomatoWhiteNoiseIndex, stored);
        makeState();
        QCOMPARE(state->whiteNoiseIndex, index);
    }
};

QTEST_MAIN(TstTomatoEngine)
#include "tst_tomato_engine.moc"
#include "moc_tomato_fixture.cpp"
