/*
 * Builds the statistics page: six cards in three columns inside a scroll area, wrapped by a
 * pull-to-refresh, holding two sets of figures, a pie with its ranked list and three bar charts.
 * Each control changes m_choices, then rebuild rewrites the headers and chart periods, and getData
 * sends a request tagged with a new serial. Only the answer to the latest serial is read, given
 * its chart tops and a sorted distribution, and then shown. A shown answer or an error for the
 * latest request ends the pull through finishRefresh. The first show starts the first pull, and
 * the cards stay hidden until an answer fills them.
 */
#include "statistics_setting_page.h"

#include "network/api/dio_manager.h"
#include "network/model/account_entities.h"
#include "statistics_charts.h"
#include "ui/app/app_style.h"
#include "ui/common/svg_icon.h"
#include "ui/common/calendar_picker.h"
#include "ui/common/pull_to_refresh.h"
#include "ui/common/spinner_pull_header.h"
#include "utils/clock.h"
#include "utils/dialog_util/dialog_util.h"
#include "utils/feed_back_util.h"
#include "utils/my_time_util.h"
#include "utils/toast_util.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {
// A function-local static lets the test hook and randomColorStart share one replaceable source. By
// default it draws 0 to 19.
std::function<int()> &randomSource()
{
    static std::function<int()> source = [] { return int(QRandomGenerator::global()->bounded(20)); };
    return source;
}

int randomColorStart()
{
    // Folds any int into 0..19, negatives included. A source returning -3 gives ((-3 % 20) + 20) %
    // 20 = 17, and one returning 45 gives 5.
    return ((randomSource()() % 20) + 20) % 20;
}

QColor withOpacity(QColor c, double opacity)
{
    // Multiplies the existing alpha rather than setting it, so a half-transparent theme colour at
    // opacity 0.3 ends at alpha 0.15.
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QString colorName(const QColor &c)
{
    // HexArgb keeps the alpha in the style-sheet colour, which the withOpacity colours depend on.
    return c.name(QColor::HexArgb);
}

QString duration(qint64 seconds)
{
    return MyTimeUtil::seconds2Str(seconds);
}

// One card: a rounded rectangle with a 1-wide border in the secondary colour, filled with
// the card colour, 6 from the sides and 12 below what stands above it, padding 12.
class StatisticsCardWidget : public QWidget {
public:
    explicit StatisticsCardWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        // The margins hold both the card's outer gap (6 at the sides, 12 on top) and its inner
        // padding of 12. The bottom gets only the padding, because the painted rectangle reaches
        // the widget's lower edge.
        column->setContentsMargins(6 + 12, 12 + 12, 6 + 12, 12);
        column->setSpacing(0);
    }
    QVBoxLayout *column() const { return static_cast<QVBoxLayout *>(layout()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeData &t = AppStyle::theme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(t.secondary, 1));
        p.setBrush(t.cardColor);
        // The half-pixel insets put the 1-wide pen on pixel centres, so the antialiased border
        // stays sharp. The 6 and 12 match the outer gap left in the layout margins.
        p.drawRoundedRect(QRectF(rect()).adjusted(6.5, 12.5, -6.5, -0.5), 8, 8);
    }
};
} // namespace

void StatisticsSettingPage::setRandomForTesting(std::function<int()> random)
{
    // An empty function restores the default source, so randomColorStart never calls an empty
    // std::function.
    randomSource() = random ? std::move(random) : [] { return int(QRandomGenerator::global()->bounded(20)); };
}

