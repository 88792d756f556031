// The Velk board: which block an entry lands in, the tips card, the settings, the blocks'
// panels, the overdue warning, the rows' actions and the celebration.
#include "../utils/fake_overlay_timer.h"
#include "offline_connectivity.h"
#include "fake_audio.h"
#include "test_env.h"

#include "db/table_info.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/velk_setting_provider.h"
#include "ui/app/overlay_host.h"
#include "ui/common/group_title_bar_widget.h"
#include "ui/common/setting_row.h"
#include "ui/common/switch_button.h"
#include "ui/velk/velk_block_widget.h"
#include "ui/velk/velk_buttons.h"
#include "ui/velk/velk_page.h"
#include "ui/velk/velk_row_list.h"
#include "ui/velk/velk_setting_page.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoroTask>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <memory>

namespace {

// Tests the Velk board: which block each entry lands in, the tips card, the settings, the block
// panels, the overdue warning, the row actions and the celebration. init gives each test a fresh
// environment, database, fake audio player, fake overlay clock and fake offline plugin. It also
// loads the Chinese strings, pins the clock to 2024-05-15 10:00 in Asia/Shanghai and makes the
// random source return 0. The helpers insert tasks and entries straight into the database, and
// makePage then builds a VelkPage in a 700 x 1400 window and lets it settle. Checks read the board
// back through titlesOf, blockOf, the panel buttons and the text of open dialogs. setZone sets TZ
// and calls tzset so that local-time conversions follow the chosen zone.
void setZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

// Local midnight of the date in the zone currently set; test data built this way shifts with
// setZone.
QDateTime at(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

} // namespace

class TstVelkBoard : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DatabaseProvider> db;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<FakeAudio> audio;
    std::unique_ptr<FakeOverlayClock> timers;
    // A raw pointer published to the plugin registry and deleted by hand in cleanup.
    OfflineConnectivity *offline = nullptr;
    VelkPage *page = nullptr;
    // The time the clock hook returns; setNow changes it.
    QDateTime now;

    // Inserts a top-level task (empty parent) stamped with the test clock. A nonzero repeat mode
    // also sets the task's date to today's date. Tags go through the insert options, and a
    // complete task is marked done after insertion. The task key is returned.
    QString addTask(const QString &title, bool complete = false, qint64 importance = 0, int repeatMode = 0,
                    const QStringList &tags = {})
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = QString();
        c.importantLevel = importance;
        c.generateTime = Clock::currentMSecsSinceEpoch();
        if (repeatMode != 0) {
            c.repeatMode = repeatMode;
            c.dateYear = now.date().year();
            c.dateMonth = now.date().month();
            c.dateDay = now.date().day();
        }
        InsertTodoOptions o;
        o.tags = tags;
        const QString key = db->insertTodoCompanion(c, o);
        if (complete)
            db->completeTodo(stored(key), true, false);
        return key;
    }
    // Adds one board entry of the given type for the task, starting at start.
    void addVelk(const QString &todoKey, int type, const QDateTime &start)
    {
        VelksCompanion v;
        v.todoIndexId = todoKey;
        v.velkType = type;
        v.startDate = start;
        db->insertVelkCompanion(v);
    }
    Todo stored(const QString &key) { return db->todosWithIndexId(key).value(0); }
    // Leaves out rows whose syncState is -1, so an entry that was given up no longer counts.
    QList<Velk> velksOf(const QString &key)
    {
        QList<Velk> out;
        for (const Velk &v : db->velksDao().getAllVelksWithTodoIndexId(key))
            if (v.syncState != -1)
                out << v;
        return out;
    }
    // The hook reads now on each call, so later setNow calls move the board's clock.
    void setNow(const QDateTime &t)
    {
        now = t;
        Clock::setNowForTesting([this] { return now; });
    }
    // The window is made once per test and registered as the overlay host so that dialogs and
    // toasts attach to it; each call replaces the page with a new one that builds from the current
    // data.
    void makePage()
    {
        if (!window) {
            window = std::make_unique<QWidget>();
            window->resize(700, 1400);
            OverlayHost::set(window.get());
            window->show();
        }
        delete page;
        page = new VelkPage(window.get());
        page->resize(window->size());
        page->show();
        settle();
    }
    void settle()
    {
        // Eight event-loop passes let the live lists deliver their data and the blocks rebuild.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
    }
    // The titles a block shows, in order (none when the block is hidden).
    QStringList titlesOf(VelkBlockWidget *b)
    {
        QStringList out;
        // A null or hidden block counts as showing nothing, so blockOf never reports a hidden
        // block.
        if (!b || !b->blockShown())
            return out;
        for (const auto &i : b->items())
            out << i.todo.title;
        return out;
    }
    // The block that shows a task: 0 the overdue block, 1..5 a period block, -1 none.
    int blockOf(const QString &title)
    {
        for (VelkBlockWidget *b : page->blocks())
            if (titlesOf(b).contains(title))
                return b->options().overdue ? 0 : b->options().velkType;
        return -1;
    }
    QStringList buttonTexts(VelkBlockWidget *b)
    {
        QStringList out;
        for (BigButton *btn : b->panelButtons())
            out << btn->text();
        return out;
    }
    // Returns the first panel button with exactly that text, or nullptr.
    BigButton *button(VelkBlockWidget *b, const QString &text)
    {
        for (BigButton *btn : b->panelButtons())
            if (btn->text() == text)
                return btn;
        return nullptr;
    }
    // Collects the non-empty label texts of every open dialog route, so titles and body text can
    // be checked together.
    QStringList dialogTexts()
    {
        QStringList out;
        for (DialogRoute *r : DialogRoute::openRoutes())
            for (QLabel *l : r->findChildren<QLabel *>())
                if (!l->text().isEmpty())
                    out << l->text();
        return out;
    }
    QAbstractButton *dialogButton(const QString &text)
    {
        for (DialogRoute *r : DialogRoute::openRoutes())
            for (QAbstractButton *b : r->findChildren<QAbstractButton *>())
                if (b->text() == text)
                    return b;
        return nullptr;
    }
    QStringList sounds()
    {
        QStringList out;
        for (const QString &line : audio->log)
            if (line.startsWith(QStringLiteral("source ")))
                out << QUrl(line.mid(7)).fileName();
        return out;
    }

