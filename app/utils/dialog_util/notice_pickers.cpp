/*
 * Builds the two custom reminder pickers that sit in a dialog route. Each subclass constructor
 * lays out its wheels, adds the status line and buttons from buildStatusAndButtons, and ends with
 * calculateDate. Every later wheel change stores the new index and calls calculateDate again.
 * calculateDate turns the indices into the firing instant and a millisecond offset, and apply
 * derives the expired flag, the status text and the pending notice from them. Confirming hands
 * that notice to the done callback after closing the route; cancelling closes without calling it.
 */
#include "notice_pickers.h"

#include "dialog_route.h"
#include "ui/app/app_style.h"
#include "ui/common/wheel_picker.h"
#include "utils/clock.h"
#include "utils/my_time_util.h"
#include "utils/toast_util.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The row height and the total height of each wheel in pixels, passed to every WheelPicker.
constexpr int kRow = 36;
constexpr int kWheelHeight = 200;

QString two(int n)
{
    // Zero-pads to two digits: 5 gives "05" and 12 stays "12".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QColor faded(QColor c, double alpha)
{
    // Scales the colour's own alpha rather than replacing it. Opaque text at 0.3 ends at alpha
    // 0.3, but a colour already at 0.5 ends at 0.15.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

QString css(const QColor &c)
{
    // Writes a style-sheet rgba() whose alpha is the 0–255 integer from QColor::alpha.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor accent()
{
    // Falls back to plain blue when the theme's secondary colour is invalid; bodyText falls back
    // to black the same way.
    return AppStyle::theme().secondary.isValid() ? AppStyle::theme().secondary : QColor(Qt::blue);
}

QColor bodyText()
{
    return AppStyle::theme().bodyTextColor.isValid() ? AppStyle::theme().bodyTextColor : QColor(Qt::black);
}

WheelPicker *wheel(const QStringList &labels, int initial, QWidget *parent, const QString &name)
{
    // The label lookup keeps its own copy of labels. QStringList::value returns an empty string
    // for an index outside the list.
    auto *w = new WheelPicker(int(labels.size()), [labels](int i) { return labels.value(i); }, initial, kRow,
                              kWheelHeight, parent);
    w->setObjectName(name);
    w->setTextFont(AppStyle::font(15));
    w->setOffCentreOpacity(0.4);
    return w;
}

QStringList numbered(int from, int to, const QString &suffix)
{
    // Both ends are inclusive: numbered(0, 23, suffix) yields 24 rows, and a from greater than to
    // yields an empty list.
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QString::number(n) + suffix;
    return out;
}

} // namespace

NoticePickerBase::NoticePickerBase(const QDateTime &dateTime, Done done, QWidget *parent)
    : QWidget(parent), m_dateTime(dateTime), m_done(std::move(done))
{
}

// The instant is compared with Clock::now on each call, so a setting only shows as expired at the
// next recalculation. An expired instant leaves m_notice as it was, and confirm refuses it anyway.
// Before buildStatusAndButtons has made the label, only the fields change.
void NoticePickerBase::apply(const QDateTime &instant, qint64 value)
{
    m_instant = instant;
    if (instant < Clock::now()) {
        m_expired = true;
        m_status = QStringLiteral("此提醒无效，因为它已过期。");
    } else {
        m_expired = false;
        m_status = QStringLiteral("将于 ") + instant.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral(" 提醒");
        m_notice = TodoNotice{value, true};
    }
    if (m_statusLabel) {
        m_statusLabel->setText(m_status);
        // An expired status shows in the accent colour; a valid one shows in body text at 30% of
        // its alpha.
        m_statusLabel->setStyleSheet(
            QStringLiteral("color:%1;").arg(css(m_expired ? accent() : faded(bodyText(), 0.3))));
    }
}

void NoticePickerBase::confirm()
{
    if (m_expired) {
        ToastUtil::showWarning(QStringLiteral("抱歉，这个提醒无效，因为它已经过期。"));
        return;
    }
    // The notice and the callback are copied to locals before the route closes. The call
    // afterwards then reads no member of a widget that the close may tear down.
    TodoNotice notice{m_notice.value, true};
    Done done = m_done;
    if (auto *route = DialogRoute::of(this))
        route->close();
    // With no callback, the dialog still closes but nothing is reported.
    if (done)
        done(notice);
}

QWidget *NoticePickerBase::buildStatusAndButtons()
{
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    m_statusLabel = new QLabel(box);
    m_statusLabel->setObjectName(QStringLiteral("NoticeStatus"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setFont(AppStyle::font(13));
    v->addWidget(m_statusLabel);
    auto *line = new QFrame(box);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(css(faded(bodyText(), 0.1))));
    v->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    auto *cancel = new QPushButton(QStringLiteral("取消"), box);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    auto *ok = new QPushButton(QStringLiteral("确定"), box);
    ok->setObjectName(QStringLiteral("ConfirmButton"));
    DialogRoute::setDefaultButton(ok);
    for (QPushButton *b : {cancel, ok}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(AppStyle::font(15));
        b->setMinimumHeight(44);
    }
    cancel->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;}").arg(css(faded(bodyText(), 0.6))));
    ok->setStyleSheet(QStringLiteral("QPushButton{border:none;color:%1;}").arg(css(accent())));
    auto *divider = new QFrame(box);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color:%1;").arg(css(faded(bodyText(), 0.1))));
    row->addWidget(cancel, 1);
    row->addWidget(divider);
    row->addWidget(ok, 1);
    v->addLayout(row);
    // Cancel only closes the route; the done callback is never called on this path.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *route = DialogRoute::of(this))
            route->close();
    });
    connect(ok, &QPushButton::clicked, this, &NoticePickerBase::confirm);
    return box;
}

