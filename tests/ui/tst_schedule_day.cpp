// The calendar's day list: which tasks a day shows and how (box or repeat icon, sub-tasks
// beneath their parent, dividers, the closing space), completing from a row, folding, and
// the course section fed by the timetable's broadcast.
#include "fake_audio.h"
#include "offline_connectivity.h"
#include "test_env.h"

#include "db/table_info.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/overlay_host.h"
#include "ui/schedule/day/schedule_day_filter.h"
#include "ui/schedule/day/schedule_day_widget.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/media_util.h"

#include <QAbstractItemModelTester>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Wednesday.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

} // namespace

// Each case builds a fresh environment in init(), fills the database through add() and addWorld(),
// opens the list with makeList(), picks a day with select(), and reads the outcome back through
// shown() and paintOf(). cleanup() undoes init() in roughly reverse order, so nothing carries over
// between cases.
class TstScheduleDay : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    // The list reads this database because init() makes it current through setCurrentForTesting.
    // cleanup() clears that registration before destroying the object.
    std::unique_ptr<DatabaseProvider> db;
    // The Qt parent of the list. Resetting it in cleanup() deletes the list too, which is why
    // `list` is then set back to null by hand.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<FakeAudio> audio;
    // Attached to the day model, it reports any inconsistency in the model's signals as a QtTest
    // failure. It is reset before the window so that it never outlives the model.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Published to the plugin registry as a raw pointer and deleted explicitly in cleanup().
    OfflineConnectivity *offline = nullptr;
    // Owned by `window` through Qt parenting, not by this fixture.
    ScheduleDayWidget *list = nullptr;
    // A second task with the same title would overwrite the first key. Every title in addWorld()
    // is distinct, so looking a task up by title is unambiguous.
    QHash<QString, QString> keys; // title -> index id

    // Inserts a top-level task without a time, on `date` or left undated when `date` is invalid.
    // `more` may change any field before the insert. The returned index id is recorded under the
    // title for setColumn(), stored() and paintOf().
    QString add(const QString &title, const QDate &date, std::function<void(TodosCompanion &)> more = {})
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = QString();
        c.generateTime = Clock::currentMSecsSinceEpoch();
        if (date.isValid()) {
            c.dateYear = date.year();
            c.dateMonth = date.month();
            c.dateDay = date.day();
        }
        // A value of -1 in both time fields marks a task without a time; `more` can still override
        // them.
        c.timeHour = -1;
        c.timeMinute = -1;
        if (more)
            more(c);
        const QString key = db->insertTodoCompanion(c);
        keys.insert(title, key);
        return key;
    }
    // Writes one column straight into the table for states the companion insert is not given here
    // (the sub-task flags, parent loops). The column name is spliced into the statement, while the
    // value and the task's key are bound as parameters.
    void setColumn(const QString &title, const QString &column, const db::SqlValue &value)
    {
        // Test data only: the column names are fixed here.
        db->database().write(db::todosTable(), QStringLiteral("UPDATE todos SET %1 = ? WHERE todo_index_id = ?").arg(column),
                             {value, db::SqlValue(keys.value(title))});
    }
    Todo stored(const QString &title) { return db->todosWithIndexId(keys.value(title)).value(0); }

    // The world every case reads (2024-05-13 is a Monday).
    void addWorld()
    {
        // A daily repeat that starts on Friday 10 May. On that date it gets a check box; on every
        // later day it appears with the repeat icon.
        add(QStringLiteral("daily"), QDate(2024, 5, 10), [](TodosCompanion &c) {
            c.repeatMode = 1;
            c.repeatPeriod = 1;
        });
        // A period from Monday 13 to Wednesday 15 May, listed on each of those days.
        add(QStringLiteral("period"), QDate(2024, 5, 13), [](TodosCompanion &c) {
            c.isPeriod = true;
            c.dateYear2 = 2024;
            c.dateMonth2 = 5;
            c.dateDay2 = 15;
        });
        // A parent task on Tuesday 14 with two children: one on the same day and one on Thursday
        // 16.
        const QString parent = add(QStringLiteral("parent"), QDate(2024, 5, 14));
        add(QStringLiteral("child-same"), QDate(2024, 5, 14), [parent](TodosCompanion &c) { c.parentIndexId = parent; });
        add(QStringLiteral("child-other"), QDate(2024, 5, 16), [parent](TodosCompanion &c) { c.parentIndexId = parent; });
        // The flags are written after both children exist. With `expanded` set, the children stand
        // under the parent on Tuesday.
        setColumn(QStringLiteral("parent"), QStringLiteral("has_sub_todos"), qint64(1));
        setColumn(QStringLiteral("parent"), QStringLiteral("expanded"), qint64(1));
        // The parent id matches no task, so the list shows this task by itself.
        add(QStringLiteral("orphan"), QDate(2024, 5, 14),
            [](TodosCompanion &c) { c.parentIndexId = QStringLiteral("no-such-task"); });
        // Two tasks that are each other's parent, on the same day.
        add(QStringLiteral("loopA"), QDate(2024, 5, 16));
        add(QStringLiteral("loopB"), QDate(2024, 5, 16));
        // The loop can only be written after both inserts, because each task needs the other's
        // key.
        setColumn(QStringLiteral("loopA"), QStringLiteral("parent_index_id"), keys.value(QStringLiteral("loopB")));
        setColumn(QStringLiteral("loopB"), QStringLiteral("parent_index_id"), keys.value(QStringLiteral("loopA")));
        // A loop above a task: C's parent D (another day) has C as its parent.
        add(QStringLiteral("loopC"), QDate(2024, 5, 17));
        add(QStringLiteral("loopD"), QDate(2024, 5, 18));
        // loopC falls on Friday 17 and loopD on Saturday 18, so Friday's list meets the loop only
        // through loopC's parent.
        setColumn(QStringLiteral("loopC"), QStringLiteral("parent_index_id"), keys.value(QStringLiteral("loopD")));
        setColumn(QStringLiteral("loopD"), QStringLiteral("parent_index_id"), keys.value(QStringLiteral("loopC")));
        // The only completed task; it is listed only while completed tasks are shown, and drawn
        // faded.
        add(QStringLiteral("done"), QDate(2024, 5, 15), [](TodosCompanion &c) { c.complete = true; });
    }
    // Builds the window and the list and attaches the model tester before the window is shown.
    // That way, every model change from the first layout on is checked.
    void makeList()
    {
        window = std::make_unique<QWidget>();
        window->resize(700, 900);
        OverlayHost::set(window.get());
        list = new ScheduleDayWidget(window.get());
        list->resize(700, 600);
        tester = std::make_unique<QAbstractItemModelTester>(list->dayModel(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        window->show();
        // On failure, QVERIFY returns only from this helper; the calling case goes on and then
        // fails at its own checks.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void settle()
    {
        // Eight rounds let chained queued work (a provider notification, then the list's update)
        // run out. finishFades() then ends any running fade. fold() deliberately loops
        // processEvents itself instead, so that its fading rows stay visible.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        list->dayModel()->finishFades();
    }
    void select(const QDate &day)
    {
        // The list follows the date saved here, as dayRows() confirms through list->date().
        ThemeWrapper::of<ScheduleRunningProvider>().saveSelectedDate(day.year(), day.month(), day.day());
        settle();
    }
    // The rows as text: a title ("~" after it for the repeat icon, ">" before it per level of
    // sub-task), "|" for a divider, "_" for the closing space, "#" and the name for a course.
    QStringList shown()
    {
        QStringList out;
        for (const auto &e : list->dayModel()->entries()) {
            switch (e.kind) {
            case ScheduleDayModel::Kind::Task:
                // One '>' per level of depth, and "~" when the row cannot be completed (the repeat
                // icon). For example, child-same at depth 1 reads ">child-same", and daily on the
                // 13th reads "daily~".
                out << QString(e.depth, QLatin1Char('>')) + e.item->todo.title + (e.canComplete ? "" : "~");
                break;
            case ScheduleDayModel::Kind::Divider:
                out << QStringLiteral("|");
                break;
            case ScheduleDayModel::Kind::Tail:
                out << QStringLiteral("_");
                break;
            case ScheduleDayModel::Kind::Course:
                // A course without a name appears as "#" alone.
                out << QStringLiteral("#") + e.course->name.value_or(QString());
                break;
            }
        }
        return out;
    }
    ScheduleRowPaint paintOf(const QString &title)
    {
        // Returns a default paint when the task has no row. Callers check `task` first, so a
        // missing row fails a check instead of reading a bad index.
        const int row = list->dayModel()->rowOfTodo(keys.value(title));
        if (row < 0)
            return {};
        // Asks the delegate how it would draw the row, using the widget's own option for that row.
        // The rects are therefore where a real click lands.
        return list->dayDelegate()->describe(list->rowOption(row), list->dayModel()->index(row));
    }

private slots:
    void initTestCase()
    {
        // tzset() applies the new TZ to the C library's time functions, so the day arithmetic
        // around kNow does not depend on the host's zone.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Every case sees Wednesday 15 May 2024, 10:00 as "now".
        Clock::setNowForTesting([] { return kNow; });
        offline = new OfflineConnectivity;
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline);
        audio = std::make_unique<FakeAudio>();
        // Both plugins are published before initAudioPlayer() runs, so the player is set up over
        // the fake.
        PluginRegistry::instance().publish(QStringLiteral("AudioPlayerPlugin"), audio.get());
        QCoro::waitFor(MediaUtil::initAudioPlayer());
        MediaUtil::audioPlayer()->stop(); // the silent warm-up sound is over
        // Clearing the log leaves complete() to see only the sounds caused by its click.
        audio->log.clear();
        // Resets the providers, so settings saved by one case (showRepeat, showComplete, the
        // selected date) do not leak into the next.
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        // The Chinese locale supplies the texts that courses() expects in the course subtitle.
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        keys.clear();
    }
    void cleanup()
    {
        // Open dialogs are closed first, while the window and the database they may use still
        // exist.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        // The tester goes before the window so it is never left holding a deleted model.
        tester.reset();
        window.reset();
        list = nullptr;
        QCoreApplication::processEvents();
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        delete offline;
        audio.reset();
        env.reset();
        Clock::setNowForTesting({});
        // Also reset here because a failing check in fold() returns before that case's own reset
        // at its end.
        ScheduleDayModel::setFadeClockForTesting({});
    }

    void dayRows_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("showRepeat");
        QTest::addColumn<bool>("showComplete");
        QTest::addColumn<QStringList>("rows");
        const QDate mon(2024, 5, 13);
        // Dividers "|" separate the task rows, and the tail "_" always comes last.
        QTest::newRow("period, Monday") << mon << true << true << QStringList{"daily~", "|", "period", "|", "_"};
        // Tuesday: the child on the same day stands only under its parent; the one on
        // another day too (sub-tasks are not filtered by the day); a missing parent lists
        // the task by itself.
        QTest::newRow("period, Tuesday, sub-tasks")
            << mon.addDays(1) << true << true
            << QStringList{"daily~", "|", "period", "|", "orphan", "|", "parent", ">child-same", ">child-other", "|", "_"};
        QTest::newRow("period, Wednesday, completed shown")
            << mon.addDays(2) << true << true << QStringList{"daily~", "|", "period", "|", "done", "|", "_"};
        QTest::newRow("completed hidden") << mon.addDays(2) << true << false
                                          << QStringList{"daily~", "|", "period", "|", "_"};
        // Thursday: the child whose parent lies on another day is listed by itself; two
        // tasks that are each other's parent are both listed.
        QTest::newRow("parent on another day, loop on the day")
            << mon.addDays(3) << true << true
            << QStringList{"daily~", "|", "loopB", "|", "loopA", "|", "child-other", "|", "_"};
        // Friday: loopC is listed by itself; loopD lies on Saturday and is not shown.
        QTest::newRow("loop above the task") << mon.addDays(4) << true << true
                                             << QStringList{"daily~", "|", "loopC", "|", "_"};
        // On its first date, the repeat is an ordinary row with a box, not the icon.
        QTest::newRow("repeat on its own date") << QDate(2024, 5, 10) << true << true
                                                << QStringList{"daily", "|", "_"};
        // Thursday 9 May comes before daily's first date and has no other task, so only the tail
        // remains.
        QTest::newRow("before the first occurrence") << QDate(2024, 5, 9) << true << true << QStringList{"_"};
        // With later occurrences switched off, daily vanishes from Tuesday, but the rest of that
        // day's rows are unchanged.
        QTest::newRow("later occurrences off") << mon.addDays(1) << false << true
                                               << QStringList{"period", "|", "orphan", "|", "parent", ">child-same",
                                                              ">child-other", "|", "_"};
        // A repeat's own date is still listed when later occurrences are off.
        QTest::newRow("own date with occurrences off") << QDate(2024, 5, 10) << false << true
                                                       << QStringList{"daily", "|", "_"};
    }
    void dayRows()
    {
        QFETCH(QDate, day);
        QFETCH(bool, showRepeat);
        QFETCH(bool, showComplete);
        QFETCH(QStringList, rows);
        addWorld();
        auto &settings = ThemeWrapper::of<ScheduleSettingProvider>();
        // Saved before makeList(), so the list is built with these choices.
        settings.saveScheduleShowRepeat(showRepeat);
        settings.saveScheduleShowComplete(showComplete);
        makeList();
        select(day);
        QCOMPARE(list->date(), day);
        QCOMPARE(shown(), rows);
        // A completed task's row is drawn faded; the others are not.
        for (const auto &e : list->dayModel()->entries())
            if (e.isTask())
                QCOMPARE(paintOf(e.item->todo.title).contentOpacity, e.item->todo.complete ? 0.3 : 1.0);
        // The list is as high as its rows, the closing space included.
        QTRY_COMPARE(list->height(), list->contentHeight());
        // The tail has a fixed height, so even a day with no tasks keeps at least that much
        // height.
        QVERIFY(list->height() >= ScheduleDayModel::TailHeight);
    }

    // Completing from a row plays the finishing sound, stores the task complete and offers
    // the undo; the repeat icon of a later occurrence completes nothing.
    void complete_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<bool>("wasComplete");
        QTest::newRow("period on its middle day") << QStringLiteral("period") << QDate(2024, 5, 14) << true << false;
        QTest::newRow("sub-task under its parent") << QStringLiteral("child-other") << QDate(2024, 5, 14) << true << false;
        QTest::newRow("repeat on its own date") << QStringLiteral("daily") << QDate(2024, 5, 10) << true << false;
        // A later occurrence shows the repeat icon instead of a box, so the click changes nothing.
        QTest::newRow("later occurrence") << QStringLiteral("daily") << QDate(2024, 5, 14) << false << false;
        // Clicking the box of a completed task reopens it: no sound, no undo offer, no
        // lastCompleteTodo.
        QTest::newRow("reopen") << QStringLiteral("done") << QDate(2024, 5, 15) << true << true;
    }
    void complete()
    {
        QFETCH(QString, title);
        QFETCH(QDate, day);
        QFETCH(bool, completes);
        QFETCH(bool, wasComplete);
        addWorld();
        makeList();
        select(day);
        int offers = 0;
        // Counts undo offers while `sub` lives; the subscription is tied to the list.
        auto sub = eventBus().on<ShowCancelButtonEvent>(list, [&offers](const ShowCancelButtonEvent &) { ++offers; });
        const ScheduleRowPaint r = paintOf(title);
        // A default paint means the task has no row in the list.
        QVERIFY(r.task);
        QCOMPARE(r.checkBox, completes);
        // A click where the box stands, or on the repeat icon.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.controlRect.center());
        settle();
        // For example, completes = true with wasComplete = true gives false (the reopen row);
        // completes = false leaves the stored state as it was.
        const bool nowComplete = completes ? !wasComplete : wasComplete;
        QCOMPARE(stored(title).complete, nowComplete);
        // Only a change from open to complete counts as finishing. It alone plays the sound,
        // offers the undo and records lastCompleteTodo.
        const bool finished = completes && !wasComplete;
        QCOMPARE(audio->log.contains(QStringLiteral("play")), finished);
        if (finished)
            QVERIFY(audio->log.join(' ').contains(QStringLiteral("thingsFinish.mp3")));
        QCOMPARE(offers, finished ? 1 : 0);
        QCOMPARE(db->lastCompleteTodo.has_value(), finished);
        if (finished)
            QCOMPARE(db->lastCompleteTodo->todoIndexId, keys.value(title));
        // A click on the row itself selects the task and tells the page.
        QSignalSpy clicked(list, &ScheduleDayWidget::todoClicked);
        // The paint is taken again because the first click may have changed the rows.
        const ScheduleRowPaint again = paintOf(title);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, again.textRect.center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toString(), keys.value(title));
    }

    // The fold arrow writes the flag; the sub-task rows fade out (taking no clicks) and go,
    // and fade in again when the task unfolds.
    void fold()
    {
        // The fade clock reads `now` by reference, so the case moves fades forward by assigning to
        // it instead of waiting.
        qint64 now = 0;
        ScheduleDayModel::setFadeClockForTesting([&now] { return now; });
        addWorld();
        makeList();
        select(QDate(2024, 5, 14));
        QVERIFY(shown().contains(QStringLiteral(">child-same")));
        const ScheduleRowPaint r = paintOf(QStringLiteral("parent"));
        QVERIFY(r.hasArrow);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.arrowRect.center());
        // settle() is not used here, because its finishFades() would remove the rows still fading
        // out.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!stored(QStringLiteral("parent")).expanded);
        // Still there, fading, under their row.
        const auto &model = *list->dayModel();
        QCOMPARE(shown(), (QStringList{"daily~", "|", "period", "|", "orphan", "|", "parent", ">child-same",
                                       ">child-other", "|", "_"}));
        int leavingRow = -1;
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.entry(i).isLeaving() && model.entry(i).item->todo.title == QLatin1String("child-same"))
                leavingRow = i;
        QVERIFY(leavingRow >= 0);
        // Halfway through the fade the opacity is 0.5, so the fade is linear in time from the
        // moment of the fold.
        now = ScheduleDayModel::FadeMs / 2;
        QCOMPARE(model.opacityOf(model.entry(leavingRow)), 0.5);
        const ScheduleRowPaint going = list->dayDelegate()->describe(list->rowOption(leavingRow), model.index(leavingRow));
        QVERIFY(going.leaving);
        // A click on a leaving row's box must not complete the task.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, going.controlRect.center());
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!stored(QStringLiteral("child-same")).complete);
        now = ScheduleDayModel::FadeMs;
        // At FadeMs the fade is over; QTRY lets the model drop the finished rows.
        QTRY_COMPARE(shown(), (QStringList{"daily~", "|", "period", "|", "orphan", "|", "parent", "|", "_"}));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, paintOf(QStringLiteral("parent")).arrowRect.center());
        QTRY_VERIFY(shown().contains(QStringLiteral(">child-other")));
        const int back = model.rowOfTodo(keys.value(QStringLiteral("child-other")));
        // A returning row starts at opacity 0 at the current clock and reaches 1.0 FadeMs later.
        QCOMPARE(model.opacityOf(model.entry(back)), 0.0);
        now += ScheduleDayModel::FadeMs;
        QCOMPARE(model.opacityOf(model.entry(back)), 1.0);
        // The clock is also cleared in cleanup() in case a check above fails.
        ScheduleDayModel::setFadeClockForTesting({});
    }

    // The course section lists what the timetable publishes, while it is switched on.
    void courses()
    {
        makeList();
        select(QDate(2024, 5, 14));
        // No tasks are added here, so before any course arrives only the tail is shown.
        QCOMPARE(shown(), QStringList{"_"});
        TSubject math;
        math.id = 7;
        math.name = QStringLiteral("高等数学");
        math.room = QStringLiteral("A301");
        math.teacher = QStringLiteral("王老师");
        // With these serial numbers the subtitle checked below reads "1-2节第4节": 0 and 1 form the
        // run 1-2 and 3 stands alone as 4.
        math.serialNo = QStringLiteral(",0,1,3,");
        // Publishing through the recorder controller is the broadcast the list hears. Course rows
        // come after the tail.
        CurriculumUtil::recorderController().add({math});
        settle();
        QCOMPARE(shown(), (QStringList{"_", "#高等数学"}));
        QCOMPARE(ScheduleDayDelegate::courseSubtitle(math), QStringLiteral("A301 王老师 1-2节第4节"));
        auto &settings = ThemeWrapper::of<ScheduleSettingProvider>();
        // The field is set directly, and notifyListeners() makes the list react, instead of going
        // through a save.
        settings.spSettingScheduleShowCurriculum = false;
        settings.notifyListeners();
        settle();
        QCOMPARE(shown(), QStringList{"_"});
        // Publishes an empty list again once the case is done.
        CurriculumUtil::recorderController().add({});
        settle();
    }
};

// Creates the application and runs every private slot, calling init() and cleanup() around each
// case.
QTEST_MAIN(TstScheduleDay)
#include "tst_schedule_day.moc"
