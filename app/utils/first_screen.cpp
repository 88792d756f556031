/*
 * Holds work back until the first frame is on the screen. begin sets a shared flag, and whenShown
 * queues work while the flag is set and posts it at once otherwise. shown clears the flag and
 * posts everything queued, each piece through a zero-delay timer tied to its context object.
 */
#include "first_screen.h"

#include <QPointer>
#include <QTimer>
#include <vector>

namespace {

struct Waiting {
    QPointer<QObject> context;
    std::function<void()> work;
};

bool g_pending = false;
std::vector<Waiting> &waiting()
{
    static std::vector<Waiting> list;
    return list;
}

void runLater(Waiting w)
{
    // Work whose context object was destroyed while it waited is dropped.
    if (!w.context)
        return;
    QTimer::singleShot(0, w.context.data(), std::move(w.work));
}

} // namespace

void FirstScreen::begin()
{
    g_pending = true;
}

bool FirstScreen::pending()
{
    return g_pending;
}

void FirstScreen::whenShown(QObject *context, std::function<void()> work)
{
    Waiting w{context, std::move(work)};
    if (g_pending)
        waiting().push_back(std::move(w));
    else
        runLater(std::move(w));
}

void FirstScreen::shown()
{
    g_pending = false;
    std::vector<Waiting> list;
    // The shared list is emptied before posting, so a second call to shown() posts nothing again.
    list.swap(waiting());
    for (Waiting &w : list)
        runLater(std::move(w));
}
