// Onboarding pages 7 and 8: the starter lists and the repeating starter tasks, their
// keys, colours and first dates, the double press, and the walk to the root page.
#include "test_env.h"
#include "offline_connectivity.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"
#include "sync/task_queue_utils.h"
#include "ui/app/my_app.h"
#include "ui/welcome/category_example_widget.h"
#include "ui/welcome/starter_options.h"
#include "ui/welcome/todo_example_widget.h"
#include "ui/welcome/welcome_page7.h"
#include "ui/welcome/welcome_page8.h"
#include "utils/clock.h"
#include "utils/color_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/system_brightness.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <ctime>
#include <memory>

using FirstDates = QMap<QString, QDate>;

namespace {

void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Scans every registered task queue for one whose name matches and returns the count it recorded
// under that label. Returns -1 when no queue has the name, so a comparison against an expected
// count of 4 still fails.
int appended(const QString &queue, const QString &label)
{
    for (TaskQueueUtils *q : TaskQueueUtils::all())
        if (q->name() == queue)
            return q->appendedCount(label);
    return -1;
}

} // namespace

// Drives MyApp through welcome pages 7 and 8 against a fresh settings store, database and fixed
// clock per test slot. init builds that state before each slot and cleanup tears it down in
// roughly the reverse order.
class TstWelcomeStarters : public QObject {
    Q_OBJECT

private:
    // Owns the test's data directory and settings. It is destroyed last in cleanup, after the
    // database file inside its data directory has been closed.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<OfflineConnectivity> connectivity;
    std::unique_ptr<DatabaseProvider> db;
    // Top-level parent of the app. Resetting it deletes MyApp as its child, after which app
    // dangles until the next start.
    std::unique_ptr<QWidget> window;
    MyApp *app = nullptr;

    // Gives each test a new window of the requested width and height 800, with MyApp filling it.
    // It waits for exposure so the page grids have laid out before their column counts are read.
    void start(int width = 720)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 800);
        app = new MyApp(window.get());
        app->resize(window->size());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // The page switch after a confirmation is not done inside the click, so tests call this before
    // checking home(). A second pass also runs events posted during the first.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Returns null while the home widget is any other page, so QVERIFY(page7()) also checks which
    // page is shown.
    WelcomePage7 *page7() const { return qobject_cast<WelcomePage7 *>(app->homeWidget()); }
    WelcomePage8 *page8() const { return qobject_cast<WelcomePage8 *>(app->homeWidget()); }
    static void tap(QWidget *tile) { QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center()); }

    // Ordered by id, so key lists compare in insertion order.
    QList<Category> lists()
    {
        return db->database().select<Category>(QStringLiteral("SELECT * FROM categories ORDER BY id;"));
    }
    QList<Todo> todos() { return db->database().select<Todo>(QStringLiteral("SELECT * FROM todos ORDER BY id;")); }
    // Returns the first stored task with that title, or nullopt when none matches.
    std::optional<Todo> todoTitled(const QString &title)
    {
        for (const Todo &t : todos())
            if (t.title == title)
                return t;
        return std::nullopt;
    }
    // The QDateTime is built in whatever zone TZ names at the time of the call, so setZone must
    // come first. cleanup passes an empty function to drop the override.
    static void fixClock(const QDateTime &local)
    {
        Clock::setNowForTesting([local] { return local; });
    }
    // The fixed clock reads 1715731200123 ms (08:00:00.123 in Shanghai): entry 3 of the
    // list palette, 0xFFCFC1FF.
    static QString expectedColor() { return QStringLiteral("ffcfc1ff"); }

