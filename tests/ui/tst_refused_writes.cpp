// Writes that SQLite refuses (a full disk, an I/O error), made from the screens: what the
// user typed stays, the screens show what is stored, nothing is offered that did not happen
// (no finishing sound, no undo, no selection of a task that was never stored), and the
// planner goes on: the same action goes through once the fault is gone.
#include "fake_audio.h"
#include "offline_connectivity.h"
#include "table_rows.h"
#include "todo_page_fixture.h"

#include "network/model/sync_entities.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/sign_out_outcome.h"
#include "provider/todo_running_provider.h"
#include "sync/sync_todo.h"
#include "ui/common/expanded_control_button.h"
#include "ui/schedule/day/schedule_day_widget.h"
#include "ui/todo/new_todo_input_widget.h"
#include "ui/todo/selected_category_tag_widget.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_page.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/first_screen.h"
#include "utils/media_util.h"
#include "utils/page_util.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <sqlite3.h>

namespace {

const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

int refuseCommit(void *)
{
    return 1;
}

// As a progress handler: every statement is stopped at its first step, reads too (as when
// the disk refuses reads or the file is gone).
int refuseStep(void *)
{
    return 1;
}

// Counts the toasts that come up.
class ToastCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            ++count;
        return false;
    }
};

// The reasons of the focus-outs of the widgets it watches.
class FocusOutWatch : public QObject {
public:
    QList<Qt::FocusReason> reasons;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            reasons.append(static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
};

DialogRoute *topRoute()
{
    const auto routes = DialogRoute::openRoutes();
    return routes.isEmpty() ? nullptr : routes.last();
}

// Clicks the button of the dialog on top ("ConfirmButton", "CancelButton").
void clickInTop(const QString &button)
{
    DialogRoute *top = topRoute();
    auto *b = top ? top->panel()->findChild<QAbstractButton *>(button) : nullptr;
    QVERIFY2(b, qPrintable(button));
    b->click();
    QCoreApplication::processEvents();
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
    // Stores `t` as the sync stores a task pulled from the server (`latest` 0: the first
    // pull after a sign-in).
    static void pull(const Todo &t, qint64 latest)
    {
        QJsonObject record = t.toJson();
        record.insert(QStringLiteral("syncState"), 100);
        SyncTodo::merge({PullTodoEntity::fromJson(record)}, latest);
    }
    // The log line of a typed text that the end, or a sign-out, did not store.
    static QString lostLine(bool title, const QString &key, const QString &why, qsizetype length)
    {
        return QStringLiteral("the %1 of the task %2 typed on its detail page is not stored (%3) and %4 lost "
                              "(%5 characters)")
            .arg(title ? QStringLiteral("title") : QStringLiteral("notes"), key, why,
                 title ? QStringLiteral("is") : QStringLiteral("are"))
            .arg(length);
    }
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
        sqlite3_progress_handler(handle(), 0, nullptr, nullptr);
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
        QTest::newRow("a list renamed in its editor") << "list rename" << "UPDATE ON categories";
        QTest::newRow("a list renamed in its editor, refused at commit") << "list rename" << "commit";
        QTest::newRow("a list deleted in the chooser") << "list deletion" << "DELETE ON categories";
        QTest::newRow("the detail page's title typed") << "title edit" << "UPDATE ON todos";
        QTest::newRow("the detail page's title typed, refused at commit") << "title edit" << "commit";
        QTest::newRow("the detail page's title typed, then left once the disk is freed") << "title left"
                                                                                          << "UPDATE ON todos";
        QTest::newRow("the detail page's notes typed, then left once the disk is freed") << "notes left"
                                                                                          << "UPDATE ON todos";
        QTest::newRow("the detail page's title typed, then left for another window once the disk is freed")
            << "title left for another window" << "commit";
        QTest::newRow("the detail page's title typed, its second key while reads fail too") << "title unread"
                                                                                             << "UPDATE ON todos";
        QTest::newRow("a sub-task added on the detail page") << "sub-task add" << "INSERT ON todos";
    }
    void aRefusedWriteOffersNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, refusal);
        // The title or the notes typed on the detail page.
        const bool notesTyped = action.startsWith(QLatin1String("notes "));
        const bool titleTyped = action.startsWith(QLatin1String("title ")) || notesTyped;
        const QString other = add(QStringLiteral("其他"));
        const QString key = add(QStringLiteral("打卡"), QString(), action == QLatin1String("repeating row box"));
        const QString sub = add(QStringLiteral("子任务"), key);
        PageUtil::startTodoDetailPageWithId(action == QLatin1String("repeating row box") ? key : other);

        // The screen, and the action on it.
        std::function<void()> act;
        // The action once the fault is gone: the same one, unless the row says otherwise.
        std::function<void()> actAgain;
        std::function<QString()> typed = [] { return QString(); };
        // What the action leaves typed (what was typed before it, unless it types).
        QString typedAfter;
        int refusedWrites = 1;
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
        } else if (action.startsWith(QLatin1String("list "))) {
            // A list chosen for the task list and for the next task's draft, long-pressed in
            // the chooser.
            f.db->insertCategory(QStringLiteral("工作"), QStringLiteral("ff2196f3"), QStringLiteral("work"));
            const Category list = f.db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("work")).value(0);
            f.db->setSelectedCategory(list);
            draft.setSelectedCategory(list);
            DialogUtil::showCategorySelectDialog(f.window.get(), std::nullopt, {});
            TodoPageFixture::settle();
            QPointer<SelectedCategoryTagWidget> chooser = topRoute()->panel()->findChild<SelectedCategoryTagWidget *>();
            QVERIFY(chooser);
            if (action == QLatin1String("list rename")) {
                chooser->longPressCategory(list, std::nullopt);
                clickInTop(QStringLiteral("ConfirmButton")); // "修改"
                auto *field = topRoute()->panel()->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
                QVERIFY(field);
                field->setText(QStringLiteral("工作日程"));
                act = [] { clickInTop(QStringLiteral("ConfirmButton")); };
                // The editor's field, or nothing once the editor is gone.
                typed = [] {
                    for (DialogRoute *r : DialogRoute::openRoutes())
                        if (auto *field = r->panel()->findChild<QLineEdit *>(QStringLiteral("EditNameField")))
                            return field->text();
                    return QString();
                };
            } else {
                act = [chooser, list] {
                    chooser->longPressCategory(list, std::nullopt);
                    clickInTop(QStringLiteral("CancelButton"));  // "删除"
                    clickInTop(QStringLiteral("ConfirmButton")); // "确定"
                };
                // The list chosen for the task list and for the draft.
                typed = [this, &draft] {
                    return (f.db->selectedCategory ? f.db->selectedCategory->categoryIndexId : QString())
                        + QLatin1Char('/') + (draft.category ? draft.category->categoryIndexId : QString());
                };
            }
        } else if (titleTyped || action == QLatin1String("sub-task add")) {
            PageUtil::startTodoDetailPageWithId(key);
            detail = new TodoDetailPage(1, f.window.get());
            detail->resize(500, 700);
            detail->show();
            TodoPageFixture::settle();
            if (titleTyped) {
                // Typed key by key: each keystroke is a write.
                act = [detail, notesTyped] {
                    QTest::keyClicks(notesTyped ? detail->contentEdit() : detail->titleEdit(), QStringLiteral("ab"));
                    TodoPageFixture::settle();
                };
                if (action == QLatin1String("title unread")) {
                    // The title is held from the first key; at the second every statement
                    // fails, reads too (the stored title is not read back).
                    act = [this, detail] {
                        QTest::keyClicks(detail->titleEdit(), QStringLiteral("a"));
                        sqlite3_progress_handler(handle(), 1, &refuseStep, nullptr);
                        QTest::keyClicks(detail->titleEdit(), QStringLiteral("b"));
                        sqlite3_progress_handler(handle(), 0, nullptr, nullptr);
                        TodoPageFixture::settle();
                    };
                    actAgain = [detail] {
                        QTest::keyClicks(detail->titleEdit(), QStringLiteral("c"));
                        TodoPageFixture::settle();
                    };
                }
                typed = [detail, notesTyped] {
                    return (notesTyped ? detail->contentEdit() : detail->titleEdit())->toPlainText();
                };
                typedAfter = notesTyped ? QStringLiteral("ab") : QStringLiteral("打卡ab");
                refusedWrites = 2;
                if (action.contains(QLatin1String(" left"))) {
                    // Nothing more is typed: the field is only entered and left, for another
                    // place of the page or for another window.
                    const bool forAnotherWindow = action.endsWith(QLatin1String(" for another window"));
                    actAgain = [detail, notesTyped, forAnotherWindow] {
                        QPlainTextEdit *field = notesTyped ? detail->contentEdit() : detail->titleEdit();
                        QTRY_VERIFY(field->window()->isActiveWindow());
                        field->setFocus(Qt::MouseFocusReason);
                        QTRY_VERIFY(field->hasFocus());
                        if (forAnotherWindow) {
                            QWidget elsewhere;
                            elsewhere.show();
                            elsewhere.activateWindow();
                            QTRY_VERIFY(elsewhere.isActiveWindow());
                            QVERIFY(!field->hasFocus());
                            TodoPageFixture::settle();
                            return;
                        }
                        field->clearFocus();
                        TodoPageFixture::settle();
                    };
                }
            } else {
                detail->addSubTodoButton()->click();
                TodoPageFixture::settle();
                NewTodoInputWidget *input = detail->inputContainer()->input();
                input->textEdit()->setPlainText(QStringLiteral("买电池"));
                act = [input] {
                    QTest::mouseClick(input->doneButton(), Qt::LeftButton);
                    TodoPageFixture::settle();
                };
                typed = [input] { return input->text(); };
            }
        } else {
            auto *button = new ExpandedControlButton(*f.db->getTodoWithCategoryFromTodoIndexId(key), f.window.get());
            button->show();
            act = [button] { QTest::mouseClick(button, Qt::LeftButton); };
        }
        QVERIFY(stored(key).hasSubTodos);
        if (!actAgain)
            actAgain = act;
        const QString typedBefore = typed();
        if (typedAfter.isNull())
            typedAfter = typedBefore;
        const QString selectedBefore = selected();
        int undoOffers = 0;
        auto offers = eventBus().on<ShowCancelButtonEvent>(f.window.get(),
                                                           [&undoOffers](const ShowCancelButtonEvent &) { ++undoOffers; });
        const QStringList before = snapshot();
        QSignalSpy failed(f.db.get(), &DatabaseProvider::writeFailed);
        ToastCounter toasts;
        qApp->installEventFilter(&toasts);
        audio->log.clear();

        refuse(refusal);
        act(); // an exception here would end the planner
        TodoPageFixture::settle();
        QCOMPARE(snapshot(), before);
        QCOMPARE(failed.size(), refusedWrites);
        QCOMPARE(TodoPageFixture::toastText(), DatabaseProvider::saveFailedText());
        QCOMPARE(toasts.count, 1);
        QCOMPARE(typed(), typedAfter);
        if (action == QLatin1String("quick add"))
            QVERIFY(draft.ifShowTodoInput);
        QCOMPARE(selected(), selectedBefore);
        QVERIFY2(!audio->log.contains(QStringLiteral("play")), qPrintable(audio->log.join(QLatin1Char(','))));
        QCOMPARE(undoOffers, 0);
        QVERIFY(!f.db->lastCompleteTodo);
        QVERIFY(f.db->completingTodos.isEmpty());
        if (detail)
            QCOMPARE(detail->completeBox()->isChecked(), stored(key).complete);
        // The stored text of the field typed in.
        const auto storedText = [this, notesTyped](const QString &task) {
            return notesTyped ? stored(task).content : stored(task).title;
        };
        const auto unsavedMark = [&detail, notesTyped] {
            return notesTyped ? detail->contentUnsavedMark() : detail->titleUnsavedMark();
        };
        if (titleTyped) {
            // The page does not pass the typed text off as stored, and keeps it when the
            // field is left, when the task is delivered again and when it is shown again.
            QVERIFY(unsavedMark()->isVisible());
            (notesTyped ? detail->contentEdit() : detail->titleEdit())->clearFocus();
            QVERIFY(!detail->titleEdit()->hasFocus() && !detail->contentEdit()->hasFocus());
            PageUtil::startTodoDetailPageWithId(other);
            TodoPageFixture::settle();
            QCOMPARE(typed(), storedText(other));
            QVERIFY(!unsavedMark()->isVisible());
            PageUtil::startTodoDetailPageWithId(key);
            TodoPageFixture::settle();
            QCOMPARE(typed(), typedAfter);
            QVERIFY(unsavedMark()->isVisible());
            QCOMPARE(toasts.count, 1);
            QCOMPARE(snapshot(), before);
        }

        // Without the fault the same action is stored, and nothing more is said.
        release(refusal);
        const int refusals = int(failed.size());
        actAgain();
        TodoPageFixture::settle();
        QCOMPARE(failed.size(), refusals);
        QVERIFY(snapshot() != before);
        if (action == QLatin1String("quick add")) {
            QVERIFY(typed().isEmpty());
            QCOMPARE(stored(selected()).title, typedBefore);
        } else if (titleTyped) {
            QCOMPARE(storedText(key), typed());
            if (action.contains(QLatin1String(" left")))
                QCOMPARE(typed(), typedAfter);
            QVERIFY(!unsavedMark()->isVisible());
            QCOMPARE(toasts.count, 1);
        } else if (action == QLatin1String("list rename")) {
            QVERIFY(typed().isNull()); // the editor closed
            QCOMPARE(f.db->categoriesDao().getAllCategoriesWithIndexId(QStringLiteral("work")).value(0).title,
                     typedBefore);
        } else if (action == QLatin1String("list deletion")) {
            QCOMPARE(typed(), QStringLiteral("/"));
        }
    }

    // A title or notes typed while writes are refused, left unstored when another task is
    // shown (and the page perhaps gone), or still in its focused field when the planner
    // ends: the planner ending, by Ctrl+Q, by closing its window or by an ending signal,
    // stores it once the disk is freed, where the stored field still holds the text it was
    // typed over (the other field may have changed). The closing window, no longer the
    // active one, takes the focus from the field (as on X): that is no leaving of the field.
    // A newer text stored meanwhile (another computer's, pulled by the sync) stays, with its
    // version and nothing to upload; a sign-out ends what was held for its account, also
    // when the first pull after the next sign-in brings the task back as it was. When the
    // text can't be stored (the disk still refuses writes, or every statement fails, reads
    // too) the end goes on and the log names what was lost by task, field and length: its
    // line is matched whole. A sign-out is never refused for what is held.
    void unstoredTextIsStoredWhenThePlannerEnds_data()
    {
        QTest::addColumn<bool>("title");
        QTest::addColumn<QString>("refusal");
        // "Ctrl+Q", "window" (its close button) or "signal" (SIGTERM, SIGHUP, SIGINT); "...
        // while typing": the field still has the focus then, in the active window.
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("pageGone");
        // "freed"; "refused": writes still refused at the end; "failing": every statement
        // fails from the end, or from the sign-out when there is one.
        QTest::addColumn<QString>("disk");
        // Once the text is held: "" nothing; "pulled": another computer's text of the field,
        // stored by the sync; "pulled while typing": the same between two refused keystrokes
        // (the disk freed for a moment); "other field pulled": another computer's text of
        // the other field; "sign-out": signed out and in again.
        QTest::addColumn<QString>("between");
        QTest::newRow("title, Ctrl+Q") << true << "UPDATE ON todos" << "Ctrl+Q" << false << "freed" << "";
        QTest::newRow("notes, refused at commit, Ctrl+Q") << false << "commit" << "Ctrl+Q" << false << "freed" << "";
        QTest::newRow("title, the window closed") << true << "commit" << "window" << false << "freed" << "";
        QTest::newRow("notes, the window closed") << false << "UPDATE ON todos" << "window" << false << "freed" << "";
        QTest::newRow("title, its page gone, Ctrl+Q") << true << "UPDATE ON todos" << "Ctrl+Q" << true << "freed"
                                                      << "";
        QTest::newRow("notes, its page gone, the window closed") << false << "commit" << "window" << true << "freed"
                                                                 << "";
        QTest::newRow("title, still refused at Ctrl+Q") << true << "UPDATE ON todos" << "Ctrl+Q" << false
                                                        << "refused" << "";
        QTest::newRow("notes, its page gone, still refused at the end") << false << "commit" << "window" << true
                                                                        << "refused" << "";
        QTest::newRow("title renamed on another computer and pulled, Ctrl+Q")
            << true << "UPDATE ON todos" << "Ctrl+Q" << false << "freed" << "pulled";
        QTest::newRow("notes changed on another computer and pulled, its page gone, the window closed")
            << false << "commit" << "window" << true << "freed" << "pulled";
        QTest::newRow("title renamed on another computer and pulled between two refused keystrokes")
            << true << "commit" << "Ctrl+Q" << false << "freed" << "pulled while typing";
        QTest::newRow("notes, the title renamed on another computer and pulled")
            << false << "UPDATE ON todos" << "Ctrl+Q" << false << "freed" << "other field pulled";
        QTest::newRow("title, signed out and in again, Ctrl+Q")
            << true << "UPDATE ON todos" << "Ctrl+Q" << false << "freed" << "sign-out";
        QTest::newRow("notes, its page gone, signed out and in again, the window closed")
            << false << "commit" << "window" << true << "freed" << "sign-out";
        QTest::newRow("title, every statement failing at Ctrl+Q")
            << true << "UPDATE ON todos" << "Ctrl+Q" << false << "failing" << "";
        QTest::newRow("notes, its page gone, every statement failing at the end")
            << false << "commit" << "window" << true << "failing" << "";
        QTest::newRow("title, every statement failing at a sign-out")
            << true << "commit" << "Ctrl+Q" << false << "failing" << "sign-out";
        QTest::newRow("notes, every statement failing at a sign-out")
            << false << "UPDATE ON todos" << "window" << false << "failing" << "sign-out";
        QTest::newRow("title, Ctrl+Q while typing")
            << true << "UPDATE ON todos" << "Ctrl+Q while typing" << false << "freed" << "";
        QTest::newRow("notes, a signal while typing")
            << false << "commit" << "signal while typing" << false << "freed" << "";
        QTest::newRow("title renamed on another computer and pulled, Ctrl+Q while typing")
            << true << "commit" << "Ctrl+Q while typing" << false << "freed" << "pulled";
        QTest::newRow("notes changed on another computer and pulled, Ctrl+Q while typing")
            << false << "UPDATE ON todos" << "Ctrl+Q while typing" << false << "freed" << "pulled";
        QTest::newRow("title renamed on another computer and pulled, a signal while typing")
            << true << "UPDATE ON todos" << "signal while typing" << false << "freed" << "pulled";
        QTest::newRow("notes changed on another computer and pulled, a signal while typing")
            << false << "commit" << "signal while typing" << false << "freed" << "pulled";
        QTest::newRow("title renamed on another computer and pulled, the window closed while typing")
            << true << "UPDATE ON todos" << "window while typing" << false << "freed" << "pulled";
    }
    void unstoredTextIsStoredWhenThePlannerEnds()
    {
        QFETCH(bool, title);
        QFETCH(QString, refusal);
        QFETCH(QString, end);
        QFETCH(bool, pageGone);
        QFETCH(QString, disk);
        QFETCH(QString, between);
        const bool typing = end.endsWith(QLatin1String(" while typing"));
        const QString other = add(QStringLiteral("其他"));
        const QString key = add(QStringLiteral("打卡"));
        const Todo asTyped = stored(key);
        const auto fieldOf = [](Todo &t, bool ofTitle) -> QString & { return ofTitle ? t.title : t.content; };
        const auto storedText = [this, title, key] { return title ? stored(key).title : stored(key).content; };
        const QString storedBefore = storedText();
        const QString typedText = storedBefore + QStringLiteral("ab");
        // Another computer's text of a field, as the sync stores it.
        const QString newer = QStringLiteral("另一台电脑写的");
        const auto pullNewer = [this, key, &fieldOf, &newer](bool ofTitle) {
            Todo t = stored(key);
            fieldOf(t, ofTitle) = newer;
            ++t.version;
            pull(t, 1);
        };
        PageUtil::startTodoDetailPageWithId(key);
        auto *detail = new TodoDetailPage(1, f.window.get());
        detail->resize(500, 700);
        detail->show();
        TodoPageFixture::settle();
        const auto field = [title](TodoDetailPage *page) { return title ? page->titleEdit() : page->contentEdit(); };
        const auto mark = [title](TodoDetailPage *page) {
            return title ? page->titleUnsavedMark() : page->contentUnsavedMark();
        };

        refuse(refusal);
        field(detail)->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field(detail)->hasFocus());
        field(detail)->moveCursor(QTextCursor::End);
        QTest::keyClicks(field(detail), QStringLiteral("a"));
        if (between == QLatin1String("pulled while typing")) {
            release(refusal);
            pullNewer(title);
            refuse(refusal);
            TodoPageFixture::settle();
        }
        QTest::keyClicks(field(detail), QStringLiteral("b"));
        if (!typing)
            field(detail)->clearFocus();
        TodoPageFixture::settle();
        QCOMPARE(field(detail)->toPlainText(), typedText);
        QVERIFY(mark(detail)->isVisible());
        if (!typing) {
            PageUtil::startTodoDetailPageWithId(other);
            TodoPageFixture::settle();
            QCOMPARE(field(detail)->toPlainText(), title ? stored(other).title : stored(other).content);
        }
        if (pageGone) {
            // The page goes (as a page over the root page goes with the selection); a page
            // that shows the task later still shows what was typed, as not stored.
            delete detail;
            TodoPageFixture::settle();
            PageUtil::startTodoDetailPageWithId(key);
            detail = new TodoDetailPage(2, f.window.get());
            detail->resize(500, 700);
            detail->show();
            TodoPageFixture::settle();
            QCOMPARE(field(detail)->toPlainText(), typedText);
            QVERIFY(mark(detail)->isVisible());
            delete detail;
            PageUtil::startTodoDetailPageWithId(other);
            TodoPageFixture::settle();
        }
        QCOMPARE(storedText(), between == QLatin1String("pulled while typing") ? newer : storedBefore);

        // What the end, or the sign-out, says was lost; nothing else is.
        QString lostWhy;
        if (between == QLatin1String("sign-out"))
            lostWhy = QStringLiteral("its account signed out");
        else if (disk == QLatin1String("refused"))
            lostWhy = QStringLiteral("the disk refused it");
        else if (disk == QLatin1String("failing"))
            lostWhy = QStringLiteral("its task could not be read");
        else if (between.startsWith(QLatin1String("pulled")))
            lostWhy = QStringLiteral("the stored one is not the one it was typed over");
        if (lostWhy.isEmpty())
            QTest::failOnWarning(QRegularExpression(QStringLiteral("lost")));
        else
            QTest::ignoreMessage(QtWarningMsg, qPrintable(lostLine(title, key, lostWhy, typedText.size())));
        if (disk != QLatin1String("refused"))
            release(refusal);
        if (between == QLatin1String("pulled"))
            pullNewer(title);
        else if (between == QLatin1String("other field pulled"))
            pullNewer(!title);
        const bool failing = disk == QLatin1String("failing");
        const auto failEveryStatement = [this] { sqlite3_progress_handler(handle(), 1, &refuseStep, nullptr); };
        if (between == QLatin1String("sign-out")) {
            if (failing)
                failEveryStatement();
            const SignOutOutcome out = f.db->deleteAll(); // an exception here would end the planner
            QCOMPARE(out.result, disk == QLatin1String("failing") ? SignOutOutcome::Result::MovedAside
                                                                  : SignOutOutcome::Result::Emptied);
            QVERIFY(f.db->todosWithIndexId(key).isEmpty());
            // Signed in again, the first pull brings the task back as the server holds it.
            Todo back = asTyped;
            back.uuid = 4242;
            back.version = 1;
            back.syncState = 100;
            pull(back, 0);
            QCOMPARE(storedText(), storedBefore);
        }
        // The field being typed in keeps what the user typed (a delivery of the stored task
        // does not replace it), and the focus, in the active window.
        FocusOutWatch focusWatch;
        if (typing) {
            TodoPageFixture::settle();
            QCOMPARE(detail->shownItem()->todo.toString(), stored(key).toString());
            QCOMPARE(field(detail)->toPlainText(), typedText);
            QVERIFY(field(detail)->hasFocus());
            QCOMPARE(QApplication::activeWindow(), f.window.get());
            field(detail)->installEventFilter(&focusWatch);
        }
        const Todo beforeTheEnd = stored(key);
        if (failing && between.isEmpty())
            failEveryStatement();

        // The planner ends as the host ends it: Ctrl+Q closes every window, the close button
        // closes the window, a signal closes every window and leaves the event loop; the last
        // window closed ends the event loop.
        QTimer::singleShot(0, f.window.get(), [this, end] {
            if (end.startsWith(QLatin1String("Ctrl+Q"))) {
                QApplication::closeAllWindows();
            } else if (end.startsWith(QLatin1String("signal"))) {
                QApplication::closeAllWindows();
                QCoreApplication::exit(0);
            } else {
                f.window->close();
            }
        });
        QTimer stuck;
        stuck.setSingleShot(true);
        connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        stuck.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        stuck.stop();

        // The window took the focus from the field as it closed: it was no longer the active
        // window.
        if (typing)
            QCOMPARE(focusWatch.reasons, QList<Qt::FocusReason>{Qt::ActiveWindowFocusReason});
        Todo now = stored(key);
        if (disk == QLatin1String("freed") && (between.isEmpty() || between == QLatin1String("other field pulled"))) {
            QCOMPARE(fieldOf(now, title), typedText);
            if (!between.isEmpty())
                QCOMPARE(fieldOf(now, !title), newer);
        } else {
            // Untouched: the text, its version, and nothing to upload.
            QCOMPARE(now.toString(), beforeTheEnd.toString());
        }
    }
};

QTEST_MAIN(TstRefusedWrites)
#include "tst_refused_writes.moc"
