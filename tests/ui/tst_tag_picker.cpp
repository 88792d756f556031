// The tag picker: the selection by key, renames (taken or refused), deletes, adding, and
// what "确定" and "取消" hand back and write.
#include "question_keys.h"
#include "offline_connectivity.h"
#include "todo_page_fixture.h"

#include "ui/app/app_style.h"
#include "ui/todo/tag_picker.h"
#include "utils/dialog_util/dialog_util.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolButton>

namespace {

// Collects the text of every toast that appears while a test runs, so a test can check the last
// message without finding the short-lived widget itself. It watches every object in the
// application, and only Show events of objects named "Toast" are read.
class ToastRecorder : public QObject {
public:
    // An application-wide filter also sees widgets created after this point, so toasts from
    // dialogs opened later are caught. The destructor removes it again, so a recorder from one
    // test never fills the next test's list.
    ToastRecorder() { qApp->installEventFilter(this); }
    ~ToastRecorder() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    // Returns false in every case, so showing and painting the toast go on as usual. A toast with
    // no "ToastText" child is skipped rather than recorded as empty.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("Toast"))
            if (auto *label = watched->findChild<QLabel *>(QStringLiteral("ToastText")))
                texts << label->text();
        return false;
    }
};

// A fixed clock handed to the fixture in init, so every test starts from the same time.
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0));

} // namespace

class TstTagPicker : public QObject {
    Q_OBJECT

private:
    // Holds the database, the main window and the settle helper shared by all tests; set up in
    // init and torn down in cleanup.
    TodoPageFixture f;
    // Created after the window is shown and reset before teardown, so it covers only the test's
    // own dialogs.
    std::unique_ptr<ToastRecorder> toasts;
    // One entry per call of the picker's confirm callback, in call order; cleared in init, so an
    // empty list means "确定" was never taken.
    QList<QList<Tag>> confirmed;
    // One entry per call of the cancel callback, holding the text it was given.
    QStringList cancelled;

