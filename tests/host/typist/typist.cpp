// A hand for the tests that start the real planner as a program: loaded into it as a Qt
// input plug-in (QT_QPA_GENERIC_PLUGINS=kestutypist), it opens a task of the task list on
// the detail page (a click on its row), types " typed" at the end of its title and leaves
// the field, then writes one line to the error output: "typist: held" when the title is
// marked "未保存", else "typist: stored" (or "typist: no task" when none came up in time).
#include <QAbstractItemView>
#include <QApplication>
#include <QGenericPlugin>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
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
            type(title);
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

    void type(QPlainTextEdit *title)
    {
        title->window()->activateWindow();
        title->setFocus(Qt::MouseFocusReason);
        title->moveCursor(QTextCursor::End);
        QTest::keyClicks(title, kTyped);
        title->clearFocus();
        QCoreApplication::processEvents();
        auto *mark = shown<QLabel>(QStringLiteral("DetailTitleUnsaved"));
        say(mark ? "held" : "stored");
    }

    QTimer m_timer;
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
