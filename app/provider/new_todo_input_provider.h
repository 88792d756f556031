#pragma once
#include "change_notifier.h"

#include "db/rows.h"

#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

// The draft of the next new task, shared by the main input (id 0) and the sub-task
// inputs of the detail pages (ids 1 to 4). Reads no settings and keeps nothing between
// runs. Callers may write the fields directly and then call changeTodoNotify() (or
// notifyListeners()) so that the screens follow.
class NewTodoInputProvider : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    bool ifShowTodoInput = false;    // the main input is open
    bool ifShowSubTodoInput = false; // a detail page's sub-task input is open
    bool isAllDay = false;
    bool isPeriod = false;
    qint64 dateYear = 0, dateDay = 0, dateMonth = 0; // 0: no date
    qint64 timeHour = -1, timeMinute = -1;           // -1: no time
    qint64 dateYear2 = 0, dateDay2 = 0, dateMonth2 = 0;
    qint64 timeHour2 = -1, timeMinute2 = -1;
    QString title; // set by the input just before the insert
    qint64 importantLevel = 0;
    QString todoNoticeList; // reminders, a JSON list of milliseconds
    QString parentIndexId;  // "": a top-level task
    std::optional<QDateTime> selectedDate; // the day the draft is meant for
    qint64 repeatMode = 0;
    qint64 endMode = 0;
    qint64 endCount = 2;
    qint64 endDateYear = 0, endDateMonth = 0, endDateDay = 0;
    qint64 festivalMode = 0;
    qint64 workMode = 0;
    qint64 lunarMode = 0;
    qint64 repeatPeriod = 1;
    QString selectedWeeks;
    QString selectedMonths;
    qint64 selectedYearsMonth = 0, selectedYearsDay = 0;
    qint64 selectedYearsMonthLunar = 0, selectedYearsDayLunar = 0;
    bool isJumpWeekends = false;
    std::optional<Category> category; // the draft's list; none: the inbox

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
    void setSelectedCategory(std::optional<Category> list)
    {
        category = std::move(list);
        notifyListeners();
    }
    // Only notifies: the time itself lives in timeHour and timeMinute.
    void setSelectedTime() { notifyListeners(); }
    // After fields were written directly.
    void changeTodoNotify() { notifyListeners(); }

    // Empties the draft for the next task. On the task-list tab, or for a sub-task input,
    // the dates go and the list becomes the one the task list shows; for the main input on
    // any other tab the dates stay (tasks added in a row from the calendar keep its day)
    // and the list becomes none. parentIndexId and the open flags stay: whoever opens an
    // input sets them.
    void clear(const QWidget *context, int inputId);
    // Puts every field back to the empty draft that a new run starts with (the inputs
    // closed, no parent, no day, no list) and notifies: what one account chose is not
    // offered to the next.
    void reset();

private:
    // The fields that both clear() and reset() empty.
    void clearCommon();
};
