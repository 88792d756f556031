#include "main.h"

#include "db/app_database.h"
#include "engine/engine_view.h"
#include "provider/database_provider.h"
#include "responsive.h"
#include "sync/sync_all.h"
#include "ui/app/database_problem.h"
#include "ui/app/my_app.h"
#include "utils/device_util.h"
#include "utils/generate_util.h"
#include "utils/log.h"
#include "utils/package_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"
#include "utils/startup_probe.h"

#include <QCoroFuture>
#include <QPointer>

namespace {
LoadingConfig g_loading;
} // namespace

void initLoading()
{
    g_loading = LoadingConfig{};
    g_loading.configured = true;
}

const LoadingConfig &loadingConfig()
{
    return g_loading;
}

QCoro::Task<> appMain(EngineView *engineView)
{
    QPointer<EngineView> view = engineView;

    // The settings store comes first: the state holders read it in their constructors.
    StartupProbe::mark("entry");
    co_await SpUtil::getInstance();
    StartupProbe::mark("settings");
    co_await PackageUtil::getInstance();

    // A desktop needs no consent before its device facts are loaded.
    if (SpUtil::getData<bool>(SpKeys::agreePrivacy20211011, false) || Responsive::isPC())
        co_await DeviceUtil::getInstance();

    if (!SpUtil::contains(SpKeys::deviceId))
        SpUtil::saveData(SpKeys::deviceId, GenerateUtil::generateUuidV4());

    // The status bar and the phones' widget handler have no desktop counterpart.

    // Sign-out ends the sync session and empties the synced tables; a rebuilt database
    // is refilled by a forced full sync.
    SyncAll::installHooks();

    if (!view)
        co_return;
    // The database opens before the first screen: a file that can't be used is reported
    // and the start goes no further (the planner quits when the dialog is closed); a
    // damaged one is set aside and reported once the screens are there.
    db::AppDatabase &database = DatabaseProvider::current().database();
    if (!DatabaseProblem::checkAtStart(view, database))
        co_return;
    // ThemeWrapper provides the state holders to everything below MyApp; each is created
    // at its first lookup, which the first build of MyApp makes.
    StartupProbe::mark("database");
    view->setRootView(new MyApp);
    StartupProbe::mark("root");
    // The check of the file (a read of every page) runs once the first frame is shown; the
    // sync's pulls and every write wait for it.
    DatabaseProblem::checkWhenShown(view, database);
    initLoading();
    Log::d(QStringLiteral("kestu started"));
}
