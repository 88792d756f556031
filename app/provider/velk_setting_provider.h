#pragma once
#include "change_notifier.h"

#include <QString>

// The Velk board's options.
class VelkSettingProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit VelkSettingProvider(QObject *parent = nullptr);

    int todayKnowledge = 0;
    bool showKnowledge = true;
    bool showDayVelk = true;
    bool showWeekVelk = true;
    bool showMonthVelk = true;
    bool showSeasonVelk = false;
    bool showYearVelk = true;
    bool overdueVelkExpand = true;
    bool dayVelkExpand = true;
    bool weekVelkExpand = true;
    bool monthVelkExpand = true;
    bool seasonVelkExpand = true;
    bool yearVelkExpand = true;

    void saveShowKnowledgeIndex(bool value);
    void saveShowDayVelk(bool value);
    void saveShowWeekVelk(bool value);
    void saveShowMonthVelk(bool value);
    void saveShowSeasonVelk(bool value);
    void saveShowYearVelk(bool value);
    void saveOverdueVelkExpand(bool value);
    void saveDayVelkExpand(bool value);
    void saveWeekVelkExpand(bool value);
    void saveMonthVelkExpand(bool value);
    void saveSeasonVelkExpand(bool value);
    void saveYearVelkExpand(bool value);

    // The tip shown on the board, one further or one back (9 wraps to 0 and 0 to 9).
    // Only the tip on screen changes; nothing is stored.
    void moveTodayKnowledgeNext();
    void moveTodayKnowledgeLast();

    static constexpr int kTipCount = 10;
    // A stored tip index outside 0..9 counts as 0.
    static int clampTip(int index) { return index >= 0 && index < kTipCount ? index : 0; }
};
