// The task date dialog (date or period, time, reminders, repeat rule) and the repeat
// settings sheet.
#include "shown_checks.h"
#include "test_env.h"

#include "db/todo_with_category.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/app/app_style.h"
#include "ui/common/calendar_picker.h"
#include "ui/common/elided_label.h"
#include "ui/common/segmented_toggle.h"
#include "ui/common/wheel_picker.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/dialog_util/date_time_repeat_mode_select.h"
#include "utils/dialog_util/date_time_select_entity.h"
#include "utils/dialog_util/dialog_cell_widget.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/dialog_util/repeat_setting_sheet.h"
#include "utils/dialog_util/todo_notice_select.h"
#include "utils/toast_util.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <memory>

using Entity = DateTimeSelectEntity;
using Body = DateTimeRepeatModeSelectWidget;

namespace {

// Fake "now" for every test. The lambda given to Clock::setNowForTesting reads it on each call, so
// a test that assigns a new value moves the dialog's clock without re-registering. init() puts it
// back to 2024-05-01 09:50.
QDateTime gNow(QDate(2024, 5, 1), QTime(9, 50));

// Sets the process time zone and calls tzset() so the C library rereads it. Local QDate/QTime
// pairs are then turned into instants under that zone.
void setTz(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

// Text of the QLabel named ToastText in the toast currently shown. Returns an empty string when no
// toast is up or it has no such label, so "no toast" and "empty toast" read the same.
QString toastText()
{
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

// Start date of the entity from its first year/month/day triple. Unset or out-of-range fields give
// an invalid QDate, which still compares equal to QDate().
QDate startOf(const Entity &e)
{
    return QDate(e.dateYear, e.dateMonth, e.dateDay);
}
// End date of the entity from the second triple. It is filled in for single dates as well as
// periods.
QDate endOf(const Entity &e)
{
    return QDate(e.dateYear2, e.dateMonth2, e.dateDay2);
}

} // namespace

// UI tests for the date dialog opened through DialogUtil::dateTimeRepeatModeSelect and for the
// repeat settings sheet. Each test gets a fresh environment, window and pinned clock from init(),
// and cleanup() tears them down.
class TstDateTimeDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Overlay host for every route the tests open. It must outlive those routes, which is why
    // cleanup() closes them before resetting it.
    std::unique_ptr<QWidget> window;
    // One entry per confirm or clear callback, in call order. Each entry records whether any route
    // was still open when it ran. Tests compare the whole list, so an extra or missing callback
    // fails.
    QStringList log;

    // The most recently opened route. QList::value returns nullptr for index -1 when no route is
    // open, so callers get null instead of a crash.
    DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    // Looks up a child by type, and optionally by objectName, only inside the top route. This
    // keeps a nested sheet or dial from matching widgets of the dialog underneath. Returns null
    // when no route is open.
    template <class W> W *inTop(const QString &name = QString())
    {
        return top() ? top()->findChild<W *>(name) : nullptr;
    }

    // Opens the dialog on `e`; the callbacks write into `log`.
    Body *open(std::shared_ptr<Entity> e, QFuture<void> *future = nullptr)
    {
        // The confirm callback logs the entity's start in ISO form plus "gone" or "open". This
        // lets tests check that the route was already closed before the callback ran, as
        // undatedConfirmsTodayAndTwoDaysOn expects "dialog gone".
        QFuture<void> f = DialogUtil::dateTimeRepeatModeSelect(
            window.get(), e,
            [this](std::shared_ptr<Entity> got) {
                log << QStringLiteral("confirm %1, dialog %2")
                           .arg(startOf(*got).toString(Qt::ISODate),
                                DialogRoute::openRoutes().isEmpty() ? "gone" : "open");
            },
            [this] { log << QStringLiteral("clear, dialog %1").arg(DialogRoute::openRoutes().isEmpty() ? "gone" : "open"); });
        // The future is optional. Tests that pass one check that it finishes exactly when the
        // dialog closes.
        if (future)
            *future = f;
        return inTop<Body>();
    }
    // Clicks, then processes pending events so slots, rebuilds and route openings triggered by the
    // click have happened before the next check.
    static void click(QAbstractButton *b)
    {
        QVERIFY(b);
        b->click();
        QCoreApplication::processEvents();
    }
    // Named button in the top route, so the same name, for example ClearButton, refers to
    // whichever dialog or dial is on top.
    QAbstractButton *button(const QString &name) { return inTop<QAbstractButton>(name); }
    // The rows of the selection sheet on top.
    QStringList selectionRows()
    {
        QStringList out;
        for (int i = 0;; ++i) {
            auto *row = inTop<QAbstractButton>(QStringLiteral("SelectionRow%1").arg(i));
            if (!row)
                return out;
            out << row->findChild<QLabel *>()->text();
        }
    }
    // Opens the repeat sheet on the shared setting, which the sheet edits in place. closedCalls,
    // when given, counts how often the close callback fires. The lambda copies only the pointer,
    // so the counter is read through it at call time.
    RepeatSettingSheet *openSheet(std::shared_ptr<RepeatSetting> s, int *closedCalls = nullptr)
    {
        DialogUtil::showRepeatSetting(window.get(), s, [closedCalls](std::shared_ptr<RepeatSetting>) {
            if (closedCalls)
                ++*closedCalls;
        });
        return inTop<RepeatSettingSheet>();
    }

private slots:
    // Fixed zone so local dates and times map to the same instants in every run.
    // noticeRowAcrossClockChanges switches away and back.
    void initTestCase() { setTz("Asia/Shanghai"); }
    // Order matters here. The clock is pinned before any dialog reads "now". Wheel animation is
    // set to 0 so dial picks land at once. The window is shown and exposed before OverlayHost
    // places routes over it. log is cleared so callbacks from earlier tests never leak in.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        ThemeWrapper::resetForTesting();
        gNow = QDateTime(QDate(2024, 5, 1), QTime(9, 50));
        Clock::setNowForTesting([] { return gNow; });
        WheelPicker::setAnimationMsForTesting(0);
        window = std::make_unique<QWidget>();
        window->resize(900, 1200);
        OverlayHost::set(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        log.clear();
    }
    // Routes are closed while their host still exists. Only then are the window, clock hook, theme
    // and environment dropped. An empty function passed to setNowForTesting removes the fake
    // clock.
    void cleanup()
    {
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        Clock::setNowForTesting({});
        ThemeWrapper::resetForTesting();
        env.reset();
    }

    // ---- the dialog's buttons

    void undatedConfirmsTodayAndTwoDaysOn()
    {
        // An entity with no date at all. The calendar opens on the pinned today. Confirm writes
        // start 2024-05-01 and a filled-in end two days later, 2024-05-03, and keeps the
        // single-date mode.
        auto e = std::make_shared<Entity>();
        QFuture<void> f;
        Body *body = open(e, &f);
        QVERIFY(body);
        QCOMPARE(body->calendar()->selectedDate(), QDate(2024, 5, 1));
        QCOMPARE(body->calendar()->headerText(), QStringLiteral("2024年5月"));
        click(button(QStringLiteral("ConfirmButton")));
        QCOMPARE(log, QStringList{QStringLiteral("confirm 2024-05-01, dialog gone")});
        QCOMPARE(endOf(*e), QDate(2024, 5, 3));
        QVERIFY(!e->isPeriod);
        QVERIFY(f.isFinished());
    }

    // How the dialog is left. Clear reports through the clear callback after closing. Cancel and
    // Esc close without any callback. A click outside the panel, at (3,3), neither closes it nor
    // finishes the future.
    void buttonsAndOutside_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("closes");
        QTest::newRow("清除") << "ClearButton" << QStringList{QStringLiteral("clear, dialog gone")} << true;
        QTest::newRow("取消") << "CancelButton" << QStringList() << true;
        QTest::newRow("Esc") << "esc" << QStringList() << true;
        QTest::newRow("outside") << "outside" << QStringList() << false;
    }
    // In this test "how" is either a button's objectName or one of the two words "esc" and
    // "outside".
    void buttonsAndOutside()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, expected);
        QFETCH(bool, closes);
        QFuture<void> f;
        Body *body = open(std::make_shared<Entity>(), &f);
        QVERIFY(body);
        if (how == QLatin1String("esc"))
            QTest::keyClick(top(), Qt::Key_Escape);
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
        else
            click(button(how));
        QCOMPARE(log, expected);
        QCOMPARE(DialogRoute::openRoutes().isEmpty(), closes);
        QCOMPARE(f.isFinished(), closes);
    }

    // ---- date or period, all day, times

    void periodSwitch_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::newRow("23:10") << 23 << 10 << QTime(9, 0) << QTime(23, 10) << QTime(23, 59);
        QTest::newRow("22:30") << 22 << 30 << QTime(9, 0) << QTime(22, 30) << QTime(23, 30);
        QTest::newRow("no time at 14:07") << -1 << -1 << QTime(14, 7) << QTime(14, 7) << QTime(15, 7);
    }
    void periodSwitch()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QTime, now);
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        gNow = QDateTime(QDate(2024, 5, 1), now);
        auto e = std::make_shared<Entity>();
        e->timeHour = hour;
        e->timeMinute = minute;
        e->timeHour2 = 8; // replaced
        e->timeMinute2 = 0;
        e->todoNoticeList = QStringLiteral("[0]");
        Body *body = open(e);
        QVERIFY(body);
        // Segment 1 of PeriodToggle is the period, segment 0 the single date. The calendar follows
        // with Range selection mode.
        auto *toggle = inTop<SegmentedToggle>(QStringLiteral("PeriodToggle"));
        click(toggle->segment(1));
        QVERIFY(e->isPeriod);
        QCOMPARE(QTime(e->timeHour, e->timeMinute), start);
        QCOMPARE(QTime(e->timeHour2, e->timeMinute2), end);
        QCOMPARE(e->todoNoticeList, QString());
        QVERIFY(button(QStringLiteral("PeriodTimeRow"))->isVisible());
        QVERIFY(!button(QStringLiteral("TimeRow"))->isVisible());
        QCOMPARE(body->calendar()->selectionMode(), CalendarPicker::SelectionMode::Range);

        // Back to a single date: reminders go again, the times stay.
        e->todoNoticeList = QStringLiteral("[0]");
        click(toggle->segment(0));
        QVERIFY(!e->isPeriod);
        QCOMPARE(e->todoNoticeList, QString());
        QCOMPARE(QTime(e->timeHour2, e->timeMinute2), end);

        // All day, by the row and by the switch: reminders go, times stay.
        e->todoNoticeList = QStringLiteral("[0]");
        // AllDayRow and AllDaySwitch both flip isAllDay. The row turns it on and the switch turns
        // it back off here, and the start time survives both flips.
        auto *allDay = qobject_cast<SubDecoration *>(button(QStringLiteral("AllDayRow")));
        click(allDay);
        QVERIFY(e->isAllDay);
        QVERIFY(allDay->isActive());
        QCOMPARE(e->todoNoticeList, QString());
        QVERIFY(!button(QStringLiteral("TimeRow"))->isVisible());
        e->todoNoticeList = QStringLiteral("[0]");
        click(button(QStringLiteral("AllDaySwitch")));
        QVERIFY(!e->isAllDay);
        QCOMPARE(e->todoNoticeList, QString());
        QCOMPARE(QTime(e->timeHour, e->timeMinute), start);
    }

    // Start 2024-05-10 with no end. Switching to a period and confirming keeps the end filled in
    // from today + 2 (2024-05-03). The stored end thus ends up before the start.
    void filledEndStaysBeforeAPickedRange()
    {
        auto e = std::make_shared<Entity>();
        e->dateYear = 2024;
        e->dateMonth = 5;
        e->dateDay = 10;
        Body *body = open(e);
        click(inTop<SegmentedToggle>(QStringLiteral("PeriodToggle"))->segment(1));
        click(button(QStringLiteral("ConfirmButton")));
        QCOMPARE(startOf(*e), QDate(2024, 5, 10));
        QCOMPARE(endOf(*e), QDate(2024, 5, 3)); // not checked against the start
        Q_UNUSED(body);
    }

    // With an existing range of 6 to 8 May, moving to June and activating 6/20 begins a new range:
    // start and end are both 6/20. After the AllDayRow rebuild the calendar stays on June and the
    // half range is still open (no rangeEnd). Activating the earlier 6/12 makes it the start and
    // 6/20 the end.
    void calendarKeepsMonthAndHalfRange()
    {
        auto e = std::make_shared<Entity>();
        e->isPeriod = true;
        e->dateYear = 2024, e->dateMonth = 5, e->dateDay = 6;
        e->dateYear2 = 2024, e->dateMonth2 = 5, e->dateDay2 = 8;
        Body *body = open(e);
        CalendarPicker *cal = body->calendar();
        QCOMPARE(cal->rangeStart(), QDate(2024, 5, 6));
        QCOMPARE(cal->rangeEnd(), QDate(2024, 5, 8));
        cal->forward();
        cal->activate(QDate(2024, 6, 20)); // first day of a new range
        QCOMPARE(startOf(*e), QDate(2024, 6, 20));
        QCOMPARE(endOf(*e), QDate(2024, 6, 20));
        click(button(QStringLiteral("AllDayRow"))); // a rebuild in between
        QCOMPARE(cal->headerText(), QStringLiteral("2024年6月"));
        QVERIFY(!cal->rangeEnd().isValid());
        cal->activate(QDate(2024, 6, 12));
        QCOMPARE(startOf(*e), QDate(2024, 6, 12));
        QCOMPARE(endOf(*e), QDate(2024, 6, 20));
        // The day cell of the start is the one marked.
        auto *cell = qobject_cast<DialogCellWidget *>(cal->cellWidget(QDate(2024, 6, 12)));
        QVERIFY(cell && cell->isSelected());
    }

    // Clearing the time on a single date drops the time (hour -1), sets the repeat mode to 0 and
    // empties the reminders. The row goes inactive and the summaries show "不重复" and "无时间". The
    // dial closes, leaving only the dialog route.
    void timeDial()
    {
        // A single date: clearing the time also ends the repeat rule.
        auto e = std::make_shared<Entity>();
        e->dateYear = 2024, e->dateMonth = 5, e->dateDay = 1;
        e->timeHour = 9, e->timeMinute = 0;
        e->repeatMode = 2;
        e->endMode = 1;
        e->endCount = 5;
        e->todoNoticeList = QStringLiteral("[0]");
        Body *body = open(e);
        auto *row = qobject_cast<SubDecoration *>(button(QStringLiteral("TimeRow")));
        QVERIFY(row->isActive());
        click(row);
        click(button(QStringLiteral("ClearButton"))); // the dial's
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QCOMPARE(e->timeHour, -1);
        QCOMPARE(e->repeatMode, 0);
        QCOMPARE(e->todoNoticeList, QString());
        QCOMPARE(inTop<QLabel>(QStringLiteral("RepeatValue"))->text(), QStringLiteral("不重复"));
        QCOMPARE(inTop<QLabel>(QStringLiteral("TimeValue"))->text(), QStringLiteral("无时间"));
        QVERIFY(!row->isActive());
        // Picking a time again: the dial opens at now, "确定" takes it.
        click(row);
        click(button(QStringLiteral("OkButton")));
        QCOMPARE(QTime(e->timeHour, e->timeMinute), QTime(9, 50));

        // A period: "清除" in either half's dial turns all day on, the times stay.
        e->isPeriod = true;
        e->timeHour2 = 11, e->timeMinute2 = 0;
        body->rebuild();
        click(button(QStringLiteral("PeriodEnd")));
        click(button(QStringLiteral("ClearButton")));
        QVERIFY(e->isAllDay);
        QCOMPARE(QTime(e->timeHour, e->timeMinute), QTime(9, 50));
        QCOMPARE(QTime(e->timeHour2, e->timeMinute2), QTime(11, 0));
        // While all day the halves open nothing.
        click(button(QStringLiteral("PeriodStart")));
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
    }

    // ---- reminders

    void noticeRow_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDateTime>("at");
        QTest::newRow("at a time") << false << int(TodoNoticeType::time) << QDateTime(QDate(2024, 5, 1), QTime(9, 0));
        QTest::newRow("all day") << true << int(TodoNoticeType::calendar) << QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    }
    void noticeRow()
    {
        QFETCH(bool, allDay);
        QFETCH(int, kind);
        QFETCH(QDateTime, at);
        auto e = std::make_shared<Entity>();
        e->dateYear = 2024, e->dateMonth = 5, e->dateDay = 1;
        e->timeHour = 9, e->timeMinute = 0;
        e->isAllDay = allDay;
        open(e);
        auto *row = button(QStringLiteral("NoticeRow"));
        click(row);
        // First the one-time prompt.
        QVERIFY(!inTop<TodoNoticeSelect>());
        auto *title = inTop<QLabel>(QStringLiteral("DialogTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("缺少重要设置"));
        click(button(QStringLiteral("CancelButton")));
        click(row);
        auto *picker = inTop<TodoNoticeSelect>();
        QVERIFY(picker);
        QCOMPARE(int(picker->type()), kind);
        QCOMPARE(picker->dateTime(), at);
    }

    // The reminder picker gets the task's moment: a time the clocks skip is the first moment
    // after the skip (midnight too), one they repeat its first pass.
    void noticeRowAcrossClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour"); // -1: all day
        QTest::addColumn<int>("minute");
        QTest::addColumn<QDateTime>("at"); // in UTC
        const auto utc = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        QTest::newRow("Santiago, all day on a day without midnight")
            << QByteArray("America/Santiago") << QDate(2028, 9, 3) << -1 << 0 << utc(2028, 9, 3, 4, 0);
        QTest::newRow("Santiago, 00:30") << QByteArray("America/Santiago") << QDate(2028, 9, 3) << 0 << 30
                                         << utc(2028, 9, 3, 4, 0);
        QTest::newRow("Berlin, 02:30 skipped") << QByteArray("Europe/Berlin") << QDate(2028, 3, 26) << 2 << 30
                                               << utc(2028, 3, 26, 1, 0);
        QTest::newRow("Berlin, 02:30 repeated") << QByteArray("Europe/Berlin") << QDate(2028, 10, 29) << 2 << 30
                                                << utc(2028, 10, 29, 0, 30);
    }
    void noticeRowAcrossClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QDateTime, at);
        setTz(zone.constData());
        // Puts Shanghai back even when a QCOMPARE returns early, so later tests keep their zone.
        auto restore = qScopeGuard([] { setTz("Asia/Shanghai"); });
        // The C library's offset guess left at winter time, so a repeated hour is not read as
        // its first pass by chance.
        (void)QDateTime(QDate(2028, 12, 1), QTime(12, 0)).offsetFromUtc();
        auto e = std::make_shared<Entity>();
        e->dateYear = date.year(), e->dateMonth = date.month(), e->dateDay = date.day();
        // An all-day row stores -1 for both hour and minute. Minute only matters when an hour is
        // given.
        e->timeHour = hour, e->timeMinute = hour == -1 ? -1 : minute;
        e->isAllDay = hour == -1;
        open(e);
        auto *row = button(QStringLiteral("NoticeRow"));
        click(row);
        // Cancels the one-time prompt, so the second click on the row reaches the picker.
        click(button(QStringLiteral("CancelButton"))); // the one-time prompt
        click(row);
        auto *picker = inTop<TodoNoticeSelect>();
        QVERIFY(picker);
        QVERIFY(picker->dateTime().isValid());
        QCOMPARE(picker->dateTime().toUTC(), at);
    }

    // Reminder values are milliseconds before the moment: 300000 is five minutes, shown as
    // "提前5分钟". For all-day tasks the same values are shown as times on the day counted from
    // midnight, so 300000 becomes 00:05. Repeat mode 2 with end mode 1 (count 5) and festival mode
    // 2 gives "每周,共5次,跳过法定节假日". Mode 4 with end mode 2 shows the end date.
    void summaries_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("notices");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<int>("repeatMode");
        QTest::addColumn<int>("endMode");
        QTest::addColumn<int>("festival");
        QTest::addColumn<QString>("expected");
        QTest::newRow("weekly five, skip holidays") << "repeat" << "" << false << 2 << 1 << 2
                                                    << QStringLiteral("每周,共5次,跳过法定节假日");
        QTest::newRow("no repeat") << "repeat" << "" << false << 0 << 1 << 2 << QStringLiteral("不重复");
        QTest::newRow("yearly until") << "repeat" << "" << false << 4 << 2 << 0
                                      << QStringLiteral("每年,截止到2025年3月9日");
        QTest::newRow("reminders at a time") << "notice" << "[0,300000]" << false << 0 << 0 << 0
                                             << QStringLiteral("准时,提前5分钟");
        QTest::newRow("reminders all day") << "notice" << "[0,300000]" << true << 0 << 0 << 0
                                           << QStringLiteral("当天 (上午00:00),当天 (上午00:05)");
        QTest::newRow("no reminders") << "notice" << "" << false << 0 << 0 << 0 << QStringLiteral("不提醒");
    }
    // "what" picks which summary label and row are checked. The end count and end date are always
    // filled in, but only the end mode decides which one the summary uses.
    void summaries()
    {
        QFETCH(QString, what);
        QFETCH(QString, notices);
        QFETCH(bool, allDay);
        QFETCH(int, repeatMode);
        QFETCH(int, endMode);
        QFETCH(int, festival);
        QFETCH(QString, expected);
        auto e = std::make_shared<Entity>();
        e->dateYear = 2024, e->dateMonth = 5, e->dateDay = 1;
        e->timeHour = 9, e->timeMinute = 0;
        e->isAllDay = allDay;
        e->todoNoticeList = notices;
        e->repeatMode = repeatMode;
        e->endMode = endMode;
        e->endCount = 5;
        e->endDateYear = 2025, e->endDateMonth = 3, e->endDateDay = 9;
        e->festivalMode = festival;
        open(e);
        const QString name = what == QLatin1String("repeat") ? QStringLiteral("RepeatValue") : QStringLiteral("NoticeValue");
        QCOMPARE(inTop<QLabel>(name)->text(), expected);
        const QString rowName = what == QLatin1String("repeat") ? QStringLiteral("RepeatRow") : QStringLiteral("NoticeRow");
        // A row shows as active exactly when it has content: a repeat mode above 0, or a non-empty
        // reminder list.
        QCOMPARE(qobject_cast<SubDecoration *>(button(rowName))->isActive(),
                 what == QLatin1String("repeat") ? repeatMode > 0 : !notices.isEmpty());
    }

    // A summary too long for its row is cut with an ellipsis; the summaries draw in their
    // colours (the empty ones at half opacity), not in their row's button text colour.
    void longSummariesEndInAnEllipsis()
    {
        auto e = std::make_shared<Entity>();
        e->dateYear = 2024, e->dateMonth = 5, e->dateDay = 1;
        e->timeHour = 9, e->timeMinute = 0;
        e->todoNoticeList = QStringLiteral("[0,300000,600000,900000,1800000,3600000,7200000]");
        e->repeatMode = 2;
        e->endMode = 2;
        e->endDateYear = 2025, e->endDateMonth = 3, e->endDateDay = 9;
        e->festivalMode = 2;
        e->workMode = 2;
        open(e);
        for (const QString &name : {QStringLiteral("RepeatValue"), QStringLiteral("NoticeValue")}) {
            auto *label = qobject_cast<ElidedLabel *>(inTop<QLabel>(name));
            QVERIFY2(label, qPrintable(name));
            QVERIFY(label->width() < label->sizeHint().width());
            const QString shownText = label->shownText();
            QVERIFY2(shownText.endsWith(QChar(0x2026)), qPrintable(shownText));
            QVERIFY(label->text().startsWith(shownText.chopped(1)));
        }
        QVERIFY(shown::labelsNotInTheirColour(top()).isEmpty());

        // Short ones show whole; "不提醒" at half the body text colour.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        // A fresh entity with no reminders, on a new dialog, after all routes were closed.
        auto bare = std::make_shared<Entity>();
        open(bare);
        auto *notice = qobject_cast<ElidedLabel *>(inTop<QLabel>(QStringLiteral("NoticeValue")));
        QVERIFY(notice);
        QCOMPARE(notice->shownText(), QStringLiteral("不提醒"));
        // Half-opacity ink for an empty summary. It starts from the theme's body text colour and
        // falls back to the general text colour when the theme leaves body text unset.
        QColor half = AppStyle::theme().bodyTextColor.isValid() ? AppStyle::theme().bodyTextColor
                                                                : AppStyle::theme().textColor;
        half.setAlphaF(0.5f);
        const QString ink = shown::notDrawnIn(notice, half);
        QVERIFY2(ink.isEmpty(), qPrintable(ink));
    }

    // The reminder picker's result is written as a JSON-like list with no spaces. Ticking the
    // on-time (0) and five-minute (300000) entries and confirming stores "[0,300000]" and updates
    // the summary.
    void noticesAreWrittenCompact()
    {
        auto e = std::make_shared<Entity>();
        e->dateYear = 2024, e->dateMonth = 5, e->dateDay = 1;
        e->timeHour = 9, e->timeMinute = 0;
        open(e);
        // Calling the check directly shows the one-time prompt. Cancelling it means the NoticeRow
        // click opens the picker at once.
        CheckUtil::checkShouldShowNotifySetting(window.get()); // the prompt, once
        click(button(QStringLiteral("CancelButton")));
        click(button(QStringLiteral("NoticeRow")));
        auto *picker = inTop<TodoNoticeSelect>();
        QVERIFY(picker);
        // Entries are found by value, not position, so the test holds whatever order the picker
        // lists them in.
        const QList<TodoNotice> &main = picker->noticeDates();
        int onTime = -1, five = -1;
        for (int i = 0; i < main.size(); ++i) {
            if (main[i].value == 0)
                onTime = i;
            if (main[i].value == 300000)
                five = i;
        }
        QVERIFY(onTime >= 0 && five >= 0);
        picker->toggleMain(onTime);
        picker->toggleMain(five);
        picker->confirm();
        QCoreApplication::processEvents();
        QCOMPARE(e->todoNoticeList, QStringLiteral("[0,300000]"));
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeValue"))->text(), QStringLiteral("准时,提前5分钟"));
    }

    // ---- the repeat move

    void repeatMove_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end"); // null: a single date's filled-in end
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("lunar");
        QTest::addColumn<int>("yearMonth");
        QTest::addColumn<int>("yearDay");
        QTest::addColumn<int>("endMode");
        QTest::addColumn<QDate>("endDate");
        QTest::addColumn<QDate>("newStart");
        QTest::addColumn<QDate>("newEnd");
        const QDate mon(2025, 3, 3), wed(2025, 3, 5);
        QTest::newRow("weekly Friday") << mon << wed << 2 << "[5]" << 0 << 0 << 0 << 0 << QDate()
                                       << QDate(2025, 3, 7) << QDate(2025, 3, 9);
        QTest::newRow("weekly, empty text") << mon << wed << 2 << "" << 0 << 0 << 0 << 0 << QDate() << mon << wed;
        QTest::newRow("weekly, empty list") << mon << wed << 2 << "[]" << 0 << 0 << 0 << 0 << QDate() << mon << wed;
        QTest::newRow("daily stays") << mon << wed << 1 << "" << 0 << 0 << 0 << 0 << QDate() << mon << wed;
        QTest::newRow("ended before the start") << mon << wed << 2 << "[5]" << 0 << 0 << 0 << 2 << QDate(2025, 3, 1)
                                                << mon << wed;
        QTest::newRow("weekly Monday from a Monday") << mon << wed << 2 << "[1]" << 0 << 0 << 0 << 0 << QDate()
                                                     << mon << wed;
        // "[32]" is the last day of the month. From 2024-02-10 that is 2/29 in a leap year, and
        // the end moves the same 19 days to 3/2. In 2023 it is 2/28.
        QTest::newRow("monthly last, leap") << QDate(2024, 2, 10) << QDate(2024, 2, 12) << 3 << "[32]" << 0 << 0 << 0
                                            << 0 << QDate() << QDate(2024, 2, 29) << QDate(2024, 3, 2);
        QTest::newRow("monthly last") << QDate(2023, 2, 10) << QDate(2023, 2, 10) << 3 << "[32]" << 0 << 0 << 0 << 0
                                      << QDate() << QDate(2023, 2, 28) << QDate(2023, 2, 28);
        // A yearly 2/29 rule from 2024-03-01 skips the years without that day and lands on
        // 2028-02-29. The lunar row moves to 2025-01-29, the lunar new year.
        QTest::newRow("yearly 2/29") << QDate(2024, 3, 1) << QDate(2024, 3, 1) << 4 << "" << 0 << 2 << 29 << 0
                                     << QDate() << QDate(2028, 2, 29) << QDate(2028, 2, 29);
        QTest::newRow("yearly lunar 1/1") << QDate(2024, 3, 1) << QDate(2024, 3, 1) << 4 << "" << 1 << 1 << 1 << 0
                                          << QDate() << QDate(2025, 1, 29) << QDate(2025, 1, 29);
    }
    // Runs on a plain Entity with no dialog, calling the static applyRepeatSetting. The result
    // must keep the rule's mode and copy its period.
    void repeatMove()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, mode);
        QFETCH(QString, list);
        QFETCH(int, lunar);
        QFETCH(int, yearMonth);
        QFETCH(int, yearDay);
        QFETCH(int, endMode);
        QFETCH(QDate, endDate);
        QFETCH(QDate, newStart);
        QFETCH(QDate, newEnd);
        Entity e;
        e.dateYear = start.year(), e.dateMonth = start.month(), e.dateDay = start.day();
        e.dateYear2 = end.year(), e.dateMonth2 = end.month(), e.dateDay2 = end.day();
        RepeatSetting s;
        s.repeatMode = mode;
        // The same list text feeds the weekday list for weekly rules or the month-day list for
        // monthly ones. The other list is left empty.
        s.selectedWeeks = mode == 2 ? list : QString();
        s.selectedMonths = mode == 3 ? list : QString();
        s.lunarMode = lunar;
        // The lunar rows also fill the solar pair with 2/10. A move to 2025-01-29 therefore shows
        // that the lunar pair, not the solar one, decided the date.
        if (lunar) {
            s.selectedYearsMonthLunar = yearMonth, s.selectedYearsDayLunar = yearDay;
            s.selectedYearsMonth = 2, s.selectedYearsDay = 10;
        } else {
            s.selectedYearsMonth = yearMonth, s.selectedYearsDay = yearDay;
        }
        s.endMode = endMode;
        if (endDate.isValid())
            s.endDateYear = endDate.year(), s.endDateMonth = endDate.month(), s.endDateDay = endDate.day();
        s.repeatPeriod = 3; // plays no part in the move
        Body::applyRepeatSetting(e, s);
        QCOMPARE(startOf(e), newStart);
        QCOMPARE(endOf(e), newEnd);
        QCOMPARE(e.repeatMode, mode);
        QCOMPARE(e.repeatPeriod, 3);
    }

    // The repeat sheet opened from the dialog edits the entity in place. Picking weekly and
    // Friday, then clicking outside, closes only the sheet. The period moves from 3/3 to 3/5 over
    // to 3/7 to 3/9. Reminders and time stay, and the calendar marks and the summary follow.
    void repeatRowOpensTheSheetAndMoves()
    {
        auto e = std::make_shared<Entity>();
        e->isPeriod = true;
        e->dateYear = 2025, e->dateMonth = 3, e->dateDay = 3;
        e->dateYear2 = 2025, e->dateMonth2 = 3, e->dateDay2 = 5;
        e->timeHour = 9, e->timeMinute = 0;
        e->todoNoticeList = QStringLiteral("[0]");
        Body *body = open(e);
        click(button(QStringLiteral("RepeatRow")));
        auto *sheet = inTop<RepeatSettingSheet>();
        QVERIFY(sheet);
        // Radio index equals the repeat mode number: 0 is "不重复" and 2 is weekly.
        auto *weekly = sheet->findChildren<RadioChildRepeatMode *>().at(2);
        click(weekly->button());
        click(sheet->findChild<WeekSelect *>()->circle(5));
        QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3)); // closed by a click outside
        QCOMPARE(DialogRoute::openRoutes().size(), 1);
        QCOMPARE(startOf(*e), QDate(2025, 3, 7));
        QCOMPARE(endOf(*e), QDate(2025, 3, 9));
        QCOMPARE(e->selectedWeeks, QStringLiteral("[5]"));
        QCOMPARE(e->todoNoticeList, QStringLiteral("[0]")); // untouched by the sheet
        QCOMPARE(QTime(e->timeHour, e->timeMinute), QTime(9, 0));
        // The marks follow the entity.
        QCOMPARE(body->calendar()->rangeStart(), QDate(2025, 3, 7));
        QCOMPARE(body->calendar()->rangeEnd(), QDate(2025, 3, 9));
        QCOMPARE(inTop<QLabel>(QStringLiteral("RepeatValue"))->text(), QStringLiteral("每周,无限循环"));
    }

    // ---- the repeat settings sheet

    void sheetShowsPartsByKind_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pane"); // "" none
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("weekendTitle");
        QTest::addColumn<bool>("jumpWeekends");
        QTest::addColumn<QString>("unit"); // "" hidden
        QTest::newRow("0") << 0 << "" << false << false << false << "";
        QTest::newRow("1") << 1 << "DailyHint" << true << true << true << "天";
        QTest::newRow("2") << 2 << "WeekSelect" << true << false << false << "周";
        QTest::newRow("3") << 3 << "MonthSelect" << true << false << false << "月";
        QTest::newRow("4") << 4 << "YearSelect" << true << false << false << "年";
        QTest::newRow("5") << 5 << "EbbinghausHint" << true << false << true << "";
    }
    // Every case starts from a new setting on "不重复" and switches through the radio, so shown and
    // hidden parts come from the switch, not from opening on a kind. The route's minimum height is
    // half the window height.
    void sheetShowsPartsByKind()
    {
        QFETCH(int, mode);
        QFETCH(QString, pane);
        QFETCH(bool, details);
        QFETCH(bool, weekendTitle);
        QFETCH(bool, jumpWeekends);
        QFETCH(QString, unit);
        auto s = std::make_shared<RepeatSetting>();
        RepeatSettingSheet *sheet = openSheet(s);
        QVERIFY(sheet);
        // Chosen through its radio button, from "不重复".
        click(sheet->findChildren<RadioChildRepeatMode *>().at(mode)->button());
        QCOMPARE(s->repeatMode, mode);
        for (const QString &name : {QStringLiteral("DailyHint"), QStringLiteral("WeekSelect"),
                                    QStringLiteral("MonthSelect"), QStringLiteral("YearSelect"),
                                    QStringLiteral("EbbinghausHint")})
            QCOMPARE(sheet->findChild<QWidget *>(name)->isVisible(), name == pane);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("RepeatDetails"))->isVisible(), details);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("WeekendTitle"))->isVisible(), weekendTitle);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("JumpWeekends"))->isVisible(), jumpWeekends);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("RepeatPeriod"))->isVisible(), !unit.isEmpty());
        if (!unit.isEmpty())
            QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("PeriodUnit"))->text(), unit);
        QCOMPARE(top()->options().minHeight, window->height() / 2);
    }

    // Opened on "不重复" and switched to "每周", the sheet shows all seven weekdays and every
    // kind's label whole inside the window, in the smallest window and a large one, at the
    // standard and the largest text size.
    void sheetFitsWhatTheKindShows_data()
    {
        // 400x470 is the smallest window this test uses. 1.4 is the largest text scale tested
        // here, and 1.1 the standard one.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("textScale");
        QTest::newRow("smallest window") << QSize(400, 470) << 1.1;
        QTest::newRow("smallest window, largest text") << QSize(400, 470) << 1.4;
        QTest::newRow("1440 x 900") << QSize(1440, 870) << 1.1;
    }
    void sheetFitsWhatTheKindShows()
    {
        QFETCH(QSize, size);
        QFETCH(double, textScale);
        // The text scale is global in AppStyle. The guard restores the previous value however the
        // test ends, so later tests are not laid out at another scale.
        const double before = AppStyle::textScale();
        AppStyle::set(AppStyle::theme(), AppStyle::fontFamily(), textScale);
        const auto restore = qScopeGuard([before] { AppStyle::set(AppStyle::theme(), AppStyle::fontFamily(), before); });
        window->resize(size);
        QCoreApplication::processEvents();
        auto s = std::make_shared<RepeatSetting>();
        RepeatSettingSheet *sheet = openSheet(s);
        QVERIFY(sheet);
        click(sheet->findChildren<RadioChildRepeatMode *>().at(2)->button());
        // Processed twice so layout changes posted while handling the first batch (showing the
        // week pane, resizing the panel) are applied before geometry is read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QRect panel = top()->panel()->geometry();
        QVERIFY(QRect(QPoint(0, 0), size).contains(panel));
        // Whole: not cut by the panel or by the sheet's own edges (nothing scrolls sideways).
        const auto whole = [](QWidget *w) {
            const QRect r = w->visibleRegion().boundingRect();
            return r.left() == 0 && r.right() == w->rect().right();
        };
        auto *week = sheet->findChild<WeekSelect *>();
        // Checked with 7 first, matching the weekday order these circles use. Each circle must
        // also be at least 24 px wide, not just visible.
        for (int number : {7, 1, 2, 3, 4, 5, 6}) {
            QAbstractButton *circle = week->circle(number);
            QVERIFY2(circle->isVisible() && whole(circle), qPrintable(QString::number(number)));
            QVERIFY(circle->width() >= 24);
        }
        for (RadioChild *kind : sheet->findChildren<RadioChildRepeatMode *>())
            QVERIFY2(whole(kind) && kind->width() >= kind->sizeHint().width(), qPrintable(kind->title()));
    }

    // Weekday picks are stored in click order, so 3 then 1 gives "[3,1]". Removing both leaves
    // "[]", not an empty string. The week selection survives a switch to monthly and back. Closing
    // on monthly still keeps it in selectedWeeks and fires the close callback once.
    void sheetCirclesAndPanesKeepTheirState()
    {
        auto s = std::make_shared<RepeatSetting>();
        s->repeatMode = 2;
        int closed = 0;
        RepeatSettingSheet *sheet = openSheet(s, &closed);
        auto *week = sheet->findChild<WeekSelect *>();
        click(week->circle(3));
        click(week->circle(1));
        QCOMPARE(s->selectedWeeks, QStringLiteral("[3,1]"));
        click(week->circle(3));
        click(week->circle(1));
        QCOMPARE(s->selectedWeeks, QStringLiteral("[]"));
        click(week->circle(1));
        auto radios = sheet->findChildren<RadioChildRepeatMode *>();
        click(radios.at(3)->button()); // monthly
        QVERIFY(!week->isVisible());
        click(radios.at(2)->button()); // weekly again
        QVERIFY(week->circle(1)->isChecked());
        click(radios.at(3)->button());
        QTest::keyClick(top(), Qt::Key_Escape); // closed on the monthly kind
        QCOMPARE(closed, 1);
        QCOMPARE(s->repeatMode, 3);
        QCOMPARE(s->selectedWeeks, QStringLiteral("[1]"));
    }

    // Month circle 32 is "Last". Each time it is selected, a toast explains it. Deselecting is
    // silent and leaves "[]".
    void sheetLastToast()
    {
        auto s = std::make_shared<RepeatSetting>();
        s->repeatMode = 3;
        RepeatSettingSheet *sheet = openSheet(s);
        auto *month = sheet->findChild<MonthSelect *>();
        QSignalSpy spy(month, &NumberCircles::changed);
        click(month->circle(32));
        QCOMPARE(toastText(), QStringLiteral("“Last”代表每月的最后一天"));
        QCOMPARE(s->selectedMonths, QStringLiteral("[32]"));
        // The first toast is closed and deleted, so an empty toastText after the next click means
        // no new toast appeared.
        ToastUtil::current()->close();
        delete ToastUtil::current();
        click(month->circle(32)); // deselected silently
        QCOMPARE(toastText(), QString());
        QCOMPARE(s->selectedMonths, QStringLiteral("[]"));
        click(month->circle(32));
        QCOMPARE(toastText(), QStringLiteral("“Last”代表每月的最后一天"));
    }

    // The end-count list offers 2 to 99 times, 98 rows. Row 0 sets 2 and the chip shows it. The
    // period list has 99 rows starting at 1. Choosing end mode 2 shows "未选择" until a date is
    // picked in a navigable month view opened at today, after which the chip shows the ISO date.
    void sheetLists()
    {
        auto s = std::make_shared<RepeatSetting>();
        s->repeatMode = 2;
        s->endMode = 1;
        s->endCount = 7;
        RepeatSettingSheet *sheet = openSheet(s);
        click(sheet->findChild<QPushButton *>(QStringLiteral("EndCountChip")));
        QStringList rows = selectionRows();
        QCOMPARE(rows.size(), 98);
        QCOMPARE(rows.first(), QStringLiteral("重复2次"));
        QCOMPARE(rows.last(), QStringLiteral("重复99次"));
        click(button(QStringLiteral("SelectionRow0")));
        QCOMPARE(s->endCount, 2);
        QCOMPARE(sheet->findChild<QPushButton *>(QStringLiteral("EndCountChip"))->text(), QStringLiteral("2"));

        click(sheet->findChild<QPushButton *>(QStringLiteral("PeriodChip")));
        rows = selectionRows();
        QCOMPARE(rows.size(), 99);
        QCOMPARE(rows.first(), QStringLiteral("每1周"));
        click(button(QStringLiteral("SelectionRow0")));
        QCOMPARE(s->repeatPeriod, 1);

        // The end date: "未选择" until one is picked in the month view.
        auto *toggle = sheet->findChild<SegmentedToggle *>(QStringLiteral("EndModeToggle"));
        click(toggle->segment(2));
        QCOMPARE(s->endMode, 2);
        auto *dateChip = sheet->findChild<QPushButton *>(QStringLiteral("EndDateChip"));
        QCOMPARE(dateChip->text(), QStringLiteral("未选择"));
        click(dateChip);
        auto *cal = inTop<CalendarPicker>();
        QVERIFY(cal && cal->allowNavigation());
        QCOMPARE(cal->selectedDate(), QDate(2024, 5, 1));
        cal->activate(QDate(2024, 5, 20));
        QCOMPARE(dateChip->text(), QStringLiteral("2024-05-20"));
        QCOMPARE(s->endDateDay, 20);
    }

    // A yearly date is picked in a calendar that cannot navigate. A solar pick fills only the
    // solar pair, and the lunar pair keeps 1/1. Switching the toggle to lunar shows the lunar pair
    // but keeps both pairs stored.
    void sheetYearlyDate()
    {
        auto s = std::make_shared<RepeatSetting>();
        s->repeatMode = 4;
        RepeatSettingSheet *sheet = openSheet(s);
        auto *year = sheet->findChild<YearSelect *>();
        QCOMPARE(year->labelText(), QStringLiteral("未选择"));
        click(year->label());
        auto *cal = inTop<CalendarPicker>();
        QVERIFY(cal && !cal->allowNavigation());
        cal->setDisplayDate(QDate(2024, 2, 10));
        cal->activate(QDate(2024, 2, 10));
        QCOMPARE(s->selectedYearsMonth, 2);
        QCOMPARE(s->selectedYearsDay, 10);
        QCOMPARE(s->selectedYearsMonthLunar, 1);
        QCOMPARE(s->selectedYearsDayLunar, 1);
        QCOMPARE(year->labelText(), QStringLiteral("2月10日"));
        click(year->toggle()->segment(1));
        QCOMPARE(s->lunarMode, 1);
        QCOMPARE(year->labelText(), QStringLiteral("正月初一"));
        QCOMPARE(s->selectedYearsMonth, 2); // both pairs kept

        // A stored 2/29 opens at 3/1 in a year without it.
        gNow = QDateTime(QDate(2025, 6, 1), QTime(9, 0));
        s->selectedYearsMonth = 2, s->selectedYearsDay = 29;
        sheet->rebuild();
        click(year->label());
        QCOMPARE(inTop<CalendarPicker>()->selectedDate(), QDate(2025, 3, 1));
    }

    // A click outside closes the sheet and keeps every change made in it. Clicking the already
    // chosen daily radio again leaves it chosen. The festival and work groups are told apart by
    // objectName, and index is the stored mode.
    void sheetKeepsChangesOnClickOutside()
    {
        auto s = std::make_shared<RepeatSetting>();
        int closed = 0;
        RepeatSettingSheet *sheet = openSheet(s, &closed);
        click(sheet->findChildren<RadioChildRepeatMode *>().at(1)->button());
        click(sheet->findChildren<RadioChildFestivalMode *>(QStringLiteral("FestivalMode")).at(2)->button());
        click(sheet->findChildren<RadioChildFestivalMode *>(QStringLiteral("WorkMode")).at(1)->button());
        click(sheet->findChild<QCheckBox *>(QStringLiteral("JumpWeekends")));
        // A chosen radio stays chosen when clicked again.
        click(sheet->findChildren<RadioChildRepeatMode *>().at(1)->button());
        QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(closed, 1);
        QCOMPARE(s->repeatMode, 1);
        QCOMPARE(s->festivalMode, 2);
        QCOMPARE(s->workMode, 1);
        QVERIFY(s->isJumpWeekends);
    }
};

// Creates the application and runs every private slot as a test, with init and cleanup around
// each. The moc include supplies the Q_OBJECT code for a class defined in this .cpp.
QTEST_MAIN(TstDateTimeDialog)
#include "tst_date_time_dialog.moc"
