// The class timetable's screens on a private database: the week grid (header, cells,
// colours, marking gestures), the course editor (checks, clashes, blocks), the course
// details, the timetable page and its link, the settings, semester and class-time pages,
// and the teaching-week grid of the pickers.
#include "question_keys.h"
#include "shown_checks.h"
#include "table_rows.h"
#include "test_env.h"

#include "provider/database_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/calendar_picker.h"
#include "ui/curriculum/add_curriculum_page.h"
#include "ui/curriculum/curriculum_bar.h"
#include "ui/curriculum/curriculum_info_page.h"
#include "ui/curriculum/curriculum_list_row.h"
#include "ui/curriculum/curriculum_page.h"
#include "ui/curriculum/curriculum_setting_page.h"
#include "ui/curriculum/curriculum_week.h"
#include "ui/curriculum/picker_util.h"
#include "ui/curriculum/picker_widget.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/launch_link.h"
#include "utils/page_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>
#include <memory>
#include <sqlite3.h>
#include <time.h>

namespace {

// Every toast shown, in order.
class ToastRecorder : public QObject {
public:
    // Filters events for every object in the application, so each toast's Show event passes here
    // whichever widget opens it. The destructor removes the filter, and cleanup destroys the
    // recorder after the window, so toasts shown while pages close are still caught.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    // Texts in the order the toasts were shown. Slots compare either the first entry or the whole
    // list, so a toast shown twice appears twice.
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a shown object named "Toast" counts. Its text is read from its "ToastText" label at
        // the moment it appears, so a toast without that label records nothing.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        // Returning false lets every event go on to its target, so recording never changes what
        // the pages see.
        return false;
    }
};

// Monday 2026-09-07 is week 1; "now" is its Wednesday.
const QDateTime kNow(QDate(2026, 9, 9), QTime(10, 0));

// Delivers one synthetic left-button event straight to w, at p in w's own coordinates. Press and
// move report the left button held and release reports none held, as in a real drag. The event is
// sent synchronously, so the widget has already reacted when this returns.
void send(QWidget *w, QEvent::Type type, const QPoint &p)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Inclusive list of integers from `from` to `to`. For example, range(1, 25) gives the 25 default
// teaching weeks, and a `from` greater than `to` gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

} // namespace

// Each slot runs against a new TestEnv, a database file in its data directory and a host window,
// all made by init and torn down by cleanup, with the clock frozen at kNow. The private helpers
// build a semester and courses through the DAOs, open pages, and read back what the top dialog
// route shows.
class TstCurriculumPages : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // The database every page reads; init makes it the current one for the pages.
    std::unique_ptr<DatabaseProvider> db;
    // Host window for dialogs and pages. init makes it the overlay host, so every DialogRoute
    // opens inside it and keyboard input goes to its focus widget.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastRecorder> toasts;
    // Receives the value carried by a route's closed signal. Slots reset it before connecting, so
    // a value left over from an earlier check cannot pass.
    QVariant closedWith;

    // The semester the DAO reports, or a default TSemester when none is stored. addCourse reads
    // its semesterId, so a course added before addSemester gets the default's id.
    TSemester semester()
    {
        auto s = db->tSemesterDao().getSemester();
        return s ? *s : TSemester{};
    }
    // The active semester of 2026, week 1 starting on 2026-09-07, 12 sections.
    TSemester addSemester()
    {
        // Adds 2026 term 1, then makes the semester whose first week starts on 2026-09-07 the
        // current one. Because kNow falls on the Wednesday of that week, the pages see week 1.
        db->tSemesterDao().addSemester(2026, 1);
        db->tSemesterDao().changeSemester(QStringLiteral("2026-09-07"));
        return semester();
    }
    // Sections and weeks use the stored ",a,b," text form; for example, ",2,3," means the third
    // and fourth rows. Empty weeks means weeks 1 to 25. The room is A101 and createTime is fixed
    // at 1, so an edit can be checked against an unchanged createTime. Returns the new row's id.
    qint64 addCourse(const QString &name, int weekday, const QString &sections, const QString &weeks = QString())
    {
        TSubject s{};
        s.name = name;
        s.weekDate = weekday;
        s.serialNo = sections;
        // toListText turns range(1, 25) into the same stored form the editor writes, so a saved
        // row can be compared with it.
        s.weeks = weeks.isEmpty() ? CurriculumUtil::toListText(range(1, 25)) : weeks;
        s.semesterId = semester().semesterId;
        s.year = 2026;
        s.room = QStringLiteral("A101");
        s.teacher = QString();
        s.createTime = 1;
        return db->tSubjectDao().addSubject(s);
    }
    QList<TSubject> allCourses()
    {
        // Reads rows straight from the subject table ordered by id, so last() is the most recently
        // added course.
        return db->database().select<TSubject>(QStringLiteral("SELECT * FROM subject ORDER BY id;"));
    }
    // Returns the content of the newest open route cast to T. It gives null when no route is open
    // or the top route holds another page type, so callers use it both to fetch a page and to
    // check that a page closed.
    template <class T> T *topPage()
    {
        const auto routes = DialogRoute::openRoutes();
        return routes.isEmpty() ? nullptr : qobject_cast<T *>(routes.last()->content());
    }
    DialogRoute *topRoute()
    {
        const auto routes = DialogRoute::openRoutes();
        return routes.isEmpty() ? nullptr : routes.last();
    }
    // Presses a button of the dialog on top ("ConfirmButton", "CancelButton").
    void pressDialog(const QString &name)
    {
        // A missing route or button fails the slot through QVERIFY instead of clicking nothing.
        auto *route = topRoute();
        QVERIFY(route);
        auto *b = route->findChild<QAbstractButton *>(name);
        QVERIFY(b);
        b->click();
        // Processes events so any reaction queued by the click, such as a closed route, a toast or
        // a write, has happened before the caller checks.
        QCoreApplication::processEvents();
    }
    // Text of the top route's "DialogMessage" label, or empty when no route is open or it has no
    // such label.
    QString dialogText()
    {
        auto *route = topRoute();
        auto *l = route ? route->findChild<QLabel *>(QStringLiteral("DialogMessage")) : nullptr;
        return l ? l->text() : QString();
    }
    // The keys go where a user's would: to the window's focus widget.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        // A null focus widget fails the slot rather than sending keys nowhere.
        QWidget *target = window->focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(k), m);
        // Lets queued reactions to the key, such as a route opening or closing, run before the
        // next check.
        QCoreApplication::processEvents();
    }
    // Tab until `target` has the focus; false when it is not reached.
    bool tabTo(const QWidget *target)
    {
        // Presses Tab at most 40 times, so a focus cycle that never reaches target ends instead of
        // looping. Each Tab goes to whichever widget holds the focus after the previous one.
        for (int i = 0; i < 40 && window->focusWidget() != target; ++i)
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        return window->focusWidget() == target;
    }
    // Opens one of the timetable's pages by its class name (with a course and a semester).
    QWidget *openPage(const QString &name)
    {
        // Every page opens on the same data: the 2026 semester, and an enrolment year of 2026 so
        // the timetable page opens without asking for one. It also stores one course, 高数, on
        // Wednesday in the third and fourth rows, which several slots look for later.
        addSemester();
        db->tMemberDao().setEnterYear(2026);
        const qint64 id = addCourse(QStringLiteral("高数"), 3, QStringLiteral(",2,3,"));
        if (name == QLatin1String("CurriculumPage"))
            CurriculumPage::push(window.get());
        else if (name == QLatin1String("CurriculumSettingPage"))
            CurriculumSettingPage::open(window.get(), new CurriculumSettingPage);
        else if (name == QLatin1String("CurriculumInfoPage"))
            PageUtil::pushPage(window.get(), new CurriculumInfoPage(db->tSubjectDao().getSubjectById(id)));
        else if (name == QLatin1String("AddCurriculumPage"))
            PageUtil::pushPage(window.get(), new AddCurriculumPage(std::nullopt, {4, 5}, 2, semester()));
        else if (name == QLatin1String("CurriculumTimeSettingPage"))
            PageUtil::pushPage(window.get(), new CurriculumTimeSettingPage);
        else if (name == QLatin1String("CurriculumTimePage"))
            PageUtil::pushPage(window.get(), new CurriculumTimePage);
        else if (name == QLatin1String("CurriculumYearPage"))
            PageUtil::pushPage(window.get(), new CurriculumYearPage);
        // Lets the push finish so the new route is the newest one in openRoutes.
        QCoreApplication::processEvents();
        auto *route = topRoute();
        // Returns the page only when the top route holds an object of exactly the named class. If
        // the page asked a question first or pushed nothing, the result is null and the caller's
        // QVERIFY fails.
        return route && QLatin1String(route->content()->metaObject()->className()) == name ? route->content()
                                                                                            : nullptr;
    }
    // What the dialog on top shows: a picker's title, a message, or the class of its page.
    QString topText()
    {
        // Checks for a picker title first, then a dialog message, and falls back to the page's
        // class name. This lets one string column in the key slots expect any of the three.
        auto *route = topRoute();
        if (!route)
            return QString();
        if (auto *l = route->findChild<QLabel *>(QStringLiteral("PickerTitle")))
            return l->text();
        if (auto *l = route->findChild<QLabel *>(QStringLiteral("DialogMessage")))
            return l->text();
        return QString::fromLatin1(route->content()->metaObject()->className());
    }

    CurriculumWeek *showGrid(int week = 1)
    {
        // The grid is a child of the host window, so cleanup's window reset deletes it.
        auto *grid = new CurriculumWeek(window.get());
        grid->setGeometry(0, 0, 600, 700);
        grid->show();
        // Passes the stored class times, the Monday of week 1, the current semester and the week
        // to show; week 2 shifts the header dates by seven days.
        grid->setInputs(db->tSerialDao().getList(), QStringLiteral("2026-09-07"), semester(), week);
        QCoreApplication::processEvents();
        return grid;
    }
    // Centre of a cell in the grid body's coordinates, with weekday 1 for Monday and sections
    // counted from 0; the day columns share the width to the right of the left column. For
    // example, with a body 600 wide, a left column of 40 and rows of 80, dayW is 80, and weekday
    // 3, section 2 gives (240, 200).
    QPoint cellCentre(CurriculumWeek *grid, int weekday, int section)
    {
        const double dayW = (grid->body()->width() - CurriculumWeek::kLeftWidth) / 7.0;
        return QPoint(int(CurriculumWeek::kLeftWidth + (weekday - 0.5) * dayW),
                      section * CurriculumWeek::kRowHeight + CurriculumWeek::kRowHeight / 2);
    }

