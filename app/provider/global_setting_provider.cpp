/*
 * Loads the global settings page's options from the settings store when the holder is built, and
 * writes each one back through saveSetting when it changes. For each key, the constructor passes
 * the same fallback that the header gives the field, so a missing key and a fresh holder agree.
 * Every save method sets its field and notifies listeners before the write of its key starts, so
 * screens redraw with the new value first.
 */
#include "global_setting_provider.h"

#include "setting_holder.h"
#include "utils/sp_keys.h"

GlobalSettingProvider::GlobalSettingProvider(QObject *parent) : ChangeNotifier(parent)
{
    showRestore = SpUtil::getData<bool>(SpKeys::settingShowRestore, true);
    confirmDelete = SpUtil::getData<bool>(SpKeys::settingConfirmDelete, true);
    showToastWhenInsert = SpUtil::getData<bool>(SpKeys::settingShowToastWhenInsert, true);
    showContent = SpUtil::getData<bool>(SpKeys::todoTodoShowContent, true);
    titleMaxLine = SpUtil::getData<int>(SpKeys::todoTodoTitleMaxLine, 2);
    contentMaxLine = SpUtil::getData<int>(SpKeys::todoTodoContentMaxLine, 3);
    fontFamily = SpUtil::getData<int>(SpKeys::settingFontFamily, 1);
    fontSize = SpUtil::getData<int>(SpKeys::todoFontSize, 2);
    openVelk = SpUtil::getData<bool>(SpKeys::settingOpenVelk, true);
    openTomato = SpUtil::getData<bool>(SpKeys::settingOpenTomato, true);
}

void GlobalSettingProvider::saveShowRestore(bool value)
{
    saveSetting(this, showRestore, value, SpKeys::settingShowRestore);
}

void GlobalSettingProvider::saveConfirmDelete(bool value)
{
    saveSetting(this, confirmDelete, value, SpKeys::settingConfirmDelete);
}

void GlobalSettingProvider::saveShowToastWhenInsert(bool value)
{
    saveSetting(this, showToastWhenInsert, value, SpKeys::settingShowToastWhenInsert);
}

void GlobalSettingProvider::saveShowContent(bool value)
{
    saveSetting(this, showContent, value, SpKeys::todoTodoShowContent);
}

void GlobalSettingProvider::saveTitleMaxLine(int value)
{
    saveSetting(this, titleMaxLine, value, SpKeys::todoTodoTitleMaxLine);
}

void GlobalSettingProvider::saveContentMaxLine(int value)
{
    saveSetting(this, contentMaxLine, value, SpKeys::todoTodoContentMaxLine);
}

void GlobalSettingProvider::saveFontFamily(int value)
{
    saveSetting(this, fontFamily, value, SpKeys::settingFontFamily);
}

void GlobalSettingProvider::saveFontSize(int value)
{
    saveSetting(this, fontSize, value, SpKeys::todoFontSize);
}

void GlobalSettingProvider::saveOpenVelk(bool value)
{
    saveSetting(this, openVelk, value, SpKeys::settingOpenVelk);
}

void GlobalSettingProvider::saveOpenTomato(bool value)
{
    saveSetting(this, openTomato, value, SpKeys::settingOpenTomato);
}
