// The pictures of a task: reading the stored list, the grid and its refresh, the picture
// dialog, the menu, and removing a picture from the stored list.
#include "todo_page_fixture.h"
#include "offline_connectivity.h"

#include "ui/todo/todo_image_section.h"
#include "utils/network_image_loader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>

namespace {

// The same toast recorder as in the dialog tests: an application-wide filter that keeps the
// "ToastText" label's text of each "Toast" that is shown, and lets every event through.
class ToastRecorder : public QObject {
public:
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        return false;
    }
};

// The fixed time passed to the fixture for every test.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

} // namespace

class TstTodoImageSection : public QObject {
    Q_OBJECT

private:
    // Owns the database, the window and the clock setup through setUp, tearDown, show and settle.
    TodoPageFixture f;
    std::unique_ptr<ToastRecorder> toasts;
    TodoImageSection *section = nullptr;
    // Each address the loader hook was asked for, in order, so tests can check which pictures were
    // fetched and how often.
    QList<QUrl> fetched;
    // The size of the red picture the hook returns; preview changes it before a task is shown.
    QSize pictureSize{40, 40};

    // An address under the configured public base.
    static QString pic(const QString &name) { return TestEnv::loopbackBase() + QStringLiteral("/subimage/") + name; }
    // Writes the text straight into sub_images with SQL, so any text, even text that is not JSON,
    // can be stored for a task titled "task".
    QString addTask(const QString &subImages)
    {
        const QString key = f.addTask(QStringLiteral("task"));
        f.db->database().write(db::todosTable(), QStringLiteral("UPDATE todos SET sub_images = ? WHERE todo_index_id = ?"),
                               {db::SqlValue(subImages), db::SqlValue(key)});
        return key;
    }
    Todo stored(const QString &key) { return f.db->todosWithIndexId(key).value(0); }
    // The topmost open dialog, or null when none is open.
    static DialogRoute *top() { return DialogRoute::openRoutes().isEmpty() ? nullptr : DialogRoute::openRoutes().last(); }
    // Hands the section the key and the stored list, as a delivery of the stored task would.
    void showTask(const QString &key)
    {
        section->setTodo(key, stored(key).subImages);
        QCoreApplication::processEvents();
    }
    void rightClick(QWidget *w)
    {
        // A synthesized mouse context-menu event at the widget's centre. sendEvent delivers it at
        // once, so the menu is open when this returns.
        QContextMenuEvent e(QContextMenuEvent::Mouse, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QCoreApplication::sendEvent(w, &e);
    }
    // Clicks menu row index in the topmost route. settle then lets the action and its database
    // write finish before the stored row is read.
    void chooseInMenu(int index)
    {
        DialogRoute *menu = top();
        QVERIFY(menu);
        auto *row = menu->findChild<QAbstractButton *>(QStringLiteral("SelectionRow%1").arg(index));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        f.settle();
    }
    // Every column of the stored row but the bookkeeping that any write moves.
    static QString rowText(const Todo &t)
    {
        // Any change to these six fields shows up as a different text, so comparing before and
        // after proves nothing was written.
        return QStringLiteral("%1|%2|%3|%4|%5|%6").arg(t.title, t.subImages).arg(t.complete).arg(t.syncState).arg(t.version).arg(t.syncTime);
    }

private slots:
    void init()
    {
        f.setUp(kNow, new OfflineConnectivity);
        toasts = std::make_unique<ToastRecorder>();
        fetched.clear();
        pictureSize = QSize(40, 40);
        // Answers through the event loop, as the network does.
        NetworkImageLoader::setHookForTesting([this](const QUrl &url, QObject *owner, NetworkImageLoader::Done done) {
            fetched << url;
            QImage image;
            if (!url.fileName().startsWith(QLatin1String("broken"))) {
                image = QImage(pictureSize, QImage::Format_RGB32);
                image.fill(Qt::red);
            }
            QTimer::singleShot(0, owner, [done, image] { done(image); });
        });
        // The section is a child of the fixture window. Its 304-pixel width is what the grid
        // layout numbers below are based on.
        section = new TodoImageSection(f.window.get());
        section->setGeometry(0, 0, 304, 600);
        f.show();
    }
    void cleanup()
    {
        // The hook captures this, so it is cleared before the fixture is torn down.
        NetworkImageLoader::setHookForTesting({});
        toasts.reset();
        // Only the pointer is dropped; the section is left to its parent window.
        section = nullptr;
        f.tearDown();
    }

    // What is not a JSON array of texts reads as empty; entries of another type are skipped.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("empty array") << QStringLiteral("[]") << QStringList();
        QTest::newRow("not json") << QStringLiteral("[\"a\"") << QStringList();
        QTest::newRow("object") << QStringLiteral("{\"a\":\"b\"}") << QStringList();
        QTest::newRow("a text") << QStringLiteral("\"a\"") << QStringList();
        // In "mixed" only the text entries survive, in their order and with the duplicate "a"
        // kept; numbers, null, objects and nested arrays are skipped.
        QTest::newRow("mixed") << QStringLiteral("[\"a\",1,null,{},[\"x\"],\"b\",\"a\"]")
                               << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, urls);
        // The grid must agree with the parser, one cell for each parsed address.
        QCOMPARE(TodoImageSection::parseSubImages(text), urls);
        section->setTodo(QStringLiteral("k"), text);
        QCOMPARE(section->grid()->cells().size(), urls.size());
    }

    // Three square cells a line, 4 apart, each loaded once at its size; an address that
    // may not be fetched, or that fails, shows the error icon. A delivery with the same
    // list keeps the cells; another list builds them again.
    void grid()
    {
        // The third address is not under loopbackBase, so it is never fetched and goes straight to
        // Error; "broken.png" is fetched but answered with a null image.
        const QStringList urls{pic(QStringLiteral("1.png")), pic(QStringLiteral("broken.png")),
                               QStringLiteral("http://127.0.0.1/subimage/3.png"), pic(QStringLiteral("4.png"))};
        const QString key = addTask(TodoImageSection::encodeSubImages(urls));
        showTask(key);
        const auto cells = section->grid()->cells();
        QCOMPARE(cells.size(), 4);
        // 98-pixel cells 4 apart: x = 0, 102, 204 fill 302 of the 304 pixels. The fourth cell
        // wraps to y = 102, and the height is 98 + 4 + 98 = 200.
        QCOMPARE(cells.at(0)->geometry(), QRect(0, 0, 98, 98));
        QCOMPARE(cells.at(2)->geometry(), QRect(204, 0, 98, 98));
        QCOMPARE(cells.at(3)->geometry(), QRect(0, 102, 98, 98));
        QCOMPARE(section->grid()->height(), 200);
        // The fourth cell's picture is the last one asked for, so once it has arrived the earlier
        // deliveries have run as well.
        QTRY_COMPARE(cells.at(3)->state(), TodoImageView::State::Image);
        QCOMPARE(cells.at(0)->state(), TodoImageView::State::Image);
        QCOMPARE(cells.at(1)->state(), TodoImageView::State::Error);
        QCOMPARE(cells.at(2)->state(), TodoImageView::State::Error);
        // Only the three allowed addresses were fetched, each exactly once.
        QCOMPARE(fetched, (QList<QUrl>{QUrl(urls.at(0)), QUrl(urls.at(1)), QUrl(urls.at(3))}));

        // The same list again (another field changed): nothing rebuilt or loaded again.
        section->setTodo(key, TodoImageSection::encodeSubImages(urls));
        QCoreApplication::processEvents();
        // The same list keeps the very same cell objects, and fetched stays at 3.
        QVERIFY(section->grid()->cells() == cells);
        QCOMPARE(fetched.size(), 3);
        // Another list: built again.
        QPointer<TodoImageView> old = cells.at(0);
        section->setTodo(key, TodoImageSection::encodeSubImages({urls.at(0)}));
        QCoreApplication::processEvents();
        // A different list deletes the old cells; the QPointer becomes null.
        QVERIFY(!old);
        QCOMPARE(section->grid()->cells().size(), 1);
        // One cell needs one 98-pixel line; an empty list needs no height.
        QCOMPARE(section->grid()->heightForWidth(304), 98);
        section->setTodo(key, QStringLiteral("[]"));
        QCOMPARE(section->grid()->heightForWidth(304), 0);
    }

    // A click opens the picture fitted inside 500 × 500 (never enlarged); a click outside
    // or Esc closes it.
    void preview_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<bool>("escape");
        // Fitting in 500 × 500 keeps the aspect ratio: 1000 × 800 halves to 500 × 400, and 300 ×
        // 600 scales by 500/600 to 250 × 500. 120 × 80 already fits and stays as it is.
        QTest::newRow("wide") << QSize(1000, 800) << QSize(500, 400) << true;
        QTest::newRow("tall") << QSize(300, 600) << QSize(250, 500) << false;
        QTest::newRow("small") << QSize(120, 80) << QSize(120, 80) << true;
    }
    void preview()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, shown);
        QFETCH(bool, escape);
        // A 1000 × 800 window leaves room for a 500 × 500 preview.
        f.window->resize(1000, 800);
        pictureSize = picture;
        const QString key = addTask(TodoImageSection::encodeSubImages({pic(QStringLiteral("1.png"))}));
        showTask(key);
        TodoImageView *cell = section->grid()->cells().value(0);
        QVERIFY(cell);
        QTest::mouseClick(cell, Qt::LeftButton);
        DialogRoute *dialog = top();
        QVERIFY(dialog);
        auto *view = dialog->findChild<TodoImageView *>(QStringLiteral("TodoImagePreview"));
        QVERIFY(view);
        // The preview loads its own copy through the hook, so the test waits for it before
        // checking the fitted size.
        QTRY_COMPARE(view->state(), TodoImageView::State::Image);
        QCOMPARE(view->size(), shown);
        f.settle();
        // The dialog took the picture's size.
        const QRect inRoute(dialog->mapFromGlobal(view->mapToGlobal(QPoint(0, 0))), view->size());
        QVERIFY(dialog->panel()->geometry().contains(inRoute));
        QVERIFY(dialog->panel()->width() <= shown.width() + 1);
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
    }

    // The cells follow "添加图片" in the Tab order; Space or Enter previews a cell, the menu
    // key or Shift+F10 offers its menu, whose "删除" removes that picture.
    void cellsFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("menu");
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        // Keypad Enter arrives with KeypadModifier, so it is tested apart from Return.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
    }
    void cellsFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, menu);
        const QString a = pic(QStringLiteral("a.png")), b = pic(QStringLiteral("b.png"));
        const QString task = addTask(TodoImageSection::encodeSubImages({a, b}));
        showTask(task);
        const auto cells = section->grid()->cells();
        QCOMPARE(cells.size(), 2);
        for (TodoImageView *cell : cells)
            QVERIFY(!cell->toolTip().isEmpty() && !cell->accessibleName().isEmpty());
        // The window must be active for focus moves and key events to reach the cells.
        f.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
        section->addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(section->addButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cells.at(0));
        QTest::keyClick(cells.at(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), cells.at(1));
        QTest::keyClick(cells.at(1), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(top());
        if (menu) {
            // The menu holds no picture view; its row 1 removes b, the focused cell's picture, and
            // leaves only a stored.
            QVERIFY(!top()->findChild<TodoImageView *>());
            chooseInMenu(1);
            QCOMPARE(stored(task).subImages, TodoImageSection::encodeSubImages({a}));
        } else {
            auto *view = top()->findChild<TodoImageView *>(QStringLiteral("TodoImagePreview"));
            QVERIFY(view);
            // The preview shows the focused second cell's address, not the first.
            QCOMPARE(view->url(), b);
        }
    }

    // "添加图片" and "保存到图库" only warn on a desktop; nothing is written.
    void pcOnly()
    {
        const QString key = addTask(TodoImageSection::encodeSubImages({pic(QStringLiteral("1.png"))}));
        showTask(key);
        const QString before = rowText(stored(key));
        // On the desktop the add button only shows the toast; no dialog opens.
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        QCOMPARE(toasts->texts, QStringList{QStringLiteral("PC版暂不支持该功能")});
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        rightClick(section->grid()->cells().value(0));
        // The menu has exactly one row 0. Choosing it shows the same toast a second time and
        // writes nothing; the cell also stays.
        QCOMPARE(top()->findChildren<QAbstractButton *>(QStringLiteral("SelectionRow0")).size(), 1);
        chooseInMenu(0);
        QCOMPARE(toasts->texts.size(), 2);
        QCOMPARE(toasts->texts.last(), QStringLiteral("PC版暂不支持该功能"));
        QCOMPARE(rowText(stored(key)), before);
        QCOMPARE(section->grid()->cells().size(), 1);
    }

    // "删除" removes the first equal address of the STORED list and writes only that field:
    // a completion stored meanwhile stays; the only picture leaves "[]".
    void remove_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("storedBefore");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("hold");
        const QString a = pic(QStringLiteral("a.png")), b = pic(QStringLiteral("b.png")), c = pic(QStringLiteral("c.png"));
        // The second "a" (cell 2) is clicked, yet the first "a" of the stored list is the one
        // removed, leaving b, a.
        QTest::newRow("standing twice: the first goes")
            << QStringList{a, b, a} << QStringList{a, b, a} << 2 << TodoImageSection::encodeSubImages({b, a}) << false;
        // This row opens the menu by press and hold instead of a right click; removing the only
        // picture stores "[]".
        QTest::newRow("the only one") << QStringList{a} << QStringList{a} << 0 << QStringLiteral("[]") << true;
        // The section shows only a, but the stored list is c, a. Removing a keeps c, which was
        // added meanwhile.
        QTest::newRow("added meanwhile stays")
            << QStringList{a} << QStringList{c, a} << 0 << TodoImageSection::encodeSubImages({c}) << false;
    }
    void remove()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, storedBefore);
        QFETCH(int, cell);
        QFETCH(QString, storedAfter);
        QFETCH(bool, hold);
        const QString key = addTask(TodoImageSection::encodeSubImages(shown));
        showTask(key);
        // Meanwhile: the list changed elsewhere, and the task was completed.
        f.db->database().write(db::todosTable(), QStringLiteral("UPDATE todos SET sub_images = ?, complete = 1 WHERE todo_index_id = ?"),
                               {db::SqlValue(TodoImageSection::encodeSubImages(storedBefore)), db::SqlValue(key)});
        TodoImageView *target = section->grid()->cells().value(cell);
        QVERIFY(target);
        if (hold) {
            QTest::mousePress(target, Qt::LeftButton);
            // Waits 100 ms past the platform's press-and-hold interval, so the hold surely counts.
            QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
            QTest::mouseRelease(target, Qt::LeftButton);
            QCOMPARE(DialogRoute::openRoutes().size(), 1); // the menu, not the picture
        } else {
            rightClick(target);
        }
        chooseInMenu(1);
        const Todo after = stored(key);
        QCOMPARE(after.subImages, storedAfter);
        // Completion and title survive, so only sub_images was written, and no toast was shown.
        QVERIFY(after.complete);
        QCOMPARE(after.title, QStringLiteral("task"));
        QVERIFY(toasts->texts.isEmpty());
        // The next delivery shows the stored list.
        showTask(key);
        QCOMPARE(section->grid()->cells().size(), TodoImageSection::parseSubImages(storedAfter).size());
    }

    // The menu acts on the task it was opened for, even when the section shows another
    // task with the same picture by the time "删除" is chosen.
    void removeAfterTaskChange()
    {
        const QString a = pic(QStringLiteral("a.png"));
        const QString first = addTask(TodoImageSection::encodeSubImages({a}));
        const QString second = addTask(TodoImageSection::encodeSubImages({a}));
        showTask(first);
        // The menu is opened while the first task is shown; the second task is then shown before
        // "删除" is chosen.
        rightClick(section->grid()->cells().value(0));
        showTask(second);
        chooseInMenu(1);
        // Only the first task loses its picture; the second task keeps the same address.
        QCOMPARE(stored(first).subImages, QStringLiteral("[]"));
        QCOMPARE(stored(second).subImages, TodoImageSection::encodeSubImages({a}));
    }

    // An address the stored list no longer holds: nothing is written.
    void removeGoneAddress()
    {
        const QString a = pic(QStringLiteral("a.png"));
        const QString key = addTask(TodoImageSection::encodeSubImages({a}));
        showTask(key);
        // The stored list is emptied after the cell was shown, so the address the menu acts on no
        // longer exists there.
        f.db->database().write(db::todosTable(), QStringLiteral("UPDATE todos SET sub_images = ? WHERE todo_index_id = ?"),
                               {db::SqlValue(QStringLiteral("[]")), db::SqlValue(key)});
        const QString before = rowText(stored(key));
        rightClick(section->grid()->cells().value(0));
        chooseInMenu(1);
        // The row text is unchanged, so no write took place.
        QCOMPARE(rowText(stored(key)), before);
    }
};

QTEST_MAIN(TstTodoImageSection)
#include "tst_todo_image_section.moc"