    // Every tag gets the same colour string. Looking the tag up again by title yields its stored
    // key; value(0) gives a default Tag if the insert stored nothing.
    Tag addTag(const QString &title)
    {
        f.db->insertTag(title, QStringLiteral("ff3dc69b"));
        return f.db->tagsDao().batchSelectedTagIdFromTitles({title}).value(0);
    }
    // Rereads a tag by key, so it shows renames and deletes made through the picker; a default Tag
    // comes back once the key is gone.
    Tag stored(const Tag &tag) { return f.db->tagsDao().getAllTagsWithIndexId(tag.tagIndexId).value(0); }
    TagPicker *open(const QList<Tag> &selection)
    {
        // Both callbacks only record what they receive, so the tests check what is handed back and
        // nothing else.
        DialogUtil::showTagSelectDialog(
            f.window.get(), selection, [this](const QList<Tag> &tags) { confirmed << tags; },
            [this](const QString &text) { cancelled << text; });
        // The route opened last is the picker's; findChild may give null, which each caller then
        // checks.
        auto *picker = DialogRoute::openRoutes().last()->findChild<TagPicker *>();
        // Waits until the picker reports hasDelivered before its rows are read. The timeout result
        // is dropped, so a picker that never delivers shows up as a failed check further on.
        if (picker)
            (void)QTest::qWaitFor([picker] { return picker->hasDelivered(); });
        f.settle();
        return picker;
    }
    // Returns null when no dialog is open, so the checks read "no dialog" instead of crashing on
    // an empty list.
    static DialogRoute *top() { return DialogRoute::openRoutes().isEmpty() ? nullptr : DialogRoute::openRoutes().last(); }
    static QStringList keys(const QList<Tag> &tags)
    {
        QStringList out;
        for (const Tag &t : tags)
            out << t.tagIndexId;
        return out;
    }
    static QStringList titles(const QList<Tag> &tags)
    {
        QStringList out;
        for (const Tag &t : tags)
            out << t.title;
        return out;
    }
    static void clickNamed(QWidget *in, const QString &name)
    {
        auto *b = in->findChild<QAbstractButton *>(name);
        // A failed QVERIFY2 returns only from this helper; the failure is still recorded against
        // the running test.
        QVERIFY2(b, qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void rename(TagPicker *picker, const QString &from, const QString &to)
    {
        // Goes through the row's own edit button, so the editor is opened for this exact tag. The
        // editor must open with an empty field and a title quoting the current name; for from =
        // "work" that is "修改名称（work）".
        TagPickerRow *row = picker->row(from);
        QVERIFY(row);
        QTest::mouseClick(row->editButton(), Qt::LeftButton);
        DialogRoute *editor = top();
        QVERIFY(editor && editor->content()->objectName() == QLatin1String("EditTagDialog"));
        auto *title = editor->findChild<QLabel *>(QStringLiteral("DialogTitle"));
        QCOMPARE(title->text(), QStringLiteral("修改名称（") + from + QStringLiteral("）"));
        auto *field = editor->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        QVERIFY(field->text().isEmpty());
        // Types the new name into the empty field and confirms. The settle afterwards lets the
        // write and the row reload finish before the caller looks.
        QTest::keyClicks(field, to);
        clickNamed(editor, QStringLiteral("ConfirmButton"));
        f.settle();
    }
    // A snapshot of what the picker may write: tags and links, every column.
    QString tablesText()
    {
        QString out;
        // Ordered by id and with every column, including sync state and version, so two snapshots
        // match only if no row was added, removed or changed.
        for (const Tag &t : f.db->database().select<Tag>(QStringLiteral("SELECT * FROM tags ORDER BY id;")))
            out += QStringLiteral("%1|%2|%3|%4|%5;").arg(t.tagIndexId, t.title, t.color).arg(t.syncState).arg(t.version);
        for (const TodoTag &l : f.db->database().select<TodoTag>(QStringLiteral("SELECT * FROM todo_tags ORDER BY id;")))
            out += QStringLiteral("%1|%2|%3;").arg(l.todoIndexId, l.tagIndexId).arg(l.syncState);
        return out;
    }

private slots:
    void init()
    {
        // Connectivity is an OfflineConnectivity, so the tests run with no network.
        f.setUp(kNow, new OfflineConnectivity);
        f.show();
        toasts = std::make_unique<ToastRecorder>();
        confirmed.clear();
        cancelled.clear();
    }
    void cleanup()
    {
        // Dropped first so its filter is gone before the fixture's widgets are destroyed.
        toasts.reset();
        f.tearDown();
    }

    // The rows follow the stored tags; the selection is matched by key, so an old copy of a
    // tag renamed elsewhere shows selected, one click deselects it, and "确定" untouched
    // hands the list back as it came (the caller links by key: no tag made again).
    void selectionByKey()
    {
        const Tag work = addTag(QStringLiteral("work"));
        addTag(QStringLiteral("home"));
        const QString task = f.addTask(QStringLiteral("task"));
        // The link is made by title while the tag is still "work". The rename after it changes
        // only the stored title, so the key stays the one the picker is given.
        f.db->insertTags(task, {QStringLiteral("work")});
        Tag renamed = stored(work);
        renamed.title = QStringLiteral("job");
        QVERIFY(f.db->updateTag(renamed));

        // Opened with the old copy, whose title is still "work". Rows come from the stored tags in
        // insertion order, giving job then home.
        TagPicker *picker = open({work});
        QVERIFY(picker);
        QCOMPARE(titles([&] {
                     QList<Tag> shown;
                     for (auto *r : picker->rows())
                         shown << r->tag();
                     return shown;
                 }()),
                 (QStringList{QStringLiteral("job"), QStringLiteral("home")}));
        QVERIFY(picker->row(QStringLiteral("job"))->isSelected());
        QVERIFY(!picker->row(QStringLiteral("home"))->isSelected());
        // A selected row also paints its title in the theme's primary colour.
        QCOMPARE(picker->row(QStringLiteral("job"))->titleColor(), AppStyle::theme().primary);

        // "确定" untouched: the list as given, old title and all.
        clickNamed(top(), QStringLiteral("ConfirmButton"));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(keys(confirmed.first()), QStringList{work.tagIndexId});
        QCOMPARE(titles(confirmed.first()), QStringList{QStringLiteral("work")});
        // What the caller links: the stored titles by key.
        const QString before = tablesText();
        // storedTitles maps the key to its current title "job". The task already has that link, so
        // the snapshot stays the same: no tag is created again and no link is added.
        f.db->insertTags(task, TagPicker::storedTitles(*f.db, confirmed.first()));
        QCOMPARE(tablesText(), before);
        QCOMPARE(f.tagTitlesOf(task), QStringList{QStringLiteral("job")});

        // One click on the renamed row deselects the old copy.
        picker = open({work});
        QTest::mouseClick(picker->row(QStringLiteral("job")), Qt::LeftButton);
        QVERIFY(picker->selection().isEmpty());
        QVERIFY(!picker->row(QStringLiteral("job"))->isSelected());
        QTest::mouseClick(picker->row(QStringLiteral("home")), Qt::LeftButton);
        QCOMPARE(titles(picker->selection()), QStringList{QStringLiteral("home")});
        QVERIFY(cancelled.isEmpty());
    }

    // A rename changes the selection only when the write is taken: a title that another
    // tag holds is refused, and the selection keeps the tag it had.
    void renameSelected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        // "job" is free, so the write is taken; "home" belongs to the other tag, so the write is
        // refused with the duplicate-title toast.
        QTest::newRow("new title") << QStringLiteral("job") << true;
        QTest::newRow("another tag's title") << QStringLiteral("home") << false;
    }
    void renameSelected()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        const Tag work = addTag(QStringLiteral("work"));
        const Tag home = addTag(QStringLiteral("home"));
        TagPicker *picker = open({work});
        rename(picker, QStringLiteral("work"), name);
        // Waits for the rows to reload after the write; the count stays 2 because a rename never
        // adds a row.
        QTRY_COMPARE(picker->rows().size(), 2);
        f.settle();
        // The selected key is unchanged in both rows of data; only its title follows the stored
        // one. For "home" the selection keeps "work".
        QCOMPARE(keys(picker->selection()), QStringList{work.tagIndexId});
        QCOMPARE(titles(picker->selection()), QStringList{taken ? name : QStringLiteral("work")});
        QCOMPARE(stored(work).title, taken ? name : QStringLiteral("work"));
        QCOMPARE(stored(home).title, QStringLiteral("home"));
        if (!taken)
            QCOMPARE(toasts->texts.last(), DatabaseProvider::sameTagTitleText());
        // The rows: the renamed (or kept) tag selected, the other not.
        const QString shown = taken ? name : QStringLiteral("work");
        QTRY_VERIFY(picker->row(shown));
        QVERIFY(picker->row(shown)->isSelected());
        // Counts selected rows to prove that the refused rename did not also select the tag
        // holding that title.
        int selectedRows = 0;
        for (auto *r : picker->rows())
            selectedRows += r->isSelected();
        QCOMPARE(selectedRows, 1);
        // "确定" never hands over the other tag.
        clickNamed(top(), QStringLiteral("ConfirmButton"));
        QCOMPARE(keys(confirmed.value(0)), QStringList{work.tagIndexId});
    }

