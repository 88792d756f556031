/*
 * Builds the repeat settings sheet, which edits a shared RepeatSetting in place. Each control
 * writes its new value straight into m_setting and calls rebuild. rebuild re-reads the whole
 * struct to set every radio group, pane visibility and chip text. The week and month circles
 * differ: they keep their own working list and only push JSON into the struct. The count, end
 * date, period and yearly date open further DialogUtil pickers whose callbacks check a QPointer
 * first. showRepeatSetting shows the sheet as a bottom dialog and hands the same shared setting to
 * onClosed once.
 */
#include "repeat_setting_sheet.h"

#include "custom_libs/lunar/lunar_util.h"
#include "dialog_route.h"
#include "dialog_util.h"
#include "ui/app/app_style.h"
#include "ui/app/overlay_host.h"
#include "ui/common/fitting_scroll_area.h"
#include "ui/common/flow_layout.h"
#include "ui/common/segmented_toggle.h"
#include "utils/clock.h"
#include "utils/festival_util.h"
#include "utils/my_time_util.h"
#include "utils/toast_util.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QColor faded(QColor c, double a)
{
    // Unlike the reminder pickers' helper, this sets the alpha outright: 0.5 gives
    // half-transparent text whatever alpha the colour had.
    c.setAlphaF(float(a));
    return c;
}

QLabel *text(const QString &s, double size, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(AppStyle::font(size, bold));
    return l;
}

QLabel *title(const QString &s, QWidget *parent)
{
    auto *l = text(s, 15, parent, true);
    l->setObjectName(QStringLiteral("SheetTitle"));
    return l;
}

// Gives a centred hint at half alpha. Passing wrap as false keeps it on one line, as the period
// example needs.
QLabel *hint(const QString &s, QWidget *parent, bool wrap = true)
{
    auto *l = text(s, 12, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(wrap);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, faded(AppStyle::theme().bodyTextColor, 0.5));
    l->setPalette(p);
    return l;
}

QPushButton *chip(QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppStyle::font(13));
    // The border and the text both use the #rrggbb name of the secondary colour, on a transparent
    // background with 12px rounding.
    const QString c = AppStyle::theme().secondary.name();
    b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:12px;padding:2px 10px;color:%1;"
                                    "background:transparent;}")
                         .arg(c));
    return b;
}

QString jsonOf(const QList<int> &list)
{
    // Writes compact JSON: the list 1, 3, 7 becomes "[1,3,7]" and an empty list "[]".
    QJsonArray a;
    for (int n : list)
        a.append(n);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The round radio mark.
class RadioMark : public QAbstractButton {
public:
    explicit RadioMark(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Draws a 16px ring inside the 24px square, in the secondary colour when checked and grey
        // otherwise, with an 8px dot filled in when checked.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = isChecked() ? AppStyle::theme().secondary : QColor(Qt::gray);
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(4, 4, 16, 16));
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(8, 8, 8, 8));
        }
    }
};

// One numbered circle.
class Circle : public QAbstractButton {
public:
    // The square is the diameter plus 8, which leaves the 4px inset that paintEvent takes on each
    // side.
    Circle(const QString &label, int diameter, QWidget *parent) : QAbstractButton(parent)
    {
        setText(label);
        setCheckable(true);
        setFixedSize(diameter + 8, diameter + 8);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void nextCheckState() override {} // the owner decides
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A checked circle is filled in the secondary colour with white text; an unchecked one
        // gets a grey 1px outline and the palette's text colour.
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        const QColor secondary = AppStyle::theme().secondary;
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(secondary);
        } else {
            p.setPen(QPen(QColor(Qt::gray), 1));
            p.setBrush(Qt::NoBrush);
        }
        p.drawEllipse(r);
        p.setPen(isChecked() ? QColor(Qt::white) : palette().color(QPalette::WindowText));
        p.setFont(AppStyle::font(13));
        p.drawText(r, Qt::AlignCenter, text());
    }
};

} // namespace

// ---- RadioChild

