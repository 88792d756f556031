/*
 * Builds the timer's settings page: two length rows that open a bottom list of minute choices and
 * store the chosen number, and two switch rows that store a boolean. Each row reads and writes
 * through a pointer to one of the provider's fields and one of its save methods, so one lambda
 * builds every length row and another every switch row.
 */
#include "tomato_setting_page.h"

#include "provider/theme_wrapper.h"
#include "provider/tomato_setting_provider.h"
#include "ui/common/setting_row.h"
#include "utils/dialog_util/dialog_util.h"

#include <QPointer>

// The choices are strings because they go straight into the bottom selection dialog; the chosen
// one is turned back into a number with toInt, so each must parse, e.g. "45" stores 45.
QStringList TomatoSettingPage::workChoices()
{
    return {QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("35"), QStringLiteral("40"),
            QStringLiteral("45"), QStringLiteral("50"), QStringLiteral("60"), QStringLiteral("90")};
}

QStringList TomatoSettingPage::restChoices()
{
    return {QStringLiteral("5"),  QStringLiteral("10"), QStringLiteral("15"),
            QStringLiteral("20"), QStringLiteral("25"), QStringLiteral("30")};
}

TomatoSettingPage::TomatoSettingPage(QWidget *parent) : PageScaffold(QStringLiteral("番茄钟设置"), parent)
{
    setObjectName(QStringLiteral("TomatoSettingPage"));
    TomatoSettingProvider *holder = &ThemeWrapper::of<TomatoSettingProvider>();
    m_list = new SettingList;
    // The QPointer becomes null once the page is destroyed, so a row click that arrives later
    // opens no dialog over a dead parent.
    const QPointer<TomatoSettingPage> self(this);

    // A length row: its minutes, and a choice list whose number is stored.
    const auto length = [this, holder, self](const QString &text, int TomatoSettingProvider::*field,
                                             void (TomatoSettingProvider::*save)(int), const QStringList &choices) {
        // The value text is computed from the holder's field at each call, e.g. a stored 25 shows
        // "25 分钟".
        auto *row = SettingRow::valueRow(
            text, [holder, field] { return QString::number(holder->*field) + QStringLiteral(" 分钟"); },
            [self, holder, save, choices] {
                if (!self)
                    return;
                DialogUtil::showBottomSingleSelectDialog(self, choices, [holder, save, choices](int position) {
                    // Only a position inside the list stores a value; a negative or too-large
                    // position stores nothing.
                    if (position >= 0 && position < choices.size())
                        (holder->*save)(choices.at(position).toInt());
                });
            });
        row->follow(*holder);
        m_list->addRow(row);
    };
    // A switch row: a click anywhere stores the opposite of the holder's value.
    const auto toggle = [this, holder](const QString &text, bool TomatoSettingProvider::*field,
                                       void (TomatoSettingProvider::*save)(bool)) {
        auto *row = SettingRow::switchRow(
            text, [holder, field] { return holder->*field; }, [holder, save](bool v) { (holder->*save)(v); });
        row->follow(*holder);
        m_list->addRow(row);
    };

    m_list->addSection(QStringLiteral("时长设置"));
    // Each field pointer and its save method must belong to the same setting, or the row would
    // show one value and store another.
    length(QStringLiteral("番茄时长"), &TomatoSettingProvider::tomatoWorkLength,
           &TomatoSettingProvider::saveTomatoWorkLength, workChoices());
    length(QStringLiteral("休息时长"), &TomatoSettingProvider::tomatoRestLength,
           &TomatoSettingProvider::saveTomatoRestLength, restChoices());
    m_list->addSection(QStringLiteral("其它设置"));
    toggle(QStringLiteral("专注时屏幕常亮"), &TomatoSettingProvider::tomatoKeepLight,
           &TomatoSettingProvider::saveTomatoKeepLight);
    toggle(QStringLiteral("结束时铃声提醒"), &TomatoSettingProvider::tomatoRingWhenFinish,
           &TomatoSettingProvider::saveTomatoRingWhenFinish);
    setBody(m_list);
}
