/*
 * Keeps the dial's edited time and which wheel is selected, and turns wheel values and button
 * presses into changes of them. Wheel values are rounded, clamped to the binding's range, and emit
 * changed only when the stored value moves. OK, cancel and clear run the binding's callbacks and
 * then close the route given to setRoute.
 */
#include "time_model_binding.h"

#include "utils/dialog_util/dialog_route.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

TimeModelBindingState::TimeModelBindingState(TimeModelBinding binding, QObject *parent)
    : QObject(parent), m_binding(std::move(binding)), m_time(m_binding.initialTime)
{
    setObjectName(QStringLiteral("TimeModelBindingState"));
}

TimeModelBindingState *TimeModelBindingState::of(const QWidget *inside)
{
    // Walks from `inside` up through its parents, searching only each widget's direct children by
    // object name; the nearest owner wins, and nullptr comes back when none has one.
    for (const QWidget *w = inside; w; w = w->parentWidget())
        if (auto *state = w->findChild<TimeModelBindingState *>(QStringLiteral("TimeModelBindingState"),
                                                                 Qt::FindDirectChildrenOnly))
            return state;
    return nullptr;
}

void TimeModelBindingState::onHourChange(double x)
{
    // Rounds to the nearest hour and then clamps: 7.6 gives 8, and 25 with maxHour 23 gives 23.
    const int hour = std::clamp(int(std::lround(x)), m_binding.minHour, m_binding.maxHour);
    if (hour == m_time.hour)
        return;
    m_time.hour = hour;
    emit changed();
}

void TimeModelBindingState::onMinuteChange(double x)
{
    // Minutes round up instead: 12.1 gives 13, and the binding's minute range then clamps it.
    const int minute = std::clamp(int(std::ceil(x)), m_binding.minMinute, m_binding.maxMinute);
    if (minute == m_time.minute)
        return;
    m_time.minute = minute;
    emit changed();
}

void TimeModelBindingState::onTimeChange(double x)
{
    if (m_hourIsSelected)
        onHourChange(x);
    else
        onMinuteChange(x);
}

void TimeModelBindingState::onHourIsSelectedChange(bool hour)
{
    if (m_hourIsSelected == hour)
        return;
    m_hourIsSelected = hour;
    emit changed();
}

void TimeModelBindingState::onOk()
{
    if (m_binding.onChange)
        m_binding.onChange(m_time);
    // OK hands the time to the cancel path, so the route closes with it; the binding's onCancel
    // runs there as well.
    onCancel(m_time);
}

void TimeModelBindingState::onCancel(std::optional<Time> result)
{
    if (m_binding.onCancel)
        m_binding.onCancel();
    closeRoute(result);
}

void TimeModelBindingState::onClear()
{
    if (m_binding.onClear)
        m_binding.onClear();
    closeRoute(std::nullopt);
}

bool TimeModelBindingState::checkIfWithinRange(DayPeriod period) const
{
    // 9:30 asked about the afternoon becomes 21, which is then checked against minHour..maxHour.
    const int hour = m_time.setPeriod(period).hour;
    return hour >= m_binding.minHour && hour <= m_binding.maxHour;
}

void TimeModelBindingState::setRoute(DialogRoute *route)
{
    m_route = route;
}

void TimeModelBindingState::closeRoute(std::optional<Time> result)
{
    if (!m_route)
        return;
    m_route->close(result ? QVariant(result->toTimeOfDay()) : QVariant());
}
