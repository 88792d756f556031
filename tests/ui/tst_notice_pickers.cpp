// The reminder picker, its recently used values and the two custom reminder pickers.
#include "test_env.h"

#include "db/todo_with_category.h"
#include "ui/app/overlay_host.h"
#include "ui/common/wheel_picker.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/dialog_util/notice_pickers.h"
#include "utils/dialog_util/todo_notice_select.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <ctime>
#include <memory>
#include <optional>

namespace {

// Fixed "now" that init() installs in Clock for every test: 2024-05-01 09:50 in Asia/Shanghai.
// Expiry checks compare against it, so a reminder before 09:50 that day counts as past.
const QDateTime kNow(QDate(2024, 5, 1), QTime(9, 50));

// Returns the text of the toast shown now, read from its child label named "ToastText". Returns an
// empty string when no toast is up or the label is missing, so a comparison fails instead of
// crashing.
QString toastText()
{
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

// Setting TZ alone is not enough: tzset() makes the C library read the variable again, so later
// local-time conversions use the new zone.
void setTz(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

} // namespace

// Each test gets a fresh TestEnv and host window from init(). Dialogs open as DialogRoute overlays
// on that window, and the helpers below always look inside the topmost route.
class TstNoticePickers : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Host window that every dialog opens on. It is also the OverlayHost, so routes are laid out
    // inside its rect.
    std::unique_ptr<QWidget> window;
    // Last list handed to the picker's done callback. It stays empty until the callback runs,
    // which tells "never confirmed" apart from "confirmed with no values".
    std::optional<QList<qint64>> done;
    // Number of times the done callback ran. Tests use it to check that one confirm calls back
    // exactly once and that any other close calls back zero times.
    int doneCalls = 0;

    // The topmost open route, or null when none is open: value() with index -1 on an empty list
    // returns a default pointer instead of asserting.
    DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    // Looks up a named child only inside the topmost route. A widget of the same name in a route
    // underneath, such as an earlier picker's ConfirmButton, is never found.
    template <class W> W *inTop(const QString &name) { return top() ? top()->findChild<W *>(name) : nullptr; }

    TodoNoticeSelect *openSelect(TodoNoticeType type, const QList<qint64> &values,
                                 const QDateTime &at = QDateTime(QDate(2024, 5, 2), QTime(10, 0)))
    {
        DialogUtil::showNoticeSelectDialog(window.get(), at, type, values, [this](const QList<qint64> &v) {
            done = v;
            ++doneCalls;
        });
        return inTop<TodoNoticeSelect>(QStringLiteral("TodoNoticeSelect"));
    }
    // The shown rows: label and chosen mark, "无" first.
    static QStringList rows(TodoNoticeSelect *s)
    {
        // Visible rows in layout order. Hidden rows and rows whose "deleting" property is set are
        // skipped. Each entry is "[x]" or "[ ]" from the "chosen" property, followed by the row
        // text.
        QStringList out;
        for (auto *r : s->findChildren<QAbstractButton *>(QStringLiteral("NoticeRow")))
            if (!r->isHidden() && !r->property("deleting").toBool())
                out << (r->property("chosen").toBool() ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + r->text();
        return out;
    }
    static QAbstractButton *row(TodoNoticeSelect *s, const QString &text)
    {
        // First visible row whose text matches exactly; null if there is none. Unlike rows(), this
        // does not skip rows marked "deleting".
        for (auto *r : s->findChildren<QAbstractButton *>(QStringLiteral("NoticeRow")))
            if (!r->isHidden() && r->text() == text)
                return r;
        return nullptr;
    }
    // Raw stored recent list for that reminder kind. It is "" when nothing was ever written, so
    // tests can tell "never saved" apart from an empty JSON array.
    static QString stored(TodoNoticeType type) { return SpUtil::getData(TodoNoticeSelect::recentKey(type), ""); }

private slots:
    // Every test runs in Asia/Shanghai unless it switches zone itself; cleanup() switches back.
    void initTestCase() { setTz("Asia/Shanghai"); }
    void init()
    {
        // A new TestEnv per test, so saved SpUtil data from one test does not leak into the next.
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // From here on Clock reports kNow, which makes the expiry results below repeatable.
        Clock::setNowForTesting([] { return kNow; });
        // Wheel animations are set to zero milliseconds for testing.
        WheelPicker::setAnimationMsForTesting(0);
        window = std::make_unique<QWidget>();
        window->resize(900, 1200);
        // Overlays are parented to this window, so it must exist and be registered before any
        // dialog opens.
        OverlayHost::set(window.get());
        window->show();
        // Geometry and visibleRegion() checks only mean something once the window is really
        // exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        done.reset();
        doneCalls = 0;
    }
    void cleanup()
    {
        // Routes are closed while the host window still exists; only then is the window destroyed.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        // The clock, the notification-page factory and the time zone are global and outlive the
        // test, so they are reset here. Some tests change the zone.
        Clock::setNowForTesting({});
        CheckUtil::setNotificationPageFactory({});
        env.reset();
        setTz("Asia/Shanghai");
    }

    // ---- the picker

    void mainListHoldsPresetsAndCurrentValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<QStringList>("expected");
        // With no values, "无" is the only chosen row. The time presets are 0, 5 min, 30 min, 1 h
        // and 1 day.
        QTest::newRow("time, none") << int(TodoNoticeType::time) << QList<qint64>{}
                                    << QStringList{"[x]无", "[ ]准时", "[ ]提前5分钟", "[ ]提前30分钟", "[ ]提前1小时",
                                                   "[ ]提前1天"};
        // 600000 ms = 10 minutes. It is not a preset, so it gets its own chosen row, sorted
        // between the 5- and 30-minute presets.
        QTest::newRow("time, 600000") << int(TodoNoticeType::time) << QList<qint64>{600000}
                                      << QStringList{"[ ]无", "[ ]准时", "[ ]提前5分钟", "[x]提前10分钟",
                                                     "[ ]提前30分钟", "[ ]提前1小时", "[ ]提前1天"};
        // 300000 is the 5-minute preset. Passing it twice still shows one chosen preset row, with
        // no extra row for the copy.
        QTest::newRow("time, a preset twice") << int(TodoNoticeType::time) << QList<qint64>{300000, 300000}
                                              << QStringList{"[ ]无", "[ ]准时", "[x]提前5分钟", "[ ]提前30分钟",
                                                             "[ ]提前1小时", "[ ]提前1天"};
        // 118800000 = 86400000 + 32400000: one day before, at 09:00. So a calendar value is whole
        // days plus the clock time of day, which the label shows in the 上午/下午 form.
        QTest::newRow("calendar") << int(TodoNoticeType::calendar) << QList<qint64>{118800000}
                                  << QStringList{"[ ]无", "[ ]当天 (上午09:00)", "[x]提前1天 (上午09:00)",
                                                 "[ ]提前2天 (上午09:00)", "[ ]提前3天 (上午09:00)",
                                                 "[ ]提前1周 (上午09:00)"};
    }
    void mainListHoldsPresetsAndCurrentValues()
    {
        QFETCH(int, type);
        QFETCH(QList<qint64>, values);
        QFETCH(QStringList, expected);
        auto *s = openSelect(TodoNoticeType(type), values);
        QVERIFY(s);
        QCOMPARE(rows(s), expected);
        // With nothing stored, no "recently used" section is built.
        QVERIFY(!s->findChild<QLabel *>(QStringLiteral("RecentHeader")));
        // The panel width stays within 420 even though the window is 900 wide.
        QVERIFY(top()->panel()->width() <= 420);
    }

    // In the smallest window a long list of reminders scrolls: every row keeps its 44, the
    // wheel brings the last one into view, a real click on it toggles it, and the buttons
    // stay in the window.
    void longListScrollsInASmallWindow()
    {
        // 400×470 is the smallest window here, so the 18 rows cannot all fit.
        window->resize(400, 470);
        QCoreApplication::processEvents();
        QList<qint64> values;
        // 8 to 19 minutes: none of these is a preset, so each adds a row of its own.
        for (int minutes = 1; minutes <= 12; ++minutes)
            values << minutes * 60000 + 7 * 60000;
        auto *s = openSelect(TodoNoticeType::time, values);
        QVERIFY(s);
        QCoreApplication::processEvents();
        // The panel and its confirm button must lie fully inside the small window; only the list
        // scrolls.
        QVERIFY(window->rect().contains(top()->panel()->geometry()));
        QAbstractButton *ok = inTop<QAbstractButton>(QStringLiteral("ConfirmButton"));
        QVERIFY(ok->visibleRegion() == QRegion(ok->rect()));
        QList<QAbstractButton *> shown;
        // Each visible row is exactly 44 high and starts below the previous one, so rows neither
        // shrink nor overlap to fit.
        for (auto *r : s->findChildren<QAbstractButton *>(QStringLiteral("NoticeRow")))
            if (!r->isHidden()) {
                QCOMPARE(r->height(), 44);
                if (!shown.isEmpty())
                    QVERIFY(r->y() > shown.last()->geometry().bottom());
                shown << r;
            }
        // "无" + 5 presets + 12 custom values = 18 rows.
        QCOMPARE(shown.size(), 1 + 5 + 12);
        // "提前1天" is the largest value, so it sorts to the bottom and starts out of view.
        QAbstractButton *last = row(s, QStringLiteral("提前1天"));
        QVERIFY(last);
        QVERIFY(last->visibleRegion() != QRegion(last->rect()));
        // Row parent, then its parent, is taken as the scroll viewport. Wheel events are sent
        // there.
        QWidget *viewport = last->parentWidget()->parentWidget();
        // Each −120 wheel step scrolls down, until the row is fully visible. The loop is capped at
        // 100 steps so a list that never scrolls fails instead of hanging.
        for (int i = 0; i < 100 && last->visibleRegion() != QRegion(last->rect()); ++i) {
            const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent e(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &e);
            QCoreApplication::processEvents();
        }
        QVERIFY(last->visibleRegion() == QRegion(last->rect()));
        // The click goes through the window handle at the row's mapped centre, so it reaches the
        // row only if nothing covers it after scrolling.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, last->mapTo(window.get(), last->rect().center()));
        QCoreApplication::processEvents();
        QVERIFY(rows(s).contains(QStringLiteral("[x]提前1天")));
    }

    // Each row gives the stored JSON text, the picker's current values, and the recent values
    // readRecent should return.
    void recentRows_data()
    {
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QList<qint64>>("values");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("nothing") << QString() << QList<qint64>{} << QList<qint64>{};
        // Repeats collapse to one. The two kept values come back in ascending order, not in stored
        // order.
        QTest::newRow("repeats skipped") << "[600000,600000,120000]" << QList<qint64>{}
                                         << QList<qint64>{120000, 600000};
        QTest::newRow("current left out") << "[600000,600000,120000]" << QList<qint64>{600000}
                                          << QList<qint64>{120000};
        // Only the first two stored entries (the newest) are kept, here 7 and 5, returned
        // ascending as {5, 7}.
        QTest::newRow("two newest") << "[7,5,3,1]" << QList<qint64>{} << QList<qint64>{5, 7};
        // Stored text that is not a JSON array, or not JSON at all, gives no recent rows and no
        // error.
        QTest::newRow("no array") << "{\"a\":1}" << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("no json") << "600000" << QList<qint64>{} << QList<qint64>{};
        // Strings, fractions and null are skipped; only integer entries count.
        QTest::newRow("non-integers skipped") << "[\"x\",1.5,null,240000]" << QList<qint64>{}
                                              << QList<qint64>{240000};
    }
    void recentRows()
    {
        QFETCH(QString, storedText);
        QFETCH(QList<qint64>, values);
        QFETCH(QList<qint64>, expected);
        // A null storedText means nothing is written, so the key stays unset.
        if (!storedText.isNull())
            SpUtil::saveData(SpKeys::noticeRecentlyUsedTime, storedText);
        QCOMPARE(TodoNoticeSelect::readRecent(TodoNoticeType::time, values), expected);
        auto *s = openSelect(TodoNoticeType::time, values);
        // The "recently used" header exists exactly when there are recent values to show.
        QCOMPARE(bool(s->findChild<QLabel *>(QStringLiteral("RecentHeader"))), !expected.isEmpty());
        QCOMPARE(s->recentlyUsedNotices().size(), expected.size());
        // For this case the recent rows are the last two rows of the picker, ascending: 120000 (2
        // min), then 600000 (10 min).
        if (storedText == QLatin1String("[600000,600000,120000]") && values.isEmpty())
            QCOMPARE(rows(s).mid(rows(s).size() - 2), (QStringList{"[ ]提前2分钟", "[ ]提前10分钟"}));
        // The other kind keeps its own list.
        QVERIFY(TodoNoticeSelect::readRecent(TodoNoticeType::calendar, {}).isEmpty());
    }

    void savingARecentValue()
    {
        const QString key = SpKeys::noticeRecentlyUsedTime;
        // Text that is not JSON is overwritten by the first save and not merged.
        SpUtil::saveData(key, QStringLiteral("not json"));
        TodoNoticeSelect::saveTime(key, 5);
        QCOMPARE(SpUtil::getData(key, ""), QStringLiteral("[5]"));
        TodoNoticeSelect::saveTime(key, 7);
        TodoNoticeSelect::saveTime(key, 5); // moves to the front, no second copy
        QCOMPARE(SpUtil::getData(key, ""), QStringLiteral("[5,7]"));
        // After eleven more saves, only the ten newest remain, newest first. 1000, 7 and 5 fall
        // off the end.
        for (int i = 1; i <= 11; ++i)
            TodoNoticeSelect::saveTime(key, 1000 * i);
        QCOMPARE(SpUtil::getData(key, ""),
                 QStringLiteral("[11000,10000,9000,8000,7000,6000,5000,4000,3000,2000]"));
        // Through the picker: two customs in a row, newest first, written after the call.
        SpUtil::saveData(key, QString());
        // Clear the key first, so the picker starts with no recent values.
        auto *s = openSelect(TodoNoticeType::time, {});
        s->onCustomNotice({420000, true});
        s->onCustomNotice({660000, true});
        // Right after the calls nothing has been written yet. The QTRY below waits until both
        // values arrive, newest first.
        QCOMPARE(stored(TodoNoticeType::time), QString());
        QTRY_COMPARE(stored(TodoNoticeType::time), QStringLiteral("[660000,420000]"));
        // The calendar kind writes its own key.
        auto *c = openSelect(TodoNoticeType::calendar, {});
        // 73800000 is day 0 at 20:30. Calendar values go to their own key and leave the time list
        // untouched.
        c->onCustomNotice({73800000, true});
        QTRY_COMPARE(stored(TodoNoticeType::calendar), QStringLiteral("[73800000]"));
        QCOMPARE(stored(TodoNoticeType::time), QStringLiteral("[660000,420000]"));
    }

    void choosingAndConfirming()
    {
        // Stored 600000 shows up as a recent row "提前10分钟", not in the main list.
        SpUtil::saveData(SpKeys::noticeRecentlyUsedTime, QStringLiteral("[600000]"));
        auto *s = openSelect(TodoNoticeType::time, {});
        // Choosing any value clears "无".
        row(s, QStringLiteral("提前10分钟"))->click();
        QVERIFY(!s->noneChosen());
        QVERIFY(rows(s).first().startsWith(QStringLiteral("[ ]无")));
        // Choosing "无" clears every other chosen row.
        row(s, QStringLiteral("无"))->click();
        QVERIFY(s->noneChosen());
        QVERIFY(rows(s).first().startsWith(QStringLiteral("[x]无")));
        // 1800000 and 0 in the main list, 600000 among the recent rows.
        row(s, QStringLiteral("提前30分钟"))->click();
        row(s, QStringLiteral("准时"))->click();
        row(s, QStringLiteral("提前10分钟"))->click();
        // The list handed back follows the main-list order (0, 1800000) and then the recent row
        // (600000), not the order of the taps.
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        QCOMPARE(doneCalls, 1);
        QCOMPARE(*done, (QList<qint64>{0, 1800000, 600000}));
        // Confirming closes the picker's route, and no other route stays open.
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        // Nothing is written by taps.
        QCOMPARE(stored(TodoNoticeType::time), QStringLiteral("[600000]"));
    }

    void closingWithoutConfirming_data()
    {
        // Choosing "无" and confirming, then three ways of closing without confirming: cancel
        // button, a click outside the panel, and Escape.
        QTest::addColumn<QString>("how");
        QTest::newRow("none then ok") << "none";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("outside") << "outside";
        QTest::newRow("esc") << "esc";
    }
    void closingWithoutConfirming()
    {
        QFETCH(QString, how);
        // The picker opens with two chosen presets, so "无" starts unchosen.
        auto *s = openSelect(TodoNoticeType::time, {300000, 3600000});
        DialogRoute *route = top();
        if (how == QLatin1String("none")) {
            row(s, QStringLiteral("无"))->click();
            inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
            QCOMPARE(doneCalls, 1);
            // Confirming with "无" chosen calls back once, with an empty list rather than no call.
            QCOMPARE(*done, QList<qint64>{});
            return;
        }
        if (how == QLatin1String("cancel"))
            inTop<QPushButton>(QStringLiteral("CancelButton"))->click();
        else if (how == QLatin1String("outside"))
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::keyClick(route, Qt::Key_Escape);
        QVERIFY(route->isClosed());
        // Every way of closing without confirming leaves the callback uncalled.
        QCOMPARE(doneCalls, 0);
    }

    void customValues()
    {
        // 1200000 ms = 20 minutes, stored as a recent value.
        SpUtil::saveData(SpKeys::noticeRecentlyUsedTime, QStringLiteral("[1200000]"));
        auto *s = openSelect(TodoNoticeType::time, {});
        // Equal to a preset: the preset is chosen, nothing is stored.
        s->onCustomNotice({1800000, true});
        QVERIFY(rows(s).contains(QStringLiteral("[x]提前30分钟")));
        // The count is still 5: a custom value equal to a preset adds no row.
        QCOMPARE(s->noticeDates().size(), 5);
        // A new value is added chosen, in value order.
        s->onCustomNotice({5400000, true});
        const QStringList r = rows(s);
        QCOMPARE(r.indexOf(QStringLiteral("[x]提前1小时30分钟")), r.indexOf(QStringLiteral("[ ]提前1小时")) + 1);
        // Equal to a chosen recent row: handed back once.
        row(s, QStringLiteral("提前20分钟"))->click();
        s->onCustomNotice({1200000, true});
        // The stored list holds 5400000 and then 1200000 moved to the front. 1800000 is absent
        // because it matched a preset.
        QTRY_COMPARE(stored(TodoNoticeType::time), QStringLiteral("[1200000,5400000]"));
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        // 1200000 comes back once, although it was chosen both as a recent row and as a custom
        // value.
        QCOMPARE(*done, (QList<qint64>{1200000, 1800000, 5400000}));
    }

    void customRowOpensTheCustomPickerAndLinkOpensTheSetupPage()
    {
        // The factory builds the page the notification link opens; it is reset in cleanup().
        CheckUtil::setNotificationPageFactory([] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("NotificationPage"));
            return page;
        });
        auto *s = openSelect(TodoNoticeType::time, {});
        DialogRoute *pickerRoute = top();
        inTop<QPushButton>(QStringLiteral("NotificationLink"))->click();
        QVERIFY(inTop<QWidget>(QStringLiteral("NotificationPage")));
        // The setup page opens as a new route above the picker, and the picker stays open under
        // it.
        QVERIFY(!pickerRoute->isClosed());
        top()->close();
        inTop<QPushButton>(QStringLiteral("CustomRow"))->click();
        auto *picker = inTop<NoticeTimePicker>(QStringLiteral("NoticeTimePicker"));
        QVERIFY(picker);
        // Minute index 45 means 45 minutes before, since the minute wheel starts at index 0 for 0
        // minutes.
        picker->minuteWheel()->setCurrentIndex(45);
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        // Confirming the custom picker closes only its own route and returns to the reminder
        // picker, which now has the 45-minute value chosen.
        QCOMPARE(top(), pickerRoute);
        QVERIFY(rows(s).contains(QStringLiteral("[x]提前45分钟")));
    }

    // ---- custom pickers

    void customTimePicker()
    {
        std::optional<TodoNotice> got;
        // Task at 2024-05-02 10:00, the day after kNow, so the default is not expired.
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), QDateTime(QDate(2024, 5, 2), QTime(10, 0)),
                                                     TodoNoticeType::time, [&](const TodoNotice &n) { got = n; });
        auto *p = inTop<NoticeTimePicker>(QStringLiteral("NoticeTimePicker"));
        QVERIFY(p);
        // The day wheel has 101 entries, 0 to 100 days before; index i is i days.
        QCOMPARE(p->dayWheel()->count(), 101);
        QCOMPARE(p->hourWheel()->label(23), QStringLiteral("23小时"));
        // The picker opens at 30 minutes before, which gives 09:30 on the task's day, as the
        // status label shows.
        QCOMPARE(p->minuteWheel()->currentIndex(), 30);
        QCOMPARE(p->dayWheel()->label(0), QStringLiteral("0天"));
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), QStringLiteral("将于 2024-05-02 09:30:00 提醒"));
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        QVERIFY(got);
        // 30 minutes = 1800000 ms. The returned notice is marked selected, and the picker closes
        // on confirm.
        QCOMPARE(got->value, 1800000);
        QVERIFY(got->selected);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void customTimePickerRefusesThePast()
    {
        std::optional<TodoNotice> got;
        // Task at 10:00 on kNow's own day. The default of 30 minutes before gives 09:30, which is
        // before 09:50, so the reminder is already past.
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), QDateTime(QDate(2024, 5, 1), QTime(10, 0)),
                                                     TodoNoticeType::time, [&](const TodoNotice &n) { got = n; });
        auto *p = inTop<NoticeTimePicker>(QStringLiteral("NoticeTimePicker"));
        QVERIFY(p->isExpired());
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), QStringLiteral("此提醒无效，因为它已过期。"));
        // Confirming an expired reminder does not call back: it shows a toast and leaves the
        // picker open.
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        QVERIFY(!got);
        QCOMPARE(toastText(), QStringLiteral("抱歉，这个提醒无效，因为它已经过期。"));
        QVERIFY(inTop<NoticeTimePicker>(QStringLiteral("NoticeTimePicker")));
        // 5 minutes before gives 09:55, after 09:50, so the reminder is valid again and is 300000
        // ms.
        p->minuteWheel()->setCurrentIndex(5);
        QVERIFY(!p->isExpired());
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), QStringLiteral("将于 2024-05-01 09:55:00 提醒"));
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        QVERIFY(got);
        QCOMPARE(got->value, 300000);
    }

    void customDatePicker_data()
    {
        // Each row gives the unit (days or weeks), the count index, the hour label 1–12, the
        // minute, the period index (0 上午, 1 下午), the expected value, and the title.
        QTest::addColumn<bool>("weeks");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("hour"); // the label, 1 to 12
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("period");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("title");
        QTest::newRow("opening") << false << 1 << 9 << 0 << 0 << qint64(118800000) << "提前1天 (上午09:00)";
        // 20:30 is hour label 8 with 下午: 73800000 = 20.5 × 3600000.
        QTest::newRow("same day 20:30") << false << 0 << 8 << 30 << 1 << qint64(73800000) << "当天 (下午08:30)";
        // Two weeks = 14 × 86400000 = 1209600000, plus 7 h (25200000) = 1234800000.
        QTest::newRow("two weeks") << true << 2 << 7 << 0 << 0 << qint64(1234800000) << "提前2周 (上午07:00)";
        QTest::newRow("12:30 afternoon") << false << 0 << 12 << 30 << 1 << qint64(45000000) << "当天 (下午12:30)";
        // Hour label 12 gives 12:30 with either period, so both rows expect 45000000 (12.5 h).
        QTest::newRow("12:30 morning") << false << 0 << 12 << 30 << 0 << qint64(45000000) << "当天 (下午12:30)";
        QTest::newRow("noon a day before") << false << 1 << 12 << 0 << 1 << qint64(129600000)
                                           << "提前1天 (下午12:00)";
    }
    void customDatePicker()
    {
        QFETCH(bool, weeks);
        QFETCH(int, count);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, period);
        QFETCH(qint64, value);
        QFETCH(QString, title);
        std::optional<TodoNotice> got;
        // Task on 2024-09-01, well after kNow, so nothing in this test is expired.
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), QDateTime(QDate(2024, 9, 1), QTime(0, 0)),
                                                     TodoNoticeType::calendar, [&](const TodoNotice &n) { got = n; });
        auto *p = inTop<NoticeDatePicker>(QStringLiteral("NoticeDatePicker"));
        QVERIFY(p);
        // It opens on one day before at 09:00 in the morning.
        QCOMPARE(p->countWheel()->currentIndex(), 1);
        QCOMPARE(p->hourWheel()->label(p->hourWheel()->currentIndex()), QStringLiteral("09"));
        QCOMPARE(p->minuteWheel()->label(p->minuteWheel()->currentIndex()), QStringLiteral("00"));
        QCOMPARE(p->periodWheel()->label(p->periodWheel()->currentIndex()), QStringLiteral("上午"));
        // Minutes move in steps of 5, so index = minute / 5. The wheel has 11 entries.
        QCOMPARE(p->minuteWheel()->count(), 11);
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), QStringLiteral("将于 2024-08-31 09:00:00 提醒"));
        if (weeks)
            inTop<QPushButton>(QStringLiteral("WeekUnitButton"))->click();
        p->countWheel()->setCurrentIndex(count);
        // Hour index = label − 1, because the wheel starts at "01".
        p->hourWheel()->setCurrentIndex(hour - 1);
        p->minuteWheel()->setCurrentIndex(minute / 5);
        p->periodWheel()->setCurrentIndex(period);
        QCOMPARE(p->notice().value, value);
        QCOMPARE(TodoNotice::getTitle(TodoNoticeType::calendar, value), title);
        inTop<QPushButton>(QStringLiteral("ConfirmButton"))->click();
        QVERIFY(got);
        QCOMPARE(got->value, value);
    }

    void weeksKeepTheCountUpToTheirEnd()
    {
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), QDateTime(QDate(2024, 9, 1), QTime(0, 0)),
                                                     TodoNoticeType::calendar, [](const TodoNotice &) {});
        auto *p = inTop<NoticeDatePicker>(QStringLiteral("NoticeDatePicker"));
        // Three days, then a switch to weeks: the count stays 3 because it is within the weeks
        // range.
        p->countWheel()->setCurrentIndex(3);
        inTop<QPushButton>(QStringLiteral("WeekUnitButton"))->click();
        QCOMPARE(p->countWheel()->label(p->countWheel()->currentIndex()), QStringLiteral("提前3周"));
        inTop<QPushButton>(QStringLiteral("DayUnitButton"))->click();
        // Day count 20 is past the last week entry, so the switch clamps the index to 15, the last
        // of the 16 entries (0 to 15).
        p->countWheel()->setCurrentIndex(20);
        inTop<QPushButton>(QStringLiteral("WeekUnitButton"))->click();
        QCOMPARE(p->countWheel()->count(), 16);
        QCOMPARE(p->countWheel()->currentIndex(), 15);
        QCOMPARE(p->countWheel()->label(15), QStringLiteral("提前15周"));
        // 15 weeks = 105 days = 9072000000 ms, plus 09:00 (32400000) = 9104400000.
        QCOMPARE(p->notice().value, qint64(9104400000));
        QCOMPARE(TodoNotice::getTitle(TodoNoticeType::calendar, p->notice().value),
                 QStringLiteral("提前15周 (上午09:00)"));
    }

    void customDatePickerForToday()
    {
        // Task on kNow's day. The default of one day before at 09:00 gives 2024-04-30, already
        // past.
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)),
                                                     TodoNoticeType::calendar, [](const TodoNotice &) {});
        auto *p = inTop<NoticeDatePicker>(QStringLiteral("NoticeDatePicker"));
        QVERIFY(p->isExpired());
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), QStringLiteral("此提醒无效，因为它已过期。"));
    }

    void calendarDaysAcrossAClockChange()
    {
        // In Berlin the clocks go forward on 2025-03-30, so that day has 23 hours.
        setTz("Europe/Berlin");
        Clock::setNowForTesting([] { return QDateTime(QDate(2025, 3, 1), QTime(9, 0)); });
        // Task at the start of 2025-03-31. The default count of 1 day goes back over the short
        // day.
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), QDateTime(QDate(2025, 3, 31), QTime(0, 0)),
                                                     TodoNoticeType::calendar, [](const TodoNotice &) {});
        auto *p = inTop<NoticeDatePicker>(QStringLiteral("NoticeDatePicker"));
        // Index 0 is hour label "01" with the default 上午, i.e. 01:00, before the change that
        // night.
        p->hourWheel()->setCurrentIndex(0);
        // The reminder lands on the calendar day before, 2025-03-30 at 01:00, not 24 elapsed hours
        // earlier. The stored value is still 1 day + 1 h.
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), QStringLiteral("将于 2025-03-30 01:00:00 提醒"));
        QCOMPARE(p->notice().value, qint64(86400000 + 3600000));
    }

    // Whole days before a task are calendar days (its clock time that many days earlier, also
    // across a day of 23 or 25 hours); hours and minutes before it are elapsed time. A clock time
    // the clocks skip is the first moment after the skip, one they repeat its first pass.
    void customPickersAcrossClockChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time"); // the task's clock time (none for the calendar kind)
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hour");   // time: hours before; calendar: the clock hour, 1 to 23
        QTest::addColumn<int>("minute"); // time: minutes before; calendar: the clock minute
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDateTime>("instant"); // in UTC
        const auto utc = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        const int time = int(TodoNoticeType::time);
        const int calendar = int(TodoNoticeType::calendar);
        // In Berlin, 2028-03-26 is the day the clocks go forward. 09:00 on the 25th (UTC+1) is
        // 08:00 UTC, 23 elapsed hours before the task.
        QTest::newRow("a day before, over a 23-hour day")
            << QByteArray("Europe/Berlin") << time << QDate(2028, 3, 26) << QTime(9, 0) << 1 << 0 << 0
            << "将于 2028-03-25 09:00:00 提醒" << utc(2028, 3, 25, 8, 0);
        // 2028-10-29 is the day the clocks go back. 09:00 on the 28th (UTC+2) is 07:00 UTC, 25
        // elapsed hours before.
        QTest::newRow("a day before, over a 25-hour day")
            << QByteArray("Europe/Berlin") << time << QDate(2028, 10, 29) << QTime(9, 0) << 1 << 0 << 0
            << "将于 2028-10-28 09:00:00 提醒" << utc(2028, 10, 28, 7, 0);
        // 03:30 after the jump is 01:30 UTC. One elapsed hour earlier is 00:30 UTC, shown as 01:30
        // local, although 02:30 does not exist that night.
        QTest::newRow("an hour before, across the gap")
            << QByteArray("Europe/Berlin") << time << QDate(2028, 3, 26) << QTime(3, 30) << 0 << 1 << 0
            << "将于 2028-03-26 01:30:00 提醒" << utc(2028, 3, 26, 0, 30);
        // One day before 00:30 on 09-04 is 00:30 on 09-03, which the clocks skip. The first moment
        // after the skip is 01:00 local, 04:00 UTC.
        QTest::newRow("a day before, into a skipped midnight")
            << QByteArray("America/Santiago") << time << QDate(2028, 9, 4) << QTime(0, 30) << 1 << 0 << 0
            << "将于 2028-09-03 01:00:00 提醒" << utc(2028, 9, 3, 4, 0);
        // 02:30 on 2028-03-26 is skipped, so the reminder is 03:00 (UTC+2), which is 01:00 UTC.
        QTest::newRow("all day, at a skipped 02:30")
            << QByteArray("Europe/Berlin") << calendar << QDate(2028, 3, 27) << QTime() << 1 << 2 << 30
            << "将于 2028-03-26 03:00:00 提醒" << utc(2028, 3, 26, 1, 0);
        // 02:30 on 2028-10-29 happens twice; the first pass is still summer time (UTC+2), which is
        // 00:30 UTC.
        QTest::newRow("all day, at a repeated 02:30")
            << QByteArray("Europe/Berlin") << calendar << QDate(2028, 10, 30) << QTime() << 1 << 2 << 30
            << "将于 2028-10-29 02:30:00 提醒" << utc(2028, 10, 29, 0, 30);
    }
    void customPickersAcrossClockChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, type);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(int, days);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, status);
        QFETCH(QDateTime, instant);
        setTz(zone.constData());
        // Calendar tasks have no clock time, so they are anchored at the start of their day.
        const QDateTime at = time.isValid() ? QDateTime(date, time) : date.startOfDay();
        // The C library's offset guess left at winter time, so a repeated hour is not read as
        // its first pass by chance.
        (void)QDateTime(QDate(2028, 12, 1), QTime(12, 0)).offsetFromUtc();
        // The picker reads the zone set above for its status text and its instant.
        DialogUtil::showNoticeCustomSelectDateDialog(window.get(), at, TodoNoticeType(type),
                                                     [](const TodoNotice &) {});
        NoticePickerBase *picker = nullptr;
        if (type == int(TodoNoticeType::time)) {
            auto *p = inTop<NoticeTimePicker>(QStringLiteral("NoticeTimePicker"));
            QVERIFY(p);
            p->dayWheel()->setCurrentIndex(days);
            p->hourWheel()->setCurrentIndex(hour);
            p->minuteWheel()->setCurrentIndex(minute);
            picker = p;
        } else {
            auto *p = inTop<NoticeDatePicker>(QStringLiteral("NoticeDatePicker"));
            QVERIFY(p);
            p->countWheel()->setCurrentIndex(days);
            // Converts a 24-hour clock hour to the wheels: label 1–12 at index label − 1, with 下午
            // for hours 13 and up. For example, hour 2 is index 1 with 上午.
            p->hourWheel()->setCurrentIndex((hour % 12 == 0 ? 12 : hour % 12) - 1);
            p->minuteWheel()->setCurrentIndex(minute / 5);
            p->periodWheel()->setCurrentIndex(hour >= 13 ? 1 : 0);
            picker = p;
        }
        QCOMPARE(inTop<QLabel>(QStringLiteral("NoticeStatus"))->text(), status);
        // Comparing in UTC checks the real moment, so a wrong offset on a repeated hour fails even
        // when the local text looks the same.
        QCOMPARE(picker->instant().toUTC(), instant);
    }
};

QTEST_MAIN(TstNoticePickers)
#include "tst_notice_pickers.moc"
