/*
 * Loads the focus timer's two lengths and two switches from the settings store, falling back to 25
 * and 5 minutes and to on for both switches, the same as the header's initialisers. Each save
 * method hands the member, its new value and its key to saveSetting.
 */
#include "tomato_setting_provider.h"

#include "setting_holder.h"
#include "utils/sp_keys.h"

TomatoSettingProvider::TomatoSettingProvider(QObject *parent) : ChangeNotifier(parent)
{
    tomatoWorkLength = SpUtil::getData<int>(SpKeys::tomatoWorkLength, 25);
    tomatoRestLength = SpUtil::getData<int>(SpKeys::tomatoRestLength, 5);
    tomatoKeepLight = SpUtil::getData<bool>(SpKeys::tomatoKeepLight, true);
    tomatoRingWhenFinish = SpUtil::getData<bool>(SpKeys::tomatoRingWhenFinish, true);
}

void TomatoSettingProvider::saveTomatoWorkLength(int value)
{
    saveSetting(this, tomatoWorkLength, value, SpKeys::tomatoWorkLength);
}

void TomatoSettingProvider::saveTomatoRestLength(int value)
{
    saveSetting(this, tomatoRestLength, value, SpKeys::tomatoRestLength);
}

void TomatoSettingProvider::saveTomatoKeepLight(bool value)
{
    saveSetting(this, tomatoKeepLight, value, SpKeys::tomatoKeepLight);
}

void TomatoSettingProvider::saveTomatoRingWhenFinish(bool value)
{
    saveSetting(this, tomatoRingWhenFinish, value, SpKeys::tomatoRingWhenFinish);
}
