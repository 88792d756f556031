// The focus timer's screen: the ring's radius and start angle, what the page shows in
// each state, the end sounds on the short-sound player, the immersive view, the settings
// page, and the new sound assets.
#include "engine/plugin_interfaces.h"

#include <QObject>

// Checks the focus timer page by driving its buttons and reading back what it shows.
// FakeConnectivity reports Wifi while its online field is true and Disconnected otherwise. For
// every test, init builds a TomatoFixture and a TomatoPage that fills the fixture's window, and
// cleanup tears both down again. Between the two, f->tick advances the timer and f->choose answers
// the dialog that is open. The tests then compare the page's labels, ring, chips, sound log and
// immersive view with fixed expectations. rowButton and openView look through the dialog routes
// that are currently open.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "tomato_fixture.h"

#include "generated/l10n.h"
#include "provider/theme_state_provider.h"
#include "provider/user_info_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/setting_row.h"
#include "ui/common/switch_button.h"
#include "ui/tomato/gradient_circular_progress_indicator.h"
#include "ui/tomato/immersive_focus_page.h"
#include "ui/tomato/tomato_page.h"
#include "ui/tomato/tomato_setting_page.h"
#include "utils/dialog_util/todo_select_sheet.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include "shown_text.h"

#include <QAudioDecoder>
#include <QKeySequence>
#include <QSet>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Each test slot runs on a fresh fixture and page, so the timer state, the selected task and the
// stored settings never carry over between slots.
class TstTomatoPage : public QObject {
    Q_OBJECT
    std::unique_ptr<TomatoFixture> f;
    // Non-owning; it points into the fixture's window and is nulled in cleanup so no slot can
    // reach a dead page.
    TomatoPage *page = nullptr;

    // Searches every open dialog route in openRoutes order and returns the first descendant button
    // with that object name, or nullptr when no route has one; settingsPage dereferences the
    // result without a check.
    static QAbstractButton *rowButton(const QString &name)
    {
        for (DialogRoute *r : DialogRoute::openRoutes())
            if (auto *b = r->findChild<QAbstractButton *>(name))
                return b;
        return nullptr;
    }
    // Returns the content of the first route that holds an ImmersiveFocusPage and is not yet
    // closed; a route that is still listed but already closing is skipped, so nullptr after a
    // close means the view really went away.
    static ImmersiveFocusPage *openView()
    {
        for (DialogRoute *r : DialogRoute::openRoutes())
            if (auto *v = qobject_cast<ImmersiveFocusPage *>(r->content()); v && !r->isClosed())
                return v;
        return nullptr;
    }

private slots:
    // The fixture must start before the page exists; the zero margins make the page fill the
    // window, and the radius checks rely on that.
    void init()
    {
        f = std::make_unique<TomatoFixture>();
        QVERIFY(f->start());
        auto *box = new QVBoxLayout(f->window.get());
        box->setContentsMargins(0, 0, 0, 0);
        page = new TomatoPage(f->window.get());
        box->addWidget(page);
        // Visibility checks such as modeTabs()->isVisible() only mean something once the window is
        // really exposed.
        QVERIFY(QTest::qWaitForWindowExposed(f->window.get()));
    }
    // The random hook is reset and the short-sound player released so that the next slot's
    // immersive view and initAudioPlayer start from nothing.
    void cleanup()
    {
        ImmersiveFocusPage::setRandomForTesting({});
        (void)MediaUtil::releaseAudioPlayer();
        f.reset();
        page = nullptr;
    }

