/*
 * Loads the task list's options from the settings store when the provider is built, and writes
 * each one back through its own save method. The constructor sets every member from its key. Its
 * fallbacks equal the header's initialisers, so a member holds the same value before and after
 * loading when its key has nothing stored. Each save method hands the provider, the member, the
 * new value and the member's key to saveSetting. The save methods are independent of each other
 * and may be called in any order after construction.
 */
#include "todo_setting_provider.h"

#include "setting_holder.h"
#include "utils/sp_keys.h"

TodoSettingProvider::TodoSettingProvider(QObject *parent) : ChangeNotifier(parent)
{
    // The order type is the only integer option; a stored value is taken as it comes, with no
    // range check, and 1 is the fallback.
    spSettingTodoOrderType = SpUtil::getData<int>(SpKeys::todoOrderType, 1);
    spSettingTodoImportantTop = SpUtil::getData<bool>(SpKeys::todoImportantTop, true);
    spSettingTodoShowComplete = SpUtil::getData<bool>(SpKeys::todoShowComplete, true);
    spSettingTodoSimpleMode = SpUtil::getData<bool>(SpKeys::todoSimpleMode, false);
    spSettingOverdueTodoExpand = SpUtil::getData<bool>(SpKeys::overdueTodoExpand, true);
    spSettingTodayTodoExpand = SpUtil::getData<bool>(SpKeys::todayTodoExpand, true);
    spSettingTomorrowTodoExpand = SpUtil::getData<bool>(SpKeys::tomorrowTodoExpand, true);
    spSettingNext7DaysTodoExpand = SpUtil::getData<bool>(SpKeys::next7DaysTodoExpand, true);
    spSettingFarMoreTodoExpand = SpUtil::getData<bool>(SpKeys::farMoreTodoExpand, true);
    spSettingNoDateTodoExpand = SpUtil::getData<bool>(SpKeys::noDateTodoExpand, true);
    spSettingFinishTodoExpand = SpUtil::getData<bool>(SpKeys::finishTodoExpand, true);
    spSettingShowSubCategory = SpUtil::getData<bool>(SpKeys::showSubCategory, true);
}

void TodoSettingProvider::saveTodoOrderType(int value)
{
    // Every save below follows this same pattern, differing only in the member and its key.
    saveSetting(this, spSettingTodoOrderType, value, SpKeys::todoOrderType);
}

void TodoSettingProvider::saveTodoImportantTop(bool value)
{
    saveSetting(this, spSettingTodoImportantTop, value, SpKeys::todoImportantTop);
}

void TodoSettingProvider::saveTodoShowComplete(bool value)
{
    saveSetting(this, spSettingTodoShowComplete, value, SpKeys::todoShowComplete);
}

void TodoSettingProvider::saveTodoSimpleMode(bool value)
{
    saveSetting(this, spSettingTodoSimpleMode, value, SpKeys::todoSimpleMode);
}

void TodoSettingProvider::saveOverdueTodoExpand(bool value)
{
    saveSetting(this, spSettingOverdueTodoExpand, value, SpKeys::overdueTodoExpand);
}

void TodoSettingProvider::saveTodayTodoExpand(bool value)
{
    saveSetting(this, spSettingTodayTodoExpand, value, SpKeys::todayTodoExpand);
}

void TodoSettingProvider::saveTomorrowTodoExpand(bool value)
{
    saveSetting(this, spSettingTomorrowTodoExpand, value, SpKeys::tomorrowTodoExpand);
}

void TodoSettingProvider::saveNext7DaysTodoExpand(bool value)
{
    saveSetting(this, spSettingNext7DaysTodoExpand, value, SpKeys::next7DaysTodoExpand);
}

void TodoSettingProvider::saveFarMoreTodoExpand(bool value)
{
    saveSetting(this, spSettingFarMoreTodoExpand, value, SpKeys::farMoreTodoExpand);
}

void TodoSettingProvider::saveNoDateTodoExpand(bool value)
{
    saveSetting(this, spSettingNoDateTodoExpand, value, SpKeys::noDateTodoExpand);
}

void TodoSettingProvider::saveFinishTodoExpand(bool value)
{
    saveSetting(this, spSettingFinishTodoExpand, value, SpKeys::finishTodoExpand);
}

void TodoSettingProvider::saveShowSubCategory(bool value)
{
    saveSetting(this, spSettingShowSubCategory, value, SpKeys::showSubCategory);
}
