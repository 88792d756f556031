/*
 * Declares the task list's options as public members that callers read directly, each paired with
 * a save method that changes and stores it; the initialisers match the constructor's load
 * fallbacks.
 */
#pragma once
#include "change_notifier.h"

#include <QString>

// The task list's options.
class TodoSettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit TodoSettingProvider(QObject *parent = nullptr);

    // A plain int: nothing here limits which order types it may hold.
    int spSettingTodoOrderType = 1;
    bool spSettingTodoImportantTop = true;
    bool spSettingTodoShowComplete = true;
    // Simple mode is the only option that starts off.
    bool spSettingTodoSimpleMode = false;
    bool spSettingOverdueTodoExpand = true;
    bool spSettingTodayTodoExpand = true;
    bool spSettingTomorrowTodoExpand = true;
    bool spSettingNext7DaysTodoExpand = true;
    bool spSettingFarMoreTodoExpand = true;
    bool spSettingNoDateTodoExpand = true;
    bool spSettingFinishTodoExpand = true;
    bool spSettingShowSubCategory = true;

    void saveTodoOrderType(int value);
    void saveTodoImportantTop(bool value);
    void saveTodoShowComplete(bool value);
    void saveTodoSimpleMode(bool value);
    void saveOverdueTodoExpand(bool value);
    void saveTodayTodoExpand(bool value);
    void saveTomorrowTodoExpand(bool value);
    void saveNext7DaysTodoExpand(bool value);
    void saveFarMoreTodoExpand(bool value);
    void saveNoDateTodoExpand(bool value);
    void saveFinishTodoExpand(bool value);
    void saveShowSubCategory(bool value);
};
