/*
 * Builds the body of the dialog that edits a task's date or date range, time, all-day flag,
 * reminders and repeat rule, and opens it through DialogUtil::dateTimeRepeatModeSelect. The widget
 * edits one shared DateTimeSelectEntity in place. Every handler changes fields and then calls
 * rebuild(), which redraws all rows from the entity, so the entity is the only state the rows
 * show. The time, reminder and repeat pickers open as further dialogs, and their callbacks reach
 * back through a QPointer because this body may already be gone. The buttons and Esc end through
 * closeThen, which closes the route, runs the callback and then finishes the shared
 * DialogCompletion; the route's closed and destroyed signals finish it on every other ending.
 */
#include "date_time_repeat_mode_select.h"

#include "db/todo_with_category.h"
#include "dialog_cell_widget.h"
#include "dialog_completion.h"
#include "dialog_route.h"
#include "dialog_util.h"
#include "provider/schedule_setting_provider.h"
#include "provider/theme_wrapper.h"
#include "responsive.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/calendar_picker.h"
#include "ui/common/elided_label.h"
#include "ui/common/segmented_toggle.h"
#include "ui/common/svg_icon.h"
#include "ui/common/switch_button.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/festival_util.h"
#include "utils/my_time_util.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Returns a copy with alpha `a`, used for dimmed text (0.5 or 0.3) and for the 10% tint of active
// rows.
QColor faded(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// Plain text keeps user-visible strings from being read as rich text. Letting mouse events through
// makes a click on the label land on the row button beneath it.
QLabel *label(const QString &s, double size, QWidget *parent)
{
    auto *l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppStyle::font(size));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Sets WindowText in the label's own palette, which the rows' Window background role leaves alone.
void setColor(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// A summary at the right of its row: cut with an ellipsis when the row is too narrow.
QLabel *elidedLabel(double size, QWidget *parent)
{
    auto *l = new ElidedLabel(parent);
    l->setFont(AppStyle::font(size));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QLabel *icon(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // The icon is drawn 20 px wide at the parent's device pixel ratio, so `parent` must not be
    // null.
    l->setPixmap(SvgIcon::material(name, AppStyle::theme().iconColor, 20, parent->devicePixelRatioF()));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Reminders are stored as a JSON array of numbers. Text that is not an array reads as empty,
// non-number elements are skipped, and each number is cut to an integer, so "[0,300,true]" gives
// [0, 300].
QList<qint64> decodeNotices(const QString &json)
{
    QList<qint64> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isArray())
        return out;
    for (const QJsonValue &v : doc.array())
        if (v.isDouble())
            out << qint64(v.toDouble());
    return out;
}

QString encodeNotices(const QList<qint64> &values)
{
    QJsonArray a;
    for (qint64 v : values)
        a.append(v);
    // Compact output writes [0, 300] as "[0,300]", which decodeNotices reads back unchanged.
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

QString timeText(int hour, int minute)
{
    // An hour of -1 is the entity's "no time" mark; the minute is not read then.
    return hour == -1 ? QStringLiteral("无时间") : MyTimeUtil::timeHHMM(hour, minute);
}

QPushButton *flatButton(const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(14, true));
    // The colour is written as #AARRGGBB so that its alpha survives in the style sheet.
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:8px 12px;color:%1;}")
                         .arg(color.name(QColor::HexArgb)));
    return b;
}

} // namespace

// ---- SubDecoration

SubDecoration::SubDecoration(QWidget *parent) : QAbstractButton(parent)
{
    setBackgroundRole(QPalette::Window); // the labels inside keep their WindowText colours
    setCursor(Qt::PointingHandCursor);
}

void SubDecoration::setActive(bool active)
{
    // Repaints only when the state really changes.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

QSize SubDecoration::sizeHint() const
{
    // At least 48 px tall; a row without a layout asks for 200×48.
    return layout() ? layout()->sizeHint().expandedTo(QSize(0, 48)) : QSize(200, 48);
}

void SubDecoration::paintEvent(QPaintEvent *)
{
    // Inactive rows paint nothing, so the dialog's background shows through. Active rows get an 8
    // px rounded rectangle of the primary colour at 10%, and the child labels paint over it.
    if (!m_active)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, faded(AppStyle::theme().primary, 0.1));
}

// ---- the dialog's body