RadioChild::RadioChild(int value, int groupValue, const QString &title, double textSize, QWidget *parent)
    : QWidget(parent), m_value(value), m_group(groupValue)
{
    setObjectName(QStringLiteral("RadioChild"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 8, 0);
    h->setSpacing(2);
    m_button = new RadioMark(this);
    m_button->setObjectName(QStringLiteral("RadioButton"));
    m_button->setCheckable(true);
    m_button->setChecked(value == groupValue);
    m_label = text(title, textSize, this);
    h->addWidget(m_button);
    h->addWidget(m_label);
    // A click on the checkable mark flips it first. Resetting it from m_group undoes that, so the
    // mark only moves when the owner calls setGroupValue after handling changed.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        m_button->setChecked(m_value == m_group); // shown as the owner says
        emit changed(m_value);
    });
}

void RadioChild::setGroupValue(int groupValue)
{
    m_group = groupValue;
    m_button->setChecked(m_value == groupValue);
}

QString RadioChild::title() const
{
    return m_label->text();
}

// ---- the circles

namespace {
constexpr int kSmallestCircle = 16;
}

// A perRow below 1 becomes 1 and a diameter below 16 becomes 16. m_working starts as the list
// parsed from the start string.
NumberCircles::NumberCircles(const QString &start, const QList<QPair<int, QString>> &circles, int perRow,
                             int diameter, QWidget *parent)
    : QWidget(parent), m_working(FestivalUtil::parseIntList(start)), m_perRow(std::max(1, perRow)),
      m_diameter(std::max(kSmallestCircle, diameter))
{
    // Height-for-width lets layouts ask heightForWidth, so in a narrow sheet the circles shrink
    // and the height follows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int i = 0; i < circles.size(); ++i) {
        const int number = circles[i].first;
        auto *c = new Circle(circles[i].second, m_diameter, this);
        c->setObjectName(QStringLiteral("Circle%1").arg(number));
        c->setProperty("number", number);
        c->setChecked(m_working.contains(number));
        m_circles << c;
        // Each tap toggles the number in m_working; removeAll drops every copy. A new number goes
        // to the end, so the list keeps tap order: [1,3] becomes [1,3,2] when 2 is tapped. The
        // check is set here because Circle ignores its own toggling.
        connect(c, &QAbstractButton::clicked, this, [this, c, number] {
            const bool had = m_working.contains(number);
            if (had)
                m_working.removeAll(number);
            else
                m_working.append(number);
            c->setChecked(!had);
            tapped(number, !had);
            emit changed(jsonOf(m_working));
        });
    }
}

QAbstractButton *NumberCircles::circle(int number) const
{
    // A linear search by the stored number; null when no circle carries it.
    for (auto *c : m_circles)
        if (c->property("number").toInt() == number)
            return c;
    return nullptr;
}

// The hook runs after each tap with the new state; this one does nothing.
void NumberCircles::tapped(int, bool) {}

int NumberCircles::rows() const
{
    // Rounds up: 7 circles at 7 per row give 1 row, and 32 circles give 5.
    return (int(m_circles.size()) + m_perRow - 1) / m_perRow;
}

int NumberCircles::diameterFor(int width) const
{
    // Each cell's share of the width, less the 8px inset, kept between 16 and the requested
    // diameter. A width of 300 at 7 per row gives 42 - 8 = 34.
    return std::clamp(width / m_perRow - 8, kSmallestCircle, m_diameter);
}

QSize NumberCircles::sizeHint() const
{
    return {m_perRow * (m_diameter + 8), rows() * (m_diameter + 8)};
}

QSize NumberCircles::minimumSizeHint() const
{
    return {m_perRow * (kSmallestCircle + 8), rows() * (kSmallestCircle + 8)};
}

int NumberCircles::heightForWidth(int width) const
{
    return rows() * (diameterFor(width) + 8);
}

void NumberCircles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rows centred in the width; the circles as large as the width lets them be.
    const int cell = diameterFor(width()) + 8;
    // The leftover width is split on both sides: a width of 320 with cells of 45 leaves 5, so left
    // is 2. The circles are then placed row by row.
    const int left = std::max(0, (width() - m_perRow * cell) / 2);
    for (int i = 0; i < m_circles.size(); ++i) {
        m_circles[i]->setFixedSize(cell, cell);
        m_circles[i]->move(left + (i % m_perRow) * cell, (i / m_perRow) * cell);
    }
}

