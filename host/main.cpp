#include "app_delegate.h"
#include "app_loader.h"
#include "ending_signals.h"
#include "host_style.h"
#include "linux_plugins.h"
#include "main_window.h"
#include "single_instance.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // First of all: from here on SIGTERM, SIGHUP and SIGINT end the planner as Ctrl+Q does,
    // once its event loop runs (one that comes earlier waits for it).
    QString signalError;
    const bool catchesSignals = EndingSignals::catchFromNow(&signalError);

    // No shared GL context is asked for: it would create a GL context at every start (half
    // a second on a software renderer), and its only user, the in-app web page, never opens
    // on a desktop, where web pages go to the browser.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestu"));
    QApplication::setApplicationVersion(QStringLiteral("2.5.2"));
    new AppDelegate(&app); // owned by the application
    if (!catchesSignals)
        QTextStream(stderr) << signalError << Qt::endl;
    EndingSignals ending;
    QObject::connect(&ending, &EndingSignals::received, &app, [] {
        // Ctrl+Q closes every window, and the last one closed quits. A signal ends the
        // planner also when a window would stay open.
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
    // The platform's style, set before the first widget is made.
    QApplication::setStyle(new HostStyle);

    // One planner per user: a later start hands its link to the running one and ends.
    SingleInstance single(PathProviderPlugin().applicationDataDirectory());
    switch (single.start(QCoreApplication::arguments())) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Failed:
        QTextStream(stderr) << single.errorString() << Qt::endl;
        return 3;
    case SingleInstance::Role::First:
        if (!single.errorString().isEmpty())
            QTextStream(stderr) << single.errorString() << Qt::endl;
        break;
    }

    QString error;
    const EngineViewCreateFn create = AppLoader::load(&error);
    if (!create) {
        QTextStream(stderr) << error << Qt::endl;
        return 2;
    }

    MainWindow window;
    window.awakeFromNib(create);
    QObject::connect(&single, &SingleInstance::received, &window, &MainWindow::handOver);
    window.show();
    return app.exec();
}
