// The search page: its three faces, the history and its rule, the suggestions, and the
// results with the ancestor filter.
#include "todo_page_fixture.h"
#include "offline_connectivity.h"

#include "db/table_info.h"
#include "provider/todo_running_provider.h"
#include "ui/common/god_category_widget.h"
#include "ui/common/empty_widget.h"
#include "ui/todo/todo_list_view.h"
#include "ui/todo/todo_search_page.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "shown_text.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The fixed clock each test starts from, passed to the fixture in init; together with the time
// zone set in initTestCase it makes the local date and time the same on every run.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

} // namespace

// QTEST_MAIN runs each private slot as a test. init and cleanup wrap each one, so every test gets
// a fresh fixture, store and window. Tests that need a page build it with makePage after seeding
// the store.
class TstTodoSearchPage : public QObject {
    Q_OBJECT

private:
    // Holds the window, the database and the clock. It is set up in init and torn down in cleanup,
    // so data added in one test never reaches the next.
    TodoPageFixture f;
    // Created with the fixture's window as parent, or the local top widget in
    // longHistoryEntryKeepsTheWindowSize, so cleanup only nulls it.
    TodoSearchPage *page = nullptr;

    // The page reads the stored history when it is built, which is why historyFromStore and the
    // other history tests save SpKeys::searchText before calling this.
    void makePage()
    {
        page = new TodoSearchPage(false, f.window.get());
        page->setGeometry(f.window->rect());
        f.show();
    }
    // Writes one raw column so a test can build rows the fixture helpers cannot make, such as a
    // parent loop, a self parent or a sync_state of -1. Only the value and the key are bound as
    // parameters.
    void setColumn(const QString &key, const QString &column, const db::SqlValue &value)
    {
        // Test data only: the column names are fixed here.
        f.db->database().write(db::todosTable(),
                               QStringLiteral("UPDATE todos SET %1 = ? WHERE todo_index_id = ?").arg(column),
                               {value, db::SqlValue(key)});
    }
    // Only depth-0 entries count, in model order. In the "grand" shape, "trip root" is listed and
    // "trip grandchild" is not listed at the top level.
    QStringList resultTitles()
    {
        QStringList out;
        for (const auto &e : page->results()->listView()->todoModel()->entries())
            if (e.depth == 0)
                out << e.item->todo.title;
        return out;
    }
    // A non-empty count label marks that a result set has arrived. settle then lets the rows lay
    // out before a test reads them.
    void searchAndSettle(const QString &text)
    {
        page->search(text);
        QTRY_VERIFY(!page->results()->countLabel()->text().isEmpty());
        f.settle();
    }
    // Maps each button's text through shown_text::onButton, so tests compare against the text as
    // typed, whatever escaping the button needs.
    QStringList historyShown()
    {
        QStringList out;
        for (auto *b : page->record()->entryButtons())
            out << shown_text::onButton(b->text());
        return out;
    }

private slots:
    // Runs once before any test, so tzset applies the zone before the first fixture reads kNow.
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void init() { f.setUp(kNow, new OfflineConnectivity); }
    // Nulls the page first so no test reuses a pointer into a window that tearDown is about to
    // drop.
    void cleanup()
    {
        page = nullptr;
        f.tearDown();
    }

    // ---- history ----

