// Pulling the task list down against the stand-in server: a short pull sends nothing; a
// pull past the trigger, let go, queues the five pulls and the header closes a second
// after, online or not. The wheel and F5 drive the same pull.
#include "engine/plugin_interfaces.h"

#include <QObject>

// Reports Wifi while online is true and Disconnected otherwise, so a test can run the same pull
// with or without a network by flipping one field.
class FakeConnectivity : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return online ? Reachability::Wifi : Reachability::Disconnected; }
    bool online = true;
};

#include "../sync/sync_fixture.h"

#include "custom_libs/upload_header.h"
#include "generated/l10n.h"
#include "ui/app/overlay_host.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_page.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QWheelEvent>

class TstTodoPull : public QObject {
    Q_OBJECT
    std::unique_ptr<SyncFixture> f;
    std::unique_ptr<QWidget> window;

    // Keeps only the logged request paths that contain "pull", ignoring case, so other traffic the
    // page causes does not change the count.
    QStringList pulls() const
    {
        QStringList out;
        for (const auto &r : f->server->log())
            if (r.path.contains(QStringLiteral("pull"), Qt::CaseInsensitive))
                out << r.path;
        return out;
    }
    // Each call replaces any earlier window, points OverlayHost at the new one before the page is
    // built, and processes events so the page is shown and laid out before the test reads its
    // state.
    TodoPage *openPage()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 800);
        OverlayHost::set(window.get());
        auto *page = new TodoPage(window.get());
        page->resize(600, 700);
        window->show();
        QCoreApplication::processEvents();
        return page;
    }
    // Sends a wheel event at the widget's centre with the given vertical angle delta, scroll phase
    // and optional pixel delta. Because sendEvent delivers it synchronously, the pull state can be
    // checked on the next line.
    static void wheel(QWidget *target, int angle, Qt::ScrollPhase phase = Qt::NoScrollPhase, QPoint pixels = {})
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(pos, target->mapToGlobal(pos), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier, phase,
                      false);
        QCoreApplication::sendEvent(target, &e);
    }

private slots:
    // Every test function gets a fresh fixture and fails at once if it cannot start. The locale is
    // set for the S strings.
    void init()
    {
        f = std::make_unique<SyncFixture>();
        QVERIFY(f->start());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
    }
    // The window, and the page inside it, is destroyed before the fixture.
    void cleanup()
    {
        window.reset();
        f.reset();
    }

    // The pull test runs twice, once connected and once disconnected.
    void pullStartsTheSync_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void pullStartsTheSync()
    {
        QFETCH(bool, online);
        f->connectivity->online = online;
        TodoPage *page = openPage();
        PullToRefresh *pull = page->pullToRefresh();
        QVERIFY(SyncFixture::waitIdle());
        // The request count is taken after the first sync has gone idle, so later comparisons see
        // only what the pull sends.
        const int before = int(f->server->log().size());

        // A 90 pixel drag stays short of the trigger, so releasing it adds no requests. The 120
        // pixel drag that follows does arm it.
        pull->dragBy(90);
        pull->release();
        QVERIFY(SyncFixture::waitIdle());
        QCOMPARE(int(f->server->log().size()), before);

        pull->dragBy(120);
        QCOMPARE(pull->state().mode, PullState::Armed);
        // The clock starts just before release, so the 950 ms check below measures from letting go
        // to the header closing.
        QElapsedTimer clock;
        clock.start();
        pull->release();
        QCOMPARE(pull->state().mode, PullState::Refreshed);
        QCOMPARE(pull->header()->height(), 80);
        QVERIFY(SyncFixture::waitIdle());
        // Online, exactly five pull requests must appear. Offline, the log must not grow at all,
        // yet the header still closes.
        if (online)
            QCOMPARE(pulls().size(), 5);
        else
            QCOMPARE(int(f->server->log().size()), before);
        QTRY_COMPARE_WITH_TIMEOUT(pull->state().mode, PullState::Inactive, 3000);
        QVERIFY(clock.elapsed() >= 950);
        QVERIFY(!pull->header()->isVisible());
    }

    void wheelAndKeys()
    {
        TodoPage *page = openPage();
        PullToRefresh *pull = page->pullToRefresh();
        QVERIFY(SyncFixture::waitIdle());
        // The empty page: wheel notches up pull; a pause of 250 ms lets go.
        for (int i = 0; i < 3; ++i)
            wheel(pull, 120);
        // Three notches of 120 add three times kNotchPull to the offset, which is enough to arm
        // the pull.
        QCOMPARE(pull->state().offset, 3 * PullToRefresh::kNotchPull);
        QCOMPARE(pull->state().mode, PullState::Armed);
        // No further event is sent; the pause alone must release the pull within a second.
        QTRY_COMPARE_WITH_TIMEOUT(pull->state().mode, PullState::Refreshed, 1000);
        QTRY_COMPARE_WITH_TIMEOUT(pull->state().mode, PullState::Inactive, 3000);

        // A touchpad: pixels, and the end of the gesture lets go.
        wheel(pull, 0, Qt::ScrollBegin);
        // With a ScrollUpdate phase the event moves the pull into Drag. ScrollEnd then lets go of
        // a pull too short to refresh, so it returns straight to Inactive.
        wheel(pull, 30, Qt::ScrollUpdate, QPoint(0, 60));
        QCOMPARE(pull->state().mode, PullState::Drag);
        wheel(pull, 0, Qt::ScrollEnd);
        QCOMPARE(pull->state().mode, PullState::Inactive);

        // F5 refreshes at once.
        QTest::keyClick(page, Qt::Key_F5);
        QCOMPARE(pull->state().mode, PullState::Refreshed);
        // While it shows, the wheel neither pulls further nor closes it.
        wheel(pull, 120);
        wheel(pull, -120);
        QCOMPARE(pull->state().mode, PullState::Refreshed);
        // The offset stays at 80, the header height the pull test expects while refreshed.
        QCOMPARE(pull->state().offset, 80.0);
    }

    void wheelOnTheListPullsOnlyAtItsTop()
    {
        for (int i = 0; i < 60; ++i)
            f->db->insertTodoCompanion(SyncFixture::newTodo(QStringLiteral("任务%1").arg(i)));
        TodoPage *page = openPage();
        // Waits until the model holds more than 60 rows.
        QTRY_VERIFY(page->listView() && page->listView()->todoModel()->rowCount() > 60);
        QCoreApplication::processEvents();
        TodoListView *view = page->listView();
        // With the list scrolled to the bottom, a wheel notch upward scrolls the list and leaves
        // the pull Inactive. Only at the top does the same notch start a Drag.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        wheel(view->viewport(), 120);
        QCOMPARE(page->pullToRefresh()->state().mode, PullState::Inactive);
        view->verticalScrollBar()->setValue(0);
        wheel(view->viewport(), 120);
        QCOMPARE(page->pullToRefresh()->state().mode, PullState::Drag);
    }
};

QTEST_MAIN(TstTodoPull)
#include "tst_todo_pull.moc"