private slots:
    // Data functions run before init, so the zone is set here for data built from local dates.
    void initTestCase() { setZone("Asia/Shanghai"); }
    void init()
    {
        setZone("Asia/Shanghai");
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        setNow(QDateTime(QDate(2024, 5, 15), QTime(10, 0)));
        offline = new OfflineConnectivity;
        // The fake plugins are published before initAudioPlayer so the player is built on the fake
        // audio; stopping it and clearing the log leaves only the test's own sounds.
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline);
        audio = std::make_unique<FakeAudio>();
        PluginRegistry::instance().publish(QStringLiteral("AudioPlayerPlugin"), audio.get());
        QCoro::waitFor(MediaUtil::initAudioPlayer());
        MediaUtil::audioPlayer()->stop();
        audio->log.clear();
        timers = std::make_unique<FakeOverlayClock>();
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        // A random source of 0 fixes the animation the board picks unless a test overrides it.
        VelkPage::setRandomSourceForTesting([] { return 0; });
    }
    void cleanup()
    {
        // Open dialogs are closed and the page deleted before the window that hosts them; the zone
        // and the hooks are reset last so the next test starts from defaults.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        delete page;
        page = nullptr;
        window.reset();
        QCoreApplication::processEvents();
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        timers.reset();
        delete offline;
        audio.reset();
        env.reset();
        Clock::setNowForTesting({});
        VelkPage::setRandomSourceForTesting({});
        setZone("Asia/Shanghai");
    }

    // ---- which block an entry lands in ----

    void periodStarts_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("today");
        // "type@seconds>block": an open entry of that type and start, and the block expected.
        QTest::addColumn<QStringList>("entries");
        setZone("Asia/Shanghai");
        // On Thursday 2024-02-29, a type-2 entry from Monday the 26th is current and one from the
        // 25th is overdue. A type-4 entry from 2024-01-01 stays current while one from 2023-12-31
        // is overdue.
        auto e = [](int type, const QDate &d, int block) {
            return QStringLiteral("%1@%2>%3").arg(type).arg(at(d).toSecsSinceEpoch()).arg(block);
        };
        QTest::newRow("leap day") << QByteArray("Asia/Shanghai") << at(QDate(2024, 2, 29)).addSecs(3600 * 10)
                                  << QStringList{e(2, {2024, 2, 26}, 2), e(2, {2024, 2, 25}, 0),
                                                 e(4, {2024, 1, 1}, 4), e(4, {2023, 12, 31}, 0)};
        QTest::newRow("new year's eve") << QByteArray("Asia/Shanghai") << at(QDate(2024, 12, 31)).addSecs(3600)
                                        << QStringList{e(2, {2024, 12, 30}, 2), e(2, {2024, 12, 29}, 0),
                                                       e(4, {2024, 10, 1}, 4), e(4, {2024, 9, 30}, 0)};
        QTest::newRow("new year's day") << QByteArray("Asia/Shanghai") << at(QDate(2025, 1, 1)).addSecs(60)
                                        << QStringList{e(2, {2024, 12, 30}, 2), e(5, {2024, 1, 1}, 0),
                                                       e(1, {2025, 1, 1}, 1), e(3, {2024, 12, 1}, 0)};
        QTest::newRow("sunday 2023") << QByteArray("Asia/Shanghai") << at(QDate(2023, 3, 5)).addSecs(3600 * 23)
                                     << QStringList{e(2, {2023, 2, 27}, 2), e(2, {2023, 2, 26}, 0)};
        QTest::newRow("sunday 2021") << QByteArray("Asia/Shanghai") << at(QDate(2021, 1, 3)).addSecs(3600 * 12)
                                     << QStringList{e(2, {2020, 12, 28}, 2), e(2, {2020, 12, 27}, 0)};
        // No local midnight: the day starts at 01:00 -02:00.
        QTest::newRow("sao paulo") << QByteArray("America/Sao_Paulo")
                                   << QDateTime::fromSecsSinceEpoch(1541300400 + 3600 * 5)
                                   << QStringList{QStringLiteral("1@1541300400>1"), QStringLiteral("1@1541300399>0")};
    }
    void periodStarts()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, today);
        QFETCH(QStringList, entries);
        setZone(zone);
        setNow(today);
        // Turning the season view on makes block 4 visible, so type-4 rows can be found.
        ThemeWrapper::of<VelkSettingProvider>().saveShowSeasonVelk(true);
        QHash<QString, int> expected;
        for (const QString &entry : entries) {
            // The type comes before "@", the seconds lie between "@" and ">", and the expected
            // block comes after ">"; the title embeds the whole entry so each one is unique.
            const int type = entry.section(QLatin1Char('@'), 0, 0).toInt();
            const qint64 secs = entry.section(QLatin1Char('@'), 1).section(QLatin1Char('>'), 0, 0).toLongLong();
            const QString title = QStringLiteral("t") + entry;
            addVelk(addTask(title), type, QDateTime::fromSecsSinceEpoch(secs));
            expected.insert(title, entry.section(QLatin1Char('>'), 1).toInt());
        }
        makePage();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(blockOf(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1 in %2").arg(it.key()).arg(blockOf(it.key()))));
    }

    // A day entry stays in today's block after midnight until the block is built again.
    void midnight_data()
    {
        QTest::addColumn<bool>("showAgain");
        QTest::newRow("settings notify") << false;
        QTest::newRow("board shown again") << true;
    }
    void midnight()
    {
        QFETCH(bool, showAgain);
        // The page is built at 23:59 on the 15th; after the clock moves to 00:01 on the 16th,
        // yesterday's day entry must only become overdue once the blocks are rebuilt.
        setNow(QDateTime(QDate(2024, 5, 15), QTime(23, 59)));
        const QString key = addTask(QStringLiteral("today's"));
        addVelk(key, 1, at(QDate(2024, 5, 15)));
        makePage();
        QCOMPARE(blockOf(QStringLiteral("today's")), 1);
        setNow(QDateTime(QDate(2024, 5, 16), QTime(0, 1)));
        // A write that only makes the live list deliver again keeps the old boundaries.
        addTask(QStringLiteral("unrelated"));
        db->updateStoredTodo(key, [](Todo &t) { t.content = QStringLiteral("notes"); });
        settle();
        QCOMPARE(blockOf(QStringLiteral("today's")), 1);
        // The refresh does deliver the new content, which proves that data was reloaded while the
        // boundaries stayed the same.
        QCOMPARE(page->block(1)->items().value(0).todo.content, QStringLiteral("notes"));
        // Either showing the page again or a change to the board settings rebuilds the blocks with
        // the new date.
        if (showAgain) {
            page->hide();
            page->show();
        } else {
            ThemeWrapper::of<VelkSettingProvider>().saveWeekVelkExpand(true);
        }
        settle();
        QCOMPARE(blockOf(QStringLiteral("today's")), 0);
    }

    // ---- tips ----

    void tips_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("after");
        // The page shows the stored index and stores the next one, wrapping 9 to 0. A missing,
        // negative or too large value shows tip 0 and stores 1.
        QTest::newRow("empty store") << QVariant() << 0 << 1;
        QTest::newRow("nine") << QVariant(9) << 9 << 0;
        QTest::newRow("four") << QVariant(4) << 4 << 5;
        QTest::newRow("negative") << QVariant(-5) << 0 << 1;
        QTest::newRow("too large") << QVariant(12) << 0 << 1;
    }
    void tips()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, shown);
        QFETCH(int, after);
        if (stored.isValid()) {
            SpUtil::saveData(SpKeys::todayKnowledge, stored.toInt());
            // Resets the providers so they reread the value just stored.
            ThemeWrapper::resetForTesting();
        }
        makePage();
        QVERIFY(page->tipsCard());
        QCOMPARE(page->tipLabel()->text(), VelkPage::tips().at(shown));
        QCOMPARE(SpUtil::getData<int>(SpKeys::todayKnowledge, -100), after);
    }

    void tipNavigation()
    {
        SpUtil::saveData(SpKeys::todayKnowledge, 9);
        ThemeWrapper::resetForTesting();
        makePage();
        const int storedAfterStart = SpUtil::getData<int>(SpKeys::todayKnowledge, -1);
        auto *next = qobject_cast<QAbstractButton *>(page->nextTipButton());
        auto *previous = qobject_cast<QAbstractButton *>(page->previousTipButton());
        // From tip 9, next wraps to 0 and previous wraps back to 9; ten more clicks on next go
        // round the whole cycle and return to 9.
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(page->tipLabel()->text(), VelkPage::tips().at(0));
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(page->tipLabel()->text(), VelkPage::tips().at(9));
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(previous, Qt::LeftButton); // 0 → 9
        QCOMPARE(page->tipLabel()->text(), VelkPage::tips().at(9));
        for (int i = 0; i < 10; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(page->tipLabel()->text(), VelkPage::tips().at(9));
        // Moving between tips never writes storage; only building the page does.
        QCOMPARE(SpUtil::getData<int>(SpKeys::todayKnowledge, -1), storedAfterStart);
    }

    void tipsCardSwitches()
    {
        makePage();
        QVERIFY(page->tipsCard());
        // Unchecking the box stores false at once, but the card already on screen stays until the
        // page is built again.
        page->showAtStartBox()->click();
        QVERIFY(!page->showAtStartBox()->isChecked());
        QVERIFY(page->tipsCard() && page->tipsCard()->isVisible()); // the card on screen stays
        QCOMPARE(SpUtil::getData<bool>(SpKeys::showKnowledge, true), false);
        makePage();
        QVERIFY(!page->tipsCard());

        // The close icon hides the card and stores nothing.
        ThemeWrapper::of<VelkSettingProvider>().saveShowKnowledgeIndex(true);
        makePage();
        QVERIFY(page->tipsCard());
        // The close icon removes the card for this page only; the stored preference stays true.
        page->closeTipsButton()->click();
        settle();
        QVERIFY(!page->tipsCard());
        QCOMPARE(SpUtil::getData<bool>(SpKeys::showKnowledge, false), true);
    }

    // ---- settings ----

    void settings()
    {
        makePage();
        // By default the overdue block and the season block (4) are hidden, and blocks 1, 2, 3 and
        // 5 show their empty panels.
        QCOMPARE(page->block(0, true)->blockShown(), false);
        for (int type : {1, 2, 3, 5}) {
            QVERIFY(page->block(type)->blockShown());
            QCOMPARE(page->block(type)->content(), VelkBlockWidget::Content::Empty);
        }
        QVERIFY(!page->block(4)->blockShown());
        QVERIFY(page->block(4)->isHidden());

        VelkSettingPage settingsPage;
        SettingRow *season = settingsPage.list()->row(QStringLiteral("显示三只维尔克（季）"));
        QVERIFY(season);
        // A click on the row's text, 20 pixels in from its left edge, toggles the setting just as
        // the switch does; the block, the storage and the switch all follow.
        QTest::mouseClick(season, Qt::LeftButton, {}, QPoint(20, season->height() / 2)); // the text
        settle();
        QVERIFY(page->block(4)->blockShown());
        QCOMPARE(SpUtil::getData<bool>(SpKeys::showSeasonVelk, false), true);
        QVERIFY(season->switchButton()->isChecked());
        season->switchButton()->click(); // the switch does the same
        settle();
        QVERIFY(!page->block(4)->blockShown());
        QCOMPARE(SpUtil::getData<bool>(SpKeys::showSeasonVelk, true), false);
        QVERIFY(!season->switchButton()->isChecked());

        // A click on a header folds the block and stores it.
        VelkBlockWidget *day = page->block(1);
        // A header click folds the day block, stores false for its expand flag and points the
        // arrow left.
        QTest::mouseClick(day->header(), Qt::LeftButton, {}, QPoint(30, day->header()->height() / 2));
        settle();
        QCOMPARE(day->content(), VelkBlockWidget::Content::None);
        QCOMPARE(SpUtil::getData<bool>(SpKeys::dayVelkExpand, true), false);
        QCOMPARE(day->header()->arrowName(), QStringLiteral("keyboard_arrow_left"));
    }

    // ---- the blocks' panels ----

    void panels_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("buttons");
        const QStringList choose{QStringLiteral("去列表中选择"), QStringLiteral("去日程中选择")};
        const QString congrats = QStringLiteral("恭喜🎉🎉🎉，您已经吃掉了今天的维尔克");
        QTest::newRow("empty") << 0 << 0 << int(VelkBlockWidget::Content::Empty)
                               << QStringLiteral("尚未添加今天的三只维尔克") << choose;
        QTest::newRow("one open, two done") << 1 << 2 << int(VelkBlockWidget::Content::Rows) << QString() << QStringList();
        QTest::newRow("three done") << 0 << 3 << int(VelkBlockWidget::Content::AllDone) << congrats
                                    << QStringList{QStringLiteral("Bingo")};
        // With one or two done and none open, both choose buttons stay next to Bingo; with three
        // done only Bingo is left.
        QTest::newRow("two done") << 0 << 2 << int(VelkBlockWidget::Content::AllDone) << congrats
                                  << choose + QStringList{QStringLiteral("Bingo")};
        QTest::newRow("one done") << 0 << 1 << int(VelkBlockWidget::Content::AllDone) << congrats
                                  << choose + QStringList{QStringLiteral("Bingo")};
    }
    void panels()
    {
        QFETCH(int, open);
        QFETCH(int, done);
        QFETCH(int, content);
        QFETCH(QString, text);
        QFETCH(QStringList, buttons);
        // Done tasks are added with importance 2, and open tasks after them.
        for (int i = 0; i < done; ++i)
            addVelk(addTask(QStringLiteral("done %1").arg(i), true, 2), 1, at(now.date()));
        for (int i = 0; i < open; ++i)
            addVelk(addTask(QStringLiteral("open %1").arg(i)), 1, at(now.date()));
        makePage();
        VelkBlockWidget *day = page->block(1);
        QCOMPARE(int(day->content()), content);
        QCOMPARE(day->count(), open + done);
        QCOMPARE(day->header()->countLabel()->text(), QString::number(open + done));
        if (!text.isEmpty())
            QCOMPARE(day->panelText()->text(), text);
        QCOMPARE(buttonTexts(day), buttons);
        if (content == int(VelkBlockWidget::Content::Rows)) {
            // With one open and two done, the row list holds all three, and the open task comes
            // first.
            QCOMPARE(day->rowList()->todoModel()->rowCount(), 3);
            QCOMPARE(day->rowList()->todoModel()->entry(0).item->todo.title, QStringLiteral("open 0"));
            QVERIFY(day->rowList()->isVisible());
        }
    }

    void chooseButtons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("tab");
        QTest::newRow("list") << QStringLiteral("去列表中选择") << QStringLiteral("左滑待办事项即可设置维尔克") << 1;
        QTest::newRow("calendar") << QStringLiteral("去日程中选择")
                                  << QStringLiteral("点击待办事项，再点击右上角“⋮”即可设置维尔克") << 2;
    }
    void chooseButtons()
    {
        QFETCH(QString, text);
        QFETCH(QString, toast);
        QFETCH(int, tab);
        makePage();
        // The page index is reset to 0 first, so the tab each button switches to is seen as a
        // change.
        ThemeWrapper::of<PageIndexProvider>().savePageIndex(0);
        QTest::mouseClick(button(page->block(1), text), Qt::LeftButton);
        settle();
        QCOMPARE(ThemeWrapper::of<PageIndexProvider>().pageIndex, tab);
        QWidget *shown = ToastUtil::current();
        QVERIFY(shown);
        QStringList texts;
        for (QLabel *l : shown->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY2(texts.contains(toast), qPrintable(texts.join(QLatin1Char('|'))));
        // The toast lasts 3000 ms: it is still there at 2999 and gone at 3001.
        timers->advance(2999);
        QVERIFY(ToastUtil::current());
        timers->advance(2);
        settle();
        QVERIFY(!ToastUtil::current());
    }

    // ---- the overdue block ----

    void overdueWarning_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("move") << QStringLiteral("移至当前");
        QTest::newRow("give up") << QStringLiteral("放弃维尔克");
    }
    void overdueWarning()
    {
        QFETCH(QString, answer);
        const QDate yesterday = now.date().addDays(-1);
        QStringList open;
        // Two open and five done tasks start yesterday in the day block, so the overdue block
        // lists all seven.
        for (int i = 0; i < 2; ++i) {
            open << addTask(QStringLiteral("late %1").arg(i));
            addVelk(open.last(), 1, at(yesterday));
        }
        for (int i = 0; i < 5; ++i)
            addVelk(addTask(QStringLiteral("old %1").arg(i), true), 1, at(yesterday));
        makePage();
        VelkBlockWidget *overdue = page->block(0, true);
        QVERIFY(overdue->blockShown());
        QCOMPARE(overdue->count(), 7);
        QCOMPARE(overdue->header()->countLabel()->text(), QStringLiteral("7"));
        QCOMPARE(overdue->rowList()->todoModel()->rowCount(), 7);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        // The warning opens 100 ms after the page is built, not at 99.
        timers->advance(99);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        timers->advance(1);
        settle();
        const QStringList texts = dialogTexts();
        // Two open overdue entries give the two-diamond title and count-specific content; the hint
        // line about the "more" button follows them.
        QVERIFY2(texts.contains(QStringLiteral("警告 ◆◆")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(VelkBlockWidget::warningContent(2)));
        QVERIFY(VelkBlockWidget::warningContent(2).startsWith(QStringLiteral("发现您有 2 只过期维尔克。")));
        QVERIFY(texts.contains(QStringLiteral("点击待办事项右侧“更多”按钮即可移至当前或放弃单个维尔克。")));

        QAbstractButton *b = dialogButton(answer);
        QVERIFY(b);
        b->click();
        settle();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        if (answer == QStringLiteral("移至当前")) {
            // Moving empties the overdue block and puts both tasks in today's block with "late 1"
            // first, and their entries now start today.
            QVERIFY(!overdue->blockShown());
            QCOMPARE(titlesOf(page->block(1)), (QStringList{QStringLiteral("late 1"), QStringLiteral("late 0")}));
            QCOMPARE(velksOf(open.at(1)).value(0).startDate, at(now.date()));
        } else {
            // Giving up removes the entries but keeps the task.
            QVERIFY(velksOf(open.at(1)).isEmpty());
            QCOMPARE(stored(open.at(1)).title, QStringLiteral("late 1")); // the task stays
        }
        // Entries that become overdue later raise no second warning.
        addVelk(addTask(QStringLiteral("later")), 1, at(yesterday.addDays(-3)));
        settle();
        QVERIFY(titlesOf(overdue).contains(QStringLiteral("later")));
        timers->advance(1000);
        settle();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // A task with two overdue entries shows once and carries one of them; moving that one
    // leaves the task overdue with the other.
    void twoOverdueEntries()
    {
        const QString key = addTask(QStringLiteral("twice"));
        addVelk(key, 1, at(QDate(2024, 5, 13)));
        addVelk(key, 1, at(QDate(2024, 5, 14)));
        makePage();
        VelkBlockWidget *overdue = page->block(0, true);
        // Two overdue entries of one task make one row, and the warning has a single diamond.
        QCOMPARE(overdue->count(), 1);
        QCOMPARE(overdue->openCount(), 1);
        timers->advance(100);
        settle();
        QVERIFY(dialogTexts().contains(QStringLiteral("警告 ◆")));
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        QPointer<QMenu> menu = overdue->rowList()->openMenu(0);
        QVERIFY(menu);
        // The first menu action moves one entry to today, so the task shows both in the overdue
        // block and in today's block, and both entries still exist.
        menu->actions().first()->trigger(); // 移至当前
        menu->close();
        settle();
        QCOMPARE(titlesOf(overdue), QStringList{QStringLiteral("twice")});
        QCOMPARE(titlesOf(page->block(1)), QStringList{QStringLiteral("twice")});
        QCOMPARE(velksOf(key).size(), 2);
    }

    // ---- rows ----

    void completion()
    {
        // Repeat mode 1 with today's date makes a repeating task, so completing it creates one
        // copy.
        const QString key = addTask(QStringLiteral("daily"), false, 0, 1);
        addVelk(key, 1, at(now.date()));
        addVelk(addTask(QStringLiteral("other")), 1, at(now.date())); // keeps the rows shown
        makePage();
        VelkRowList *rows = page->block(1)->rowList();
        QCOMPARE(rows->todoModel()->rowCount(), 2);
        int offers = 0;
        auto sub = eventBus().on<ShowCancelButtonEvent>(page, [&offers](const ShowCancelButtonEvent &) { ++offers; });
        // Locates the task's row, asks the delegate for that row's check-box rect and clicks its
        // centre, so the click lands where the row is drawn.
        auto tick = [&] {
            const int row = rows->todoModel()->rowOfTodo(key);
            QVERIFY(row >= 0);
            const TodoRowPaint r = rows->velkDelegate()->describe(rows->rowOption(row), rows->todoModel()->index(row));
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, r.checkRect.center());
            settle();
        };
        tick();
        QVERIFY(stored(key).complete);
        // Completing sends one offer to cancel and plays the finish sound once.
        QCOMPARE(offers, 1);
        QCOMPARE(sounds(), QStringList{QStringLiteral("thingsFinish.mp3")});
        int copies = 0;
        // Counts stored tasks with the same title but a different key; exactly one such copy must
        // exist.
        for (const Todo &t : db->database().select<Todo>(QStringLiteral("SELECT * FROM todos;"), {}))
            if (t.title == QStringLiteral("daily") && t.todoIndexId != key)
                ++copies;
        QCOMPARE(copies, 1);
        QCOMPARE(db->lastCompleteTodo->todoIndexId, key);

        // Reopening sends no further offer and plays no sound.
        tick(); // reopen
        QVERIFY(!stored(key).complete);
        QCOMPARE(offers, 1);
        QCOMPARE(sounds().size(), 1);
    }

    // A task on the board twice in one period is one row with each of its tags once.
    void taskWithTwoEntriesShowsEachTagOnce()
    {
        const QString key = addTask(QStringLiteral("key task"), false, 0, 0, {QStringLiteral("work"), QStringLiteral("home")});
        // Both entries start in the week beginning Monday 2024-05-13, so they land in the same
        // period block.
        addVelk(key, 2, at(QDate(2024, 5, 13)));
        addVelk(key, 2, at(QDate(2024, 5, 14)));
        makePage();
        VelkRowList *rows = page->block(2)->rowList();
        QCOMPARE(rows->todoModel()->rowCount(), 1);
        const TodoRowPaint r = rows->velkDelegate()->describe(rows->rowOption(0), rows->todoModel()->index(0));
        QStringList chips = r.chips;
        chips.sort();
        // The tags are sorted before comparing, so only uniqueness is checked, not their order;
        // one chip rect is laid out per tag.
        QCOMPARE(chips, (QStringList{QStringLiteral("home"), QStringLiteral("work")}));
        QCOMPARE(r.chipRects.size(), 2);
    }

    void rowMenu_data()
    {
        QTest::addColumn<bool>("overdue");
        QTest::newRow("period block") << false;
        QTest::newRow("overdue block") << true;
    }
    void rowMenu()
    {
        QFETCH(bool, overdue);
        const QString key = addTask(QStringLiteral("key task"), false, 0, 0, {QStringLiteral("work")});
        // May 1 lies before the current week, which starts on the 13th because the 15th is a
        // Wednesday, so that entry is overdue; the 13th puts the entry in the week block.
        addVelk(key, 2, overdue ? at(QDate(2024, 5, 1)) : at(QDate(2024, 5, 13)));
        makePage();
        VelkRowList *rows = (overdue ? page->block(0, true) : page->block(2))->rowList();
        QCOMPARE(rows->todoModel()->rowCount(), 1);
        const TodoRowPaint r = rows->velkDelegate()->describe(rows->rowOption(0), rows->todoModel()->index(0));
        QCOMPARE(r.chips, QStringList{QStringLiteral("work")});
        // The row shows its tag chip, the inbox name as side text and a more button.
        QCOMPARE(r.sideText, S::of().inbox());
        QVERIFY(r.hasMore);
        QPointer<QMenu> menu = rows->openMenu(0);
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, VelkRowList::menuTexts(overdue));
        QCOMPARE(texts.contains(QStringLiteral("移至当前")), overdue);
        // The first entry acts: move (overdue) or remove (period block).
        menu->actions().first()->trigger();
        menu->close();
        settle();
        if (overdue) {
            // From the overdue block, the first action moves the entry to the current week's
            // start, 2024-05-13, so it lands in block 2.
            QCOMPARE(blockOf(QStringLiteral("key task")), 2);
            QCOMPARE(velksOf(key).value(0).startDate, at(QDate(2024, 5, 13)));
        } else {
            // From a period block, the first action takes the task off the board and leaves the
            // block empty, while the task itself stays.
            QCOMPARE(blockOf(QStringLiteral("key task")), -1);
            QCOMPARE(page->block(2)->content(), VelkBlockWidget::Content::Empty);
            QCOMPARE(stored(key).title, QStringLiteral("key task"));
        }
    }

    void titleLines()
    {
        // Sixty repeats of a five-character title make 300 characters, far more than two lines.
        const QString key = addTask(QStringLiteral("很长的标题").repeated(60));
        addVelk(key, 1, at(now.date()));
        makePage();
        VelkRowList *rows = page->block(1)->rowList();
        auto paint = [&] {
            return rows->velkDelegate()->describe(rows->rowOption(0), rows->todoModel()->index(0));
        };
        // By default the title is cut to two lines, the last ending with an ellipsis (U+2026).
        QCOMPARE(paint().titleLines.size(), 2);
        QVERIFY(paint().titleLines.last().endsWith(QChar(0x2026)));
        // A maximum of 0 lifts the limit: the title wraps past two lines with no ellipsis.
        ThemeWrapper::of<GlobalSettingProvider>().saveTitleMaxLine(0);
        settle();
        QVERIFY(paint().titleLines.size() > 2);
        QVERIFY(!paint().titleLines.join(QString()).contains(QChar(0x2026)));
    }

    // ---- celebration ----

    void bingo()
    {
        // A random source of 5 makes the board pick the animation whose path ends in
        // congratulations9.json.
        VelkPage::setRandomSourceForTesting([] { return 5; });
        for (int i = 0; i < 3; ++i)
            addVelk(addTask(QStringLiteral("done %1").arg(i), true), 1, at(now.date()));
        makePage();
        QCOMPARE(page->animationPath(), QStringLiteral("assets/lottie/congratulations9.json"));
        QCOMPARE(page->celebrationLayer()->assetPath(), page->animationPath());
        // The layer lets mouse events pass through to the board under it.
        QVERIFY(page->celebrationLayer()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mouseClick(button(page->block(1), QStringLiteral("Bingo")), Qt::LeftButton);
        settle();
        // Bingo loads the animation and plays the congratulations sound at once, but the
        // celebration only starts 500 ms later.
        QVERIFY(page->celebrationLayer()->isLoaded());
        QCOMPARE(sounds(), QStringList{QStringLiteral("congratulations.mp3")});
        QVERIFY(!page->celebrating());
        timers->advance(499);
        QVERIFY(!page->celebrating());
        QVERIFY(!page->celebrationLayer()->flag());
        timers->advance(1);
        QVERIFY(page->celebrating());
        QVERIFY(page->celebrationLayer()->flag());
        QVariantAnimation *controller = page->celebrationController();
        // The controller runs 2000 ms; at its end the celebration stops, the layer's flag clears
        // and the controller is rewound to 0.
        QCOMPARE(controller->duration(), 2000);
        controller->setCurrentTime(1999);
        QVERIFY(page->celebrating());
        controller->setCurrentTime(2000);
        settle();
        QVERIFY(!page->celebrating());
        QVERIFY(!page->celebrationLayer()->flag());
        QCOMPARE(controller->currentTime(), 0);
    }

    void animationsRender_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &p : VelkPage::animationPaths())
            QTest::newRow(qPrintable(p)) << p;
    }
    void animationsRender()
    {
        QFETCH(QString, path);
        // Each animation must load and render frames at 25, 50 and 75 percent progress at size
        // 200.
        CelebrationLayer layer(path);
        QVERIFY(layer.ensureLoaded());
        int best = 0;
        for (double progress : {0.25, 0.5, 0.75}) {
            const QImage frame = layer.renderFrame(progress, 200);
            QCOMPARE(frame.format(), QImage::Format_ARGB32_Premultiplied);
            // Counts the pixels with nonzero alpha in each frame; the best of the three frames
            // must have more than 200, so the animation is not blank.
            int visible = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    if (qAlpha(frame.pixel(x, y)) > 0)
                        ++visible;
            best = std::max(best, visible);
        }
        QVERIFY2(best > 200, qPrintable(QString::number(best)));
    }
};

// QTEST_MAIN runs every private slot with init and cleanup around it; the moc include supplies
// this file's meta-object.
QTEST_MAIN(TstVelkBoard)
#include "tst_velk_board.moc"
