/*
 * Builds the calendar settings page as a list of rows bound to one ScheduleSettingProvider holder.
 * Switch rows read a boolean field through a pointer-to-member and write through its save method.
 * Choice rows show the value at the field's position in a fixed list and open a bottom
 * single-select dialog. Rows fall into two sections in the order they are added, and the finished
 * list becomes the page body.
 */
#include "schedule_setting_page.h"

#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/common/setting_row.h"
#include "utils/dialog_util/dialog_util.h"

#include <QPointer>

ScheduleSettingPage::ScheduleSettingPage(QWidget *parent) : PageScaffold(QStringLiteral("日程设置"), parent)
{
    setObjectName(QStringLiteral("ScheduleSettingPage"));
    // Every row reads and writes this one holder; the lambdas capture the pointer, so all rows see
    // the same values.
    ScheduleSettingProvider *holder = &ThemeWrapper::of<ScheduleSettingProvider>();
    m_list = new SettingList;
    // A value row's click handler can outlive the page; the QPointer turns null when the page is
    // deleted, so such a click opens no dialog.
    const QPointer<ScheduleSettingPage> self(this);

    // A click on the row or on its switch stores the opposite of the holder's value.
    const auto toggle = [this, holder](const QString &text, bool ScheduleSettingProvider::*field,
                                       void (ScheduleSettingProvider::*save)(bool)) {
        // The getter reads `field` through the pointer-to-member, so one lambda serves each
        // boolean setting, and the setter passes the switch's new state straight to `save`.
        auto *row = SettingRow::switchRow(
            text, [holder, field] { return holder->*field; }, [holder, save](bool v) { (holder->*save)(v); });
        row->follow(*holder);
        m_list->addRow(row);
    };
    // A choice row: the chosen position goes to the saver; a dismissed list saves nothing.
    const auto choice = [this, holder, self](const QString &text, const QStringList &values,
                                             std::function<int()> shown, void (ScheduleSettingProvider::*save)(int)) {
        auto *row = SettingRow::valueRow(
            text, [values, shown] { return values.value(shown()); },
            [self, holder, save, values] {
                if (!self)
                    return;
                // The dialog's position is the index into `values`, saved as is: picking the
                // second entry saves 1.
                DialogUtil::showBottomSingleSelectDialog(self, values,
                                                         [holder, save](int position) { (holder->*save)(position); });
            });
        row->follow(*holder);
        m_list->addRow(row);
    };

    // Rows appear in the order they are added, under the last section opened.
    m_list->addSection(QStringLiteral("事件列表显示"));
    choice(QStringLiteral("事件排序方式"), {QStringLiteral("按添加顺序"), QStringLiteral("按时间顺序")},
           [holder] { return holder->spSettingScheduleOrderType; }, &ScheduleSettingProvider::saveScheduleOrderType);
    toggle(QStringLiteral("重要事件置顶"), &ScheduleSettingProvider::spSettingScheduleImportantTop,
           &ScheduleSettingProvider::saveScheduleImportantTop);
    toggle(QStringLiteral("显示已完成事件"), &ScheduleSettingProvider::spSettingScheduleShowComplete,
           &ScheduleSettingProvider::saveScheduleShowComplete);
    toggle(QStringLiteral("显示后续重复事件"), &ScheduleSettingProvider::spSettingScheduleShowRepeat,
           &ScheduleSettingProvider::saveScheduleShowRepeat);
    toggle(QStringLiteral("显示重要程度颜色"), &ScheduleSettingProvider::spSettingScheduleShowImportantColor,
           &ScheduleSettingProvider::saveImportantColor);

    m_list->addSection(QStringLiteral("日历显示"));
    toggle(QStringLiteral("显示农历"), &ScheduleSettingProvider::spSettingScheduleShowLunar,
           &ScheduleSettingProvider::saveScheduleShowLunar);
    // The holder reads any value but 0 as Monday.
    choice(QStringLiteral("一周起始于"), {QStringLiteral("周日"), QStringLiteral("周一")},
           [holder] { return holder->spSettingScheduleStartFrom == 0 ? 0 : 1; },
           &ScheduleSettingProvider::saveScheduleStartFrom);
    // The body is set only after every row is in the list.
    setBody(m_list);
}
