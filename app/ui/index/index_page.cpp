#include "index_page.h"

#include "avatar_image.h"
#include "generated/l10n.h"
#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "provider/database_provider.h"
#include "provider/global_setting_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/page_index_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "responsive.h"
#include "sync/sync_all.h"
#include "ui/me/me_page.h"
#include "ui/schedule/schedule_page_new.h"
#include "ui/statistics/statistics_setting_page.h"
#include "ui/todo/todo_detail_page.h"
#include "ui/todo/todo_page.h"
#include "ui/velk/velk_page.h"
#include "ui/todo/new_todo_input_widget.h"
#include "ui/todo/todo_search_page.h"
#include "ui/tomato/tomato_page.h"
#include "ui/app/app_style.h"
#include "ui/common/bar_color.h"
#include "ui/common/svg_icon.h"
#include "ui/common/vertical_line_widget.h"
#include "utils/check_util.h"
#include "utils/launch_link.h"
#include "utils/events.h"
#include "utils/first_screen.h"
#include "utils/home_widget_util.h"
#include "utils/log.h"
#include "utils/media_util.h"
#include "utils/overlay_timer.h"
#include "utils/toast_util.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

// ---- pieces of the page ----

// The small circular spinner that stands in for the sync button while a task pull runs.
class SyncSpinner : public QWidget {
public:
    explicit SyncSpinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SyncSpinner"));
        setFixedSize(18, 18);
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 8) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppStyle::theme().secondary, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(1, 1, 16, 16), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// The round undo button, scaled by the undo animation.
class UndoButton : public QAbstractButton {
public:
    explicit UndoButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("UndoButton"));
        setFixedSize(56, 56);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    double scale() const { return m_scale; }
    void setScale(double scale)
    {
        m_scale = scale;
        setVisible(scale > 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_scale <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(m_scale, m_scale);
        p.setPen(Qt::NoPen);
        p.setBrush(AppStyle::theme().secondary);
        p.drawEllipse(QPointF(0, 0), 28, 28);
        p.drawPixmap(QRectF(-12, -12, 24, 24),
                     SvgIcon::asset(QStringLiteral("assets/icons/ic_back.svg"), QSize(24, 24), devicePixelRatioF()),
                     QRectF());
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(AppStyle::theme().textColor, 2));
            p.drawEllipse(QPointF(0, 0), 27, 27);
        }
    }

private:
    double m_scale = 0;
};

namespace {

// The side rail's band.
class RailBand : public QWidget {
public:
    explicit RailBand(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("SideRail")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), BarColor::of(AppStyle::theme()));
    }
};

// A one-shot timer on the event loop.
class LoopTimer final : public OverlayTimer {
public:
    LoopTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto fire = m_fire)
                fire();
        });
    }
    void start(int ms, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

IndexPage::TimerFactory &timerFactory()
{
    static IndexPage::TimerFactory factory;
    return factory;
}

// The name of each tab, as the rail's tooltips show it.
QString tabName(int tab)
{
    const S &s = S::of();
    switch (tab) {
    case 0:
        return QStringLiteral("维尔克");
    case 1:
        return s.pageIndex1();
    case 2:
        return s.pageIndex2();
    case 3:
        return s.pageIndex3();
    case 4:
        return s.pageIndex4();
    case 5:
        return QStringLiteral("专注统计");
    case 6:
        return QStringLiteral("搜索");
    default:
        return QString();
    }
}

struct RailEntry {
    int tab;
    const char *icon;
};

constexpr RailEntry kRail[] = {
    {0, "workspaces_outline"},   {1, "assignment_outlined"},  {2, "calendar_today_sharp"},
    {3, "filter_center_focus"},  {5, "assessment_outlined"},  {6, "search"},
};

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

QToolButton *iconButton(QWidget *parent, const QString &icon, const QColor &color, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(40, 40);
    b->setIcon(SvgIcon::materialIcon(icon, color, 24));
    b->setCursor(Qt::PointingHandCursor);
    // No frame, but a ring while the keyboard focus is on it.
    b->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;border-radius:8px;}"
                                    "QToolButton:focus{border:2px solid rgba(255,255,255,0.7);}"));
    return b;
}

} // namespace

// ---- the page ----

