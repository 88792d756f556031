#pragma once
#include "ui/common/page_scaffold.h"

class SettingList;

// "番茄钟设置": the focus and rest lengths and the two switches of TomatoSettingProvider.
// Every change is stored at once and reaches a running timer at its next tick.
class TomatoSettingPage : public PageScaffold {
    Q_OBJECT
public:
    explicit TomatoSettingPage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }

    static QStringList workChoices(); // "25" ... "90"
    static QStringList restChoices(); // "5" ... "30"

private:
    SettingList *m_list = nullptr;
};