StatisticsSettingPage::StatisticsSettingPage(QWidget *parent) : PageScaffold(QStringLiteral("统计"), parent)
{
    setObjectName(QStringLiteral("StatisticsSettingPage"));
    // The choices are set before the cards are built, so the rebuild at the end can name the
    // headers. The colour start is drawn once here and drawn again on each type switch.
    m_choices = StatisticsChoices::initial(Clock::today());
    m_colorStart = randomColorStart();

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("StatisticsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The three columns of cards need more than a narrow window's width: they scroll sideways
    // rather than being cut off.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *area = new QWidget;
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    m_cards = buildCards();
    m_cards->hide(); // empty until the first answer
    areaColumn->addWidget(m_cards);
    areaColumn->addStretch(1);
    m_scroll->setWidget(area);

    // The pull: scrolling up past the top of the cards, or F5 while the page shows.
    m_pull = new PullToRefresh;
    m_pull->setObjectName(QStringLiteral("StatisticsPull"));
    auto *header = new SpinnerPullHeader;
    header->setColorSource([] { return AppStyle::theme().primary; });
    m_pull->setHeader(header);
    m_pull->setContent(m_scroll);
    m_pull->watchScrollArea(m_scroll);
    // The done callback is kept in m_refreshDone and called by finishRefresh once the request
    // ends, so the spinner stays up while the request runs.
    m_pull->setOnRefresh([this](std::function<void()> done) {
        m_refreshDone = std::move(done);
        getData();
    });
    setBody(m_pull);

    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With WindowShortcut, F5 fires while any widget of this window has focus, not only when the
    // page itself does.
    f5->setContext(Qt::WindowShortcut);
    connect(f5, &QShortcut::activated, this, &StatisticsSettingPage::refresh);

    // The callback restyles everything that depends on colour. It uses widgets made by buildCards,
    // so it must be registered after that call.
    AppStyle::follow(this, [this] {
        const ThemeData &t = AppStyle::theme();
        // Both stay unfilled so the page background shows between and around the cards.
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->widget()->setAutoFillBackground(false);
        for (QLabel *h : m_headers)
            h->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(t.primary)));
        m_feedback->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent;"
                                                 " text-decoration: underline; padding: 6px 8px; }")
                                      .arg(colorName(t.primary)));
        m_pieNote->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(withOpacity(t.bodyTextColor, 0.3))));
        for (QAbstractButton *b : m_typeButtons)
            b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                            " padding: 4px 12px; }"
                                            "QPushButton:checked { color: %3; background: %2; }")
                                 .arg(colorName(t.primary), colorName(t.primary), colorName(t.onPrimary)));
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 3; ++i) {
                m_values[c][i]->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(t.secondary)));
                m_captions[c][i]->setStyleSheet(
                    QStringLiteral("color: %1;").arg(colorName(withOpacity(t.bodyTextColor, 0.3))));
            }
        // The figure labels are found by object name, because figures() keeps no pointer to them.
        for (QLabel *label : m_cards->findChildren<QLabel *>(QStringLiteral("FigureLabel")))
            label->setStyleSheet(QStringLiteral("color: %1;").arg(colorName(withOpacity(t.bodyTextColor, 0.6))));
        // Icons are redrawn from the name and opacity that iconButton stored as properties. Each
        // button therefore keeps its own opacity across theme changes: 1 for the day and range
        // controls, 0.8 for the month and year controls.
        for (QToolButton *b : m_cards->findChildren<QToolButton *>()) {
            const double opacity = b->property("iconOpacity").toDouble();
            const int size = b->iconSize().width();
            b->setIcon(SvgIcon::materialIcon(b->property("iconName").toString(), withOpacity(t.iconColor, opacity),
                                             size));
        }
    });
    rebuild();
}

StatisticsSettingPage::~StatisticsSettingPage() = default;

QAbstractButton *StatisticsSettingPage::iconButton(const QString &name, const QString &icon, const QString &tip,
                                                   int size, double opacity)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(size, size));
    // Only the name and opacity are stored here; the icon itself is drawn from them by the theme
    // callback registered in the constructor.
    b->setProperty("iconName", icon);
    b->setProperty("iconOpacity", opacity);
    return b;
}

QWidget *StatisticsSettingPage::card(const QString &headerName, QLabel **header,
                                     const QList<QAbstractButton *> &controls, QWidget *content)
{
    auto *c = new StatisticsCardWidget;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    *header = new QLabel;
    (*header)->setObjectName(headerName);
    (*header)->setTextFormat(Qt::PlainText);
    (*header)->setFont(AppStyle::font(14, true));
    row->addWidget(*header);
    row->addStretch(1);
    for (QAbstractButton *b : controls)
        row->addWidget(b);
    c->column()->addLayout(row);
    if (content)
        c->column()->addWidget(content);
    return c;
}