private slots:
    // Runs before each slot. The zone is set before anything reads local time. The four earlier
    // welcome pages are marked done so the app opens on page 7. ThemeWrapper is reset after those
    // settings are saved, and queue counters are zeroed so appended() counts only this test.
    void init()
    {
        setZone("Asia/Shanghai");
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        connectivity = std::make_unique<OfflineConnectivity>();
        // Makes this connectivity object findable under that name. cleanup destroys it only after
        // the database.
        PluginRegistry::instance().publish(QStringLiteral("OfflineConnectivity"), connectivity.get());
        SystemBrightness::instance().setDarkForTesting(false);
        for (auto key : {SpKeys::welcomePage14, SpKeys::welcomePage24, SpKeys::welcomePage34, SpKeys::welcomePage44})
            SpUtil::saveData(key, true);
        // This id becomes the prefix of every list key checked below, for example "1024_work".
        SpUtil::saveData(SpKeys::userId, 1024);
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        for (TaskQueueUtils *q : TaskQueueUtils::all())
            q->resetCountsForTesting();
        fixClock(QDateTime(QDate(2024, 5, 15), QTime(8, 0, 0, 123)));
        // Guards the zone and clock setup: 08:00:00.123 in Shanghai (UTC+8) is 00:00:00.123 UTC on
        // 15 May 2024. That is 1704067200 s for 1 January plus 135 days of 86400 s, giving
        // 1715731200 s, plus 123 ms.
        QCOMPARE(Clock::currentMSecsSinceEpoch(), qint64(1715731200123));
    }
    void cleanup()
    {
        // The widgets go first, while the providers they may still read are alive. The current
        // database pointer is cleared before the database object it points to is destroyed.
        window.reset();
        ThemeWrapper::resetForTesting();
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        connectivity.reset();
        Clock::setNowForTesting({});
        SystemBrightness::instance().setDarkForTesting(std::nullopt);
        env.reset();
        // Restores the zone that page8FirstDates may have changed.
        setZone("Asia/Shanghai");
    }

    // A new account walks page 7 (default lists), page 8 (default tasks) and lands on the
    // root page; each confirmation is pressed twice and acts once.
    void newAccountWalksToTheRootPage()
    {
        start(720);
        QCOMPARE(app->home(), MyApp::Home::Welcome7);
        QVERIFY(page7());
        QCOMPARE(page7()->findChild<QLabel *>(QStringLiteral("WelcomeTitle"))->text(),
                 QStringLiteral("我们为您提供了一些常用分类"));
        // Eleven starter lists on page 7.
        QCOMPARE(page7()->tiles().size(), 11);
        QCOMPARE(page7()->grid()->columns(), 4); // 720 / 180

        QPushButton *confirm7 = page7()->confirmButton();
        QTest::mouseClick(confirm7, Qt::LeftButton);
        // No events run between the two clicks, so the second press reaches the same page 7. The
        // counts of four lists and four queue adds below show it added nothing.
        QTest::mouseClick(confirm7, Qt::LeftButton); // before the page is replaced

        const QList<Category> stored = lists();
        QStringList keys, titles;
        for (const Category &c : stored) {
            keys << c.categoryIndexId;
            titles << c.title;
            // Every list gets the same colour because the colour follows the fixed clock.
            QCOMPARE(c.color, expectedColor());
            QCOMPARE(c.parentIndexId, QString());
            QCOMPARE(c.syncState, 0);
        }
        // The four lists chosen by default, in the order they were stored.
        QCOMPARE(keys, (QStringList{"1024_work", "1024_study", "1024_life", "1024_health"}));
        QCOMPARE(titles, (QStringList{"工作", "学习", "生活", "健康"}));
        // One "add" entry per stored list.
        QCOMPARE(appended(QStringLiteral("SyncCategory"), QStringLiteral("add")), 4);
        // After the first press both buttons stay disabled while page 7 is still the home widget.
        QVERIFY(!confirm7->isEnabled());
        QVERIFY(!page7()->skipButton()->isEnabled());
        // Page 7 is recorded as done in both the provider and the stored settings. The page 8
        // tests save this flag to open directly on page 8.
        QVERIFY(ThemeWrapper::of<WelcomeProvider>().page7);
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage74, false));

        // Only after the event loop runs is page 7 replaced by page 8.
        settle();
        QCOMPARE(app->home(), MyApp::Home::Welcome8);
        QVERIFY(page8());
        QCOMPARE(page8()->findChild<QLabel *>(QStringLiteral("WelcomeTitle"))->text(),
                 QStringLiteral("我们为您提供了一些常用待办"));
        // Eight starter tasks on page 8, of which four are chosen by default.
        QCOMPARE(page8()->tiles().size(), 8);
        QCOMPARE(page8()->grid()->columns(), 2); // 720 / 300

        QPushButton *confirm8 = page8()->confirmButton();
        QTest::mouseClick(confirm8, Qt::LeftButton);
        QTest::mouseClick(confirm8, Qt::LeftButton);
        QStringList taskTitles;
        for (const Todo &t : todos())
            taskTitles << t.title;
        QCOMPARE(taskTitles, (QStringList{"晨读", "运动", "下班打卡", "背单词"}));
        // One queued "add" per stored task.
        QCOMPARE(appended(QStringLiteral("SyncTodo"), QStringLiteral("add")), 4);
        // The lists of the default tasks were all chosen on page 7: nothing new.
        QCOMPARE(lists().size(), 4);
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage84, false));

        settle();
        QCOMPARE(app->home(), MyApp::Home::Index);
    }

    void page7Choices_data()
    {
        // Taps toggle tiles. The rows show that tiles 0 to 3 start chosen: tapping all four leaves
        // nothing stored.
        QTest::addColumn<QList<int>>("taps");     // tiles tapped, in order
        QTest::addColumn<bool>("skip");           // "跳过" instead of "确认添加"
        QTest::addColumn<QStringList>("expected"); // list keys stored
        QTest::newRow("tapping twice keeps the choice")
            << QList<int>{0, 0} << false << QStringList{"1024_work", "1024_study", "1024_life", "1024_health"};
        // Tile 0 is deselected and tiles 4 and 10 are selected, so keys come out as the remaining
        // defaults followed by the two new lists.
        QTest::newRow("toggled") << QList<int>{0, 4, 10} << false
                                 << QStringList{"1024_study", "1024_life", "1024_health", "1024_read",
                                                "1024_summary"};
        QTest::newRow("none chosen") << QList<int>{0, 1, 2, 3} << false << QStringList{};
        // Tile 4 is chosen, yet skip stores no list at all.
        QTest::newRow("skip") << QList<int>{4} << true << QStringList{};
    }
    void page7Choices()
    {
        QFETCH(QList<int>, taps);
        QFETCH(bool, skip);
        QFETCH(QStringList, expected);
        start(720);
        QVERIFY(page7());
        // Indices must stay below the 11 tiles of page 7.
        for (int i : taps)
            tap(page7()->tiles()[i]);
        QTest::mouseClick(skip ? page7()->skipButton() : page7()->confirmButton(), Qt::LeftButton);
        QStringList keys;
        for (const Category &c : lists())
            keys << c.categoryIndexId;
        QCOMPARE(keys, expected);
        // The page counts as done after skip and after confirming with nothing chosen.
        QVERIFY(ThemeWrapper::of<WelcomeProvider>().page7);
        settle();
        QCOMPARE(app->home(), MyApp::Home::Welcome8);
    }

    // First dates of all eight starter tasks. The time of day counts as ahead up to and
    // including its minute; "yesterday" is the previous calendar day, also across a
    // change to summer time.
    void page8FirstDates_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<FirstDates>("expected");
        // Builds dates in 2024.
        const auto d = [](int m, int day) { return QDate(2024, m, day); };
        // 晨读 at 07:00 has passed, so it starts on the 16th. The 16:30, 17:00 and 20:00 tasks start
        // today. 周计划 uses weekday [1] and lands on Monday 20 May; 周总结 uses [5] and lands on Friday
        // 17 May. 月计划 uses day [1], and 1 May has passed, so 1 June. 月总结 uses [32], which these
        // rows expect as the month's last day.
        QTest::newRow("Wednesday 08:00") << QByteArray("Asia/Shanghai") << QDateTime(d(5, 15), QTime(8, 0))
                                         << FirstDates{{"晨读", d(5, 16)},   {"运动", d(5, 15)},
                                                                 {"下班打卡", d(5, 15)}, {"背单词", d(5, 15)},
                                                                 {"周计划", d(5, 20)}, {"周总结", d(5, 17)},
                                                                 {"月计划", d(6, 1)},  {"月总结", d(5, 31)}};
        // At 23:00 every daily time has passed, so all move to 1 June. 周计划 moves to Monday 3 June.
        // Today's 周总结 at 16:00 has passed, so 7 June. 月总结 at 10:00 on 31 May has passed, so it
        // falls on 30 June.
        QTest::newRow("Friday 23:00, end of month")
            << QByteArray("Asia/Shanghai") << QDateTime(d(5, 31), QTime(23, 0))
            << FirstDates{{"晨读", d(6, 1)},   {"运动", d(6, 1)},   {"下班打卡", d(6, 1)},
                                    {"背单词", d(6, 1)}, {"周计划", d(6, 3)}, {"周总结", d(6, 7)},
                                    {"月计划", d(6, 1)}, {"月总结", d(6, 30)}};
        // 07:00:59 is still inside the 07:00 minute, so today counts. Rows that list only some
        // titles confirm just those tasks.
        QTest::newRow("07:00 exactly") << QByteArray("Asia/Shanghai") << QDateTime(d(5, 15), QTime(7, 0, 59))
                                       << FirstDates{{"晨读", d(5, 15)}};
        QTest::newRow("07:01") << QByteArray("Asia/Shanghai") << QDateTime(d(5, 15), QTime(7, 1))
                               << FirstDates{{"晨读", d(5, 16)}};
        // 10 March 2024 has 23 hours in New York: now - 24 h would be 9 March and date the
        // morning reading on 10 March, a day already past.
        QTest::newRow("day after the change to summer time")
            << QByteArray("America/New_York") << QDateTime(d(3, 11), QTime(0, 30))
            << FirstDates{{"晨读", d(3, 11)}, {"周计划", d(3, 11)}, {"月总结", d(3, 31)}};
    }
    // Confirms exactly the tasks named in the row, then checks each stored task's first date and
    // full repeat rule.
    void page8FirstDates()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(FirstDates, expected);
        // The zone changes before fixClock so that the clock reads this wall time in the new zone.
        setZone(zone);
        fixClock(QDateTime(now.date(), now.time())); // local time of the zone just set
        // Marks page 7 done and rebuilds the providers so the app opens on page 8.
        SpUtil::saveData(SpKeys::welcomePage74, true);
        ThemeWrapper::resetForTesting();
        start(900);
        QVERIFY(page8());
        // At 900 px the grid has three columns.
        QCOMPARE(page8()->grid()->columns(), 3);
        for (TodoExampleWidget *tile : page8()->tiles()) {
            const QString title = tile->option().companion.title.value_or(QString());
            // Taps each tile whose chosen state differs from whether its title is expected, so the
            // chosen set equals the row's titles.
            if (tile->isSelected() != expected.contains(title))
                tap(tile);
        }
        QTest::mouseClick(page8()->confirmButton(), Qt::LeftButton);

        const QList<Todo> stored = todos();
        // Together with the contains check per task, this equal size means exactly the expected
        // tasks were stored.
        QCOMPARE(stored.size(), expected.size());
        // The rule of each starter task, written out.
        struct Rule {
            // Key suffix after "1024_", time of day, and repeat mode: 1 for the four daily tasks,
            // 2 with a weekday list, 3 with a month-day list.
            QString list;
            int hour, minute, repeatMode;
            QString weeks, months;
        };
        const QHash<QString, Rule> rules{
            {"晨读", {"study", 7, 0, 1, "", ""}},        {"运动", {"health", 16, 30, 1, "", ""}},
            {"下班打卡", {"work", 17, 0, 1, "", ""}},    {"背单词", {"study", 20, 0, 1, "", ""}},
            {"周计划", {"plan", 9, 0, 2, "[1]", ""}},    {"周总结", {"summary", 16, 0, 2, "[5]", ""}},
            {"月计划", {"plan", 9, 0, 3, "", "[1]"}},    {"月总结", {"summary", 10, 0, 3, "", "[32]"}},
        };
        for (const Todo &t : stored) {
            QVERIFY2(expected.contains(t.title), qPrintable(t.title));
            // The date is stored as three separate integer fields.
            QCOMPARE(QDate(int(t.dateYear), int(t.dateMonth), int(t.dateDay)), expected.value(t.title));
            QVERIFY(rules.contains(t.title));
            const Rule &rule = rules[t.title];
            QCOMPARE(t.timeHour, qint64(rule.hour));
            QCOMPARE(t.timeMinute, qint64(rule.minute));
            QCOMPARE(t.categoryIndexId, QStringLiteral("1024_") + rule.list);
            QCOMPARE(t.repeatMode, qint64(rule.repeatMode));
            QCOMPARE(t.selectedWeeks, rule.weeks);
            QCOMPARE(t.selectedMonths, rule.months);
            QCOMPARE(t.endMode, 0);
            QCOMPARE(t.festivalMode, 0);
            QCOMPARE(t.repeatPeriod, 1);
            QCOMPARE(t.number, 1);
            QCOMPARE(t.parentIndexId, QString());
            QCOMPARE(t.generateTime, 0);
            QCOMPARE(t.complete, false);
            QCOMPARE(t.syncState, 0);
            // The ids are generated, so only their presence is checked.
            QVERIFY(!t.todoIndexId.isEmpty());
            QVERIFY(!t.groupIndexId.isEmpty());
        }
    }

    // Page 7 skipped: every starter task still lands in a list; a list that exists keeps
    // its stored form.
    void page8TasksLandInLists()
    {
        SpUtil::saveData(SpKeys::welcomePage74, true);
        // A list with the study key already exists with its own title and colour before the app
        // starts.
        db->insertCategory(QStringLiteral("我的学习"), QStringLiteral("ff000000"), QStringLiteral("1024_study"));
        ThemeWrapper::resetForTesting();
        start(720);
        QVERIFY(page8());
        // Selects all eight tasks, whatever their default state.
        for (TodoExampleWidget *tile : page8()->tiles())
            if (!tile->isSelected())
                tap(tile);
        QTest::mouseClick(page8()->confirmButton(), Qt::LeftButton);
        QTest::mouseClick(page8()->skipButton(), Qt::LeftButton); // disabled: nothing happens

        QHash<QString, Category> byKey;
        for (const Category &c : lists())
            byKey.insert(c.categoryIndexId, c);
        // Only the study list existed before; the other four were created for the tasks that need
        // them.
        QCOMPARE(byKey.size(), 5); // study, health, work, plan, summary
        QCOMPARE(byKey.value("1024_study").title, QStringLiteral("我的学习"));
        QCOMPARE(byKey.value("1024_study").color, QStringLiteral("ff000000"));
        QCOMPARE(byKey.value("1024_plan").title, QStringLiteral("计划"));
        QCOMPARE(byKey.value("1024_summary").title, QStringLiteral("总结"));
        // A created list takes the clock-derived colour, unlike the study list that already
        // existed.
        QCOMPARE(byKey.value("1024_plan").color, expectedColor());
        const QList<Todo> stored = todos();
        QCOMPARE(stored.size(), 8);
        // Every task's key resolves to a stored list.
        for (const Todo &t : stored)
            QVERIFY2(byKey.contains(t.categoryIndexId), qPrintable(t.categoryIndexId));
        settle();
        QCOMPARE(app->home(), MyApp::Home::Index);
    }

    void page8SkipAddsNothing()
    {
        SpUtil::saveData(SpKeys::welcomePage74, true);
        ThemeWrapper::resetForTesting();
        start(250); // narrower than one column: still one
        QVERIFY(page8());
        // A 250 px window is narrower than one 300 px column, yet the grid still has one column.
        QCOMPARE(page8()->grid()->columns(), 1);
        QTest::mouseClick(page8()->skipButton(), Qt::LeftButton);
        // The confirm after skip stores nothing, although four tasks start chosen.
        QTest::mouseClick(page8()->confirmButton(), Qt::LeftButton);
        QVERIFY(todos().isEmpty());
        QVERIFY(lists().isEmpty());
        // Skip still records page 8 as done and leads to the root page.
        QVERIFY(SpUtil::getData<bool>(SpKeys::welcomePage84, false));
        settle();
        QCOMPARE(app->home(), MyApp::Home::Index);
    }

    // Every starter tile shows its title and its repeat text whole while the tile has room
    // for both, from the planner's narrowest window up.
    void page8TilesShowWholeTexts_data()
    {
        QTest::addColumn<int>("width");
        // Each width becomes its own data row.
        for (int w : {400, 600, 900, 1200, 1440})
            QTest::addRow("%d", w) << w;
    }
    void page8TilesShowWholeTexts()
    {
        QFETCH(int, width);
        SpUtil::saveData(SpKeys::welcomePage74, true);
        start(width);
        QVERIFY(page8());
        // Lets layout finish before the texts each tile shows are read.
        settle();
        for (TodoExampleWidget *tile : page8()->tiles()) {
            const QStringList whole{tile->option().companion.title.value_or(QString()), tile->option().repeatText};
            // Equal lists mean neither the title nor the repeat text was shortened.
            QCOMPARE(tile->shownTexts(), whole);
        }
    }

    // The tiles paint in the chosen theme: secondary while chosen, card colour otherwise.
    void tilesPaintTheirChoice()
    {
        start(720);
        QVERIFY(page7());
        // Tile 0 starts chosen.
        CategoryExampleWidget *tile = page7()->tiles()[0];
        const ThemeData t = ThemeWrapper::of<ThemeStateProvider>().themeEntity().themeData;
        // Samples 6 px inside the right edge at mid height, a point the fill colour covers.
        const auto sample = [&] { return tile->grab().toImage().pixelColor(tile->width() - 6, tile->height() / 2); };
        QCOMPARE(sample().rgb(), t.secondary.rgb());
        tap(tile);
        QVERIFY(!tile->isSelected());
        QCOMPARE(sample().rgb(), t.cardColor.rgb());
        // The icon is drawn (not the fill colour in its middle).
        const QImage image = tile->grab().toImage();
        bool iconDrawn = false;
        const QRect icon = tile->iconRect();
        // Stops at the first pixel inside the icon rectangle that differs from the card colour.
        for (int x = icon.left(); x <= icon.right() && !iconDrawn; ++x)
            for (int y = icon.top(); y <= icon.bottom() && !iconDrawn; ++y)
                iconDrawn = image.pixelColor(x, y).rgb() != t.cardColor.rgb();
        QVERIFY(iconDrawn);
    }
};

// Creates the QApplication that widgets need and runs every slot, with init and cleanup around
// each.
QTEST_MAIN(TstWelcomeStarters)
#include "tst_welcome_starters.moc"
