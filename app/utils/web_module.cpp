#include "web_module.h"

#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <dlfcn.h>
#include <memory>

namespace {

WebViewPageCreateFn g_create = nullptr;
// The loaded module: it stays loaded, and held here, for the life of the process.
QLibrary *g_library = nullptr;

// The folder that holds libApp.so (this code), where libAppWeb.so is built and installed.
QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&libraryFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString WebModule::modulePath()
{
    return QDir(libraryFolder()).filePath(QStringLiteral("libAppWeb.so"));
}

bool WebModule::isLoaded()
{
    return g_create != nullptr;
}

QWidget *WebModule::createWebViewPage(const QString &title, const QString &url, QString *error)
{
    if (!g_create) {
        // The web engine needs the windows' shared GL context, which a process asks for before
        // its application object exists; without it the engine would crash.
        if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
            if (error)
                *error = QStringLiteral("the process did not ask for a shared GL context at its start");
            return nullptr;
        }
        if (!g_library) {
            auto library = std::make_unique<QLibrary>(modulePath());
            if (!library->load()) {
                const QString reason = library->errorString();
                Log::d(QStringLiteral("web module not loaded: %1").arg(reason));
                if (error)
                    *error = reason;
                return nullptr;
            }
            g_library = library.release();
        }
        g_create = reinterpret_cast<WebViewPageCreateFn>(g_library->resolve(kWebViewPageCreateSymbol));
        if (!g_create) {
            if (error)
                *error = QStringLiteral("%1 has no entry %2").arg(modulePath(), QString::fromLatin1(kWebViewPageCreateSymbol));
            return nullptr;
        }
    }
    return g_create(title, url);
}