QWidget *StatisticsSettingPage::figures(int cardIndex)
{
    static const char *labels[3] = {"专注次数", "专注时长", "完成事件"};
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 12, 0, 0);
    for (int i = 0; i < 3; ++i) {
        row->addStretch(1);
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        auto *label = new QLabel(QString::fromUtf8(labels[i]));
        label->setObjectName(QStringLiteral("FigureLabel"));
        label->setFont(AppStyle::font(12));
        label->setAlignment(Qt::AlignCenter);
        auto *value = new QLabel;
        value->setObjectName(QStringLiteral("FigureValue"));
        value->setTextFormat(Qt::PlainText);
        QFont font = AppStyle::font(20, true);
        font.setFamily(QStringLiteral("RobotoCondensed"));
        value->setFont(font);
        value->setAlignment(Qt::AlignCenter);
        auto *caption = new QLabel;
        caption->setObjectName(QStringLiteral("FigureCaption"));
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(AppStyle::font(10));
        caption->setAlignment(Qt::AlignCenter);
        caption->setContentsMargins(0, 4, 0, 0);
        // Captions start hidden. showAnswer shows only card 2's captions, and only those whose
        // text from the server is not empty.
        caption->hide();
        column->addWidget(label);
        column->addWidget(value);
        column->addWidget(caption);
        row->addLayout(column);
        // cardIndex is 1 or 2, the only cards with figures, so row 0 of m_values and m_captions
        // belongs to card 1.
        m_values[cardIndex - 1][i] = value;
        m_captions[cardIndex - 1][i] = caption;
    }
    row->addStretch(1);
    return w;
}

