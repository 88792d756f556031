#pragma once
#include "time_model_binding.h"

#include <QWidget>

class DialogRoute;
class WheelPicker;
class QLabel;

// The wheel editor of the dial: hours, "时", minutes, "分". The selected part's numbers are
// drawn in the accent colour, the other wheel's in grey.
class SundialIos : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWheelWidth = 60;
    static constexpr int kRowHeight = 36;
    static constexpr int kWheelHeight = 108;

    explicit SundialIos(TimeModelBindingState *state, QWidget *parent = nullptr);

    WheelPicker *hourWheel() const { return m_hours; }
    WheelPicker *minuteWheel() const { return m_minutes; }

private:
    void restyle();

    TimeModelBindingState *m_state;
    WheelPicker *m_hours;
    WheelPicker *m_minutes;
};

// "清除" at the left edge, "取消" and "确定" at the right.
class ActionButtons : public QWidget {
    Q_OBJECT
public:
    explicit ActionButtons(TimeModelBindingState *state, QWidget *parent = nullptr);
};

// Builds the dial over the screen that holds `context` and opens it. Only the wheel editor
// exists here (the slider variant is a phone's). The route closes by "取消", "确定", "清除"
// or a click on the barrier; only "确定" hands the time back.
DialogRoute *showPicker(const QWidget *context, TimeModelBinding binding);
