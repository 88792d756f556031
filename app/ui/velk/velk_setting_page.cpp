/*
 * Builds the settings page as a list of switch rows. Each row reads one of the holder's flags
 * through a member pointer, saves through the matching setter, and follows the holder so that
 * changes made elsewhere show.
 */
#include "velk_setting_page.h"

#include "provider/theme_wrapper.h"
#include "provider/velk_setting_provider.h"
#include "ui/common/setting_row.h"

VelkSettingPage::VelkSettingPage(QWidget *parent) : PageScaffold(QStringLiteral("三只维尔克设置"), parent)
{
    setObjectName(QStringLiteral("VelkSettingPage"));
    VelkSettingProvider *holder = &ThemeWrapper::of<VelkSettingProvider>();
    m_list = new SettingList;
    // A click on the row or on its switch stores the opposite of the holder's value.
    const auto toggle = [this, holder](const QString &text, bool VelkSettingProvider::*field,
                                       void (VelkSettingProvider::*save)(bool)) {
        auto *row = SettingRow::switchRow(
            text, [holder, field] { return holder->*field; }, [holder, save](bool v) { (holder->*save)(v); });
        // Following the holder keeps the switch in step when the same flag is changed elsewhere,
        // such as from the tips card's checkbox.
        row->follow(*holder);
        m_list->addRow(row);
    };
    m_list->addSection(QStringLiteral("启动提示显示"));
    toggle(QStringLiteral("启动时显示小知识"), &VelkSettingProvider::showKnowledge,
           &VelkSettingProvider::saveShowKnowledgeIndex);
    m_list->addSection(QStringLiteral("三只维尔克显示"));
    toggle(QStringLiteral("显示三只维尔克（日）"), &VelkSettingProvider::showDayVelk, &VelkSettingProvider::saveShowDayVelk);
    toggle(QStringLiteral("显示三只维尔克（周）"), &VelkSettingProvider::showWeekVelk, &VelkSettingProvider::saveShowWeekVelk);
    toggle(QStringLiteral("显示三只维尔克（月）"), &VelkSettingProvider::showMonthVelk,
           &VelkSettingProvider::saveShowMonthVelk);
    toggle(QStringLiteral("显示三只维尔克（季）"), &VelkSettingProvider::showSeasonVelk,
           &VelkSettingProvider::saveShowSeasonVelk);
    toggle(QStringLiteral("显示三只维尔克（年）"), &VelkSettingProvider::showYearVelk, &VelkSettingProvider::saveShowYearVelk);
    setBody(m_list);
}
