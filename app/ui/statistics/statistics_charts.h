#pragma once
// The focus statistics charts, painted with QPainter from the places that
// statistics_chart_geometry gives: the bar charts of cards 4 to 6, the pie of card 3 and
// its ranked list. A change of the figures animates for 150 ms, linearly.
#include "statistics_chart_geometry.h"

#include <QWidget>

class QVariantAnimation;

class BarChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit BarChartWidget(StatisticsCharts::BarKind kind, QWidget *parent = nullptr);

    // New figures: one value per group, the top, and the chosen year and month that the
    // tooltips name. The bars move to them over 150 ms.
    void setData(const QList<qint64> &values, qint64 top, int year = 0, int month = 0);
    // The chosen year and month that the tooltips name, without touching the bars.
    void setPeriod(int year, int month);

    StatisticsCharts::BarKind kind() const { return m_kind; }
    StatisticsCharts::BarChartSetup setup() const;
    StatisticsCharts::BarChartLayout chartLayout() const; // for the values shown now
    QList<qint64> values() const { return m_target; }
    bool isAnimating() const;
    // The group whose tooltip shows (-1: none) and its text.
    int tooltipGroup() const { return m_touched; }
    QString tooltipText() const;
    QRectF tooltipBox() const;
    // Shows the tooltip of a group as a click on it would (-1 hides it).
    void touchGroup(int group);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {320, 320}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<double> shownValues() const;

    StatisticsCharts::BarKind m_kind;
    qint64 m_top = StatisticsCharts::kHourTop;
    int m_year = 0, m_month = 0;
    QList<qint64> m_target;
    QList<double> m_from;
    double m_progress = 1;
    QVariantAnimation *m_animation = nullptr;
    int m_touched = -1;
    bool m_clicked = false;
};

class PieChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit PieChartWidget(QWidget *parent = nullptr);

    // The sorted distribution and the colour start.
    void setData(const QList<StatisticsDistributionEntry> &sorted, int colorStart);
    QList<StatisticsCharts::PieSection> sections() const;
    double holeRadius() const;
    bool isAnimating() const;

    // 1 : 1.6 of the width, or as high as the ring and its badges need.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<StatisticsDistributionEntry> m_sorted;
    int m_colorStart = 0;
    QList<StatisticsCharts::PieSection> m_from;
    double m_progress = 1;
    QVariantAnimation *m_animation = nullptr;
};

// The ranked list under the pie: one painted row per entry of more than 1 s (no widget
// per row, so a long distribution stays cheap).
class RankListWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 42; // 12 above, the line of 20, 4, the track of 6

    explicit RankListWidget(QWidget *parent = nullptr);
    void setData(const QList<StatisticsDistributionEntry> &sorted, int colorStart);
    const QList<StatisticsCharts::RankRow> &rows() const { return m_rows; }
    // The bar inside the track of a row, for a list this wide.
    static QRectF barRect(const StatisticsCharts::RankRow &row, int index, double width);

    QSize sizeHint() const override { return {320, int(m_rows.size()) * kRowHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<StatisticsCharts::RankRow> m_rows;
};
