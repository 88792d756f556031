#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

// The link the planner was started with: `kestu kestu://classtable`. The first command-line
// argument after the program's name that reads as a URL with a host. The first root page
// takes it after its first frame and acts on its host; a root page built after a later
// sign-in finds it taken.
class LaunchLink {
public:
    // The link among `arguments` (the program's name first); empty when there is none.
    static QUrl fromArguments(const QStringList &arguments);
    // The link of this process (or the one a test set).
    static QUrl current();
    // The link of this process the first time it is taken; empty ever after.
    static QUrl take();
    // Tests set the link here (not taken yet); none goes back to the command line.
    static void setForTesting(const std::optional<QString> &link);

    // Tests the hosts in their order: "todoitem" or "weekitem", "monthcalendar",
    // "todoinsert", "classtable", "setting". Only "classtable" acts on a desktop: it opens
    // the timetable over `root`.
    static void handle(QWidget *root, const QUrl &link);
};