IndexPage::IndexPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IndexPage"));

    // 1. The app-wide short-sound player (not awaited); the player itself is made at the
    // first sound.
    (void)MediaUtil::initAudioPlayer();
    m_playerGeneration = MediaUtil::generation();

    // 3. The task pull's indicator.
    m_indicatorSub = eventBus().on<ShowIndicatorEvent>(this, [this](const ShowIndicatorEvent &e) {
        m_syncing = e.running;
        // A task list built after this event was fired did not hear it.
        if (tabCatchingUp(1))
            static_cast<TodoPage *>(m_pages[1])->setSyncRunning(e.running);
        refresh();
    });

    // 4. The pages, the rail and the tab area.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = buildRail();
    row->addWidget(m_rail);

    m_tabArea = new QWidget(this);
    m_tabArea->setObjectName(QStringLiteral("TabArea"));
    auto *areaBox = new QVBoxLayout(m_tabArea);
    areaBox->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(m_tabArea);
    areaBox->addWidget(m_stack);
    row->addWidget(m_tabArea, 1);
    // Only the tab the page opens on is built before its first frame, and it reads only
    // what that frame shows.
    FirstScreen::begin();
    buildHolders();
    ensureTab(std::clamp(ThemeWrapper::of<PageIndexProvider>().pageIndex, 0, kTabCount - 1));

    // What the calendar must answer even before it was built.
    m_moveCalendarSub = eventBus().on<MoveCalendarEvent>(this, [this](const MoveCalendarEvent &e) {
        onMoveCalendar(e);
    });
    m_backSub = eventBus().on<BackEvent>(this, [this](const BackEvent &) { onBack(); });

    // The floating buttons and the input overlay lie over the tab area.
    m_undoButton = new UndoButton(m_tabArea);
    m_undoButton->setScale(0);
    m_undoButton->setToolTip(QStringLiteral("撤销"));
    m_undoButton->setAccessibleName(QStringLiteral("撤销"));
    connect(m_undoButton, &QAbstractButton::clicked, this, &IndexPage::onUndoPressed);
    m_addButton = iconButton(m_tabArea, QStringLiteral("add"), Qt::white, QStringLiteral("AddButton"));
    m_addButton->setFixedSize(56, 56);
    m_addButton->setToolTip(QStringLiteral("添加"));
    m_addButton->setAccessibleName(QStringLiteral("添加"));
    AppStyle::follow(m_addButton, [button = m_addButton] {
        button->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:28px;background:%1;}")
                                  .arg(AppStyle::theme().secondary.name()));
    });
    connect(m_addButton, &QAbstractButton::clicked, this, [] {
        auto &input = ThemeWrapper::of<NewTodoInputProvider>();
        input.parentIndexId.clear();
        input.setIfShowTodoInput(true);
        eventBus().fire(TodoInputFocusEvent{true, 0});
    });
    // The quick add's input over the tab area is built once the first frame is on the
    // screen, or at once when it opens before that.
    FirstScreen::whenShown(this, [this] { ensureInputHost(); });
    m_tabArea->installEventFilter(this);

    // 5. The application's lifecycle.
    m_appState = QGuiApplication::applicationState();
    m_seenActive = m_appState == Qt::ApplicationActive;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &IndexPage::didChangeAppLifecycleState);

    // 7. The undo animation and its event.
    m_undoAnimation = new QVariantAnimation(this);
    m_undoAnimation->setDuration(200);
    m_undoAnimation->setStartValue(0.0);
    m_undoAnimation->setEndValue(1.0);
    connect(m_undoAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_undoButton->setScale(v.toDouble()); });
    m_cancelSub = eventBus().on<ShowCancelButtonEvent>(this, [this](const ShowCancelButtonEvent &) {
        onShowCancelButton();
    });

    // The holders the page follows.
    const auto follow = [this](ChangeNotifier &holder) {
        connect(&holder, &ChangeNotifier::changed, this, &IndexPage::refresh);
    };
    follow(ThemeWrapper::of<ThemeStateProvider>());
    follow(ThemeWrapper::of<NewTodoInputProvider>());
    follow(ThemeWrapper::of<PageIndexProvider>());
    follow(ThemeWrapper::of<UserInfoProvider>());
    follow(ThemeWrapper::of<GlobalSettingProvider>());
    follow(ThemeWrapper::of<ScheduleSettingProvider>());
    refresh();
}

