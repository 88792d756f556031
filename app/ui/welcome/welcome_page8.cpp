/*
 * Builds onboarding page 8 on the choice frame with 300-wide columns and a 6.0 cell ratio, one
 * task tile for each starter option. Confirm gives each selected task its first date and stores
 * it, first storing its starter list once per key. Skip only finishes.
 */
#include "welcome_page8.h"

#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"
#include "todo_example_widget.h"
#include "utils/clock.h"
#include "utils/log.h"

#include <QSet>

WelcomePage8::WelcomePage8(QWidget *parent)
    : WelcomeChoicePage(QStringLiteral("我们为您提供了一些常用待办"),
                        QStringLiteral("您可以从我们提供的待办里选择一些您可能需要用到的。"), kColumnWidth, 6.0, parent),
      m_options(StarterOptions::todos())
{
    setObjectName(QStringLiteral("WelcomePage8"));
    for (TodoSelect &option : m_options)
        grid()->addTile(new TodoExampleWidget(option));
}

QList<TodoExampleWidget *> WelcomePage8::tiles() const
{
    QList<TodoExampleWidget *> result;
    for (QWidget *w : grid()->tiles())
        result.append(static_cast<TodoExampleWidget *>(w));
    return result;
}

void WelcomePage8::doConfirm()
{
    DatabaseProvider &db = DatabaseProvider::current();
    // Holds the list keys already handled in this confirm. A key is recorded before its insert, so
    // a failed list insert is not retried for the later tasks of that list.
    QSet<QString> listsEnsured;
    for (const TodoSelect &option : m_options) {
        if (!option.selected)
            continue;
        const std::optional<QDate> date = StarterOptions::firstDate(option, Clock::now());
        // A task for which no first date is computed from the current time is skipped without a
        // log.
        if (!date)
            continue;
        const TodosCompanion companion = StarterOptions::todoCompanion(option, *date);
        // A task companion without a category id uses the empty key.
        const QString listKey = companion.categoryIndexId.value_or(QString());
        try {
            // The task's starter list may not have been chosen on page 7: store it unless
            // a list with its key exists, so that the task never points at no list.
            if (!listsEnsured.contains(listKey)) {
                listsEnsured.insert(listKey);
                // When no starter category has the option's key, no list is stored but the task
                // still is.
                if (const auto list = StarterOptions::categoryWithKey(option.categoryKey))
                    db.insertCategory(list->companion.title.value_or(QString()), StarterOptions::listColor(), listKey);
            }
            // An exception from either insert is logged with the task's title, and the remaining
            // options are still processed.
            db.insertTodoCompanion(companion);
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("starter task %1 not stored: %2")
                       .arg(option.companion.title.value_or(QString()), QString::fromUtf8(e.what())));
        }
    }
    ThemeWrapper::of<WelcomeProvider>().page8Finish();
}

void WelcomePage8::doSkip()
{
    ThemeWrapper::of<WelcomeProvider>().page8Finish();
}
