// The task detail page: its faces and title bar, title and notes with their limits and
// their writes, the lines it shows, the date dialog's clear, the focus chip, deletion,
// the sub-task input and the leave step.
#include "todo_page_fixture.h"
#include "offline_connectivity.h"

#include "shown_checks.h"

#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/todo_running_provider.h"
#include "sync/task_queue_utils.h"
#include "ui/app/app_style.h"
#include "ui/todo/new_todo_input_widget.h"
#include "ui/todo/selected_category_tag_widget.h"
#include "ui/todo/tag_picker.h"
#include "ui/todo/todo_image_section.h"
#include "ui/todo/todo_tag_widget.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/todo/todo_list_view.h"
#include "utils/first_screen.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Fixed current time handed to the fixture in init. Relative date texts such as "今天" and "过期3天"
// are computed against it.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

// Counts the "update" entries appended to the SyncTodo queue since init reset the counts. It
// returns -1 when no queue has that name, so any comparison with 0 or 1 then fails.
int appendedUpdates()
{
    for (TaskQueueUtils *q : TaskQueueUtils::all())
        if (q->name() == QLatin1String("SyncTodo"))
            return q->appendedCount(QStringLiteral("update"));
    return -1;
}

} // namespace

class TstTodoDetailPage : public QObject {
    Q_OBJECT

private:
    TodoPageFixture f;
    // Page under test, parented to the fixture's window. cleanup only forgets the pointer and
    // leaves the rest to f.tearDown.
    TodoDetailPage *page = nullptr;

    // Builds the page with the given input id, covering the whole window, then shows the window. A
    // task is chosen afterwards through select.
    void makePage(int inputId = 1)
    {
        page = new TodoDetailPage(inputId, f.window.get());
        page->setGeometry(f.window->rect());
        f.show();
    }
    static void select(const QString &key) { PageUtil::startTodoDetailPageWithId(key); }
    static QString selected() { return ThemeWrapper::of<TodoRunningProvider>().todoIndexId; }
    // Reads the stored row for key as the database now holds it, bypassing the page. It is nullopt
    // once the row is gone.
    std::optional<Todo> stored(const QString &key)
    {
        const auto rows = f.db->todosWithIndexId(key);
        return rows.isEmpty() ? std::nullopt : std::optional<Todo>(rows.first());
    }
    // Waits until the page has had the live read's answer for the current state.
    void settleDelivery()
    {
        f.settle();
        // A second settle after a short wait picks up an answer that arrives on a later event loop
        // turn than the first settle covered.
        QTest::qWait(20);
        f.settle();
    }
    void focusTitle()
    {
        // Uses QTRY, because the focus lands only once the window has taken it.
        page->titleEdit()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(page->titleEdit()->hasFocus());
    }
    static NewTodoInputProvider &draft() { return ThemeWrapper::of<NewTodoInputProvider>(); }
    // Three pages on the tabs of `stack`, over the whole window, the middle one current.
    QList<TodoDetailPage *> pagesOnTabs(QStackedWidget *stack)
    {
        stack->setGeometry(f.window->rect());
        QList<TodoDetailPage *> pages;
        for (int i = 0; i < 3; ++i) {
            // All three pages share input id 1 and are owned by the stack.
            pages << new TodoDetailPage(1, stack);
            stack->addWidget(pages.last());
        }
        stack->setCurrentIndex(1);
        return pages;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        // tzset makes the C runtime re-read TZ, so local-time texts such as the creation line
        // follow the zone set above.
        tzset();
    }
    void init()
    {
        // Each test starts from kNow with OfflineConnectivity as the connectivity source.
        f.setUp(kNow, new OfflineConnectivity);
        // Zeroes every queue's counts, so appendedUpdates reports only this test's appends.
        for (TaskQueueUtils *q : TaskQueueUtils::all())
            q->resetCountsForTesting();
    }
    void cleanup()
    {
        page = nullptr;
        f.tearDown();
    }

    // ---- faces and the title bar ----

    void emptyPicture_data()
    {
        // The value saved under welcomeSelectedSex picks the picture of the empty face.
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("picture");
        QTest::newRow("0") << 0 << "assets/icons/ic_empty.svg";
        QTest::newRow("1") << 1 << "assets/icons/ic_empty_male.svg";
        QTest::newRow("2") << 2 << "assets/icons/ic_empty_female.svg";
    }
    void emptyPicture()
    {
        QFETCH(int, sex);
        QFETCH(QString, picture);
        (void)SpUtil::saveData(SpKeys::welcomeSelectedSex, sex);
        makePage();
        // No task is selected, so the page shows the Empty face.
        QCOMPARE(page->face(), TodoDetailPage::Face::Empty);
        QCOMPARE(page->emptyPicturePath(), picture);
    }

