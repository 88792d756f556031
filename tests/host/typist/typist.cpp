// A hand for the tests that start the real planner as a program: loaded into it as a Qt
// input plug-in (QT_QPA_GENERIC_PLUGINS=kestutypist), it opens a task of the task list on
// the detail page (a click on its row), types " typed" at the end of its title (its notes
// with KESTU_TYPIST_FIELD=notes) and leaves the field, then writes one line to the error
// output: "typist: held" when the field is marked "未保存", else "typist: stored" (or
// "typist: no task" when none came up in time).
//
// With KESTU_TYPIST_KEEP_FOCUS set it keeps the focus in the field instead of leaving it
// ("typist: held" only while the field still has it, else "typist: the field lost the
// focus"). With KESTU_TYPIST_QUIT_AT set to a file's path it then waits for that file and
// types Ctrl+Q as the desktop would, into the window that has the focus: "typist: Ctrl+Q
// into the focused field" as it types, "typist: quit by its shortcut" when the main
// window's Quit action fires (or "typist: the field lost the focus" and nothing typed).
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGenericPlugin>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>

namespace {

const QString kTyped = QStringLiteral(" typed");

template <class W> W *shown(const QString &name)
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == name && w->isVisible())
            if (auto *typed = qobject_cast<W *>(w))
                return typed;
    }
    return nullptr;
}

void say(const char *line)
{
    std::fprintf(stderr, "typist: %s\n", line);
    std::fflush(stderr);
}

class Typist : public QObject {
public:
    Typist()
        : m_notes(qEnvironmentVariable("KESTU_TYPIST_FIELD") == QLatin1String("notes")),
          m_keepFocus(!qEnvironmentVariableIsEmpty("KESTU_TYPIST_KEEP_FOCUS")),
          m_quitAt(qEnvironmentVariable("KESTU_TYPIST_QUIT_AT"))
    {
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }

private:
    void step()
    {
        if (++m_steps > 150) { // 30 s
            m_timer.stop();
            say("no task");
            return;
        }
        auto *title = shown<QPlainTextEdit>(QStringLiteral("DetailTitleEdit"));
        if (title && !title->toPlainText().isEmpty()) {
            m_timer.stop();
            type(m_notes ? shown<QPlainTextEdit>(QStringLiteral("DetailContentEdit")) : title);
            return;
        }
        // Opens the rows of the task list one after the other.
        for (QWidget *w : QApplication::allWidgets()) {
            auto *list = qobject_cast<QAbstractItemView *>(w);
            if (!list || !list->inherits("TodoListView") || !list->isVisible() || !list->model())
                continue;
            const int rows = list->model()->rowCount();
            if (rows == 0)
                continue;
            // A click on the row, away from its box, arrow and menu.
            const QRect row = list->visualRect(list->model()->index(m_row++ % rows, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              QPoint(row.left() + row.width() * 2 / 5, row.center().y()));
            return;
        }
    }

    void type(QPlainTextEdit *field)
    {
        if (!field) {
            say("no task");
            return;
        }
        field->window()->activateWindow();
        field->setFocus(Qt::MouseFocusReason);
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, kTyped);
        if (!m_keepFocus)
            field->clearFocus();
        QCoreApplication::processEvents();
        if (m_keepFocus && !field->hasFocus()) {
            say("the field lost the focus");
            return;
        }
        auto *mark = shown<QLabel>(m_notes ? QStringLiteral("DetailContentUnsaved")
                                           : QStringLiteral("DetailTitleUnsaved"));
        say(mark ? "held" : "stored");
        if (mark && !m_quitAt.isEmpty()) {
            m_field = field;
            m_poll.setInterval(50);
            QObject::connect(&m_poll, &QTimer::timeout, this, [this] { quitWhenTold(); });
            m_poll.start();
        }
    }

    // Once the file is there: Ctrl+Q, through the platform's way in for keys (shortcuts
    // first, then the focused widget).
    void quitWhenTold()
    {
        if (!QFileInfo::exists(m_quitAt))
            return;
        m_poll.stop();
        if (!m_field || !m_field->hasFocus()) {
            say("the field lost the focus");
            return;
        }
        QAction *quit = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!quit)
                quit = w->findChild<QAction *>(QStringLiteral("actionQuit"));
        if (quit)
            QObject::connect(quit, &QAction::triggered, this, [] { say("quit by its shortcut"); });
        say("Ctrl+Q into the focused field");
        QTest::keyClick(m_field->window()->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    }

    const bool m_notes;
    const bool m_keepFocus;
    const QString m_quitAt;
    QPointer<QPlainTextEdit> m_field;
    QTimer m_timer;
    QTimer m_poll; // for the file that tells it to type Ctrl+Q
    int m_steps = 0;
    int m_row = 0;
};

} // namespace

class TypistPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "typist.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key.compare(QLatin1String("kestutypist"), Qt::CaseInsensitive) == 0 ? new Typist : nullptr;
    }
};

#include "typist.moc"
