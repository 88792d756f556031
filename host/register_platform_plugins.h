#pragma once
class EngineViewHandle;

// Registers the fourteen platform plug-ins with the engine's view, in their fixed order.
void registerPlatformPlugins(EngineViewHandle *view);

// The registrar keys, in registration order.
const char *const *platformPluginKeys(int *count);