IndexPage::~IndexPage()
{
    if (!m_firstFrameDone)
        FirstScreen::shown(); // nothing waits for a frame that won't come
    // The player goes with the page that opened its slot; a newer page's player stays.
    if (MediaUtil::isOpen() && MediaUtil::generation() == m_playerGeneration)
        (void)MediaUtil::releaseAudioPlayer();
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    m_indicatorSub.cancel();
    m_cancelSub.cancel();
    m_moveCalendarSub.cancel();
    m_backSub.cancel();
    if (m_idleTimer)
        m_idleTimer->stop();
    if (m_undoAnimation)
        m_undoAnimation->stop();
    stopUndoTimer();
    for (auto &t : m_resumeTimers)
        t->stop();
}

void IndexPage::buildHolders()
{
    // One holder per tab keeps the stack's indexes the tab indexes; a tab's page goes into
    // its holder when it is built.
    for (int i = 0; i < kTabCount; ++i) {
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("TabHolder%1").arg(i));
        auto *box = new QVBoxLayout(holder);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        m_holders[std::size_t(i)] = holder;
        m_stack->addWidget(holder);
    }
}

void IndexPage::ensureTab(int index)
{
    if (index >= 0 && index < kTabCount && !m_slots[std::size_t(index)])
        buildTab(index);
}

bool IndexPage::isTabBuilt(int index) const
{
    return index >= 0 && index < kTabCount && m_slots[std::size_t(index)];
}

void IndexPage::buildTab(int i)
{
    const auto at = std::size_t(i);
    QWidget *page = nullptr;
    switch (i) {
    case 0:
        page = new VelkPage;
        break;
    case 1: {
        auto *list = new TodoPage;
        // A task pull already running when the list is built.
        list->setSyncRunning(m_syncing);
        page = list;
        break;
    }
    case 2:
        page = new SchedulePageNew;
        break;
    case 3:
        page = new TomatoPage;
        break;
    case 4:
        page = new MePage;
        break;
    case 5:
        page = new StatisticsSettingPage;
        break;
    default:
        page = new TodoSearchPage(false);
        break;
    }
    m_pages[at] = page;
    QWidget *slot = page;
    if (i == 0 || i == 1 || i == 6) {
        // The list and the task detail page beside it, 6 : 5.
        slot = new QWidget;
        slot->setObjectName(QStringLiteral("TabRow%1").arg(i));
        auto *h = new QHBoxLayout(slot);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(page, 6);
        h->addWidget(new VerticalLineWidget(slot));
        h->addWidget(new TodoDetailPage(1, slot), 5);
    }
    m_slots[at] = slot;
    m_holders[at]->layout()->addWidget(slot);

    // Events fired before this moment are still on their way to the page's relay, which
    // hands them on until they are all through; the tab hears later ones itself.
    m_catchingUp[at] = true;
    QMetaObject::invokeMethod(
        this, [this, at] { m_catchingUp[at] = false; }, Qt::QueuedConnection);
}

void IndexPage::buildNextIdleTab()
{
    for (int i = 0; i < kTabCount; ++i) {
        if (!isTabBuilt(i)) {
            buildTab(i);
            break;
        }
    }
    for (int i = 0; i < kTabCount; ++i) {
        if (!isTabBuilt(i)) {
            // One tab per turn of the event loop: input and paints come between them.
            m_idleTimer->start(0, [this] { buildNextIdleTab(); });
            return;
        }
    }
}

void IndexPage::onMoveCalendar(const MoveCalendarEvent &e)
{
    // A calendar built since the event was fired never heard it.
    if (!isTabBuilt(2))
        buildTab(2);
    if (tabCatchingUp(2))
        static_cast<SchedulePageNew *>(m_pages[2])->moveTo(QDate(e.year, e.month, e.day));
}

void IndexPage::onBack()
{
    if (!isTabBuilt(2))
        buildTab(2);
    if (tabCatchingUp(2))
        static_cast<SchedulePageNew *>(m_pages[2])->goBack();
}

