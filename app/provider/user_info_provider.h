#pragma once
#include "change_notifier.h"
#include "sign_out_outcome.h"

#include <functional>

// What sign-out asks of the database facade and the sync. The subsystems that own them
// fill these in when they start; an empty hook is skipped.
struct LogoutHooks {
    // Empties the synced tables and the last pull times, keeping aside what was never
    // uploaded; says what became of the data.
    std::function<SignOutOutcome()> deleteAll;
    // Ends the sync session: the queues drop what waits, late answers write nothing.
    std::function<void()> endSyncSession;

    static LogoutHooks &instance();
};

// The signed-in user. The login token is not held here: it lives in the secret store
// under "token", where the server client reads it for every request.
class UserInfoProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit UserInfoProvider(QObject *parent = nullptr);

    qint64 userId = -1; // -1: nobody signed in; the server's ids are 64-bit
    QString userName;
    QString avatar;
    bool isSeedUser = false; // an early supporter of the app

    // A non-empty token replaces the stored one; an empty one keeps it.
    void saveUserInfo(qint64 userId, const QString &userName, const QString &avatar, bool isSeedUser,
                      const QString &token = {});
    void saveUsername(const QString &userName);
    void saveAvatar(const QString &avatar);
    // Signs out: closes every open page and dialog, ends the sync session, empties the
    // local data, returns the account's own choices to their defaults, forgets the user (its
    // seed-user mark too) and deletes the token. When the local data could neither
    // be emptied safely nor put aside, the user stays signed in and is told why (false).
    // When it had to be put aside whole, the user is told where it is.
    bool logout();

    static QString defaultAvatar();
    // The messages of a sign-out that could not empty the local data as usual.
    static QString keptText();
    static QString movedText(const QString &file);
};
