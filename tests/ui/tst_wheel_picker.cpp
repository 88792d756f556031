// The snapping wheel shared by the time dial, the reminder pickers and the timetable.
#include "ui/common/wheel_picker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>

namespace {

// Mouse events with timestamps of our own, so that a slow drag and a fling do not depend
// on how fast the test runs.
class Pointer {
public:
    // Sends events straight to one widget. The pointer's x stays at the widget's horizontal
    // centre.
    explicit Pointer(QWidget *w) : m_w(w) {}
    // For press and release the changed button is the left one. While moving, the left button is
    // only held.
    void press(double y, quint64 t) { send(QEvent::MouseButtonPress, y, t, Qt::LeftButton, Qt::LeftButton); }
    void move(double y, quint64 t) { send(QEvent::MouseMove, y, t, Qt::NoButton, Qt::LeftButton); }
    void release(double y, quint64 t) { send(QEvent::MouseButtonRelease, y, t, Qt::LeftButton, Qt::NoButton); }
    // From y0 to y1 in `steps` moves, `gap` ms apart, then a rest of `rest` ms and the release.
    void drag(double y0, double y1, int steps, quint64 gap, quint64 rest)
    {
        // Starts at the stored time. The stored time is then moved 1000 ms past the release, so
        // the next gesture never overlaps this one.
        quint64 t = m_t;
        press(y0, t);
        for (int i = 1; i <= steps; ++i)
            move(y0 + (y1 - y0) * i / steps, t += gap);
        release(y1, t += rest);
        m_t = t + 1000;
    }

private:
    void send(QEvent::Type type, double y, quint64 t, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF local(m_w->width() / 2.0, y);
        QMouseEvent e(type, local, m_w->mapToGlobal(local), button, buttons, Qt::NoModifier);
        // The wheel reads this timestamp, not the wall clock, to tell a fling from a slow drag.
        e.setTimestamp(t);
        // Delivered synchronously, so checks right after a call see its effect.
        QApplication::sendEvent(m_w, &e);
    }
    QWidget *m_w;
    quint64 m_t = 10000;
};

// Turns a zero-based index into a one-based label; index 2 gives "第 3 周".
QString weekLabel(int i)
{
    return QStringLiteral("第 %1 周").arg(i + 1);
}

} // namespace

class TstWheelPicker : public QObject {
    Q_OBJECT

    // The timetable's wheel: 25 rows of 30 in 200.
    std::unique_ptr<WheelPicker> make(int initial = 2)
    {
        // 25 rows labelled by weekLabel, rows 30 px high, a widget 200 px high.
        auto w = std::make_unique<WheelPicker>(25, weekLabel, initial, 30, 200);
        w->resize(120, 200);
        return w;
    }

private slots:
    // With no animation, settling finishes inside the event that starts it.
    // flingIsAnimatedTowardsItsTarget turns animation back on.
    void init() { WheelPicker::setAnimationMsForTesting(0); }

    void initialRowSitsInTheMiddleStrip()
    {
        auto w = make(2);
        QCOMPARE(w->currentIndex(), 2);
        // The offset is the index times the row height: 2 × 30 = 60.
        QCOMPARE(w->offset(), 60.0);
        // The middle strip spans (200 − 30) / 2 = 85 to 115. Row 0 then sits at 85 − 60 = 25.
        QCOMPARE(w->rowRect(2), QRectF(0, 85, 120, 30));
        QCOMPARE(w->rowRect(0).top(), 25.0);
        QCOMPARE(w->label(2), QStringLiteral("第 3 周"));
        QCOMPARE(w->height(), 200);
    }

