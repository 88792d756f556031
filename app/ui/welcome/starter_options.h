#pragma once
// The ready-made choices of the last two onboarding pages: the starter lists (page 7) and
// the repeating starter tasks (page 8), and how their lists, colours and first dates are
// worked out.
#include "db/rows.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// One starter list.
struct CategorySelect {
    bool selected = false;
    CategoriesCompanion companion; // only the title present
    QString iconPath;              // "assets/icons/..."
    QString key;                   // second half of the list's key ("work")
};

// One starter task.
struct TodoSelect {
    bool selected = false;
    TodosCompanion companion; // only the title present
    QString categoryKey;      // the key of the starter list it belongs to
    QString repeatText;       // the tile's label
    int hour = 0;
    int minute = 0;
    // The repeat rule.
    int repeatMode = 0;
    QString selectedWeeks;
    QString selectedMonths;
};

namespace StarterOptions {

// The eleven starter lists in their order, the first four chosen.
std::vector<CategorySelect> categories();
// The eight starter tasks in their order, the first four chosen.
std::vector<TodoSelect> todos();

// The starter list with this key ("work"), if any.
std::optional<CategorySelect> categoryWithKey(const QString &key);

// "<stored userId>_<key>" (userId -1 when nobody is stored).
QString listKey(const QString &key);

// A list colour from the palette, picked by the current millisecond: the 32-bit ARGB value
// in lower-case hexadecimal without prefix or leading zeros ("ff3dc69b").
QString listColor();

// The first date of a starter task at `now` (local time): the first day of its rule on
// or after today while its time of day is still ahead (the same minute counts as ahead),
// else the first such day after today. None when the rule gives no date.
std::optional<QDate> firstDate(const TodoSelect &option, const QDateTime &now);

// The change set that stores the starter task with its first date.
TodosCompanion todoCompanion(const TodoSelect &option, const QDate &date);

} // namespace StarterOptions