QWidget *IndexPage::buildRail()
{
    auto *rail = new RailBand(this);
    auto *column = new QVBoxLayout(rail);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);
    column->addSpacing(56);
    auto *buttons = new QWidget(rail);
    m_railButtons = new QVBoxLayout(buttons);
    m_railButtons->setContentsMargins(0, 0, 0, 0);
    m_railButtons->setSpacing(16);
    column->addWidget(buttons);
    column->addStretch(1);

    // The spinner stands 12 above the next item, and only while it is shown.
    auto *spinnerBox = new QWidget(rail);
    spinnerBox->setObjectName(QStringLiteral("SyncSpinnerBox"));
    auto *spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->setContentsMargins(0, 0, 0, 12);
    m_spinner = new SyncSpinner(spinnerBox);
    spinnerColumn->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addWidget(spinnerBox, 0, Qt::AlignHCenter);
    m_syncButton = iconButton(rail, QStringLiteral("sync_rounded"), white(0.8), QStringLiteral("SyncButton"));
    m_syncButton->setToolTip(QStringLiteral("同步"));
    m_syncButton->setAccessibleName(QStringLiteral("同步"));
    connect(m_syncButton, &QAbstractButton::clicked, this, [this] {
        refreshState();
        doAllWork();
    });
    column->addWidget(m_syncButton, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_avatar = new AvatarImage(rail);
    m_avatar->installEventFilter(this);
    connect(m_avatar, &AvatarImage::activated, this, [this] { switchTab(4); });
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    return rail;
}

void IndexPage::rebuildRail()
{
    const auto &global = ThemeWrapper::of<GlobalSettingProvider>();
    QList<int> wanted;
    for (const RailEntry &e : kRail) {
        if (e.tab == 0 && !global.openVelk)
            continue;
        if (e.tab == 3 && !global.openTomato)
            continue;
        wanted << e.tab;
    }
    if (wanted != railTabs()) {
        for (auto &entry : m_railButtonList)
            delete entry.second;
        m_railButtonList.clear();
        for (int tab : wanted) {
            auto *b = iconButton(m_railButtons->parentWidget(), QString(), Qt::white,
                                 QStringLiteral("RailButton%1").arg(tab));
            b->setProperty("tab", tab);
            connect(b, &QAbstractButton::clicked, this, [this, tab] { switchTab(tab); });
            m_railButtons->addWidget(b, 0, Qt::AlignHCenter);
            m_railButtonList.append({tab, b});
        }
    }
    const int current = currentTab();
    for (auto &[tab, button] : m_railButtonList) {
        for (const RailEntry &e : kRail)
            if (e.tab == tab)
                button->setIcon(SvgIcon::materialIcon(QString::fromLatin1(e.icon),
                                                      white(tab == current ? 0.8 : 0.38), 24));
        button->setProperty("current", tab == current);
        button->setToolTip(tabName(tab));
        button->setAccessibleName(tabName(tab));
    }
    m_avatar->setToolTip(tabName(4));
    m_avatar->setAccessibleName(tabName(4));
}

void IndexPage::refresh()
{
    const int shown = std::clamp(ThemeWrapper::of<PageIndexProvider>().pageIndex, 0, kTabCount - 1);
    ensureTab(shown);
    m_stack->setCurrentIndex(shown);
    rebuildRail();
    m_rail->update();

    m_spinner->parentWidget()->setVisible(m_syncing);
    m_syncButton->setVisible(!m_syncing);

    m_avatar->setUrl(ThemeWrapper::of<UserInfoProvider>().avatar);

    // The add button: phones only, while no input is open, on the task list or on the
    // calendar outside its default mode.
    const auto &input = ThemeWrapper::of<NewTodoInputProvider>();
    const int tab = ThemeWrapper::of<PageIndexProvider>().pageIndex;
    const bool addOffered = !input.ifShowTodoInput && !input.ifShowSubTodoInput &&
                            (tab == 1 || (tab == 2 && ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleMode != 6)) &&
                            Responsive::isMobile();
    m_addButton->setVisible(addOffered);
    if (input.ifShowTodoInput)
        ensureInputHost();
    if (m_inputHost)
        m_inputHost->setVisible(input.ifShowTodoInput);
    placeOverlays();
}

void IndexPage::ensureInputHost()
{
    if (m_inputHost)
        return;
    m_inputHost = new NewTodoInputContainer(0, m_tabArea);
    placeOverlays();
}

