#pragma once
#include "change_notifier.h"

#include <QString>

// The task that the detail page shows ("" = none). Nothing is stored.
class TodoRunningProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    QString todoIndexId;

    // Does not check that the task exists.
    void saveSelectedTodoIndexId(const QString &indexId)
    {
        todoIndexId = indexId;
        notifyListeners();
    }
};
