// The web engine stays out of the process until the first web page opens: libApp.so does
// not need it, and the module that holds the web page loads it on demand.
#include "test_env.h"

#include "ui/app/overlay_host.h"
#include "utils/web_module.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <memory>

namespace {

// Whether a shared object whose file name contains `name` is mapped into this process.
bool mapped(const QByteArray &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(name);
}

} // namespace

class TstWebModule : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> host;

private slots:
    void initTestCase()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        host = std::make_unique<QWidget>();
        host->resize(640, 480);
        OverlayHost::set(host.get());
        host->show();
    }
    void cleanupTestCase()
    {
        host.reset();
        env.reset();
    }

    void loadedWithTheFirstWebPage()
    {
        // The planner's library, loaded and running, has not brought the web engine in.
        QVERIFY(mapped("libApp.so"));
        QVERIFY(!mapped("libQt6WebEngineCore"));
        QVERIFY(!mapped("libAppWeb.so"));
        QVERIFY(!WebModule::isLoaded());
        QVERIFY(QFile::exists(WebModule::modulePath()));

        QString error;
        std::unique_ptr<QWidget> page(WebModule::createWebViewPage(QStringLiteral("网页"), QStringLiteral("about:blank"),
                                                                   &error));
        QVERIFY2(page, qPrintable(error));
        QCOMPARE(page->objectName(), QStringLiteral("WebViewPage"));
        QVERIFY(WebModule::isLoaded());
        QVERIFY(mapped("libAppWeb.so"));
        QVERIFY(mapped("libQt6WebEngineCore"));

        // A second page comes from the module already loaded.
        std::unique_ptr<QWidget> second(WebModule::createWebViewPage(QStringLiteral("网页"), QStringLiteral("about:blank")));
        QVERIFY(second);
    }
};

// As kestu does: the web engine shares its GL context with the windows, which must be asked
// for before the application object exists.
int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstWebModule test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_web_module.moc"
