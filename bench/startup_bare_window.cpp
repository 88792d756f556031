// The bare baseline of bench_startup: a QMainWindow holding a QLabel, of the size of
// kestu's window, built with the same compiler, flags and Qt and started by the benchmark
// the same way. It reports the same moments as kestu's start-up probe:
//   "map <ms>" when its window is first exposed, "paint <ms> label" once the frame with
//   the label has been painted; then it quits.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace {

long long g_start = 0;

double elapsedMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double((long long)ts.tv_sec * 1000000000LL + ts.tv_nsec - g_start) / 1e6;
}

class Probe : public QObject {
public:
    explicit Probe(QWidget *content) : m_content(content) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_mapped) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isTopLevel() && window->isExposed()) {
                m_mapped = true;
                std::printf("map %.1f\n", elapsedMs());
                std::fflush(stdout);
            }
        } else if (event->type() == QEvent::Paint && watched == m_content && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [] {
                std::printf("paint %.1f label\n", elapsedMs());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget *m_content;
    bool m_mapped = false;
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    g_start = qgetenv("KESTU_STARTUP_PROBE").toLongLong();
    QApplication app(argc, argv);
    QMainWindow window;
    auto *label = new QLabel(QStringLiteral("Kestu"));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.setGeometry(120, 80, 1280, 820);
    Probe probe(label);
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
}
