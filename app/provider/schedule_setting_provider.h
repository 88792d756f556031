#pragma once
#include "change_notifier.h"

// The calendar's options. Read once from the settings store when the holder is built;
// each save sets the field, notifies, then starts the write without waiting for it.
class ScheduleSettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit ScheduleSettingProvider(QObject *parent = nullptr);

    int spSettingScheduleOrderType = 1;             // 0 by adding, 1 by date and time
    bool spSettingScheduleImportantTop = true;
    bool spSettingScheduleShowComplete = true;
    bool spSettingScheduleShowRepeat = true;        // later occurrences of repeating tasks
    bool spSettingScheduleShowCurriculum = true;
    bool spSettingScheduleShowLunar = true;         // lunar labels in month cells
    bool spSettingScheduleShowImportantColor = true;
    int spSettingScheduleStartFrom = 0;             // first weekday: 0 Sunday, else Monday
    int spSettingScheduleMode = 6;                  // view mode of the calendar page
    bool showBack = false;                          // never stored

    void saveScheduleOrderType(int value);
    void saveScheduleStartFrom(int value);
    void saveScheduleMode(int value);
    void saveScheduleImportantTop(bool value);
    void saveScheduleShowComplete(bool value);
    void saveScheduleShowRepeat(bool value);
    void saveScheduleShowLunar(bool value);
    void saveImportantColor(bool value);
    // Stores the mode only when `save` is true; the back-arrow flag is never stored.
    void saveScheduleModeAndShowBack(int mode, bool showBackArrow, bool save = true);
};
