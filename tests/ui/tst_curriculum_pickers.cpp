// The timetable's wheel pickers in their sheet, and the pages that act on their results:
// values counted from 1, the linked section lists, cancelling in every way, the current
// week moved from the timetable page and the class-time warning.
#include "test_env.h"

#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/overlay_host.h"
#include "ui/common/wheel_picker.h"
#include "ui/curriculum/curriculum_page.h"
#include "ui/curriculum/curriculum_setting_page.h"
#include "ui/curriculum/curriculum_list_row.h"
#include "ui/curriculum/picker_util.h"
#include "ui/curriculum/picker_widget.h"
#include "utils/clock.h"
#include "utils/curriculum_util.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/page_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <memory>
#include <time.h>

namespace {

// An application-wide event filter that records the text of every widget named "Toast" at the
// moment it is shown, read from its child label "ToastText". A Show event from a toast without
// that label is skipped. Tests read `texts` to assert which warnings appeared.
class ToastRecorder : public QObject {
public:
    // The filter is installed on qApp so it sees events of every object in the process. The
    // destructor removes it again, so one recorder per test never leaks into the next.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only Show events count, so a toast that is merely updated or repainted is not recorded
        // twice.
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        // Returning false lets every event go on to its target; the recorder only observes.
        return false;
    }
};

// The fixed "now" for every test is Wednesday 2023-03-15, 10:00. With a first-week Monday of
// 2023-02-27 that is 16 days in, which is week 3 (16 / 7 = 2, counted from 1).
const QDateTime kNow(QDate(2023, 3, 15), QTime(10, 0));

} // namespace

class TstCurriculumPickers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Installed as the current provider in init and cleared before it is destroyed in cleanup, so
    // no page ever sees a deleted provider.
    std::unique_ptr<DatabaseProvider> db;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastRecorder> toasts;
    // The last value each kind of callback delivered. An empty optional together with calls == 1
    // means "closed without a result", which differs from "never called" (calls == 0).
    std::optional<QList<int>> listResult;
    std::optional<int> intResult;
    int calls = 0;

    // Returns the most recently opened route, or null when none is open. Every helper below works
    // on this top sheet.
    DialogRoute *sheet()
    {
        const auto routes = DialogRoute::openRoutes();
        return routes.isEmpty() ? nullptr : routes.last();
    }
    // All wheels of the top sheet, or an empty list. Tests index them by position: the first wheel
    // is the one the sheet shows first.
    QList<WheelPicker *> wheels()
    {
        auto *route = sheet();
        return route ? route->findChildren<WheelPicker *>() : QList<WheelPicker *>();
    }
    QString title()
    {
        // Returns an empty string when no sheet is open or the sheet has no "PickerTitle" label,
        // so a comparison fails instead of crashing.
        auto *l = sheet() ? sheet()->findChild<QLabel *>(QStringLiteral("PickerTitle")) : nullptr;
        return l ? l->text() : QString();
    }
    // Clicks a named button in the top sheet, then processes events so that the closing and the
    // callback have run before the caller asserts. A failed QVERIFY here returns only from this
    // helper.
    void press(const QString &name)
    {
        auto *route = sheet();
        QVERIFY(route);
        auto *b = route->findChild<QAbstractButton *>(name);
        QVERIFY(b);
        b->click();
        QCoreApplication::processEvents();
    }
    // Builds a list callback that stores its argument, including an empty optional on cancel, and
    // counts the call.
    PickerUtil::ListDone listDone()
    {
        return [this](std::optional<QList<int>> r) {
            listResult = r;
            ++calls;
        };
    }
    // Same as listDone for pickers that deliver one integer.
    PickerUtil::IntDone intDone()
    {
        return [this](std::optional<int> r) {
            intResult = r;
            ++calls;
        };
    }

