/*
 * Builds the fixed language list and reads the stored choice, which locale() turns into a locale.
 */
#include "language_provider.h"

#include "utils/sp_keys.h"
#include "utils/sp_util.h"

LanguageProvider::LanguageProvider(QObject *parent) : ChangeNotifier(parent)
{
    // The order here defines what each index means. Entry 0 has no locale, so the fallback index 0
    // behaves like an out-of-range index.
    languageList = {
        LanguageEntity{std::nullopt},
        LanguageEntity{QLocale(QLocale::English)},
        LanguageEntity{QLocale(QLocale::Chinese, QLocale::China)},
        LanguageEntity{QLocale(QLocale::Chinese, QLocale::HongKong)},
    };
    languageIndex = SpUtil::getData<int>(SpKeys::languageIndex, 0);
}

std::optional<QLocale> LanguageProvider::locale() const
{
    if (languageIndex < 0 || languageIndex >= languageList.size())
        return std::nullopt;
    return languageList.at(languageIndex).locale;
}
