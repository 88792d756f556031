/*
 * Builds the app-wide preferences page as a SettingList of switch and choice rows. Each row is
 * bound, through member pointers, to one field of the shared GlobalSettingProvider and to the save
 * method that matches it. A row reads its field whenever it asks for its value and follows the
 * provider. Choice rows open a bottom sheet: the font and size rows show drawn samples built by
 * fontSampleRows and sizeRows, and the others show plain text lists. Each static text list is
 * indexed by the same position the provider stores.
 */
#include "global_setting_page.h"

#include "provider/global_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "ui/app/app_style.h"
#include "ui/common/setting_row.h"
#include "utils/dialog_util/dialog_util.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {

// QStringList::value gives an empty string for a position outside the list, so an out-of-range
// stored value shows a blank value instead of failing; position 4 in lineTexts, for example, gives
// "".
QString entry(const QStringList &texts, int position)
{
    return texts.value(position);
}

// Makes a plain-text label in the application font at 14 px times the scale: scale 1.2 gives
// qRound(16.8) = 17 px. An empty family keeps the application's default family.
QLabel *sample(const QString &text, const QString &family, double scale)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    QFont f = QApplication::font();
    if (!family.isEmpty())
        f.setFamilies({family});
    f.setPixelSize(qRound(14 * scale));
    l->setFont(f);
    return l;
}

} // namespace

