#pragma once
#include "change_notifier.h"
#include "utils/sp_util.h"

// The save operation of a setting kept by a holder: set the field, notify, then start
// the write of its key (not awaited).
template <class T> void saveSetting(ChangeNotifier *holder, T &field, const T &value, const QString &key)
{
    field = value;
    holder->notifyListeners();
    SpUtil::saveData(key, value);
}
