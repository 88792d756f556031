#include "app_delegate.h"
#include "app_loader.h"
#include "main_window.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The in-app web page shares its GL context with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kestu"));
    QApplication::setApplicationVersion(QStringLiteral("2.5.2"));
    new AppDelegate(&app); // owned by the application

    QString error;
    const EngineViewCreateFn create = AppLoader::load(&error);
    if (!create) {
        QTextStream(stderr) << error << Qt::endl;
        return 2;
    }

    MainWindow window;
    window.awakeFromNib(create);
    window.show();
    return app.exec();
}
