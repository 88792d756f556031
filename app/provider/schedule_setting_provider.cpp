/*
 * Loads the calendar's options from the settings store, with fallbacks equal to the header's
 * initializers, and writes each change back under the key it was read from. Each save method
 * writes the field, notifies, then starts the store write: the same order that saveSetting
 * follows, written out by hand here.
 */
#include "schedule_setting_provider.h"

#include "utils/sp_keys.h"
#include "utils/sp_util.h"

ScheduleSettingProvider::ScheduleSettingProvider(QObject *parent) : ChangeNotifier(parent)
{
    spSettingScheduleOrderType = SpUtil::getData<int>(SpKeys::scheduleOrderType, 1);
    spSettingScheduleImportantTop = SpUtil::getData<bool>(SpKeys::scheduleImportantTop, true);
    spSettingScheduleShowComplete = SpUtil::getData<bool>(SpKeys::scheduleShowComplete, true);
    spSettingScheduleShowRepeat = SpUtil::getData<bool>(SpKeys::scheduleShowRepeat, true);
    // This field is read from scheduleSimpleCurriculum, and no method here saves it. Within a run
    // it changes only if a caller writes it directly.
    spSettingScheduleShowCurriculum = SpUtil::getData<bool>(SpKeys::scheduleSimpleCurriculum, true);
    spSettingScheduleShowLunar = SpUtil::getData<bool>(SpKeys::scheduleShowLunar, true);
    spSettingScheduleShowImportantColor = SpUtil::getData<bool>(SpKeys::scheduleShowImportantColor, true);
    spSettingScheduleStartFrom = SpUtil::getData<int>(SpKeys::scheduleStartFrom, 0);
    spSettingScheduleMode = SpUtil::getData<int>(SpKeys::scheduleMode, 6);
}

// The value is not checked: any int is kept and stored, although the header lists only 0 and 1 as
// order types.
void ScheduleSettingProvider::saveScheduleOrderType(int value)
{
    spSettingScheduleOrderType = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleOrderType, value);
}

void ScheduleSettingProvider::saveScheduleStartFrom(int value)
{
    spSettingScheduleStartFrom = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleStartFrom, value);
}

void ScheduleSettingProvider::saveScheduleMode(int value)
{
    spSettingScheduleMode = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleMode, value);
}

void ScheduleSettingProvider::saveScheduleImportantTop(bool value)
{
    spSettingScheduleImportantTop = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleImportantTop, value);
}

void ScheduleSettingProvider::saveScheduleShowComplete(bool value)
{
    spSettingScheduleShowComplete = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleShowComplete, value);
}

void ScheduleSettingProvider::saveScheduleShowRepeat(bool value)
{
    spSettingScheduleShowRepeat = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleShowRepeat, value);
}

void ScheduleSettingProvider::saveScheduleShowLunar(bool value)
{
    spSettingScheduleShowLunar = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleShowLunar, value);
}

void ScheduleSettingProvider::saveImportantColor(bool value)
{
    spSettingScheduleShowImportantColor = value;
    notifyListeners();
    SpUtil::saveData(SpKeys::scheduleShowImportantColor, value);
}

// The mode and the back arrow change under a single notify. With save false, the mode lives only
// in memory, and the next holder built from the store reads the last saved mode again (6 if none
// was saved).
void ScheduleSettingProvider::saveScheduleModeAndShowBack(int mode, bool showBackArrow, bool save)
{
    spSettingScheduleMode = mode;
    showBack = showBackArrow;
    notifyListeners();
    if (save)
        SpUtil::saveData(SpKeys::scheduleMode, mode);
}
