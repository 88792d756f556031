#pragma once
#include "db/rows.h"
#include "utils/event_bus.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AvatarImage;
struct MoveCalendarEvent;
class OverlayTimer;
class QAbstractButton;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;
class UndoButton;
class SyncSpinner;

// The root page of a signed-in user: the seven tab pages (0 Velk board, 1 task list,
// 2 calendar, 3 focus timer, 4 Me, 5 focus statistics, 6 search), one shown; the side
// rail; the undo button; the host of the main new-task input. When it starts it creates
// the short-sound player and, after its first frame, runs realResume, the start-up prompts
// and setInputWidgetState. Each return of the application to the foreground runs
// realResume again. It goes when the user signs out.
//
// Only the current tab (with its detail pane) is built before the first frame; every other
// tab is built when it is first shown or asked for, or, one by one, while the event loop is
// idle after the first frame. Once built, a tab stays alive (its state, scroll positions and
// live reads survive switching tabs). What reaches a tab through the event bus before it was
// built (the task pull's indicator, a calendar move or back) is handed to it when it is.
class IndexPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 7;
    static constexpr int kResumeDelayMs = 500;
    static constexpr int kUndoTickMs = 100;
    static constexpr int kUndoTicks = 80;

    explicit IndexPage(QWidget *parent = nullptr);
    ~IndexPage() override;

    // The page of tab `index` as placed in the tab area (for tabs 0, 1 and 6 the row with
    // the detail page) and the page itself; both build the tab first when it is not built
    // yet. Null for an index out of range.
    QWidget *tabSlot(int index);
    QWidget *tabPage(int index);
    // Builds tab `index` now unless it is built already (out of range: nothing).
    void ensureTab(int index);
    // Whether tab `index` has been built.
    bool isTabBuilt(int index) const;
    int currentTab() const;

    // The tabs that have a rail button now, top to bottom.
    QList<int> railTabs() const;
    QAbstractButton *railButton(int tab) const;
    // The sync control: the button, or the spinner while a task pull runs.
    bool isSyncing() const { return m_syncing; }
    QAbstractButton *syncButton() const;
    QWidget *syncSpinner() const;
    AvatarImage *avatar() const { return m_avatar; }

    // The undo button: counting while it is offered.
    bool isUndoCounting() const { return m_undoCounting; }
    int undoTick() const { return m_undoTick; }
    QAbstractButton *undoButton() const;
    double undoScale() const;

    // The work of each return to the foreground: 500 ms later the account refresh and a
    // full sync (on phones, 800 ms later a home-screen widget refresh).
    void realResume();
    // GET "/account/refreshState": stores the answer's user, shows a failure as an error
    // toast, signs out on 20003.
    void refreshState();
    // Presets the draft of the next new task from the current tab.
    void setInputWidgetState();
    // Switches tabs as the rail does.
    void switchTab(int tab);

    // The application's lifecycle: acts on becoming active after not being active.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    // The page's timers (resume delays, undo ticks) run on the event loop; tests install a
    // factory of hand-driven ones. An empty factory restores the event loop's.
    using TimerFactory = std::function<std::unique_ptr<OverlayTimer>()>;
    static void setTimerFactoryForTesting(TimerFactory factory);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHolders();
    void buildTab(int index);
    void buildNextIdleTab();
    // Whether tab `index` was built after events now being delivered were fired: those
    // reached the page's relay, not the tab.
    bool tabCatchingUp(int index) const { return m_catchingUp[std::size_t(index)]; }
    void onMoveCalendar(const MoveCalendarEvent &event);
    void onBack();
    QWidget *buildRail();
    void rebuildRail();
    void refresh();
    void afterFirstFrame();
    void ensureInputHost();
    void doAllWork();
    void reopenLastCompleted();
    std::optional<Category> selectedCategory() const;
    void placeOverlays();
    static std::unique_ptr<OverlayTimer> createTimer();

    void onShowCancelButton();
    void onUndoTick();
    void onUndoPressed();
    void stopUndoTimer();

    std::array<QWidget *, kTabCount> m_holders{}; // in the stack from the start
    std::array<QWidget *, kTabCount> m_slots{};   // null until built
    std::array<QWidget *, kTabCount> m_pages{};
    std::array<bool, kTabCount> m_catchingUp{};
    std::unique_ptr<OverlayTimer> m_idleTimer;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_tabArea = nullptr;
    QWidget *m_rail = nullptr;
    QVBoxLayout *m_railButtons = nullptr;
    QList<QPair<int, QAbstractButton *>> m_railButtonList;
    QAbstractButton *m_syncButton = nullptr;
    SyncSpinner *m_spinner = nullptr;
    AvatarImage *m_avatar = nullptr;
    QWidget *m_floatingRow = nullptr;
    UndoButton *m_undoButton = nullptr;
    QAbstractButton *m_addButton = nullptr;
    QWidget *m_inputHost = nullptr;

    bool m_syncing = false;
    bool m_firstFrameDone = false;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    bool m_seenActive = false;

    QVariantAnimation *m_undoAnimation = nullptr;
    bool m_undoCounting = false;
    int m_undoTick = 0;
    std::unique_ptr<OverlayTimer> m_undoTimer;
    std::vector<std::unique_ptr<OverlayTimer>> m_resumeTimers;
    QSet<OverlayTimer *> m_firedTimers;

    EventBus::Subscription m_indicatorSub;
    EventBus::Subscription m_cancelSub;
    EventBus::Subscription m_moveCalendarSub;
    EventBus::Subscription m_backSub;
    int m_playerGeneration = 0; // the opening of the short-sound slot that this page made
};
