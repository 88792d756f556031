// Writes that SQLite refuses (a full disk, an I/O error), made from the screens: what the
// user typed stays, the screens show what is stored, nothing is offered that did not happen
// (no finishing sound, no undo, no selection of a task that was never stored), and the
// planner goes on: the same action goes through once the fault is gone.
#include "fake_audio.h"
#include "offline_connectivity.h"
#include "table_rows.h"
#include "todo_page_fixture.h"

#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/todo_running_provider.h"
#include "ui/common/expanded_control_button.h"
#include "ui/schedule/day/schedule_day_widget.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_page.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/first_screen.h"
#include "utils/media_util.h"
#include "utils/page_util.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QLineEdit>
#include <QSignalSpy>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

int refuseCommit(void *)
{
    return 1;
}

} // namespace

class TstRefusedWrites : public QObject {
    Q_OBJECT

private:
    TodoPageFixture f;
    std::unique_ptr<FakeAudio> audio;

    sqlite3 *handle() { return f.db->database().connection().handle(); }

    // "commit": every commit is refused (the log cannot be written); otherwise a trigger
    // refuses one kind of change of one table, e.g. "UPDATE ON todos".
    void refuse(const QString &how)
    {
        if (how == QLatin1String("commit"))
            sqlite3_commit_hook(handle(), &refuseCommit, nullptr);
        else
            f.db->database().connection().exec(QStringLiteral("CREATE TEMP TRIGGER refused BEFORE %1 "
                                                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                                                   .arg(how));
    }
    void release(const QString &how)
    {
        if (how == QLatin1String("commit"))
            sqlite3_commit_hook(handle(), nullptr, nullptr);
        else
            f.db->database().connection().exec(QStringLiteral("DROP TRIGGER refused;"));
    }

    // Every stored row of the synced tables, as text.
    QStringList snapshot()
    {
        return tableRows(f.db->database(), {"todos", "todo_tags", "tags", "categories", "velks"});
    }

    QString add(const QString &title, const QString &parent = QString(), bool repeating = false)
    {
        TodosCompanion c;
        c.title = title;
        c.parentIndexId = parent;
        c.generateTime = Clock::currentMSecsSinceEpoch();
        c.dateYear = kNow.date().year();
        c.dateMonth = kNow.date().month();
        c.dateDay = kNow.date().day();
        if (repeating) {
            c.repeatMode = 1;
            c.repeatPeriod = 1;
        }
        return f.db->insertTodoCompanion(c);
    }
    Todo stored(const QString &key) { return f.db->todosWithIndexId(key).value(0); }
    static QString selected() { return ThemeWrapper::of<TodoRunningProvider>().todoIndexId; }

    // The task list as the task tab shows it.
    TodoListView *listView(db::Stream<TodoWithCategory> &stream)
    {
        auto *view = new TodoListView(TodoListModel::RowStyle::List, f.window.get());
        view->resize(800, 600);
        view->show();
        stream = f.db->watchTodos(0, false, true);
        stream->listen(view, [view](const QList<TodoWithCategory> &items) { view->todoModel()->setTodos(items); });
        return view;
    }
    static void settle(TodoListView *view)
    {
        TodoPageFixture::settle();
        view->todoModel()->finishFades();
        QCoreApplication::processEvents();
    }
    static QPoint rowPart(TodoListView *view, const QString &key, QRect TodoRowPaint::*part)
    {
        const int row = view->todoModel()->rowOfTodo(key);
        if (row < 0)
            return {};
        return (view->todoDelegate()->describe(view->rowOption(row), view->todoModel()->index(row)).*part).center();
    }
    static QPoint dayPart(ScheduleDayWidget *day, const QString &key, QRect ScheduleRowPaint::*part)
    {
        const int row = day->dayModel()->rowOfTodo(key);
        if (row < 0)
            return {};
        return (day->dayDelegate()->describe(day->rowOption(row), day->dayModel()->index(row)).*part).center();
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    void init()
    {
        f.setUp(kNow, new OfflineConnectivity);
        ThemeWrapper::of<PageIndexProvider>().pageIndex = 1;
        audio = std::make_unique<FakeAudio>();
        PluginRegistry::instance().publish(QStringLiteral("AudioPlayerPlugin"), audio.get());
        QCoro::waitFor(MediaUtil::initAudioPlayer());
        MediaUtil::audioPlayer()->stop(); // the silent warm-up sound is over
        audio->log.clear();
        f.show();
    }
    void cleanup()
    {
        sqlite3_commit_hook(handle(), nullptr, nullptr);
        FirstScreen::shown();
        QCoro::waitFor(MediaUtil::releaseAudioPlayer());
        f.tearDown();
        audio.reset();
    }

    // Each screen action against a refused write: the stored rows stay as they were, the user
    // is told once, the typed text stays, the selection stays, no sound plays and no undo is
    // offered; without the fault the same action is stored.
    void aRefusedWriteOffersNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("quick add, its task refused") << "quick add" << "INSERT ON todos";
        QTest::newRow("quick add, refused at commit") << "quick add" << "commit";
        QTest::newRow("a task row's box") << "row box" << "UPDATE ON todos";
        QTest::newRow("the box of a selected repeating task, refused at commit") << "repeating row box" << "commit";
        QTest::newRow("a sub-task row's box") << "sub-task row box" << "UPDATE ON todos";
        QTest::newRow("the detail page's box") << "detail box" << "UPDATE ON todos";
        QTest::newRow("a calendar row's box") << "day box" << "UPDATE ON todos";
        QTest::newRow("a task row's fold arrow") << "row fold" << "UPDATE ON todos";
        QTest::newRow("the sub-task fold button") << "fold button" << "UPDATE ON todos";
        QTest::newRow("a calendar row's fold arrow, refused at commit") << "day fold" << "commit";
    }
    void aRefusedWriteOffersNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, refusal);
        const QString other = add(QStringLiteral("其他"));
        const QString key = add(QStringLiteral("打卡"), QString(), action == QLatin1String("repeating row box"));
        const QString sub = add(QStringLiteral("子任务"), key);
        PageUtil::startTodoDetailPageWithId(action == QLatin1String("repeating row box") ? key : other);

