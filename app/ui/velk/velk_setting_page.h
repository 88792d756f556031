#pragma once
// The board's settings: whether the tips card shows at start and which period blocks show.
#include "ui/common/page_scaffold.h"

class SettingList;

class VelkSettingPage : public PageScaffold {
    Q_OBJECT
public:
    explicit VelkSettingPage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }

private:
    SettingList *m_list = nullptr;
};
