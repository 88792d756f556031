/*
 * Describes the twelve view modes with one table row each, and builds the period title. Every
 * lookup goes through clampMode, so an out-of-range mode reads as mode 6. The page reads rows
 * through info, viewFor and menuModes.
 */
#include "schedule_modes.h"

#include <array>

namespace ScheduleModes {

namespace {

const std::array<ModeInfo, kModeCount> &table()
{
    // Rows 0 to 2 are the list modes: 1, 2 or 6 month weeks over a day list, with calendar heights
    // 80, 136 and 360. They are offered only on small screens. Rows 5, 9 and 11 have no menu text,
    // so the menu never offers them.
    static const std::array<ModeInfo, kModeCount> rows{{
        {View::month, 1, true, 80, true, QStringLiteral("列表视图（单行）"), true},
        {View::month, 2, true, 136, true, QStringLiteral("列表视图（双行）"), true},
        {View::month, 6, true, 360, true, QStringLiteral("列表视图（多行）"), true},
        {View::day, 0, false, 0, false, QStringLiteral("日视图"), false},
        {View::week, 0, false, 0, false, QStringLiteral("周视图"), false},
        {View::workWeek, 0, false, 0, false, QString(), false},
        {View::month, 6, false, 0, false, QStringLiteral("月视图"), false},
        {View::timelineDay, 0, false, 0, false, QStringLiteral("时间轴视图（日）"), false},
        {View::timelineWeek, 0, false, 0, false, QStringLiteral("时间轴视图（周）"), false},
        {View::timelineWorkWeek, 0, false, 0, false, QString(), false},
        {View::timelineMonth, 0, false, 0, false, QStringLiteral("时间轴视图（月）"), false},
        {View::agenda, 0, false, 0, false, QString(), false},
    }};
    return rows;
}

} // namespace

int clampMode(int mode)
{
    // For example, 12 and -1 both give 6.
    return mode >= 0 && mode < kModeCount ? mode : kDefaultMode;
}

const ModeInfo &info(int mode)
{
    return table()[size_t(clampMode(mode))];
}

View viewFor(int mode, bool smallScreen)
{
    const int m = clampMode(mode);
    // For example, viewFor(1, false) gives the day view from row 3, while viewFor(1, true) keeps
    // row 1's month view.
    if (m < 3 && !smallScreen)
        return info(3).view;
    return info(m).view;
}

bool isMonthView(View view)
{
    return view == View::month || view == View::timelineMonth;
}

QList<int> menuModes(bool smallScreen)
{
    QList<int> out;
    for (int m = 0; m < kModeCount; ++m) {
        const ModeInfo &row = info(m);
        // Large screens get 3, 4, 6, 7, 8 and 10; small screens also get 0 to 2.
        if (!row.menuText.isEmpty() && (smallScreen || !row.smallOnly))
            out << m;
    }
    return out;
}

int foldedMode(int mode)
{
    return mode == 2 ? 0 : 2;
}

QString getCurrentTitle(int showYear, int showMonth, int startYear, int startMonth)
{
    QString title;
    if (showYear != startYear)
        title += QString::number(showYear) + QStringLiteral("年");
    if (showYear == startYear && showMonth == startMonth)
        title += QStringLiteral("本月");
    else
        title += QString::number(showMonth) + QStringLiteral("月");
    return title;
}

} // namespace ScheduleModes
