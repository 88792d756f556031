/*
 * Loads the Velk board's options from the settings store and keeps the index of the tip shown on
 * the board. Each visibility and expansion switch has a save method that passes the member and its
 * key to saveSetting. The tip index is read once, at construction, through clampTip. Afterwards it
 * changes only through the two move methods, which wrap within the ten tips and notify listeners.
 */
#include "velk_setting_provider.h"

#include "setting_holder.h"
#include "utils/sp_keys.h"

VelkSettingProvider::VelkSettingProvider(QObject *parent) : ChangeNotifier(parent)
{
    // A stored index such as -3 or 12 loads as 0, so the board never gets a tip outside 0..9.
    todayKnowledge = clampTip(SpUtil::getData<int>(SpKeys::todayKnowledge, 0));
    showKnowledge = SpUtil::getData<bool>(SpKeys::showKnowledge, true);
    showDayVelk = SpUtil::getData<bool>(SpKeys::showDayVelk, true);
    showWeekVelk = SpUtil::getData<bool>(SpKeys::showWeekVelk, true);
    showMonthVelk = SpUtil::getData<bool>(SpKeys::showMonthVelk, true);
    // The season section is the only one hidden by default.
    showSeasonVelk = SpUtil::getData<bool>(SpKeys::showSeasonVelk, false);
    showYearVelk = SpUtil::getData<bool>(SpKeys::showYearVelk, true);
    overdueVelkExpand = SpUtil::getData<bool>(SpKeys::overdueVelkExpand, true);
    dayVelkExpand = SpUtil::getData<bool>(SpKeys::dayVelkExpand, true);
    weekVelkExpand = SpUtil::getData<bool>(SpKeys::weekVelkExpand, true);
    monthVelkExpand = SpUtil::getData<bool>(SpKeys::monthVelkExpand, true);
    seasonVelkExpand = SpUtil::getData<bool>(SpKeys::seasonVelkExpand, true);
    yearVelkExpand = SpUtil::getData<bool>(SpKeys::yearVelkExpand, true);
}

// Saves whether the tip section is shown; the tip index itself has no save method here.
void VelkSettingProvider::saveShowKnowledgeIndex(bool value)
{
    saveSetting(this, showKnowledge, value, SpKeys::showKnowledge);
}

void VelkSettingProvider::saveShowDayVelk(bool value)
{
    saveSetting(this, showDayVelk, value, SpKeys::showDayVelk);
}

void VelkSettingProvider::saveShowWeekVelk(bool value)
{
    saveSetting(this, showWeekVelk, value, SpKeys::showWeekVelk);
}

void VelkSettingProvider::saveShowMonthVelk(bool value)
{
    saveSetting(this, showMonthVelk, value, SpKeys::showMonthVelk);
}

void VelkSettingProvider::saveShowSeasonVelk(bool value)
{
    saveSetting(this, showSeasonVelk, value, SpKeys::showSeasonVelk);
}

void VelkSettingProvider::saveShowYearVelk(bool value)
{
    saveSetting(this, showYearVelk, value, SpKeys::showYearVelk);
}

void VelkSettingProvider::saveOverdueVelkExpand(bool value)
{
    saveSetting(this, overdueVelkExpand, value, SpKeys::overdueVelkExpand);
}

void VelkSettingProvider::saveDayVelkExpand(bool value)
{
    saveSetting(this, dayVelkExpand, value, SpKeys::dayVelkExpand);
}

void VelkSettingProvider::saveWeekVelkExpand(bool value)
{
    saveSetting(this, weekVelkExpand, value, SpKeys::weekVelkExpand);
}

void VelkSettingProvider::saveMonthVelkExpand(bool value)
{
    saveSetting(this, monthVelkExpand, value, SpKeys::monthVelkExpand);
}

void VelkSettingProvider::saveSeasonVelkExpand(bool value)
{
    saveSetting(this, seasonVelkExpand, value, SpKeys::seasonVelkExpand);
}

void VelkSettingProvider::saveYearVelkExpand(bool value)
{
    saveSetting(this, yearVelkExpand, value, SpKeys::yearVelkExpand);
}

void VelkSettingProvider::moveTodayKnowledgeNext()
{
    // An index at 9 or above goes to 0; otherwise it moves up one, e.g. 4 to 5.
    todayKnowledge = todayKnowledge >= kTipCount - 1 ? 0 : clampTip(todayKnowledge + 1);
    notifyListeners();
}

void VelkSettingProvider::moveTodayKnowledgeLast()
{
    // At 0 or below the index jumps to 9; otherwise it drops by one, e.g. 5 to 4.
    todayKnowledge = todayKnowledge <= 0 ? kTipCount - 1 : clampTip(todayKnowledge - 1);
    notifyListeners();
}
