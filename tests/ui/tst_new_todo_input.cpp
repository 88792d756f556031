// The new-task input: the insert with its hashtags, list and message, the length limits,
// the tag suggestions, the keys, and the overlay that opens and closes it.
#include "todo_page_fixture.h"
#include "offline_connectivity.h"

#include "shown_checks.h"

#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "ui/todo/hash_tag_highlighter.h"
#include "ui/todo/new_todo_input_widget.h"
#include "ui/todo/selected_category_tag_widget.h"
#include "utils/event_bus.h"
#include "utils/events.h"

#include <QApplication>
#include <QListWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

namespace {

// All date expectations derive from this fixed clock, read in local time; initTestCase pins TZ, so
// generateTime's epoch milliseconds are the same on every machine.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

NewTodoInputProvider &draft()
{
    // The draft shared with the input widget: flags, dates, list and importance are read and
    // written here by both the tests and the widget.
    return ThemeWrapper::of<NewTodoInputProvider>();
}

} // namespace

// Each slot gets a fresh fixture in init() with the fixed clock and offline connectivity, builds a
// container and, mostly, opens it before driving the input.
class TstNewTodoInput : public QObject {
    Q_OBJECT

private:
    // Set up per slot in init() and torn down in cleanup(); it owns the window that every
    // container is parented to.
    TodoPageFixture f;
    // A child of f.window, so the fixture's teardown deletes it; cleanup() only forgets the
    // pointer.
    NewTodoInputContainer *container = nullptr;

