/*
 * Builds and maintains one block of the Velk board. Each rebuild opens a fresh live query for the
 * block's type (type 0 with the overdue flag for the overdue block). onList stores the answer,
 * counts the open entries and may arm the one-time overdue warning. apply then decides whether the
 * block shows and whether rows, the empty panel or the done panel fill it. showHeader and
 * showPanel each keep a key of what they last built and replace their widget only when that key
 * changes.
 */
#include "velk_block_widget.h"

#include "velk_buttons.h"
#include "velk_row_list.h"

#include "provider/database_provider.h"
#include "provider/page_index_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/velk_setting_provider.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/group_title_bar_widget.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/event_bus.h"
#include "utils/events.h"
#include "utils/overlay_timer.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// An invalid theme colour falls back to the given ARGB value.
QColor themed(const QColor &c, QRgb fallback)
{
    return c.isValid() ? c : QColor::fromRgba(fallback);
}

// The rounded, tinted box of the empty and all-done panels.
class VelkPanel : public QWidget {
public:
    explicit VelkPanel(bool done, QWidget *parent = nullptr) : QWidget(parent), m_done(done)
    {
        setObjectName(done ? QStringLiteral("VelkDonePanel") : QStringLiteral("VelkEmptyPanel"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor tint;
        // The done panel is cyan in dark themes and green otherwise, at 25 % alpha; the empty
        // panel uses the secondary colour at 20 %.
        if (m_done)
            tint = AppStyle::theme().dark ? QColor(Qt::cyan) : QColor(0x4C, 0xAF, 0x50);
        else
            tint = themed(AppStyle::theme().secondary, 0xFF757575);
        tint.setAlphaF(m_done ? 0.25 : 0.2);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    bool m_done;
};

} // namespace

VelkBlockWidget::VelkBlockWidget(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(m_options.overdue ? QStringLiteral("VelkBlockOverdue")
                                    : QStringLiteral("VelkBlock%1").arg(m_options.velkType));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 1); // the gap of 0.5 below a block, at least a pixel
    m_layout->setSpacing(0);
    m_rows = new VelkRowList(m_options.overdue, this);
    // The rows start hidden; apply shows them only when the content is Rows.
    m_rows->hide();
    m_layout->addWidget(m_rows);

    // A notification of either holder builds the block again (new period starts too).
    connect(&DatabaseProvider::current(), &ChangeNotifier::changed, this, &VelkBlockWidget::rebuild);
    connect(&ThemeWrapper::of<VelkSettingProvider>(), &ChangeNotifier::changed, this, &VelkBlockWidget::rebuild);
    // No list yet counts as an empty list.
    apply();
    // Until the first query answers, the block keeps what apply decided from the empty list, so
    // the overdue block stays hidden.
    rebuild();
}

VelkBlockWidget::~VelkBlockWidget() = default;

QString VelkBlockWidget::getVelkText(int velkType)
{
    switch (velkType) {
    case 1:
        return QStringLiteral("今天");
    case 2:
        return QStringLiteral("本周");
    case 3:
        return QStringLiteral("本月");
    case 4:
        return QStringLiteral("本季");
    case 5:
        return QStringLiteral("今年");
    default:
        return QString();
    }
}

QString VelkBlockWidget::warningTitle(int open)
{
    return QStringLiteral("警告 ") + QString(std::max(open, 0), QChar(0x25C6));
}

QString VelkBlockWidget::warningContent(int open)
{
    return QStringLiteral("发现您有 ") + QString::number(open)
        + QStringLiteral(" 只过期维尔克。\n\n重要事件过期后，不仅愈发难以处理，还会影响后续工作，若精力实在不够，建议您放弃掉部分任务。\n");
}

QString VelkBlockWidget::warningSubContent()
{
    // The phone wording points at the row's swipe, which a desktop does not have.
    return QStringLiteral("点击待办事项右侧“更多”按钮") + QStringLiteral("即可移至当前或放弃单个维尔克。");
}

void VelkBlockWidget::rebuild()
{
    // m_builds counts every rebuild and is read by the tests through builds().
    ++m_builds;
    // The new query takes the period starts of now; the old one stops when it is let go.
    // The rows shown stay until the new list arrives.
    db::Stream<TodoWithCategory> stream =
        DatabaseProvider::current().watchTodosInVelkOrdered(m_options.overdue ? 0 : m_options.velkType,
                                                           m_options.overdue);
    const QPointer<VelkBlockWidget> self(this);
    // Both callbacks go through the QPointer, so a list that arrives after the widget is gone is
    // dropped. An error shows as an empty list.
    stream->listen(
        this, [self](const QList<TodoWithCategory> &items) {
            if (self)
                self->onList(items);
        },
        [self](const QString &) {
            if (self)
                self->onList({});
        });
    m_stream = std::move(stream);
}

void VelkBlockWidget::onList(const QList<TodoWithCategory> &items)
{
    m_items = items;
    QList<TodoWithCategory> open;
    for (const auto &i : m_items)
        if (!i.todo.complete)
            open.append(i);
    m_open = int(open.size());
    // The warning fires only for the overdue block and only when at least one entry is open.
    // m_warned is set here and never cleared, so it comes at most once per widget.
    if (m_options.velkType == 0 && m_options.overdue && m_open > 0 && !m_warned) {
        m_warned = true;
        const int n = m_open;
        const QString title = warningTitle(n);
        m_warningTimer = OverlayTimer::create();
        const QPointer<VelkBlockWidget> self(this);
        // The open list, its count and the title are captured now. The dialog, shown
        // kWarningDelayMs (100 ms) later, therefore shows this list even if a newer one has
        // arrived.
        m_warningTimer->start(kWarningDelayMs, [self, open, n, title] {
            if (self)
                self->showWarning(open, n, title);
        });
    }
    apply();
}

void VelkBlockWidget::apply()
{
    // The overdue block shows only with at least one open entry. Other blocks follow the shown
    // callback, and a missing callback counts as shown.
    const bool shown = m_options.overdue ? m_open >= 1 : (!m_options.shown || m_options.shown());
    m_blockShown = shown;
    setVisible(shown);
    if (!shown)
        return;
    showHeader();
    const bool expanded = !m_options.expanded || m_options.expanded();
    Content kind = Content::None;
    // For example, 0 items gives Empty, 3 items with 1 open gives Rows, 3 items all complete gives
    // AllDone, and a folded block gives None.
    if (expanded) {
        if (m_items.isEmpty())
            kind = Content::Empty;
        else if (m_open > 0)
            kind = Content::Rows;
        else
            kind = Content::AllDone;
    }
    if (kind == Content::Rows) {
        m_rows->todoModel()->setTodos(m_items);
        m_rows->show();
    } else {
        m_rows->hide();
        // The model is reset only when it has rows or the list has items, so an already empty
        // model is not reset again.
        if (!m_items.isEmpty() || m_rows->todoModel()->rowCount() > 0)
            m_rows->todoModel()->setTodos({});
    }
    showPanel(kind);
    m_content = kind;
}

void VelkBlockWidget::showHeader()
{
    const int count = int(m_items.size());
    const bool expanded = !m_options.expanded || m_options.expanded();
    // The header is rebuilt only when the entry count or the fold state differs from the last
    // build.
    if (m_header && count == m_headerCount && expanded == m_headerExpanded)
        return;
    m_headerCount = count;
    m_headerExpanded = expanded;
    GroupTitleBarWidget::Options o;
    o.title = m_options.title;
    o.count = count;
    o.isExpanded = expanded;
    o.onTap = m_options.onHeaderTap;
    auto *header = new GroupTitleBarWidget(o, this);
    if (m_header) {
        // The new bar takes the place of the old one in the Tab order and keeps its focus.
        const bool focused = m_header->hasFocus();
        QWidget::setTabOrder(m_header, header);
        delete m_layout->replaceWidget(m_header, header); // the old header's layout item
        // The old bar is hidden at once and freed later by the event loop, not deleted here.
        m_header->deleteLater();
        m_header->hide();
        if (focused)
            header->setFocus(Qt::OtherFocusReason);
    } else {
        m_layout->insertWidget(0, header);
    }
    m_header = header;
}

QList<BigButton *> VelkBlockWidget::panelButtons() const
{
    return m_panel ? m_panel->findChildren<BigButton *>() : QList<BigButton *>();
}

void VelkBlockWidget::showPanel(Content kind)
{
    const bool panel = kind == Content::Empty || kind == Content::AllDone;
    // An Empty panel has 2 buttons. An AllDone panel has 3 buttons (two jump buttons plus Bingo)
    // when there are fewer than 3 items, else 1 (Bingo alone). Any other content gives -1.
    const int buttons = !panel ? -1 : (kind == Content::Empty ? 2 : (m_items.size() < 3 ? 3 : 1));
    // With Empty = 1 and AllDone = 3, the key is 12 for the empty panel, and 33 or 31 for the done
    // panel with under 3 or with 3 or more items. The panel is rebuilt only when this key or the
    // panel's presence changes.
    const int key = panel ? int(kind) * 10 + buttons : -1;
    if (key == m_panelButtons && (m_panel != nullptr) == panel)
        return;
    m_panelButtons = key;
    if (m_panel) {
        m_layout->removeWidget(m_panel);
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
        m_panelText = nullptr;
    }
    if (!panel)
        return;
    const bool done = kind == Content::AllDone;
    auto *outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("VelkPanelHolder"));
    auto *outerBox = new QVBoxLayout(outer);
    outerBox->setContentsMargins(8, 8, 8, 8);
    auto *box = new VelkPanel(done, outer);
    outerBox->addWidget(box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addSpacing(64);
    const QString word = getVelkText(m_options.velkType);
    auto *text = new QLabel(done ? QStringLiteral("恭喜🎉🎉🎉，您已经吃掉了") + word + QStringLiteral("的维尔克")
                                 : QStringLiteral("尚未添加") + word + QStringLiteral("的三只维尔克"),
                            box);
    text->setObjectName(QStringLiteral("VelkPanelText"));
    // Plain text keeps the label from reading the period word or the emoji as markup.
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont f = AppStyle::font(14, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    text->setFont(f);
    const double alpha = done ? 0.5 : 0.6;
    // The colour is applied through a callback passed to AppStyle::follow, with the alpha
    // captured: 0.5 on the done panel and 0.6 on the empty one.
    AppStyle::follow(text, [text, alpha] {
        QColor c = themed(AppStyle::theme().bodyTextColor, 0xFF333333);
        c.setAlphaF(alpha);
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, c);
        text->setPalette(pal);
    });
    column->addWidget(text);
    column->addSpacing(48);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    // This condition must match the button count in the key above, or the panel would not be
    // rebuilt when the count of items crosses 3.
    if (!done || m_items.size() < 3) {
        row->addWidget(new BigButton(QStringLiteral("去列表中选择"), QColor::fromRgba(0xFF8B9DAC), [this] {
            // jumpTo shows the hint as a toast and stores the tab index in the page index
            // provider.
            jumpTo(1, QStringLiteral("左滑待办事项即可设置维尔克"));
        }, box));
        row->addWidget(new BigButton(QStringLiteral("去日程中选择"), QColor::fromRgba(0xFF348996), [this] {
            jumpTo(2, QStringLiteral("点击待办事项，再点击右上角“⋮”即可设置维尔克"));
        }, box));
    }
    if (done)
        row->addWidget(new BigButton(QStringLiteral("Bingo"), QColor::fromRgba(0xFFB34766),
                                     [] { eventBus().fire(CongratulationsAnimateEvent{}); }, box));
    column->addLayout(row);
    m_panel = outer;
    m_panelText = text;
    m_layout->addWidget(outer);
}

void VelkBlockWidget::jumpTo(int tab, const QString &toast)
{
    ToastUtil::showInfo(toast, 1);
    ThemeWrapper::of<PageIndexProvider>().savePageIndex(tab);
}

void VelkBlockWidget::showWarning(const QList<TodoWithCategory> &open, int n, const QString &title)
{
    QList<Velk> entries;
    // Entries without a velk are skipped. The callbacks act on the Velk values copied here, not on
    // the block's current list.
    for (const auto &i : open)
        if (i.velk)
            entries.append(*i.velk);
    SimpleDialogOptions o;
    o.subContent = warningSubContent();
    o.textOK = QStringLiteral("移至当前");
    o.textCancel = QStringLiteral("放弃维尔克");
    // OK moves every captured entry to the current period, and Cancel removes every one from the
    // board, through VelkRowList's static functions.
    o.onOKCallback = [entries] {
        for (const Velk &v : entries)
            VelkRowList::moveToCurrent(v);
    };
    o.onCancelCallback = [entries] {
        for (const Velk &v : entries)
            VelkRowList::removeFromBoard(v);
    };
    DialogUtil::showSimpleDialog(this, warningContent(n), title, o);
}
