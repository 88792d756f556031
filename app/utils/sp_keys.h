#pragma once
#include <QString>

// Every key of the settings store. Each reading site passes its own default;
// the usual one is noted beside the key.
namespace SpKeys {
inline const QString agreePrivacy20211011 = QStringLiteral("agree_privacy_20211011"); // bool, default false
inline const QString avatar = QStringLiteral("avatar"); // text, default the default avatar's address (a setting)
inline const QString colorThemeIndex = QStringLiteral("color_theme_index"); // int, default 0
inline const QString dayVelkExpand = QStringLiteral("day_velk_expand"); // bool, default true
inline const QString deviceId = QStringLiteral("device_id"); // text, default "xxx" (server request headers), "xxxx" (push handling)
inline const QString farMoreTodoExpand = QStringLiteral("far_more_todo_expand"); // bool, default true
inline const QString finishTodoExpand = QStringLiteral("finish_todo_expand"); // bool, default true
inline const QString firstOpenTimestamp = QStringLiteral("first_open_timestamp"); // int, default 0
inline const QString followSystemDarkMode = QStringLiteral("follow_system_dark_mode"); // bool, default true
inline const QString hasShownNotifySetting = QStringLiteral("has_shown_notify_setting"); // bool, default false
inline const QString ifHasClicked = QStringLiteral("if_has_clicked"); // bool, default false
inline const QString isSeedUser = QStringLiteral("isSeedUser"); // bool, default false
inline const QString jumpVersion = QStringLiteral("jump_version"); // int, default -1
inline const QString languageIndex = QStringLiteral("language_index"); // int, default 0
inline const QString lastPullTimeCategory = QStringLiteral("last_pull_time_category"); // int, default 0
inline const QString lastPullTimeTag = QStringLiteral("last_pull_time_tag"); // int, default 0
inline const QString lastPullTimeTodo = QStringLiteral("last_pull_time_todo"); // int, default 0
inline const QString lastPullTimeTodoTags = QStringLiteral("last_pull_time_todo_tags"); // int, default 0
inline const QString lastPullTimeVelk = QStringLiteral("last_pull_time_velk"); // int, default 0
inline const QString launchDialogId = QStringLiteral("launch_dialog_id"); // int, default -1
inline const QString monthVelkExpand = QStringLiteral("month_velk_expand"); // bool, default true
inline const QString next7DaysTodoExpand = QStringLiteral("next_7_days_todo_expand"); // bool, default true
inline const QString noDateTodoExpand = QStringLiteral("no_date_todo_expand"); // bool, default true
inline const QString noticeRecentlyUsedNoTime = QStringLiteral("notice_recently_used_no_time"); // text, default ""
inline const QString noticeRecentlyUsedTime = QStringLiteral("notice_recently_used_time"); // text, default ""
inline const QString overdueTodoExpand = QStringLiteral("overdue_todo_expand"); // bool, default true
inline const QString overdueVelkExpand = QStringLiteral("overdue_velk_expand"); // bool, default true
inline const QString scheduleImportantTop = QStringLiteral("schedule_important_top"); // bool, default true
inline const QString scheduleMode = QStringLiteral("schedule_mode"); // int, default 6
inline const QString scheduleOrderType = QStringLiteral("schedule_order_type"); // int, default 1
inline const QString scheduleShowComplete = QStringLiteral("schedule_show_complete"); // bool, default true
inline const QString scheduleShowImportantColor = QStringLiteral("schedule_show_important_color"); // bool, default true
inline const QString scheduleShowLunar = QStringLiteral("schedule_show_lunar"); // bool, default true
inline const QString scheduleShowRepeat = QStringLiteral("schedule_show_repeat"); // bool, default true
inline const QString scheduleSimpleCurriculum = QStringLiteral("schedule_simple_curriculum"); // bool, default true
inline const QString scheduleStartFrom = QStringLiteral("schedule_start_from"); // int, default 0
inline const QString searchText = QStringLiteral("search_text"); // text, default ""
inline const QString seasonVelkExpand = QStringLiteral("season_velk_expand"); // bool, default true
inline const QString selectedCategory = QStringLiteral("selected_category"); // text, default ""
inline const QString selectedDateMode = QStringLiteral("selected_date_mode"); // int, default 0
inline const QString selectedTag = QStringLiteral("selected_tag"); // text, default ""
inline const QString settingConfirmDelete = QStringLiteral("setting_confirm_delete"); // bool, default true
inline const QString settingFontFamily = QStringLiteral("setting_font_family"); // int, default 1
inline const QString settingOpenTomato = QStringLiteral("setting_open_tomato"); // bool, default true
inline const QString settingOpenVelk = QStringLiteral("setting_open_velk"); // bool, default true
inline const QString settingShowRestore = QStringLiteral("setting_show_restore"); // bool, default true
inline const QString settingShowToastWhenInsert = QStringLiteral("setting_show_toast_when_insert"); // bool, default true
inline const QString settingSimpleWidgetBgAlpha = QStringLiteral("setting_simple_widget_bg_alpha"); // int, default 150
inline const QString settingSimpleWidgetBgColor = QStringLiteral("setting_simple_widget_bg_color"); // int, default 0
inline const QString settingSimpleWidgetFollowNight = QStringLiteral("setting_simple_widget_follow_night"); // bool, default true
inline const QString settingSimpleWidgetImportantTop = QStringLiteral("setting_simple_widget_important_top"); // bool, default true
inline const QString settingSimpleWidgetMenuBgAlpha = QStringLiteral("setting_simple_widget_menu_bg_alpha"); // int, default 200
inline const QString settingSimpleWidgetOrderType = QStringLiteral("setting_simple_widget_order_type"); // int, default 1
inline const QString settingSimpleWidgetShowComplete = QStringLiteral("setting_simple_widget_show_complete"); // bool, default true
inline const QString settingSimpleWidgetTextSize = QStringLiteral("setting_simple_widget_text_size"); // int, default 2
inline const QString showDayVelk = QStringLiteral("show_day_velk"); // bool, default true
inline const QString showKnowledge = QStringLiteral("show_knowledge"); // bool, default true
inline const QString showMonthVelk = QStringLiteral("show_month_velk"); // bool, default true
inline const QString showSeasonVelk = QStringLiteral("show_season_velk"); // bool, default false
inline const QString showSubCategory = QStringLiteral("show_sub_category"); // bool, default true
inline const QString showWeekVelk = QStringLiteral("show_week_velk"); // bool, default true
inline const QString showYearVelk = QStringLiteral("show_year_velk"); // bool, default true
inline const QString stateLastPageIndex = QStringLiteral("state_last_page_index"); // int, default 1
inline const QString todayKnowledge = QStringLiteral("today_knowledge"); // int, default 0
inline const QString todayTodoExpand = QStringLiteral("today_todo_expand"); // bool, default true
inline const QString todoFontSize = QStringLiteral("todo_font_size"); // int, default 2
inline const QString todoImportantTop = QStringLiteral("todo_important_top"); // bool, default true
inline const QString todoOrderType = QStringLiteral("todo_order_type"); // int, default 1
inline const QString todoShowComplete = QStringLiteral("todo_show_complete"); // bool, default true
inline const QString todoSimpleMode = QStringLiteral("todo_simple_mode"); // bool, default false
inline const QString todoTodoContentMaxLine = QStringLiteral("todo_todo_content_max_line"); // int, default 3
inline const QString todoTodoShowContent = QStringLiteral("todo_todo_show_content"); // bool, default true
inline const QString todoTodoTitleMaxLine = QStringLiteral("todo_todo_title_max_line"); // int, default 2
inline const QString token = QStringLiteral("token"); // text, default ""
inline const QString tomatoKeepLight = QStringLiteral("tomato_keep_light"); // bool, default true
inline const QString tomatoRestLength = QStringLiteral("tomato_rest_length"); // int, default 5
inline const QString tomatoRingWhenFinish = QStringLiteral("tomato_ring_when_finish"); // bool, default true
inline const QString tomatoWhiteNoiseIndex = QStringLiteral("tomato_white_noise_index"); // int, default 0
inline const QString tomatoWorkLength = QStringLiteral("tomato_work_length"); // int, default 25
inline const QString tomorrowTodoExpand = QStringLiteral("tomorrow_todo_expand"); // bool, default true
inline const QString userId = QStringLiteral("userId"); // int (64-bit), default -1
inline const QString userName = QStringLiteral("userName"); // text, default ""
inline const QString weekVelkExpand = QStringLiteral("week_velk_expand"); // bool, default true
inline const QString welcomePage14 = QStringLiteral("welcome_page_14"); // bool, default false
inline const QString welcomePage24 = QStringLiteral("welcome_page_24"); // bool, default false
inline const QString welcomePage34 = QStringLiteral("welcome_page_34"); // bool, default false
inline const QString welcomePage44 = QStringLiteral("welcome_page_44"); // bool, default false
inline const QString welcomePage74 = QStringLiteral("welcome_page_74"); // bool, default false
inline const QString welcomePage84 = QStringLiteral("welcome_page_84"); // bool, default false
inline const QString welcomeSelectedSex = QStringLiteral("welcome_selected_sex"); // int, default 0
inline const QString yearVelkExpand = QStringLiteral("year_velk_expand"); // bool, default true

// The update notes of version N are stored under the decimal text of N, and whether
// they have been read under that text followed by "hasRead".
inline QString updateNotes(qint64 versionCode) { return QString::number(versionCode); }
inline QString updateNotesRead(qint64 versionCode) { return QString::number(versionCode) + QStringLiteral("hasRead"); }
} // namespace SpKeys
