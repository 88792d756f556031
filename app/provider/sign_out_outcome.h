#pragma once
#include <QString>

// What became of the local data of the account that signs out.
struct SignOutOutcome {
    enum class Result {
        Emptied,    // the synced tables were emptied; `file` is the copy of what was never
                    // uploaded (empty when everything was uploaded)
        MovedAside, // no copy could be made: the whole database went to `file`, and the
                    // tables are new and empty
        Kept,       // neither could be done: nothing changed (`error` says why, for the log)
    };
    Result result = Result::Emptied;
    QString file;
    QString error;
};