// ---- NoticeTimePicker

QStringList NoticeTimePicker::getPickerDayListString()
{
    // 101 rows, from 0 to 100 days. The hour and minute lists below are numbered from 0 as well,
    // so on all three wheels the row index is the value.
    return numbered(0, 100, QStringLiteral("天"));
}

QStringList NoticeTimePicker::getPickerHoursListString()
{
    return numbered(0, 23, QStringLiteral("小时"));
}

QStringList NoticeTimePicker::getPickerMinutesListString()
{
    return numbered(0, 59, QStringLiteral("分钟"));
}

NoticeTimePicker::NoticeTimePicker(const QDateTime &dateTime, Done done, QWidget *parent)
    : NoticePickerBase(dateTime, std::move(done), parent)
{
    setObjectName(QStringLiteral("NoticeTimePicker"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 0);
    auto *title = new QLabel(QStringLiteral("提前"), this);
    title->setObjectName(QStringLiteral("NoticePickerTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(AppStyle::font(16, true));
    v->addWidget(title);
    auto *row = new QHBoxLayout;
    // The wheels start at the member defaults, so a new picker shows 0 days, 0 hours and 30
    // minutes.
    m_days = wheel(getPickerDayListString(), m_day, this, QStringLiteral("DayWheel"));
    m_hours = wheel(getPickerHoursListString(), m_hour, this, QStringLiteral("HourWheel"));
    m_minutes = wheel(getPickerMinutesListString(), m_minute, this, QStringLiteral("MinuteWheel"));
    row->addWidget(m_days, 4);
    row->addWidget(m_hours, 5);
    row->addWidget(m_minutes, 5);
    v->addLayout(row);
    // The status line is built before the connections and the first calculateDate, so apply
    // already finds its label.
    v->addWidget(buildStatusAndButtons());
    connect(m_days, &WheelPicker::currentIndexChanged, this, [this](int i) { m_day = i; calculateDate(); });
    connect(m_hours, &WheelPicker::currentIndexChanged, this, [this](int i) { m_hour = i; calculateDate(); });
    connect(m_minutes, &WheelPicker::currentIndexChanged, this, [this](int i) { m_minute = i; calculateDate(); });
    calculateDate();
}

void NoticeTimePicker::calculateDate()
{
    // The value handed back is the whole offset in milliseconds: 1 day, 2 hours and 30 minutes
    // give 86400000 + 7200000 + 1800000 = 95400000.
    const qint64 offset = qint64(m_day) * 86400000 + qint64(m_hour) * 3600000 + qint64(m_minute) * 60000;
    // Whole days are calendar days: the task's clock time that many days earlier, also across a
    // day of 23 or 25 hours. The hours and minutes are then taken off as elapsed time.
    QDateTime day = m_dateTime;
    // With zero days, or an invalid task time, the task's own instant is the base. Example: a task
    // at 09:00 with 1 day and 2 hours chosen gives 09:00 on the previous day, then 07:00.
    if (m_day != 0 && m_dateTime.isValid()) {
        const QDateTime local = m_dateTime.toLocalTime();
        day = MyTimeUtil::wallTime(local.date().addDays(-m_day), local.time());
    }
    apply(day.addMSecs(-(qint64(m_hour) * 3600000 + qint64(m_minute) * 60000)), offset);
}

// ---- NoticeDatePicker

QStringList NoticeDatePicker::getPickerDayListString()
{
    // Row 0 is the task's own day and rows 1 to 100 lie that many days earlier, so the index is
    // the day count. The week list works the same way, with 16 rows for 0 to 15 weeks.
    QStringList out{QStringLiteral("当天")};
    for (int n = 1; n <= 100; ++n)
        out << QStringLiteral("提前%1天").arg(n);
    return out;
}

QStringList NoticeDatePicker::getPickerWeekListString()
{
    QStringList out{QStringLiteral("当天")};
    for (int n = 1; n <= 15; ++n)
        out << QStringLiteral("提前%1周").arg(n);
    return out;
}

QStringList NoticeDatePicker::getPickerHoursListString()
{
    // Labels 01 to 12 sit at indices 0 to 11, so the shown hour is the index plus one.
    QStringList out;
    for (int n = 1; n <= 12; ++n)
        out << two(n);
    return out;
}

QStringList NoticeDatePicker::getPickerMinutesListString()
{
    QStringList out;
    // Eleven rows, 00 to 50 in steps of five; the minute is the index times five.
    for (int n = 0; n <= 10; ++n)
        out << two(n * 5);
    return out;
}

QStringList NoticeDatePicker::getPickerTimePeriodString()
{
    // Index 0 is the morning and index 1 the afternoon, as calculateDate reads m_periodIndex.
    return {QStringLiteral("上午"), QStringLiteral("下午")};
}

NoticeDatePicker::NoticeDatePicker(const QDateTime &dateTime, Done done, QWidget *parent)
    : NoticePickerBase(dateTime, std::move(done), parent)
{
    setObjectName(QStringLiteral("NoticeDatePicker"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 0);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(12);
    m_dayPill = new QPushButton(QStringLiteral("按天提前"), this);
    m_dayPill->setObjectName(QStringLiteral("DayUnitButton"));
    m_weekPill = new QPushButton(QStringLiteral("按周提前"), this);
    m_weekPill->setObjectName(QStringLiteral("WeekUnitButton"));
    for (QPushButton *b : {m_dayPill, m_weekPill}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(32);
        pills->addWidget(b, 1);
    }
    v->addLayout(pills);
    connect(m_dayPill, &QPushButton::clicked, this, [this] { setUnit(Unit::days); });
    connect(m_weekPill, &QPushButton::clicked, this, [this] { setUnit(Unit::weeks); });

    m_wheelRow = new QHBoxLayout;
    // The wheels open at the defaults: hour index 8 shows 09, with minute 00, the morning, and a
    // count of one day.
    m_hours = wheel(getPickerHoursListString(), m_hour, this, QStringLiteral("HourWheel"));
    m_minutes = wheel(getPickerMinutesListString(), m_minute, this, QStringLiteral("MinuteWheel"));
    m_period = wheel(getPickerTimePeriodString(), m_periodIndex, this, QStringLiteral("PeriodWheel"));
    auto *colon = new QLabel(QStringLiteral(":"), this);
    colon->setAlignment(Qt::AlignCenter);
    m_wheelRow->addWidget(m_hours, 4);
    m_wheelRow->addWidget(colon);
    m_wheelRow->addWidget(m_minutes, 4);
    m_wheelRow->addWidget(m_period, 5);
    v->addLayout(m_wheelRow);
    // Built after the hour, minute and period wheels, the count wheel is put at the front of the
    // row.
    rebuildCountWheel();
    v->addWidget(buildStatusAndButtons());
    connect(m_hours, &WheelPicker::currentIndexChanged, this, [this](int i) { m_hour = i; calculateDate(); });
    connect(m_minutes, &WheelPicker::currentIndexChanged, this, [this](int i) { m_minute = i; calculateDate(); });
    connect(m_period, &WheelPicker::currentIndexChanged, this, [this](int i) { m_periodIndex = i; calculateDate(); });
    restylePills();
    calculateDate();
}

void NoticeDatePicker::rebuildCountWheel()
{
    // Called once from the constructor and again on each unit change. The new wheel keeps the
    // count where it can: 3 days become 3 weeks, while 40 days become 15 weeks.
    const QStringList labels = m_unit == Unit::days ? getPickerDayListString() : getPickerWeekListString();
    // A count beyond the weeks' last row stops at it.
    m_count = std::min(m_count, int(labels.size()) - 1);
    auto *w = wheel(labels, m_count, this, QStringLiteral("CountWheel"));
    // On a unit change the new wheel takes the old one's slot and stretch. The old wheel is hidden
    // at once and deleted on a later event-loop pass, and its connection goes with it.
    if (m_countWheel) {
        delete m_wheelRow->replaceWidget(m_countWheel, w); // the old wheel's layout item
        m_wheelRow->setStretchFactor(w, 8);
        m_countWheel->deleteLater();
        m_countWheel->hide();
    } else {
        // On the first build, the wheel goes in front of the hour wheel with stretch 8.
        m_wheelRow->insertWidget(0, w, 8);
    }
    m_countWheel = w;
    // Only the current wheel is connected, so a replaced wheel can no longer change m_count.
    connect(w, &WheelPicker::currentIndexChanged, this, [this](int i) { m_count = i; calculateDate(); });
}

void NoticeDatePicker::setUnit(Unit unit)
{
    // For the same unit, the date is only recalculated, and the wheel and its position stay.
    if (unit != m_unit) {
        m_unit = unit;
        rebuildCountWheel();
        restylePills();
    }
    calculateDate();
}

void NoticeDatePicker::restylePills()
{
    // The chosen unit's pill is filled with the accent colour and white text; the other pill is
    // grey body text at 20% alpha.
    const QString on = QStringLiteral("QPushButton{border:none;border-radius:16px;color:white;background:%1;}")
                           .arg(css(accent()));
    const QString off = QStringLiteral("QPushButton{border:none;border-radius:16px;background:%1;}")
                            .arg(css(faded(bodyText(), 0.2)));
    m_dayPill->setStyleSheet(m_unit == Unit::days ? on : off);
    m_weekPill->setStyleSheet(m_unit == Unit::weeks ? on : off);
}

void NoticeDatePicker::calculateDate()
{
    // In weeks the count is multiplied by 7: 2 weeks give 14 days.
    const int days = m_unit == Unit::weeks ? m_count * 7 : m_count;
    // "12" is noon in the morning and the afternoon alike; 01 to 11 in the afternoon are 13 to 23.
    const int labelHour = m_hour + 1;
    // Example: index 2 in the afternoon shows 03 and gives hour 15; index 11 shows 12 and gives 12
    // in either period.
    const int hour = labelHour == 12 ? 12 : labelHour + (m_periodIndex == 1 ? 12 : 0);
    const int minute = m_minute * 5;
    const qint64 clock = qint64(hour) * 3600000 + qint64(minute) * 60000;
    // The civil day `days` before the task's, at that clock time (past a clock-change gap when
    // the clocks skip it).
    const QDateTime instant = MyTimeUtil::wallTime(m_dateTime.date().addDays(-days), QTime(hour, minute));
    // Example: 2 weeks at 03:30 in the afternoon give 14 × 86400000 + 15 × 3600000 + 30 × 60000 =
    // 1265400000.
    apply(instant, qint64(days) * 86400000 + clock);
}