QWidget *StatisticsSettingPage::buildCards()
{
    auto *cards = new QWidget;
    cards->setObjectName(QStringLiteral("StatisticsCards"));
    auto *outer = new QVBoxLayout(cards);
    outer->setContentsMargins(6, 0, 6, 0);
    outer->setSpacing(0);

    // Card 1: all-time totals.
    QWidget *card1 = card(QStringLiteral("Header1"), &m_headers[0], {}, figures(1));
    m_headers[0]->setText(QStringLiteral("历史累计"));

    // Card 2: the chosen day.
    auto *dayBack = iconButton(QStringLiteral("DayBack"), QStringLiteral("keyboard_arrow_left"), QStringLiteral("前一天"), 16, 1);
    auto *dayPick = iconButton(QStringLiteral("DayPick"), QStringLiteral("calendar_today_sharp"), QStringLiteral("选择日期"), 16, 1);
    auto *dayNext = iconButton(QStringLiteral("DayNext"), QStringLiteral("chevron_right"), QStringLiteral("后一天"), 16, 1);
    connect(dayBack, &QAbstractButton::clicked, this, [this] { moveFocusTime(-1); });
    connect(dayPick, &QAbstractButton::clicked, this, &StatisticsSettingPage::openDayDialog);
    connect(dayNext, &QAbstractButton::clicked, this, [this] { moveFocusTime(1); });
    QWidget *card2 = card(QStringLiteral("Header2"), &m_headers[1], {dayBack, dayPick, dayNext}, figures(2));

    // Card 3: the distribution.
    auto *rangePick = iconButton(QStringLiteral("RangePick"), QStringLiteral("date_range"), QStringLiteral("选择日期范围"), 18, 1);
    connect(rangePick, &QAbstractButton::clicked, this, &StatisticsSettingPage::openRangeDialog);
    auto *distribution = new QWidget;
    auto *dColumn = new QVBoxLayout(distribution);
    dColumn->setContentsMargins(0, 12, 0, 0);
    dColumn->setSpacing(0);
    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(0);
    // The group is owned by the distribution widget, so it lives as long as its buttons. Being
    // exclusive, it keeps at most one type checked.
    auto *group = new QButtonGroup(distribution);
    group->setExclusive(true);
    const QStringList typeNames = {QStringLiteral("按任务"), QStringLiteral("按分类"), QStringLiteral("按标签")};
    switchRow->addStretch(1);
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(typeNames.at(i));
        b->setObjectName(QStringLiteral("TypeButton%1").arg(i));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(AppStyle::font(13));
        group->addButton(b, i);
        switchRow->addWidget(b);
        m_typeButtons.append(b);
    }
    switchRow->addStretch(1);
    // idClicked passes the id given to addButton, 0 to 2, which matches the meaning of
    // StatisticsChoices::type.
    connect(group, &QButtonGroup::idClicked, this, &StatisticsSettingPage::setDistributeType);
    dColumn->addLayout(switchRow);
    dColumn->addSpacing(56);
    m_pie = new PieChartWidget;
    m_pie->setObjectName(QStringLiteral("PieChart"));
    dColumn->addWidget(m_pie);
    dColumn->addSpacing(48);
    m_pieNote = new QLabel(QStringLiteral("温馨提示：小于2%不会在饼图中显示"));
    m_pieNote->setObjectName(QStringLiteral("PieNote"));
    m_pieNote->setFont(AppStyle::font(11));
    m_pieNote->setAlignment(Qt::AlignCenter);
    dColumn->addWidget(m_pieNote);
    dColumn->addSpacing(16);
    m_rankList = new RankListWidget;
    m_rankList->setObjectName(QStringLiteral("RankList"));
    dColumn->addWidget(m_rankList);
    dColumn->addSpacing(16);
    QWidget *card3 = card(QStringLiteral("Header3"), &m_headers[2], {rangePick}, distribution);

    // Cards 4 to 6: the bar charts, each square under a gap of 24.
    auto chartBox = [](BarChartWidget *chart) {
        // The 24 gap sits in the wrapper's margin, so the chart's own height-for-width square
        // stays untouched.
        auto *w = new QWidget;
        auto *c = new QVBoxLayout(w);
        c->setContentsMargins(0, 24, 0, 0);
        c->addWidget(chart);
        return w;
    };
    m_hourChart = new BarChartWidget(StatisticsCharts::BarKind::Hour);
    m_hourChart->setObjectName(QStringLiteral("HourChart"));
    QWidget *card4 = card(QStringLiteral("Header4"), &m_headers[3], {}, chartBox(m_hourChart));
    // Card 4 has no controls and a fixed header. rebuild leaves it alone and only copies it to the
    // chart's accessible name.
    m_headers[3]->setText(QStringLiteral("最近一周工作时间平均分布"));

    auto *monthBack = iconButton(QStringLiteral("MonthBack"), QStringLiteral("keyboard_arrow_left"), QStringLiteral("上个月"), 16, 0.8);
    auto *monthPick = iconButton(QStringLiteral("MonthPick"), QStringLiteral("calendar_today_sharp"), QStringLiteral("选择月份"), 16, 0.8);
    auto *monthNext = iconButton(QStringLiteral("MonthNext"), QStringLiteral("chevron_right"), QStringLiteral("下个月"), 16, 0.8);
    connect(monthBack, &QAbstractButton::clicked, this, [this] { moveMonthFocusTime(-1); });
    connect(monthPick, &QAbstractButton::clicked, this, &StatisticsSettingPage::openMonthDialog);
    connect(monthNext, &QAbstractButton::clicked, this, [this] { moveMonthFocusTime(1); });
    m_monthChart = new BarChartWidget(StatisticsCharts::BarKind::Month);
    m_monthChart->setObjectName(QStringLiteral("MonthChart"));
    QWidget *card5 = card(QStringLiteral("Header5"), &m_headers[4], {monthBack, monthPick, monthNext}, chartBox(m_monthChart));

    auto *yearBack = iconButton(QStringLiteral("YearBack"), QStringLiteral("keyboard_arrow_left"), QStringLiteral("上一年"), 16, 0.8);
    auto *yearPick = iconButton(QStringLiteral("YearPick"), QStringLiteral("calendar_today_sharp"), QStringLiteral("选择年份"), 16, 0.8);
    auto *yearNext = iconButton(QStringLiteral("YearNext"), QStringLiteral("chevron_right"), QStringLiteral("下一年"), 16, 0.8);
    connect(yearBack, &QAbstractButton::clicked, this, [this] { moveYearFocusTime(-1); });
    connect(yearPick, &QAbstractButton::clicked, this, &StatisticsSettingPage::openYearDialog);
    connect(yearNext, &QAbstractButton::clicked, this, [this] { moveYearFocusTime(1); });
    m_yearChart = new BarChartWidget(StatisticsCharts::BarKind::Year);
    m_yearChart->setObjectName(QStringLiteral("YearChart"));
    QWidget *card6 = card(QStringLiteral("Header6"), &m_headers[5], {yearBack, yearPick, yearNext}, chartBox(m_yearChart));

    // Three columns of equal width: cards 1 and 4, 2 and 5, 3 and 6, aligned at the top.
    auto *columns = new QHBoxLayout;
    columns->setSpacing(0);
    // Each pair fills one column with a stretch below, so a shorter column keeps its cards at the
    // top. The stretch factor of 1 on every column makes the three widths equal.
    const QList<QPair<QWidget *, QWidget *>> pairs = {{card1, card4}, {card2, card5}, {card3, card6}};
    for (const auto &pair : pairs) {
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        column->addWidget(pair.first);
        column->addWidget(pair.second);
        column->addStretch(1);
        columns->addLayout(column, 1);
    }
    outer->addLayout(columns);

    // The feedback link: 8 above, 48 below.
    outer->addSpacing(8);
    auto *link = new QPushButton(QStringLiteral("想要其它内容？告诉我们吧！"));
    link->setObjectName(QStringLiteral("FeedbackLink"));
    link->setCursor(Qt::PointingHandCursor);
    link->setFlat(true);
    // The link opens an email with a fixed subject; no page state goes with it.
    connect(link, &QPushButton::clicked, this, [] { FeedBackUtil::openEmail(QStringLiteral("统计相关建议")); });
    m_feedback = link;
    outer->addWidget(link, 0, Qt::AlignHCenter);
    outer->addSpacing(48);
    return cards;
}

