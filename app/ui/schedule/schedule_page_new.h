#pragma once
// The calendar tab: the user's dated tasks as appointments in one of twelve view modes, a
// title bar with the shown month, navigation, add, the today mark, the mode menu and the
// settings, and in the list modes (0 to 2) the day list under a short calendar.
#include "db/live_query.h"
#include "db/todo_with_category.h"
#include "ui/schedule/calendar/calendar_types.h"
#include "ui/schedule/schedule_modes.h"
#include "utils/event_bus.h"

#include <QWidget>
#include <memory>

class CalendarController;
class CalendarView;
class MyDataSource;
class QAbstractButton;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class SchedulePageNew : public QWidget {
    Q_OBJECT
public:
    explicit SchedulePageNew(QWidget *parent = nullptr);
    ~SchedulePageNew() override;

    CalendarController *controller() const { return m_controller; }
    CalendarView *calendar() const { return m_calendar; }
    // The data source of the current appointment list; null before the first one. It holds
    // the appointments of the days the calendar shows (expandedFrom() to expandedTo()), made
    // only while the page is visible: a hidden page keeps its last list until it shows again.
    const MyDataSource *dataSource() const { return m_source.get(); }
    QDate expandedFrom() const { return m_expandedFrom; }
    QDate expandedTo() const { return m_expandedTo; }
    int startYear() const { return m_startYear; }
    int startMonth() const { return m_startMonth; }

    // The title text for the running shown date.
    QString currentTitle() const;

    QToolButton *backButton() const { return m_back; }
    QAbstractButton *titleButton() const { return m_title; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *addButton() const { return m_add; }
    QAbstractButton *todayButton() const { return m_today; }
    QToolButton *modeButton() const { return m_modeButton; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    QAbstractButton *foldButton() const { return m_fold; }
    QWidget *dayList() const { return m_dayList; }
    QWidget *calendarArea() const { return m_calendarArea; }

    // The mode menu as the button opens it (the caller owns it).
    QMenu *buildModeMenu(QWidget *parent);

    // The user's actions, as the title bar runs them.
    void selectMode(int mode);
    void goBack();
    // Shows and selects `date` (a calendar move); an invalid date does nothing.
    void moveTo(const QDate &date);
    void fold();
    void showToday();
    void add();
    void openDateDialog();
    void openSettings();

    static CalendarViewKind kindOf(ScheduleModes::View view);
    static ScheduleModes::View viewOf(CalendarViewKind kind);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildTitleBar(QVBoxLayout *column);
    // Makes the appointments again when the page shows and they are out of date, or when the
    // calendar shows days they do not cover.
    void refreshAppointments();
    void followShownDays();
    // The days the calendar shows now (the agenda: the days ahead that it lists).
    std::pair<QDate, QDate> shownRange() const;
    void buildBody(QVBoxLayout *column);
    void applySettings();
    void refreshTitle();
    void watchAppointments();
    void makeAppointments(const QList<TodoWithCategory> &items);
    void setView(CalendarViewKind kind);
    int mode() const;

    void onSelectionChanged(const QDate &date);
    void onVisibleDatesChanged(const QList<QDate> &dates);
    void onAppointmentClicked(int index);
    void openDetailPage();
    void onDragEnded(int index, const QDateTime &drop, CalendarHitArea area);
    void onResizeEnded(int index, const QDateTime &start, const QDateTime &end, CalendarHitArea area);

    CalendarController *m_controller = nullptr;
    CalendarView *m_calendar = nullptr;
    std::shared_ptr<const MyDataSource> m_source;
    db::Stream<TodoWithCategory> m_stream;
    int m_streamId = 0;
    int m_watchedOrder = -1;
    int m_watchedTop = -1;
    QList<TodoWithCategory> m_items;
    bool m_haveItems = false;
    bool m_appointmentsStale = false; // the items or the look changed while the page was hidden
    QDate m_expandedFrom;
    QDate m_expandedTo;

    int m_startYear = 0;
    int m_startMonth = 0;
    EventBus::Subscription m_backEventSubscription;
    EventBus::Subscription m_moveCalendarSubscription;

    QToolButton *m_back = nullptr;
    QAbstractButton *m_title = nullptr;
    QLabel *m_titleText = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_add = nullptr;
    QAbstractButton *m_today = nullptr;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_settingsButton = nullptr;
    QWidget *m_calendarArea = nullptr;
    QWidget *m_listPart = nullptr;
    QAbstractButton *m_fold = nullptr;
    QScrollArea *m_dayScroll = nullptr;
    QWidget *m_dayList = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
};