void IndexPage::placeOverlays()
{
    const QRect area = m_tabArea->rect();
    if (m_inputHost)
        m_inputHost->setGeometry(area);
    const int y = area.height() - 16 - 56;
    m_undoButton->move(32, y);
    m_addButton->move(area.width() - 16 - 56, y);
    m_undoButton->raise();
    m_addButton->raise();
}

bool IndexPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tabArea && event->type() == QEvent::Resize)
        placeOverlays();
    if (watched == m_avatar && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_avatar->rect().contains(mouse->position().toPoint()))
            switchTab(4);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void IndexPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    Log::d(QStringLiteral("root page: first frame shown"));
    // Once the first frame is on the screen: the rest of what the tab reads, the resume and
    // the start-up checks, then the other tabs, one per idle turn. The first tab waits for
    // the checks: a zero timer started here could fire before the events queued behind this
    // frame, and hold up what follows it by a whole tab's build.
    FirstScreen::shown();
    QTimer::singleShot(0, this, &IndexPage::afterFirstFrame);
}

void IndexPage::afterFirstFrame()
{
    realResume();
    (void)CheckUtil::checkStart(this);
    setInputWidgetState();
    // The link the planner was started with (`kestu kestu://classtable`): once per process,
    // not again for the root page of a later sign-in; and the links that later starts hand
    // over while this page lives.
    LaunchLink::attach(this);
    m_idleTimer = createTimer();
    m_idleTimer->start(0, [this] { buildNextIdleTab(); });
}

void IndexPage::setTimerFactoryForTesting(TimerFactory factory)
{
    timerFactory() = std::move(factory);
}

std::unique_ptr<OverlayTimer> IndexPage::createTimer()
{
    if (timerFactory())
        return timerFactory()();
    return std::make_unique<LoopTimer>();
}

// ---- tabs ----

QWidget *IndexPage::tabSlot(int index)
{
    ensureTab(index);
    return isTabBuilt(index) ? m_slots[std::size_t(index)] : nullptr;
}

QWidget *IndexPage::tabPage(int index)
{
    ensureTab(index);
    return isTabBuilt(index) ? m_pages[std::size_t(index)] : nullptr;
}

int IndexPage::currentTab() const
{
    return m_stack->currentIndex();
}

QList<int> IndexPage::railTabs() const
{
    QList<int> tabs;
    for (const auto &entry : m_railButtonList)
        tabs << entry.first;
    return tabs;
}

QAbstractButton *IndexPage::railButton(int tab) const
{
    for (const auto &entry : m_railButtonList)
        if (entry.first == tab)
            return entry.second;
    return nullptr;
}

QAbstractButton *IndexPage::syncButton() const
{
    return m_syncButton;
}

QWidget *IndexPage::syncSpinner() const
{
    return m_spinner;
}

void IndexPage::switchTab(int tab)
{
    ThemeWrapper::of<PageIndexProvider>().savePageIndex(tab);
    setInputWidgetState();
}

void IndexPage::setInputWidgetState()
{
    auto &input = ThemeWrapper::of<NewTodoInputProvider>();
    if (ThemeWrapper::of<PageIndexProvider>().pageIndex == 2) {
        const auto &schedule = ThemeWrapper::of<ScheduleRunningProvider>();
        const QDate day(schedule.selectedYear, schedule.selectedMonth, schedule.selectedDay);
        input.selectedDate = day.startOfDay();
        input.dateYear = schedule.selectedYear;
        input.dateMonth = schedule.selectedMonth;
        input.dateDay = schedule.selectedDay;
        input.category.reset();
    } else {
        input.selectedDate.reset();
        input.dateYear = 0;
        input.dateMonth = 0;
        input.dateDay = 0;
        input.timeHour = -1;
        input.timeMinute = -1;
        input.setSelectedTime();
        input.category = selectedCategory();
    }
    input.notifyListeners();
}

// ---- resume and the account ----

void IndexPage::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // The first activation of a window that started inactive is no return.
    const bool returned = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive && m_seenActive;
    m_appState = state;
    if (state == Qt::ApplicationActive)
        m_seenActive = true;
    if (returned)
        realResume();
}