    // Expected getCircleRadius results for three window shapes; for the tall 400 x 800 window the
    // radius is 400 / 3, about 133.33.
    void radius_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("radius");
        QTest::newRow("wide, above 150") << QSize(800, 600) << 200.0;
        QTest::newRow("wide, low") << QSize(800, 380) << 146.0;
        QTest::newRow("tall") << QSize(400, 800) << 400.0 / 3;
    }
    void radius()
    {
        QFETCH(QSize, window);
        QFETCH(double, radius);
        QCOMPARE(TomatoPage::getCircleRadius(window), radius);
        // A fixed check, repeated for every row, that the ring's start angle for radius 200 is
        // 0.0309 to within 0.0001.
        QVERIFY(std::abs(GradientCircularProgressIndicator::startAngle(200) - 0.0309) < 0.0001);
    }

    // What the screen shows while idle, running, paused and resting.
    void screenFollowsTheTimer()
    {
        // Idle: the mode tabs show, there is no title, the clock reads the default 25-minute
        // length, the ring is empty and neither the end button nor the immersive chip shows.
        QVERIFY(page->modeTabs()->isVisible());
        QVERIFY(!page->titleLabel()->isVisible());
        QCOMPARE(page->timeLabel()->text(), QStringLiteral("25:00"));
        QCOMPARE(page->ring()->value(), 0.0);
        QCOMPARE(page->ring()->radius(), 200.0); // 1000 x 700
        QCOMPARE(page->mainButton()->text(), QStringLiteral("开始"));
        QVERIFY(!page->endButton()->isVisible());
        QVERIFY(!page->immersiveChip()->isVisible());
        QCOMPARE(page->todoChip()->text(), QStringLiteral("专注"));
        // Mode tab 1 reads 00:00 and switching back to tab 0 restores 25:00, so the tabs change
        // what the idle clock shows.
        page->modeTab(1)->click();
        QCOMPARE(page->timeLabel()->text(), QStringLiteral("00:00"));
        page->modeTab(0)->click();
        QCOMPARE(page->timeLabel()->text(), QStringLiteral("25:00"));

        // Starting swaps the tabs for the page title and brings up the immersive chip, the end
        // button and the pause label.
        page->mainButton()->click();
        QVERIFY(!page->modeTabs()->isVisible());
        QCOMPARE(page->titleLabel()->text(), S::of(page).pageIndex3());
        QVERIFY(page->immersiveChip()->isVisible());
        QVERIFY(page->endButton()->isVisible());
        QCOMPARE(page->mainButton()->text(), QStringLiteral("暂停"));
        // 300 seconds of a 1500-second focus leave 1200, which shows as 20:00, and the ring's
        // value is 300 / 1500 = 0.2.
        f->tick(300);
        QCOMPARE(page->timeLabel()->text(), QStringLiteral("20:00"));
        QCOMPARE(page->ring()->value(), 0.2);

        // The chip names the task credited, and follows the selection.
        const QString key = f->sync->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("写报告")));
        // The chip follows the database's selected task in both directions, with no click on the
        // page.
        f->sync->db->setSelectedTodo(f->sync->todo(key));
        QCOMPARE(page->todoChip()->text(), QStringLiteral("写报告"));
        f->sync->db->setSelectedTodo(std::nullopt);
        QCOMPARE(page->todoChip()->text(), QStringLiteral("专注"));

        page->mainButton()->click(); // pause
        QVERIFY(!page->modeTabs()->isVisible()); // not idle: the title stays
        QCOMPARE(page->mainButton()->text(), QStringLiteral("继续"));
        QVERIFY(!page->immersiveChip()->isVisible());

        // White noise outside a running focus phase only says so.
        page->whiteNoiseButton()->click();
        QCOMPARE(TomatoFixture::toastText(), QStringLiteral("仅专注时才能播放白噪声"));
        QVERIFY(f->choose(QStringLiteral("继续专注")));
        page->whiteNoiseButton()->click();
        QVERIFY(page->whiteNoiseButton()->property("playing").toBool());
        QVERIFY(page->isPictureTurning());
        QCOMPARE(page->whiteNoiseName()->text(), QStringLiteral("春雨"));

        // 300 + 1200 = 1500 seconds ends the focus phase. Choosing rest locks the chip on the rest
        // label, changes the main button's label, hides the end button and stops the white noise
        // and the picture.
        f->tick(1200);
        QVERIFY(f->choose(QStringLiteral("休息一下")));
        QCOMPARE(page->todoChip()->text(), QStringLiteral("休息"));
        QVERIFY(!page->todoChip()->isEnabled());
        QCOMPARE(page->mainButton()->text(), QStringLiteral("跳过"));
        QVERIFY(!page->endButton()->isVisible());
        QVERIFY(!page->whiteNoiseButton()->property("playing").toBool());
        QVERIFY(!page->isPictureTurning());
    }

    // Before anything has started or refreshed the page, the chip already shows, whole, at
    // the smallest window and a large one.
    void chipAndPictureShowFromTheStart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest window") << QSize(400, 470);
        QTest::newRow("1440 x 900") << QSize(1440, 870);
    }
    // Builds its own window and a parentless page with no fixture setup, so the checks see the
    // page as its constructor left it.
    void chipAndPictureShowFromTheStart()
    {
        QFETCH(QSize, size);
        QWidget window;
        window.resize(size);
        auto *box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        auto *fresh = new TomatoPage;
        box->addWidget(fresh);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAbstractButton *chip = fresh->todoChip();
        QVERIFY(chip->isVisible());
        // The chip must be at least as wide as its size hint and its visible region must be its
        // whole rect, that is, neither squeezed nor clipped.
        QVERIFY(chip->width() >= chip->sizeHint().width());
        QVERIFY(chip->visibleRegion() == QRegion(chip->rect()));
        QCOMPARE(chip->text(), QStringLiteral("专注"));
    }

    // The white-noise circle shows the chosen track's WebP picture: many colours inside the
    // ring, not an empty circle.
    void whiteNoisePictureHasPixels()
    {
        // Samples a 30 x 30 logical block at (10, 10); the coordinates are scaled by the device
        // pixel ratio so that the same area is read on high-DPI screens.
        const QImage circle = page->whiteNoisePicture()->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 10; y < 40; ++y)
            for (int x = 10; x < 40; ++x)
                colours.insert(circle.pixel(QPoint(x, y) * circle.devicePixelRatio()));
        // More than 20 distinct colours in the sample means a decoded picture rather than a flat
        // fill; the failure message prints the count.
        QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    }

    // The chip shows the task's title as typed: "&" is no shortcut mark.
    void chipShowsTheTitleAsTyped_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("R&D") << QStringLiteral("R&D");
        QTest::newRow("a&&b") << QStringLiteral("a&&b");
        QTest::newRow("markup") << QStringLiteral("<b>x</b>");
    }
    void chipShowsTheTitleAsTyped()
    {
        QFETCH(QString, title);
        const QString key = f->sync->db->insertTodoCompanion(SyncFixture::newTodo(title));
        f->sync->db->setSelectedTodo(f->sync->todo(key));
        // shown_text::onButton turns the button text back into what is displayed, so "R&D" and
        // "a&&b" must come back unchanged, and an empty mnemonic means no Alt shortcut was
        // created.
        QCOMPARE(shown_text::onButton(page->todoChip()->text()), title);
        QVERIFY(QKeySequence::mnemonic(page->todoChip()->text()).isEmpty());
    }

    // The chip opens the task chooser: a task chosen is credited, "清除" goes back to "专注".
    void todoChip()
    {
        const QString key = f->sync->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("背单词")));
        // Spins the event loop six times so the sheet's route can open, then takes the sheet from
        // the last open route, or nullptr when no route is open.
        const auto openSheet = [] {
            for (int i = 0; i < 6; ++i)
                QCoreApplication::processEvents();
            const auto routes = DialogRoute::openRoutes();
            return routes.isEmpty() ? nullptr : routes.last()->findChild<TodoSelectSheet *>();
        };
        page->todoChip()->click();
        TodoSelectSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->shownTodos().size(), 1);
        // A click at the centre of row 0 chooses the only task the sheet lists; the clear area is
        // checked the same way further down.
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->rowRect(0).center());
        QCoreApplication::processEvents();
        QVERIFY(f->sync->db->selectedTodo);
        QCOMPARE(f->sync->db->selectedTodo->todoIndexId, key);
        QCOMPARE(page->todoChip()->text(), QStringLiteral("背单词"));

        page->todoChip()->click();
        sheet = openSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->clearRect().center());
        QCoreApplication::processEvents();
        QVERIFY(!f->sync->db->selectedTodo);
        QCOMPARE(page->todoChip()->text(), QStringLiteral("专注"));
    }

    // Sign-out forgets the task the timer credits: after the next sign-in the chip offers
    // no task of the account that left, and a focus credits none.
    void signOutForgetsTheFocusTask()
    {
        const QString key = f->sync->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("写报告")));
        f->sync->db->setSelectedTodo(f->sync->todo(key));
        QCOMPARE(page->todoChip()->text(), QStringLiteral("写报告"));
        auto &user = ThemeWrapper::of<UserInfoProvider>();
        // logout alone must clear the selected task and reset the chip.
        user.logout();
        QVERIFY(!f->sync->db->selectedTodo);
        QCOMPARE(page->todoChip()->text(), QStringLiteral("专注"));

        // Seeds a second account on the fake server, then stores its token and user info, which
        // amounts to signing it in.
        const qint64 other = f->sync->server->seedUser(QStringLiteral("tok-other"), QStringLiteral("13900000002"));
        SpUtil::saveData(SpKeys::token, QStringLiteral("tok-other"));
        user.saveUserInfo(int(other), QStringLiteral("另一个"), QString(), false);
        page->mainButton()->click();
        // tick returns 60 here, so the focus really ran for a minute before the pause writes its
        // record.
        QCOMPARE(f->tick(60), 60);
        page->mainButton()->click(); // a pause writes the record so far
        QCoreApplication::processEvents();
        // The toast must not be the deleted-event text, and every record written has an empty task
        // key.
        QVERIFY(TomatoFixture::toastText() != DatabaseProvider::deletedEventText());
        const auto rows = f->records();
        QVERIFY(!rows.isEmpty());
        for (const Tomato &t : rows)
            QCOMPARE(t.todoIndexId, QString());
        QCOMPARE(page->todoChip()->text(), QStringLiteral("专注"));
    }

    // Phase ends play their sound on the short-sound player while the setting is on, and
    // nothing once the player has gone.
    void endSounds_data()
    {
        QTest::addColumn<bool>("ring");
        QTest::addColumn<bool>("player");
        QTest::addColumn<QStringList>("sounds");
        const QStringList both{QStringLiteral("source tomatoEnd.mp3"), QStringLiteral("source restEnd.mp3")};
        QTest::newRow("on") << true << true << both;
        QTest::newRow("off") << false << true << QStringList();
        QTest::newRow("no player") << true << false << QStringList();
    }
    void endSounds()
    {
        QFETCH(bool, ring);
        QFETCH(bool, player);
        QFETCH(QStringList, sounds);
        (void)MediaUtil::initAudioPlayer();
        QVERIFY(MediaUtil::audioPlayer());
        // The short-sound player's log is captured before any release, so in the "no player" row
        // the list still exists but nothing should reach it.
        const auto shortSounds = f->audio->logs.last();
        if (!player)
            (void)MediaUtil::releaseAudioPlayer();
        // Clearing the log drops whatever initAudioPlayer wrote, so only phase-end sounds are
        // counted.
        shortSounds->clear();
        f->settings().saveTomatoRingWhenFinish(ring);
        page->mainButton()->click();
        // 1500 seconds end the 25-minute focus, and a further 300 end the 5-minute rest; each end
        // brings up its own dialog title.
        f->tick(1500);
        QCOMPARE(f->dialogTitle(), QStringLiteral("番茄钟结束"));
        QVERIFY(f->choose(QStringLiteral("休息一下")));
        f->tick(300);
        QCOMPARE(f->dialogTitle(), QStringLiteral("休息结束"));
        QStringList played;
        // Only lines beginning "source " count as sounds played; with the setting off, or with no
        // player, none may appear.
        for (const QString &line : std::as_const(*shortSounds))
            if (line.startsWith(QLatin1String("source ")))
                played << line;
        QCOMPARE(played, sounds);
    }

    // The immersive view: one event per close, however it closes; the text moves at the
    // 301st redraw; the rest colour; the margins.
    void immersiveView_data()
    {
        QTest::addColumn<bool>("byEsc");
        QTest::newRow("click") << false;
        QTest::newRow("Esc") << true;
    }
    void immersiveView()
    {
        QFETCH(bool, byEsc);
        QList<double> randoms{0.5, 0.0, 0.99}; // offsetY h/4, offsetX 0, mask [0, 0, 1, 1]
        // The hook captures randoms by reference and hands the values out in order; once they are
        // used up every later call gets 0.3.
        ImmersiveFocusPage::setRandomForTesting([&randoms] { return randoms.isEmpty() ? 0.3 : randoms.takeFirst(); });
        int events = 0;
        // Every ChangeImmersiveEvent seen must have flag false; the counter proves each way of
        // closing sends exactly one.
        auto sub = eventBus().on<ChangeImmersiveEvent>(this, [&events](const ChangeImmersiveEvent &e) {
            QVERIFY(!e.flag);
            ++events;
        });

        page->mainButton()->click();
        // One tick puts the timer into its running state before the immersive chip is clicked.
        f->tick(1);
        page->immersiveChip()->click();
        QVERIFY(page->state()->isImmersive);
        ImmersiveFocusPage *view = openView();
        QVERIFY(view);
        // The text only shows after one pass of the event loop.
        QVERIFY(!view->showsText());
        QCoreApplication::processEvents();
        QVERIFY(view->showsText());
        QCOMPARE(view->offsetX, 0.0);
        // With the 700-pixel-high window, 0.5 gives offsetY 175, and the bottom text margin is 175
        // + 100 = 275.
        QCOMPARE(view->offsetY, 700 / 4.0);
        QCOMPARE(view->sideMask, (QList<int>{0, 0, 1, 1}));
        QCOMPARE(view->textMargins(), QMarginsF(0, 0, 0, 700 / 4.0 + 100));
        QCOMPARE(view->textColor(), AppStyle::theme().secondary);

        // After 300 ticks the mask is unchanged. The 301st tick moves the text using the fallback
        // 0.3, giving 0.3 * 700 / 2 = 105, without a rebuild.
        f->tick(300);
        QCOMPARE(view->sideMask, (QList<int>{0, 0, 1, 1}));
        f->tick(1);
        QCOMPARE(view->offsetY, 0.3 * 700 / 2);
        QCOMPARE(view->buildCount, 0);

        if (byEsc)
            QTest::keyClick(view, Qt::Key_Escape);
        else
            QTest::mouseClick(view, Qt::LeftButton);
        QTest::mouseClick(view, Qt::LeftButton); // a second press on the closing view adds nothing
        // Two passes let the closing route finish before the counts are read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(events, 1);
        QVERIFY(!page->state()->isImmersive);
        QVERIFY(!openView());
        // The handler refers to a local counter, so the subscription must end before the slot
        // returns.
        sub.cancel();
    }

    void immersiveRestColour_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<double>("alpha");
        QTest::newRow("light") << 0 << 0.7;
        QTest::newRow("dark") << 7 << 0.24;
    }
    void immersiveRestColour()
    {
        QFETCH(int, theme);
        QFETCH(double, alpha);
        const ThemeData &data = ThemeWrapper::of<ThemeStateProvider>().themeList.at(theme).themeData;
        AppStyle::set(data, QString(), 1.0);
        // With the flag false the text is white at the row's alpha for the theme, 0.7 for theme 0
        // and 0.24 for theme 7; with the flag true it takes the theme's secondary colour.
        f->timerText().setTimerStr(QStringLiteral("04:59"), false);
        ImmersiveFocusPage view;
        const QColor c = view.textColor();
        QCOMPARE(c.rgb(), QColor(Qt::white).rgb());
        QVERIFY(std::abs(c.alphaF() - alpha) < 0.01);
        f->timerText().setTimerStr(QStringLiteral("24:59"), true);
        QCOMPARE(view.textColor().rgb(), data.secondary.rgb());
        // Puts theme 0 back so later slots see the default style.
        AppStyle::set(ThemeWrapper::of<ThemeStateProvider>().themeList.at(0).themeData, QString(), 1.0);
    }

    // The settings page: defaults, a length chosen from its list, switches that flip the
    // holder's value on every click.
    void settingsPage()
    {
        auto *settings = new TomatoSettingPage;
        PageUtil::openPage(page, settings);
        SettingList *list = settings->list();
        QCOMPARE(settings->title(), QStringLiteral("番茄钟设置"));
        // The defaults are 25 and 5 minutes, with both switches on.
        QCOMPARE(list->row(QStringLiteral("番茄时长"))->valueLabel()->text(), QStringLiteral("25 分钟"));
        QCOMPARE(list->row(QStringLiteral("休息时长"))->valueLabel()->text(), QStringLiteral("5 分钟"));
        QVERIFY(list->row(QStringLiteral("专注时屏幕常亮"))->switchButton()->isChecked());
        QVERIFY(list->row(QStringLiteral("结束时铃声提醒"))->switchButton()->isChecked());

        list->row(QStringLiteral("番茄时长"))->click();
        // The checks that follow store 90, so SelectionRow7 is the 90-minute choice; the idle
        // clock follows it at once as 90:00.
        QAbstractButton *ninety = rowButton(QStringLiteral("SelectionRow7"));
        QVERIFY(ninety);
        ninety->click();
        QCoreApplication::processEvents();
        QCOMPARE(SpUtil::getData<int>(SpKeys::tomatoWorkLength, 0), 90);
        QCOMPARE(list->row(QStringLiteral("番茄时长"))->valueLabel()->text(), QStringLiteral("90 分钟"));
        QCOMPARE(page->timeLabel()->text(), QStringLiteral("90:00"));

        list->row(QStringLiteral("休息时长"))->click();
        // SelectionRow5 sets the rest length to 30 minutes; the button is used without a null
        // check.
        rowButton(QStringLiteral("SelectionRow5"))->click();
        QCOMPARE(f->settings().tomatoRestLength, 30);

        // A click on the row and a click on its switch each flip the value, and each flip is
        // written both to the settings holder and to SpUtil storage.
        SettingRow *keep = list->row(QStringLiteral("专注时屏幕常亮"));
        keep->click();
        QVERIFY(!f->settings().tomatoKeepLight);
        QVERIFY(!SpUtil::getData<bool>(SpKeys::tomatoKeepLight, true));
        keep->switchButton()->click();
        QVERIFY(f->settings().tomatoKeepLight);
        QVERIFY(SpUtil::getData<bool>(SpKeys::tomatoKeepLight, false));
        QVERIFY(keep->switchButton()->isChecked());
    }

    // Every sound this timer ships decodes.
    void soundAssetsDecode_data()
    {
        // The rows are the two phase-end sounds plus one per white-noise track, each row named
        // after its track.
        QTest::addColumn<QString>("path");
        QTest::newRow("tomatoEnd") << QString::fromLatin1(MediaUtil::kTomatoEndSound);
        QTest::newRow("restEnd") << QString::fromLatin1(MediaUtil::kRestEndSound);
        for (int i = 0; i < TomatoPageState::kTrackCount; ++i)
            QTest::newRow(TomatoPageState::track(i).name) << QString::fromUtf8(TomatoPageState::track(i).sound);
    }
    void soundAssetsDecode()
    {
        QFETCH(QString, path);
        // Each path must exist as a resource under ":/" and open for reading.
        QVERIFY(QFile::exists(QStringLiteral(":/") + path));
        QFile file(QStringLiteral(":/") + path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QAudioDecoder decoder;
        decoder.setSourceDevice(&file);
        int buffers = 0;
        bool failed = false;
        // Each buffer is read as it arrives so decoding keeps moving, and the buffers are counted.
        connect(&decoder, &QAudioDecoder::bufferReady, this, [&] {
            decoder.read();
            ++buffers;
        });
        connect(&decoder, QOverload<QAudioDecoder::Error>::of(&QAudioDecoder::error), this,
                [&](QAudioDecoder::Error) { failed = true; });
        QSignalSpy finished(&decoder, &QAudioDecoder::finished);
        decoder.start();
        // Waits up to 20 seconds for either the finish or an error; an error fails with the
        // decoder's message, and at least one buffer must have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() > 0 || failed, 20000);
        QVERIFY2(!failed, qPrintable(decoder.errorString()));
        QVERIFY(buffers > 0);
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around
// each; the moc includes supply the meta-objects for this file and the fixture.
QTEST_MAIN(TstTomatoPage)
#include "tst_tomato_page.moc"
#include "moc_tomato_fixture.cpp"