namespace {

QList<QPair<int, QString>> weekCircles()
{
    // Sunday comes first, as 7. The JSON holds the circle numbers, not their positions.
    return {{7, QStringLiteral("日")}, {1, QStringLiteral("一")}, {2, QStringLiteral("二")},
            {3, QStringLiteral("三")}, {4, QStringLiteral("四")}, {5, QStringLiteral("五")},
            {6, QStringLiteral("六")}};
}

QList<QPair<int, QString>> monthCircles()
{
    QList<QPair<int, QString>> out;
    for (int d = 1; d <= 31; ++d)
        out.append({d, QString::number(d)});
    // 32 is the extra "Last" circle after days 1 to 31; MonthSelect::tapped explains it with a
    // toast.
    out.append({32, QStringLiteral("Last")});
    return out;
}

} // namespace

WeekSelect::WeekSelect(const QString &selectedWeeks, int diameter, QWidget *parent)
    : NumberCircles(selectedWeeks, weekCircles(), 7, diameter, parent)
{
    setObjectName(QStringLiteral("WeekSelect"));
}

MonthSelect::MonthSelect(const QString &selectedMonths, int diameter, QWidget *parent)
    : NumberCircles(selectedMonths, monthCircles(), 7, diameter, parent)
{
    setObjectName(QStringLiteral("MonthSelect"));
}

void MonthSelect::tapped(int number, bool nowSelected)
{
    // The toast shows only when 32 is turned on, not when it is turned off.
    if (number == 32 && nowSelected)
        ToastUtil::showInfo(QStringLiteral("“Last”代表每月的最后一天"));
}

// ---- YearSelect

YearSelect::YearSelect(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YearSelect"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    m_toggle = new SegmentedToggle({QStringLiteral("公历"), QStringLiteral("农历")}, this);
    m_toggle->setObjectName(QStringLiteral("LunarToggle"));
    m_label = new QPushButton(this);
    m_label->setObjectName(QStringLiteral("YearDateLabel"));
    m_label->setFixedWidth(120);
    m_label->setFlat(true);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->setFont(AppStyle::font(14));
    h->addWidget(m_toggle);
    h->addWidget(m_label);
    h->addStretch(1);
    // The toggle's chosen index goes out unchanged as the lunar mode: 0 for 公历 and 1 for 农历.
    connect(m_toggle, &SegmentedToggle::chosen, this, &YearSelect::lunarModeChanged);
    connect(m_label, &QPushButton::clicked, this, [this] { pick(); });
    // Starts empty; the sheet's rebuild replaces these with the setting's values.
    setValues(0, 0, 0, 0, 0);
}

void YearSelect::setValues(int lunarMode, int month, int day, int monthLunar, int dayLunar)
{
    m_lunarMode = lunarMode;
    m_month = month;
    m_day = day;
    m_monthLunar = monthLunar;
    m_dayLunar = dayLunar;
    // Only a lunarMode of 1 selects the second segment; any other value shows the first.
    m_toggle->setCurrentIndex(lunarMode == 1 ? 1 : 0);
    m_label->setText(QStringLiteral("▦ ") + labelText());
    // An unset month (0) shows in body text at half alpha and a set one in the secondary colour.
    // HexArgb keeps that alpha in the style sheet.
    const QColor c = m_month == 0 ? faded(AppStyle::theme().bodyTextColor, 0.5) : AppStyle::theme().secondary;
    m_label->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;text-align:left;color:%1;}")
                               .arg(c.name(QColor::HexArgb)));
}

QString YearSelect::labelText() const
{
    if (m_month == 0)
        return QStringLiteral("未选择");
    if (m_lunarMode != 1)
        return QStringLiteral("%1月%2日").arg(m_month).arg(m_day);
    // Lunar names come from LunarUtil's tables by 1-based index. A month or day out of range adds
    // an empty string instead of indexing past a table.
    const QString month = m_monthLunar >= 1 && m_monthLunar <= 12 ? LunarUtil::MONTH_NAMES[size_t(m_monthLunar - 1)]
                                                                   : QString();
    const QString day = m_dayLunar >= 1 && m_dayLunar <= 30 ? LunarUtil::DAY_NAMES[size_t(m_dayLunar - 1)]
                                                             : QString();
    return month + day;
}

