#pragma once
#include "ui/common/page_scaffold.h"

class SettingList;

// The app-wide preferences of GlobalSettingProvider: task handling, task rows, the font
// and text size, and which tabs the root page offers. Every change applies at once.
class GlobalSettingPage : public PageScaffold {
    Q_OBJECT
public:
    explicit GlobalSettingPage(QWidget *parent = nullptr);

    SettingList *list() const { return m_list; }

    static QStringList lineTexts();      // "全部显示", "1", "2", "3"
    static QStringList fontTexts();      // "默认", "霞鹜臻楷", "荆南麦圆", "OPPOSans"
    static QStringList fontSampleTexts(); // the same, "（示例文字）" added
    static QStringList sizeTexts();      // "超小" ... "巨无霸"

    // The rows of the two drawn choice lists: each font sample in its own family
    // (property "sampleFamily", "" for the platform's font) and each size at its own
    // scale (property "textScale").
    static QList<QWidget *> fontSampleRows();
    static QList<QWidget *> sizeRows();

private:
    SettingList *m_list = nullptr;
};
