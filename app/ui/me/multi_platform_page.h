#pragma once
#include "ui/common/page_scaffold.h"

class SettingList;
class SettingRow;

// "跨平台": where the planner can be had on other devices.
class MultiPlatformPage : public PageScaffold {
    Q_OBJECT
public:
    explicit MultiPlatformPage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }

private:
    SettingList *m_list = nullptr;
};
