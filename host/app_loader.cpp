#include "app_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

EngineViewCreateFn AppLoader::load(QString *error)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {dir + QStringLiteral("/libApp.so"), dir + QStringLiteral("/../lib/libApp.so"),
                                    dir + QStringLiteral("/../lib/kestu/libApp.so")};
    QStringList tried;
    for (const QString &path : candidates) {
        const QString clean = QDir::cleanPath(path);
        tried << clean;
        if (!QFileInfo::exists(clean))
            continue;
        // The application owns the library object and frees it when it goes; the library
        // itself stays loaded to the end of the process (its code and data outlive the
        // application object: what it left to the static destructors still runs and is
        // still reachable then).
        auto *library = new QLibrary(clean, QCoreApplication::instance());
        library->setLoadHints(QLibrary::ExportExternalSymbolsHint | QLibrary::PreventUnloadHint);
        if (!library->load()) {
            if (error)
                *error = QStringLiteral("Kestu could not load its application library %1: %2")
                             .arg(clean, library->errorString());
            delete library;
            return nullptr;
        }
        auto fn = reinterpret_cast<EngineViewCreateFn>(library->resolve(kEngineViewCreateSymbol));
        if (!fn && error)
            *error = QStringLiteral("Kestu's application library %1 has no entry %2.")
                         .arg(clean, QString::fromLatin1(kEngineViewCreateSymbol));
        return fn;
    }
    if (error)
        *error = QStringLiteral("Kestu could not find its application library libApp.so (looked in: %1).")
                     .arg(tried.join(QStringLiteral(", ")));
    return nullptr;
}
