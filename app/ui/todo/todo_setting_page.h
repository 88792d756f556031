#pragma once
#include "ui/common/page_scaffold.h"

class SettingList;

// How the task lists order and show tasks: the order, important first, completed tasks,
// simple rows and sub-lists. Every change is saved at once through TodoSettingProvider,
// so the lists behind follow while the page is open.
class TodoSettingPage : public PageScaffold {
    Q_OBJECT
public:
    explicit TodoSettingPage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }
    // "按添加顺序", "按时间顺序"
    static QStringList orderTexts();

private:
    SettingList *m_list = nullptr;
};