        // The screen, and the action on it.
        std::function<void()> act;
        std::function<QString()> typed = [] { return QString(); };
        db::Stream<TodoWithCategory> stream;
        QPointer<TodoDetailPage> detail;
        auto &draft = ThemeWrapper::of<NewTodoInputProvider>();
        if (action == QLatin1String("quick add")) {
            auto *page = new TodoPage(f.window.get());
            page->resize(600, 700);
            page->show();
            TodoPageFixture::settle();
            draft.setIfShowTodoInput(true);
            page->quickAdd()->setText(QStringLiteral("买菜 #家"));
            act = [page] { QTest::keyClick(page->quickAdd(), Qt::Key_Return); };
            typed = [page] { return page->quickAdd()->text(); };
        } else if (action.endsWith(QLatin1String("row box")) && !action.startsWith(QLatin1String("sub-task"))) {
            TodoListView *view = listView(stream);
            settle(view);
            act = [view, key] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPart(view, key, &TodoRowPaint::checkRect));
                settle(view);
            };
        } else if (action == QLatin1String("sub-task row box")) {
            auto *view = new SubTodoListView(key, f.window.get());
            view->resize(600, 300);
            view->show();
            settle(view);
            act = [view, sub] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPart(view, sub, &TodoRowPaint::checkRect));
                settle(view);
            };
        } else if (action == QLatin1String("detail box")) {
            PageUtil::startTodoDetailPageWithId(key);
            detail = new TodoDetailPage(1, f.window.get());
            detail->resize(500, 700);
            detail->show();
            TodoPageFixture::settle();
            act = [detail] {
                QTest::mouseClick(detail->completeBox(), Qt::LeftButton);
                TodoPageFixture::settle();
            };
        } else if (action.startsWith(QLatin1String("day "))) {
            ThemeWrapper::of<ScheduleRunningProvider>().saveSelectedDate(kNow.date().year(), kNow.date().month(),
                                                                         kNow.date().day());
            auto *day = new ScheduleDayWidget(f.window.get());
            day->resize(700, 600);
            day->show();
            TodoPageFixture::settle();
            day->dayModel()->finishFades();
            QRect ScheduleRowPaint::*part = action == QLatin1String("day box") ? &ScheduleRowPaint::controlRect
                                                                               : &ScheduleRowPaint::arrowRect;
            act = [day, key, part] {
                QTest::mouseClick(day->viewport(), Qt::LeftButton, {}, dayPart(day, key, part));
                TodoPageFixture::settle();
                day->dayModel()->finishFades();
            };
        } else if (action == QLatin1String("row fold")) {
            TodoListView *view = listView(stream);
            settle(view);
            act = [view, key] {
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPart(view, key, &TodoRowPaint::arrowRect));
                settle(view);
            };
        } else {
            auto *button = new ExpandedControlButton(*f.db->getTodoWithCategoryFromTodoIndexId(key), f.window.get());
            button->show();
            act = [button] { QTest::mouseClick(button, Qt::LeftButton); };
        }
        QVERIFY(stored(key).hasSubTodos);
        const QString typedBefore = typed();
        const QString selectedBefore = selected();
        int undoOffers = 0;
        auto offers = eventBus().on<ShowCancelButtonEvent>(f.window.get(),
                                                           [&undoOffers](const ShowCancelButtonEvent &) { ++undoOffers; });
        const QStringList before = snapshot();
        QSignalSpy failed(f.db.get(), &DatabaseProvider::writeFailed);
        audio->log.clear();

        refuse(refusal);
        act(); // an exception here would end the planner
        TodoPageFixture::settle();
        QCOMPARE(snapshot(), before);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(TodoPageFixture::toastText(), DatabaseProvider::saveFailedText());
        QCOMPARE(typed(), typedBefore);
        if (action == QLatin1String("quick add"))
            QVERIFY(draft.ifShowTodoInput);
        QCOMPARE(selected(), selectedBefore);
        QVERIFY2(!audio->log.contains(QStringLiteral("play")), qPrintable(audio->log.join(QLatin1Char(','))));
        QCOMPARE(undoOffers, 0);
        QVERIFY(!f.db->lastCompleteTodo);
        QVERIFY(f.db->completingTodos.isEmpty());
        if (detail)
            QCOMPARE(detail->completeBox()->isChecked(), stored(key).complete);

        // Without the fault the same action is stored.
        release(refusal);
        act();
        TodoPageFixture::settle();
        QCOMPARE(failed.size(), 1);
        QVERIFY(snapshot() != before);
        if (action == QLatin1String("quick add")) {
            QVERIFY(typed().isEmpty());
            QCOMPARE(stored(selected()).title, typedBefore);
        }
    }
};

QTEST_MAIN(TstRefusedWrites)
#include "tst_refused_writes.moc"
