// The time dial: its state, the day/night banner, the wheels and DialogUtil::timeSelect.
#include "test_env.h"

#include "sundial/day_night_banner.h"
#include "sundial/sundial.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/wheel_picker.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// Drives DialogUtil::timeSelect over a real shown window and also checks the Time helpers,
// TimeModelBindingState and DayNightBanner directly. Each test gets a fresh TestEnv and window
// from init, and cleanup closes every open route.
class TstTimeDial : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Parent for the dialogs. init registers it with OverlayHost::set, so each timeSelect call
    // opens its route over this 800×900 window unless a test resizes it first.
    std::unique_ptr<QWidget> window;

    // Gives the newest open route, or nullptr when none is open. QList::value returns a default
    // value for index -1 rather than failing on an empty list.
    DialogRoute *top() { return DialogRoute::openRoutes().value(DialogRoute::openRoutes().size() - 1); }
    // Finds a named child of the newest route. It yields nullptr when no route is open or when no
    // child has that name.
    template <class W> W *inTop(const QString &name) { return top() ? top()->findChild<W *>(name) : nullptr; }

    // Records what the dialog reported back: one (hour, minute) pair for each confirm callback and
    // a count of clear callbacks. This lets a test tell "no callback" apart from "a callback with
    // the opening time".
    struct Calls {
        QList<QPair<int, int>> picked;
        int cleared = 0;
    };
    // Opens the dial at h:m over the test window. Both callbacks capture calls by reference, so
    // the Calls object must stay alive for as long as the dialog can still call back.
    void open(int h, int m, Calls &calls)
    {
        DialogUtil::timeSelect(window.get(), h, m, [&calls](int hh, int mm) { calls.picked.append({hh, mm}); },
                               [&calls] { ++calls.cleared; });
    }