// Positions in this list are the stored titleMaxLine and contentMaxLine values, read back through
// entry().
QStringList GlobalSettingPage::lineTexts()
{
    return {QStringLiteral("全部显示"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
}

QStringList GlobalSettingPage::fontTexts()
{
    return {QStringLiteral("默认"), QStringLiteral("霞鹜臻楷"), QStringLiteral("荆南麦圆"), QStringLiteral("OPPOSans")};
}

// Derived from fontTexts, so both lists keep the same order and length.
QStringList GlobalSettingPage::fontSampleTexts()
{
    QStringList texts;
    for (const QString &t : fontTexts())
        texts << t + QStringLiteral("（示例文字）");
    return texts;
}

QStringList GlobalSettingPage::sizeTexts()
{
    return {QStringLiteral("超小"), QStringLiteral("小号"), QStringLiteral("标准"),
            QStringLiteral("大号"), QStringLiteral("超大"), QStringLiteral("巨无霸")};
}

// Row i pairs the i-th text with AppStyle::fontFamilyFor(i), so the order of fontTexts has to
// match the order of the families there. The labels come back without a parent, and the caller
// takes them.
QList<QWidget *> GlobalSettingPage::fontSampleRows()
{
    QList<QWidget *> rows;
    const QStringList texts = fontSampleTexts();
    for (int i = 0; i < texts.size(); ++i) {
        const QString family = AppStyle::fontFamilyFor(i);
        // The samples keep the page's text scale; only the family differs.
        QLabel *l = sample(texts[i], family, AppStyle::textScale());
        l->setProperty("sampleFamily", family);
        rows << l;
    }
    return rows;
}

// Every size sample uses the current family; only the scale of each position changes, read from
// AppStyle::textScaleFor.
QList<QWidget *> GlobalSettingPage::sizeRows()
{
    QList<QWidget *> rows;
    const QStringList texts = sizeTexts();
    for (int i = 0; i < texts.size(); ++i) {
        const double scale = AppStyle::textScaleFor(i);
        QLabel *l = sample(texts[i], AppStyle::fontFamily(), scale);
        l->setProperty("textScale", scale);
        rows << l;
    }
    return rows;
}

GlobalSettingPage::GlobalSettingPage(QWidget *parent) : PageScaffold(QStringLiteral("全局设置"), parent)
{
    setObjectName(QStringLiteral("GlobalSettingPage"));
    auto &g = ThemeWrapper::of<GlobalSettingProvider>();
    // The row lambdas capture this raw pointer, so they rely on the provider living as long as the
    // rows do.
    GlobalSettingProvider *holder = &g;
    m_list = new SettingList;

    // A switch row: the opposite of the holder's value goes to the saver.
    const auto toggle = [this, holder](const QString &text, bool GlobalSettingProvider::*field,
                                       void (GlobalSettingProvider::*save)(bool)) {
        // The getter reads the field through the member pointer each time it is called, so it
        // always shows the provider's current value.
        auto *row = SettingRow::switchRow(
            text, [holder, field] { return holder->*field; }, [holder, save](bool v) { (holder->*save)(v); });
        row->follow(*holder);
        m_list->addRow(row);
    };
    // A choice row: the chosen position goes unchanged to the saver; a dismissed list saves nothing.
    const QPointer<GlobalSettingPage> self(this);
    // The tap checks the guarded page pointer, so a tap that arrives after the page is gone opens
    // nothing.
    const auto choice = [this, holder, self](const QString &text, const QStringList &values,
                                             int GlobalSettingProvider::*field, void (GlobalSettingProvider::*save)(int),
                                             std::function<QList<QWidget *>()> drawnRows) {
        auto *row = SettingRow::valueRow(
            text, [holder, field, values] { return entry(values, holder->*field); },
            [self, holder, save, values, drawnRows] {
                if (!self)
                    return;
                const auto chosen = [holder, save](int position) { (holder->*save)(position); };
                // drawnRows is called on every tap, so each sheet gets its own fresh sample
                // widgets; an empty function selects the plain text sheet.
                if (drawnRows)
                    DialogUtil::showBottomSingleSelectDialog2(self, drawnRows(), chosen);
                else
                    DialogUtil::showBottomSingleSelectDialog(self, values, chosen);
            });
        row->follow(*holder);
        m_list->addRow(row);
    };

    m_list->addSection(QStringLiteral("清单相关设置"));
    toggle(QStringLiteral("完成任务时显示撤销按钮"), &GlobalSettingProvider::showRestore,
           &GlobalSettingProvider::saveShowRestore);
    toggle(QStringLiteral("删除任务时需要二次确认"), &GlobalSettingProvider::confirmDelete,
           &GlobalSettingProvider::saveConfirmDelete);
    toggle(QStringLiteral("创建任务后弹出成功通知"), &GlobalSettingProvider::showToastWhenInsert,
           &GlobalSettingProvider::saveShowToastWhenInsert);

    m_list->addSection(QStringLiteral("显示相关设置"));
    toggle(QStringLiteral("是否显示详情描述"), &GlobalSettingProvider::showContent,
           &GlobalSettingProvider::saveShowContent);
    // The empty braces pass an empty std::function, so this row uses the plain text sheet.
    choice(QStringLiteral("标题最大显示行数"), lineTexts(), &GlobalSettingProvider::titleMaxLine,
           &GlobalSettingProvider::saveTitleMaxLine, {});
    choice(QStringLiteral("详情描述最大显示行数"), lineTexts(), &GlobalSettingProvider::contentMaxLine,
           &GlobalSettingProvider::saveContentMaxLine, {});

    m_list->addSection(QStringLiteral("字体相关设置"));
    // The static member function converts to the std::function parameter, giving this row the
    // drawn font samples.
    choice(QStringLiteral("字体"), fontTexts(), &GlobalSettingProvider::fontFamily,
           &GlobalSettingProvider::saveFontFamily, &GlobalSettingPage::fontSampleRows);
    choice(QStringLiteral("字号"), sizeTexts(), &GlobalSettingProvider::fontSize, &GlobalSettingProvider::saveFontSize,
           &GlobalSettingPage::sizeRows);

    m_list->addSection(QStringLiteral("页面相关设置"));
    toggle(QStringLiteral("显示“三只维尔克”页面"), &GlobalSettingProvider::openVelk,
           &GlobalSettingProvider::saveOpenVelk);
    toggle(QStringLiteral("显示“专注”页面"), &GlobalSettingProvider::openTomato,
           &GlobalSettingProvider::saveOpenTomato);

    setBody(m_list);
}
