#pragma once
// The twelve view modes of the calendar page and the text of its title.
#include <QList>
#include <QString>

namespace ScheduleModes {

enum class View {
    day,
    week,
    workWeek,
    month,
    timelineDay,
    timelineWeek,
    timelineWorkWeek,
    timelineMonth,
    agenda,
};

struct ModeInfo {
    View view;
    int weeksPerPage;  // month pages; 0 for the other views
    bool dots;         // month cells show dots instead of drawn appointments
    int height;        // height of the calendar area; 0 for the whole page body
    bool dayList;      // the day list lies under the calendar
    QString menuText;  // "" for a mode the menu never offers
    bool smallOnly;    // offered in the menu on small screens only
};

constexpr int kModeCount = 12;
constexpr int kDefaultMode = 6;

// The row of `mode`; a mode out of range reads as the default month view.
const ModeInfo &info(int mode);
int clampMode(int mode);
// The calendar view shown for `mode`: on screens that are not small, the list modes 0 to 2
// show the day view.
View viewFor(int mode, bool smallScreen);
// Whether a view lays out whole months (its drags and resizes move dates only).
bool isMonthView(View view);
// The modes the mode menu offers, in table order.
QList<int> menuModes(bool smallScreen);
// The fold arrow of the list modes: 2 becomes 0, 0 and 1 become 2.
int foldedMode(int mode);

// The period title: the shown year and "年" when it is not the start year; then "本月" for
// the start month of the start year, else the shown month and "月".
QString getCurrentTitle(int showYear, int showMonth, int startYear, int startMonth);

} // namespace ScheduleModes