QLabel *StatisticsSettingPage::header(int cardNumber) const
{
    // Card numbers are 1-based. Anything outside 1..6 returns null rather than indexing past the
    // array.
    return cardNumber >= 1 && cardNumber <= 6 ? m_headers[cardNumber - 1] : nullptr;
}

QLabel *StatisticsSettingPage::figureValue(int cardNumber, int figure) const
{
    // Only cards 1 and 2 have figures, three each, numbered 0 to 2.
    if (cardNumber < 1 || cardNumber > 2 || figure < 0 || figure > 2)
        return nullptr;
    return m_values[cardNumber - 1][figure];
}

QLabel *StatisticsSettingPage::figureCaption(int cardNumber, int figure) const
{
    if (cardNumber < 1 || cardNumber > 2 || figure < 0 || figure > 2)
        return nullptr;
    return m_captions[cardNumber - 1][figure];
}

QAbstractButton *StatisticsSettingPage::typeButton(int type) const
{
    return type >= 0 && type < m_typeButtons.size() ? m_typeButtons.at(type) : nullptr;
}

QAbstractButton *StatisticsSettingPage::control(const QString &objectName) const
{
    // Looks up a control by the object name that buildCards gave it, such as "DayBack". Any other
    // name returns null.
    return m_cards->findChild<QAbstractButton *>(objectName);
}

void StatisticsSettingPage::showEvent(QShowEvent *event)
{
    PageScaffold::showEvent(event);
    // Data is fetched on the first show only, not in the constructor. Later shows keep whatever
    // was loaded.
    if (!m_shownOnce) {
        m_shownOnce = true;
        refresh();
    }
}

