/*
 * Checks the shared bus returned by eventBus(). Listeners registered with on<T>() against an owner
 * object run only after fire() has returned, on a later event-loop pass. They run in the order the
 * events were fired and, for one event, in subscription order. Only listeners present at the fire
 * call are reached, and deleting the owner or cancelling the subscription before delivery stops
 * it.
 */
#include "utils/event_bus.h"
#include "utils/events.h"

#include <QTest>

class TestEventBus : public QObject {
    Q_OBJECT
private slots:
    void deliversAfterFireInSendOrder();
    void onlyListenersSubscribedAtFireTime();
    void endsWithItsOwnerOrCancel();
};

void TestEventBus::deliversAfterFireInSendOrder()
{
    // A stack owner, so its listeners end when the test returns and don't hear events that later
    // tests fire on the same shared bus.
    QObject owner;
    QStringList seen;
    eventBus().on<ShowIndicatorEvent>(&owner, [&](const ShowIndicatorEvent &e) {
        seen << (e.running ? QStringLiteral("on") : QStringLiteral("off"));
    });
    eventBus().on<TodoInputFocusEvent>(&owner, [&](const TodoInputFocusEvent &e) {
        seen << QStringLiteral("focus%1").arg(e.inputId);
    });
    eventBus().on<ShowIndicatorEvent>(&owner, [&](const ShowIndicatorEvent &) { seen << QStringLiteral("second"); });

    eventBus().fire(ShowIndicatorEvent{true});
    eventBus().fire(TodoInputFocusEvent{true, 3});
    eventBus().fire(ShowIndicatorEvent{false});
    QVERIFY2(seen.isEmpty(), "nothing is delivered inside fire");
    // QTRY_COMPARE spins the event loop until delivery: two ShowIndicatorEvents for two listeners
    // each, plus one focus event, make five.
    QTRY_COMPARE(seen.size(), 5);
    QCOMPARE(seen, (QStringList{"on", "second", "focus3", "off", "second"}));
}

void TestEventBus::onlyListenersSubscribedAtFireTime()
{
    QObject owner;
    int early = 0, late = 0;
    eventBus().on<BackEvent>(&owner, [&](const BackEvent &) { ++early; });
    eventBus().fire(BackEvent{});
    // Subscribed after the fire, so the BackEvent already queued must not reach it.
    eventBus().on<BackEvent>(&owner, [&](const BackEvent &) { ++late; });
    QTRY_COMPARE(early, 1);
    // Gives a late delivery time to happen before asserting that it never did.
    QTest::qWait(20);
    QCOMPARE(late, 0);
}

void TestEventBus::endsWithItsOwnerOrCancel()
{
    int fromDeleted = 0, fromCancelled = 0, fromLiving = 0;
    auto *owner = new QObject;
    QObject living;
    eventBus().on<MoveCalendarEvent>(owner, [&](const MoveCalendarEvent &) { ++fromDeleted; });
    // Only this handle is kept: cancel() ends this listener while the other one on the same owner
    // stays.
    auto sub = eventBus().on<MoveCalendarEvent>(&living, [&](const MoveCalendarEvent &) { ++fromCancelled; });
    eventBus().on<MoveCalendarEvent>(&living, [&](const MoveCalendarEvent &e) { fromLiving += e.day; });

    eventBus().fire(MoveCalendarEvent{2024, 5, 15});
    // Gone between the fire and the delivery: nothing reaches it.
    delete owner;
    sub.cancel();
    QVERIFY(!sub.isActive());
    // 15 is the day field of the one fired event, so the living listener ran exactly once.
    QTRY_COMPARE(fromLiving, 15);
    QCOMPARE(fromDeleted, 0);
    QCOMPARE(fromCancelled, 0);
}

QTEST_MAIN(TestEventBus)
#include "tst_event_bus.moc"
