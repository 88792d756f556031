#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

// The link the planner was started with: `kestu kestu://classtable`. The first command-line
// argument after the program's name that reads as a URL with a host. The first root page
// takes it after its first frame and acts on its host; a root page built after a later
// sign-in finds it taken. A later start of the program hands its link to this running one
// (`open`): the root page on screen acts on it at once; while there is none (onboarding,
// the sign-in page) it waits for the next root page.
class LaunchLink {
public:
    // The link among `arguments` (the program's name first); empty when there is none.
    static QUrl fromArguments(const QStringList &arguments);
    // The link of this process (or the one a test set).
    static QUrl current();
    // The link of this process the first time it is taken, then a handed-over link that
    // waits; empty when there is neither.
    static QUrl take();
    // Tests set the link here (not taken yet); none goes back to the command line.
    static void setForTesting(const std::optional<QString> &link);

    // Tests the hosts in their order: "todoitem" or "weekitem", "monthcalendar",
    // "todoinsert", "classtable", "setting". Only "classtable" acts on a desktop: it opens
    // the timetable over `root`.
    static void handle(QWidget *root, const QUrl &link);

    // The root page after its first frame: acts on the link it takes and on those handed
    // over while it lives.
    static void attach(QWidget *root);
    // A link handed over by a later start: acted on over the attached root page, or kept
    // for the next one. An empty link does nothing.
    static void open(const QUrl &link);
};
