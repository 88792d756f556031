/*
 * Builds onboarding page 7 on the choice frame with 180-wide columns and a 2.0 cell ratio, adding
 * one category tile for each starter option. Confirm stores the selected categories as lists and
 * then finishes. Skip only finishes.
 */
#include "welcome_page7.h"

#include "category_example_widget.h"
#include "provider/database_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/welcome_provider.h"
#include "utils/log.h"

WelcomePage7::WelcomePage7(QWidget *parent)
    : WelcomeChoicePage(QStringLiteral("我们为您提供了一些常用分类"),
                        QStringLiteral("您可以从我们提供的分类里选择一些您可能需要用到的。"), kColumnWidth, 2.0, parent),
      m_options(StarterOptions::categories())
{
    setObjectName(QStringLiteral("WelcomePage7"));
    // m_options is already filled by the initializer, and each tile takes a reference to its
    // entry.
    for (CategorySelect &option : m_options)
        grid()->addTile(new CategoryExampleWidget(option));
}

QList<CategoryExampleWidget *> WelcomePage7::tiles() const
{
    QList<CategoryExampleWidget *> result;
    // The static cast holds because every tile the constructor adds is a CategoryExampleWidget.
    for (QWidget *w : grid()->tiles())
        result.append(static_cast<CategoryExampleWidget *>(w));
    return result;
}

void WelcomePage7::doConfirm()
{
    for (const CategorySelect &option : m_options) {
        if (!option.selected)
            continue;
        const QString color = StarterOptions::listColor();
        const QString key = StarterOptions::listKey(option.key);
        // A failed insert is logged and the loop goes on to the next option. The page finishes in
        // every case.
        try {
            // Insert-or-ignore: a list that already has the key keeps its stored form.
            DatabaseProvider::current().insertCategory(option.companion.title.value_or(QString()), color, key);
        } catch (const std::exception &e) {
            Log::d(QStringLiteral("starter list %1 not stored: %2").arg(key, QString::fromUtf8(e.what())));
        }
    }
    ThemeWrapper::of<WelcomeProvider>().page7Finish();
}

void WelcomePage7::doSkip()
{
    ThemeWrapper::of<WelcomeProvider>().page7Finish();
}
