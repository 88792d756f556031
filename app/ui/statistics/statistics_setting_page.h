#pragma once
// The focus statistics tab: all-time totals, the totals of a chosen day, how the focus
// time of a date range divides among tasks, lists or tags, the average focus per hour of
// the day, and the focus per day of a month and per month of a year. Every figure comes
// from one server request, sent again at each change of a choice and at each refresh
// (F5, and when the page is first shown). Only the newest request's answer or failure
// is applied: an older one that arrives late would show figures of a choice that the
// headers no longer name.
#include "statistics_choices.h"
#include "statistics_data.h"
#include "ui/common/page_scaffold.h"

#include <QCoroTask>
#include <QDate>
#include <functional>
#include <optional>

class BarChartWidget;
class PieChartWidget;
class PullToRefresh;
class QAbstractButton;
class QLabel;
class QScrollArea;
class RankListWidget;

class StatisticsSettingPage : public PageScaffold {
    Q_OBJECT
public:
    explicit StatisticsSettingPage(QWidget *parent = nullptr);
    ~StatisticsSettingPage() override;

    static constexpr const char *kPath = "/statistics/getStatisticsData/v1";

    // The colour start is drawn from this (0 to 19); tests fix it.
    static void setRandomForTesting(std::function<int()> random);

    const StatisticsChoices &choices() const { return m_choices; }
    const std::optional<StatisticsData> &lastAnswer() const { return m_answer; }
    int colorStart() const { return m_colorStart; }
    bool isRefreshing() const; // the pull's spinner turns

    // ---- what the controls do ----
    void refresh(); // F5 and the first showing: starts the pull's refresh (the request, choices unchanged)
    void getData();
    void moveFocusTime(int step);
    void moveMonthFocusTime(int step); // +1 or -1 only (std::invalid_argument otherwise)
    void moveYearFocusTime(int step);
    void setDistributeType(int type);
    void chooseDay(const QDate &date);
    void chooseMonth(const QDate &date); // its year and month
    void chooseYear(const QDate &date);  // its year
    // The range dialog closed: with neither date nothing changes and nothing is sent.
    void chooseRange(const std::optional<QDate> &start, const std::optional<QDate> &end);
    // The header controls' date dialogs, opened at the current choice.
    void openDayDialog();
    void openRangeDialog();
    void openMonthDialog();
    void openYearDialog();

    // ---- pieces, for the tests ----
    QWidget *cards() const { return m_cards; }
    QLabel *header(int card) const; // 1 to 6
    // The value and caption of a figure of card 1 or 2 (figure 0 to 2).
    QLabel *figureValue(int card, int figure) const;
    QLabel *figureCaption(int card, int figure) const;
    QAbstractButton *typeButton(int type) const;
    QAbstractButton *control(const QString &objectName) const;
    QAbstractButton *feedbackLink() const { return m_feedback; }
    QLabel *pieNote() const { return m_pieNote; }
    PieChartWidget *pieChart() const { return m_pie; }
    RankListWidget *rankList() const { return m_rankList; }
    BarChartWidget *hourChart() const { return m_hourChart; }
    BarChartWidget *monthChart() const { return m_monthChart; }
    BarChartWidget *yearChart() const { return m_yearChart; }
    QScrollArea *scrollArea() const { return m_scroll; }
    PullToRefresh *pull() const { return m_pull; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildCards();
    QWidget *card(const QString &headerName, QLabel **header, const QList<QAbstractButton *> &controls,
                  QWidget *content);
    QAbstractButton *iconButton(const QString &name, const QString &icon, const QString &tip, int size,
                                double opacity);
    QWidget *figures(int card); // the three figures of card 1 or 2
    void rebuild();   // headers and the chart periods, from the choices
    void showAnswer(); // the figures and charts, from the last answer
    void changed();   // a choice changed: rebuild, then ask
    void finishRefresh();
    QCoro::Task<> fetch(quint64 serial, OrderedMap params);

    StatisticsChoices m_choices;
    std::optional<StatisticsData> m_answer;
    int m_colorStart = 0;
    qint64 m_monthTop = 21600;
    qint64 m_yearTop = 86400;
    quint64 m_serial = 0; // of the newest request
    std::function<void()> m_refreshDone; // tells the pull that its refresh has ended
    bool m_shownOnce = false;

    PullToRefresh *m_pull = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_cards = nullptr;
    QLabel *m_headers[6] = {};
    QLabel *m_values[2][3] = {};
    QLabel *m_captions[2][3] = {};
    QList<QAbstractButton *> m_typeButtons;
    QAbstractButton *m_feedback = nullptr;
    QLabel *m_pieNote = nullptr;
    PieChartWidget *m_pie = nullptr;
    RankListWidget *m_rankList = nullptr;
    BarChartWidget *m_hourChart = nullptr;
    BarChartWidget *m_monthChart = nullptr;
    BarChartWidget *m_yearChart = nullptr;
};
