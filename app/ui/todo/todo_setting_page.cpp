#include "todo_setting_page.h"

#include "provider/theme_wrapper.h"
#include "provider/todo_setting_provider.h"
#include "ui/common/setting_row.h"
#include "utils/dialog_util/dialog_util.h"

#include <QPointer>

// Index 0 is the order of addition and index 1 is the order by time, which are also the two values
// saved as the order type.
QStringList TodoSettingPage::orderTexts()
{
    return {QStringLiteral("按添加顺序"), QStringLiteral("按时间顺序")};
}

TodoSettingPage::TodoSettingPage(QWidget *parent) : PageScaffold(QStringLiteral("清单设置"), parent)
{
    setObjectName(QStringLiteral("TodoSettingPage"));
    // The provider is reached once here, and the row lambdas below keep this pointer instead of
    // looking the provider up again.
    TodoSettingProvider *holder = &ThemeWrapper::of<TodoSettingProvider>();
    m_list = new SettingList;
    m_list->addSection(QStringLiteral("事件列表显示"));

    // Only 1 means by date; any other stored value is the order of addition.
    const QPointer<TodoSettingPage> self(this);
    // The row's text is computed each time it is asked for, so it shows whatever order type the
    // provider holds now.
    auto *order = SettingRow::valueRow(
        QStringLiteral("事件排序方式"),
        [holder] { return orderTexts().value(holder->spSettingTodoOrderType == 1 ? 1 : 0); },
        [self, holder] {
            // The QPointer becomes null once the page is destroyed, so a tap that arrives after
            // that opens no dialog.
            if (!self)
                return;
            DialogUtil::showBottomSingleSelectDialog(self, orderTexts(), [holder](int position) {
                // Only the two known positions are saved; any other index the dialog reports
                // leaves the stored order as it was.
                if (position == 0 || position == 1)
                    holder->saveTodoOrderType(position);
            });
        });
    order->follow(*holder);
    m_list->addRow(order);

    // A switch saves the opposite of the holder's value, whatever position it reports.
    const auto toggle = [this, holder](const QString &text, bool TodoSettingProvider::*field,
                                       void (TodoSettingProvider::*save)(bool)) {
        auto *row = SettingRow::switchRow(
            text, [holder, field] { return holder->*field; }, [holder, save](bool v) { (holder->*save)(v); });
        row->follow(*holder);
        m_list->addRow(row);
    };
    toggle(QStringLiteral("重要事件置顶"), &TodoSettingProvider::spSettingTodoImportantTop,
           &TodoSettingProvider::saveTodoImportantTop);
    toggle(QStringLiteral("显示已完成事件"), &TodoSettingProvider::spSettingTodoShowComplete,
           &TodoSettingProvider::saveTodoShowComplete);
    toggle(QStringLiteral("简洁模式"), &TodoSettingProvider::spSettingTodoSimpleMode,
           &TodoSettingProvider::saveTodoSimpleMode);
    toggle(QStringLiteral("事件列表中显示子分类"), &TodoSettingProvider::spSettingShowSubCategory,
           &TodoSettingProvider::saveShowSubCategory);
    setBody(m_list);
}