void StatisticsSettingPage::rebuild()
{
    const QDate today = Clock::today();
    // Headers 1 and 4 are fixed texts set in buildCards. Only the four headers that depend on a
    // choice are rewritten here.
    m_headers[1]->setText(QStringLiteral("当日 · ") + m_choices.dayName(today));
    m_headers[2]->setText(QStringLiteral("专注时长分布 · ") + m_choices.rangeName(today));
    m_headers[4]->setText(QStringLiteral("月度专注时长分布 · ") + m_choices.monthName(today));
    m_headers[5]->setText(QStringLiteral("年度专注时长分布 · ") + m_choices.yearName(today));
    for (int i = 0; i < m_typeButtons.size(); ++i)
        m_typeButtons.at(i)->setChecked(i == m_choices.type);
    // The periods are passed here as well, so the tooltips name the new month or year before the
    // answer arrives. The year chart takes month 0.
    m_monthChart->setPeriod(m_choices.monthYear, m_choices.month);
    m_yearChart->setPeriod(m_choices.year, 0);
    // The charts are named by their cards' headers.
    m_hourChart->setAccessibleName(m_headers[3]->text());
    m_monthChart->setAccessibleName(m_headers[4]->text());
    m_yearChart->setAccessibleName(m_headers[5]->text());
}

void StatisticsSettingPage::showAnswer()
{
    // Nothing is shown before the first accepted answer.
    if (!m_answer)
        return;
    const StatisticsData &d = *m_answer;
    m_values[0][0]->setText(QString::number(d.totalFocusTimes));
    m_values[0][1]->setText(duration(d.totalFocusLength));
    m_values[0][2]->setText(QString::number(d.totalFinishThings));
    m_values[1][0]->setText(QString::number(d.dayFocusTimes));
    m_values[1][1]->setText(duration(d.dayFocusLength));
    m_values[1][2]->setText(QString::number(d.dayFinishThings));
    const QString captions[3] = {d.strDayFocusTimes, d.strDayFocusLength, d.strDayFinishThings};
    // An empty caption is hidden so it takes no height under its value.
    for (int i = 0; i < 3; ++i) {
        m_captions[1][i]->setText(captions[i]);
        m_captions[1][i]->setVisible(!captions[i].isEmpty());
    }
    // Both widgets get the same sorted list and colour start, so a pie section and its ranked row
    // share a colour.
    m_pie->setData(d.distribution, m_colorStart);
    m_rankList->setData(d.distribution, m_colorStart);
    // The hour chart has a fixed top. The month and year tops were computed in fetch from this
    // same answer.
    m_hourChart->setData(d.focusAverageList, StatisticsCharts::kHourTop);
    m_monthChart->setData(d.monthLengthList, m_monthTop, m_choices.monthYear, m_choices.month);
    m_yearChart->setData(d.yearLengthList, m_yearTop, m_choices.year, 0);
    // The cards become visible only now, once the first answer has filled them.
    m_cards->show();
}

void StatisticsSettingPage::changed()
{
    // The headers change at once, while the charts keep the old figures until the new answer
    // lands.
    rebuild();
    getData();
}

void StatisticsSettingPage::refresh()
{
    m_pull->startRefresh();
}

bool StatisticsSettingPage::isRefreshing() const
{
    return m_pull->state().mode == PullState::Refresh;
}

// exchange clears the stored callback before calling it, so a second finishRefresh during the same
// pull does nothing.
void StatisticsSettingPage::finishRefresh()
{
    // The container waits for the page to say that the refresh has ended.
    if (auto done = std::exchange(m_refreshDone, nullptr))
        done();
}

void StatisticsSettingPage::moveFocusTime(int step)
{
    m_choices.moveDay(step);
    changed();
}

void StatisticsSettingPage::moveMonthFocusTime(int step)
{
    m_choices.moveMonth(step); // throws before anything changes
    changed();
}

void StatisticsSettingPage::moveYearFocusTime(int step)
{
    m_choices.moveYear(step);
    changed();
}

void StatisticsSettingPage::setDistributeType(int type)
{
    // Unlike the other choices, a type switch draws a new colour start, so the pie and the list
    // are recoloured for the new grouping.
    m_choices.type = type;
    rebuild();
    m_colorStart = randomColorStart();
    getData();
}

void StatisticsSettingPage::chooseDay(const QDate &date)
{
    m_choices.day = date;
    changed();
}

void StatisticsSettingPage::chooseMonth(const QDate &date)
{
    // Only the year and month of the picked date are kept; its day is ignored.
    m_choices.monthYear = date.year();
    m_choices.month = date.month();
    changed();
}

