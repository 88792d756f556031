#pragma once
#include "change_notifier.h"

#include "db/rows.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The draft of the next new task, shared by the main input (id 0) and the sub-task
// inputs of the detail pages. Reads no settings. Callers may write the fields directly
// and then call notifyListeners().
class NewTodoInputProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    bool ifShowTodoInput = false;    // the main input is open
    bool ifShowSubTodoInput = false; // a detail page's sub-task input is open
    std::optional<QDateTime> selectedDate; // the day the draft is meant for
    int dateYear = 0, dateMonth = 0, dateDay = 0; // 0: no date
    int timeHour = -1, timeMinute = -1;           // -1: no time
    QString parentIndexId;                        // "": a top-level task
    std::optional<Category> category;             // the draft's list; none: the inbox

    void setIfShowTodoInput(bool show)
    {
        ifShowTodoInput = show;
        notifyListeners();
    }
    void setIfShowSubTodoInput(bool show)
    {
        ifShowSubTodoInput = show;
        notifyListeners();
    }
    void setSelectedDate(std::optional<QDateTime> date)
    {
        selectedDate = std::move(date);
        notifyListeners();
    }
    // Only notifies: the time itself lives in timeHour and timeMinute.
    void setSelectedTime() { notifyListeners(); }
};
