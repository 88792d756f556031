/*
 * Builds the board page: a scaffold with a settings action, and a body where a scroll area holding
 * the tips card and six blocks lies over a celebration layer in the same grid cell. The page picks
 * one animation path when it is built, and the layer parses that file only at the first
 * congratulations event. Each event starts its own delayed timer. When the timer fires it runs a
 * 0-to-1 QVariantAnimation that drives the layer's flag and progress. The tip text and the
 * start-up checkbox follow the shared Velk settings holder, and the stored tip index advances once
 * per page, after the first event-loop turn.
 */
#include "velk_page.h"

#include "velk_block_widget.h"
#include "velk_buttons.h"
#include "velk_setting_page.h"

#include "provider/theme_wrapper.h"
#include "provider/velk_setting_provider.h"
#include "ui/app/app_style.h"
#include "ui/common/line_height_label.h"
#include "ui/common/page_scaffold.h"
#include "ui/common/svg_icon.h"
#include "utils/events.h"
#include "utils/media_util.h"
#include "utils/overlay_timer.h"
#include "utils/page_util.h"
#include "utils/sp_keys.h"
#include "utils/sp_util.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <rlottie.h>

namespace {

// A test hook shared by every page, kept as a function-local static so it exists before first use.
// While it is empty, the constructor draws from QRandomGenerator instead.
std::function<int()> &randomSource()
{
    static std::function<int()> source;
    return source;
}

// Theme colours may be unset (invalid). The ARGB fallback is used then, so the result is always a
// valid colour.
QColor themed(const QColor &c, QRgb fallback)
{
    return c.isValid() ? c : QColor::fromRgba(fallback);
}

// The tips card's panel: the secondary colour at 20 %, corners rounded by 8.
class TipsCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor c = themed(AppStyle::theme().secondary, 0xFF757575);
        // Alpha is applied after the fallback is chosen, so the 20 % holds whichever colour was
        // picked.
        c.setAlphaF(0.2);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

// ---- CelebrationLayer

std::unique_ptr<rlottie::Animation> CelebrationLayer::load(const QString &assetPath)
{
    // Assets are read from Qt resources, hence the ':/' prefix. A missing or unreadable file
    // yields nullptr, which callers treat as nothing to play.
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray json = file.readAll();
    // The key names the cache entry: the same file parses once per process.
    return rlottie::Animation::loadFromData(json.toStdString(), assetPath.toStdString(), std::string(), true);
}

CelebrationLayer::CelebrationLayer(const QString &assetPath, QWidget *parent) : QWidget(parent), m_path(assetPath)
{
    setObjectName(QStringLiteral("CelebrationLayer"));
    // Clicks pass through and no background is painted, so the layer never blocks or hides the
    // board that shares its grid cell.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

CelebrationLayer::~CelebrationLayer() = default;

bool CelebrationLayer::ensureLoaded()
{
    // m_tried makes loading a one-shot: a failed load is not retried, so later calls return false
    // without touching the file again.
    if (!m_tried) {
        m_tried = true;
        m_animation = load(m_path);
    }
    return m_animation != nullptr;
}

void CelebrationLayer::setFlag(bool flag)
{
    // Repaints only on a real change. Turning the flag off triggers one repaint, which paintEvent
    // leaves empty.
    if (m_flag == flag)
        return;
    m_flag = flag;
    update();
}

void CelebrationLayer::setProgress(double value)
{
    // Progress is stored even while the flag is off but is repainted only while a celebration
    // shows.
    m_progress = std::clamp(value, 0.0, 1.0);
    if (m_flag)
        update();
}

QImage CelebrationLayer::renderFrame(double progress, int side) const
{
    // Guards against both an unloaded animation and a zero or negative side from a collapsed
    // widget.
    if (!m_animation || side <= 0)
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // rlottie renders straight into the QImage pixel buffer. bytesPerLine is passed as the stride
    // so that any row padding is respected.
    rlottie::Surface surface(reinterpret_cast<uint32_t *>(image.bits()), size_t(side), size_t(side),
                             size_t(image.bytesPerLine()));
    const size_t frames = m_animation->totalFrame();
    // Maps progress to the nearest frame by adding 0.5 before truncation. With 60 frames, 0.5
    // gives 0.5*59+0.5 = 30, and 1.0 gives 59.5, which truncates to 59. min caps the index at the
    // last frame, and zero frames map to frame 0.
    const size_t frame = frames == 0 ? 0 : std::min(frames - 1, size_t(std::clamp(progress, 0.0, 1.0) * double(frames - 1) + 0.5));
    // The final true asks rlottie to keep the aspect ratio when fitting the square surface.
    m_animation->renderSync(frame, surface, true);
    return image;
}

void CelebrationLayer::paintEvent(QPaintEvent *)
{
    // Fully transparent while no celebration runs.
    if (!m_flag || !m_animation)
        return;
    // Draws the largest centred square: a 400x300 layer gives side 300, placed at (50, 0).
    const int side = std::min(width(), height());
    const qreal dpr = devicePixelRatioF();
    // Rendered in device pixels and tagged with the ratio, so it draws at logical size without
    // blurring. For example, side 300 at ratio 2 renders 600x600.
    QImage frame = renderFrame(m_progress, int(side * dpr));
    if (frame.isNull())
        return;
    frame.setDevicePixelRatio(dpr);
    QPainter p(this);
    p.drawImage(QPoint((width() - side) / 2, (height() - side) / 2), frame);
}

// ---- VelkPage

QStringList VelkPage::animationPaths()
{
    QStringList paths;
    // The numbers are file-name suffixes. The drawn index 0..8 selects the path at that position
    // in this order.
    for (int n : {1, 2, 3, 7, 8, 9, 10, 11, 13})
        paths << QStringLiteral("assets/lottie/congratulations%1.json").arg(n);
    return paths;
}

QStringList VelkPage::tips()
{
    // The stored tip index is an index into this list, so refreshTips depends on its size and
    // order.
    return {
        QStringLiteral("什么是“三只维尔克”？它指的是我们每天（周、月、年）最重要的三件事。")
            + QStringLiteral("帕累托原则，也就是常说的二八原则：在任何一组东西中，最重要的只占其中一小部分，约20%，其余80%尽管是多数，却是次要的。"),
        QStringLiteral("每天只做最重要的三件事就可以起到80%的效果，完成它们就意味着每天的工作基本完成。所以，我们应当每天优先吃掉“三只维尔克”，便可以避免把精力、时间浪费在一些不重要的事情上面。"),
        QStringLiteral("如果你必须吃掉一只维尔克，不要长时间盯着它看。如果你必须连着吃掉三只维尔克，记得要先吃掉最大、最丑的那只。"),
        QStringLiteral("找出你一天、一周、一个月、一年、一生中最重要的三件事，它们就是你必须吃掉的“三只维尔克”。"),
        QStringLiteral("利用帕累托定律，每天划出20%的时间，集中精力，专门对付这三只维尔克。坚持不懈，你的人生就能取得完全不同的成就。"),
        QStringLiteral("问自己一个问题：“如果我只能在今年完成一件将对我的事业或学习产生最大影响的事，它会是什么?”把它写下来。"),
        QStringLiteral("添加待办事项时应尽量详细，如“背第2课第一章单词”，尽量不要使用模糊的表述，如“学英语”。"),
        QStringLiteral("最重要的事情决不能受制于最不重要的事情。"),
        QStringLiteral("我们永远无法真正打破普遍规律。面对它们，我们只能不断重塑自我。"),
        QStringLiteral("如何确保你每周有足够时间专注于那些“又大又丑的维尔克”?答案“非常简单，但不容易做到”。它意味着，你需要在你可利用的时间周围划出保护圈，不惜一切代价守住这个保护圈，以有效利用时间。简单地说，“保护你的时间”意味着你必须：对一些浪费时间的活动说“不”。"),
    };
}

void VelkPage::setRandomSourceForTesting(std::function<int()> source)
{
    randomSource() = std::move(source);
}

VelkPage::VelkPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VelkPage"));
    VelkSettingProvider &settings = ThemeWrapper::of<VelkSettingProvider>();

    // The animation of this page's life, drawn once.
    const int drawn = randomSource() ? randomSource()() : int(QRandomGenerator::global()->bounded(9));
    const QStringList paths = animationPaths();
    // The clamp keeps an out-of-range test value usable: 12 picks the last path and -3 picks the
    // first.
    m_animationPath = paths.at(std::clamp(drawn, 0, int(paths.size()) - 1));
    // Read only once here, so later changes to the stored value affect only a newly built page.
    m_tipsFlag = SpUtil::getData<bool>(SpKeys::showKnowledge, true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scaffold = new PageScaffold(QStringLiteral("三只维尔克"), this);
    column->addWidget(m_scaffold);
    m_settings = new QToolButton(m_scaffold);
    m_settings->setObjectName(QStringLiteral("VelkSettingsButton"));
    m_settings->setToolTip(QStringLiteral("三只维尔克设置"));
    m_settings->setAccessibleName(QStringLiteral("三只维尔克设置"));
    m_settings->setAutoRaise(true);
    m_settings->setIconSize(QSize(24, 24));
    AppStyle::follow(m_settings, [b = m_settings] {
        b->setIcon(SvgIcon::materialIcon(QStringLiteral("settings_outlined"),
                                         themed(AppStyle::theme().iconColor, 0xFF757575), 24));
    });
    connect(m_settings, &QToolButton::clicked, this, [this] { PageUtil::openPage(this, new VelkSettingPage); });
    m_scaffold->addAction(m_settings);

    // Two layers: the celebration below, the board above.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("VelkBody"));
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    m_layer = new CelebrationLayer(m_animationPath, body);
    grid->addWidget(m_layer, 0, 0);
    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("VelkScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its viewport must not fill their backgrounds, or they would cover the
    // celebration beneath.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    grid->addWidget(m_scroll, 0, 0);
    auto *board = new QWidget;
    board->setObjectName(QStringLiteral("VelkBoard"));
    board->setAutoFillBackground(false);
    auto *boardColumn = new QVBoxLayout(board);
    boardColumn->setContentsMargins(0, 0, 0, 0);
    boardColumn->setSpacing(0);
    // Without the card, m_tip stays null and refreshTips returns at once.
    if (m_tipsFlag) {
        m_card = buildTipsCard();
        boardColumn->addWidget(m_card);
    }

    // Describes one block through pointers to the holder's members, so each block reads and writes
    // the live settings rather than copies.
    struct BlockRow {
        const char *title;
        int type;
        bool VelkSettingProvider::*shown;
        bool VelkSettingProvider::*expanded;
        void (VelkSettingProvider::*save)(bool);
    };
    const BlockRow rows[] = {
        {"已过期", 0, nullptr, &VelkSettingProvider::overdueVelkExpand, &VelkSettingProvider::saveOverdueVelkExpand},
        {"今日", 1, &VelkSettingProvider::showDayVelk, &VelkSettingProvider::dayVelkExpand,
         &VelkSettingProvider::saveDayVelkExpand},
        {"本周", 2, &VelkSettingProvider::showWeekVelk, &VelkSettingProvider::weekVelkExpand,
         &VelkSettingProvider::saveWeekVelkExpand},
        {"本月", 3, &VelkSettingProvider::showMonthVelk, &VelkSettingProvider::monthVelkExpand,
         &VelkSettingProvider::saveMonthVelkExpand},
        {"本季", 4, &VelkSettingProvider::showSeasonVelk, &VelkSettingProvider::seasonVelkExpand,
         &VelkSettingProvider::saveSeasonVelkExpand},
        {"今年", 5, &VelkSettingProvider::showYearVelk, &VelkSettingProvider::yearVelkExpand,
         &VelkSettingProvider::saveYearVelkExpand},
    };
    VelkSettingProvider *holder = &settings;
    for (const BlockRow &r : rows) {
        VelkBlockWidget::Options o;
        o.title = QString::fromUtf8(r.title);
        o.velkType = r.type;
        o.overdue = r.type == 0;
        // The overdue row has no visibility setting, so it is always shown.
        if (r.shown)
            o.shown = [holder, field = r.shown] { return holder->*field; };
        else
            o.shown = [] { return true; };
        o.expanded = [holder, field = r.expanded] { return holder->*field; };
        // A header tap saves the negation of the current expanded value: expanded true stores
        // false.
        o.onHeaderTap = [holder, field = r.expanded, save = r.save] { (holder->*save)(!(holder->*field)); };
        auto *block = new VelkBlockWidget(o, board);
        m_blocks.append(block);
        boardColumn->addWidget(block);
    }
    boardColumn->addSpacing(8);
    // The stretch keeps the blocks at the top when the board is shorter than the viewport.
    boardColumn->addStretch(1);
    m_scroll->setWidget(board);
    board->setAutoFillBackground(false); // setWidget fills it; the celebration shows through
    m_scaffold->setBody(body);

    // The duration is not set here; onCongratulations sets it to kCelebrationMs only after the
    // animation loads.
    m_controller = new QVariantAnimation(this);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    connect(m_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_layer->setProgress(v.toDouble()); });
    // The flag is raised on entering Running, and m_celebrating keeps it from being raised twice.
    connect(m_controller, &QAbstractAnimation::stateChanged, this,
            [this](QAbstractAnimation::State now, QAbstractAnimation::State) {
                if (now == QAbstractAnimation::Running && !m_celebrating) {
                    m_celebrating = true;
                    m_layer->setFlag(true);
                }
            });
    // Resetting time and progress to 0 makes the next start play from the first frame and leaves
    // no stale frame in the hidden layer.
    connect(m_controller, &QAbstractAnimation::finished, this, [this] {
        m_celebrating = false;
        m_layer->setFlag(false);
        m_controller->setCurrentTime(0);
        m_layer->setProgress(0);
    });
    // The subscription is kept so the destructor can cancel it.
    m_subscription = eventBus().on<CongratulationsAnimateEvent>(
        this, [this](const CongratulationsAnimateEvent &) { onCongratulations(); });

    // Any holder change re-reads the tip index and the checkbox, including changes made by the
    // card's own buttons or by the settings page.
    connect(&settings, &ChangeNotifier::changed, this, &VelkPage::refreshTips);
    // Fills the card once at the start, because no change signal has fired yet.
    refreshTips();

    // After the first frame: the next start shows the next tip.
    QTimer::singleShot(0, this, &VelkPage::advanceStoredTip);
}

VelkPage::~VelkPage()
{
    // Cancelled first so no event reaches a page being destroyed. The controller is stopped so no
    // further valueChanged reaches m_layer.
    m_subscription.cancel();
    m_controller->stop();
}

VelkBlockWidget *VelkPage::block(int velkType, bool overdue) const
{
    // An overdue lookup ignores velkType, so block(7, true) returns the overdue block. A
    // non-overdue lookup needs an exact type, and nullptr is returned when nothing matches.
    for (VelkBlockWidget *b : m_blocks)
        if (b->options().overdue == overdue && (overdue || b->options().velkType == velkType))
            return b;
    return nullptr;
}

void VelkPage::advanceStoredTip()
{
    // The value goes through clampTip before stepping. The last index, kTipCount - 1, wraps to 0;
    // any other value steps by one, so 3 becomes 4.
    const int stored = VelkSettingProvider::clampTip(SpUtil::getData<int>(SpKeys::todayKnowledge, 0));
    SpUtil::saveData(SpKeys::todayKnowledge, stored < VelkSettingProvider::kTipCount - 1 ? stored + 1 : 0);
}

QWidget *VelkPage::buildTipsCard()
{
    VelkSettingProvider *holder = &ThemeWrapper::of<VelkSettingProvider>();
    auto *outer = new QWidget;
    outer->setObjectName(QStringLiteral("VelkTipsCard"));
    auto *outerBox = new QVBoxLayout(outer);
    outerBox->setContentsMargins(8, 8, 8, 8);
    auto *card = new TipsCard(outer);
    outerBox->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 8, 8, 8);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("小知识"), card);
    heading->setFont(AppStyle::font(14, true));
    top->addWidget(heading);
    top->addStretch(1);
    m_close = new QToolButton(card);
    m_close->setObjectName(QStringLiteral("VelkTipsClose"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_close->setIconSize(QSize(18, 18));
    AppStyle::follow(m_close, [b = m_close] {
        b->setIcon(SvgIcon::materialIcon(QStringLiteral("close"), themed(AppStyle::theme().iconColor, 0xFF757575), 18));
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Gone until the board is next created; nothing stored changes.
        m_tipsFlag = false;
        // Nulling every card pointer lets refreshTips and the getters see no card. deleteLater is
        // used because this lambda runs from a click on a child of the card.
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
            m_card = nullptr;
            m_tip = nullptr;
            m_showBox = nullptr;
            m_previous = m_next = nullptr;
        }
    });
    top->addWidget(m_close);
    column->addLayout(top);

    m_tip = new LineHeightLabel(QString(), 1.5, card);
    m_tip->setObjectName(QStringLiteral("VelkTip"));
    QFont f = AppStyle::font(12);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_tip->setFont(f);
    AppStyle::follow(m_tip, [label = m_tip] {
        QColor c = themed(AppStyle::theme().bodyTextColor, 0xFF333333);
        // Body text at 60 % opacity, set through the palette's WindowText role, which the label
        // paints with.
        c.setAlphaF(0.6);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, c);
        label->setPalette(pal);
    });
    column->addWidget(m_tip);

