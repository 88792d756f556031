#pragma once
#include "engine_api.h"

#include <QString>

// Finds libApp.so beside the program (or in ../lib) and resolves the engine's entry.
class AppLoader {
public:
    // nullptr with a message in *error when the library or its entry is missing. Needs the
    // application object, which owns the loader's objects.
    static EngineViewCreateFn load(QString *error);
};
