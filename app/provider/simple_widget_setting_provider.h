/*
 * Declares the holder of the home-screen widget options, which are read from the store at
 * construction and changed through the save methods.
 */
#pragma once
#include "change_notifier.h"

#include <QString>

// The look of the home-screen widgets (phones only; kept so the settings round-trip).
class SimpleWidgetSettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit SimpleWidgetSettingProvider(QObject *parent = nullptr);

    // The constructor overwrites every field, so these initializers only mirror its fallbacks. A
    // change to a default belongs in both places.
    int spSettingSimpleWidgetBgColor = 0;
    int spSettingSimpleWidgetMenuBgAlpha = 200;
    int spSettingSimpleWidgetBgAlpha = 150;
    int spSettingSimpleWidgetTextSize = 2;
    bool spSettingSimpleWidgetFollowNight = true;
    bool spSettingSimpleWidgetImportantTop = true;
    bool spSettingSimpleWidgetShowComplete = true;
    int spSettingSimpleWidgetOrderType = 1;

    void saveBgColor(int value);
    void saveMenuBgAlpha(int value);
    void saveBgAlpha(int value);
    void saveTextSize(int value);
    void saveFollowNight(bool value);
    void saveImportantTop(bool value);
    void saveShowComplete(bool value);
    void saveOrderType(int value);
};