void IndexPage::realResume()
{
    // Timers that have fired are dropped here, never inside their own call.
    std::erase_if(m_resumeTimers,
                  [this](const std::unique_ptr<OverlayTimer> &t) { return m_firedTimers.contains(t.get()); });
    m_firedTimers.clear();
    const auto schedule = [this](int ms, std::function<void()> work) {
        auto timer = createTimer();
        OverlayTimer *raw = timer.get();
        m_resumeTimers.push_back(std::move(timer));
        raw->start(ms, [this, raw, work = std::move(work)] {
            m_firedTimers.insert(raw);
            work();
        });
    };
    schedule(kResumeDelayMs, [this] {
        refreshState();
        doAllWork();
    });
    // The home-screen widgets exist on phones only; the call does nothing elsewhere.
    schedule(800, [] { (void)HomeWidgetUtil::update(); });
}

void IndexPage::refreshState()
{
    DioManager::Options<RefreshStateEntity> options;
    options.context = this;
    options.success = [](const RefreshStateEntity &answer) {
        auto &user = ThemeWrapper::of<UserInfoProvider>();
        user.saveUserInfo(answer.userId.valueOr(user.userId), answer.username.valueOr(user.userName),
                          answer.avatar.valueOr(user.avatar), answer.isSeedUser.valueOr(user.isSeedUser));
    };
    options.error = [](const ErrorEntity &error) {
        ToastUtil::showError(error.messageOr(QStringLiteral("")));
        Log::d(QStringLiteral("error code = %1, massage = %2")
                   .arg(error.code ? QString::number(*error.code) : QStringLiteral("null"),
                        error.messageOr(QStringLiteral("null"))));
        if (error.codeOr(0) == 20003)
            ThemeWrapper::of<UserInfoProvider>().logout();
    };
    (void)DioManager::instance().request<RefreshStateEntity>(ApiMethod::GET, QStringLiteral("/account/refreshState"),
                                                             std::move(options));
}

// ---- undo ----

QAbstractButton *IndexPage::undoButton() const
{
    return m_undoButton;
}

double IndexPage::undoScale() const
{
    return m_undoButton->scale();
}

void IndexPage::onShowCancelButton()
{
    if (!ThemeWrapper::of<GlobalSettingProvider>().showRestore)
        return;
    if (m_undoCounting) {
        m_undoTick = 0;
        return;
    }
    m_undoCounting = true;
    m_undoTick = 0;
    m_undoAnimation->stop();
    m_undoAnimation->setDirection(QAbstractAnimation::Forward);
    m_undoAnimation->setStartValue(m_undoButton->scale());
    m_undoAnimation->start();
    if (!m_undoTimer)
        m_undoTimer = createTimer();
    m_undoTimer->start(kUndoTickMs, [this] { onUndoTick(); });
}

void IndexPage::onUndoTick()
{
    if (!m_undoCounting)
        return;
    ++m_undoTick;
    if (m_undoTick >= kUndoTicks) {
        stopUndoTimer();
        m_undoTick = 0;
        m_undoCounting = false;
        m_undoAnimation->stop();
        m_undoAnimation->setStartValue(0.0);
        m_undoAnimation->setDirection(QAbstractAnimation::Backward);
        m_undoAnimation->start();
        return;
    }
    m_undoTimer->start(kUndoTickMs, [this] { onUndoTick(); });
}

void IndexPage::onUndoPressed()
{
    if (!m_undoCounting)
        return;
    stopUndoTimer();
    m_undoTick = 0;
    m_undoCounting = false;
    reopenLastCompleted();
    m_undoAnimation->stop();
    m_undoAnimation->setStartValue(0.0);
    m_undoAnimation->setDirection(QAbstractAnimation::Backward);
    m_undoAnimation->start();
}

void IndexPage::stopUndoTimer()
{
    if (m_undoTimer)
        m_undoTimer->stop();
}

// ---- what goes through the database facade and the sync ----

std::optional<Category> IndexPage::selectedCategory() const
{
    return DatabaseProvider::current().selectedCategory;
}

void IndexPage::reopenLastCompleted()
{
    // Only the completion changes: the stored row is read again, so edits made since the
    // completion stay.
    auto &database = DatabaseProvider::current();
    if (!database.lastCompleteTodo)
        return;
    database.updateStoredTodo(
        database.lastCompleteTodo->todoIndexId, [](Todo &t) { t.complete = false; }, true);
}

void IndexPage::doAllWork()
{
    SyncAll::doAllWork(false);
}
