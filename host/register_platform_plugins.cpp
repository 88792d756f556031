/*
 * Registers each platform plug-in with the engine's view under its own registrar key and offers
 * the same keys as a list. The template calls and kKeys name the plug-ins in the same order, and
 * platformPluginKeys promises that order, so adding, removing or moving a plug-in has to change
 * both lists alike.
 */
#include "register_platform_plugins.h"

#include "linux_plugins.h"

namespace {

template <class Plugin> void registerOne(EngineViewHandle *view)
{
    // The view hands each plug-in the registrar for its key, turned from Latin-1 into a QString.
    Plugin::registerWithRegistrar(view->registrarForPlugin(QString::fromLatin1(Plugin::kRegistrarKey)));
}

const char *const kKeys[] = {
    AudioSessionPlugin::kRegistrarKey,    ConnectivityPlugin::kRegistrarKey,
    DeviceInfoPlugin::kRegistrarKey,      LocalNotificationsPlugin::kRegistrarKey,
    AudioPlayerPlugin::kRegistrarKey,     PackageInfoPlugin::kRegistrarKey,
    PathProviderPlugin::kRegistrarKey,    SharePlugin::kRegistrarKey,
    SharedPreferencesPlugin::kRegistrarKey, SignInWithApplePlugin::kRegistrarKey,
    SqfliteChannelPlugin::kRegistrarKey,  SqliteLibraryPlugin::kRegistrarKey,
    UrlLauncherPlugin::kRegistrarKey,     WakelockPlugin::kRegistrarKey,
};

} // namespace

void registerPlatformPlugins(EngineViewHandle *view)
{
    registerOne<AudioSessionPlugin>(view);
    registerOne<ConnectivityPlugin>(view);
    registerOne<DeviceInfoPlugin>(view);
    registerOne<LocalNotificationsPlugin>(view);
    registerOne<AudioPlayerPlugin>(view);
    registerOne<PackageInfoPlugin>(view);
    registerOne<PathProviderPlugin>(view);
    registerOne<SharePlugin>(view);
    registerOne<SharedPreferencesPlugin>(view);
    registerOne<SignInWithApplePlugin>(view);
    registerOne<SqfliteChannelPlugin>(view);
    registerOne<SqliteLibraryPlugin>(view);
    registerOne<UrlLauncherPlugin>(view);
    registerOne<WakelockPlugin>(view);
}

const char *const *platformPluginKeys(int *count)
{
    // The count comes from the array itself, fourteen entries here; with a null pointer only the
    // keys are returned.
    if (count)
        *count = int(std::size(kKeys));
    return kKeys;
}
