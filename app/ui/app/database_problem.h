#pragma once
#include <QString>

class QWidget;
class DialogRoute;
namespace db {
class AppDatabase;
}

// The database is opened before the first screen is built. A file that can't be used (a
// folder, not a database, read-only, written by a newer version) stops the start: a dialog
// names the file and the reason, and the planner quits when the dialog is closed. The file
// is left exactly as it was. A damaged file is set aside instead and the planner goes on with
// a new one (AppDatabase): a dialog names both files, and closing it closes only the dialog.
class DatabaseProblem {
public:
    // True when the database is open. Otherwise shows the dialog over `view` and returns false.
    // The open leaves the check of a file it writes nothing to pending (the first screen does
    // not wait for it): checkWhenShown runs it, and any write runs it first.
    static bool checkAtStart(QWidget *view, db::AppDatabase &database);
    // Runs the check the open left pending once the first screen's frame is on the screen
    // (soon, when no first frame is awaited): a damaged file is set aside and reported then.
    static void checkWhenShown(QWidget *view, db::AppDatabase &database);

    // The dialog alone; closing it quits the application.
    static DialogRoute *show(QWidget *view, const QString &file, const QString &reason);
    // The damaged `file` was moved to `movedTo`; closing the dialog closes it alone.
    static DialogRoute *showSetAside(QWidget *view, const QString &file, const QString &movedTo);

private:
    static DialogRoute *open(QWidget *view, const QString &title, const QString &text, const QString &button,
                             bool quitWhenClosed);
};