private slots:
    // Sets the process time zone before any test runs, so time-of-day conversions do not depend on
    // the machine.
    void initTestCase() { qputenv("TZ", "Asia/Shanghai"); }
    void init()
    {
        env = std::make_unique<TestEnv>();
        // With zero animation time, setCurrentIndex and key presses on the wheels settle at once.
        // currentIndex and the binding state can then be compared right after the call.
        WheelPicker::setAnimationMsForTesting(0);
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        // Makes this window the host of dialog overlays for the coming test.
        OverlayHost::set(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        // Routes are closed before the window and env are released, so the next test's top()
        // starts from an empty route list.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        env.reset();
    }

    void timeAndState()
    {
        // setPeriod moves the hour by 12 only when the hour is on the other side of noon. 9:05 to
        // pm gives 21:05 and 21:05 to am gives 9:05, while 12:00 already in pm and 0:00 already in
        // am come back unchanged.
        QCOMPARE(Time({9, 5}).setPeriod(DayPeriod::pm), Time({21, 5}));
        QCOMPARE(Time({21, 5}).setPeriod(DayPeriod::am), Time({9, 5}));
        QCOMPARE(Time({12, 0}).setPeriod(DayPeriod::pm), Time({12, 0}));
        QCOMPARE(Time({0, 0}).setPeriod(DayPeriod::am), Time({0, 0}));
        // With std::nullopt the hour is kept and only the minute is swapped, so 7:30 with 45
        // becomes 7:45.
        QCOMPARE(Time({7, 30}).replacing(std::nullopt, 45), Time({7, 45}));
        QCOMPARE(Time::fromTimeOfDay(QTime(23, 30)).toTimeOfDay(), QTime(23, 30));

        TimeModelBinding b;
        b.initialTime = {10, 10};
        // The state is built from a binding whose initial time is 10:10, and it starts with the
        // hour part selected.
        TimeModelBindingState s(b);
        QVERIFY(s.hourIsSelected());
        // Fractional wheel positions are not truncated: 12.6 on the hour gives 13, and 20.2 on the
        // minute gives 21.
        s.onHourChange(12.6);
        QCOMPARE(s.time().hour, 13);
        s.onMinuteChange(20.2);
        QCOMPARE(s.time().minute, 21);
        s.onHourIsSelectedChange(false);
        // With the hour deselected, onTimeChange writes the minute. The hour stays at the 13 set
        // earlier, giving 13:40.
        s.onTimeChange(40.0);
        QCOMPARE(s.time(), Time({13, 40}));
        // The test expects 13:40 to pass the range check for the am period.
        QVERIFY(s.checkIfWithinRange(DayPeriod::am));
    }

    void opensOnTheGivenTime()
    {
        Calls calls;
        // 23:30 uses the last hour index. The wheels' indices equal the hour and the minute.
        open(23, 30, calls);
        QVERIFY(top());
        QCOMPARE(inTop<WheelPicker>(QStringLiteral("HourWheel"))->currentIndex(), 23);
        QCOMPARE(inTop<WheelPicker>(QStringLiteral("MinuteWheel"))->currentIndex(), 30);
        QCOMPARE(inTop<WheelPicker>(QStringLiteral("HourWheel"))->label(23), QStringLiteral("23"));
        // Minute labels are padded to two digits, so 5 shows as "05".
        QCOMPARE(inTop<WheelPicker>(QStringLiteral("MinuteWheel"))->label(5), QStringLiteral("05"));
        // At hour 23 the banner shows the moon at the right end: targetPictureX is innerWidth less
        // the 100 px picture, and the lift is 0.
        auto *banner = inTop<DayNightBanner>(QStringLiteral("DayNightBanner"));
        QCOMPARE(banner->height(), 150);
        QCOMPARE(banner->targetColor(), QColor::fromRgba(0xFF263238));
        QVERIFY(!banner->showsSun());
        QCOMPARE(banner->targetPictureX(), banner->innerWidth() - 100);
        QVERIFY(qAbs(banner->targetPictureLift()) < 0.001);
        // Pins the route's panel width cap, barrier alpha and corner radius as the dial opens
        // them.
        QVERIFY(top()->panel()->width() <= 420);
        QCOMPARE(top()->options().barrierColor.alpha(), 115);
        QCOMPARE(top()->options().radius, 10.0);
        // Untouched, "确定" hands back the time it opened on.
        inTop<QPushButton>(QStringLiteral("OkButton"))->click();
        // Exactly one confirm carrying the opening time, no clear, and the route list is empty
        // again.
        QCOMPARE(calls.picked, (QList<QPair<int, int>>{{23, 30}}));
        QCOMPARE(calls.cleared, 0);
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    void buttonsAndBarrier_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("cleared");
        // Each row names how the dial is left: a button's object name, "barrier" for a click on
        // the route away from the buttons, or "esc". Only "确定" reports a time, and only "清除"
        // reports a clear.
        QTest::newRow("clear") << "ClearButton" << 0 << 1;
        QTest::newRow("cancel") << "CancelButton" << 0 << 0;
        QTest::newRow("barrier") << "barrier" << 0 << 0;
        QTest::newRow("esc") << "esc" << 0 << 0;
        QTest::newRow("ok") << "OkButton" << 1 << 0;
    }
    void buttonsAndBarrier()
    {
        QFETCH(QString, how);
        QFETCH(int, picked);
        QFETCH(int, cleared);
        Calls calls;
        open(8, 15, calls);
        DialogRoute *route = top();
        QVERIFY(route);
        // A click at (5,5), the route's top-left corner, is taken as a click on the barrier.
        if (how == QLatin1String("barrier"))
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        else if (how == QLatin1String("esc"))
            QTest::keyClick(route, Qt::Key_Escape);
        else
            inTop<QPushButton>(how)->click();
        QCOMPARE(calls.picked.size(), picked);
        QCOMPARE(calls.cleared, cleared);
        QVERIFY(route->isClosed()); // the dial always closes
    }

    // From the keyboard alone: the dial opens with the hours under the keys, Return and
    // keypad Enter confirm; Return on a focused "取消" or "清除" presses that button.
    void keysAlone_data()
    {
        QTest::addColumn<QString>("focus"); // empty: the hours
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("picked");
        QTest::addColumn<int>("cleared");
        QTest::newRow("Return") << QString() << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("keypad Enter") << QString() << int(Qt::Key_Enter) << 1 << 0;
        QTest::newRow("取消 focused") << QStringLiteral("CancelButton") << int(Qt::Key_Return) << 0 << 0;
        QTest::newRow("清除 focused") << QStringLiteral("ClearButton") << int(Qt::Key_Return) << 0 << 1;
    }
    void keysAlone()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, picked);
        QFETCH(int, cleared);
        Calls calls;
        open(9, 30, calls);
        DialogRoute *route = top();
        QVERIFY(route);
        // The hour wheel holds the focus as soon as the dial opens.
        QCOMPARE(window->focusWidget(), inTop<WheelPicker>(QStringLiteral("HourWheel")));
        // Down on the hour wheel moves 9 to 10, which is why the confirming rows expect {10, 30}.
        QTest::keyClick(window->focusWidget(), Qt::Key_Down);
        if (!focus.isEmpty()) {
            auto *target = inTop<QPushButton>(focus);
            // Tabs at most eight times while looking for the button. If the focus chain never
            // reaches it, the loop still ends, and the comparison after it fails instead of the
            // test hanging.
            for (int i = 0; i < 8 && window->focusWidget() != target; ++i)
                QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            QCOMPARE(window->focusWidget(), target);
        }
        // Keypad Enter is sent with KeypadModifier, as a real keypad press carries.
        QTest::keyClick(window->focusWidget(), Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        const QList<QPair<int, int>> expected = picked ? QList<QPair<int, int>>{{10, 30}} : QList<QPair<int, int>>();
        QCOMPARE(calls.picked, expected);
        QCOMPARE(calls.cleared, cleared);
        QVERIFY(route->isClosed());
    }

    void turningAWheelEditsAndSelectsItsPart()
    {
        Calls calls;
        open(15, 0, calls);
        auto *hours = inTop<WheelPicker>(QStringLiteral("HourWheel"));
        auto *minutes = inTop<WheelPicker>(QStringLiteral("MinuteWheel"));
        auto *banner = inTop<DayNightBanner>(QStringLiteral("DayNightBanner"));
        // The binding state is reached through the hour wheel. The test reads the time and the
        // selected part from it.
        auto *state = TimeModelBindingState::of(hours);
        QVERIFY(state);
        // 15:00 and 16:00 fall in different banner colour bands, and the colour is checked on each
        // side of the hour change.
        QCOMPARE(banner->targetColor(), QColor::fromRgba(0xFF90CAF9));
        hours->setCurrentIndex(16);
        QCOMPARE(banner->targetColor(), QColor::fromRgba(0xFFFFA726));
        minutes->setCurrentIndex(45);
        // Turning the minute wheel updates the time at once, but the selected part still reads
        // "hour".
        QCOMPARE(state->time(), Time({16, 45}));
        // The selection follows after the frame.
        QVERIFY(state->hourIsSelected());
        // Once the selection moves to minutes, the selected wheel gets the theme's secondary
        // colour, or blue when the theme has none valid. The other wheel turns grey.
        QTRY_VERIFY(!state->hourIsSelected());
        QCOMPARE(minutes->textColor(), AppStyle::theme().secondary.isValid() ? AppStyle::theme().secondary : QColor(Qt::blue));
        QCOMPARE(hours->textColor(), QColor(Qt::gray));
        // Hour 19 falls in the moon rows of banner_data, so the sun goes at once, while the
        // selection returns to the hours only after the frame.
        hours->setCurrentIndex(19);
        QVERIFY(!banner->showsSun());
        QTRY_VERIFY(state->hourIsSelected());
        inTop<QPushButton>(QStringLiteral("OkButton"))->click();
        // The confirm reports the last wheel values, 19:45.
        QCOMPARE(calls.picked, (QList<QPair<int, int>>{{19, 45}}));
    }

    void banner_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<uint>("color");
        QTest::addColumn<bool>("sun");
        QTest::addColumn<double>("lift");
        // Each row gives a hour's colour band, the sun or moon picture, and the picture's lift.
        // Hours 0 and 23 give lift 0, and hour 12 gives the greatest lift listed.
        QTest::newRow("0") << 0 << 0xFF263238u << false << 0.0;
        QTest::newRow("6") << 6 << 0xFF90CAF9u << true << 26.310;
        QTest::newRow("12") << 12 << 0xFF90CAF9u << true << 35.916;
        QTest::newRow("15") << 15 << 0xFF90CAF9u << true << 31.964;
        QTest::newRow("16") << 16 << 0xFFFFA726u << true << 29.411;
        QTest::newRow("18") << 18 << 0xFFFFA726u << true << 22.719;
        QTest::newRow("19") << 19 << 0xFF263238u << false << 18.705;
        QTest::newRow("23") << 23 << 0xFF263238u << false << 0.0;
    }
    void banner()
    {
        QFETCH(int, hour);
        QFETCH(uint, color);
        QFETCH(bool, sun);
        QFETCH(double, lift);
        // The banner is built 420 wide and 150 high, matching the height the dial shows it at.
        DayNightBanner b(12);
        b.resize(420, 150);
        b.setHour(hour);
        QCOMPARE(b.targetColor(), QColor::fromRgba(color));
        QCOMPARE(b.showsSun(), sun);
        QCOMPARE(b.picturePath(), sun ? QStringLiteral(":/packages/sundial/assets/sun.png")
                                      : QStringLiteral(":/packages/sundial/assets/moon.png"));
        QVERIFY2(qAbs(b.targetPictureLift() - lift) < 0.001, qPrintable(QString::number(b.targetPictureLift())));
        // innerWidth is the width less 64, which is 356 here.
        QCOMPARE(b.innerWidth(), 420.0 - 64);
        // The picture moves linearly over hours 0 to 23 across innerWidth less its own 100 px
        // width. With 256 px of travel, hour 12 gives 256 × 12 / 23 ≈ 133.6 and hour 23 gives 256.
        QVERIFY(qAbs(b.targetPictureX() - (420.0 - 64 - 100) * hour / 23) < 1e-9);
        // Both pictures must load from resources at 100 px wide, the width the position formula
        // subtracts.
        QVERIFY(!QPixmap(b.picturePath()).isNull());
        QCOMPARE(QPixmap(b.picturePath()).width(), 100);
    }

    void scrollsInAWideWindow()
    {
        // At 1200×300 the dial is wrapped in SundialScroll; at 600×900 it is not.
        window->resize(1200, 300);
        Calls calls;
        open(7, 0, calls);
        QVERIFY(inTop<QWidget>(QStringLiteral("SundialScroll")));
        // Closes the first dial before reopening, so that top() returns the new route.
        top()->close();
        window->resize(600, 900);
        open(7, 0, calls);
        QVERIFY(!inTop<QWidget>(QStringLiteral("SundialScroll")));
    }
};

QTEST_MAIN(TstTimeDial)
#include "tst_time_dial.moc"
