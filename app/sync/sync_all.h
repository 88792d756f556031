#pragma once
// The one entry of a full sync, and the wiring of the sync into sign-out and into the
// rebuild of the database.
class SyncAll {
public:
    // Appends the pulls of lists, task-tag links, tags, tasks and Velk entries (forced
    // pulls ask for everything) and then the focus-record upload; returns at once.
    static void doAllWork(bool force = false);

    // Sign-out ends the sync session and empties the synced tables; a rebuilt database
    // is refilled by a forced full sync (while someone is signed in), and so is a file that
    // the open made anew (none was there, or an empty one) and the new one that replaces a
    // damaged file.
    static void installHooks();

    // No queue runs or waits.
    static bool isIdle();
};