    auto *bottom = new QHBoxLayout;
    m_showBox = new QCheckBox(QStringLiteral("启动时显示"), card);
    m_showBox->setObjectName(QStringLiteral("VelkTipsShowAtStart"));
    // Starts from the holder's value. refreshTips keeps it in step after that.
    m_showBox->setChecked(holder->showKnowledge);
    connect(m_showBox, &QCheckBox::toggled, this, [holder](bool on) {
        // The card on screen stays; the setting decides for the next board.
        if (holder->showKnowledge != on)
            holder->saveShowKnowledgeIndex(on);
    });
    bottom->addWidget(m_showBox);
    bottom->addStretch(1);
    // These buttons only call the holder; the label text is updated through the holder's changed
    // connection to refreshTips.
    auto *previous = new SmallButton(QStringLiteral("上一个"), [holder] { holder->moveTodayKnowledgeLast(); }, card);
    auto *next = new SmallButton(QStringLiteral("下一个"), [holder] { holder->moveTodayKnowledgeNext(); }, card);
    previous->setObjectName(QStringLiteral("VelkTipPrevious"));
    next->setObjectName(QStringLiteral("VelkTipNext"));
    m_previous = previous;
    m_next = next;
    bottom->addWidget(previous);
    bottom->addSpacing(8);
    bottom->addWidget(next);
    column->addLayout(bottom);
    return outer;
}