    // Valid only after makeContainer().
    NewTodoInputWidget *input() { return container->input(); }
    void makeContainer(int inputId)
    {
        // inputId 0 is the main input; other ids are sub-task inputs (see open()). The container
        // fills the window, so a click near its corner lands on the veil.
        container = new NewTodoInputContainer(inputId, f.window.get());
        container->setGeometry(f.window->rect());
        f.show();
    }
    // As the calendar's "Add" (or a detail page's "添加子任务") opens an input.
    void open(int inputId, const QString &parent = QString())
    {
        // The parent id is placed on the draft before the input is shown; it is empty for the main
        // input.
        draft().parentIndexId = parent;
        // Id 0 drives ifShowTodoInput; any other id drives ifShowSubTodoInput.
        if (inputId == 0)
            draft().setIfShowTodoInput(true);
        else
            draft().setIfShowSubTodoInput(true);
        // The focus event carries the input's id, and focus may land later in the event loop,
        // hence QTRY_VERIFY.
        eventBus().fire(TodoInputFocusEvent{true, inputId});
        QTRY_VERIFY(input()->textEdit()->hasFocus());
    }
    void setText(const QString &text)
    {
        input()->textEdit()->setPlainText(text);
        // Leaves the caret at the end, as typing would, so the suggestion lookup sees the caret
        // after the last character.
        input()->textEdit()->moveCursor(QTextCursor::End);
    }
    void setCaret(int pos)
    {
        QTextCursor c = input()->textEdit()->textCursor();
        // Positions count UTF-16 units, as QTextCursor does.
        c.setPosition(pos);
        input()->textEdit()->setTextCursor(c);
    }
    QStringList suggested()
    {
        // Collects the rows in list order whether or not the list is visible.
        QStringList out;
        for (int i = 0; i < input()->suggestions()->count(); ++i)
            out << input()->suggestions()->item(i)->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        // TZ must be set before tzset() so the C library's local time, and with it kNow's epoch
        // value, uses it.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init() { f.setUp(kNow, new OfflineConnectivity); }
    void cleanup()
    {
        container = nullptr;
        f.tearDown();
    }

    // ---- the insert ----

    void insert_data()
    {
        // title "-" means the insert is refused and nothing is stored. The removed hashtag leaves
        // the space before it, so "写周报 #work" gives "写周报 "; a lone "#" is dropped, so "x # y
        // #home" gives "x  y "; a repeated tag links once; 50 characters is the longest tag
        // allowed. The sub-task row expects no toast even with the setting on.
        QTest::addColumn<int>("inputId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<int>("importance");
        QTest::addColumn<bool>("toastSetting");
        QTest::addColumn<QString>("title");   // "-": nothing stored
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("toast");

        QTest::newRow("tag, list, importance") << 0 << "写周报 #work" << true << 2 << true << "写周报 "
                                               << QStringList{"work"} << "已添加至『工作』";
        QTest::newRow("inbox") << 0 << "写周报" << false << 0 << true << "写周报" << QStringList{}
                               << "已添加至『待办盒子』";
        QTest::newRow("lone hash dropped") << 0 << "x # y #home" << false << 0 << true << "x  y "
                                           << QStringList{"home"} << "已添加至『待办盒子』";
        QTest::newRow("same tag twice") << 0 << "#a #a" << false << 0 << true << " " << QStringList{"a"}
                                        << "已添加至『待办盒子』";
        QTest::newRow("only a tag") << 0 << "#a" << false << 0 << true << "" << QStringList{"a"}
                                    << "已添加至『待办盒子』";
        QTest::newRow("tag too long") << 0 << "#" + QString(51, QLatin1Char('a')) << false << 0 << true << "-"
                                      << QStringList{} << "标签不能超过50个字符";
        QTest::newRow("tag of 50") << 0 << "#" + QString(50, QLatin1Char('a')) << false << 0 << true << ""
                                   << QStringList{QString(50, QLatin1Char('a'))} << "已添加至『待办盒子』";
        QTest::newRow("empty") << 0 << "" << false << 0 << true << "-" << QStringList{} << "输入内容不能为空";
        QTest::newRow("setting off") << 0 << "读书" << true << 1 << false << "读书" << QStringList{} << "";
        QTest::newRow("sub-task input") << 1 << "子任务 #x" << true << 0 << true << "子任务 " << QStringList{"x"}
                                        << "";
    }
    void insert()
    {
        QFETCH(int, inputId);
        QFETCH(QString, text);
        QFETCH(bool, withList);
        QFETCH(int, importance);
        QFETCH(bool, toastSetting);
        QFETCH(QString, title);
        QFETCH(QStringList, tags);
        QFETCH(QString, toast);

        // Written straight to the provider field, so the toast setting applies to this insert.
        ThemeWrapper::of<GlobalSettingProvider>().showToastWhenInsert = toastSetting;
        const Category list = f.addList(QStringLiteral("工作"));
        const Category other = f.addList(QStringLiteral("别处"));
        // A sub-task's parent stands in another list than the draft's: the new task takes its
        // parent's.
        const QString parent = inputId == 0 ? QString() : f.addTask(QStringLiteral("parent"), {}, {}, other.categoryIndexId);
        const int before = f.allTasks().size();
        makeContainer(inputId);
        open(inputId, parent);
        // Set after open(), so the opened input reflects the chosen list or the inbox.
        draft().setSelectedCategory(withList ? std::optional<Category>(list) : std::nullopt);
        draft().importantLevel = importance;
        setText(text);
        QTest::mouseClick(input()->doneButton(), Qt::LeftButton);

        QCOMPARE(f.toastText(), toast);
        const QList<Todo> all = f.allTasks();
        // Refused: no row added, the text kept and the container left visible; the slot ends here.
        if (title == QLatin1String("-")) {
            QCOMPARE(all.size(), before);
            QCOMPARE(input()->text(), text); // kept for mending
            QVERIFY(container->isVisible());
            return;
        }
        QCOMPARE(all.size(), before + 1);
        const Todo &t = all.last();
        QCOMPARE(t.title, title);
        QCOMPARE(t.importantLevel, qint64(importance));
        QCOMPARE(t.parentIndexId, parent);
        // A sub-task goes to its parent's list; the main input uses the selected list, or the
        // empty id for the inbox.
        QCOMPARE(t.categoryIndexId,
                 inputId != 0 ? other.categoryIndexId : withList ? list.categoryIndexId : QString());
        QCOMPARE(t.generateTime, kNow.toMSecsSinceEpoch());
        QCOMPARE(f.tagTitlesOf(t.todoIndexId), tags);
        // Closed, emptied, the focus gone.
        QVERIFY(container->isHidden());
        QVERIFY(input()->text().isEmpty());
        QVERIFY(!input()->textEdit()->hasFocus());
        QCOMPARE(inputId == 0 ? draft().ifShowTodoInput : draft().ifShowSubTodoInput, false);
    }

    // The success message names the list the task went to: a list deleted meanwhile gives the inbox.
    void deletedListGivesInbox()
    {
        // The list is deleted after it was selected on the draft, so the draft still holds a stale
        // category when ✓ is pressed.
        Category list = f.addList(QStringLiteral("旧清单"));
        makeContainer(0);
        open(0);
        draft().setSelectedCategory(list);
        f.db->deleteCategory(list);
        setText(QStringLiteral("t"));
        QTest::mouseClick(input()->doneButton(), Qt::LeftButton);
        QCOMPARE(f.toastText(), QStringLiteral("已添加至『待办盒子』"));
        QCOMPARE(f.allTasks().last().categoryIndexId, QString());
    }

    // A failed insert says so and keeps the input open with its text.
    void failedInsertKeepsText()
    {
        makeContainer(0);
        open(0);
        // Removing the table makes the write fail inside the database, past the input's own
        // checks.
        f.db->database().connection().exec(QStringLiteral("DROP TABLE todos;"));
        setText(QStringLiteral("keep me #t"));
        QTest::mouseClick(input()->doneButton(), Qt::LeftButton);
        // Told once, by the facade, as every refused write is.
        QCOMPARE(f.toastText(), DatabaseProvider::saveFailedText());
        // The text, hashtag included, stays in place to be mended, and the show flag stays set.
        QCOMPARE(input()->text(), QStringLiteral("keep me #t"));
        QVERIFY(container->isVisible());
        QVERIFY(draft().ifShowTodoInput);
    }

    // ---- lengths ----

    void typingPast250()
    {
        // 250 is the limit: one more keystroke is rejected, focus is taken away and the limit
        // toast appears.
        makeContainer(0);
        open(0);
        setText(QString(250, QLatin1Char('a')));
        QTest::keyClick(input()->textEdit(), Qt::Key_B);
        QCOMPARE(input()->text(), QString(250, QLatin1Char('a')));
        QVERIFY(!input()->textEdit()->hasFocus());
        QCOMPARE(f.toastText(), QStringLiteral("最大不能输入超过250个字符"));
    }

    void pasteCut_data()
    {
        // "a" plus 125 emoji of two UTF-16 units each is 251 units. Cutting at 250 would split the
        // last pair, so 1 + 124 × 2 = 249 units are kept.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("kept");
        QTest::newRow("300 letters") << QString(300, QLatin1Char('x')) << 250;
        QString emoji = QStringLiteral("a");
        for (int i = 0; i < 125; ++i)
            emoji += QStringLiteral("😀");
        QTest::newRow("whole code points") << emoji << 249;
    }
    void pasteCut()
    {
        QFETCH(QString, pasted);
        QFETCH(int, kept);
        makeContainer(0);
        open(0);
        // The whole string goes in at once, as a paste does, rather than key by key.
        input()->textEdit()->insertPlainText(pasted);
        QCOMPARE(input()->text().size(), kept);
        QCOMPARE(input()->text(), pasted.left(kept));
        QCOMPARE(f.toastText(), QStringLiteral("最大不能输入超过250个字符"));
    }

    // A suggestion may make the text longer than 250: ✓ and Ctrl+Return refuse it.
    void suggestionPast250()
    {
        // 244 "x" plus " #ho" is 248 units; picking "home" gives 244 + " #home ".size() (7) = 251,
        // since a pick is not capped at 250.
        f.db->insertTag(QStringLiteral("home"), QString());
        makeContainer(0);
        open(0);
        setText(QString(244, QLatin1Char('x')) + QStringLiteral(" #ho"));
        QCOMPARE(suggested(), QStringList{"home"});
        input()->pickSuggestion(0);
        QCOMPARE(input()->text().size(), 251);
        // ✓ refuses text over 250 with a message different from the typing limit's.
        QTest::mouseClick(input()->doneButton(), Qt::LeftButton);
        QCOMPARE(f.toastText(), QStringLiteral("不能大于250个字符"));
        // The first toast is closed so the next toastText() reads the one that Ctrl+Return
        // produces.
        ToastUtil::current()->close();
        f.settle();
        // Focus is returned to the editor so the key event reaches it.
        input()->textEdit()->setFocus();
        QTest::keyClick(input()->textEdit(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.toastText(), QStringLiteral("不能大于250个字符"));
        QCOMPARE(f.allTasks().size(), 0);
    }

    // ---- keys ----

    // Ctrl+Return is ✓ (hashtags out of the title, tags linked); Return alone breaks the line.
    void ctrlReturnConfirms()
    {
        // Return alone inserts a newline that stays in the title; the space before the removed
        // "#t" stays as well.
        makeContainer(0);
        open(0);
        QTest::keyClicks(input()->textEdit(), QStringLiteral("a"));
        QTest::keyClick(input()->textEdit(), Qt::Key_Return);
        QTest::keyClicks(input()->textEdit(), QStringLiteral("b #t"));
        QCOMPARE(input()->text(), QStringLiteral("a\nb #t"));
        QTest::keyClick(input()->textEdit(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.allTasks().size(), 1);
        QCOMPARE(f.allTasks().first().title, QStringLiteral("a\nb "));
        QCOMPARE(f.tagTitlesOf(f.allTasks().first().todoIndexId), QStringList{"t"});
        QVERIFY(container->isHidden());

        // Ctrl+Return on an empty text is the empty check.
        open(0);
        QTest::keyClick(input()->textEdit(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(f.toastText(), QStringLiteral("输入内容不能为空"));
    }

    // Esc and a click on the veil close the input and keep its text for next time.
    void escAndVeilClose_data()
    {
        // Both ways of closing are run against the same checks.
        QTest::addColumn<bool>("esc");
        QTest::newRow("esc") << true;
        QTest::newRow("veil") << false;
    }
    void escAndVeilClose()
    {
        QFETCH(bool, esc);
        QList<TodoInputFocusEvent> events;
        // Records every focus event; the subscription is tied to the window and cancelled at the
        // end.
        auto sub = eventBus().on<TodoInputFocusEvent>(f.window.get(),
                                                      [&](const TodoInputFocusEvent &e) { events << e; });
        makeContainer(0);
        open(0);
        setText(QStringLiteral("draft text"));
        // The event from open() itself is dropped, so only the closing event is counted.
        events.clear();
        if (esc)
            QTest::keyClick(input()->textEdit(), Qt::Key_Escape);
        else
            QTest::mouseClick(container, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!draft().ifShowTodoInput);
        QVERIFY(container->isHidden());
        // The closing event may arrive through the event loop, so the check retries until exactly
        // one event has arrived.
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.first().focus, false);
        QCOMPARE(events.first().inputId, 0);
        QCOMPARE(f.allTasks().size(), 0);
        // Reopening shows the text that closing kept, and no task was stored.
        open(0);
        QCOMPARE(input()->text(), QStringLiteral("draft text"));
        sub.cancel();
    }

    // The focus event acts on its own id only.
    void focusEventForOwnId()
    {
        // A sub-task container (id 1) with its show flag set must ignore focus events for id 0.
        makeContainer(1);
        draft().setIfShowSubTodoInput(true);
        eventBus().fire(TodoInputFocusEvent{true, 0});
        f.settle();
        QVERIFY(!input()->textEdit()->hasFocus());
        eventBus().fire(TodoInputFocusEvent{true, 1});
        QTRY_VERIFY(input()->textEdit()->hasFocus());
        eventBus().fire(TodoInputFocusEvent{false, 1});
        QTRY_VERIFY(!input()->textEdit()->hasFocus());
        // The sub-task input hides the list button; its task takes the parent's list (see insert).
        QVERIFY(!input()->listButton()->isVisibleTo(input()));
    }

    // ---- hashtags and suggestions ----

    void suggestions_data()
    {
        // The caret decides the prefix. "buy #" with caret 5 suggests every tag; "buy #ho" with
        // caret 7 gives prefix "ho" (home, hobby); a space between "#" and the caret gives
        // nothing; with the caret at 2 in "#wo rest" the word runs on to "wo", so work is
        // suggested; with the caret after the x on the second line of "#h\nx", nothing is
        // suggested.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("right after #") << "buy #" << 5 << QStringList{"home", "hobby", "work"};
        QTest::newRow("prefix") << "buy #ho" << 7 << QStringList{"home", "hobby"};
        QTest::newRow("space before caret") << "buy # x" << 7 << QStringList{};
        QTest::newRow("no hash") << "buy ho" << 6 << QStringList{};
        QTest::newRow("word runs to the next space") << "#wo rest" << 2 << QStringList{"work"};
        QTest::newRow("line break does not stop") << "#h\nx" << 4 << QStringList{};
    }
    void suggestions()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QStringList, expected);
        for (const char *t : {"home", "hobby", "work"})
            f.db->insertTag(QString::fromLatin1(t), QString());
        makeContainer(0);
        open(0);
        setText(text);
        setCaret(caret);
        QStringList got = suggested();
        // Both lists are sorted, so only the set of suggestions is checked, not their order.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(got, expected);
        // The list is shown exactly when it has rows.
        QCOMPARE(input()->suggestions()->isVisibleTo(input()), !expected.isEmpty());
    }

    void pickAndTagButton()
    {
        f.db->insertTag(QStringLiteral("home"), QString());
        makeContainer(0);
        open(0);
        setText(QStringLiteral("buy #ho"));
        QCOMPARE(suggested(), QStringList{"home"});
        // The click goes to the item's centre in viewport coordinates, as a real click on the row
        // would.
        QTest::mouseClick(input()->suggestions()->viewport(), Qt::LeftButton, {},
                          input()->suggestions()->visualItemRect(input()->suggestions()->item(0)).center());
        // The pick replaces "#ho" with the whole tag plus a space and puts the caret after it:
        // "buy #home " is 10 units long.
        QCOMPARE(input()->text(), QStringLiteral("buy #home "));
        QCOMPARE(input()->textEdit()->textCursor().position(), 10);
        QVERIFY(!input()->textEdit()->textCursor().hasSelection());
        QVERIFY(input()->suggestions()->isHidden());

        setText(QStringLiteral("buy"));
        // The tag button adds "#", preceded by a space unless the text is empty, and opens the
        // suggestions for an empty prefix.
        input()->tagButton()->click();
        QCOMPARE(input()->text(), QStringLiteral("buy #"));
        QCOMPARE(suggested(), QStringList{"home"});
        input()->tagButton()->click();
        QCOMPARE(input()->text(), QStringLiteral("buy # #"));
        setText(QString());
        input()->tagButton()->click();
        QCOMPARE(input()->text(), QStringLiteral("#"));
    }

    // The highlighter marks exactly the hashtags.
    void highlight()
    {
        // Never opened: highlighting applies to the document without focus or a shown input.
        makeContainer(0);
        setText(QStringLiteral("a #b c"));
        const QTextBlock block = input()->textEdit()->document()->firstBlock();
        // formats() lists the extra formats the highlighter laid on the block; the single one must
        // cover "#b", which starts at 2 and is 2 long.
        const auto formats = block.layout()->formats();
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats.first().start, 2);
        QCOMPARE(formats.first().length, 2);
        QCOMPARE(formats.first().format.foreground().color().rgba(), HashTagHighlighter::Foreground);
        QCOMPARE(formats.first().format.background().color().rgba(), HashTagHighlighter::Background);
    }

    // ---- the draft's dates ----

    // From the calendar the task and the next draft keep the day; from the task list not.
    void calendarDayKept_data()
    {
        // The tab is the PageIndexProvider index: 2 is the calendar and 1 the task list.
        QTest::addColumn<int>("tab");
        QTest::newRow("calendar") << 2;
        QTest::newRow("task list") << 1;
    }
    void calendarDayKept()
    {
        QFETCH(int, tab);
        ThemeWrapper::of<PageIndexProvider>().pageIndex = tab;
        // As the root page presets the draft on the calendar tab.
        const QDate day(2024, 5, 20);
        draft().setSelectedDate(QDateTime(day, QTime(0, 0)));
        draft().dateYear = day.year();
        draft().dateMonth = day.month();
        draft().dateDay = day.day();
        draft().setSelectedCategory(std::nullopt);
        makeContainer(0);
        open(0);
        // The preset date makes the date text button visible before anything is typed.
        QVERIFY(input()->dateTextButton()->isVisibleTo(input()));
        QTest::keyClicks(input()->textEdit(), QStringLiteral("meet"));
        QTest::mouseClick(input()->doneButton(), Qt::LeftButton);
        const Todo t = f.allTasks().last();
        // The task keeps the preset day on either tab and goes to the inbox.
        QCOMPARE(QDate(int(t.dateYear), int(t.dateMonth), int(t.dateDay)), day);
        QCOMPARE(t.categoryIndexId, QString());
        // On the calendar tab the draft keeps the day and date for the next task; on the task list
        // both are cleared and the date button hides.
        if (tab == 2) {
            QCOMPARE(QDate(int(draft().dateYear), int(draft().dateMonth), int(draft().dateDay)), day);
            QVERIFY(draft().selectedDate.has_value());
            QVERIFY(!draft().category.has_value());
        } else {
            QCOMPARE(draft().dateYear, 0);
            QVERIFY(!draft().selectedDate.has_value());
            QVERIFY(!input()->dateTextButton()->isVisibleTo(input()));
        }
    }

    // The date dialog's "清除" leaves endCount 0; the clear after an insert gives 2.
    void clearDatesAndInsertClear()
    {
        makeContainer(0);
        open(0);
        draft().endCount = 5;
        draft().repeatMode = 2;
        draft().dateYear = 2024;
        draft().setSelectedDate(QDateTime(QDate(2024, 5, 1), QTime()));
        // Empties the repeat, the end count, the year and the selected date together.
        input()->clearDraftDates();
        QCOMPARE(draft().endCount, 0);
        QCOMPARE(draft().repeatMode, 0);
        QCOMPARE(draft().dateYear, 0);
        QVERIFY(!draft().selectedDate);
        setText(QStringLiteral("x"));
        QTest::mouseClick(input()->doneButton(), Qt::LeftButton);
        // The stored task carries the cleared draft's endCount of 0; only after the insert does
        // the draft take the 2 checked next.
        QCOMPARE(f.allTasks().last().endCount, 0);
        QCOMPARE(draft().endCount, 2);
    }

    // The date button opens the task date dialog on the draft's fields: "确定" copies every
    // field back and sets the draft's day; "清除" empties the dates (endCount 0).
    void dateDialog_data()
    {
        // The button's object name is found inside the dialog that the date button opens.
        QTest::addColumn<QString>("button");
        QTest::newRow("confirm") << QStringLiteral("ConfirmButton");
        QTest::newRow("clear") << QStringLiteral("ClearButton");
    }
    void dateDialog()
    {
        QFETCH(QString, button);
        makeContainer(0);
        open(0);
        draft().repeatMode = 2;
        draft().selectedWeeks = QStringLiteral("[3]");
        draft().endCount = 5;
        // Called after the direct field writes, so the fields reach the input before the dialog is
        // opened.
        draft().changeTodoNotify();
        input()->dateButton()->click();
        // The dialog route opens through the event loop, so the check retries until one exists.
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        auto *route = DialogRoute::openRoutes().last();
        auto *b = route->findChild<QAbstractButton *>(button);
        QVERIFY(b);
        b->click();
        // Both buttons close the dialog.
        QTRY_VERIFY(DialogRoute::openRoutes().isEmpty());
        if (button == QStringLiteral("ConfirmButton")) {
            // Opened undated on 2024-05-15: today, with the end two days on filled in.
            QCOMPARE(draft().dateYear, 2024);
            QCOMPARE(draft().dateMonth, 5);
            QCOMPARE(draft().dateDay, 15);
            QCOMPARE(draft().dateDay2, 17);
            QCOMPARE(draft().repeatMode, 2);
            QCOMPARE(draft().selectedWeeks, QStringLiteral("[3]"));
            QCOMPARE(draft().endCount, 5);
            QVERIFY(draft().selectedDate.has_value());
            QCOMPARE(draft().selectedDate->date(), QDate(2024, 5, 15));
            QTRY_VERIFY(input()->dateTextButton()->isVisibleTo(input()));
        } else {
            // "清除" empties the dates and the repeat settings rather than keeping the values set
            // before opening.
            QCOMPARE(draft().dateYear, 0);
            QCOMPARE(draft().repeatMode, 0);
            QCOMPARE(draft().endCount, 0);
            QVERIFY(!draft().selectedDate.has_value());
        }
    }

    // The list button opens the chooser with the lists only; a pick becomes the draft's list
    // and the button row names it.
    void listChooser()
    {
        f.addList(QStringLiteral("工作"));
        makeContainer(0);
        open(0);
        // With no list chosen, the button shows the inbox's name.
        QCOMPARE(input()->listNameButton()->text(), QStringLiteral("待办盒子"));
        input()->listButton()->click();
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        SelectedCategoryTagWidget *chooser = nullptr;
        // The chooser is built after the route opens, so it is found with a retrying assignment.
        QTRY_VERIFY((chooser = DialogRoute::openRoutes().last()->findChild<SelectedCategoryTagWidget *>()));
        // For the draft the chooser shows lists only: the date mode and tags are off.
        QVERIFY(!chooser->options().enableDateMode);
        QVERIFY(!chooser->options().enableTag);
        // Rows are looked up by title and may appear later, so the lookup is retried.
        QTRY_VERIFY(chooser->row(QStringLiteral("工作")));
        QTest::mouseClick(chooser->row(QStringLiteral("工作")), Qt::LeftButton);
        QTRY_VERIFY(draft().category.has_value());
        QCOMPARE(draft().category->title, QStringLiteral("工作"));
        QCOMPARE(input()->listNameButton()->text(), QStringLiteral("工作"));
    }

    // A list's and a tag's title show as typed on the list button and in the tooltips.
    void userTextShownAsTyped_data()
    {
        // Each title could be misread when shown: as rich-text markup, as a mnemonic "&" that is
        // hidden and underlines the next letter, or as "&&" collapsing to "&".
        QTest::addColumn<QString>("title");
        QTest::newRow("markup") << QStringLiteral("<b>工作</b>");
        QTest::newRow("ampersand") << QStringLiteral("R&D");
        QTest::newRow("double ampersand") << QStringLiteral("a&&b");
    }
    void userTextShownAsTyped()
    {
        QFETCH(QString, title);
        const Category list = f.addList(title);
        f.db->insertTag(title, QString());
        makeContainer(0);
        open(0);
        draft().setSelectedCategory(list);
        QToolButton *name = input()->listNameButton();
        // onButton and inToolTip turn the shown string back into the title it displays, so the
        // compare shows the user sees the title as typed. The button must carry no keyboard
        // mnemonic.
        QTRY_COMPARE(shown_text::onButton(name->text()), title);
        QVERIFY(!shown::hasMnemonic(name->text()));
        QCOMPARE(shown_text::inToolTip(name->toolTip()), title);
        // A bare "#" lists every tag, here only the one with this title.
        setText(QStringLiteral("#"));
        QTRY_COMPARE(suggested(), QStringList{title});
        QCOMPARE(shown_text::inToolTip(input()->suggestions()->item(0)->toolTip()), title);
    }

    // The importance sheet sets the draft's level.
    void importance()
    {
        makeContainer(0);
        open(0);
        input()->importanceButton()->click();
        QTRY_VERIFY(!DialogRoute::openRoutes().isEmpty());
        auto *route = DialogRoute::openRoutes().last();
        // The row is found by object name; its number 2 is the level that picking it sets.
        auto *choice = route->findChild<QAbstractButton *>(QStringLiteral("SelectionRow2"));
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        // The level reaches the draft through the event loop, so the check retries.
        QTRY_COMPARE(draft().importantLevel, 2);
    }
};

QTEST_MAIN(TstNewTodoInput)
#include "tst_new_todo_input.moc"