DateTimeRepeatModeSelectWidget::DateTimeRepeatModeSelectWidget(
    std::shared_ptr<DateTimeSelectEntity> entity, std::function<void(std::shared_ptr<DateTimeSelectEntity>)> onConfirm,
    std::function<void()> onCancel, std::function<void()> onClear, QWidget *parent)
    : QWidget(parent), m_entity(std::move(entity)), m_onConfirm(std::move(onConfirm)),
      m_onCancel(std::move(onCancel)), m_onClear(std::move(onClear))
{
    setObjectName(QStringLiteral("DateTimeRepeatModeSelectWidget"));
    setMinimumWidth(360);
    // Must come before any date is read here, so the calendar and the labels never see year 0.
    fillMissingDates();
    const DateTimeSelectEntity &e = *m_entity;
    const QColor body = AppStyle::theme().bodyTextColor;

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 8);
    v->setSpacing(8);
    m_toggle = new SegmentedToggle({QStringLiteral("日期"), QStringLiteral("时间段")}, this);
    m_toggle->setObjectName(QStringLiteral("PeriodToggle"));
    // Index 0 is a single date and index 1 a period; switchPeriod stores the choice in the entity.
    connect(m_toggle, &SegmentedToggle::chosen, this, [this](int i) { switchPeriod(i); });
    v->addWidget(m_toggle, 0, Qt::AlignHCenter);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport stays transparent so the dialog's own background shows behind the rows.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    m_scroll->setWidget(inner);
    inner->setAutoFillBackground(false); // setWidget turned it on
    auto *iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(6);
    if (QWidget *host = OverlayHost::get(nullptr))
        m_scroll->setMaximumHeight(std::max(200, host->height() - 260));
    v->addWidget(m_scroll, 1);

    // The calendar: opens on the start's month with the start (or the period) marked.
    m_calendar = new CalendarPicker(inner);
    m_calendar->setObjectName(QStringLiteral("DialogCalendar"));
    m_calendar->setMinimumHeight(330);
    m_calendar->setAllowNavigation(true);
    m_calendar->setHeaderAlignment(Responsive::isMobile() ? Qt::AlignHCenter : Qt::AlignLeft);
    // A non-zero setting starts the week on Monday (1), otherwise on Sunday (7).
    m_calendar->setFirstDayOfWeek(ThemeWrapper::of<ScheduleSettingProvider>().spSettingScheduleStartFrom != 0 ? 1 : 7);
    m_calendar->setSelectionMode(e.isPeriod ? CalendarPicker::SelectionMode::Range
                                            : CalendarPicker::SelectionMode::Single);
    m_calendar->setDisplayDate(MyTimeUtil::toDate(e.dateYear, e.dateMonth, e.dateDay));
    // The factory reads m_entity each time a cell is made, so the start mark follows edits made
    // after construction.
    m_calendar->setCellFactory([this](const QDate &date, const QRect &rect, CalendarPicker::View view) {
        const DateTimeSelectEntity &x = *m_entity;
        return new DialogCellWidget(date, rect, MyTimeUtil::toDate(x.dateYear, x.dateMonth, x.dateDay), view);
    });
    connect(m_calendar, &CalendarPicker::selectionChanged, this,
            [this](const QDate &s, const QDate &end) { onCalendar(s, end); });
    iv->addWidget(m_calendar);

    // Each row is a SubDecoration button with a horizontal layout, added to the inner column in
    // the order the rows are built here.
    auto row = [&](const QString &name) {
        auto *r = new SubDecoration(inner);
        r->setObjectName(name);
        auto *h = new QHBoxLayout(r);
        h->setContentsMargins(12, 6, 12, 6);
        iv->addWidget(r);
        return std::pair{r, h};
    };
    auto chevron = [](QWidget *parent) { return icon(QStringLiteral("chevron_right"), parent); };

    {
        auto [r, h] = row(QStringLiteral("AllDayRow"));
        m_allDayRow = r;
        h->addWidget(label(QStringLiteral("全天"), 14, r));
        h->addStretch(1);
        m_allDaySwitch = new SwitchButton(r);
        m_allDaySwitch->setObjectName(QStringLiteral("AllDaySwitch"));
        m_allDaySwitch->setCheckable(true);
        // A click on the switch is the row's: the row is the control the keyboard reaches.
        m_allDaySwitch->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(m_allDaySwitch);
        // Both connections flip the current value instead of reading the switch, so the switch and
        // the entity cannot drift apart; rebuild then sets the switch from the entity.
        connect(r, &QAbstractButton::clicked, this, [this] { setAllDay(!m_entity->isAllDay); });
        // Since the switch ignores the mouse, this fires only for clicks that do not come from the
        // mouse, such as click() or the keyboard.
        connect(m_allDaySwitch, &QAbstractButton::clicked, this, [this] { setAllDay(!m_entity->isAllDay); });
    }
    {
        auto [r, h] = row(QStringLiteral("TimeRow"));
        m_timeRow = r;
        h->addWidget(icon(QStringLiteral("timer_outlined"), r));
        h->addWidget(label(QStringLiteral("时间"), 14, r));
        h->addStretch(1);
        m_timeValue = label(QString(), 14, r);
        m_timeValue->setObjectName(QStringLiteral("TimeValue"));
        h->addWidget(m_timeValue);
        h->addWidget(chevron(r));
        connect(r, &QAbstractButton::clicked, this, [this] { pickSingleTime(); });
    }
    {
        auto [r, h] = row(QStringLiteral("PeriodTimeRow"));
        m_periodRow = r;
        // The row as a whole has no click action, only its two halves, so it shows the plain arrow
        // cursor.
        r->setCursor(Qt::ArrowCursor);
        // Each half is a button with a small date dimmed to 30% over a larger time, aligned to the
        // left for the start and to the right for the end. The two labels come back through the
        // reference parameters.
        auto half = [&](const QString &name, bool right, QLabel *&date, QLabel *&time) {
            auto *b = new SubDecoration(r);
            b->setObjectName(name);
            auto *hv = new QVBoxLayout(b);
            hv->setContentsMargins(0, 0, 0, 0);
            hv->setSpacing(0);
            date = label(QString(), 11, b);
            setColor(date, faded(AppStyle::theme().bodyTextColor, 0.3));
            time = label(QString(), 16, b);
            const Qt::Alignment a = right ? Qt::AlignRight : Qt::AlignLeft;
            date->setAlignment(a);
            time->setAlignment(a);
            hv->addWidget(date);
            hv->addWidget(time);
            return b;
        };
        m_startHalf = half(QStringLiteral("PeriodStart"), false, m_startDate, m_startTime);
        m_endHalf = half(QStringLiteral("PeriodEnd"), true, m_endDate, m_endTime);
        m_startTime->setObjectName(QStringLiteral("StartTime"));
        m_endTime->setObjectName(QStringLiteral("EndTime"));
        h->addWidget(m_startHalf, 1);
        h->addWidget(chevron(r));
        h->addWidget(m_endHalf, 1);
        connect(m_startHalf, &QAbstractButton::clicked, this, [this] { pickPeriodTime(false); });
        connect(m_endHalf, &QAbstractButton::clicked, this, [this] { pickPeriodTime(true); });
    }
    {
        auto [r, h] = row(QStringLiteral("NoticeRow"));
        m_noticeRow = r;
        h->addWidget(icon(QStringLiteral("alarm"), r));
        h->addWidget(label(QStringLiteral("提醒"), 14, r));
        h->addSpacing(16);
        m_noticeValue = elidedLabel(14, r);
        m_noticeValue->setObjectName(QStringLiteral("NoticeValue"));
        m_noticeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The Ignored horizontal policy lets the summary shrink below its text width, so the
        // ElidedLabel cuts it rather than widening the dialog.
        m_noticeValue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(m_noticeValue, 1);
        h->addWidget(chevron(r));
        connect(r, &QAbstractButton::clicked, this, [this] { pickNotice(); });
    }
    {
        auto [r, h] = row(QStringLiteral("RepeatRow"));
        m_repeatRow = r;
        h->addWidget(icon(QStringLiteral("repeat"), r));
        h->addWidget(label(QStringLiteral("重复"), 14, r));
        h->addSpacing(16);
        m_repeatValue = elidedLabel(14, r);
        m_repeatValue->setObjectName(QStringLiteral("RepeatValue"));
        m_repeatValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_repeatValue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(m_repeatValue, 1);
        h->addWidget(chevron(r));
        connect(r, &QAbstractButton::clicked, this, [this] { pickRepeat(); });
    }
    // Keeps the rows at the top when the area is taller than they need.
    iv->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto *clear = flatButton(QStringLiteral("清除"), AppStyle::theme().primary, QStringLiteral("ClearButton"), this);
    auto *cancel = flatButton(QStringLiteral("取消"), QColor(Qt::gray), QStringLiteral("CancelButton"), this);
    auto *ok = flatButton(QStringLiteral("确定"), AppStyle::theme().primary, QStringLiteral("ConfirmButton"), this);
    DialogRoute::setDefaultButton(ok);
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    v->addLayout(buttons);
    // Clear and cancel only close and run their callback; cancel's callback is empty when the
    // dialog comes from dateTimeRepeatModeSelect.
    connect(clear, &QPushButton::clicked, this, [this] { closeThen(m_onClear); });
    connect(cancel, &QPushButton::clicked, this, [this] { closeThen(m_onCancel); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The entity and the callback are copied before closeThen, because closing may destroy
        // this widget and the lambda must not touch `this`.
        auto entity = m_entity;
        auto confirm = m_onConfirm;
        closeThen([entity, confirm] {
            if (confirm)
                confirm(entity);
        });
    });
    Q_UNUSED(body);
    // m_built turns true only after the first full rebuild.
    rebuild();
    m_built = true;
}

