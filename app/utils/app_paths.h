#pragma once
#include <QString>

// The planner's folders, from the standard-directories plug-in (or Qt's own lookup
// when none is registered). Each is created, readable only by the user, on first use.
class AppPaths {
public:
    static QString dataDir();   // private data: the database
    static QString configDir(); // settings store, secrets, kestu.conf
    static QString tempDir();
    static QString cacheDir();  // data that may be thrown away: the picture cache
};
