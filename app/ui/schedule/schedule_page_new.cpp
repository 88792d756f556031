/*
 * Builds the calendar page: a title bar (back, period title, previous and next, add, today, mode
 * menu, settings) over a calendar area and an optional day list. The stored mode in
 * ScheduleSettingProvider drives the view, heights and buttons through applySettings, which runs
 * again on every settings change. Running-state changes refresh the title. One database stream
 * feeds the task list. makeAppointments expands that list only for the days the controller shows
 * and hands the result to CalendarView. The calendar's selection, visible-date, click, drag and
 * resize reports are written back to the providers and the task store.
 */
#include "schedule_page_new.h"

#include "my_data_source.h"
#include "provider/database_provider.h"
#include "provider/new_todo_input_provider.h"
#include "provider/schedule_running_provider.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/common/app_menu.h"
#include "ui/common/svg_icon.h"
#include "ui/schedule/calendar/calendar_agenda_body.h"
#include "ui/schedule/calendar/calendar_controller.h"
#include "ui/schedule/calendar/calendar_layout.h"
#include "ui/schedule/calendar/calendar_view.h"
#include "ui/schedule/day/schedule_day_widget.h"
#include "ui/schedule/schedule_setting_page.h"
#include "ui/todo/todo_detail_page.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/events.h"
#include "utils/page_util.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using ScheduleModes::View;

ScheduleSettingProvider &settings()
{
    // The three providers are shared with other pages through ThemeWrapper. The page reads and
    // writes them instead of holding its own copies of the mode, shown date or draft.
    return ThemeWrapper::of<ScheduleSettingProvider>();
}

ScheduleRunningProvider &running()
{
    return ThemeWrapper::of<ScheduleRunningProvider>();
}

NewTodoInputProvider &draft()
{
    return ThemeWrapper::of<NewTodoInputProvider>();
}

QColor withAlphaF(QColor c, double a)
{
    // This scales the colour's existing alpha rather than replacing it: an opaque colour at 0.3
    // becomes 0.3, and one at 0.5 becomes 0.15.
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}

QColor titleColor()
{
    const ThemeData &t = AppStyle::theme();
    // An invalid theme colour falls back to a fixed grey, so the title and today mark are always
    // drawn with a usable pen.
    return t.titleTextColor.isValid() ? t.titleTextColor : QColor(0xFF333333);
}

QColor bodyColor()
{
    const ThemeData &t = AppStyle::theme();
    return t.bodyTextColor.isValid() ? t.bodyTextColor : QColor(0xFF333333);
}

QColor iconColor()
{
    const ThemeData &t = AppStyle::theme();
    return t.iconColor.isValid() ? t.iconColor : QColor(0xFF757575);
}

