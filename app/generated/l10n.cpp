/*
 * Holds the translated interface texts in per-locale hash tables, built once on first use, and one
 * process-wide S whose locale name picks the table. load() sets that name from a QLocale through
 * localeName(), and of() ignores its widget and returns the same instance. Each text accessor
 * passes its key and its English text to lookup(). lookup() tries the exact locale name, then the
 * part before the first underscore, and returns the English text when no table or entry matches.
 */
#include "l10n.h"

#include <QHash>

namespace {

using Table = QHash<QString, QString>;

// A function-local static, so the tables are built on the first lookup. "zh_HK" maps to an empty
// table: a zh_HK lookup finds that table, misses every key and returns English rather than the
// zh_CN text.
const QHash<QString, Table> &tables()
{
    static const QHash<QString, Table> all = {
        {QStringLiteral("en"),
         {
             {QStringLiteral("appName"), QStringLiteral("Kestu")},
             {QStringLiteral("pageIndex1"), QStringLiteral("Things")},
             {QStringLiteral("pageIndex2"), QStringLiteral("Schedule")},
             {QStringLiteral("pageIndex3"), QStringLiteral("Focus")},
             {QStringLiteral("pageIndex4"), QStringLiteral("Me")},
             {QStringLiteral("inbox"), QStringLiteral("Inbox")},
             {QStringLiteral("addCategory"), QStringLiteral("Add Category")},
             {QStringLiteral("signInWithApple"), QStringLiteral("Sign in with Apple")},
             {QStringLiteral("signInWithGoogle"), QStringLiteral("Sign in with Google")},
             {QStringLiteral("whatDoYouLikeToDo"), QStringLiteral("What do you like to do?")},
         }},
        {QStringLiteral("zh_CN"),
         {
             {QStringLiteral("appName"), QStringLiteral("Kestu")},
             {QStringLiteral("pageIndex1"), QStringLiteral("清单")},
             {QStringLiteral("pageIndex2"), QStringLiteral("日程")},
             {QStringLiteral("pageIndex3"), QStringLiteral("专注")},
             {QStringLiteral("pageIndex4"), QStringLiteral("我的")},
             {QStringLiteral("inbox"), QStringLiteral("待办盒子")},
             {QStringLiteral("addCategory"), QStringLiteral("添加清单")},
             {QStringLiteral("signInWithApple"), QStringLiteral("通过Apple登录")},
             {QStringLiteral("signInWithGoogle"), QStringLiteral("通过Google登录")},
             {QStringLiteral("whatDoYouLikeToDo"), QStringLiteral("准备做什么？")},
         }},
        {QStringLiteral("zh_HK"), {}},
    };
    return all;
}

// load() changes this one instance in place, so a reference that of() returned earlier sees the
// new language.
S &current()
{
    static S s;
    return s;
}

} // namespace

QString S::localeName(const QLocale &locale)
{
    // QLocale::name() is "language_Territory"; a locale without a territory ("C") is the language.
    const QString name = locale.name();
    // Without a territory only the text before the first underscore is kept.
    if (locale.territory() == QLocale::AnyTerritory)
        return name.section(u'_', 0, 0);
    return name;
}

const S &S::of(const QWidget *)
{
    return current();
}

const S &S::load(const QLocale &locale)
{
    current().m_locale = localeName(locale);
    return current();
}

// Example: "en_US" has no table, so "en" is tried and found. "zh_TW" finds neither "zh_TW" nor
// "zh" and gets the English argument. "zh_HK" stops at its own empty table and never tries "zh".
QString S::lookup(const char *key, const char *english) const
{
    const QString k = QString::fromLatin1(key);
    const auto &all = tables();
    auto found = all.constFind(m_locale);
    if (found == all.cend())
        found = all.constFind(m_locale.section(u'_', 0, 0));
    if (found != all.cend()) {
        const auto text = found->constFind(k);
        if (text != found->cend())
            return *text;
    }
    return QString::fromUtf8(english);
}

// Only the language is checked, so a Chinese locale without a table of its own is accepted and
// then shown in English.
bool AppLocalizationDelegate::isSupported(const QLocale &locale)
{
    return locale.language() == QLocale::English || locale.language() == QLocale::Chinese;
}

// The English argument repeats the "en" entry; it is used only when the current table lacks the
// key.
QString S::appName() const { return lookup("appName", "Kestu"); }
QString S::pageIndex1() const { return lookup("pageIndex1", "Things"); }
QString S::pageIndex2() const { return lookup("pageIndex2", "Schedule"); }
QString S::pageIndex3() const { return lookup("pageIndex3", "Focus"); }
QString S::pageIndex4() const { return lookup("pageIndex4", "Me"); }
QString S::inbox() const { return lookup("inbox", "Inbox"); }
QString S::addCategory() const { return lookup("addCategory", "Add Category"); }
QString S::signInWithApple() const { return lookup("signInWithApple", "Sign in with Apple"); }
QString S::signInWithGoogle() const { return lookup("signInWithGoogle", "Sign in with Google"); }
QString S::whatDoYouLikeToDo() const { return lookup("whatDoYouLikeToDo", "What do you like to do?"); }
