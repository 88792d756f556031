#pragma once
#include "time.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class DialogRoute;
class QWidget;

// The dial's settings and callbacks, fixed when the picker is built.
struct TimeModelBinding {
    Time initialTime;
    int minHour = 0;
    int maxHour = 23;
    int minMinute = 0;
    int maxMinute = 59;
    int minuteStep = 1;
    bool use24hFormat = true; // no morning/afternoon switch is shown
    QString hourLabel = QStringLiteral("时");
    QString minuteLabel = QStringLiteral("分");
    QString clearText = QStringLiteral("清除");
    QString cancelText = QStringLiteral("取消");
    QString okText = QStringLiteral("确定");
    // Text colours of "取消", "清除" and "确定".
    QColor cancelColor;
    QColor clearColor;
    QColor okColor;
    std::function<void(Time)> onChange;
    std::function<void()> onCancel;
    std::function<void()> onClear;
    int maxWidth = 420;
    int insetX = 40;
    int insetY = 24;
    double radius = 10;
};

// The edited time and which part (hour or minute) is selected. Every part of the dial
// reads this one state through `of` and redraws on `changed`.
class TimeModelBindingState : public QObject {
    Q_OBJECT
public:
    explicit TimeModelBindingState(TimeModelBinding binding, QObject *parent = nullptr);

    // The state of the dial that holds `inside`.
    static TimeModelBindingState *of(const QWidget *inside);

    const TimeModelBinding &binding() const { return m_binding; }
    Time time() const { return m_time; }
    bool hourIsSelected() const { return m_hourIsSelected; }

    void onHourChange(double x);
    void onMinuteChange(double x);
    void onTimeChange(double x);
    void onHourIsSelectedChange(bool hour);
    void onOk();
    void onCancel(std::optional<Time> result = std::nullopt);
    void onClear();
    bool checkIfWithinRange(DayPeriod period) const;

    // The route the dial lives in; closing goes through it.
    void setRoute(DialogRoute *route);

signals:
    void changed();

private:
    void closeRoute(std::optional<Time> result);

    TimeModelBinding m_binding;
    Time m_time;
    bool m_hourIsSelected = true;
    QPointer<DialogRoute> m_route;
};