    // A page built while the root page's first frame is awaited opens on no task; the task's
    // face, made later, shows a task selected before or after that frame whole, in the
    // theme of the moment, and its sub-task input opens.
    void taskFaceOfAPageBuiltBeforeTheFirstFrame_data()
    {
        QTest::addColumn<bool>("themeSwitched");
        QTest::addColumn<bool>("selectedBeforeTheFrame");
        QTest::newRow("selected before the frame") << false << true;
        QTest::newRow("theme switched, selected before the frame") << true << true;
        QTest::newRow("selected after the frame") << false << false;
        QTest::newRow("theme switched, selected after the frame") << true << false;
    }
    void taskFaceOfAPageBuiltBeforeTheFirstFrame()
    {
        QFETCH(bool, themeSwitched);
        QFETCH(bool, selectedBeforeTheFrame);
        const QString key = f.addTask(QStringLiteral("早选的任务"));
        // begin marks the root page's first frame as awaited, and a page built after it starts on
        // the Empty face.
        FirstScreen::begin();
        makePage();
        QCOMPARE(page->face(), TodoDetailPage::Face::Empty);
        if (themeSwitched) {
            // Switches to the dark theme while the frame is awaited. The bar colour checked later
            // must be that of whichever theme is current.
            ThemeWrapper::of<ThemeStateProvider>().changeThemeData(ThemeStateProvider::kDarkIndex);
            f.settle();
        }
        if (selectedBeforeTheFrame) {
            select(key);
            settleDelivery();
        }
        // shown ends the wait. The select comes either before it or after it, depending on the
        // row.
        FirstScreen::shown();
        settleDelivery();
        if (!selectedBeforeTheFrame) {
            select(key);
            settleDelivery();
        }
        QCOMPARE(page->face(), TodoDetailPage::Face::Task);
        QCOMPARE(page->titleEdit()->toPlainText(), QStringLiteral("早选的任务"));
        auto *bar = page->findChild<QWidget *>(QStringLiteral("DetailTitleBar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->palette().color(QPalette::Window), AppStyle::theme().primary);
        QVERIFY(page->titleEdit()->isVisible());
        // The sub-task input must open on a page built before the first frame too, with
        // NewTodoInputProvider's flag raised.
        page->addSubTodoButton()->click();
        QTRY_VERIFY(page->inputContainer()->isVisible());
        QVERIFY(draft().ifShowSubTodoInput);
    }

    // A top-level task: its list with an arrow, no back arrow (the chooser's pick is in
    // controlsWriteOnlyTheirFields). A sub-task: back arrow, the parent's title
    // doing nothing; back shows the parent.
    void titleBar()
    {
        // The parent is in list 工作 and the child sits under the parent. The bar shows the list for
        // the parent and the parent's title for the child.
        const Category work = f.addList(QStringLiteral("工作"));
        const QString parent = f.addTask(QStringLiteral("父任务"), QString(), QString(), work.categoryIndexId);
        const QString child = f.addTask(QStringLiteral("子任务"), parent);
        makePage();
        select(parent);
        QCOMPARE(page->face(), TodoDetailPage::Face::Task);
        QCOMPARE(page->barTitle(), QStringLiteral("工作"));
        QVERIFY(page->barTitleHasArrow());
        QVERIFY(!page->backButton()->isVisible());

        select(child);
        QCOMPARE(page->barTitle(), QStringLiteral("父任务"));
        QVERIFY(!page->barTitleHasArrow());
        QVERIFY(page->backButton()->isVisible());
        // For a sub-task the bar title does nothing: the click opens no dialog.
        QTest::mouseClick(page->titleButton(), Qt::LeftButton);
        f.settle();
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        // Back selects the parent, and the page switches to it.
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        QCOMPARE(selected(), parent);
        QCOMPARE(page->shownKey(), parent);
        QCOMPARE(page->titleEdit()->toPlainText(), QStringLiteral("父任务"));

        // A task without a list: the inbox.
        const QString inboxTask = f.addTask(QStringLiteral("收件"));
        // A task with no list shows the localized inbox name in the bar.
        select(inboxTask);
        QCOMPARE(page->barTitle(), S::of().inbox());
    }

    // The bar's tooltip (the list's or the parent's title) shows the title as typed.
    void titleTooltipAsTyped_data()
    {
        QTest::addColumn<QString>("title");
        // Markup, a single & and a double && can each be rendered differently from the raw text by
        // a label or tooltip. The bar title and its tooltip must show them as typed, for a list
        // and for a parent alike.
        QTest::newRow("markup") << QStringLiteral("<b>工作</b>");
        QTest::newRow("ampersand") << QStringLiteral("R&D");
        QTest::newRow("double ampersand") << QStringLiteral("a&&b");
    }
    void titleTooltipAsTyped()
    {
        QFETCH(QString, title);
        const Category list = f.addList(title);
        const QString parent = f.addTask(title, QString(), QString(), list.categoryIndexId);
        const QString child = f.addTask(QStringLiteral("子任务"), parent);
        makePage();
        select(parent);
        QCOMPARE(page->barTitle(), title);
        QCOMPARE(shown_text::inToolTip(page->titleButton()->toolTip()), title);
        select(child);
        QCOMPARE(page->barTitle(), title);
        QCOMPARE(shown_text::inToolTip(page->titleButton()->toolTip()), title);
    }

    // ---- title and notes ----

    void textLimit_data()
    {
        QTest::addColumn<bool>("title");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("toast");
        // The title limit is 250 and the notes limit is 15000, each with its own toast.
        QTest::newRow("title") << true << 250 << "最大不能输入超过250个字符";
        QTest::newRow("notes") << false << 15000 << "最大不能输入超过15000个字符";
    }
    void textLimit()
    {
        QFETCH(bool, title);
        QFETCH(int, limit);
        QFETCH(QString, toast);
        const QString key = f.addTask(QStringLiteral("t"));
        makePage();
        select(key);
        QPlainTextEdit *edit = title ? page->titleEdit() : page->contentEdit();
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        // Text exactly at the limit is accepted and written through at once.
        const QString full(limit, QLatin1Char('a'));
        edit->setPlainText(full);
        edit->moveCursor(QTextCursor::End);
        QCOMPARE(title ? stored(key)->title : stored(key)->content, full);
        // Typing wrote the text without appending an upload.
        QCOMPARE(appendedUpdates(), 0);

        // One more character is refused. The text stays as it was, the focus leaves the field, the
        // toast shows, and the stored text is unchanged.
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->toPlainText(), full);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(f.toastText(), toast);
        QCOMPARE(title ? stored(key)->title : stored(key)->content, full);
        // Leaving the field appended the upload.
        QCOMPARE(appendedUpdates(), 1);
    }

    // A title or notes longer than the limit, made elsewhere: typing never cuts what the
    // user did not type; deleting from it is written.
    void longTextFromElsewhereStaysWhole()
    {
        QFETCH(bool, title);
        QFETCH(int, limit);
        QFETCH(QString, toast);
        QString longText;
        // Repeats the digits 0–9 until the text is 50 units past the limit. It begins
        // "0123456789", so any edit that gets through shows up in the comparison.
        for (int i = 0; longText.size() < limit + 50; ++i)
            longText += QString::number(i % 10);
        // Depending on the row, either the title or the notes is the long one; the other field
        // stays short.
        const QString key = title ? f.addTask(longText) : f.addTask(QStringLiteral("t"), QString(), longText);
        makePage();
        select(key);
        QPlainTextEdit *edit = title ? page->titleEdit() : page->contentEdit();
        const auto storedText = [&] { return title ? stored(key)->title : stored(key)->content; };
        QCOMPARE(edit->toPlainText(), longText);

        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        edit->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->toPlainText(), longText);
        // The refused key also takes the focus away, so each later step sets the focus again
        // first.
        QVERIFY(!edit->hasFocus());
        QCOMPARE(f.toastText(), toast);
        QCOMPARE(storedText(), longText);

        // A paste in the middle is refused the same way.
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        // Inserting "xyz" at position 10 through the text cursor acts as a paste into the middle
        // of the text.
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(10);
        cursor.insertText(QStringLiteral("xyz"));
        QCOMPARE(edit->toPlainText(), longText);
        QCOMPARE(storedText(), longText);

        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
        edit->moveCursor(QTextCursor::End);
        // Removing one character is accepted and written, even though the text is still over the
        // limit.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(storedText(), longText.chopped(1));
        QCOMPARE(edit->toPlainText(), longText.chopped(1));
        // Typing into it again is still refused, not cut.
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->toPlainText(), longText.chopped(1));
        QCOMPARE(storedText(), longText.chopped(1));
    }
    // Reuses textLimit's rows.
    void longTextFromElsewhereStaysWhole_data() { textLimit_data(); }

    // A cut never leaves half of a character made of two UTF-16 units.
    void cutKeepsWholeCharacters()
    {
        const QString key = f.addTask(QStringLiteral("t"));
        makePage();
        select(key);
        focusTitle();
        const QString emoji = QString::fromUtf8("😀");
        // 249 'a' plus an emoji of two UTF-16 units makes 251 units. Cutting at 250 would split
        // the pair, so the whole emoji is dropped and 249 units remain.
        page->titleEdit()->setPlainText(QString(249, QLatin1Char('a')) + emoji);
        QCOMPARE(page->titleEdit()->toPlainText(), QString(249, QLatin1Char('a')));
        // The test expects the stored title to stay "t" after this text is set.
        QCOMPARE(stored(key)->title, QStringLiteral("t"));
    }

    // With the title focused, a delivery (after a change made elsewhere) keeps the typed
    // text; once the focus is gone the next delivery shows the stored title.
    void focusedFieldKeepsTypedText()
    {
        const QString key = f.addTask(QStringLiteral("abc"));
        makePage();
        select(key);
        focusTitle();
        page->titleEdit()->moveCursor(QTextCursor::End);
        // Each keystroke is written through at once.
        QTest::keyClicks(page->titleEdit(), QStringLiteral("de"));
        QCOMPARE(stored(key)->title, QStringLiteral("abcde"));
        // Another writer changes the title and the importance meanwhile.
        f.db->updateStoredTodo(key, [](Todo &t) {
            t.title = QStringLiteral("elsewhere");
            t.importantLevel = 2;
        });
        QTRY_COMPARE(page->shownItem()->todo.importantLevel, 2);
        QCOMPARE(page->titleEdit()->toPlainText(), QStringLiteral("abcde"));
        // Without focus, the next delivery, which brings importance back to 1, also brings the
        // stored "elsewhere" title into the field.
        page->titleEdit()->clearFocus();
        f.db->updateStoredTodo(key, [](Todo &t) { t.importantLevel = 1; });
        QTRY_COMPARE(page->shownItem()->todo.importantLevel, 1);
        QCOMPARE(page->titleEdit()->toPlainText(), QStringLiteral("elsewhere"));
    }

    // Another task selected while the title has the focus: its title shows at once, the
    // typing changes only it, and the previous task's typed edit goes up.
    void selectingAnotherTaskWhileTyping()
    {
        const QString a = f.addTask(QStringLiteral("A"));
        const QString b = f.addTask(QStringLiteral("B"));
        makePage();
        select(a);
        focusTitle();
        page->titleEdit()->moveCursor(QTextCursor::End);
        // The keystroke is written to A but not yet appended for upload.
        QTest::keyClick(page->titleEdit(), Qt::Key_1);
        QCOMPARE(stored(a)->title, QStringLiteral("A1"));
        QCOMPARE(appendedUpdates(), 0);
        // Switching tasks appends A's pending edit and loads B's title, while the field keeps the
        // focus.
        select(b);
        QCOMPARE(page->titleEdit()->toPlainText(), QStringLiteral("B"));
        QCOMPARE(appendedUpdates(), 1);
        QVERIFY(page->titleEdit()->hasFocus());
        page->titleEdit()->moveCursor(QTextCursor::End);
        QTest::keyClick(page->titleEdit(), Qt::Key_2);
        settleDelivery();
        // A keeps only its own edit, and B gets the '2'.
        QCOMPARE(stored(a)->title, QStringLiteral("A1"));
        QCOMPARE(stored(b)->title, QStringLiteral("B2"));
        QCOMPARE(page->titleEdit()->toPlainText(), QStringLiteral("B2"));
    }

    // A completion written between a delivery and a keystroke stays: a keystroke changes
    // only the title of the stored row.
    void keystrokeKeepsCompletion()
    {
        const QString key = f.addTask(QStringLiteral("x"));
        makePage();
        select(key);
        settleDelivery();
        focusTitle();
        // Written straight to the database after the page's last delivery, so the page still holds
        // the incomplete row when the key is typed.
        f.db->completeTodo(*stored(key), true);
        page->titleEdit()->moveCursor(QTextCursor::End);
        QTest::keyClick(page->titleEdit(), Qt::Key_Y);
        // The keystroke left complete set and changed only the title.
        QVERIFY(stored(key)->complete);
        QCOMPARE(stored(key)->title, QStringLiteral("xy"));
        QTRY_VERIFY(page->shownItem()->todo.complete);
        // Once the completion is delivered, the completion time line shows.
        QVERIFY(page->completeTimeLabel()->parentWidget()->isVisible());
    }

    // ---- tags and pictures ----

    Tag addTag(const QString &title)
    {
        // After inserting the tag, looks it up by title among the tags with state 0. It returns a
        // default Tag when none matches.
        f.db->insertTag(title, QString());
        for (const Tag &t : f.db->tagsDao().getAllTagsWithState(0))
            if (t.title == title)
                return t;
        return {};
    }
    TagPicker *openPicker()
    {
        // A click near the area's corner opens the tag picker.
        QTest::mouseClick(page->tagsArea(), Qt::LeftButton, {}, QPoint(4, 4));
        TagPicker *picker = nullptr;
        // QTRY_VERIFY returns from the enclosing function on failure, so it runs inside a void
        // lambda here. On a time-out the test is marked failed and picker stays null for the
        // caller's QVERIFY.
        [&] { QTRY_VERIFY((picker = DialogRoute::openRoutes().isEmpty()
                                        ? nullptr
                                        : DialogRoute::openRoutes().last()->findChild<TagPicker *>())); }();
        if (picker)
            [&] { QTRY_VERIFY(picker->hasDelivered()); }();
        return picker;
    }

    // The chips, or the grey icon; the picker's "确定" leaves exactly the chosen links,
    // "取消" writes nothing.
    void tagsArea_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }
    void tagsArea()
    {
        QFETCH(bool, confirm);
        const Tag a = addTag(QStringLiteral("a"));
        const Tag b = addTag(QStringLiteral("b"));
        addTag(QStringLiteral("c"));
        const QString key = f.addTask(QStringLiteral("x"));
        // The task starts linked to c only, so one chip shows.
        f.db->insertTags(key, {QStringLiteral("c")});
        makePage();
        select(key);
        QCOMPARE(page->tagsArea()->findChildren<TodoTagWidget *>().size(), 1);
        TagPicker *picker = openPicker();
        QVERIFY(picker);
        QCOMPARE(picker->selection().size(), 1);
        const Tag c = picker->selection().first();
        QCOMPARE(c.title, QStringLiteral("c"));
        // Toggles c off and a and b on.
        picker->toggle(c);
        picker->toggle(a);
        picker->toggle(b);
        if (confirm)
            picker->confirm();
        else
            picker->cancel();
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());
        QStringList linked = f.tagTitlesOf(key);
        linked.sort();
        // Confirming leaves exactly a and b linked; cancelling leaves c.
        QCOMPARE(linked, confirm ? (QStringList{QStringLiteral("a"), QStringLiteral("b")}) : QStringList{"c"});
        if (confirm) {
            QTRY_COMPARE(page->tagsArea()->findChildren<TodoTagWidget *>().size(), 2);
            // An empty tag list drops every link. The chips go and the grey icon shows.
            f.db->insertTags(key, {});
            QTRY_VERIFY(page->tagsArea()->findChildren<TodoTagWidget *>().isEmpty());
            QVERIFY(page->tagsArea()->findChild<QLabel *>(QStringLiteral("DetailTagIcon"))->isVisible());
        }
    }

    // Tab from the importance button reaches the tags area, named even while it shows
    // only the grey icon; Enter opens the tag picker and Space does too.
    void tagsAreaFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void tagsAreaFromTheKeyboard()
    {
        QFETCH(int, key);
        addTag(QStringLiteral("a"));
        // Named key0 because key already holds the fetched key code.
        const QString key0 = f.addTask(QStringLiteral("x"));
        makePage();
        select(key0);
        settleDelivery();
        QWidget *tags = page->tagsArea();
        auto *icon = tags->findChild<QLabel *>(QStringLiteral("DetailTagIcon"));
        QVERIFY(icon && icon->isVisible());
        // The icon and the area carry a tooltip and an accessible name even when no tag is linked.
        QVERIFY(!icon->toolTip().isEmpty() && !icon->accessibleName().isEmpty());
        QVERIFY(!tags->toolTip().isEmpty() && !tags->accessibleName().isEmpty());
        // The window must be active for Tab to move the focus.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        // Starting from the complete box, three Tabs must reach the date, the importance and the
        // tags, in that order.
        page->completeBox()->setFocus(Qt::TabFocusReason);
        QStringList order;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({QStringLiteral("DetailDate"), QStringLiteral("DetailImportance"),
                                     QStringLiteral("DetailTags")}));
        // The key pressed on the area opens a route holding a TagPicker.
        QTest::keyClick(tags, Qt::Key(key));
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        QVERIFY(DialogRoute::openRoutes().last()->findChild<TagPicker *>());
    }

    // "确定" untouched after the linked tag was renamed elsewhere: the same tag stays
    // linked, none is made under the old title.
    void untouchedConfirmKeepsRenamedTag()
    {
        Tag work = addTag(QStringLiteral("work"));
        const QString key = f.addTask(QStringLiteral("x"));
        f.db->insertTags(key, {QStringLiteral("work")});
        makePage();
        select(key);
        settleDelivery();
        TagPicker *picker = openPicker();
        QVERIFY(picker);
        // The tag is renamed while the picker is already open, before the confirm.
        work.title = QStringLiteral("job");
        QVERIFY(f.db->updateTag(work));
        picker->confirm();
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());
        // The link follows the tag row and now reads "job". Counting tags titled "work" afterwards
        // shows that none was made under the old title.
        QCOMPARE(f.tagTitlesOf(key), QStringList{QStringLiteral("job")});
        int named = 0;
        for (const Tag &t : f.db->tagsDao().getAllTagsWithState(0))
            named += t.title == QLatin1String("work");
        QCOMPARE(named, 0);
    }

    // The page hands its task's pictures to the section and follows their changes.
    void pictureSection()
    {
        const QString key = f.addTask(QStringLiteral("x"));
        makePage();
        select(key);
        QCOMPARE(page->imageSection()->todoIndexId(), key);
        QVERIFY(page->imageSection()->urls().isEmpty());
        // subImages holds a JSON array of URLs as a string, and the section follows the stored
        // change.
        f.db->updateStoredTodo(key, [](Todo &t) { t.subImages = QStringLiteral("[\"https://a.example/1.png\"]"); });
        QTRY_COMPARE(page->imageSection()->urls(), QStringList{QStringLiteral("https://a.example/1.png")});
    }

    // ---- the controls ----

    // "清除" in the date dialog: no date, time, reminders or repeat; endCount 0,
    // repeatPeriod 1. "确定" stores the edited fields.
    void dateDialogClear()
    {
        const QString key = f.addTask(QStringLiteral("x"));
        // Fills every field the clear has to reset: both dates, the time, the period flag, the
        // reminders, the repeat mode and weekdays, the end mode and count, the repeat period and
        // the weekend skip.
        f.db->updateStoredTodo(key, [](Todo &t) {
            t.dateYear = 2024;
            t.dateMonth = 5;
            t.dateDay = 20;
            t.timeHour = 9;
            t.timeMinute = 30;
            t.isPeriod = true;
            t.dateYear2 = 2024;
            t.dateMonth2 = 5;
            t.dateDay2 = 22;
            t.todoNoticeList = QStringLiteral("[600000]");
            t.repeatMode = 2;
            t.selectedWeeks = QStringLiteral("[1]");
            t.endMode = 1;
            t.endCount = 5;
            t.repeatPeriod = 3;
            t.isJumpWeekends = true;
        });
        makePage();
        select(key);
        page->dateButton()->click();
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        auto *clear = DialogRoute::openRoutes().last()->findChild<QAbstractButton *>(QStringLiteral("ClearButton"));
        QVERIFY(clear);
        clear->click();
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());
        // After a clear: dates 0, times -1, no period, empty reminder and weekday strings, repeat
        // and end modes 0, endCount 0 and repeatPeriod 1. The title is untouched.
        const Todo t = *stored(key);
        QCOMPARE(t.dateYear, 0);
        QCOMPARE(t.dateYear2, 0);
        QCOMPARE(t.timeHour, -1);
        QCOMPARE(t.timeMinute, -1);
        QVERIFY(!t.isPeriod);
        QCOMPARE(t.todoNoticeList, QString());
        QCOMPARE(t.repeatMode, 0);
        QCOMPARE(t.selectedWeeks, QString());
        QCOMPARE(t.endMode, 0);
        QCOMPARE(t.endCount, 0);
        QCOMPARE(t.repeatPeriod, 1);
        QVERIFY(!t.isJumpWeekends);
        QCOMPARE(t.title, QStringLiteral("x"));
    }

    // Each control writes only its own fields of the stored row: a completion written after
    // the page's last delivery stays.
    void controlsWriteOnlyTheirFields_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("importance") << "importance";
        QTest::newRow("date") << "date";
        QTest::newRow("list") << "list";
    }
    void controlsWriteOnlyTheirFields()
    {
        QFETCH(QString, control);
        const Category work = f.addList(QStringLiteral("工作"));
        const QString key = f.addTask(QStringLiteral("x"));
        makePage();
        select(key);
        settleDelivery();
        // Written elsewhere, not yet delivered to the page.
        f.db->completeTodo(*stored(key), true);
        QVERIFY(!page->shownItem()->todo.complete);
        if (control == QLatin1String("importance")) {
            page->importanceButton()->click();
            QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
            QAbstractButton *row = nullptr;
            QTRY_VERIFY((row = DialogRoute::openRoutes().last()->findChild<QAbstractButton *>(
                             QStringLiteral("SelectionRow2"))));
            QTest::mouseClick(row, Qt::LeftButton);
            QTRY_COMPARE(stored(key)->importantLevel, 2);
        } else if (control == QLatin1String("date")) {
            page->dateButton()->click();
            QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
            // Confirming the dialog on this dateless task stores a date in kNow's year.
            DialogRoute::openRoutes().last()->findChild<QAbstractButton *>(QStringLiteral("ConfirmButton"))->click();
            QTRY_COMPARE(stored(key)->dateYear, 2024);
        } else {
            // On a top-level task the bar title opens the list chooser.
            QTest::mouseClick(page->titleButton(), Qt::LeftButton);
            SelectedCategoryTagWidget *chooser = nullptr;
            QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
            QTRY_VERIFY((chooser = DialogRoute::openRoutes().last()->findChild<SelectedCategoryTagWidget *>()));
            QTRY_VERIFY(chooser->row(QStringLiteral("工作")));
            QTest::mouseClick(chooser->row(QStringLiteral("工作")), Qt::LeftButton);
            QTRY_COMPARE(stored(key)->categoryIndexId, work.categoryIndexId);
        }
        // Whichever control wrote, the stored completion and title survive.
        QVERIFY(stored(key)->complete);
        QCOMPARE(stored(key)->title, QStringLiteral("x"));
    }

    void repeatLine_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("endMode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("line");
        // The remaining count is endCount less number: 5 − 2 gives 剩余3次. endMode 0 reads as
        // forever and endMode 2 as until the end date.
        QTest::newRow("weekly, 3 left") << 2 << 1 << 5 << 2 << "重复：每周，剩余3次。";
        QTest::newRow("daily, forever") << 1 << 0 << 2 << 0 << "重复：每天，无限循环。";
        QTest::newRow("monthly, until") << 3 << 2 << 0 << 0 << "重复：每月，截止到2024年12月31日。";
        QTest::newRow("Ebbinghaus") << 5 << 0 << 0 << 0 << "重复：艾宾浩斯，无限循环。";
        // Unknown mode 9 leaves the mode name empty, but the rest of the line keeps its form.
        QTest::newRow("unknown mode") << 9 << 0 << 0 << 0 << "重复：，无限循环。";
    }
    void repeatLine()
    {
        QFETCH(int, mode);
        QFETCH(int, endMode);
        QFETCH(int, count);
        QFETCH(int, number);
        QFETCH(QString, line);
        Todo t;
        t.repeatMode = mode;
        t.endMode = endMode;
        t.endCount = count;
        t.number = number;
        t.endDateYear = 2024;
        t.endDateMonth = 12;
        t.endDateDay = 31;
        QCOMPARE(TodoDetailPage::repeatLine(t), line);
    }

    // The date text beside the box is drawn whole wherever it fits, for each kind of date
    // text, at the widths the pane has: a page of its own on a small window, and beside
    // the list (5 of 11 parts of the window's width) on a large one.
    void dateTextWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // Each kind is paired with five widths from 360 to 840, fifty rows in all. kNow keeps the
        // relative words fixed.
        const QList<std::pair<const char *, const char *>> kinds{
            {"no date", "无日期"},
            {"date only", "今天 全天"},
            {"all day with a time", "明天 全天"},
            {"date and time", "今天 09:00"},
            {"overdue", "过期3天 全天"},
            {"done", "3天前 全天"},
            {"period within a day", "今天 09:00-10:30"},
            {"period with times", "今天 09:00——3天后 18:30"},
            {"period of whole days", "今天——后天 全天"},
            {"repeating", "今天 全天"},
        };
        for (const auto &[kind, text] : kinds)
            for (int width : {360, 430, 512, 640, 840})
                QTest::addRow("%s, %d wide", kind, width) << QString::fromLatin1(kind) << QString::fromUtf8(text) << width;
    }
    void dateTextWhole()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        const QString key = f.addTask(QStringLiteral("x"));
        f.db->updateStoredTodo(key, [&kind](Todo &t) {
            // start sets the first date to kNow plus the given days. An hour and minute of -1 mean
            // no time.
            const auto start = [&t](int days, int hour, int minute) {
                const QDate d = kNow.date().addDays(days);
                t.dateYear = d.year();
                t.dateMonth = d.month();
                t.dateDay = d.day();
                t.timeHour = hour;
                t.timeMinute = minute;
            };
            // end sets the second date and also turns the task into a period.
            const auto end = [&t](int days, int hour, int minute) {
                const QDate d = kNow.date().addDays(days);
                t.isPeriod = true;
                t.dateYear2 = d.year();
                t.dateMonth2 = d.month();
                t.dateDay2 = d.day();
                t.timeHour2 = hour;
                t.timeMinute2 = minute;
            };
            // "no date" matches no branch and keeps the task dateless.
            if (kind == QLatin1String("date only") || kind == QLatin1String("repeating")) {
                start(0, -1, -1);
                t.repeatMode = kind == QLatin1String("repeating") ? 1 : 0;
            } else if (kind == QLatin1String("all day with a time")) {
                // isAllDay outranks the 9:00 time, so the text reads 全天.
                start(1, 9, 0);
                t.isAllDay = true;
            } else if (kind == QLatin1String("date and time")) {
                start(0, 9, 0);
            } else if (kind == QLatin1String("overdue") || kind == QLatin1String("done")) {
                // Three days before kNow reads as overdue while the task is open, and as "3天前"
                // once it is complete.
                start(-3, -1, -1);
                t.complete = kind == QLatin1String("done");
            } else if (kind == QLatin1String("period within a day")) {
                start(0, 9, 0);
                end(0, 10, 30);
            } else if (kind == QLatin1String("period with times")) {
                start(0, 9, 0);
                end(3, 18, 30);
            } else if (kind == QLatin1String("period of whole days")) {
                start(0, -1, -1);
                end(2, -1, -1);
                t.isAllDay = true;
            }
        });
        // The window is resized before the page is built, so the page lays out at that width.
        f.window->resize(width, 700);
        makePage();
        select(key);
        settleDelivery();
        // Both the button's text and the text the page reports as drawn must be the whole string.
        QCOMPARE(page->dateButton()->text(), text);
        QCOMPARE(page->dateShownText(), text);
    }

    void noticeLine_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("line");
        // Entries are milliseconds before the time. 600000 ms is 10 minutes and 90000000 ms is 25
        // hours, shown as 1天1小时, and the entries are joined by 、.
        QTest::newRow("timed") << "[600000, 90000000]" << false << "提醒：提前10分钟、提前1天1小时。";
        QTest::newRow("all day") << "[118800000]" << true << "提醒：提前1天 (上午09:00)。";
        // An empty, malformed or non-array list gives the bare prefix. Entries of an array that
        // are not numbers are skipped.
        QTest::newRow("empty list") << "[]" << false << "提醒：";
        QTest::newRow("malformed") << "[6000" << false << "提醒：";
        QTest::newRow("not a list") << "{\"a\":1}" << false << "提醒：";
        QTest::newRow("wrong entries skipped") << "[\"x\", 600000, null]" << false << "提醒：提前10分钟。";
    }
    void noticeLine()
    {
        QFETCH(QString, list);
        QFETCH(bool, allDay);
        QFETCH(QString, line);
        const QString key = f.addTask(QStringLiteral("x"));
        f.db->updateStoredTodo(key, [&](Todo &t) {
            t.dateYear = 2024;
            t.dateMonth = 6;
            t.dateDay = 1;
            // An all-day task carries -1 for hour and minute.
            t.timeHour = allDay ? -1 : 10;
            t.timeMinute = allDay ? -1 : 0;
            t.isAllDay = allDay;
            t.todoNoticeList = list;
        });
        makePage();
        select(key);
        QVERIFY(page->noticeLabel()->isVisible());
        QCOMPARE(page->noticeLabel()->text(), line);
        // These tasks set no repeat, and the repeat line stays hidden.
        QVERIFY(!page->repeatLabel()->isVisible());
    }

    void focusChip_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "开始专注";
        // 1500 seconds is 25 minutes, shown as 25m. With no focus time the chip offers to start.
        QTest::newRow("25 minutes") << 1500 << "已专注：25m";
    }
    void focusChip()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        const QString key = f.addTask(QStringLiteral("x"));
        f.db->addFocusLength(key, seconds);
        makePage();
        select(key);
        QVERIFY(page->focusChip()->isVisible());
        QCOMPARE(page->focusChipText(), text);
        // pageIndex is set to 1 first, so the change to 3 can only come from the click.
        ThemeWrapper::of<PageIndexProvider>().pageIndex = 1;
        QTest::mouseClick(page->focusChip(), Qt::LeftButton);
        // The click stores the task as the database's selectedTodo and also selects it.
        QVERIFY(f.db->selectedTodo.has_value());
        QCOMPARE(f.db->selectedTodo->todoIndexId, key);
        QCOMPARE(ThemeWrapper::of<PageIndexProvider>().pageIndex, 3);
        QCOMPARE(selected(), key);
    }

    void focusChipHiddenWithoutFocusTab()
    {
        // With openTomato off, the chip is hidden.
        ThemeWrapper::of<GlobalSettingProvider>().openTomato = false;
        const QString key = f.addTask(QStringLiteral("x"));
        makePage();
        select(key);
        QVERIFY(!page->focusChip()->isVisible());
    }

    void creationLine()
    {
        const QString key = f.addTask(QStringLiteral("x"));
        // generateTime is in milliseconds. The expected text is its local time under the TZ set in
        // initTestCase.
        f.db->updateStoredTodo(key, [](Todo &t) { t.generateTime = 1700000000000; });
        makePage();
        select(key);
        QCOMPARE(page->createTimeLabel()->text(), QStringLiteral("2023-11-15 06:13:20"));
        QVERIFY(page->createTimeLabel()->isVisible());
        // The task is not complete, so the completion time line stays hidden.
        QVERIFY(!page->completeTimeLabel()->isVisible());
    }

    // "删除" (no confirmation): a sub-task leaves the parent shown, a top-level task the
    // empty state.
    void deleteFromMenu_data()
    {
        QTest::addColumn<bool>("sub");
        QTest::newRow("sub-task") << true;
        QTest::newRow("top-level") << false;
    }
    void deleteFromMenu()
    {
        QFETCH(bool, sub);
        // confirmDelete off makes 删除 delete at once, without a dialog.
        ThemeWrapper::of<GlobalSettingProvider>().confirmDelete = false;
        const QString parent = f.addTask(QStringLiteral("P"));
        const QString child = f.addTask(QStringLiteral("C"), parent);
        makePage();
        select(sub ? child : parent);
        // The menu is built with no parent, and the unique_ptr owns it.
        std::unique_ptr<QMenu> menu(page->buildMoreMenu(nullptr));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        // The menu holds exactly two actions, and index 1 is 删除.
        QCOMPARE(texts, (QStringList{QStringLiteral("设为维尔克"), QStringLiteral("删除")}));
        QCOMPARE(page->shownItem()->todo.parentIndexId, sub ? parent : QString());
        menu->actions().at(1)->trigger();
        if (sub) {
            QCOMPARE(selected(), parent);
            QTRY_COMPARE(page->face(), TodoDetailPage::Face::Task);
            QCOMPARE(page->shownKey(), parent);
            // The child's row is gone from the database.
            QVERIFY(!stored(child));
        } else {
            // Deleting a top-level task clears the selection and shows the Empty face.
            QCOMPARE(selected(), QString());
            QCOMPARE(page->face(), TodoDetailPage::Face::Empty);
        }
    }

    // "添加子任务" opens the page's input with the focus; a sub-task typed there is listed
    // and the input closes.
    void addSubTask()
    {
        const QString key = f.addTask(QStringLiteral("P"));
        makePage();
        select(key);
        QVERIFY(!page->inputContainer()->isVisible());
        page->addSubTodoButton()->click();
        // The input shows at once after the click; its focus may arrive later.
        QVERIFY(page->inputContainer()->isVisible());
        NewTodoInputWidget *input = page->inputContainer()->input();
        QTRY_VERIFY(input->textEdit()->hasFocus());
        QTest::keyClicks(input->textEdit(), QStringLiteral("child"));
        // confirm adds the typed sub-task with key as its parent and closes the input.
        input->confirm();
        QTRY_VERIFY(!page->inputContainer()->isVisible());
        QTRY_COMPARE(page->subTodoList()->todoModel()->rowCount(), 1);
        QCOMPARE(page->subTodoList()->todoModel()->entries().first().item->todo.title, QStringLiteral("child"));
        QCOMPARE(page->subTodoList()->todoModel()->entries().first().item->todo.parentIndexId, key);
    }

    // Another task selected while the sub-task input is open: the input closes, so a
    // sub-task typed afterwards can't land under the previous task.
    void selectingAnotherClosesSubTaskInput()
    {
        const QString a = f.addTask(QStringLiteral("A"));
        const QString b = f.addTask(QStringLiteral("B"));
        makePage();
        select(a);
        page->addSubTodoButton()->click();
        QVERIFY(page->inputContainer()->isVisible());
        select(b);
        QVERIFY(!page->inputContainer()->isVisible());
        // The provider's flag is lowered as well.
        QVERIFY(!draft().ifShowSubTodoInput);
    }

    // Of several pages with input id 1, only the one on screen takes the focus.
    void onlyVisibleInputTakesFocus()
    {
        const QString key = f.addTask(QStringLiteral("P"));
        auto *stack = new QStackedWidget(f.window.get());
        const QList<TodoDetailPage *> pages = pagesOnTabs(stack);
        f.show();
        select(key);
        // The focus goes to the input of the page on the current tab.
        pages[1]->addSubTodoButton()->click();
        QTRY_VERIFY(pages[1]->inputContainer()->input()->textEdit()->hasFocus());
        f.settle();
        // Showing tab 2 hands the focus to neither of the other pages' inputs.
        stack->setCurrentIndex(2);
        f.settle();
        QVERIFY(!pages[2]->inputContainer()->input()->textEdit()->hasFocus());
        QVERIFY(!pages[0]->inputContainer()->input()->textEdit()->hasFocus());
    }

    // A task whose title and notes are each one run of 100,000 characters: the page on the
    // current tab shows both whole; pages on hidden tabs follow the selection but lay the
    // task out only once they are shown, and nothing is written back.
    void hiddenPagesLayOutWhenShown()
    {
        // Each run of 100,000 characters is far past both limits. The page must show it whole,
        // with nothing cut or written.
        const QString title(100000, QLatin1Char('t'));
        const QString notes(100000, QLatin1Char('n'));
        const QString key = f.addTask(title, QString(), notes);
        auto *stack = new QStackedWidget(f.window.get());
        const QList<TodoDetailPage *> pages = pagesOnTabs(stack);
        f.show();
        select(key);
        settleDelivery();
        QCOMPARE(pages[1]->face(), TodoDetailPage::Face::Task);
        QCOMPARE(pages[1]->titleEdit()->toPlainText(), title);
        QCOMPARE(pages[1]->contentEdit()->toPlainText(), notes);
        // The hidden pages know the key, but their editors stay empty.
        for (int i : {0, 2}) {
            QCOMPARE(pages[i]->shownKey(), key);
            QCOMPARE(pages[i]->titleEdit()->toPlainText(), QString());
            QCOMPARE(pages[i]->contentEdit()->toPlainText(), QString());
        }
        // Showing tab 0 lays that page out, while page 2 stays empty.
        stack->setCurrentIndex(0);
        f.settle();
        QCOMPARE(pages[0]->face(), TodoDetailPage::Face::Task);
        QCOMPARE(pages[0]->titleEdit()->toPlainText(), title);
        QCOMPARE(pages[0]->contentEdit()->toPlainText(), notes);
        QCOMPARE(pages[2]->titleEdit()->toPlainText(), QString());
        // The stored text is unchanged and no upload is appended.
        QCOMPARE(stored(key)->title, title);
        QCOMPARE(stored(key)->content, notes);
        QCOMPARE(appendedUpdates(), 0);
    }

    // Opened from the calendar (id 4) in a dialog: Esc on a sub-task shows the parent and
    // the dialog stays; on a top-level task the dialog closes and the selection goes; with
    // no task the dialog just closes.
    void leaveInCalendarDialog()
    {
        const QString parent = f.addTask(QStringLiteral("P"));
        const QString child = f.addTask(QStringLiteral("C"), parent);
        f.show();
        select(child);
        // Built with input id 4 and no parent; openPage hosts it in a route over the window.
        auto *detail = new TodoDetailPage(4);
        PageUtil::openPage(f.window.get(), detail);
        QTRY_COMPARE(DialogRoute::openRoutes().size(), 1);
        DialogRoute *route = DialogRoute::openRoutes().first();
        // The first Esc on the sub-task selects the parent and keeps the dialog open. The second
        // Esc, on the top-level parent, closes it and clears the selection.
        QTest::keyClick(route, Qt::Key_Escape);
        QCOMPARE(selected(), parent);
        QVERIFY(!route->isClosed());
        QCOMPARE(detail->shownKey(), parent);
        QTest::keyClick(route, Qt::Key_Escape);
        QVERIFY(route->isClosed());
        QCOMPARE(selected(), QString());

        // A click outside the dialog is a leave too.
        select(child);
        auto *clicked = new TodoDetailPage(4);
        PageUtil::openPage(f.window.get(), clicked);
        QTRY_COMPARE(DialogRoute::openRoutes().size(), 1);
        route = DialogRoute::openRoutes().first();
        // A click at (2,2) lands on the barrier and leaves the page just as Esc does.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(selected(), parent);
        QVERIFY(!route->isClosed());
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(route->isClosed());
        QCOMPARE(selected(), QString());
        // Lets the closed route finish going away before the next dialog opens.
        f.settle();

        // Nothing selected: the closing goes on.
        auto *again = new TodoDetailPage(4);
        PageUtil::openPage(f.window.get(), again);
        QTRY_COMPARE(DialogRoute::openRoutes().size(), 1);
        route = DialogRoute::openRoutes().first();
        // With nothing selected, a single Esc closes the dialog.
        QTest::keyClick(route, Qt::Key_Escape);
        QVERIFY(route->isClosed());
    }
};

QTEST_MAIN(TstTodoDetailPage)
#include "tst_todo_detail_page.moc"