void VelkPage::refreshTips()
{
    // Returns when no card was built or the card was closed.
    if (!m_tip)
        return;
    const VelkSettingProvider &holder = ThemeWrapper::of<VelkSettingProvider>();
    const QStringList all = tips();
    m_tip->setText(all.at(VelkSettingProvider::clampTip(holder.todayKnowledge)));
    // The QSignalBlocker stops this programmatic setChecked from emitting toggled, which would
    // otherwise save the value back to the holder.
    if (m_showBox && m_showBox->isChecked() != holder.showKnowledge) {
        const QSignalBlocker block(m_showBox);
        m_showBox->setChecked(holder.showKnowledge);
    }
}

void VelkPage::onCongratulations()
{
    update();
    // The first event parses the file, and the duration is set only on success. After a failed
    // parse, runCelebration returns, so the controller is never started.
    if (!m_layer->isLoaded() && m_layer->ensureLoaded())
        m_controller->setDuration(kCelebrationMs);
    // The audio plays even when no animation is available.
    MediaUtil::playCongratulationsAudio();
    // Each event has its own delay; a timer goes once it has fired.
    std::shared_ptr<OverlayTimer> timer = OverlayTimer::create();
    m_celebrationTimers.append(timer);
    const QPointer<VelkPage> self(this);
    OverlayTimer *raw = timer.get();
    timer->start(kCelebrationDelayMs, [self, raw] {
        if (!self)
            return;
        self->runCelebration();
        // Dropped later: this call runs inside the timer.
        QTimer::singleShot(0, self, [self, raw] {
            if (self)
                self->m_celebrationTimers.removeIf([raw](const auto &t) { return t.get() == raw; });
        });
    });
}

void VelkPage::runCelebration()
{
    // Forward from where it stands: a running celebration keeps its planned end.
    if (m_controller->state() == QAbstractAnimation::Running)
        return;
    if (!m_layer->isLoaded())
        return; // nothing to play
    // The direction is set on every run so each run goes from 0 to 1.
    m_controller->setDirection(QAbstractAnimation::Forward);
    m_controller->start();
}

void VelkPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The board shown again: every block reads its list with the period starts of now.
    if (m_shownOnce) {
        for (VelkBlockWidget *b : m_blocks)
            b->rebuild();
    }
    m_shownOnce = true;
}