private slots:
    void init()
    {
        // Fixes the local time zone before anything converts dates, so kNow and the stored
        // semester dates fall on the same local days.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Every page and DAO that reads Clock now sees kNow; classTimes moves it forward to put
        // two writes in order.
        Clock::setNowForTesting([] { return kNow; });
        ThemeWrapper::resetForTesting();
        // A new SQLite file inside the data directory of this slot's TestEnv.
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        // Dialog routes open over this window; cleanup unsets it before deleting the window.
        OverlayHost::set(window.get());
        window->show();
        // Waits until the window is on screen, because focus, key clicks and grabs in later slots
        // need an exposed window.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Created last, after the rest of the setup.
        toasts = std::make_unique<ToastRecorder>();
    }
    void cleanup()
    {
        // Closes every route still open, so no page outlives the window and database it uses.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        // Drops any link a slot injected, so the next slot starts without one.
        LaunchLink::setForTesting(std::nullopt);
        OverlayHost::set(nullptr);
        window.reset();
        // Runs pending deletions of the closed routes and the window's children while the database
        // still exists; the database and the current pointer to it are removed only afterwards.
        QCoreApplication::processEvents();
        toasts.reset();
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        env.reset();
        // An empty function leaves the clock unfrozen.
        Clock::setNowForTesting({});
    }

    // ---- week grid ----

    void gridHeaderAndCells()
    {
        addSemester();
        addCourse(QStringLiteral("高数"), 3, QStringLiteral(",2,3,"));
        auto *grid = showGrid(1);
        QCOMPARE(grid->monthText(), QStringLiteral("09"));
        // The first label heads the month column; the rest are the dates of week 1, from Monday
        // 09/07 to Sunday 09/13.
        QCOMPARE(grid->headerLabels(), (QStringList{"月", "09/07", "09/08", "09/09", "09/10", "09/11", "09/12", "09/13"}));
        // A week without courses on Monday: twelve transparent cells of 80.
        const auto monday = grid->runsOf(1);
        // Twelve sections give twelve runs on a day without a course, each covering one section.
        QCOMPARE(monday.size(), 12);
        for (const auto &run : monday)
            QVERIFY(!run.isCourse() && run.first == run.last);
        // Wednesday: sections 2 and 3 are one 160-px cell from the third row, white text on teal.
        const auto wednesday = grid->runsOf(3);
        // Sections 2 and 3 merge into one run, so Wednesday has 11 runs: empty 0 and 1, the
        // course, then empty 4 to 11. The course is therefore at index 2.
        QCOMPARE(wednesday.size(), 11);
        const auto course = wednesday.at(2);
        QVERIFY(course.isCourse());
        QCOMPARE(course.first, 2);
        QCOMPARE(course.last, 3);
        // The cell text is the name, a CR LF pair, and the room.
        QCOMPARE(course.text, QStringLiteral("高数\r\nA101"));
        const QRect r = grid->runRect(3, course);
        // Two rows of 80 give a height of 160, starting at the third row, 2 * 80.
        QCOMPARE(r.height(), 160);
        QCOMPARE(r.top(), 2 * 80);
        const double dayW = (grid->body()->width() - 40) / 7.0;
        // The third day column starts two day widths to the right of the 40-px left column,
        // rounded to the nearest pixel.
        QCOMPARE(r.left(), 40 + qRound(2 * dayW));
        // The first course the grid meets in the week gets the first colour, 0xFF009688.
        QCOMPARE(grid->colorOf(QStringLiteral("高数")).rgba(), 0xFF009688u);
        // Week 2 starts on 09/14.
        grid->setInputs({}, QStringLiteral("2026-09-07"), semester(), 2);
        QCOMPARE(grid->headerLabels().at(1), QStringLiteral("09/14"));
    }

    void gridColoursByMeeting()
    {
        addSemester();
        // Met in this order: Monday 0 A, Monday 2 B, Tuesday 0 C, Tuesday 2 A, Wednesday 0 D, Wednesday 1 E.
        addCourse(QStringLiteral("C"), 2, QStringLiteral(",0,"));
        addCourse(QStringLiteral("A"), 1, QStringLiteral(",0,"));
        addCourse(QStringLiteral("B"), 1, QStringLiteral(",2,"));
        addCourse(QStringLiteral("A"), 2, QStringLiteral(",2,"));
        addCourse(QStringLiteral("E"), 3, QStringLiteral(",1,"));
        addCourse(QStringLiteral("D"), 3, QStringLiteral(",0,"));
        // Past the last section: not drawn; reaching past it: cut.
        addCourse(QStringLiteral("Late"), 4, QStringLiteral(",12,13,"));
        addCourse(QStringLiteral("Long"), 5, QStringLiteral(",10,14,"));
        // Names 8 to 22 on the weekend: the 21st and later are blue too.
        for (int i = 0; i < 15; ++i)
            addCourse(QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')), 6 + i / 12, QStringLiteral(",%1,").arg(i % 12));
        // The loop puts N00 to N11 on Saturday, sections 0 to 11, and N12 to N14 on Sunday,
        // sections 0 to 2, so N14 is the last name the grid meets.
        auto *grid = showGrid(1);
        // A keeps the first colour even though C was inserted first, so colours follow the order
        // in which names are met, not row order. A met again on Tuesday keeps its colour.
        QCOMPARE(grid->colorOf(QStringLiteral("A")).rgba(), 0xFF009688u);
        QCOMPARE(grid->colorOf(QStringLiteral("B")).rgba(), 0xFFE91E63u);
        QCOMPARE(grid->colorOf(QStringLiteral("C")).rgba(), 0xFFF44336u);
        QCOMPARE(grid->colorOf(QStringLiteral("D")).rgba(), 0xFF000000u);
        QCOMPARE(grid->colorOf(QStringLiteral("E")).rgba(), 0xFF2196F3u);
        // Late lies wholly past section 11, so it gets no cell and colorOf returns an invalid
        // colour for it.
        QVERIFY(!grid->colorOf(QStringLiteral("Late")).isValid());
        const auto friday = grid->runsOf(5);
        const auto longRun = std::find_if(friday.begin(), friday.end(), [](const auto &r) { return r.isCourse(); });
        QVERIFY(longRun != friday.end());
        // Long stores sections 10 and 14; its Friday run ends at 11, the last of twelve rows.
        QCOMPARE(longRun->last, 11);
        // N14, the last name met, is expected in the same blue as E.
        QCOMPARE(grid->colorOf(QStringLiteral("N14")).rgba(), 0xFF2196F3u);
    }

    void gridMarksAndOpensEditor()
    {
        addSemester();
        addCourse(QStringLiteral("高数"), 3, QStringLiteral(",2,3,"));
        auto *grid = showGrid(1);
        QWidget *body = grid->body();
        // A tap marks a cell; another tap moves the mark.
        send(body, QEvent::MouseButtonPress, cellCentre(grid, 1, 4));
        send(body, QEvent::MouseButtonRelease, cellCentre(grid, 1, 4));
        // A tap on Monday's fifth row marks Monday; the following tap on the third row replaces
        // that mark, leaving only section 2.
        QCOMPARE(grid->selectedWeekday(), std::optional<int>(1));
        send(body, QEvent::MouseButtonPress, cellCentre(grid, 1, 2));
        send(body, QEvent::MouseButtonRelease, cellCentre(grid, 1, 2));
        QCOMPARE(grid->selectedSections(), QList<int>{2});
        // A drag in another column changes nothing.
        send(body, QEvent::MouseButtonPress, cellCentre(grid, 2, 2));
        send(body, QEvent::MouseMove, cellCentre(grid, 2, 3));
        QCOMPARE(grid->selectedSections(), QList<int>{2});
        // The release opens the editor even though the drag marked nothing. Its first block takes
        // the weekday of the existing mark, Monday, not the column the drag was in.
        send(body, QEvent::MouseButtonRelease, cellCentre(grid, 2, 3));
        QCOMPARE(topPage<AddCurriculumPage>()->blockData(0).weekday, std::optional<int>(1)); // the mark still holds
        // Closing the editor without saving clears the mark.
        topRoute()->close();
        QCoreApplication::processEvents();
        QVERIFY(!grid->selectedWeekday());
        // Mark again, drag down over 3 and 4, back to 3: marking order, one unmark per step.
        send(body, QEvent::MouseButtonPress, cellCentre(grid, 1, 2));
        send(body, QEvent::MouseButtonRelease, cellCentre(grid, 1, 2));
        // The tap marks section 2 and a press on the marked cell starts a drag from it; each move
        // into a new row of the same column adds that row.
        send(body, QEvent::MouseButtonPress, cellCentre(grid, 1, 2));
        send(body, QEvent::MouseMove, cellCentre(grid, 1, 3));
        send(body, QEvent::MouseMove, cellCentre(grid, 1, 4));
        QCOMPARE(grid->selectedSections(), (QList<int>{2, 3, 4}));
        // Moving back from 4 to 3 removes only 4, the last mark added.
        send(body, QEvent::MouseMove, cellCentre(grid, 1, 3));
        QCOMPARE(grid->selectedSections(), (QList<int>{2, 3}));
        // Below the last row marks nothing.
        send(body, QEvent::MouseMove, QPoint(cellCentre(grid, 1, 0).x(), 12 * 80 + 10));
        QCOMPARE(grid->selectedSections(), (QList<int>{2, 3}));
        send(body, QEvent::MouseButtonRelease, cellCentre(grid, 1, 3));
        auto *editor = topPage<AddCurriculumPage>();
        QVERIFY(editor);
        QCOMPARE(editor->blockData(0).sections, std::optional<QList<int>>(QList<int>{2, 3}));
        // The editor shows sections counted from 1, so stored 2 and 3 read as 3-4.
        QCOMPARE(editor->rowText(0, QStringLiteral("节数")), QStringLiteral("周一 3-4节"));
        editor->nameField()->setText(QStringLiteral("英语"));
        editor->submit();
        QCoreApplication::processEvents();
        // A saved course closes the editor.
        QVERIFY(!topPage<AddCurriculumPage>());
        // Saved: the grid reads its week again and shows the new course.
        QVERIFY(grid->colorOf(QStringLiteral("英语")).isValid());
    }

    void gridScrollClearsMarksAndPressOpensDetails()
    {
        addSemester();
        addCourse(QStringLiteral("高数"), 3, QStringLiteral(",2,3,"));
        auto *grid = showGrid(1);
        grid->resize(600, 400); // shorter than twelve rows: the area scrolls
        QCoreApplication::processEvents();
        send(grid->body(), QEvent::MouseButtonPress, cellCentre(grid, 1, 1));
        send(grid->body(), QEvent::MouseButtonRelease, cellCentre(grid, 1, 1));
        QVERIFY(grid->selectedWeekday());
        // Scrolling by 80, one row, clears the mark.
        grid->scrollArea()->verticalScrollBar()->setValue(80);
        QVERIFY(!grid->selectedWeekday());
        // A press on an empty cell or the left column opens nothing; on a course its details.
        send(grid->body(), QEvent::MouseButtonPress, QPoint(10, 100));
        send(grid->body(), QEvent::MouseButtonRelease, QPoint(10, 100));
        QVERIFY(!topRoute());
        // Section 3 of Wednesday is inside the 高数 run, so the press opens its details page.
        send(grid->body(), QEvent::MouseButtonPress, cellCentre(grid, 3, 3));
        send(grid->body(), QEvent::MouseButtonRelease, cellCentre(grid, 3, 3));
        auto *info = topPage<CurriculumInfoPage>();
        QVERIFY(info);
        // valueOf with an empty key reads the name row.
        QCOMPARE(info->valueOf(QString()), QStringLiteral("高数"));
        topRoute()->close();
        QCoreApplication::processEvents();
        // The scroll already cleared the mark, and closing the details page leaves none.
        QVERIFY(!grid->selectedWeekday());
    }

    // A click gives the grid the focus where it lands: the grid does not scroll away to the
    // ring's last cell, the click marks its cell and the ring moves there.
    void clickingTheGridKeepsItsScroll()
    {
        addSemester();
        auto *grid = showGrid(1);
        grid->resize(600, 400);
        QCoreApplication::processEvents();
        auto *bar = grid->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Stored so the slot can show that the click leaves the scroll position unchanged.
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        QVERIFY(!grid->body()->hasFocus());
        const QPoint p = cellCentre(grid, 4, 10);
        // This click uses QTest::mouseClick rather than send, and it is expected to move the focus
        // to the grid body.
        QTest::mouseClick(grid->body(), Qt::LeftButton, {}, p);
        QCOMPARE(window->focusWidget(), grid->body());
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(grid->selectedWeekday(), std::optional<int>(4));
        QCOMPARE(grid->selectedSections(), QList<int>{10});
        // cursor() is a (weekday, section) pair: the same cell the click marked.
        QCOMPARE(grid->cursor(), qMakePair(4, 10));
    }

    // ---- course editor ----

    void editorFromMarks_data()
    {
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("sectionsText");
        QTest::addColumn<QString>("stored");
        QTest::newRow("wednesday 2, 3") << QList<int>{2, 3} << 3 << "周三 3-4节" << ",2,3,";
        // Marks in rising consecutive order read as one range, 3-4. Marks given upward are listed
        // one by one in the given order, and they are stored in that order too.
        QTest::newRow("upward on monday") << QList<int>{5, 4, 3} << 1 << "周一 第6节第5节第4节" << ",5,4,3,";
    }
    void editorFromMarks()
    {
        QFETCH(QList<int>, marks);
        QFETCH(int, weekday);
        QFETCH(QString, sectionsText);
        QFETCH(QString, stored);
        const TSemester s = addSemester();
        auto *editor = new AddCurriculumPage(std::nullopt, marks, weekday, s);
        PageUtil::pushPage(window.get(), editor);
        // Reset before connecting, so the check below sees only this route's close.
        closedWith = QVariant();
        connect(topRoute(), &DialogRoute::closed, this, [this](const QVariant &v) { closedWith = v; });
        // Weeks default to 1 to 25, shown as one range.
        QCOMPARE(editor->rowText(0, QStringLiteral("周数")), QStringLiteral("1-25周  "));
        QCOMPARE(editor->rowText(0, QStringLiteral("节数")), sectionsText);
        editor->nameField()->setText(QStringLiteral("物理"));
        editor->field(0, QStringLiteral("教室"))->setText(QStringLiteral("B2"));
        editor->submit();
        // The check runs right after submit without processing events, so the save and the close
        // with true both happen inside submit.
        QCOMPARE(closedWith, QVariant(true));
        const auto rows = allCourses();
        QCOMPARE(rows.size(), 1);
        // The saved row holds the default weeks, the marks in their order, the weekday, the typed
        // room, and the semester and year of s.
        QCOMPARE(rows.first().weeks, std::optional<QString>(CurriculumUtil::toListText(range(1, 25))));
        QCOMPARE(rows.first().serialNo, std::optional<QString>(stored));
        QCOMPARE(rows.first().weekDate, std::optional<qint64>(weekday));
        QCOMPARE(rows.first().room, std::optional<QString>(QStringLiteral("B2")));
        QCOMPARE(rows.first().semesterId, s.semesterId);
        QCOMPARE(rows.first().year, std::optional<qint64>(2026));
    }

    void editorRefuses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("days");     // weekday of each block (0: none)
        QTest::addColumn<QList<int>>("froms");    // first section of each block (-1: none)
        QTest::addColumn<QList<int>>("tos");
        QTest::addColumn<QList<int>>("weekFrom"); // weeks of each block
        QTest::addColumn<QList<int>>("weekTo");
        QTest::addColumn<QString>("toast");       // "" = saved
        // The name is checked before the blocks: with no name, even an incomplete block gives the
        // name toast.
        QTest::newRow("no name, even incomplete") << "" << QList<int>{0} << QList<int>{-1} << QList<int>{-1}
                                                  << QList<int>{1} << QList<int>{25} << "请输入课名";
        QTest::newRow("no sections") << "课" << QList<int>{1} << QList<int>{-1} << QList<int>{-1} << QList<int>{1}
                                     << QList<int>{25} << "周数、节数不能为空";
        // Sections are given, but weekTo 0 leaves the weeks list empty.
        QTest::newRow("no weeks") << "课" << QList<int>{1} << QList<int>{0} << QList<int>{1} << QList<int>{1}
                                  << QList<int>{0} << "周数、节数不能为空";
        // Within one editor, blocks on the same day whose sections overlap are refused before any
        // write. Sections 0-1 and 1-2 share section 1; sections 2-3 lie inside 0-5.
        QTest::newRow("mon 0-1 and mon 1-2") << "课" << QList<int>{1, 1} << QList<int>{0, 1} << QList<int>{1, 2}
                                             << QList<int>{1, 1} << QList<int>{25, 25} << "课程时间重合";
        QTest::newRow("mon 2-3 and mon 0-5") << "课" << QList<int>{1, 1} << QList<int>{2, 0} << QList<int>{3, 5}
                                             << QList<int>{1, 1} << QList<int>{25, 25} << "课程时间重合";
        // Monday sections 0-1 in weeks 1-8 and in weeks 9-16 share no week, yet they are still
        // refused, so this check compares only days and sections.
        QTest::newRow("other weeks still clash") << "课" << QList<int>{1, 1} << QList<int>{0, 0} << QList<int>{1, 1}
                                                 << QList<int>{1, 9} << QList<int>{8, 16} << "课程时间重合";
        // Blocks on different days do not clash: no toast is shown and two rows are stored.
        QTest::newRow("mon and tue") << "课" << QList<int>{1, 2} << QList<int>{0, 0} << QList<int>{1, 1}
                                     << QList<int>{1, 1} << QList<int>{25, 25} << "";
    }
    void editorRefuses()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, froms);
        QFETCH(QList<int>, tos);
        QFETCH(QList<int>, weekFrom);
        QFETCH(QList<int>, weekTo);
        QFETCH(QString, toast);
        const TSemester s = addSemester();
        auto *editor = new AddCurriculumPage(std::nullopt, {}, std::nullopt, s);
        PageUtil::pushPage(window.get(), editor);
        editor->nameField()->setText(name);
        for (int i = 0; i < days.size(); ++i) {
            // Block 0 exists from the start; each further block is added before it is filled.
            if (i > 0)
                editor->addBlock();
            // A fresh AddCurriculumnFormData for each block, so any field the row does not set
            // keeps the type's default.
            AddCurriculumnFormData d;
            if (days.at(i))
                d.weekday = days.at(i);
            if (froms.at(i) >= 0)
                d.sections = range(froms.at(i), tos.at(i));
            // weekTo 0 stands for no weeks; otherwise the weeks are the inclusive range.
            d.weeks = weekTo.at(i) ? range(weekFrom.at(i), weekTo.at(i)) : QList<int>();
            editor->setBlockData(i, d);
        }
        editor->submit();
        QCoreApplication::processEvents();
        // An empty toast column means the save must pass: no toast, and one stored row for each
        // block.
        if (toast.isEmpty()) {
            QVERIFY(toasts->texts.isEmpty());
            QCOMPARE(allCourses().size(), days.size());
        } else {
            // Only the first toast is compared, so a refusal must show its message first.
            QCOMPARE(toasts->texts.value(0), toast);
            QVERIFY(allCourses().isEmpty());
            QCOMPARE(topPage<AddCurriculumPage>(), editor); // still open, values kept
            QCOMPARE(editor->nameField()->text(), name);
        }
    }

    void storedClashAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("courses");
        QTest::newRow("确定 replaces it") << "ConfirmButton" << 1;
        QTest::newRow("取消 keeps both") << "CancelButton" << 1;
    }
    void storedClashAsks()
    {
        QFETCH(QString, button);
        QFETCH(int, courses);
        const TSemester s = addSemester();
        // The old course is on Monday in sections 1 and 2, week 3 only. The new one is on Monday
        // in sections 0 and 1 for weeks 1 to 25, so the two share section 1 in week 3.
        const qint64 old = addCourse(QStringLiteral("旧课"), 1, QStringLiteral(",1,2,"), QStringLiteral(",3,"));
        auto *editor = new AddCurriculumPage(std::nullopt, {0, 1}, 1, s);
        PageUtil::pushPage(window.get(), editor);
        editor->nameField()->setText(QStringLiteral("新课"));
        editor->addBlock(); // a second block that clashes with nothing
        AddCurriculumnFormData d = editor->blockData(1);
        d.weekday = 5;
        d.sections = QList<int>{0};
        editor->setBlockData(1, d);
        editor->submit();
        // The clash with a stored course is asked about before anything is written.
        QCOMPARE(dialogText(), QStringLiteral("监测到同时间段有课，是否继续"));
        QVERIFY(allCourses().size() == 1);
        pressDialog(button);
        const auto rows = allCourses();
        // 确定 deletes the old row and stores both new blocks. That gives two rows, none with the
        // old id, and the editor closes.
        if (button == QLatin1String("ConfirmButton")) {
            QCOMPARE(rows.size(), 2);
            QVERIFY(std::none_of(rows.begin(), rows.end(), [old](const TSubject &r) { return r.id == old; }));
            QVERIFY(!topPage<AddCurriculumPage>());
        } else {
            QCOMPARE(rows.size(), courses);
            QCOMPARE(rows.first().id, old);
            QCOMPARE(topPage<AddCurriculumPage>(), editor);
        }
    }

    void editingKeepsTheRowAndDoesNotClashWithItself()
    {
        const TSemester s = addSemester();
        const qint64 id = addCourse(QStringLiteral("高数"), 2, QStringLiteral(",0,1,"));
        const TSubject before = db->tSubjectDao().getSubjectById(id);
        // Passing a stored row makes the editor edit that row instead of adding a new one.
        auto *editor = new AddCurriculumPage(before, {}, std::nullopt, s);
        PageUtil::pushPage(window.get(), editor);
        QCOMPARE(editor->rowText(0, QStringLiteral("节数")), QStringLiteral("周二 1-2节"));
        AddCurriculumnFormData d = editor->blockData(0);
        d.weekday = 4;
        editor->setBlockData(0, d);
        editor->submit();
        QVERIFY(!topRoute()); // no question, closed
        // Moving the course from Tuesday to Thursday updates the same id in place: weekDate
        // changes, createTime and semesterId stay, and no second row appears.
        const TSubject after = db->tSubjectDao().getSubjectById(id);
        QCOMPARE(after.weekDate, std::optional<qint64>(4));
        QCOMPARE(after.createTime, before.createTime);
        QCOMPARE(after.semesterId, before.semesterId);
        QCOMPARE(allCourses().size(), 1);
    }

    // A stored section at the end of int: shown as index + 1, and its picker starts inside
    // its rows.
    void editorShowsTheLargestSection()
    {
        const TSemester s = addSemester();
        const qint64 id = addCourse(QStringLiteral("高数"), 2, QStringLiteral(",2147483647,"));
        auto *editor = new AddCurriculumPage(db->tSubjectDao().getSubjectById(id), {}, std::nullopt, s);
        PageUtil::pushPage(window.get(), editor);
        // The label reads 2147483648, one past the largest int, so the plus one is computed
        // without wrapping.
        QCOMPARE(editor->rowText(0, QStringLiteral("节数")), QStringLiteral("周二 第2147483648节"));
        const qsizetype routes = DialogRoute::openRoutes().size();
        editor->tapRow(0, QStringLiteral("节数"));
        // The picker opens through a route, possibly after queued events, so QTRY waits for the
        // route count to grow by one.
        QTRY_COMPARE(DialogRoute::openRoutes().size(), routes + 1);
        pressDialog(QStringLiteral("PickerCancel"));
        QTRY_COMPARE(DialogRoute::openRoutes().size(), routes);
        // Cancelling the picker leaves the stored index unchanged.
        QCOMPARE(editor->blockData(0).sections, std::optional<QList<int>>(QList<int>{2147483647}));
    }

    void removingABlockKeepsTheOthersValues()
    {
        const TSemester s = addSemester();
        auto *editor = new AddCurriculumPage(std::nullopt, {0}, 1, s);
        PageUtil::pushPage(window.get(), editor);
        editor->field(0, QStringLiteral("老师"))->setText(QStringLiteral("王"));
        editor->addBlock();
        // A further block starts with the first block's weeks, teacher and room and no sections.
        QCOMPARE(editor->blockData(1).teacher, QStringLiteral("王"));
        QCOMPARE(editor->blockData(1).weeks, range(1, 25));
        QCOMPARE(editor->rowText(1, QStringLiteral("节数")), QStringLiteral(" "));
        editor->addBlock();
        editor->field(2, QStringLiteral("教室"))->setText(QStringLiteral("C3"));
        // Removing the middle block shifts the third one up: its room C3 is now in block 1, both
        // in the data and in the field widget.
        editor->removeBlock(1);
        QCOMPARE(editor->blockCount(), 2);
        QCOMPARE(editor->blockData(1).room, QStringLiteral("C3"));
        QCOMPARE(editor->field(1, QStringLiteral("教室"))->text(), QStringLiteral("C3"));
        // A widget named "Block2" must still exist after the removal, for the block that is now
        // second.
        auto *title = editor->findChild<QWidget *>(QStringLiteral("Block2"));
        QVERIFY(title);
    }

    // ---- course details ----

    void detailsShowRuns_data()
    {
        QTest::addColumn<QString>("weeks");
        QTest::addColumn<QString>("sections");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QString>("weeksText");
        QTest::addColumn<QString>("sectionsText");
        // Consecutive weeks collapse into one range, "1-8周 ", and each part ends with a space.
        QTest::newRow("1-8, two sections") << ",1,2,3,4,5,6,7,8," << ",0,1," << 2 << "1-8周 " << "周二 1-2节";
        // Weeks with gaps are listed one by one; weekday 7 reads as 周日 and section 4 as 第5节.
        QTest::newRow("odd weeks") << ",1,3,5," << ",4," << 7 << "第1周 第3周 第5周 " << "周日 第5节";
        // Stored numbers at the end of int: a section is shown as its index + 1 all the same.
        QTest::newRow("the largest section") << ",2147483647,2147483647," << ",2147483646,2147483647," << 1
                                             << "第2147483647周 第2147483647周 " << "周一 2147483647-2147483648节";
    }
    void detailsShowRuns()
    {
        QFETCH(QString, weeks);
        QFETCH(QString, sections);
        QFETCH(int, weekday);
        QFETCH(QString, weeksText);
        QFETCH(QString, sectionsText);
        addSemester();
        const qint64 id = addCourse(QStringLiteral("化学"), weekday, sections, weeks);
        // The page is built on the stack without a route; its values come from the row alone.
        CurriculumInfoPage page(db->tSubjectDao().getSubjectById(id));
        QCOMPARE(page.valueOf(QStringLiteral("周数")), weeksText);
        QCOMPARE(page.valueOf(QStringLiteral("节数")), sectionsText);
        QCOMPARE(page.valueOf(QStringLiteral("教室")), QStringLiteral("A101"));
    }

    void detailsEditAndDelete()
    {
        addSemester();
        const qint64 id = addCourse(QStringLiteral("化学"), 2, QStringLiteral(",0,"));
        auto *page = new CurriculumInfoPage(db->tSubjectDao().getSubjectById(id));
        PageUtil::pushPage(window.get(), page);
        // openEditor pushes the editor over the details page.
        page->openEditor();
        auto *editor = topPage<AddCurriculumPage>();
        QVERIFY(editor);
        AddCurriculumnFormData d = editor->blockData(0);
        d.weekday = 4;
        editor->setBlockData(0, d);
        editor->submit();
        QCoreApplication::processEvents();
        // After the save, the details page shows the edited weekday, so it reloads its row when
        // the editor closes.
        QVERIFY(page->valueOf(QStringLiteral("节数")).startsWith(QStringLiteral("周四")));
        // A QPointer turns null once the page is deleted, and QTRY_VERIFY waits for that at the
        // end.
        QPointer<CurriculumInfoPage> guard(page);
        page->askDelete();
        QCOMPARE(dialogText(), QStringLiteral("是否删除课程?"));
        // 取消 leaves the course stored.
        pressDialog(QStringLiteral("CancelButton"));
        QCOMPARE(allCourses().size(), 1);
        page->askDelete();
        pressDialog(QStringLiteral("ConfirmButton"));
        QCOMPARE(allCourses().size(), 0);
        // Confirming deletes the row and closes the details page. The deletion may happen on a
        // later pass of the event loop, hence QTRY.
        QTRY_VERIFY(!guard);
    }

    // A write that SQLite refuses (a full disk, an I/O error): nothing of it is stored, the
    // user is told, the page keeps what was typed, and once the fault is gone the same action
    // stores it once.
    void aRefusedWriteStoresNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refused"); // the event of a trigger that refuses it
        // The trigger refuses only the second block's insert, so the check that nothing is stored
        // also covers a save that had already written the first block.
        QTest::newRow("a course of two blocks, the second refused")
            << "save course" << "INSERT ON subject WHEN NEW.week_date = 2";
        // Only the write of the enrolment year is refused; the semester that the first pick
        // creates must not stay behind either.
        QTest::newRow("the first semester, its enrolment year refused") << "first semester" << "INSERT ON c_member";
        QTest::newRow("deleting a course") << "delete course" << "DELETE ON subject";
    }
    void aRefusedWriteStoresNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, refused);
        // A snapshot of every row in the four tables the timetable writes, compared before and
        // after the refused action.
        auto timetable = [this] { return tableRows(db->database(), {"subject", "semester", "c_member", "serial"}); };
        std::function<void()> act;
        // Stays null for the first semester, which has no page open before the action.
        QPointer<QWidget> page;
        if (action == QLatin1String("save course")) {
            auto *editor = new AddCurriculumPage(std::nullopt, {0, 1}, 1, addSemester());
            PageUtil::pushPage(window.get(), editor);
            editor->nameField()->setText(QStringLiteral("物理"));
            editor->addBlock();
            AddCurriculumnFormData d = editor->blockData(1);
            d.weekday = 2;
            d.sections = QList<int>{0};
            editor->setBlockData(1, d);
            page = editor;
            // Submitting again in the retry uses the same editor, which still holds both blocks.
            act = [editor] { editor->submit(); };
        } else if (action == QLatin1String("first semester")) {
            act = [this] {
                CurriculumPage::push(window.get());
                auto *picker = topRoute() ? topRoute()->findChild<CalendarPicker *>() : nullptr;
                QVERIFY(picker);
                // Picking a date in 2026 stores the enrolment year and creates the first semester.
                picker->activate(QDate(2026, 1, 1));
            };
        } else {
            addSemester();
            const qint64 id = addCourse(QStringLiteral("化学"), 2, QStringLiteral(",0,"));
            auto *info = new CurriculumInfoPage(db->tSubjectDao().getSubjectById(id));
            PageUtil::pushPage(window.get(), info);
            page = info;
            act = [this, info] {
                info->askDelete();
                pressDialog(QStringLiteral("ConfirmButton"));
            };
        }
        const QStringList before = timetable();
        // A TEMP trigger exists only on this connection. RAISE(ABORT) makes the matching statement
        // fail as a failing disk would, while other statements still run.
        db->database().connection().exec(
            QStringLiteral("CREATE TEMP TRIGGER refused BEFORE %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                .arg(refused));
        act(); // an exception here would end the planner
        QCoreApplication::processEvents();
        // The rows match the snapshot, so no part of the action was stored.
        QCOMPARE(timetable(), before);
        // Exactly one toast is shown for the refusal: the save-failed text.
        QCOMPARE(toasts->texts, QStringList{DatabaseProvider::saveFailedText()});
        if (page) {
            // The page that held the input is still on top, and the editor still holds the typed
            // name.
            QCOMPARE(topRoute() ? topRoute()->content() : nullptr, page.data());
            if (auto *editor = qobject_cast<AddCurriculumPage *>(page))
                QCOMPARE(editor->nameField()->text(), QStringLiteral("物理"));
        } else {
            // The failed first semester opens no timetable page.
            QVERIFY(!topPage<CurriculumPage>());
        }

        // With the trigger dropped, the same action must succeed.
        db->database().connection().exec(QStringLiteral("DROP TRIGGER refused;"));
        // Routes other than the page are closed, such as a picker left open by the refused first
        // pick, so the retry starts as the first attempt did.
        for (auto *r : DialogRoute::openRoutes())
            if (r->content() != page)
                r->close();
        act();
        QCoreApplication::processEvents();
        // Still one toast: the successful retry shows none.
        QCOMPARE(toasts->texts.size(), 1);
        if (action == QLatin1String("save course")) {
            // Both blocks are now stored: two rows in all.
            QCOMPARE(allCourses().size(), 2);
        } else if (action == QLatin1String("first semester")) {
            QCOMPARE(db->tMemberDao().getEnterYear(), std::optional<qint64>(2026));
            QCOMPARE(db->tSemesterDao().getSemesterList().size(), 1);
            QVERIFY(topPage<CurriculumPage>());
        } else {
            QVERIFY(allCourses().isEmpty());
        }
    }

    // ---- the timetable page and its link ----

    void linkFromArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("link");
        // The argument that starts with the link scheme is returned as a URL; an empty string
        // means no link was found.
        QTest::newRow("the link") << QStringList{"kestu", "kestu://classtable"} << "kestu://classtable";
        QTest::newRow("after other arguments") << QStringList{"kestu", "-style", "/tmp/x", "kestu://classtable?a=1"}
                                               << "kestu://classtable?a=1";
        // Arguments without the scheme give no link.
        QTest::newRow("none") << QStringList{"kestu", "classtable", "/tmp/y"} << "";
        // The first argument is the program and is never read as a link, even when it starts with
        // the scheme.
        QTest::newRow("the program's own name is skipped") << QStringList{"kestu://classtable"} << "";
    }
    void linkFromArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, link);
        // An empty result's toString compares equal to the empty expected string.
        QCOMPARE(LaunchLink::fromArguments(args).toString(), link);
    }

    void linkOpensTheTimetable_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("classtable") << "kestu://classtable" << true;
        // Only the plain classtable link opens the timetable. A link whose host merely contains
        // that word, a calendar link or the settings link opens no route here.
        QTest::newRow("a task link first") << "kestu://todoitem-classtable" << false;
        QTest::newRow("calendar") << "kestu://monthcalendar?year=2026" << false;
        QTest::newRow("setting") << "kestu://setting" << false;
    }
    void linkOpensTheTimetable()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        addSemester();
        // An enrolment year is stored so the timetable opens directly instead of asking for the
        // year.
        db->tMemberDao().setEnterYear(2026);
        LaunchLink::setForTesting(link);
        LaunchLink::handle(window.get(), LaunchLink::current());
        QCoreApplication::processEvents();
        // Exactly one route, the timetable, or none at all.
        QCOMPARE(DialogRoute::openRoutes().size(), opens ? 1 : 0);
        if (opens)
            QVERIFY(topPage<CurriculumPage>());
    }

    void firstOpenAsksForTheEnrolmentYear()
    {
        // No year stored: the date dialog in its decade view, today marked, no navigation.
        CurriculumPage::push(window.get());
        // With no year stored, push opens a date picker instead of the timetable page.
        QVERIFY(!topPage<CurriculumPage>());
        auto *picker = topRoute() ? topRoute()->findChild<CalendarPicker *>() : nullptr;
        QVERIFY(picker);
        QCOMPARE(picker->view(), CalendarPicker::View::Decade);
        QVERIFY(!picker->allowNavigation());
        // The picker's selected date is today, the date of kNow.
        QCOMPARE(picker->selectedDate(), kNow.date());
        // Closed without a pick: nothing stored, nothing opened; the next push asks again.
        QTest::mouseClick(topRoute(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!db->tMemberDao().getEnterYear());
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        CurriculumPage::push(window.get());
        picker = topRoute()->findChild<CalendarPicker *>();
        QVERIFY(picker);
        // Picking any date in 2026 stores 2026 as the enrolment year, creates semester 1 of 2026
        // with 12 sections and pushes the timetable page, all before activate returns.
        picker->activate(QDate(2026, 1, 1));
        QCOMPARE(db->tMemberDao().getEnterYear(), std::optional<qint64>(2026));
        const auto semester = db->tSemesterDao().getSemester();
        QVERIFY(semester);
        QCOMPARE(semester->year, std::optional<qint64>(2026));
        QCOMPARE(semester->semester, std::optional<qint64>(1));
        QCOMPARE(semester->maxSerial, std::optional<qint64>(12));
        QVERIFY(topPage<CurriculumPage>());
    }

    void pageShowsTheWeek()
    {
        addSemester();
        db->tMemberDao().setEnterYear(2026);
        CurriculumPage::push(window.get());
        auto *page = topPage<CurriculumPage>();
        QVERIFY(page);
        // Week 1, because kNow lies in the week starting on 2026-09-07.
        QCOMPARE(page->titleText(), QStringLiteral("第1周"));
        // The enrolment year and the semester year are both 2026, so the label names the first
        // year and semester 1.
        QCOMPARE(page->semesterLabel(), QStringLiteral("大一  第 1 学期"));
        QVERIFY(page->grid()->isVisibleTo(page));
        QCOMPARE(page->grid()->week(), 1);
        page->toggleStrip();
        QVERIFY(page->isStripOpen());
        // Choosing week 3 moves the grid and marks the title as not the current week; week 3's
        // Monday is 09/21, fourteen days after 09/07.
        page->chooseWeek(3);
        QCOMPARE(page->titleText(), QStringLiteral("第3周(非本周)"));
        QCOMPARE(page->grid()->week(), 3);
        QCOMPARE(page->grid()->headerLabels().at(1), QStringLiteral("09/21"));
        page->toggleStrip();
        QVERIFY(!page->isStripOpen());
    }

    void pageWithoutAReadableSemester_data()
    {
        QTest::addColumn<int>("active");
        QTest::newRow("none") << 0;
        QTest::newRow("two active") << 2;
    }
    void pageWithoutAReadableSemester()
    {
        QFETCH(int, active);
        // Raw inserts put either zero or two active semester rows in the table; in both cases the
        // page is expected to show week 0, no label and no grid.
        for (int i = 0; i < active; ++i)
            db->database().write(db::semesterTable(),
                                 QStringLiteral("INSERT INTO semester (year, semester, f_week_date, active, "
                                                "max_serial, semester_id) VALUES (?,?,?,?,?,?);"),
                                 {qint64(2026), qint64(1), QStringLiteral("2026-09-07"), qint64(1), qint64(12),
                                  qint64(100 + i)});
        // The page is built directly, without a route or an enrolment-year check.
        CurriculumPage page;
        QCOMPARE(page.titleText(), QStringLiteral("第0周"));
        QCOMPARE(page.semesterLabel(), QString());
        QVERIFY(!page.grid()->isVisibleTo(&page));
    }

    // ---- settings, semesters, class times ----

    void settingsShowTheSemester()
    {
        addSemester();
        // An enrolment year of 2025 and a 2026 semester make the label read the second year.
        db->tMemberDao().setEnterYear(2025);
        CurriculumSettingPage page;
        QCOMPARE(page.title(), QStringLiteral("第1周"));
        QCOMPARE(page.row(QStringLiteral("当前学期"))->value(), QStringLiteral("大二  第 1 学期"));
        QCOMPARE(page.row(QStringLiteral("当前周数"))->value(), QStringLiteral("第1周"));
        CurriculumTimeSettingPage times;
        // The maximum-sections row shows 12, the count of the semester that addSemester made.
        QCOMPARE(times.row(QStringLiteral("设置课表最大节数"))->value(), QStringLiteral("12节"));
    }

    void semesterList()
    {
        // Added out of order; the headings come out sorted, one for each academic year, starting
        // in that year.
        for (const auto &[year, term] : QList<QPair<int, int>>{{2023, 1}, {2022, 1}, {2023, 2}, {2022, 2}})
            db->tSemesterDao().addSemester(year, term);
        auto *page = new CurriculumYearPage;
        PageUtil::pushPage(window.get(), page);
        QCOMPARE(page->headings(), (QStringList{"2022-2023学年", "2023-2024学年"}));
        QCOMPARE(page->bottomText(), QStringLiteral("创建新学期"));
        const auto rows = page->semesters();
        // Whichever semester the DAO reports as current after these calls; others holds the
        // remaining ids in list order.
        const qint64 activeId = semester().id;
        QList<qint64> others;
        for (const auto &s : rows)
            if (s.id != activeId)
                others << s.id;
        page->toggleEdit();
        QCOMPARE(page->actionText(), QStringLiteral("完成"));
        // Nothing selected: no dialog.
        page->tapBottom();
        // With nothing selected, the bottom tap opens no question: either no route holds a widget
        // or the page itself is on top.
        QVERIFY(!qobject_cast<QWidget *>(topRoute()->content()) || topPage<CurriculumYearPage>() == page);
        page->tapCard(activeId);
        // The current semester cannot be selected: a toast says so and the selection stays empty.
        QCOMPARE(toasts->texts.value(0), QStringLiteral("无法选中当前学期"));
        QVERIFY(page->selection().isEmpty());
        page->tapCard(others.at(0));
        page->tapCard(others.at(1));
        // A second tap on others[1] unselects it, leaving only others[0].
        page->tapCard(others.at(1));
        QCOMPARE(page->selection(), QList<qint64>{others.at(0)});
        page->tapCard(others.at(1));
        // others[0] and others[1] are selected. Confirming deletes both, leaving two semesters,
        // and ends edit mode.
        page->tapBottom();
        QCOMPARE(dialogText(), QStringLiteral("确定要删除选中学期?"));
        pressDialog(QStringLiteral("ConfirmButton"));
        QCOMPARE(page->semesters().size(), 2);
        QVERIFY(!page->isEditing());
        QCOMPARE(page->actionText(), QStringLiteral("编辑"));
        // The success toast may appear after a later event, hence QTRY.
        QTRY_VERIFY(toasts->texts.contains(QStringLiteral("删除成功")));
        // Switching the active semester asks first.
        const qint64 other = others.at(2);
        // Outside edit mode, a tap on a card asks before switching. others[2] survived the delete
        // and becomes current after 确定.
        page->tapCard(other);
        QCOMPARE(dialogText(), QStringLiteral("确定要切换学期？"));
        pressDialog(QStringLiteral("ConfirmButton"));
        QCOMPARE(semester().id, other);
    }

    // Two semester cards a line fill the list: each is (W - 64) / 2 wide for the width W it
    // has now, also after the window changed size.
    void semesterCardsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        // For example, a width of 900 gives cards 418 wide, 500 gives 218, and 1440 gives 688.
        for (int w : {900, 500, 1440})
            QTest::addRow("%d", w) << w;
    }
    void semesterCardsFollowTheWidth()
    {
        QFETCH(int, width);
        for (const auto &[year, term] : QList<QPair<int, int>>{{2023, 1}, {2023, 2}})
            db->tSemesterDao().addSemester(year, term);
        auto *page = new CurriculumYearPage;
        PageUtil::pushPage(window.get(), page);
        window->resize(width, 900);
        // Waits until the page has taken the window's new width before the cards are measured.
        QTRY_COMPARE(page->width(), width);
        QCoreApplication::processEvents();
        const QList<QWidget *> cards = page->findChildren<QWidget *>(QStringLiteral("SemesterCard"));
        QCOMPARE(cards.size(), 2);
        for (QWidget *card : cards)
            QTRY_COMPARE(card->width(), (width - 64) / 2);
        // Side by side, inside the page.
        QVERIFY(cards.at(1)->mapTo(page, QPoint(cards.at(1)->width(), 0)).x() <= width);
    }

    void classTimes()
    {
        addSemester();
        // setSerial takes a section number, then a start and an end counted in five-minute steps
        // from 06:00. For example, 24 is 08:00 and 33 is 08:45.
        auto &serials = db->tSerialDao();
        {
            CurriculumTimePage page;
            // Twelve rows, one per section, even before any time is stored.
            QCOMPARE(page.rows().size(), 12);
            QCOMPARE(page.pickerStart(1).first, 0); // nothing stored: 06:00
        }
        serials.setSerial(1, 24, 33); // 08:00 - 08:45
        serials.setSerial(2, 35, 44); // 08:55 - 09:40
        {
            CurriculumTimePage page;
            // After section 2 ends at step 44, 09:40, the picker for section 3 starts at 09:55.
            QCOMPARE(CurriculumUtil::getMills(page.pickerStart(3).first), QStringLiteral("09:55"));
            QCOMPARE(page.rows().at(0)->value(), QStringLiteral("08:00 - 08:45"));
            // Section 3 has no stored time, so its value is empty.
            QCOMPARE(page.rows().at(2)->value(), QString());
        }
        // Section 2 now starts at step 30, 08:30, before section 1 ends at step 33, 08:45, so the
        // two overlap.
        serials.setSerial(2, 30, 39); // 08:30 - 09:15: both red
        {
            CurriculumTimePage page;
            QCOMPARE(page.rows().at(0)->valueLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
            QCOMPARE(page.rows().at(1)->valueLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        serials.removeSerial();
        serials.setSerial(1, 24, 48); // 08:00 - 10:00
        // Section 2, steps 30 to 36, lies wholly inside section 1, steps 24 to 48; only the inner
        // row is drawn red.
        serials.setSerial(2, 30, 36); // 08:30 - 09:00: only the inner one
        {
            CurriculumTimePage page;
            QVERIFY(page.rows().at(0)->valueLabel()->palette().color(QPalette::WindowText) != QColor(Qt::red));
            QCOMPARE(page.rows().at(1)->valueLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        serials.removeSerial();
        // A section set twice: its newest row counts, the stale one turns nothing red.
        Clock::setNowForTesting([] { return kNow; });
        serials.setSerial(1, 24, 33);
        Clock::setNowForTesting([] { return kNow.addSecs(60); });
        serials.setSerial(1, 26, 35); // 08:10 - 08:55
        {
            CurriculumTimePage page;
            QCOMPARE(page.rows().at(0)->value(), QStringLiteral("08:10 - 08:55"));
            QVERIFY(page.rows().at(0)->valueLabel()->palette().color(QPalette::WindowText) != QColor(Qt::red));
            // The picker starts from the newest row's values.
            QCOMPARE(page.pickerStart(1), qMakePair(26, 35));
        }
        // Both rows for section 1 remain stored: the page picks the newest, rather than the DAO
        // replacing the old one.
        QCOMPARE(serials.getList().size(), 2);
    }

    void clearingTimesAsks()
    {
        addSemester();
        db->tSerialDao().setSerial(1, 24, 33);
        auto *page = new CurriculumTimePage;
        PageUtil::pushPage(window.get(), page);
        page->askClear();
        QCOMPARE(dialogText(), QStringLiteral("是否清空时间?"));
        // 取消 keeps the stored time on the page.
        pressDialog(QStringLiteral("CancelButton"));
        QCOMPARE(page->rows().at(0)->value(), QStringLiteral("08:00 - 08:45"));
        page->askClear();
        // 确定 clears the page's rows and every stored class time.
        pressDialog(QStringLiteral("ConfirmButton"));
        QCOMPARE(page->rows().at(0)->value(), QString());
        QVERIFY(db->tSerialDao().getList().isEmpty());
    }

    // The questions that delete, opened by key from their pages: a course ("删除" on its
    // details), the selected semesters ("删除选中学期"), the class times ("清空") and the
    // stored courses that a new one clashes with (Return in the editor saves). Return and
    // keypad Enter with no button focused leave everything; the "确定" reached with Tab
    // answers Return, Enter and Space.
    void deletingQuestionsWantAFocusedConfirm_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("key");
        QTest::newRow("course, Return") << "course" << int(Qt::Key_Return);
        QTest::newRow("course, Space") << "course" << int(Qt::Key_Space);
        QTest::newRow("semester, Return") << "semester" << int(Qt::Key_Return);
        QTest::newRow("semester, Space") << "semester" << int(Qt::Key_Space);
        QTest::newRow("class times, keypad Enter") << "times" << int(Qt::Key_Enter);
        QTest::newRow("class times, Space") << "times" << int(Qt::Key_Space);
        QTest::newRow("clashing course, Return") << "clash" << int(Qt::Key_Return);
        QTest::newRow("clashing course, Space") << "clash" << int(Qt::Key_Space);
    }
    void deletingQuestionsWantAFocusedConfirm()
    {
        QFETCH(QString, what);
        QFETCH(int, key);
        // A second semester, 2025, gives the semester page a card that is not the current one.
        db->tSemesterDao().addSemester(2025, 1);
        const TSemester s = addSemester();
        const qint64 course = addCourse(QStringLiteral("旧课"), 1, QStringLiteral(",1,2,"), QStringLiteral(",3,"));
        db->tSerialDao().setSerial(1, 24, 33);
        // Gives w the focus as Tab would and presses Space on it, so each question is opened by
        // keys rather than by a click.
        auto press = [](QWidget *w) {
            QVERIFY(w);
            w->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w, Qt::Key_Space);
            QCoreApplication::processEvents();
        };
        // True while the old course row is still stored.
        const auto stored = [this, course] {
            const auto rows = allCourses();
            return std::any_of(rows.begin(), rows.end(), [course](const TSubject &r) { return r.id == course; });
        };
        std::function<bool()> there;
        QString message;
        if (what == QLatin1String("course")) {
            auto *page = new CurriculumInfoPage(db->tSubjectDao().getSubjectById(course));
            PageUtil::pushPage(window.get(), page);
            press(page->findChild<QAbstractButton *>(QStringLiteral("DeleteButton")));
            message = QStringLiteral("是否删除课程?");
            there = stored;
        } else if (what == QLatin1String("semester")) {
            auto *page = new CurriculumYearPage;
            PageUtil::pushPage(window.get(), page);
            press(page->findChild<QAbstractButton *>(QStringLiteral("EditButton")));
            QVERIFY(page->isEditing());
            QWidget *old = nullptr;
            // Picks the last visible card whose semesterId is not the current semester's.
            for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("SemesterCard")))
                if (card->isVisible() && card->property("semesterId").toLongLong() != s.id)
                    old = card;
            press(old);
            QCOMPARE(page->selection().size(), 1);
            press(page->findChild<QWidget *>(QStringLiteral("BottomBar")));
            message = QStringLiteral("确定要删除选中学期?");
            // Two semester rows mean the selected semester is still stored.
            there = [this] { return db->database().select<TSemester>(QStringLiteral("SELECT * FROM semester;")).size() == 2; };
        } else if (what == QLatin1String("times")) {
            auto *page = new CurriculumTimePage;
            PageUtil::pushPage(window.get(), page);
            press(page->findChild<QAbstractButton *>(QStringLiteral("ClearButton")));
            message = QStringLiteral("是否清空时间?");
            there = [this] { return !db->tSerialDao().getList().isEmpty(); };
        } else {
            auto *editor = new AddCurriculumPage(std::nullopt, {0, 1}, 1, s);
            PageUtil::pushPage(window.get(), editor);
            QTest::keyClicks(editor->nameField(), QStringLiteral("Physics"));
            // Return in the name field saves. The marks on Monday, sections 0 and 1, clash with
            // the old course, so the clash question opens.
            QTest::keyClick(editor->nameField(), Qt::Key_Return);
            QCoreApplication::processEvents();
            message = QStringLiteral("监测到同时间段有课，是否继续");
            there = stored;
        }
        QCOMPARE(dialogText(), message);
        // An empty result means Return and keypad Enter, with no button focused, left the question
        // open; otherwise the text says what happened and is printed.
        const QString kept = question_keys::returnAndEnterLeaveItOpen();
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
        // Nothing has been deleted yet.
        QVERIFY(there());
        // The row's key, pressed on the 确定 reached with Tab, answers the question; the data must
        // then be gone.
        QVERIFY(question_keys::confirmWithKey(Qt::Key(key)));
        QCoreApplication::processEvents();
        QVERIFY(!there());
    }

    // ---- colours ----

    // In every theme the pages' titles, values and fields stand out from their own rows
    // and panels, as the window draws them (the window takes the theme's colours as the
    // planner's frame does).
    void textReadableInEveryTheme_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("theme");
        for (const char *page : {"AddCurriculumPage", "CurriculumSettingPage", "CurriculumInfoPage",
                                 "CurriculumTimeSettingPage", "CurriculumTimePage", "CurriculumYearPage",
                                 "CurriculumPage"}) {
            QTest::addRow("%s, light", page) << QString::fromLatin1(page) << 0;
            // Index 0 and the dark theme's index in the theme list.
            QTest::addRow("%s, 暗夜黑", page) << QString::fromLatin1(page) << int(ThemeStateProvider::kDarkIndex);
        }
    }
    void textReadableInEveryTheme()
    {
        QFETCH(QString, page);
        QFETCH(int, theme);
        const ThemeData before = AppStyle::theme();
        // The scope guard restores the previous theme even when a check fails and the slot returns
        // early.
        const auto restore = qScopeGuard([before] { AppStyle::set(before, AppStyle::fontFamily(), AppStyle::textScale()); });
        const ThemeData data = ThemeWrapper::of<ThemeStateProvider>().themeList.at(theme).themeData;
        AppStyle::set(data, AppStyle::fontFamily(), AppStyle::textScale());
        // The host window takes the theme's palette, so the pages inherit it when they are drawn.
        window->setPalette(data.palette());
        QWidget *shown = openPage(page);
        QVERIFY(shown);
        QStringList faults;
        if (auto *timetable = qobject_cast<CurriculumPage *>(shown)) {
            // The week strip opens under the title.
            timetable->toggleStrip();
            auto *strip = timetable->findChild<QWidget *>(QStringLiteral("CurriculumWeekStrip"));
            QVERIFY(strip);
            // Waits until the strip's whole height is visible before its colours are read.
            QTRY_COMPARE(strip->visibleRegion().boundingRect().height(), strip->height());
            const QString fault = shown::unreadable(strip);
            if (!fault.isEmpty())
                faults << QStringLiteral("week strip: ") + fault;
        }
        // Gives the pages time to paint before their colours are read.
        QTest::qWait(50);
        const QString lost = shown::labelsNotInTheirColourText(shown);
        if (!lost.isEmpty())
            faults << QStringLiteral("not in their colour: ") + lost;
        // Each visible label, and each line edit by its text or placeholder, must stand out from
        // its background; hidden widgets and widgets without text are skipped.
        for (QWidget *w : shown->findChildren<QWidget *>()) {
            QString text;
            if (auto *l = qobject_cast<QLabel *>(w))
                text = l->text();
            else if (auto *f = qobject_cast<QLineEdit *>(w))
                text = f->text().isEmpty() ? f->placeholderText() : f->text();
            if (text.trimmed().isEmpty() || !w->isVisible() || w->visibleRegion().isEmpty())
                continue;
            const QString fault = shown::unreadable(w);
            if (!fault.isEmpty())
                faults << text + QStringLiteral(": ") + fault;
        }
        // All faults are collected and reported together, so one run lists every unreadable text.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(" | "))));
    }

    // ---- keyboard and names ----

    // Esc leaves every page of the timetable as its back arrow (or close button) does; the
    // editor's typed name is dropped as its arrow drops it.
    void escapeLeavesEveryPage_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *name : {"CurriculumPage", "CurriculumSettingPage", "CurriculumInfoPage", "AddCurriculumPage",
                                 "CurriculumTimeSettingPage", "CurriculumTimePage", "CurriculumYearPage"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void escapeLeavesEveryPage()
    {
        QFETCH(QString, page);
        QWidget *opened = openPage(page);
        QVERIFY(opened);
        // A valid marker value. A close that carries no value makes closedWith invalid, which is
        // what Esc must give.
        closedWith = QStringLiteral("open");
        connect(topRoute(), &DialogRoute::closed, this, [this](const QVariant &v) { closedWith = v; });
        if (auto *editor = qobject_cast<AddCurriculumPage *>(opened)) {
            // The editor gives its name field the focus when it opens.
            QCOMPARE(window->focusWidget(), editor->nameField());
            QTest::keyClicks(editor->nameField(), QStringLiteral("Algebra"));
        }
        key(Qt::Key_Escape);
        // No route is left open after one Esc.
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QVERIFY(!closedWith.isValid());
        // Only the course that openPage stored is present; the typed name was not saved.
        QCOMPARE(allCourses().size(), 1);
    }

    // Tab reaches every piece that acts on a click, in reading order, with a ring while it
    // has the focus; Space or Return acts as the click.
    void tabAndKeysReachEveryControl_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("target"); // object name; "#n": the n-th of that name
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected"); // what is on top then
        // "strip" means the title opens its week strip instead of a route.
        QTest::newRow("title") << "CurriculumPage" << "TitleBox" << int(Qt::Key_Space) << "strip";
        QTest::newRow("settings: weeks") << "CurriculumSettingPage" << "Row_当前周数" << int(Qt::Key_Return)
                                         << "当前周为:第1周";
        QTest::newRow("settings: semesters") << "CurriculumSettingPage" << "Row_当前学期" << int(Qt::Key_Space)
                                             << "CurriculumYearPage";
        QTest::newRow("settings: times") << "CurriculumSettingPage" << "Row_设置节数与时间" << int(Qt::Key_Return)
                                         << "CurriculumTimeSettingPage";
        QTest::newRow("sections") << "CurriculumTimeSettingPage" << "Row_设置课表最大节数" << int(Qt::Key_Return)
                                  << "选择最大节数";
        // Keypad Enter on the row of the second section opens its time picker.
        QTest::newRow("class time") << "CurriculumTimePage" << "Row_第 2 节" << int(Qt::Key_Enter) << "第一节";
        QTest::newRow("details: name") << "CurriculumInfoPage" << "NameRow" << int(Qt::Key_Return)
                                       << "AddCurriculumPage";
        QTest::newRow("editor: weeks") << "AddCurriculumPage" << "Row_周数" << int(Qt::Key_Space) << "选择上课周数";
        QTest::newRow("editor: sections") << "AddCurriculumPage" << "Row_节数" << int(Qt::Key_Return) << "上课节数";
        QTest::newRow("semester card") << "CurriculumYearPage" << "SemesterCard" << int(Qt::Key_Return)
                                       << "确定要切换学期？";
    }
    void tabAndKeysReachEveryControl()
    {
        QFETCH(QString, page);
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(QString, expected);
        QWidget *opened = openPage(page);
        QVERIFY(opened);
        QWidget *widget = nullptr; // the first one shown (rows that were built again are gone)
        for (QWidget *w : opened->findChildren<QWidget *>(target))
            if (!widget && w->isVisibleTo(opened))
                widget = w;
        QVERIFY(widget);
        // The widget as drawn before it has the focus. The grab after Tab must differ from it,
        // which shows that a focus ring is painted.
        const QImage before = widget->grab().toImage();
        QVERIFY(tabTo(widget));
        QVERIFY2(widget->grab().toImage() != before, "no focus ring");
        // Keypad Enter is sent with the keypad modifier, as a real keypad key arrives.
        this->key(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (expected == QLatin1String("strip"))
            QVERIFY(qobject_cast<CurriculumPage *>(opened)->isStripOpen());
        else
            QCOMPARE(topText(), expected);
    }

    // Tab goes round a page in reading order, and only round the page on top.
    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("timetable") << "CurriculumPage"
                                   << QStringList{"BackButton", "TitleBox", "SettingsButton", "CurriculumWeekBody"};
        QTest::newRow("settings") << "CurriculumSettingPage"
                                  << QStringList{"CloseButton", "Row_当前学期", "Row_当前周数", "Row_设置节数与时间"};
        QTest::newRow("editor") << "AddCurriculumPage"
                                << QStringList{"NameField", "Field_教室", "Row_周数", "Row_节数",
                                               "Field_老师", "AddBlockRow", "BackButton", "SaveButton"};
        QTest::newRow("semesters") << "CurriculumYearPage"
                                   << QStringList{"BackButton", "EditButton", "SemesterCard", "BottomBar"};
    }
    void tabFollowsReadingOrder()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, order);
        QWidget *opened = openPage(page);
        QVERIFY(opened);
        // Two rounds from the first control.
        QVERIFY(tabTo(opened->findChild<QWidget *>(order.first())));
        QStringList reached{window->focusWidget()->objectName()};
        // After the first control, 2n - 1 more Tabs give two full rounds. The list must be the
        // order twice, so the focus wraps within the top page and never reaches the widgets
        // beneath it.
        for (int i = 1; i < 2 * order.size(); ++i) {
            key(Qt::Key_Tab);
            reached << window->focusWidget()->objectName();
        }
        QCOMPARE(reached, order + order);
    }

    // Keys alone add a course in the week grid: the arrows move to a cell, Shift+Down marks
    // on as the drag does, Return opens the editor there, and Return saves the typed name.
    void keysAloneAddACourse()
    {
        auto *page = qobject_cast<CurriculumPage *>(openPage(QStringLiteral("CurriculumPage")));
        QVERIFY(page);
        CurriculumWeek *grid = page->grid();
        // Tab brings the focus to the grid body, where the cursor starts.
        QVERIFY(tabTo(grid->body()));
        // From Monday's first section to Tuesday's fourth, then marks down and back up.
        key(Qt::Key_Right);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        // The two Shift+Down presses mark sections 3 to 5, and Shift+Up then drops 5, leaving 3
        // and 4.
        key(Qt::Key_Down, Qt::ShiftModifier);
        key(Qt::Key_Down, Qt::ShiftModifier);
        key(Qt::Key_Up, Qt::ShiftModifier); // back up: the last mark goes
        QCOMPARE(grid->selectedWeekday(), std::optional<int>(2));
        QCOMPARE(grid->selectedSections(), (QList<int>{3, 4}));
        key(Qt::Key_Return);
        auto *editor = topPage<AddCurriculumPage>();
        QVERIFY(editor);
        // Sections 3 and 4 read as 4-5.
        QCOMPARE(editor->rowText(0, QStringLiteral("节数")), QStringLiteral("周二 4-5节"));
        QCOMPARE(window->focusWidget(), editor->nameField());
        QTest::keyClicks(window->focusWidget(), QStringLiteral("Algebra"));
        // Return in the name field saves the course and closes the editor.
        key(Qt::Key_Return);
        QCOMPARE(topPage<CurriculumPage>(), page);
        const auto rows = allCourses();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().name, std::optional<QString>(QStringLiteral("Algebra")));
        QCOMPARE(rows.last().weekDate, std::optional<qint64>(2));
        // Two rows: openPage's 高数 and the new course on Tuesday, sections 3 and 4.
        QCOMPARE(rows.last().serialNo, std::optional<QString>(QStringLiteral(",3,4,")));
        // Back in the grid with the focus, on the new course: it is one cell, so Up leaves
        // it at once, and Return on the empty cell above opens the editor with that cell.
        QCOMPARE(window->focusWidget(), grid->body());
        QVERIFY(!grid->selectedWeekday());
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        editor = topPage<AddCurriculumPage>();
        QVERIFY(editor);
        // Section 2 reads as 第3节.
        QCOMPARE(editor->rowText(0, QStringLiteral("节数")), QStringLiteral("周二 第3节"));
        // Esc closes the editor without storing a course.
        key(Qt::Key_Escape);
        QCOMPARE(topPage<CurriculumPage>(), page);
        QCOMPARE(allCourses().size(), 2);
        // Return on a course opens it: Wednesday's, to the right.
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        auto *details = topPage<CurriculumInfoPage>();
        QVERIFY(details);
        QCOMPARE(details->valueOf(QString()), QStringLiteral("高数"));
    }

    // The icon buttons of the timetable have a name for the pointer and for assistive tools,
    // and their white icons stay visible on the hover veil.
    void iconButtonsAreNamedAndVisibleOnHover_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("back") << "CurriculumPage" << "BackButton" << "返回";
        QTest::newRow("menu") << "CurriculumPage" << "SettingsButton" << "课表设置";
        QTest::newRow("close") << "CurriculumSettingPage" << "CloseButton" << "关闭";
        QTest::newRow("editor back") << "AddCurriculumPage" << "BackButton" << "返回";
    }
    void iconButtonsAreNamedAndVisibleOnHover()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(QString, name);
        QWidget *opened = openPage(page);
        QVERIFY(opened);
        auto *b = opened->findChild<QAbstractButton *>(button);
        QVERIFY(b);
        // The same text serves as the tooltip and the accessible name.
        QCOMPARE(b->toolTip(), name);
        QCOMPARE(b->accessibleName(), name);
        QTest::mouseMove(b, b->rect().center());
        // Waits until Qt registers the pointer over the button, so its hover look is drawn.
        QTRY_VERIFY(b->underMouse());
        // The bar as drawn under the hovered button: in the icon's square, the icon stands out
        // from what lies under it (not white on a white panel).
        auto *bar = b->parentWidget();
        // Grabs the parent bar over the button's rectangle, so the capture includes what is behind
        // the icon.
        const QImage shot = bar->grab(b->geometry()).toImage();
        // A 24-by-24 square at the centre of the shot, where the icon is drawn.
        const QRect icon(shot.width() / 2 - 12, shot.height() / 2 - 12, 24, 24);
        int lightest = 0, darkest = 255;
        for (int y = icon.top(); y <= icon.bottom(); ++y)
            for (int x = icon.left(); x <= icon.right(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                lightest = std::max(lightest, grey);
                darkest = std::min(darkest, grey);
            }
        // Icon and background must differ by at least 120 of 255 grey levels; a white icon on a
        // light veil would not.
        QVERIFY2(lightest - darkest >= 120, qPrintable(QStringLiteral("greys %1 to %2").arg(darkest).arg(lightest)));
    }

    // ---- the teaching-week grid ----

    void weekGridRadios()
    {
        QList<int> reported;
        // The callback keeps the last selection the grid reports. The starting list holds the odd
        // weeks 1 to 25, with 3 first.
        WidgetPickerWeek grid({3, 1, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25},
                              [&](const QList<int> &s) { reported = s; });
        grid.resize(400, grid.heightForWidth(400));
        // Order does not matter: the odd weeks select group 1 and its radio.
        QCOMPARE(grid.groupValue(), 1);
        QVERIFY(grid.findChild<QRadioButton *>(QStringLiteral("Radio1"))->isChecked());
        send(&grid, QEvent::MouseButtonPress, grid.cellRect(2).center().toPoint());
        send(&grid, QEvent::MouseButtonRelease, grid.cellRect(2).center().toPoint());
        // Toggling week 2 adds it: the set matches no group any more, the value becomes 4, no
        // radio is checked, and the report holds 14 weeks.
        QCOMPARE(grid.groupValue(), 4);
        for (auto *r : grid.findChildren<QRadioButton *>())
            QVERIFY(!r->isChecked());
        QCOMPARE(reported.size(), 14);
        grid.chooseRadio(2);
        // Radio 2 gives the even weeks 2 to 24, and radio 3 gives every week from 1 to 25.
        QCOMPARE(reported, (QList<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}));
        grid.chooseRadio(3);
        QCOMPARE(reported, range(1, 25));
    }

    void weekGridStroke()
    {
        QList<int> reported;
        WidgetPickerWeek grid({}, [&](const QList<int> &s) { reported = s; });
        grid.resize(400, grid.heightForWidth(400));
        const QPoint two = grid.cellRect(2).center().toPoint(), three = grid.cellRect(3).center().toPoint();
        // 2 → 3 → 2 in one stroke: 3 flips once, 2 twice.
        send(&grid, QEvent::MouseButtonPress, two);
        // A move 12 px down stays inside cell 2 and flips nothing.
        send(&grid, QEvent::MouseMove, two + QPoint(0, 12));
        send(&grid, QEvent::MouseMove, three);
        // Cell 3 flips on, then re-entering cell 2 flips it off again, so the stroke ends with
        // only 3.
        send(&grid, QEvent::MouseMove, two);
        // Below the last row: nothing.
        send(&grid, QEvent::MouseMove, QPoint(two.x(), grid.height() + 200));
        send(&grid, QEvent::MouseButtonRelease, two);
        QCOMPARE(reported, QList<int>{3});
        // A stroke that begins on the week toggled last does not flip it until it comes back.
        send(&grid, QEvent::MouseButtonPress, two);
        send(&grid, QEvent::MouseMove, two + QPoint(0, 12));
        // Pressed on 2 and moved only within it, the stroke leaves 2 off.
        send(&grid, QEvent::MouseButtonRelease, two);
        QCOMPARE(reported, QList<int>{3});
    }
};

// Defines main: it creates the application object and runs each private slot, with init before and
// cleanup after every one; a slot with a _data twin runs once per data row.
QTEST_MAIN(TstCurriculumPages)
#include "tst_curriculum_pages.moc"
