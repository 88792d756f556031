// Times selecting a task whose title and notes are each one unbroken run of 100,000
// characters, against the same task written in words of the same length. The window holds
// three detail pages as the root page does beside its lists (the Velk board, the task list
// and search tabs): one on the current tab, two on hidden ones. Each selection is timed from
// the change of the selected task until the live reads have delivered, the layouts have run
// and the window has been painted once.
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/todo_running_provider.h"
#include "ui/todo/todo_detail_page.h"
#include "utils/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kLength = 100000;
constexpr int kRounds = 7;

class Offline : public QObject, public ConnectivityInterface {
    Q_OBJECT
    Q_INTERFACES(ConnectivityInterface)
public:
    Reachability reachability() const override { return Reachability::Disconnected; }
};

QString words(int length)
{
    static const QStringList kWords = {QStringLiteral("plan"), QStringLiteral("the"), QStringLiteral("weekly"),
                                       QStringLiteral("review"), QStringLiteral("and"), QStringLiteral("notes")};
    QString out;
    for (int i = 0; out.size() < length; ++i)
        out += kWords.at(i % kWords.size()) + QLatin1Char(' ');
    out.truncate(length);
    return out;
}

QString addTask(DatabaseProvider &db, const QString &title, const QString &content)
{
    TodosCompanion c;
    c.title = title;
    c.content = content;
    c.parentIndexId = QString();
    c.categoryIndexId = QString();
    c.generateTime = 1000;
    return db.insertTodoCompanion(c);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Offline offline;
    PluginRegistry::instance().publish(QStringLiteral("Offline"), &offline);
    Clock::setNowForTesting([] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0)); });
    QTemporaryDir dir;
    DatabaseProvider db(dir.path() + QStringLiteral("/db.sqlite"));
    DatabaseProvider::setCurrentForTesting(&db);

    const QString runKey = addTask(db, QString(kLength, QLatin1Char('t')), QString(kLength, QLatin1Char('n')));
    const QString wordsKey = addTask(db, words(kLength), words(kLength));

    // Three tabs of a list and the detail page beside it, 6 : 5; the middle one is current.
    QWidget window;
    window.resize(1280, 800);
    auto *stack = new QStackedWidget(&window);
    stack->setGeometry(window.rect());
    for (int i = 0; i < 3; ++i) {
        auto *slot = new QWidget;
        auto *row = new QHBoxLayout(slot);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QWidget(slot), 6);
        row->addWidget(new TodoDetailPage(1, slot), 5);
        stack->addWidget(slot);
    }
    stack->setCurrentIndex(1);
    window.show();
    settle();

    auto &running = ThemeWrapper::of<TodoRunningProvider>();
    auto select = [&](const QString &key) {
        QElapsedTimer t;
        t.start();
        running.saveSelectedTodoIndexId(key);
        settle();
        window.repaint();
        return double(t.nsecsElapsed()) / 1e6;
    };

    QList<double> run, plain;
    for (int round = 0; round < kRounds; ++round) {
        select(QString());
        run << select(runKey);
        select(QString());
        plain << select(wordsKey);
    }
    window.hide();
    DatabaseProvider::setCurrentForTesting(nullptr);

    const double r = median(run), w = median(plain);
    std::printf("selecting a task with a title and notes of %d characters each, three detail pages (one shown)\n",
                kLength);
    std::printf("  one unbroken run %8.1f ms   the same length in words %8.1f ms   ratio %.2f\n", r, w, r / w);
    std::printf("(medians of %d rounds)\n", kRounds);
    return 0;
}

#include "bench_long_lines.moc"