    // A long press (held, right click) asks first; "确定" there drops the tag from the
    // selection and the database (its links too) and clears the task list's tag.
    void deleteSelected_data()
    {
        QTest::addColumn<bool>("hold");
        // Both ways have to open the same question: a right-click context menu, or a left press
        // held past the platform's hold interval.
        QTest::newRow("right click") << false;
        QTest::newRow("press and hold") << true;
    }
    void deleteSelected()
    {
        QFETCH(bool, hold);
        const Tag work = addTag(QStringLiteral("work"));
        const Tag home = addTag(QStringLiteral("home"));
        const QString task = f.addTask(QStringLiteral("task"));
        f.db->insertTags(task, {QStringLiteral("work"), QStringLiteral("home")});
        // Marks "work" as the database's selected tag, so the test can check that deleting it
        // clears that mark.
        f.db->setSelectedTag(work);
        TagPicker *picker = open({work, home});
        TagPickerRow *row = picker->row(QStringLiteral("work"));
        if (hold) {
            QTest::mousePress(row, Qt::LeftButton);
            // Waits 100 ms beyond the hold interval so the hold has surely fired before the
            // release.
            QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 100);
            QTest::mouseRelease(row, Qt::LeftButton);
        } else {
            QContextMenuEvent e(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
            QCoreApplication::sendEvent(row, &e);
        }
        // The release after a hold is not a click.
        QCOMPARE(picker->selection().size(), 2);
        DialogRoute *ask = top();
        // The question is its own route on top of the picker's, so the picker stays open behind
        // it.
        QVERIFY(ask && ask != DialogRoute::of(picker));
        QCOMPARE(ask->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("删除标签"));
        clickNamed(ask, QStringLiteral("ConfirmButton"));
        f.settle();
        // After deletion, the picker's selection, the tags table, the task's links and the
        // selected-tag mark all no longer hold "work".
        QCOMPARE(keys(picker->selection()), QStringList{home.tagIndexId});
        QVERIFY(f.db->tagsDao().getAllTagsWithIndexId(work.tagIndexId).isEmpty());
        QCOMPARE(f.tagTitlesOf(task), QStringList{QStringLiteral("home")});
        QVERIFY(!f.db->selectedTag);
        QTRY_COMPARE(picker->rows().size(), 1);
        QVERIFY(picker->row(QStringLiteral("home"))->isSelected());

        // Its cancel keeps everything.
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(4, 4), QPoint(4, 4));
        QCoreApplication::sendEvent(picker->row(QStringLiteral("home")), &e);
        clickNamed(top(), QStringLiteral("CancelButton"));
        f.settle();
        QCOMPARE(picker->rows().size(), 1);
        QCOMPARE(keys(picker->selection()), QStringList{home.tagIndexId});
    }

    // The question that deletes a tag is answered on purpose only: Return and keypad Enter
    // with no button focused keep the tag; its "确定", reached with Tab, deletes it.
    void deleteQuestionWantsAFocusedConfirm_data()
    {
        QTest::addColumn<int>("key");
        // Whatever the row, returnAndEnterLeaveItOpen must report nothing, which means the tag and
        // the selection are still there. The fetched key then goes to confirmWithKey, which must
        // return true before the tag is gone.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void deleteQuestionWantsAFocusedConfirm()
    {
        QFETCH(int, key);
        const Tag work = addTag(QStringLiteral("work"));
        TagPicker *picker = open({work});
        // The keyboard form of the context menu opens the question here, with no mouse position
        // involved.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(4, 4), QPoint(4, 4));
        QCoreApplication::sendEvent(picker->row(QStringLiteral("work")), &menuKey);
        QCOMPARE(question_keys::titleOf(top()), QStringLiteral("删除标签"));
        const QString kept = question_keys::returnAndEnterLeaveItOpen();
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
        f.settle();
        QVERIFY(!f.db->tagsDao().getAllTagsWithIndexId(work.tagIndexId).isEmpty());
        QCOMPARE(picker->selection().size(), 1);
        QVERIFY(question_keys::confirmWithKey(Qt::Key(key)));
        f.settle();
        QVERIFY(f.db->tagsDao().getAllTagsWithIndexId(work.tagIndexId).isEmpty());
        QVERIFY(picker->selection().isEmpty());
    }

    // "确定" with a and b: the caller's links are exactly those; "取消", Esc and a click
    // outside write nothing and hand nothing back ("取消" answers "").
    void confirmAndCancel()
    {
        addTag(QStringLiteral("a"));
        addTag(QStringLiteral("b"));
        const Tag c = addTag(QStringLiteral("c"));
        const QString task = f.addTask(QStringLiteral("task"));
        f.db->insertTags(task, {QStringLiteral("c")});

        // Snapshot taken before the picker opens; every way of closing without "确定" must leave the
        // tables equal to it.
        const QString before = tablesText();
        TagPicker *picker = open({c});
        // a is toggled on and c off before "取消". Cancelling hands back one empty string, nothing
        // is confirmed, and the toggles are not written.
        QTest::mouseClick(picker->row(QStringLiteral("a")), Qt::LeftButton);
        QTest::mouseClick(picker->row(QStringLiteral("c")), Qt::LeftButton);
        clickNamed(top(), QStringLiteral("CancelButton"));
        QVERIFY(DialogRoute::openRoutes().isEmpty());
        QCOMPARE(cancelled, QStringList{QString()});
        QVERIFY(confirmed.isEmpty());
        f.settle();
        QCOMPARE(tablesText(), before);

        // Runs once with Esc and once with a click at (2, 2) of the top route. Neither calls a
        // callback: cancelled keeps its single entry from "取消".
        for (int way = 0; way < 2; ++way) {
            picker = open({c});
            QTest::mouseClick(picker->row(QStringLiteral("a")), Qt::LeftButton);
            if (way == 0)
                QTest::keyClick(top(), Qt::Key_Escape);
            else
                QTest::mouseClick(top(), Qt::LeftButton, {}, QPoint(2, 2));
            QVERIFY(DialogRoute::openRoutes().isEmpty());
        }
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(confirmed.isEmpty());
        QCOMPARE(tablesText(), before);

        picker = open({c});
        // c is deselected, then a and b are selected; confirmed lists them in click order. Linking
        // the stored titles leaves the task with a and b, so c's link is gone.
        QTest::mouseClick(picker->row(QStringLiteral("c")), Qt::LeftButton);
        QTest::mouseClick(picker->row(QStringLiteral("a")), Qt::LeftButton);
        QTest::mouseClick(picker->row(QStringLiteral("b")), Qt::LeftButton);
        clickNamed(top(), QStringLiteral("ConfirmButton"));
        QCOMPARE(titles(confirmed.value(0)), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        f.db->insertTags(task, TagPicker::storedTitles(*f.db, confirmed.value(0)));
        QStringList linked = f.tagTitlesOf(task);
        linked.sort();
        QCOMPARE(linked, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }

    // The dialog grows with the tags and scrolls only when they do not fit the window
    // (24 kept from its top and bottom).
    void growsThenScrolls_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("scrolls");
        // Three rows fit within the window; forty do not, so the panel stops growing and its
        // scroll area takes the rest.
        QTest::newRow("three") << 3 << false;
        QTest::newRow("forty") << 40 << true;
    }
    void growsThenScrolls()
    {
        QFETCH(int, count);
        QFETCH(bool, scrolls);
        for (int i = 0; i < count; ++i)
            addTag(QStringLiteral("t%1").arg(i));
        TagPicker *picker = open({});
        QTRY_COMPARE(picker->rows().size(), count);
        f.settle();
        DialogRoute *route = top();
        const QRect panel = route->panel()->geometry();
        // The panel must keep 24 pixels free above and below. QRect's bottom is top + height - 1,
        // so bottom < height - 23 means bottom is at most height - 24. In the scroll case the
        // panel is exactly height - 48; in an 800-pixel window that is 752, from 24 to 775.
        QVERIFY(panel.top() >= 24 && panel.bottom() < f.window->height() - 24 + 1);
        QCOMPARE(picker->scrollArea()->verticalScrollBar()->maximum() > 0, scrolls);
        if (scrolls)
            QCOMPARE(panel.height(), f.window->height() - 48);
        else
            QVERIFY(panel.height() < f.window->height() - 48);
    }

    // The add row: a new tag shows up unselected; an empty name is refused by the editor.
    void addRow()
    {
        addTag(QStringLiteral("work"));
        TagPicker *picker = open({});
        // The add row opens the same kind of editor, but titled "添加标签" and showing a placeholder.
        clickNamed(picker, QStringLiteral("AddTagRow"));
        DialogRoute *editor = top();
        QCOMPARE(editor->findChild<QLabel *>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("添加标签"));
        auto *field = editor->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        QCOMPARE(field->placeholderText(), QStringLiteral("请输入标签名称"));
        // Confirming an empty field only shows the toast and leaves the editor open, so the same
        // field can still be typed into.
        clickNamed(editor, QStringLiteral("ConfirmButton"));
        QCOMPARE(toasts->texts.last(), QStringLiteral("输入不能为空"));
        QTest::keyClicks(field, QStringLiteral("new"));
        clickNamed(editor, QStringLiteral("ConfirmButton"));
        // The new tag turns up as a row after the reload, but adding it never selects it.
        QTRY_VERIFY(picker->row(QStringLiteral("new")));
        QVERIFY(!picker->row(QStringLiteral("new"))->isSelected());
        QVERIFY(picker->selection().isEmpty());
    }

    // The rename's name field takes no character beyond the tenth, wherever the caret is.
    void renameFieldTakesNoEleventhCharacter()
    {
        const Tag work = addTag(QStringLiteral("work"));
        TagPicker *picker = open({});
        QTest::mouseClick(picker->row(QStringLiteral("work"))->editButton(), Qt::LeftButton);
        DialogRoute *editor = top();
        QVERIFY(editor && editor->content()->objectName() == QLatin1String("EditTagDialog"));
        auto *field = editor->findChild<QLineEdit *>(QStringLiteral("EditNameField"));
        // Ten characters fill the field. The x at the start and the y in the middle are both
        // refused, so the limit holds wherever the caret is and earlier text is never pushed out.
        QTest::keyClicks(field, QStringLiteral("abcdefghij"));
        field->setCursorPosition(0);
        QTest::keyClicks(field, QStringLiteral("x"));
        field->setCursorPosition(4);
        QTest::keyClicks(field, QStringLiteral("y"));
        QCOMPARE(field->text(), QStringLiteral("abcdefghij"));
        clickNamed(editor, QStringLiteral("ConfirmButton"));
        f.settle();
        // The ten-character name is stored whole, so the field's limit and the stored title agree.
        QCOMPARE(stored(work).title, QStringLiteral("abcdefghij"));
    }
};

QTEST_MAIN(TstTagPicker)
#include "tst_tag_picker.moc"
