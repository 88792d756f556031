#pragma once
#include "change_notifier.h"

#include <QList>
#include <QLocale>
#include <optional>

struct LanguageEntity {
    std::optional<QLocale> locale; // none: follow the system
};

// The interface language: a fixed list and the chosen entry. Nothing changes the index;
// only a stored "language_index" fixes the language.
class LanguageProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit LanguageProvider(QObject *parent = nullptr);

    // 0 the system's, 1 English, 2 Simplified Chinese, 3 Traditional Chinese.
    QList<LanguageEntity> languageList;
    int languageIndex = 0;

    // The chosen entry's locale; an index outside the list reads as "follow the system".
    std::optional<QLocale> locale() const;
};
