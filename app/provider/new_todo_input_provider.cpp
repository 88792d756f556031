/*
 * Empties the shared new-task draft, either after an insert (clear) or fully (reset). clearCommon
 * holds the fields that both of them empty.
 */
#include "new_todo_input_provider.h"

#include "database_provider.h"
#include "page_index_provider.h"
#include "theme_wrapper.h"

void NewTodoInputProvider::clear(const QWidget *, int inputId)
{
    const int pageIndex = ThemeWrapper::of<PageIndexProvider>().pageIndex;
    DatabaseProvider &database = DatabaseProvider::current();
    // Example: the main input (inputId 0) on the calendar tab (pageIndex 2) takes the else branch
    // and keeps dateYear and the other date fields. The same input on tab 1 drops them.
    if (pageIndex == 1 || inputId != 0) {
        selectedDate.reset();
        dateYear = dateMonth = dateDay = 0;
        dateYear2 = dateMonth2 = dateDay2 = 0;
        setSelectedCategory(database.selectedCategory);
    } else {
        setSelectedCategory(std::nullopt);
    }
    clearCommon();
}

void NewTodoInputProvider::reset()
{
    ifShowTodoInput = false;
    ifShowSubTodoInput = false;
    parentIndexId.clear();
    selectedDate.reset();
    dateYear = dateMonth = dateDay = 0;
    dateYear2 = dateMonth2 = dateDay2 = 0;
    category.reset();
    clearCommon();
    notifyListeners();
}

void NewTodoInputProvider::clearCommon()
{
    isAllDay = false;
    isPeriod = false;
    isJumpWeekends = false;
    // Here -1 marks no time and 0 marks no date, matching the header's initializers. endCount 2
    // and repeatPeriod 1 are likewise the header's starting values.
    timeHour = timeMinute = timeHour2 = timeMinute2 = -1;
    title.clear();
    todoNoticeList.clear();
    selectedWeeks.clear();
    selectedMonths.clear();
    importantLevel = 0;
    repeatMode = 0;
    lunarMode = 0;
    endMode = 0;
    endDateYear = endDateMonth = endDateDay = 0;
    festivalMode = 0;
    workMode = 0;
    selectedYearsMonth = selectedYearsDay = 0;
    selectedYearsMonthLunar = selectedYearsDayLunar = 0;
    endCount = 2;
    repeatPeriod = 1;
}