    void historyFromStore_data()
    {
        // The store holds entries, each ending in a comma. For "a,b" only "a" is shown, because
        // the final piece has no comma after it and is not an entry.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("two") << "a,b," << QStringList{"a", "b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("no trailing comma") << "a,b" << QStringList{"a"};
    }
    void historyFromStore()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        (void)SpUtil::saveData(SpKeys::searchText, stored);
        makePage();
        QCOMPARE(page->face(), TodoSearchPage::Face::History);
        QCOMPARE(historyShown(), shown);
        // The clear button exists only while there is at least one entry.
        QCOMPARE(page->record()->clearButton() != nullptr, !shown.isEmpty());
    }

    // Past searches show as typed: "&" is no shortcut mark, markup is text.
    void historyShowsTextAsTyped()
    {
        // These strings hold "&", "&&" and markup. Joined with commas plus a trailing comma, they
        // form three stored entries.
        const QStringList texts{QStringLiteral("R&D"), QStringLiteral("a&&b"), QStringLiteral("<b>x</b>")};
        (void)SpUtil::saveData(SpKeys::searchText, texts.join(QLatin1Char(',')) + QLatin1Char(','));
        makePage();
        QCOMPARE(historyShown(), texts);
        for (auto *b : page->record()->entryButtons())
            QVERIFY2(QKeySequence::mnemonic(b->text()).isEmpty(), qPrintable(b->text()));
    }

    // A past search longer than the window is cut, not laid out at its length: the window
    // keeps the size it was given, and the whole text shows on hover.
    void longHistoryEntryKeepsTheWindowSize()
    {
        // One character repeated 100 times, plus markup around an ampersand, so the entry is far
        // wider than the 400 px window and also tests that the tooltip keeps "&" and the tags as
        // text.
        const QString longText = QString(100, QChar(0x957F)) + QStringLiteral("<b>&</b>");
        (void)SpUtil::saveData(SpKeys::searchText, QStringLiteral("a,") + longText + QLatin1Char(','));
        // A local top-level widget with a zero-margin layout, so the window's size depends only on
        // the page and its minimum size hint can be checked against 400.
        QWidget top;
        auto *column = new QVBoxLayout(&top);
        column->setContentsMargins(0, 0, 0, 0);
        page = new TodoSearchPage(false);
        column->addWidget(page);
        top.resize(400, 500);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        f.settle();
        QCOMPARE(top.size(), QSize(400, 500));
        QVERIFY(top.minimumSizeHint().width() <= 400);
        QAbstractButton *entry = page->record()->entryButtons().at(1);
        QVERIFY(entry->width() <= 400);
        // The whole button is visible, so it is cut to fit rather than clipped by its parent.
        QVERIFY(entry->visibleRegion() == QRegion(entry->rect()));
        const QPoint at = entry->rect().center();
        // A ToolTip help event at the button's centre makes the button show its tooltip. hideText
        // stops it from lingering into the next test.
        QHelpEvent help(QEvent::ToolTip, at, entry->mapToGlobal(at));
        QCoreApplication::sendEvent(entry, &help);
        QCOMPARE(shown_text::inToolTip(QToolTip::text()), longText);
        QToolTip::hideText();
        // The page dies with top when this function returns, so the pointer is dropped here.
        page = nullptr;
    }

    void clearHistory()
    {
        (void)SpUtil::saveData(SpKeys::searchText, QStringLiteral("a,b,"));
        makePage();
        // After the click the stored list empties at once, while the buttons go later, which is
        // why that check uses QTRY.
        QTest::mouseClick(page->record()->clearButton(), Qt::LeftButton);
        QVERIFY(page->record()->oldSearchTexts().isEmpty());
        QTRY_VERIFY(historyShown().isEmpty());
        // The default "?" tells a stored empty string apart from a missing key, so the test checks
        // that an empty value was written.
        QCOMPARE(SpUtil::getData<QString>(SpKeys::searchText, QStringLiteral("?")), QString());
    }

    void recordRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("first") << "" << "x" << "x,";
        QTest::newRow("to the front") << "a,b," << "c" << "c,a,b,";
        QTest::newRow("equal moved up") << "a,b,c," << "b" << "b,a,c,";
        QTest::newRow("empty not kept") << "a," << "" << "a,";
        QTest::newRow("comma not kept") << "a," << "x,y" << "a,";
        // Ten stored entries plus "n" gives eleven; the new text goes first and the oldest, "10",
        // is dropped. An empty text or one containing a comma leaves the store as it was.
        QTest::newRow("at most ten") << "1,2,3,4,5,6,7,8,9,10," << "n" << "n,1,2,3,4,5,6,7,8,9,";
    }
    void recordRule()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QFETCH(QString, after);
        // record is a static function from the stored string and the new text to the new stored
        // string, so these rows need no page.
        QCOMPARE(SearchRecord::record(stored, text), after);
    }

    // A search goes to the history; an entry searched again moves up; the history reads
    // afresh when the field is empty again.
    void searchesAreRecorded()
    {
        makePage();
        // Searching switches to the results and takes focus off the field.
        page->search(QStringLiteral("trip"));
        QCOMPARE(page->face(), TodoSearchPage::Face::Results);
        QVERIFY(!page->field()->hasFocus());
        page->search(QStringLiteral("plan"));
        page->field()->clear();
        QCOMPARE(page->face(), TodoSearchPage::Face::History);
        // The newest search comes first. The list is read afresh because the field became empty.
        QCOMPARE(historyShown(), (QStringList{"plan", "trip"}));
        // Entry 1 is "trip". Clicking it fills the field, searches again and moves "trip" to the
        // front of the store.
        QTest::mouseClick(page->record()->entryButtons().at(1), Qt::LeftButton);
        QCOMPARE(page->field()->text(), QStringLiteral("trip"));
        QCOMPARE(page->face(), TodoSearchPage::Face::Results);
        QCOMPARE(SpUtil::getData<QString>(SpKeys::searchText, QString()), QStringLiteral("trip,plan,"));
    }

    // ---- faces and suggestions ----

    void cursorShowsSuggestions()
    {
        // The tag gives the second suggestion and the task gives a result for the later search.
        f.db->insertTag(QStringLiteral("tripod"), QString());
        f.addTask(QStringLiteral("Plan trip"));
        makePage();
        QTest::keyClicks(page->field(), QStringLiteral("trip"));
        QCOMPARE(page->face(), TodoSearchPage::Face::Suggestions);
        page->search(QStringLiteral("trip"));
        QCOMPARE(page->face(), TodoSearchPage::Face::Results);
        // Moving the cursor after a search reopens the suggestions and drops the committed search
        // text.
        page->field()->setCursorPosition(1);
        QCOMPARE(page->face(), TodoSearchPage::Face::Suggestions);
        QCOMPARE(page->searchText(), QString());
        // Item 0 is the row that searches for the typed text. Tag rows arrive afterwards, so the
        // count is awaited with QTRY.
        QCOMPARE(page->suggestions()->item(0)->text(), QStringLiteral("搜索\"trip\""));
        QTRY_COMPARE(page->suggestions()->count(), 2);
        QCOMPARE(page->suggestions()->item(1)->text(), QStringLiteral("tripod"));
        QTest::mouseClick(page->suggestions()->viewport(), Qt::LeftButton, {},
                          page->suggestions()->visualItemRect(page->suggestions()->item(0)).center());
        QCOMPARE(page->face(), TodoSearchPage::Face::Results);
        QTRY_COMPARE(page->results()->countLabel()->text(), QStringLiteral("共找到1条任务"));

        // The cross empties the field: the history shows.
        page->closeButton()->click();
        QCOMPARE(page->face(), TodoSearchPage::Face::History);
    }

    void tagSuggestionSelectsTag()
    {
        f.db->insertTag(QStringLiteral("home"), QString());
        makePage();
        QTest::keyClicks(page->field(), QStringLiteral("ho"));
        QTRY_COMPARE(page->suggestions()->count(), 2);
        QTest::mouseClick(page->suggestions()->viewport(), Qt::LeftButton, {},
                          page->suggestions()->visualItemRect(page->suggestions()->item(1)).center());
        // Picking the tag row at index 1 sets the selected tag in the database instead of
        // searching.
        QVERIFY(f.db->selectedTag.has_value());
        QCOMPARE(f.db->selectedTag->title, QStringLiteral("home"));
        QCOMPARE(page->face(), TodoSearchPage::Face::Suggestions); // as a tab it stays
    }

    // ---- results ----

    void results()
    {
        // "trip tickets" is a child of a matching task. The expected count of 4 shows it is left
        // out of the results.
        const QString plan = f.addTask(QStringLiteral("Plan trip"));
        f.addTask(QStringLiteral("trip tickets"), plan);
        // Another task whose parent does not hold the text: listed by itself.
        const QString other = f.addTask(QStringLiteral("TRIP plan"));
        // "book trip hotel" stays a result even though its parent "TRIP plan" matches too. The
        // expected titles show the parent test goes by exact case, while the match itself ignores
        // case.
        f.addTask(QStringLiteral("book trip hotel"), other);
        // Notes count too.
        f.addTask(QStringLiteral("bags"), QString(), QStringLiteral("for the trip"));
        makePage();
        searchAndSettle(QStringLiteral("trip"));
        QCOMPARE(page->results()->countLabel()->text(), QStringLiteral("共找到4条任务"));
        QStringList titles = resultTitles();
        std::sort(titles.begin(), titles.end());
        QCOMPARE(titles, (QStringList{"Plan trip", "TRIP plan", "bags", "book trip hotel"}));

        // Live: a new match shows without searching again.
        f.addTask(QStringLiteral("trip photos"));
        QTRY_COMPARE(page->results()->countLabel()->text(), QStringLiteral("共找到5条任务"));

        // A click on a row selects its task.
        f.settle();
        auto *view = page->results()->listView();
        const int row = view->todoModel()->rowOfTodo(plan);
        QVERIFY(row >= 0);
        // The delegate's text rect for the row gives a point that is sure to land on that task's
        // text.
        const TodoRowPaint p = view->todoDelegate()->describe(view->rowOption(row), view->todoModel()->index(row));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p.textRect.center());
        QCOMPARE(ThemeWrapper::of<TodoRunningProvider>().todoIndexId, plan);
    }

    void ancestorChains_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("expected");
        // "middle" lacks the text, yet its parent "trip root" has it, so "trip grandchild" is
        // hidden. The walk goes past the direct parent.
        QTest::newRow("grandparent holds it") << "grand" << QStringList{"trip root"};
        // In "loop", a's parent is b and b's parent is a. In "self", s is its own parent. Either
        // walk has to stop, and the task is still listed.
        QTest::newRow("two-task loop") << "loop" << QStringList{"trip a"};
        QTest::newRow("self loop") << "self" << QStringList{"trip s"};
        // The parent marked with sync_state -1 is not listed and does not hide its child. A parent
        // key that names no row acts the same way.
        QTest::newRow("deleted parent") << "deleted" << QStringList{"trip child"};
        QTest::newRow("missing parent") << "missing" << QStringList{"trip orphan"};
    }
    void ancestorChains()
    {
        QFETCH(QString, shape);
        QFETCH(QStringList, expected);
        if (shape == QLatin1String("grand")) {
            const QString g = f.addTask(QStringLiteral("trip root"));
            const QString p = f.addTask(QStringLiteral("middle"), g);
            f.addTask(QStringLiteral("trip grandchild"), p);
        } else if (shape == QLatin1String("loop")) {
            const QString a = f.addTask(QStringLiteral("trip a"));
            const QString b = f.addTask(QStringLiteral("other b"), a);
            setColumn(a, QStringLiteral("parent_index_id"), b);
        } else if (shape == QLatin1String("self")) {
            const QString s = f.addTask(QStringLiteral("trip s"));
            setColumn(s, QStringLiteral("parent_index_id"), s);
        } else if (shape == QLatin1String("deleted")) {
            const QString p = f.addTask(QStringLiteral("trip parent"));
            f.addTask(QStringLiteral("trip child"), p);
            setColumn(p, QStringLiteral("sync_state"), qint64(-1));
        } else {
            f.addTask(QStringLiteral("trip orphan"), QStringLiteral("no-such-key"));
        }
        makePage();
        searchAndSettle(QStringLiteral("trip"));
        QCOMPARE(resultTitles(), expected);
        QCOMPARE(page->results()->countLabel()->text(), QStringLiteral("共找到%1条任务").arg(expected.size()));
    }

    // Siblings share their parent's read: one read per ancestor in a delivery.
    void oneReadPerAncestor()
    {
        const QString root = f.addTask(QStringLiteral("root"));
        const QString p = f.addTask(QStringLiteral("parent"), root);
        for (int i = 0; i < 5; ++i)
            f.addTask(QStringLiteral("trip %1").arg(i), p);
        makePage();
        searchAndSettle(QStringLiteral("trip"));
        QCOMPARE(resultTitles().size(), 5);
        // Five siblings under the same "parent" and "root" need two reads in all, one per
        // ancestor, not one per sibling.
        QCOMPARE(page->results()->lastReadCount(), 2);
    }

    // Each row names the list of its top-most ancestor, as the one-task walk answers, also
    // through an ancestor that is itself a (differently cased) match, a missing parent and
    // a loop.
    void rowsNameTheirTopList()
    {
        const QString work = f.addList(QStringLiteral("工作")).categoryIndexId;
        const QString life = f.addList(QStringLiteral("生活")).categoryIndexId;
        f.addTask(QStringLiteral("trip own"), QString(), QString(), work);
        const QString root = f.addTask(QStringLiteral("plan"), QString(), QString(), life);
        const QString mid = f.addTask(QStringLiteral("stage"), root, QString(), work);
        // "trip leaf" has no list of its own and "stage" is in 工作, yet the expected list is 生活
        // from the top-most task "plan".
        f.addTask(QStringLiteral("trip leaf"), mid);
        const QString cased = f.addTask(QStringLiteral("TRIP plan"), QString(), QString(), work);
        f.addTask(QStringLiteral("book trip hotel"), cased, QString(), life);
        f.addTask(QStringLiteral("trip orphan"), QStringLiteral("no-such-key"), QString(), life);
        const QString a = f.addTask(QStringLiteral("trip loop"), QString(), QString(), work);
        const QString b = f.addTask(QStringLiteral("other"), a, QString(), life);
        setColumn(a, QStringLiteral("parent_index_id"), b);
        // The parent "no list" has no list, so "trip inbox" expects an empty title.
        f.addTask(QStringLiteral("trip inbox"), f.addTask(QStringLiteral("no list")));
        makePage();
        searchAndSettle(QStringLiteral("trip"));

        const QHash<QString, QString> want{{"trip own", "工作"},    {"trip leaf", "生活"}, {"TRIP plan", "工作"},
                                           {"book trip hotel", "工作"}, {"trip orphan", "生活"}, {"trip loop", "工作"},
                                           {"trip inbox", ""}};
        QHash<QString, QString> shown;
        for (const auto &e : page->results()->listView()->todoModel()->entries()) {
            if (e.depth != 0)
                continue;
            // A row without a root list is recorded as an empty string, to match the "" in want.
            shown.insert(e.item->todo.title, e.hasRootList ? e.rootListTitle : QString());
            // Each row's list must agree with the single-task answer from GodCategoryWidget, both
            // in whether it exists and in its title.
            const std::optional<Category> single = GodCategoryWidget::getGodCategory(*f.db, *e.item);
            QCOMPARE(e.hasRootList, single.has_value());
            QCOMPARE(e.rootListTitle, single ? single->title : QString());
        }
        QCOMPARE(shown, want);
    }

    void noMatch()
    {
        f.addTask(QStringLiteral("something"));
        makePage();
        // Calls search directly, not searchAndSettle, because that helper waits for a count-label
        // text that a failed search may never set. The empty state is awaited instead.
        page->search(QStringLiteral("zzz"));
        f.settle();
        QTRY_VERIFY(page->results()->showsEmpty());
        QCOMPARE(page->results()->emptyWidget()->textLabel()->text(), QStringLiteral("未搜索到相关待办事件"));
    }
};

// Generates main, which builds the application and runs every private slot of this class.
QTEST_MAIN(TstTodoSearchPage)
#include "tst_todo_search_page.moc"