private slots:
    void init()
    {
        // A fixed time zone makes local dates from the pinned clock and the stored dates agree on
        // every machine. tzset makes the C runtime read TZ again.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        Clock::setNowForTesting([] { return kNow; });
        ThemeWrapper::resetForTesting();
        // Each test gets a new database file in the environment's data directory, so semesters and
        // sections never carry over.
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        // Sheets open on the overlay host, so the window must be registered before any picker is
        // shown. It must also be exposed before size checks are meaningful.
        OverlayHost::set(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Zero-length animation makes setCurrentIndex and key steps settle at once, without
        // waiting.
        WheelPicker::setAnimationMsForTesting(0);
        toasts = std::make_unique<ToastRecorder>();
        // Reset on every run, because data-driven rows reuse the same test object.
        listResult.reset();
        intResult.reset();
        calls = 0;
    }
    void cleanup()
    {
        // Routes are closed first, while the window and overlay host still exist. The host is
        // detached before the window is deleted, and processEvents lets deferred deletions run
        // before the recorder and the provider go away.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        OverlayHost::set(nullptr);
        window.reset();
        QCoreApplication::processEvents();
        toasts.reset();
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        env.reset();
        // An empty function restores the real clock for whatever runs after this test.
        Clock::setNowForTesting({});
    }

    // The card is 420 wide. Its bottom edge mapped into the window equals the window height (900),
    // so the sheet sits on the window's bottom edge. Each wheel is 200 tall.
    void sheetLayout()
    {
        PickerUtil::pickWeeks(window.get(), 3, intDone());
        auto *card = sheet()->findChild<QWidget *>(QStringLiteral("PickerCard"));
        QVERIFY(card);
        QCOMPARE(card->width(), 420);
        QCOMPARE(card->mapTo(window.get(), QPoint(0, card->height())).y(), window->height());
        QCOMPARE(wheels().first()->height(), 200);
    }

    // Five ways to close a picker: the cancel button, a click on the dimmed route, a press on the
    // sheet strip beside the card, Esc, and a downward drag of the card.
    void closesWithoutResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel";
        QTest::newRow("click outside") << "outside";
        QTest::newRow("beside the sheet") << "beside";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("drag down") << "drag";
    }
    // Every row must end the same way: the callback runs exactly once with no value, and no route
    // stays open.
    void closesWithoutResult()
    {
        QFETCH(QString, how);
        PickerUtil::pickWeeks(window.get(), 3, intDone());
        auto *route = sheet();
        auto *card = route->findChild<QWidget *>(QStringLiteral("PickerCard"));
        if (how == QLatin1String("cancel")) {
            press(QStringLiteral("PickerCancel"));
        } else if (how == QLatin1String("outside")) {
            // The route's top-left corner lies above the card, which is anchored at the bottom of
            // the 900-tall window.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (how == QLatin1String("beside")) {
            auto *strip = route->findChild<QWidget *>(QStringLiteral("PickerSheet"));
            // A press alone, with no release, is enough to close the sheet.
            QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(route, Qt::Key_Escape);
        } else {
            // Press near the card's top edge, then move 80 px down with the left button held. No
            // release is sent, so the move alone must close the sheet.
            QTest::mousePress(card, Qt::LeftButton, {}, QPoint(200, 10));
            QMouseEvent move(QEvent::MouseMove, QPointF(200, 90), card->mapToGlobal(QPointF(200, 90)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(card, &move);
        }
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QVERIFY(!intResult);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // The wheel index is the week minus one: week 3 opens at index 2, labelled as week 3, and
    // confirming returns 3.
    void weeks()
    {
        PickerUtil::pickWeeks(window.get(), 3, intDone());
        QCOMPARE(title(), QStringLiteral("当前周为:第3周"));
        QCOMPARE(wheels().size(), 1);
        QCOMPARE(wheels().first()->currentIndex(), 2);
        QCOMPARE(wheels().first()->label(2), QStringLiteral("第 3 周"));
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(intResult, std::optional<int>(3));
        // A week before the first one opens on week 1.
        PickerUtil::pickWeeks(window.get(), 0, intDone());
        // Week 0 lies before the first week, so the wheel opens at index 0.
        QCOMPARE(wheels().first()->currentIndex(), 0);
        // Index 6 confirms as week 7, because results are counted from 1.
        wheels().first()->setCurrentIndex(6);
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(intResult, std::optional<int>(7));
    }

    // The result is the weekday followed by every section index from first to last. Section
    // indexes start at 0 while the labels start at 1, so labels 3 to 5 give 2, 3, 4 after weekday
    // 2.
    void serialsAreLinked()
    {
        PickerUtil::pickSerials(window.get(), 4, 2, 2, 12, listDone());
        QCOMPARE(title(), QStringLiteral("上课节数"));
        const auto w = wheels();
        QCOMPARE(w.size(), 3);
        QCOMPARE(w.at(0)->label(w.at(0)->currentIndex()), QStringLiteral("周二"));
        QCOMPARE(w.at(1)->label(w.at(1)->currentIndex()), QStringLiteral("3"));
        QCOMPARE(w.at(2)->label(w.at(2)->currentIndex()), QStringLiteral("到5"));
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{2, 2, 3, 4}));
        // First section to 7: the last list follows.
        PickerUtil::pickSerials(window.get(), 4, 2, 2, 12, listDone());
        // Index 6 lies above the last wheel's index 4, so the last wheel is pushed to 6. The
        // result then holds the single section 6.
        wheels().at(1)->setCurrentIndex(6);
        QCoreApplication::processEvents();
        QCOMPARE(wheels().at(2)->currentIndex(), 6);
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{2, 6}));
        // Last section above the first: the first list follows.
        PickerUtil::pickSerials(window.get(), 4, 2, 2, 12, listDone());
        // The last wheel is moved below the first wheel's index 2, so the first wheel is pulled
        // down to 0 with it.
        wheels().at(2)->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QCOMPARE(wheels().at(1)->currentIndex(), 0);
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{2, 0}));
    }

    void serialTime()
    {
        // The two values map to 08:00 and 08:45, consistent with 5-minute steps counted from 06:00
        // (24 × 5 = 120 min, 33 × 5 = 165 min).
        PickerUtil::pickSerialTime(window.get(), 24, 33, listDone());
        QCOMPARE(title(), QStringLiteral("第一节"));
        const auto w = wheels();
        QCOMPARE(w.at(0)->label(w.at(0)->currentIndex()), QStringLiteral("08:00"));
        QCOMPARE(w.at(1)->label(w.at(1)->currentIndex()), QStringLiteral("08:45"));
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{24, 33}));
        PickerUtil::pickSerialTime(window.get(), 24, 33, listDone());
        // On the end wheel the value is the index plus one. Index 215 is value 216, and 216 × 5
        // min after 06:00 is 24:00, labelled 00:00.
        wheels().at(1)->setCurrentIndex(215);
        QCOMPARE(wheels().at(1)->label(215), QStringLiteral("00:00"));
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{24, 216}));
    }

    void years()
    {
        // Year 2021 and term 2 open on the "2021-2022" item and the second-term item. Confirming
        // unchanged returns the same pair.
        PickerUtil::pickYears(window.get(), 2021, 2, listDone());
        const auto w = wheels();
        QCOMPARE(w.at(0)->label(w.at(0)->currentIndex()), QStringLiteral("2021-2022"));
        QCOMPARE(w.at(1)->label(w.at(1)->currentIndex()), QStringLiteral("第二学期"));
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{2021, 2}));
        PickerUtil::pickYears(window.get(), 2021, 2, listDone());
        // Here index 0 of the year wheel is 2019, two entries before the given year.
        wheels().at(0)->setCurrentIndex(0);
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{2019, 2}));
    }

    // Keys alone: the sheet opens with its first list under the keys, Return is "确定".
    void keysPickAndConfirm_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("expected");
        QTest::newRow("weeks") << QStringLiteral("weeks") << QStringLiteral("4");
        QTest::newRow("sections and weekday") << QStringLiteral("serials") << QStringLiteral("3,2,3,4");
        QTest::newRow("teaching weeks") << QStringLiteral("addWeeks") << QStringLiteral("1,2,3,4,5,6,7");
    }
    void keysPickAndConfirm()
    {
        QFETCH(QString, picker);
        QFETCH(QString, expected);
        // Keys go to whatever widget holds focus, so these tests also check where the sheet puts
        // the focus.
        auto key = [this](int k) { QTest::keyClick(window->focusWidget(), Qt::Key(k)); };
        if (picker == QLatin1String("weeks"))
            PickerUtil::pickWeeks(window.get(), 3, intDone());
        else if (picker == QLatin1String("serials"))
            PickerUtil::pickSerials(window.get(), 4, 2, 2, 12, listDone());
        else
            PickerUtil::pickAddWeeks(window.get(), {1, 2, 3, 4, 5, 6}, listDone());
        QVERIFY(sheet());
        // Right after opening, the focus must already be inside the sheet; otherwise the arrow
        // keys would reach the page underneath.
        QVERIFY(sheet()->isAncestorOf(window->focusWidget()));
        if (picker == QLatin1String("addWeeks")) {
            // The ring moves from week 1 to week 7 and Space flips it.
            key(Qt::Key_Down);
            key(Qt::Key_Right);
            key(Qt::Key_Space);
        } else {
            // For the sections picker the weekday moves from 2 to 3, while sections 2 to 4 stay as
            // they are.
            key(Qt::Key_Down); // the first list: week 4, or Wednesday
        }
        key(Qt::Key_Return);
        // Return confirms exactly once and closes the sheet.
        QCOMPARE(calls, 1);
        // The integer result and the list result are joined into one comma-separated string, so a
        // single expected column covers both callback kinds.
        QStringList got;
        if (intResult)
            got << QString::number(*intResult);
        for (int v : listResult.value_or(QList<int>()))
            got << QString::number(v);
        QCOMPARE(got.join(QLatin1Char(',')), expected);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // Keys alone, on the timetable page: the title opens the strip, the strip chooses the week
    // shown, "修改当前周" and its picker move the current week.
    void keysAloneOnTheTimetablePage()
    {
        db->tMemberDao().setEnterYear(2022);
        db->tSemesterDao().addSemester(2022, 2);
        // The first-week Monday 2023-02-27 makes the pinned date, 2023-03-15, week 3.
        db->tSemesterDao().changeSemester(QStringLiteral("2023-02-27")); // today is week 3
        CurriculumPage::push(window.get());
        auto *page = qobject_cast<CurriculumPage *>(DialogRoute::openRoutes().last()->content());
        QVERIFY(page);
        auto key = [this](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(window->focusWidget(), Qt::Key(k), m);
        };
        // Presses Tab at most 12 times until the named widget has focus. It returns whether it got
        // there, so an unreachable widget fails the QVERIFY instead of looping forever.
        auto tabTo = [&](const QString &name) {
            for (int i = 0; i < 12 && window->focusWidget()->objectName() != name; ++i)
                key(Qt::Key_Tab);
            return window->focusWidget()->objectName() == name;
        };
        QVERIFY(tabTo(QStringLiteral("TitleBox")));
        key(Qt::Key_Space);
        QVERIFY(page->isStripOpen());
        QVERIFY(tabTo(QStringLiteral("CurriculumWeekStrip")));
        // Right moves the strip from week 3 to week 4 and Return shows it. The current week stays
        // 3, so the title marks week 4 as not the current week.
        key(Qt::Key_Right);
        key(Qt::Key_Return);
        QCOMPARE(page->shownWeek(), 4);
        QCOMPARE(page->titleText(), QStringLiteral("第4周(非本周)"));
        QVERIFY(tabTo(QStringLiteral("ChangeWeekButton")));
        key(Qt::Key_Return);
        QCOMPARE(title(), QStringLiteral("当前周为:第3周"));
        // Two steps down from week 3 pick week 5. The stored first-week Monday moves back two
        // weeks: 2023-02-27 − 14 days = 2023-02-13.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(db->tSemesterDao().getSemester()->fWeekDate, std::optional<QString>(QStringLiteral("2023-02-13")));
        // After the change the current week is 5, and it now matches the shown week, so the marker
        // is gone from the title.
        QCOMPARE(page->currentWeek(), 5);
        QCOMPARE(page->titleText(), QStringLiteral("第5周"));
        // The focus is back where it was.
        QCOMPARE(window->focusWidget()->objectName(), QStringLiteral("ChangeWeekButton"));
    }

    void addWeeks()
    {
        const QList<int> given{3, 1, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25};
        PickerUtil::pickAddWeeks(window.get(), given, listDone());
        // The teaching-weeks picker has no wheels at all.
        QVERIFY(wheels().isEmpty());
        press(QStringLiteral("PickerConfirm"));
        QList<int> sorted = given;
        std::sort(sorted.begin(), sorted.end());
        // An unsorted list comes back sorted on confirm.
        QCOMPARE(listResult, std::optional<QList<int>>(sorted));
        PickerUtil::pickAddWeeks(window.get(), {}, listDone());
        press(QStringLiteral("PickerConfirm"));
        // An empty selection confirms as an empty list, not as an empty optional.
        QCOMPARE(listResult, std::optional<QList<int>>(QList<int>{}));
    }

    void pageMovesTheCurrentWeek_data()
    {
        // Each stored date is the Monday that puts 2023-03-15 into the picked week. For week 5
        // that is 2023-03-13 − 4 weeks = 2023-02-13; for week 1 it is 2023-03-13 itself.
        QTest::addColumn<int>("pick"); // the first-week date makes 2023-03-15 week 3
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("3 → 5") << 5 << "2023-02-13" << false;
        QTest::newRow("3 → 1") << 1 << "2023-03-13" << false;
        QTest::newRow("same week") << 3 << "2023-02-27" << false;
        QTest::newRow("cancelled") << 5 << "2023-02-27" << true;
    }
    void pageMovesTheCurrentWeek()
    {
        QFETCH(int, pick);
        QFETCH(QString, stored);
        QFETCH(bool, cancel);
        db->tMemberDao().setEnterYear(2022);
        db->tSemesterDao().addSemester(2022, 2);
        db->tSemesterDao().changeSemester(QStringLiteral("2023-02-27"));
        CurriculumPage::push(window.get());
        auto *page = qobject_cast<CurriculumPage *>(DialogRoute::openRoutes().last()->content());
        QVERIFY(page);
        QCOMPARE(page->currentWeek(), 3);
        page->changeCurrentWeek();
        QCOMPARE(title(), QStringLiteral("当前周为:第3周"));
        // Wheel indexes start at 0, so week N is index N − 1.
        wheels().first()->setCurrentIndex(pick - 1);
        press(cancel ? QStringLiteral("PickerCancel") : QStringLiteral("PickerConfirm"));
        QCOMPARE(db->tSemesterDao().getSemester()->fWeekDate, std::optional<QString>(stored));
        const int week = cancel ? 3 : pick;
        // On every path the shown week equals the current week, so the title has no "not this
        // week" marker.
        QCOMPARE(page->titleText(), QStringLiteral("第%1周").arg(week));
        QCOMPARE(page->shownWeek(), week);
    }

    void settingsMovesTheCurrentWeek()
    {
        db->tSemesterDao().addSemester(2022, 2);
        // 2023-03-13 is the Monday of the pinned date's own week, so today is week 1.
        db->tSemesterDao().changeSemester(QStringLiteral("2023-03-13")); // week 1
        auto *page = new CurriculumSettingPage;
        CurriculumSettingPage::open(window.get(), page);
        page->row(QStringLiteral("当前周数"))->tap();
        // Index 4 is week 5, so the first-week Monday moves back four weeks to 2023-02-13, and the
        // page title follows.
        wheels().first()->setCurrentIndex(4);
        press(QStringLiteral("PickerConfirm"));
        QCOMPARE(db->tSemesterDao().getSemester()->fWeekDate, std::optional<QString>(QStringLiteral("2023-02-13")));
        QCOMPARE(page->title(), QStringLiteral("第5周"));
    }

    void classTimeWarns()
    {
        db->tSemesterDao().addSemester(2022, 2);
        // Section 1 is stored as 24 to 33, which the wheels show as 08:00 to 08:45.
        db->tSerialDao().setSerial(1, 24, 33); // 08:00 - 08:45
        auto *page = new CurriculumTimePage;
        PageUtil::pushPage(window.get(), page);
        // Section 2 at 08:30 - 09:15: warned, stored, both red.
        page->editSection(2);
        const auto w = wheels();
        QCOMPARE(w.at(0)->label(w.at(0)->currentIndex()), QStringLiteral("09:00")); // 08:45 + 15 min
        QCOMPARE(w.at(1)->label(w.at(1)->currentIndex()), QStringLiteral("09:45"));
        // Start index 30 is 08:30, and end index 38 is value 39, which is 09:15. This overlaps
        // section 1, which ends at 08:45.
        w.at(0)->setCurrentIndex(30);
        w.at(1)->setCurrentIndex(38);
        press(QStringLiteral("PickerConfirm"));
        // QTRY waits because the toast may be shown only after the picker has closed.
        QTRY_COMPARE(toasts->texts.value(0), QStringLiteral("红色时间已重合，请从新设定"));
        // The overlapping time is still stored and shown, even though a warning was given.
        QCOMPARE(page->rows().at(1)->value(), QStringLiteral("08:30 - 09:15"));
        // Row 0 is section 1, so the earlier section that was overlapped is drawn in red as well.
        QCOMPARE(page->rows().at(0)->valueLabel()->palette().color(QPalette::WindowText), QColor(Qt::red));
        // Section 1 moved on its own: no warning against its own older time.
        toasts->texts.clear();
        page->editSection(1);
        // Start index 12 is 07:00, and end index 20 is value 21, which is 07:45. This no longer
        // overlaps section 2 at 08:30.
        wheels().at(0)->setCurrentIndex(12); // 07:00
        wheels().at(1)->setCurrentIndex(20); // 07:45
        press(QStringLiteral("PickerConfirm"));
        // Lets any toast that would be queued appear before the check that none did.
        QCoreApplication::processEvents();
        QVERIFY(toasts->texts.isEmpty());
        QCOMPARE(page->rows().at(0)->value(), QStringLiteral("07:00 - 07:45"));
        // Once the overlap is gone, section 2 loses its red colour.
        QVERIFY(page->rows().at(1)->valueLabel()->palette().color(QPalette::WindowText) != QColor(Qt::red));
    }
};

QTEST_MAIN(TstCurriculumPickers)
#include "tst_curriculum_pickers.moc"
