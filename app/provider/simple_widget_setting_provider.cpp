/*
 * Loads the home-screen widget options from the settings store and writes them back, one key per
 * method, through saveSetting. The constructor's fallbacks equal the header's initializers, so an
 * empty store and a fresh holder hold the same values. Every save sets the field and notifies
 * listeners before the write of its key starts.
 */
#include "simple_widget_setting_provider.h"

#include "setting_holder.h"
#include "utils/sp_keys.h"

SimpleWidgetSettingProvider::SimpleWidgetSettingProvider(QObject *parent) : ChangeNotifier(parent)
{
    // Each field is read with the type it is declared with, int or bool. saveSetting's template
    // parameter then saves it with that same type.
    spSettingSimpleWidgetBgColor = SpUtil::getData<int>(SpKeys::settingSimpleWidgetBgColor, 0);
    spSettingSimpleWidgetMenuBgAlpha = SpUtil::getData<int>(SpKeys::settingSimpleWidgetMenuBgAlpha, 200);
    spSettingSimpleWidgetBgAlpha = SpUtil::getData<int>(SpKeys::settingSimpleWidgetBgAlpha, 150);
    spSettingSimpleWidgetTextSize = SpUtil::getData<int>(SpKeys::settingSimpleWidgetTextSize, 2);
    spSettingSimpleWidgetFollowNight = SpUtil::getData<bool>(SpKeys::settingSimpleWidgetFollowNight, true);
    spSettingSimpleWidgetImportantTop = SpUtil::getData<bool>(SpKeys::settingSimpleWidgetImportantTop, true);
    spSettingSimpleWidgetShowComplete = SpUtil::getData<bool>(SpKeys::settingSimpleWidgetShowComplete, true);
    spSettingSimpleWidgetOrderType = SpUtil::getData<int>(SpKeys::settingSimpleWidgetOrderType, 1);
}

// No range is checked: whatever int arrives, for the colour or an alpha, is kept and stored as it
// is.
void SimpleWidgetSettingProvider::saveBgColor(int value)
{
    saveSetting(this, spSettingSimpleWidgetBgColor, value, SpKeys::settingSimpleWidgetBgColor);
}

void SimpleWidgetSettingProvider::saveMenuBgAlpha(int value)
{
    saveSetting(this, spSettingSimpleWidgetMenuBgAlpha, value, SpKeys::settingSimpleWidgetMenuBgAlpha);
}

void SimpleWidgetSettingProvider::saveBgAlpha(int value)
{
    saveSetting(this, spSettingSimpleWidgetBgAlpha, value, SpKeys::settingSimpleWidgetBgAlpha);
}

void SimpleWidgetSettingProvider::saveTextSize(int value)
{
    saveSetting(this, spSettingSimpleWidgetTextSize, value, SpKeys::settingSimpleWidgetTextSize);
}

void SimpleWidgetSettingProvider::saveFollowNight(bool value)
{
    saveSetting(this, spSettingSimpleWidgetFollowNight, value, SpKeys::settingSimpleWidgetFollowNight);
}

void SimpleWidgetSettingProvider::saveImportantTop(bool value)
{
    saveSetting(this, spSettingSimpleWidgetImportantTop, value, SpKeys::settingSimpleWidgetImportantTop);
}

void SimpleWidgetSettingProvider::saveShowComplete(bool value)
{
    saveSetting(this, spSettingSimpleWidgetShowComplete, value, SpKeys::settingSimpleWidgetShowComplete);
}

void SimpleWidgetSettingProvider::saveOrderType(int value)
{
    saveSetting(this, spSettingSimpleWidgetOrderType, value, SpKeys::settingSimpleWidgetOrderType);
}