// The period title and its drop-down mark, 48 high.
class TitleButton : public QAbstractButton {
public:
    explicit TitleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(AppStyle::font(18, true));
        // The width is the text advance plus a 4 px gap plus the 24 px arrow, matching where
        // paintEvent places the arrow.
        return QSize(fm.horizontalAdvance(text()) + 4 + 24, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(AppStyle::font(18, true));
        p.setPen(titleColor());
        const int w = p.fontMetrics().horizontalAdvance(text());
        // The text rectangle is 2 px wider than the advance so the last glyph is not clipped. The
        // arrow then starts at w + 4 and is centred vertically: (48 − 24) / 2 = 12.
        p.drawText(QRect(0, 0, w + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        const QPixmap arrow = SvgIcon::material(QStringLiteral("arrow_drop_down"), titleColor(), 24,
                                                devicePixelRatioF());
        p.drawPixmap(QPointF(w + 4, (height() - 24) / 2.0), arrow);
    }
};

// The today mark: "今" in a 26 px circle outlined in the title colour.
class TodayMark : public QAbstractButton {
public:
    explicit TodayMark(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(26, 26);
        setCursor(Qt::PointingHandCursor);
        setText(QStringLiteral("今"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(titleColor(), 1.5));
        p.setBrush(Qt::NoBrush);
        // The ellipse is inset by half the 1.5 px pen width so the stroke stays inside the 26 px
        // square.
        p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        p.setFont(AppStyle::font(12, true));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QToolButton *iconButton(QWidget *parent, const QString &name, const QString &tip)
{
    // Icons are not set here. The AppStyle::follow handler in the constructor sets them and resets
    // them whenever the theme changes.
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(24, 24));
    return b;
}

QString menuIconOf(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("looks_one");
    case 1:
        return QStringLiteral("looks_two");
    case 2:
        return QStringLiteral("looks_6");
    case 3:
        return QStringLiteral("view_day");
    case 4:
        return QStringLiteral("view_week");
    case 6:
        return QStringLiteral("calendar_view_month");
    // Modes 7, 8 and 10 reach this default among the menu modes. Modes 5, 9 and 11 never appear in
    // the menu.
    default:
        return QStringLiteral("timeline");
    }
}

} // namespace

CalendarViewKind SchedulePageNew::kindOf(View view)
{
    // This maps one-to-one with viewOf. The return after the switch only covers a value outside
    // the enumerators.
    switch (view) {
    case View::day:
        return CalendarViewKind::Day;
    case View::week:
        return CalendarViewKind::Week;
    case View::workWeek:
        return CalendarViewKind::WorkWeek;
    case View::month:
        return CalendarViewKind::Month;
    case View::timelineDay:
        return CalendarViewKind::TimelineDay;
    case View::timelineWeek:
        return CalendarViewKind::TimelineWeek;
    case View::timelineWorkWeek:
        return CalendarViewKind::TimelineWorkWeek;
    case View::timelineMonth:
        return CalendarViewKind::TimelineMonth;
    case View::agenda:
        return CalendarViewKind::Agenda;
    }
    return CalendarViewKind::Month;
}

View SchedulePageNew::viewOf(CalendarViewKind kind)
{
    switch (kind) {
    case CalendarViewKind::Day:
        return View::day;
    case CalendarViewKind::Week:
        return View::week;
    case CalendarViewKind::WorkWeek:
        return View::workWeek;
    case CalendarViewKind::Month:
        return View::month;
    case CalendarViewKind::TimelineDay:
        return View::timelineDay;
    case CalendarViewKind::TimelineWeek:
        return View::timelineWeek;
    case CalendarViewKind::TimelineWorkWeek:
        return View::timelineWorkWeek;
    case CalendarViewKind::TimelineMonth:
        return View::timelineMonth;
    case CalendarViewKind::Agenda:
        return View::agenda;
    }
    return View::month;
}

SchedulePageNew::SchedulePageNew(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SchedulePageNew"));

    // The day the page started on: its month is "本月" in the title; it is selected and shown.
    const QDate today = Clock::today();
    // The start year and month are taken once. The title says "本月" only for this month, even if
    // the page stays open into the next one.
    m_startYear = today.year();
    m_startMonth = today.month();
    running().setSelectedDate(today.year(), today.month(), today.day());
    running().setShowDate(today.year(), today.month(), today.day());

    // The controller must exist before buildTitleBar and buildBody, whose button lambdas and
    // CalendarView use m_controller.
    m_controller = new CalendarController(this);
    m_controller->setDisplayDate(today);
    m_controller->setSelectedDate(today);
    m_controller->setView(kindOf(ScheduleModes::viewFor(mode(), Responsive::isSmall(this))));

    // Both handlers capture this. The destructor cancels the subscriptions.
    m_backEventSubscription = eventBus().on<BackEvent>(this, [this](const BackEvent &) { goBack(); });
    m_moveCalendarSubscription = eventBus().on<MoveCalendarEvent>(this, [this](const MoveCalendarEvent &e) {
        moveTo(QDate(e.year, e.month, e.day));
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTitleBar(column);
    buildBody(column);

    connect(&settings(), &ChangeNotifier::changed, this, &SchedulePageNew::applySettings);
    connect(&running(), &ChangeNotifier::changed, this, &SchedulePageNew::refreshTitle);
    // This handler uses the buttons built by buildTitleBar, so it must be registered after it. It
    // also rebuilds the appointments, whose painter depends on theme colours.
    AppStyle::follow(this, [this] {
        const QColor icon = iconColor();
        m_back->setIcon(SvgIcon::materialIcon(QStringLiteral("arrow_back"), icon, 24));
        m_add->setIcon(SvgIcon::materialIcon(QStringLiteral("add"), icon, 24));
        m_modeButton->setIcon(SvgIcon::materialIcon(QStringLiteral("calendar_month_outlined"), icon, 24));
        m_settingsButton->setIcon(SvgIcon::materialIcon(QStringLiteral("settings_outlined"), icon, 24));
        m_previous->setIcon(QIcon(SvgIcon::asset(QStringLiteral("assets/icons/ic_left_circle.svg"), QSize(24, 24),
                                                 devicePixelRatioF())));
        m_next->setIcon(QIcon(SvgIcon::asset(QStringLiteral("assets/icons/ic_right_circle.svg"), QSize(24, 24),
                                             devicePixelRatioF())));
        if (m_source)
            refreshAppointments();
        applySettings();
    });
    applySettings();
    // A new display date or view can show days the list does not cover.
    connect(m_controller, &CalendarController::displayDateChanged, this, &SchedulePageNew::followShownDays);
    connect(m_controller, &CalendarController::viewChanged, this, &SchedulePageNew::followShownDays);
    // The first stream starts here, after applySettings. applySettings only re-watches once a
    // watch has recorded its order and flag.
    watchAppointments();
}

SchedulePageNew::~SchedulePageNew()
{
    // This stops the bus handlers and the stream listener, whose lambdas capture this.
    m_backEventSubscription.cancel();
    m_moveCalendarSubscription.cancel();
    if (m_stream && m_streamId)
        m_stream->cancel(m_streamId);
}

int SchedulePageNew::mode() const
{
    // A stored mode outside 0 to 11 is read as 6, so every table lookup on the page gets a valid
    // row.
    return ScheduleModes::clampMode(settings().spSettingScheduleMode);
}

// ---- title bar ----

void SchedulePageNew::buildTitleBar(QVBoxLayout *column)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ScheduleTitleBar"));
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(0);

    m_back = iconButton(bar, QStringLiteral("ScheduleBackButton"), QStringLiteral("返回"));
    connect(m_back, &QToolButton::clicked, this, &SchedulePageNew::goBack);
    row->addSpacing(4);
    row->addWidget(m_back);

    auto *title = new TitleButton(bar);
    title->setObjectName(QStringLiteral("ScheduleTitle"));
    title->setToolTip(QStringLiteral("选择日期"));
    m_title = title;
    connect(m_title, &QAbstractButton::clicked, this, &SchedulePageNew::openDateDialog);
    row->addSpacing(16);
    row->addWidget(m_title);
    row->addSpacing(16);

    m_previous = iconButton(bar, QStringLiteral("SchedulePreviousButton"), QStringLiteral("上一页"));
    m_next = iconButton(bar, QStringLiteral("ScheduleNextButton"), QStringLiteral("下一页"));
    // Paging is left to the controller. The new display date comes back through displayDateChanged
    // and visibleDatesChanged.
    connect(m_previous, &QToolButton::clicked, this, [this] { m_controller->backward(); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_controller->forward(); });
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addStretch(1);

    m_add = iconButton(bar, QStringLiteral("ScheduleAddButton"), QStringLiteral("添加待办"));
    connect(m_add, &QToolButton::clicked, this, &SchedulePageNew::add);
    row->addWidget(m_add);
    row->addSpacing(8);

    auto *todayMark = new TodayMark(bar);
    todayMark->setObjectName(QStringLiteral("ScheduleTodayButton"));
    todayMark->setToolTip(QStringLiteral("回到今天"));
    m_today = todayMark;
    connect(m_today, &QAbstractButton::clicked, this, &SchedulePageNew::showToday);
    row->addWidget(m_today);
    row->addSpacing(12);

    m_modeButton = iconButton(bar, QStringLiteral("ScheduleModeButton"), QStringLiteral("切换视图"));
    connect(m_modeButton, &QToolButton::clicked, this, [this] {
        // A fresh menu is built on each click, so it reflects the current screen size.
        // WA_DeleteOnClose frees it after it closes, and popup places it under the button.
        QMenu *menu = buildModeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_modeButton->mapToGlobal(QPoint(0, m_modeButton->height())));
    });
    row->addWidget(m_modeButton);

    m_settingsButton = iconButton(bar, QStringLiteral("ScheduleSettingsButton"), QStringLiteral("日程设置"));
    connect(m_settingsButton, &QToolButton::clicked, this, &SchedulePageNew::openSettings);
    row->addWidget(m_settingsButton);

    column->addWidget(bar);
}

QMenu *SchedulePageNew::buildModeMenu(QWidget *parent)
{
    QMenu *menu = AppMenu::createTall(parent, QStringLiteral("ScheduleModeMenu"));
    const QColor icon = bodyColor();
    // The QPointer guards each action against the page being destroyed while the menu is still
    // open.
    const QPointer<SchedulePageNew> self = this;
    for (int m : ScheduleModes::menuModes(Responsive::isSmall(this))) {
        QAction *a = menu->addAction(SvgIcon::materialIcon(menuIconOf(m), icon, 24), ScheduleModes::info(m).menuText);
        a->setData(m);
        connect(a, &QAction::triggered, this, [self, m] {
            if (self)
                self->selectMode(m);
        });
    }
    return menu;
}

QString SchedulePageNew::currentTitle() const
{
    // The shown year and month come from the running provider, which onVisibleDatesChanged and the
    // date dialog update.
    return ScheduleModes::getCurrentTitle(running().showYear, running().showMonth, m_startYear, m_startMonth);
}

void SchedulePageNew::refreshTitle()
{
    m_title->setText(currentTitle());
    // updateGeometry is needed because TitleButton's sizeHint depends on the text width. Without
    // it, a longer title would keep the old width.
    m_title->updateGeometry();
    m_title->update();
}

// ---- body ----

void SchedulePageNew::buildBody(QVBoxLayout *column)
{
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScheduleBody"));
    m_bodyColumn = new QVBoxLayout(body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(0);

    m_calendarArea = new QWidget(body);
    m_calendarArea->setObjectName(QStringLiteral("ScheduleCalendarArea"));
    auto *areaBox = new QVBoxLayout(m_calendarArea);
    areaBox->setContentsMargins(0, 0, 0, 0);
    m_calendar = new CalendarView(m_controller, m_calendarArea);
    m_calendar->setObjectName(QStringLiteral("ScheduleCalendar"));
    // Before the first appointment list is ready the area stays empty.
    m_calendar->hide();
    areaBox->addWidget(m_calendar);
    m_bodyColumn->addWidget(m_calendarArea, 1);

    connect(m_calendar, &CalendarView::selectionChanged, this, &SchedulePageNew::onSelectionChanged);
    connect(m_calendar, &CalendarView::visibleDatesChanged, this, &SchedulePageNew::onVisibleDatesChanged);
    connect(m_calendar, &CalendarView::appointmentClicked, this, &SchedulePageNew::onAppointmentClicked);
    connect(m_calendar, &CalendarView::appointmentDragEnded, this, &SchedulePageNew::onDragEnded);
    connect(m_calendar, &CalendarView::appointmentResizeEnded, this, &SchedulePageNew::onResizeEnded);

    // The list modes: a divider, the fold arrow and the day list that fills the rest.
    m_listPart = new QWidget(body);
    m_listPart->setObjectName(QStringLiteral("ScheduleListPart"));
    auto *listColumn = new QVBoxLayout(m_listPart);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *divider = new QWidget(m_listPart);
    divider->setObjectName(QStringLiteral("ScheduleDivider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    AppStyle::follow(divider, [divider] {
        QPalette pal = divider->palette();
        const QColor c = AppStyle::theme().divider;
        pal.setColor(QPalette::Window, c.isValid() ? c : QColor(0x1F000000));
        divider->setPalette(pal);
    });
    listColumn->addWidget(divider);
    auto *foldButton = iconButton(m_listPart, QStringLiteral("ScheduleFoldButton"), QStringLiteral("展开或收起"));
    m_fold = foldButton;
    connect(m_fold, &QAbstractButton::clicked, this, &SchedulePageNew::fold);
    listColumn->addWidget(m_fold, 0, Qt::AlignHCenter);
    m_dayScroll = new QScrollArea(m_listPart);
    m_dayScroll->setObjectName(QStringLiteral("ScheduleDayScroll"));
    m_dayScroll->setFrameShape(QFrame::NoFrame);
    m_dayScroll->setWidgetResizable(true);
    m_dayScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *dayList = new ScheduleDayWidget;
    m_dayList = dayList;
    // The clicked id is ignored. The detail page opens for whatever task the day list has already
    // made current.
    connect(dayList, &ScheduleDayWidget::todoClicked, this, [this](const QString &) { openDetailPage(); });
    m_dayList->setObjectName(QStringLiteral("ScheduleDayWidget"));
    auto *scrollContent = new QWidget;
    auto *scrollColumn = new QVBoxLayout(scrollContent);
    scrollColumn->setContentsMargins(0, 0, 0, 0);
    scrollColumn->setSpacing(0);
    scrollColumn->addWidget(m_dayList);
    // The stretch keeps the day list at the top of the scroll area when it is shorter than the
    // viewport.
    scrollColumn->addStretch(1);
    m_dayScroll->setWidget(scrollContent);
    listColumn->addWidget(m_dayScroll, 1);
    m_bodyColumn->addWidget(m_listPart, 1);

    column->addWidget(body, 1);
}

// Follows the calendar settings: the mode's view, height and list, the title row, the
// component's settings and the appointment list.
void SchedulePageNew::applySettings()
{
    const ScheduleSettingProvider &s = settings();
    const int m = mode();
    const ScheduleModes::ModeInfo &row = ScheduleModes::info(m);
    const bool small = Responsive::isSmall(this);

    m_back->setVisible(s.showBack);
    const bool pc = Responsive::isPC();
    // Previous and next appear only on a PC and not in mode 11, whose row is the agenda view.
    m_previous->setVisible(pc && m != 11);
    m_next->setVisible(pc && m != 11);
    refreshTitle();

    // The list modes keep their heights, the divider, the fold arrow and the day list.
    if (row.dayList) {
        // List modes fix the calendar to the row height (80, 136 or 360) with stretch 0, so the
        // list part takes the rest of the page. Other modes undo the fixed height and hide the
        // list.
        m_calendarArea->setFixedHeight(row.height);
        m_bodyColumn->setStretchFactor(m_calendarArea, 0);
        m_listPart->show();
        // The arrow points up in mode 2, which folds to 0, and down in modes 0 and 1, which unfold
        // to 2.
        m_fold->setIcon(SvgIcon::materialIcon(m == 2 ? QStringLiteral("keyboard_arrow_up")
                                                     : QStringLiteral("keyboard_arrow_down"),
                                              withAlphaF(bodyColor(), 0.3), 24));
    } else {
        m_calendarArea->setMinimumHeight(0);
        m_calendarArea->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bodyColumn->setStretchFactor(m_calendarArea, 1);
        m_listPart->hide();
    }

    CalendarSettings cs = m_calendar->settings();
    cs.headerHeight = 0;
    // A stored 0 means Sunday and anything else means Monday. openDateDialog follows the same
    // rule.
    cs.firstDayOfWeek = s.spSettingScheduleStartFrom == 0 ? Qt::Sunday : Qt::Monday;
    cs.startHour = 0;
    cs.endHour = 24;
    cs.timeIntervalMinutes = 60;
    cs.timeIntervalHeight = 40;
    cs.nonWorkingDays = {Qt::Saturday, Qt::Sunday};
    cs.minimumAppointmentMinutes = 30;
    cs.viewHeaderDayTextSize = 14;
    cs.viewHeaderDateTextSize = 12;
    cs.viewHeaderTextOpacity = 0.8;
    // List rows give 1, 2 or 6 weeks per page. Rows that store 0 get 6: mode 0 shows one week and
    // mode 6 shows six.
    cs.monthWeeks = row.weeksPerPage > 0 ? row.weeksPerPage : 6;
    cs.monthMaxAppointments = 4;
    cs.showLeadingAndTrailingDates = true;
    cs.allowDragAndDrop = true;
    cs.allowResize = true;
    m_calendar->setSettings(cs);

    // The view of the mode (a list mode shows the day view on screens that are not small).
    // A date selected in the month view shows the day view without storing the mode.
    setView(kindOf(ScheduleModes::viewFor(m, small)));

    // The appointment list: watched again when its order changes, else made again.
    if (s.spSettingScheduleOrderType != m_watchedOrder || int(s.spSettingScheduleImportantTop) != m_watchedTop) {
        if (m_watchedOrder >= 0)
            watchAppointments();
    } else if (m_haveItems) {
        refreshAppointments();
    }
}

void SchedulePageNew::setView(CalendarViewKind kind)
{
    // The controller is only called when the kind actually differs.
    if (m_controller->view() != kind)
        m_controller->setView(kind);
}

// ---- appointments ----

void SchedulePageNew::watchAppointments()
{
    const ScheduleSettingProvider &s = settings();
    // The previous listener is cancelled first so two streams never feed m_items at once.
    if (m_stream && m_streamId)
        m_stream->cancel(m_streamId);
    // The order and flag are recorded so applySettings can tell when the stream no longer matches
    // the settings.
    m_watchedOrder = s.spSettingScheduleOrderType;
    m_watchedTop = int(s.spSettingScheduleImportantTop);
    m_stream = DatabaseProvider::current().todosDao().watchAllTodosHasDate(m_watchedOrder, bool(m_watchedTop));
    m_streamId = m_stream->listen(this, [this](const QList<TodoWithCategory> &items) {
        m_items = items;
        m_haveItems = true;
        refreshAppointments();
    });
}

void SchedulePageNew::refreshAppointments()
{
    // This does nothing until the stream has delivered its first list.
    if (!m_haveItems)
        return;
    // A hidden page makes nothing: it catches up when it shows.
    if (!isVisible()) {
        m_appointmentsStale = true;
        return;
    }
    makeAppointments(m_items);
}

void SchedulePageNew::followShownDays()
{
    if (!m_haveItems)
        return;
    const auto [from, to] = shownRange();
    // While the new range lies inside the already expanded range nothing is rebuilt. Paging past
    // either end expands again for the new days.
    if (m_source && from >= m_expandedFrom && to <= m_expandedTo)
        return;
    refreshAppointments();
}

void SchedulePageNew::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This catches up on a rebuild that refreshAppointments skipped while the page was hidden.
    if (m_appointmentsStale)
        refreshAppointments();
}

std::pair<QDate, QDate> SchedulePageNew::shownRange() const
{
    const QDate display = m_controller->displayDate();
    const CalendarViewKind view = m_controller->view();
    if (view == CalendarViewKind::Agenda)
        return {display, display.addDays(CalendarAgendaBody::kDaysAhead - 1)};
    const QList<QDate> days = CalendarLayout::visibleDates(view, display, m_calendar->settings());
    if (days.isEmpty())
        return {display, display};
    return {days.first(), days.last()};
}

void SchedulePageNew::makeAppointments(const QList<TodoWithCategory> &items)
{
    m_appointmentsStale = false;
    AppointmentOptions options = AppointmentOptions::current();
    // Only the days the calendar shows: a month of a large list, not every occurrence.
    const auto [from, to] = shownRange();
    // The expanded range is recorded for followShownDays.
    m_expandedFrom = from;
    m_expandedTo = to;
    // Recurring tasks are expanded only between from and to, so one long list does not produce
    // every occurrence.
    auto source = std::make_shared<const MyDataSource>(ScheduleAppointments::getDataSource2(items, options, from, to));
    ScheduleAppointmentPainter::Look look;
    look.listMode = mode() <= 2;
    look.importantColor = settings().spSettingScheduleShowImportantColor;
    look.large = Responsive::isLarge(this) || Responsive::isPC();
    m_source = source;
    // The painter and the calendar share the same source, so indices in click, drag and resize
    // reports refer to the entries the painter drew.
    m_calendar->setAppointmentPainter(std::make_shared<const ScheduleAppointmentPainter>(source, look));
    m_calendar->setDataSource(source);
    m_calendar->show();
}

// ---- the calendar's reports ----

void SchedulePageNew::onSelectionChanged(const QDate &date)
{
    // Invalid dates are ignored, so a cleared selection does not overwrite the stored date or the
    // draft.
    if (!date.isValid())
        return;
    running().saveSelectedDate(date.year(), date.month(), date.day());
    NewTodoInputProvider &d = draft();
    // The draft takes the date so that a task added afterwards defaults to the selected day.
    d.setSelectedDate(date.startOfDay());
    d.dateYear = date.year();
    d.dateMonth = date.month();
    d.dateDay = date.day();
    if (mode() == 6) {
        // The day's own view, with a back arrow; the stored mode stays the month view.
        m_controller->setDisplayDate(date);
        settings().saveScheduleModeAndShowBack(3, true, false);
        setView(CalendarViewKind::Day);
    }
}

void SchedulePageNew::onVisibleDatesChanged(const QList<QDate> &dates)
{
    if (mode() <= 2) {
        // List modes always keep a selected day, today if none is selected. Other modes clear the
        // selection on every page change, matching showToday.
        if (!m_controller->selectedDate().isValid())
            m_controller->setSelectedDate(Clock::today());
    } else {
        m_controller->clearSelection();
    }
    if (dates.isEmpty())
        return;
    // The middle date is used so the title names the main month. With 42 dates, index 21 always
    // falls inside the month the page is for, never in the leading or trailing days.
    const QDate shown = dates.at(dates.size() / 2);
    running().saveShowDate(shown.year(), shown.month(), shown.day());
}

void SchedulePageNew::onAppointmentClicked(int index)
{
    if (!m_source)
        return;
    const MyMeeting &m = m_source->at(index);
    // An entry with an empty id has no task behind it, so the click opens nothing.
    if (m.id.isEmpty())
        return;
    PageUtil::startTodoDetailPageWithId(m.id);
    openDetailPage();
}

// On a PC the selected task's detail page opens in a dialog (sub-task input 4).
void SchedulePageNew::openDetailPage()
{
    if (Responsive::isPC())
        PageUtil::openPage(this, new TodoDetailPage(4));
}

void SchedulePageNew::onDragEnded(int index, const QDateTime &drop, CalendarHitArea area)
{
    if (!m_source || area == CalendarHitArea::None)
        return;
    const MyMeeting m = m_source->at(index);
    if (m.id.isEmpty())
        return;
    // CalendarHitArea values other than TimeSlot, AllDayArea and None map to dayCell.
    DropArea where = DropArea::dayCell;
    if (area == CalendarHitArea::TimeSlot)
        where = DropArea::timeSlot;
    else if (area == CalendarHitArea::AllDayArea)
        where = DropArea::allDay;
    ScheduleAppointments::writeDragEnd(m, drop, where);
}

void SchedulePageNew::onResizeEnded(int index, const QDateTime &start, const QDateTime &end, CalendarHitArea area)
{
    if (!m_source)
        return;
    const MyMeeting m = m_source->at(index);
    if (m.id.isEmpty())
        return;
    // On whole days (the month views, the all-day strip of the day and week views) only the
    // dates change; the task keeps its times and its all-day flag.
    const bool wholeDays = area == CalendarHitArea::DayCell || area == CalendarHitArea::AllDayArea
        || CalendarLayout::isDayBased(m_controller->view());
    ScheduleAppointments::writeResizeEnd(m, start, end, wholeDays);
}

// ---- actions ----

void SchedulePageNew::selectMode(int mode)
{
    // This only stores the mode, with the back arrow off. The page follows through applySettings
    // when the provider reports its change.
    settings().saveScheduleModeAndShowBack(mode, false, true);
}

void SchedulePageNew::moveTo(const QDate &date)
{
    if (!date.isValid())
        return;
    m_controller->setDisplayDate(date);
    m_controller->setSelectedDate(date);
}

void SchedulePageNew::goBack()
{
    // Both the back button and a BackEvent return to month mode 6 and hide the back arrow.
    settings().saveScheduleModeAndShowBack(6, false, false);
}

void SchedulePageNew::fold()
{
    const int m = mode();
    // Folding applies only to the list modes: 0 and 1 become 2, and 2 becomes 0.
    if (m > 2)
        return;
    settings().saveScheduleMode(ScheduleModes::foldedMode(m));
}

void SchedulePageNew::showToday()
{
    const QDate today = Clock::today();
    // The running and draft dates are written here directly because setDisplayDate does not go
    // through onSelectionChanged.
    running().saveShowDate(today.year(), today.month(), today.day());
    running().saveSelectedDate(today.year(), today.month(), today.day());
    NewTodoInputProvider &d = draft();
    d.setSelectedDate(Clock::now());
    d.dateYear = today.year();
    d.dateMonth = today.month();
    d.dateDay = today.day();
    m_controller->setDisplayDate(today);
    if (mode() <= 2)
        m_controller->setSelectedDate(today);
    else
        m_controller->clearSelection();
}

void SchedulePageNew::add()
{
    NewTodoInputProvider &d = draft();
    d.parentIndexId = QString();
    d.setIfShowTodoInput(true);
    // The input is shown first, then focus is requested through the event bus.
    eventBus().fire(TodoInputFocusEvent{true, 0});
}

void SchedulePageNew::openDateDialog()
{
    const int m = mode();
    // The month and timeline-month modes (6 and 10) open the picker at year level. Every other
    // mode opens it at month level.
    const CalendarPicker::View first = m == 6 || m == 10 ? CalendarPicker::View::Year : CalendarPicker::View::Month;
    const QDate shown(running().showYear, running().showMonth, running().showDay);
    // 1 means Monday and 7 means Sunday, the same rule as firstDayOfWeek in applySettings.
    const int weekStart = settings().spSettingScheduleStartFrom != 0 ? 1 : 7;
    const QPointer<SchedulePageNew> self = this;
    DialogUtil::showDateSelectDialog(
        this, false, first, shown,
        [self](const QDate &picked) {
            // The dialog can outlive the page, so the callback checks the QPointer and ignores an
            // invalid pick.
            if (!self || !picked.isValid())
                return;
            running().saveShowDate(picked.year(), picked.month(), picked.day());
            self->m_controller->setDisplayDate(picked);
            // After a jump the selection is cleared, so no day is highlighted until the user picks
            // one.
            self->m_controller->clearSelection();
        },
        shown, weekStart);
}

void SchedulePageNew::openSettings()
{
    PageUtil::openPage(this, new ScheduleSettingPage);
}
