/*
 * Builds and tears down the shared state that a task-screen test runs in, and offers helpers that
 * write tasks and lists straight into the database and read back tags, tasks and the current toast
 * text. setUp must run before any helper, because all of them go through db or window. setUp also
 * pins the clock to the given instant and takes ownership of the connectivity object passed in.
 * tearDown undoes these pieces in roughly reverse order, so the overlay host, the current database
 * and the clock hook do not point at destroyed objects.
 */
#pragma once
// A world for the task screens: private folders, settings, a fixed clock, a database in the
// test's folder made the current facade, Chinese texts and a window that carries the overlays.
#include "test_env.h"

#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "generated/l10n.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/overlay_host.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/toast_util.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <memory>

// The test file defines the connectivity plug-in that answers "disconnected" (the uploads
// that each write starts then wait and report nothing).
class TodoPageFixture {
public:
    // Holds the connectivity object given to setUp. The registry gets only a raw pointer under
    // "Offline", so this object must stay alive until tearDown.
    std::unique_ptr<QObject> offline;
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<DatabaseProvider> db;
    std::unique_ptr<QWidget> window;

    void setUp(const QDateTime &now, QObject *disconnected)
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        // Ownership passes here, so the caller must not delete `disconnected` afterwards.
        offline.reset(disconnected);
        PluginRegistry::instance().publish(QStringLiteral("Offline"), offline.get());
        // Every Clock read during the test returns this one instant, so all tasks made by addTask
        // share the same generateTime.
        Clock::setNowForTesting([now] { return now; });
        ThemeWrapper::resetForTesting();
        db = std::make_unique<DatabaseProvider>(env->dataDir() + QStringLiteral("/db.sqlite"));
        DatabaseProvider::setCurrentForTesting(db.get());
        S::load(QLocale(QLocale::Chinese, QLocale::China));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        // Dialogs and toasts are hosted on this window. The hook is cleared again in tearDown.
        OverlayHost::set(window.get());
    }
    void tearDown()
    {
        // Open dialog routes are closed before the window goes, so no overlay outlives its host.
        for (auto *r : DialogRoute::openRoutes())
            r->close();
        window.reset();
        OverlayHost::set(nullptr);
        // Runs deferred deletions and queued events while the database still exists, before it is
        // detached and destroyed.
        QCoreApplication::processEvents();
        DatabaseProvider::setCurrentForTesting(nullptr);
        db.reset();
        ThemeWrapper::resetForTesting();
        offline.reset();
        env.reset();
        // An empty function hands Clock back its normal source.
        Clock::setNowForTesting({});
    }
    void show()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    static void settle()
    {
        // Six passes let short chains of queued events run, where one event posts the next. Work
        // that needs more hops may not have run yet.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }
    static QString toastText()
    {
        QWidget *t = ToastUtil::current();
        // Gives an empty string when no toast is shown or the toast has no label named ToastText.
        auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
        return label ? label->text() : QString();
    }

    QString addTask(const QString &title, const QString &parent = QString(), const QString &content = QString(),
                    const QString &list = QString())
    {
        TodosCompanion c;
        c.title = title;
        c.content = content;
        c.parentIndexId = parent;
        c.categoryIndexId = list;
        c.generateTime = Clock::currentMSecsSinceEpoch();
        // Returns whatever key insertTodoCompanion gives back. Empty parent, content or list
        // strings are stored as passed.
        return db->insertTodoCompanion(c);
    }
    Category addList(const QString &title)
    {
        db->insertCategory(title, QString());
        // Finds the new list by title among categories with state 0. If two lists share the title,
        // the first one found is returned. If none matches, an empty Category is returned.
        for (const Category &c : db->categoriesDao().getAllCategoriesWithState(0))
            if (c.title == title)
                return c;
        return {};
    }
    QStringList tagTitlesOf(const QString &todoKey)
    {
        QStringList out;
        // Walks the link rows of the task and maps each link's tag id to tags, collecting their
        // titles. A tag linked twice therefore appears twice.
        for (const TodoTag &link : db->todoTagsDao().getAllTodoTagsWithTodoIndexId(todoKey))
            for (const Tag &t : db->tagsDao().getAllTagsWithIndexId(link.tagIndexId))
                out << t.title;
        return out;
    }
    QList<Todo> allTasks()
    {
        // Ordered by id, which is insertion order.
        return db->database().select<Todo>(QStringLiteral("SELECT * FROM todos ORDER BY id;"));
    }
};