    void initialIndexClamps_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("expected");
        QTest::newRow("below") << -1 << 0;
        // 30 is past the last index, 24, and is clamped to it.
        QTest::newRow("above") << 30 << 24;
        QTest::newRow("last") << 24 << 24;
    }
    void initialIndexClamps()
    {
        QFETCH(int, initial);
        QFETCH(int, expected);
        auto w = make(initial);
        QCOMPARE(w->currentIndex(), expected);
        QCOMPARE(w->offset(), expected * 30.0);
        // The first row is 85 below the top, the last one 85 above the bottom.
        w->setCurrentIndex(0);
        QCOMPARE(w->rowRect(0).top(), 85.0);
        w->setCurrentIndex(24);
        // 85 + 30.
        QCOMPARE(w->rowRect(24).bottom(), 115.0);
    }

    void slowDragSettlesOnTheNearestRow_data()
    {
        QTest::addColumn<double>("rows");
        QTest::addColumn<int>("expected");
        // 2.4 rows is 72 px, so the offset goes from 60 to 132, which is 4.4 rows and rounds to 4.
        // For 2.6 rows the offset is 138, which is 4.6 rows and rounds to 5. For −1.6 rows the
        // offset is 12, which is 0.4 rows and rounds to 0.
        QTest::newRow("2.4 rows forward") << 2.4 << 4;
        QTest::newRow("2.6 rows forward") << 2.6 << 5;
        QTest::newRow("0.4 rows forward") << 0.4 << 2;
        QTest::newRow("1.6 rows back") << -1.6 << 0;
        QTest::newRow("past the start") << -5.0 << 0;
        QTest::newRow("past the end") << 40.0 << 24;
    }
    void slowDragSettlesOnTheNearestRow()
    {
        QFETCH(double, rows);
        QFETCH(int, expected);
        auto w = make(2);
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        Pointer p(w.get());
        // Moving the pointer up turns the wheel towards the later rows; slow moves, a rest.
        p.drag(150, 150 - rows * 30, 6, 300, 300);
        QCOMPARE(w->currentIndex(), expected);
        QCOMPARE(w->offset(), expected * 30.0);
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.first().first().toInt(), expected);
    }

    void draggingFollowsThePointerAndStopsHard()
    {
        auto w = make(22);
        QSignalSpy changed(w.get(), &WheelPicker::currentIndexChanged);
        Pointer p(w.get());
        p.press(150, 100);
        p.move(120, 400);
        // 30 px up from offset 660 gives 690, which is exactly row 23. The index changes during
        // the drag, not only on release.
        QCOMPARE(w->offset(), 690.0);
        QCOMPARE(w->currentIndex(), 23);
        QCOMPARE(changed.size(), 1);
        // 320 px further would pass the last row, so the offset stops at 24 × 30.
        p.move(-200, 700); // far past the last row
        QCOMPARE(w->offset(), 24 * 30.0);
        QCOMPARE(w->currentIndex(), 24);
        QCOMPARE(changed.size(), 2);
        p.release(-200, 1000);
        QCOMPARE(w->currentIndex(), 24);
    }

    void flingCarriesFurtherThanTheDrag()
    {
        auto w = make(2);
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        Pointer p(w.get());
        // 60 px in 40 ms, let go while moving: 1500 px/s.
        p.drag(150, 90, 4, 10, 5);
        QVERIFY(w->currentIndex() > 4);
        QCOMPARE(w->offset(), w->currentIndex() * 30.0);
        QCOMPARE(settled.size(), 1);
        // The same drag with a rest before letting go does not fling.
        auto w2 = make(2);
        Pointer p2(w2.get());
        // After the 500 ms rest, only the 60 px of the drag count: 60 + 60 = 120, which is row 4.
        p2.drag(150, 90, 4, 10, 500);
        QCOMPARE(w2->currentIndex(), 4);
    }

    void flingIsAnimatedTowardsItsTarget()
    {
        WheelPicker::setAnimationMsForTesting(250);
        auto w = make(2);
        w->show();
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        Pointer p(w.get());
        p.drag(150, 90, 4, 10, 5);
        // Right after release the wheel is still moving and has not emitted settled.
        QVERIFY(w->isSettling());
        const int target = w->targetIndex();
        QVERIFY(target > 4);
        QCOMPARE(settled.size(), 0);
        // Spins the event loop until the animation ends and settled arrives, or the wait times
        // out.
        QTRY_COMPARE(settled.size(), 1);
        QCOMPARE(settled.first().first().toInt(), target);
        QCOMPARE(w->offset(), target * 30.0);
    }

    void jumpSettlesLikeAScroll()
    {
        auto w = make(2);
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        QSignalSpy changed(w.get(), &WheelPicker::currentIndexChanged);
        // A jump emits settled and currentIndexChanged once each.
        w->setCurrentIndex(6);
        QCOMPARE(settled.size(), 1);
        QCOMPARE(settled.first().first().toInt(), 6);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(w->offset(), 180.0);
        // Jumping to the current row emits nothing.
        w->setCurrentIndex(6);
        QCOMPARE(settled.size(), 1);
        QCOMPARE(changed.size(), 1);
        // Out-of-range jumps are clamped and still settle. The jump to −3 gives the third settled
        // signal.
        w->setCurrentIndex(99);
        QCOMPARE(w->currentIndex(), 24);
        QCOMPARE(settled.last().first().toInt(), 24);
        w->setCurrentIndex(-3);
        QCOMPARE(w->currentIndex(), 0);
        QCOMPARE(settled.size(), 3);
    }

    void oneNotchTurnsOneRow()
    {
        auto w = make(2);
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        auto notch = [&](int delta) {
            QWheelEvent e(QPointF(60, 100), w->mapToGlobal(QPointF(60, 100)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.get(), &e);
        };
        // A negative vertical delta turns towards later rows. 120 is one notch.
        notch(-120);
        QCOMPARE(w->currentIndex(), 3);
        notch(120);
        notch(120);
        QCOMPARE(w->currentIndex(), 1);
        // Half notches of a fine wheel add up to one.
        notch(-60);
        QCOMPARE(w->currentIndex(), 1);
        notch(-60);
        QCOMPARE(w->currentIndex(), 2);
        // Four turns: −120, two of +120, and the −60 that completes a notch.
        QCOMPARE(settled.size(), 4);
        // At the first row a notch back changes nothing.
        w->setCurrentIndex(0);
        settled.clear();
        notch(120);
        QCOMPARE(w->currentIndex(), 0);
        QCOMPARE(settled.size(), 0);
    }

    void keysTurnTheWheel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("down") << int(Qt::Key_Down) << 11;
        QTest::newRow("up") << int(Qt::Key_Up) << 9;
        // Page keys move five rows from row 10; Home and End go to the ends.
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 15;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 5;
        QTest::newRow("home") << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << int(Qt::Key_End) << 24;
    }
    void keysTurnTheWheel()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        auto w = make(10);
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        QTest::keyClick(w.get(), Qt::Key(key));
        QCOMPARE(w->currentIndex(), expected);
        QCOMPARE(settled.size(), 1);
    }

    void clickOnARowCentresIt()
    {
        auto w = make(2);
        QSignalSpy settled(w.get(), &WheelPicker::settled);
        Pointer p(w.get());
        // With the offset at 60, row 3 spans 85 − 60 + 90 = 115 to 145. Moving 1 px is a click,
        // not a drag.
        p.press(130, 100); // row 3 lies from 115 to 145
        p.release(131, 150);
        QCOMPARE(w->currentIndex(), 3);
        QCOMPARE(settled.size(), 1);
        // Now the offset is 90, so row 1 spans 25 to 55 and contains y = 30.
        p.press(30, 2000); // two rows above the middle
        p.release(30, 2050);
        QCOMPARE(w->currentIndex(), 1);
        // Above the first row there is nothing to pick.
        w->setCurrentIndex(0);
        settled.clear();
        // At row 0 the first row starts at 85, so y = 10 hits no row.
        p.press(10, 3000);
        p.release(10, 3050);
        QCOMPARE(w->currentIndex(), 0);
        QCOMPARE(settled.size(), 0);
    }
};

QTEST_MAIN(TstWheelPicker)
#include "tst_wheel_picker.moc"