void StatisticsSettingPage::chooseYear(const QDate &date)
{
    m_choices.year = date.year();
    changed();
}

void StatisticsSettingPage::chooseRange(const std::optional<QDate> &start, const std::optional<QDate> &end)
{
    // With neither end given, the choices stay as they are and no request is sent.
    if (m_choices.setRange(start, end))
        changed();
}

void StatisticsSettingPage::openDayDialog()
{
    // The callback may run after the page is gone. The QPointer turns that case into nothing.
    const QPointer<StatisticsSettingPage> self(this);
    (void)DialogUtil::showDateSelectDialog(
        this, true, CalendarPicker::View::Month, m_choices.day,
        [self](const QDate &date) {
            if (self)
                self->chooseDay(date);
        },
        m_choices.day);
}

void StatisticsSettingPage::openRangeDialog()
{
    const QPointer<StatisticsSettingPage> self(this);
    (void)DialogUtil::showBottomDateRangeSelectDialog(
        this, m_choices.rangeStart, m_choices.rangeEnd, [self](const QDate &start, const std::optional<QDate> &end) {
            if (self)
                self->chooseRange(start.isValid() ? std::optional<QDate>(start) : std::nullopt, end);
        });
}

void StatisticsSettingPage::openMonthDialog()
{
    const QPointer<StatisticsSettingPage> self(this);
    // The first of the chosen month stands for the month, because the dialog takes a full date.
    const QDate first(m_choices.monthYear, m_choices.month, 1);
    (void)DialogUtil::showDateSelectDialog(
        this, false, CalendarPicker::View::Year, first,
        [self](const QDate &date) {
            if (self)
                self->chooseMonth(date);
        },
        first);
}

void StatisticsSettingPage::openYearDialog()
{
    const QPointer<StatisticsSettingPage> self(this);
    const QDate first(m_choices.year, 1, 1);
    (void)DialogUtil::showDateSelectDialog(
        this, false, CalendarPicker::View::Decade, first,
        [self](const QDate &date) {
            if (self)
                self->chooseYear(date);
        },
        first);
}

// Each request takes a new serial before it starts, so fetch drops any answer still on its way for
// an older one.
void StatisticsSettingPage::getData()
{
    (void)fetch(++m_serial, m_choices.params());
}

QCoro::Task<> StatisticsSettingPage::fetch(quint64 serial, OrderedMap params)
{
    // The page may be destroyed while the coroutine waits, so after the co_await it is reached
    // only through self.
    QPointer<StatisticsSettingPage> self(this);
    DioManager::Options<StatisticsDataEntity> options;
    options.params = std::move(params);
    options.context = this; // an answer after the page has gone is dropped
    // Without a success callback the envelope comes back even when it carries no data,
    // which reads as zeros.
    options.error = [self, serial](const ErrorEntity &error) {
        // An error for an older request shows no toast and leaves the pull to the newer request.
        if (!self || serial != self->m_serial)
            return; // a newer request is on its way
        ToastUtil::showError(error.messageOr());
        self->finishRefresh();
    };
    const auto answer = co_await DioManager::instance().request<StatisticsDataEntity>(
        ApiMethod::GET, QString::fromLatin1(kPath), std::move(options));
    // Dropped without a word when the page has gone, a newer request was sent, or there is no
    // envelope or its code is not 200.
    if (!self || serial != self->m_serial || !answer || answer->code != 200)
        co_return;
    // A missing data payload is read as zeros and an empty distribution.
    self->m_answer = StatisticsData::read(answer->data ? &*answer->data : nullptr);
    // The tops come from the bounded lists. The distribution is sorted once here, so showAnswer
    // hands the same order to the pie and the list.
    self->m_monthTop = StatisticsCharts::monthTop(self->m_answer->monthLengthList);
    self->m_yearTop = StatisticsCharts::yearTop(self->m_answer->yearLengthList);
    self->m_answer->distribution = StatisticsCharts::sortedDistribution(self->m_answer->distribution);
    self->showAnswer();
    // The pull ends only after the answer is on screen.
    self->finishRefresh();
}