void DateTimeRepeatModeSelectWidget::closeThen(const std::function<void()> &then)
{
    const std::function<void()> callback = then; // outlives this widget
    // Taken first because closing the route may destroy this widget along with its members.
    const auto done = m_done;
    if (auto *route = DialogRoute::of(this)) {
        // A second press, or Esc after closing, finds the route closed and does nothing, so the
        // callback runs at most once.
        if (route->isClosed())
            return;
        // The flag tells the closed handler in dateTimeRepeatModeSelect not to finish the future
        // itself. The future then completes only after the callback has run.
        route->setProperty("closingByButton", true);
        route->close();
    }
    if (callback)
        callback();
    // `done` is empty when setCompletion was never called, and then no future is finished here.
    if (done)
        done->finish();
}

bool DateTimeRepeatModeSelectWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the route by dateTimeRepeatModeSelect: an unmodified Esc that reaches the route
    // counts as cancel and is consumed. Esc with modifiers passes on.
    if (event->type() == QEvent::KeyPress && watched == DialogRoute::of(this)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            closeThen(m_onCancel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateTimeRepeatModeSelectWidget::keyPressEvent(QKeyEvent *event)
{
    // The same rule for an Esc that reaches this widget itself, which takes focus with
    // StrongFocus.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        closeThen(m_onCancel);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DateTimeRepeatModeSelectWidget::fillMissingDates()
{
    DateTimeSelectEntity &e = *m_entity;
    const QDate today = Clock::today();
    // A year below 1 means the date is unset. The start then becomes today, and an unset end
    // becomes two days after today, crossing into the next month as QDate::addDays does.
    if (e.dateYear < 1) {
        e.dateYear = today.year();
        e.dateMonth = today.month();
        e.dateDay = today.day();
    }
    if (e.dateYear2 < 1) {
        const QDate later = today.addDays(2);
        e.dateYear2 = later.year();
        e.dateMonth2 = later.month();
        e.dateDay2 = later.day();
    }
}

void DateTimeRepeatModeSelectWidget::rebuild()
{
    // Runs again so the invariant holds on every redraw, not only at construction.
    fillMissingDates();
    const DateTimeSelectEntity &e = *m_entity;
    const QColor body = AppStyle::theme().bodyTextColor;
    m_toggle->setCurrentIndex(e.isPeriod ? 1 : 0);

    const QDate start = MyTimeUtil::toDate(e.dateYear, e.dateMonth, e.dateDay);
    const QDate end = MyTimeUtil::toDate(e.dateYear2, e.dateMonth2, e.dateDay2);
    if (e.isPeriod) {
        // A range of which only the first day has been picked stays half made.
        const bool halfMade = m_calendar->selectionMode() == CalendarPicker::SelectionMode::Range
                              && m_calendar->rangeStart() == start && !m_calendar->rangeEnd().isValid()
                              && end == start;
        // In a half-made range, onCalendar has already set end to start. Applying that range again
        // would replace the picker's pending first click, so it is left as it is.
        m_calendar->setSelectionMode(CalendarPicker::SelectionMode::Range);
        if (!halfMade)
            m_calendar->setSelectedRange(start, end);
    } else {
        m_calendar->setSelectionMode(CalendarPicker::SelectionMode::Single);
        m_calendar->setSelectedDate(start);
    }
    // Makes the cell factory run again, so cells re-read the entity's start.
    m_calendar->refresh();

    m_allDayRow->setActive(e.isAllDay);
    m_allDaySwitch->setChecked(e.isAllDay);

    // The single time row shows only for a single date that is not all day, and the period row
    // only in period mode.
    m_timeRow->setVisible(!e.isPeriod && !e.isAllDay);
    // The row is highlighted when a time is set; otherwise it shows a dimmed "无时间".
    m_timeRow->setActive(e.timeHour != -1);
    m_timeValue->setText(timeText(e.timeHour, e.timeMinute));
    setColor(m_timeValue, e.timeHour == -1 ? faded(body, 0.5) : body);

    m_periodRow->setVisible(e.isPeriod);
    const bool bothTimes = e.timeHour != -1 && e.timeHour2 != -1;
    // The period row is highlighted when both ends have a time, or when the whole day is taken.
    m_periodRow->setActive(bothTimes || e.isAllDay);
    m_startDate->setText(MyTimeUtil::getTimeStr(e.dateYear, e.dateMonth, e.dateDay));
    m_endDate->setText(MyTimeUtil::getTimeStr(e.dateYear2, e.dateMonth2, e.dateDay2));
    m_startTime->setText(timeText(e.timeHour, e.timeMinute));
    m_endTime->setText(timeText(e.timeHour2, e.timeMinute2));
    setColor(m_startTime, e.timeHour == -1 ? faded(body, 0.5) : body);
    setColor(m_endTime, e.timeHour2 == -1 ? faded(body, 0.5) : body);
    // All day hides both times but keeps both dates.
    m_startTime->setVisible(!e.isAllDay);
    m_endTime->setVisible(!e.isAllDay);

    const QString notice = noticeSummary(e);
    m_noticeValue->setText(notice);
    m_noticeValue->setToolTip(notice);
    // The dimming follows whether the stored text is empty, and the highlight whether the text
    // decodes to at least one number.
    setColor(m_noticeValue, e.todoNoticeList.isEmpty() ? faded(body, 0.5) : body);
    m_noticeRow->setActive(!decodeNotices(e.todoNoticeList).isEmpty());

    const QString repeat = repeatSummary(e);
    m_repeatValue->setText(repeat);
    m_repeatValue->setToolTip(repeat);
    // repeatMode 0 means no repeat, shown dimmed as "不重复".
    setColor(m_repeatValue, e.repeatMode == 0 ? faded(body, 0.5) : body);
    m_repeatRow->setActive(e.repeatMode > 0);

    // The scrolling area is as high as what it holds, up to the window less 260.
    if (QWidget *inner = m_scroll->widget()) {
        inner->adjustSize();
        // The minimum height is the content's height up to the cap: 300 px of content sits
        // unscrolled under a 440 cap, while 600 px is held to 440 and scrolls.
        m_scroll->setMinimumHeight(std::min(inner->sizeHint().height(), m_scroll->maximumHeight()));
    }
}

void DateTimeRepeatModeSelectWidget::switchPeriod(int index)
{
    DateTimeSelectEntity &e = *m_entity;
    e.isPeriod = index == 1;
    // Reminders are cleared on every switch, in either direction.
    e.todoNoticeList.clear();
    if (e.isPeriod) {
        // Entering period mode makes sure there is a start time (now, when there is none) and an
        // end one hour later, capped at 23:59. 14:30 gives 15:30, and 23:10 gives 23:59. Leaving
        // period mode keeps the time fields as they are.
        if (e.timeHour == -1) {
            const QTime now = Clock::now().time();
            e.timeHour = now.hour();
            e.timeMinute = now.minute();
        }
        if (e.timeHour < 23) {
            e.timeHour2 = e.timeHour + 1;
            e.timeMinute2 = e.timeMinute;
        } else {
            e.timeHour2 = 23;
            e.timeMinute2 = 59;
        }
    }
    rebuild();
}

void DateTimeRepeatModeSelectWidget::setAllDay(bool on)
{
    m_entity->isAllDay = on;
    // noticeType depends on isAllDay, so values saved under one reminder kind would be read under
    // the other; they are dropped instead.
    m_entity->todoNoticeList.clear();
    rebuild();
}

void DateTimeRepeatModeSelectWidget::onCalendar(const QDate &start, const QDate &end)
{
    DateTimeSelectEntity &e = *m_entity;
    // An invalid start is ignored. The end is written only in period mode, and a range whose end
    // is not picked yet stores end = start.
    if (!start.isValid())
        return;
    e.dateYear = start.year();
    e.dateMonth = start.month();
    e.dateDay = start.day();
    if (e.isPeriod) {
        const QDate last = end.isValid() ? end : start;
        e.dateYear2 = last.year();
        e.dateMonth2 = last.month();
        e.dateDay2 = last.day();
    }
    rebuild();
}

void DateTimeRepeatModeSelectWidget::pickSingleTime()
{
    const DateTimeSelectEntity &e = *m_entity;
    const QTime now = Clock::now().time();
    QPointer<DateTimeRepeatModeSelectWidget> self(this);
    // The picker opens on the entity's time, or on the present time when none is set.
    DialogUtil::timeSelect(
        this, e.timeHour == -1 ? now.hour() : e.timeHour, e.timeMinute == -1 ? now.minute() : e.timeMinute,
        [self](int hour, int minute) {
            if (!self)
                return;
            DateTimeSelectEntity &x = *self->m_entity;
            // Going from no time to a time changes the reminder kind from calendar to time, so the
            // old values are dropped.
            if (x.timeHour == -1)
                x.todoNoticeList.clear();
            x.timeHour = hour;
            x.timeMinute = minute;
            self->rebuild();
        },
        [self] {
            if (!self)
                return;
            DateTimeSelectEntity &x = *self->m_entity;
            // The second callback removes the time. A time that existed takes its reminders with
            // it, and the repeat is reset to none.
            if (x.timeHour != -1)
                x.todoNoticeList.clear();
            x.timeHour = -1;
            x.timeMinute = -1;
            x.repeatMode = 0;
            self->rebuild();
        });
}

void DateTimeRepeatModeSelectWidget::pickPeriodTime(bool end)
{
    const DateTimeSelectEntity &e = *m_entity;
    // The period's times are hidden in all-day mode, so nothing opens.
    if (e.isAllDay)
        return;
    const QTime now = Clock::now().time();
    const int h = end ? e.timeHour2 : e.timeHour;
    const int m = end ? e.timeMinute2 : e.timeMinute;
    QPointer<DateTimeRepeatModeSelectWidget> self(this);
    DialogUtil::timeSelect(
        this, h == -1 ? now.hour() : h, m == -1 ? now.minute() : m,
        [self, end](int hour, int minute) {
            if (!self)
                return;
            DateTimeSelectEntity &x = *self->m_entity;
            if (end) {
                x.timeHour2 = hour;
                x.timeMinute2 = minute;
            } else {
                // Only the start decides the reminder kind, so only a start that gains a time
                // clears reminders; an edit of the end never does.
                if (x.timeHour == -1)
                    x.todoNoticeList.clear();
                x.timeHour = hour;
                x.timeMinute = minute;
            }
            self->rebuild();
        },
        [self] {
            if (!self)
                return;
            // In a period, the second callback turns on all day instead of erasing one end's time.
            self->m_entity->isAllDay = true;
            self->rebuild();
        });
}

TodoNoticeType DateTimeRepeatModeSelectWidget::noticeType(const DateTimeSelectEntity &e)
{
    // The time kind applies only when a start time is set and the task is not all day.
    return e.timeHour != -1 && !e.isAllDay ? TodoNoticeType::time : TodoNoticeType::calendar;
}

QString DateTimeRepeatModeSelectWidget::noticeSummary(const DateTimeSelectEntity &e)
{
    if (e.todoNoticeList.isEmpty())
        return QStringLiteral("不提醒");
    QStringList labels;
    // One kind, chosen from the entity, titles every value; the titles are joined by ",".
    const TodoNoticeType kind = noticeType(e);
    for (qint64 v : decodeNotices(e.todoNoticeList))
        labels << TodoNotice::getTitle(kind, v);
    return labels.join(QLatin1Char(','));
}

QString DateTimeRepeatModeSelectWidget::repeatSummary(const DateTimeSelectEntity &e)
{
    if (e.repeatMode == 0)
        return QStringLiteral("不重复");
    // Indexed by repeatMode from 1 to 5, and value() gives an empty name for any other mode.
    // Example: mode 2, endMode 1 with endCount 5 and festivalMode 2 give "每周,共5次,跳过法定节假日".
    static const QStringList modes = {QString(), QStringLiteral("每天"), QStringLiteral("每周"),
                                      QStringLiteral("每月"), QStringLiteral("每年"), QStringLiteral("艾宾浩斯")};
    QString out = modes.value(e.repeatMode) + QLatin1Char(',');
    switch (e.endMode) {
    case 1:
        out += QStringLiteral("共%1次").arg(e.endCount);
        break;
    case 2:
        out += QStringLiteral("截止到%1年%2月%3日").arg(e.endDateYear).arg(e.endDateMonth).arg(e.endDateDay);
        break;
    default:
        out += QStringLiteral("无限循环");
        break;
    }
    if (e.festivalMode == 1)
        out += QStringLiteral(",包含法定节假日");
    else if (e.festivalMode == 2)
        out += QStringLiteral(",跳过法定节假日");
    if (e.workMode == 1)
        out += QStringLiteral(",包含法定工作日");
    else if (e.workMode == 2)
        out += QStringLiteral(",跳过法定工作日");
    return out;
}

void DateTimeRepeatModeSelectWidget::pickNotice()
{
    // When the reminder-setup prompt is shown instead, the reminder picker is not opened.
    if (CheckUtil::checkShouldShowNotifySetting(this))
        return;
    const DateTimeSelectEntity &e = *m_entity;
    // Reminders are measured from the start date at its time, or at midnight when there is no time
    // or the task is all day.
    const bool midnight = e.timeHour == -1 || e.timeMinute == -1 || e.isAllDay;
    const QDateTime at = MyTimeUtil::wallTime(MyTimeUtil::toDate(e.dateYear, e.dateMonth, e.dateDay),
                                              midnight ? QTime(0, 0) : QTime(e.timeHour, e.timeMinute));
    QPointer<DateTimeRepeatModeSelectWidget> self(this);
    DialogUtil::showNoticeSelectDialog(this, at, noticeType(e), decodeNotices(e.todoNoticeList),
                                       [self](const QList<qint64> &values) {
                                           if (!self)
                                               return;
                                           // The picked values replace the old ones, stored as
                                           // compact JSON.
                                           self->m_entity->todoNoticeList = encodeNotices(values);
                                           self->rebuild();
                                       });
}

RepeatSetting DateTimeRepeatModeSelectWidget::repeatSettingOf(const DateTimeSelectEntity &e)
{
    // Braced initialisation fills RepeatSetting by position, so this order must match the order of
    // its members.
    return RepeatSetting{e.repeatMode,    e.lunarMode,    e.selectedWeeks,
                         e.selectedMonths, e.selectedYearsMonth, e.selectedYearsDay,
                         e.selectedYearsMonthLunar, e.selectedYearsDayLunar, e.endMode,
                         e.endCount,      e.endDateYear,  e.endDateMonth,
                         e.endDateDay,    e.festivalMode, e.workMode,
                         e.repeatPeriod,  e.isJumpWeekends};
}

void DateTimeRepeatModeSelectWidget::applyRepeatSetting(DateTimeSelectEntity &e, const RepeatSetting &s)
{
    e.repeatMode = s.repeatMode;
    e.lunarMode = s.lunarMode;
    e.selectedWeeks = s.selectedWeeks;
    e.selectedMonths = s.selectedMonths;
    e.selectedYearsMonth = s.selectedYearsMonth;
    e.selectedYearsDay = s.selectedYearsDay;
    e.selectedYearsMonthLunar = s.selectedYearsMonthLunar;
    e.selectedYearsDayLunar = s.selectedYearsDayLunar;
    e.endMode = s.endMode;
    e.endCount = s.endCount;
    e.endDateYear = s.endDateYear;
    e.endDateMonth = s.endDateMonth;
    e.endDateDay = s.endDateDay;
    e.festivalMode = s.festivalMode;
    e.workMode = s.workMode;
    e.repeatPeriod = s.repeatPeriod;
    e.isJumpWeekends = s.isJumpWeekends;
    // Only repeat modes 2 to 4 with a set start date move the dates; the other modes only copy the
    // fields.
    if (e.repeatMode < 2 || e.repeatMode > 4 || e.dateYear < 1)
        return;
    // The search starts the day after the task's date: give it the day before the start.
    const QDate start = MyTimeUtil::toDate(e.dateYear, e.dateMonth, e.dateDay);
    const QDate before = start.addDays(-1);
    FestivalUtil::RepeatRule rule;
    rule.dateYear = before.year();
    rule.dateMonth = before.month();
    rule.dateDay = before.day();
    rule.repeatMode = e.repeatMode;
    rule.repeatPeriod = e.repeatPeriod;
    rule.selectedWeeks = e.selectedWeeks;
    rule.selectedMonths = e.selectedMonths;
    rule.lunarMode = e.lunarMode;
    rule.selectedYearsMonth = e.selectedYearsMonth;
    rule.selectedYearsDay = e.selectedYearsDay;
    rule.selectedYearsMonthLunar = e.selectedYearsMonthLunar;
    rule.selectedYearsDayLunar = e.selectedYearsDayLunar;
    rule.endMode = e.endMode;
    rule.endCount = e.endCount;
    rule.number = 0;
    rule.endDateYear = e.endDateYear;
    rule.endDateMonth = e.endDateMonth;
    rule.endDateDay = e.endDateDay;
    rule.festivalMode = e.festivalMode;
    rule.workMode = e.workMode;
    rule.isJumpWeekends = e.isJumpWeekends;
    const std::optional<QDate> next = FestivalUtil::getNextRepeatDateSub(rule, before, true);
    // With no valid next date the dates stay as they are.
    if (!next || !next->isValid())
        return;
    // The end moves by the same number of days, so the range keeps its length. If the rule's first
    // date is 5 days after the start, both start and end move 5 days.
    const qint64 days = start.daysTo(*next);
    e.dateYear = next->year();
    e.dateMonth = next->month();
    e.dateDay = next->day();
    if (e.dateYear2 >= 1) {
        const QDate end = MyTimeUtil::toDate(e.dateYear2, e.dateMonth2, e.dateDay2).addDays(days);
        e.dateYear2 = end.year();
        e.dateMonth2 = end.month();
        e.dateDay2 = end.day();
    }
}

void DateTimeRepeatModeSelectWidget::pickRepeat()
{
    // The repeat picker edits a copy, and the entity changes only when its callback returns a
    // setting that is not null.
    auto setting = std::make_shared<RepeatSetting>(repeatSettingOf(*m_entity));
    QPointer<DateTimeRepeatModeSelectWidget> self(this);
    DialogUtil::showRepeatSetting(this, setting, [self](std::shared_ptr<RepeatSetting> s) {
        if (!self || !s)
            return;
        applyRepeatSetting(*self->m_entity, *s);
        self->rebuild();
    });
}

// ---- DialogUtil

QFuture<void> DialogUtil::dateTimeRepeatModeSelect(const QWidget *context, std::shared_ptr<DateTimeSelectEntity> entity,
                                                   std::function<void(std::shared_ptr<DateTimeSelectEntity>)> onConfirm,
                                                   Callback onClear)
{
    // Without an entity nothing opens, and the future returned is already finished.
    if (!entity)
        return DialogCompletion::finished();
    auto *body = new DateTimeRepeatModeSelectWidget(std::move(entity), std::move(onConfirm), nullptr,
                                                    std::move(onClear));
    DialogRoute::Options o;
    o.barrierDismissible = false; // only the buttons (and Esc, as "取消") close it
    o.maxWidth = 420;
    o.insetX = 40;
    o.insetY = 24;
    // The body is watched through a QPointer across open. If open fails or the body is gone, the
    // future is finished at once.
    QPointer<QWidget> guard = body;
    DialogRoute *route = DialogRoute::open(context, body, o);
    if (!route || !guard)
        return DialogCompletion::finished();
    // Esc reaches the route when nothing inside takes it: it stands for "取消".
    route->installEventFilter(body);
    // Lets the body take the keyboard focus, so Esc reaches its keyPressEvent.
    body->setFocusPolicy(Qt::StrongFocus);
    auto done = std::make_shared<DialogCompletion>();
    // The widget holds the same completion, so closeThen can finish it after the callback.
    body->setCompletion(done);
    // A button closes, calls back, then completes the future; any other end completes it.
    QObject::connect(route, &DialogRoute::closed, [done, route] {
        // A close without the button flag came from another route, and nothing else will finish
        // the future.
        if (!route->property("closingByButton").toBool())
            done->finish();
    });
    // The route's destruction finishes the future in every case.
    QObject::connect(route, &QObject::destroyed, [done] { done->finish(); });
    return done->promise.future();
}
