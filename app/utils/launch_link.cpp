/*
 * Keeps the launch link and any handed-over link in function-local statics. take gives the
 * process's own link once, then any pending link. attach records the root page and acts on what
 * take returns. open acts at once over a visible attached root page, or else stores the link for
 * the next attach, replacing an earlier pending one; handle decides by host.
 */
#include "launch_link.h"

#include "ui/curriculum/curriculum_page.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>

namespace {
std::optional<QString> &testLink()
{
    static std::optional<QString> link;
    return link;
}

bool &taken()
{
    static bool done = false;
    return done;
}

// A handed-over link that waits for a root page.
QUrl &pending()
{
    static QUrl link;
    return link;
}

QPointer<QWidget> &attached()
{
    static QPointer<QWidget> root;
    return root;
}
} // namespace

QUrl LaunchLink::fromArguments(const QStringList &arguments)
{
    // Index 0 is the program name; an argument without a scheme or host, such as a bare path, is
    // passed over.
    for (int i = 1; i < arguments.size(); ++i) {
        const QUrl url(arguments.at(i), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            return url;
    }
    return QUrl();
}

QUrl LaunchLink::current()
{
    if (testLink())
        return QUrl(*testLink(), QUrl::StrictMode);
    return fromArguments(QCoreApplication::arguments());
}

QUrl LaunchLink::take()
{
    // exchange marks the own link taken on the first call, so later calls return only a pending
    // link, even when the own link was empty.
    if (!std::exchange(taken(), true)) {
        const QUrl own = current();
        if (!own.isEmpty())
            return own;
    }
    // Taking clears the pending link, so each handed-over link is acted on at most once.
    return std::exchange(pending(), QUrl());
}

void LaunchLink::setForTesting(const std::optional<QString> &link)
{
    testLink() = link;
    taken() = false;
    pending() = QUrl();
    // Resetting all four statics lets each test start as a fresh process would.
    attached() = nullptr;
}

void LaunchLink::attach(QWidget *root)
{
    attached() = root;
    handle(root, take());
}

void LaunchLink::open(const QUrl &link)
{
    if (link.isEmpty())
        return;
    // The QPointer turns null once the root page is destroyed, so the link then waits instead.
    if (QWidget *root = attached(); root && root->isVisible()) {
        handle(root, link);
        return;
    }
    pending() = link;
}

void LaunchLink::handle(QWidget *root, const QUrl &link)
{
    const QString host = link.host();
    if (host.isEmpty())
        return;
    // The hosts in their order; the first that matches decides. Widget taps, the calendar
    // day and the quick add come from phone widgets only.
    if (host.contains(QLatin1String("todoitem")) || host.contains(QLatin1String("weekitem")))
        return;
    if (host.contains(QLatin1String("monthcalendar")))
        return;
    if (host.contains(QLatin1String("todoinsert")))
        return;
    // Only this host acts; the ones tested before it end the handling with nothing done.
    if (host.contains(QLatin1String("classtable"))) {
        Log::d(QStringLiteral("link: the class timetable"));
        CurriculumPage::push(root);
        return;
    }
}