void YearSelect::pick()
{
    // The calendar opens on this year's copy of the chosen month and day, or on today when none is
    // set. Navigation is off and the same date is preselected.
    const QDate shown = m_month == 0 ? Clock::today() : MyTimeUtil::toDate(Clock::today().year(), m_month, m_day);
    QPointer<YearSelect> self(this);
    DialogUtil::showDateSelectDialog(this, false, CalendarPicker::View::Month, shown, [self](const QDate &d) {
        if (!self)
            return;
        // The lunar month and day come from entries 1 and 2 of the conversion; QList::value gives
        // 0 when the list is shorter. The QPointer check drops the pick when the selector is gone.
        const QList<int> lunar = LunarUtil::solarToLunar(d.year(), d.month(), d.day());
        emit self->dateChanged(d.month(), d.day(), lunar.value(1), lunar.value(2));
    }, shown);
}

// ---- the sheet

RepeatSettingSheet::RepeatSettingSheet(std::shared_ptr<RepeatSetting> setting, int diameter, QWidget *parent)
    : QWidget(parent), m_setting(std::move(setting))
{
    setObjectName(QStringLiteral("RepeatSettingSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The sheet grows with what the chosen kind shows (up to the window) and scrolls beyond.
    auto *scroll = new FittingScrollArea(this);
    scroll->setObjectName(QStringLiteral("RepeatSheetScroll"));
    outer->addWidget(scroll);
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(12, 16, 12, 16);
    v->setSpacing(10);
    // s only seeds the controls; every later write goes through m_setting.
    RepeatSetting &s = *m_setting;

    v->addWidget(title(QStringLiteral("重复"), body));
    auto *modes = new FlowLayout(nullptr, 12, 6);
    const QStringList modeTitles = {QStringLiteral("不重复"), QStringLiteral("每天"), QStringLiteral("每周"),
                                    QStringLiteral("每月"),   QStringLiteral("每年"), QStringLiteral("艾宾浩斯记忆曲线")};
    // The radio values are the mode codes 0 to 5 in title order. Picking one writes repeatMode and
    // rebuilds, which moves the checked mark.
    for (int i = 0; i < modeTitles.size(); ++i) {
        auto *r = new RadioChildRepeatMode(i, s.repeatMode, modeTitles[i], body);
        connect(r, &RadioChild::changed, this, [this](int value) {
            m_setting->repeatMode = value;
            rebuild();
        });
        modes->addWidget(r);
        m_modes << r;
    }
    v->addLayout(modes);

    // The panes of every kind, built together; only the chosen one shows.
    m_daily = hint(QStringLiteral("适合每天都会做的重复事件，例如“背单词”、“跑步”。"), body);
    m_daily->setObjectName(QStringLiteral("DailyHint"));
    auto *week = new WeekSelect(s.selectedWeeks, diameter, body);
    // The circles only push JSON here; rebuild never pushes the struct back into them.
    connect(week, &NumberCircles::changed, this, [this](const QString &json) { m_setting->selectedWeeks = json; });
    m_weekly = week;
    auto *month = new MonthSelect(s.selectedMonths, diameter, body);
    connect(month, &NumberCircles::changed, this, [this](const QString &json) { m_setting->selectedMonths = json; });
    m_monthly = month;
    m_yearly = new YearSelect(body);
    connect(m_yearly, &YearSelect::lunarModeChanged, this, [this](int mode) {
        m_setting->lunarMode = mode;
        rebuild();
    });
    // A new yearly date writes both the solar and the lunar parts, so a later switch of the toggle
    // shows a matching label.
    connect(m_yearly, &YearSelect::dateChanged, this, [this](int m, int d, int lm, int ld) {
        m_setting->selectedYearsMonth = m;
        m_setting->selectedYearsDay = d;
        m_setting->selectedYearsMonthLunar = lm;
        m_setting->selectedYearsDayLunar = ld;
        rebuild();
    });
    m_ebbinghaus = hint(QStringLiteral("由德国心理学家艾宾浩斯发现的，\n根据人类遗忘规律制定出的最佳复习时间间隔。"), body);
    m_ebbinghaus->setObjectName(QStringLiteral("EbbinghausHint"));
    // All five panes share the layout, and rebuild leaves at most one of them visible. Only the
    // yearly selector is centred.
    for (QWidget *pane : {m_daily, m_weekly, m_monthly, static_cast<QWidget *>(m_yearly), m_ebbinghaus})
        v->addWidget(pane, 0, pane == m_yearly ? Qt::AlignHCenter : Qt::Alignment());

    // Everything that only a repeating rule shows.
    m_rest = new QWidget(body);
    m_rest->setObjectName(QStringLiteral("RepeatDetails"));
    auto *rv = new QVBoxLayout(m_rest);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->setSpacing(10);
    rv->addWidget(title(QStringLiteral("持续时间"), m_rest));
    auto *endRow = new FlowLayout(nullptr, 12, 6);
    m_endToggle = new SegmentedToggle({QStringLiteral("永久"), QStringLiteral("次数"), QStringLiteral("日期")}, m_rest);
    m_endToggle->setObjectName(QStringLiteral("EndModeToggle"));
    // The toggle's indices are the endMode codes: 0 runs forever, 1 ends after a count, 2 ends on
    // a date.
    connect(m_endToggle, &SegmentedToggle::chosen, this, [this](int i) {
        m_setting->endMode = i;
        rebuild();
    });
    endRow->addWidget(m_endToggle);
    m_endForever = text(QStringLiteral("无限循环，永不停止"), 13, m_rest);
    m_endForever->setObjectName(QStringLiteral("EndForever"));
    m_endCount = new QWidget(m_rest);
    m_endCount->setObjectName(QStringLiteral("EndCount"));
    {
        auto *h = new QHBoxLayout(m_endCount);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(text(QStringLiteral("重复"), 13, m_endCount));
        m_countChip = chip(m_endCount, QStringLiteral("EndCountChip"));
        h->addWidget(m_countChip);
        h->addWidget(text(QStringLiteral("次"), 13, m_endCount));
    }
    m_endDate = new QWidget(m_rest);
    m_endDate->setObjectName(QStringLiteral("EndDate"));
    {
        auto *h = new QHBoxLayout(m_endDate);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(text(QStringLiteral("截止到"), 13, m_endDate));
        m_dateChip = chip(m_endDate, QStringLiteral("EndDateChip"));
        h->addWidget(m_dateChip);
    }
    connect(m_countChip, &QPushButton::clicked, this, [this] { chooseCount(); });
    connect(m_dateChip, &QPushButton::clicked, this, [this] { chooseEndDate(); });
    endRow->addWidget(m_endForever);
    endRow->addWidget(m_endCount);
    endRow->addWidget(m_endDate);
    rv->addLayout(endRow);

    m_weekendTitle = title(QStringLiteral("双休日"), m_rest);
    m_weekendTitle->setObjectName(QStringLiteral("WeekendTitle"));
    rv->addWidget(m_weekendTitle);
    m_jumpWeekends = new QCheckBox(QStringLiteral("跳过双休日"), m_rest);
    m_jumpWeekends->setObjectName(QStringLiteral("JumpWeekends"));
    m_jumpWeekends->setFont(AppStyle::font(12));
    // It listens to clicked, which setChecked does not emit, so rebuild's setChecked does not loop
    // back here.
    connect(m_jumpWeekends, &QCheckBox::clicked, this, [this](bool on) {
        m_setting->isJumpWeekends = on;
        rebuild();
    });
    rv->addWidget(m_jumpWeekends);

    const QStringList choices = {QStringLiteral("不处理"), QStringLiteral("包含"), QStringLiteral("跳过")};
    // One builder serves both holiday rows. A pointer to member picks festivalMode or workMode,
    // and it is captured by value, so each radio writes its own field.
    auto radios = [&](const QString &heading, const QString &name, QList<RadioChildFestivalMode *> &out,
                      int RepeatSetting::*field) {
        rv->addWidget(title(heading, m_rest));
        auto *h = new FlowLayout(nullptr, 8, 6);
        for (int i = 0; i < choices.size(); ++i) {
            auto *r = new RadioChildFestivalMode(i, s.*field, choices[i], m_rest);
            r->setObjectName(name);
            connect(r, &RadioChild::changed, this, [this, field](int value) {
                (*m_setting).*field = value;
                rebuild();
            });
            h->addWidget(r);
            out << r;
        }
        rv->addLayout(h);
    };
    radios(QStringLiteral("法定节假日"), QStringLiteral("FestivalMode"), m_festival, &RepeatSetting::festivalMode);
    radios(QStringLiteral("法定工作日"), QStringLiteral("WorkMode"), m_work, &RepeatSetting::workMode);

    m_period = new QWidget(m_rest);
    m_period->setObjectName(QStringLiteral("RepeatPeriod"));
    {
        auto *pv = new QVBoxLayout(m_period);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->addWidget(title(QStringLiteral("重复周期"), m_period));
        auto *h = new FlowLayout(nullptr, 8, 6);
        // "每", the chip and the unit stay together; the example moves below when it must.
        auto *every = new QWidget(m_period);
        auto *eh = new QHBoxLayout(every);
        eh->setContentsMargins(0, 0, 0, 0);
        eh->addWidget(text(QStringLiteral("每"), 13, every));
        m_periodChip = chip(every, QStringLiteral("PeriodChip"));
        eh->addWidget(m_periodChip);
        m_periodUnit = text(QString(), 13, every);
        m_periodUnit->setObjectName(QStringLiteral("PeriodUnit"));
        eh->addWidget(m_periodUnit);
        h->addWidget(every);
        auto *example = hint(QStringLiteral("如：每3天、每2周、每月。"), m_period, false);
        h->addWidget(example);
        pv->addLayout(h);
    }
    connect(m_periodChip, &QPushButton::clicked, this, [this] { choosePeriod(); });
    rv->addWidget(m_period);
    v->addWidget(m_rest);
    v->addStretch(1);
    scroll->setContent(body);
    // Called last, so the initial visibility and texts come from the setting before the sheet is
    // shown.
    rebuild();
}

QSize RepeatSettingSheet::sizeHint() const
{
    return {kPreferredWidth, heightForWidth(kPreferredWidth)};
}

QString RepeatSettingSheet::unitOf(int repeatMode)
{
    // Modes 1 to 4 map to 天, 周, 月 and 年; mode 0, mode 5 and any other value give an empty unit.
    switch (repeatMode) {
    case 1:
        return QStringLiteral("天");
    case 2:
        return QStringLiteral("周");
    case 3:
        return QStringLiteral("月");
    case 4:
        return QStringLiteral("年");
    default:
        return {};
    }
}

// Sets every control from the struct in one pass, so it can follow any single change, and it
// writes nothing back. The week and month circles are not touched here.
void RepeatSettingSheet::rebuild()
{
    const RepeatSetting &s = *m_setting;
    for (auto *r : m_modes)
        r->setGroupValue(s.repeatMode);
    m_daily->setVisible(s.repeatMode == 1);
    m_weekly->setVisible(s.repeatMode == 2);
    m_monthly->setVisible(s.repeatMode == 3);
    m_yearly->setVisible(s.repeatMode == 4);
    m_ebbinghaus->setVisible(s.repeatMode == 5);
    m_yearly->setValues(s.lunarMode, s.selectedYearsMonth, s.selectedYearsDay, s.selectedYearsMonthLunar,
                        s.selectedYearsDayLunar);
    // Mode 0 hides the end, weekend, holiday and period controls together.
    m_rest->setVisible(s.repeatMode != 0);
    m_endToggle->setCurrentIndex(s.endMode);
    m_endForever->setVisible(s.endMode == 0);
    m_endCount->setVisible(s.endMode == 1);
    m_endDate->setVisible(s.endMode == 2);
    m_countChip->setText(QString::number(s.endCount));
    // A year of 0 means that no end date is set yet.
    m_dateChip->setText(s.endDateYear == 0 ? QStringLiteral("未选择")
                                           : MyTimeUtil::getTimeStr(s.endDateYear, s.endDateMonth, s.endDateDay));
    // The weekend heading shows only for daily repeats, but the checkbox also shows for mode 5,
    // where it appears without its heading.
    m_weekendTitle->setVisible(s.repeatMode == 1);
    m_jumpWeekends->setVisible(s.repeatMode == 1 || s.repeatMode == 5);
    m_jumpWeekends->setChecked(s.isJumpWeekends);
    for (auto *r : m_festival)
        r->setGroupValue(s.festivalMode);
    for (auto *r : m_work)
        r->setGroupValue(s.workMode);
    // The period row shows only for modes 1 to 4, the modes that have a unit.
    m_period->setVisible(s.repeatMode >= 1 && s.repeatMode <= 4);
    m_periodChip->setText(QString::number(s.repeatPeriod));
    m_periodUnit->setText(unitOf(s.repeatMode));
}

void RepeatSettingSheet::chooseCount()
{
    QStringList rows;
    // 98 rows for 2 to 99 repeats. Row i means i + 2 times, so the first row stores 2 and the last
    // 99.
    for (int n = 2; n <= 99; ++n)
        rows << QStringLiteral("重复%1次").arg(n);
    // The sheet may have closed before the choice arrives; the QPointer then drops it.
    QPointer<RepeatSettingSheet> self(this);
    DialogUtil::showBottomSingleSelectDialog(this, rows, [self](int i) {
        if (!self)
            return;
        self->m_setting->endCount = i + 2;
        self->rebuild();
    });
}

void RepeatSettingSheet::chooseEndDate()
{
    const RepeatSetting &s = *m_setting;
    // Opens on the stored end date, or on today when none is set, with navigation on and that date
    // preselected.
    const QDate end = s.endDateYear == 0 ? Clock::today() : MyTimeUtil::toDate(s.endDateYear, s.endDateMonth, s.endDateDay);
    QPointer<RepeatSettingSheet> self(this);
    DialogUtil::showDateSelectDialog(this, true, CalendarPicker::View::Month, end, [self](const QDate &d) {
        if (!self)
            return;
        self->m_setting->endDateYear = d.year();
        self->m_setting->endDateMonth = d.month();
        self->m_setting->endDateDay = d.day();
        self->rebuild();
    }, end);
}

void RepeatSettingSheet::choosePeriod()
{
    const QString unit = unitOf(m_setting->repeatMode);
    QStringList rows;
    // Row i means a period of i + 1: in weekly mode the third row reads 每3周 and stores 3.
    for (int n = 1; n <= 99; ++n)
        rows << QStringLiteral("每%1%2").arg(n).arg(unit);
    QPointer<RepeatSettingSheet> self(this);
    DialogUtil::showBottomSingleSelectDialog(this, rows, [self](int i) {
        if (!self)
            return;
        self->m_setting->repeatPeriod = i + 1;
        self->rebuild();
    });
}

// ---- DialogUtil

void DialogUtil::showRepeatSetting(const QWidget *context, std::shared_ptr<RepeatSetting> setting,
                                   std::function<void(std::shared_ptr<RepeatSetting>)> onClosed)
{
    // A null setting shows nothing and never calls onClosed.
    if (!setting)
        return;
    QWidget *host = OverlayHost::get(context);
    const int width = std::min(host ? host->width() : 420, 420);
    // The circle diameter comes from the sheet width, less the body's 12px side margins, split
    // into 7 columns less the 8px inset. A width of 420 gives 396 / 7 - 8 = 48 and 300 gives 276 /
    // 7 - 8 = 31, never below 16.
    const int diameter = std::max(16, (width - 24) / 7 - 8);
    QPointer<QWidget> sheet = new RepeatSettingSheet(setting, diameter);
    // The height passed is half the host's height, or 0 without a host.
    showResponsiveBottomDialog(context, sheet, host ? host->height() / 2.0 : 0);
    // If the sheet is gone after showing, or no route holds it, this returns and onClosed is never
    // called.
    DialogRoute *route = sheet ? DialogRoute::of(sheet) : nullptr;
    if (!route)
        return;
    auto reported = std::make_shared<bool>(false);
    // Both closed and destroyed call this, and the flag lets only the first one report. onClosed
    // gets the caller's own shared setting, edited in place, whether or not anything changed.
    auto report = [setting, onClosed, reported] {
        if (*reported)
            return;
        *reported = true;
        if (onClosed)
            onClosed(setting);
    };
    QObject::connect(route, &DialogRoute::closed, report);
    QObject::connect(route, &QObject::destroyed, report);
}
