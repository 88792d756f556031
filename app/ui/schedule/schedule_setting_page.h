#pragma once
// The calendar's settings: how its task lists are ordered and what they show, and how the
// month cells and weeks are drawn.
#include "ui/common/page_scaffold.h"

class SettingList;

class ScheduleSettingPage : public PageScaffold {
    Q_OBJECT
public:
    explicit ScheduleSettingPage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }

private:
    SettingList *m_list = nullptr;
};
