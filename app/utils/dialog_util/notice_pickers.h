#pragma once
#include "db/todo_with_category.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class WheelPicker;

// Shared part of the two custom reminder pickers: the status line, the expired flag and
// the reminder to hand back.
class NoticePickerBase : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(const TodoNotice &)>;

    NoticePickerBase(const QDateTime &dateTime, Done done, QWidget *parent);

    bool isExpired() const { return m_expired; }
    QString statusText() const { return m_status; }
    TodoNotice notice() const { return m_notice; }
    // The instant the reminder would fire at, as last computed.
    QDateTime instant() const { return m_instant; }

    // "确定": refuses an expired reminder with a warning; else hands it back and closes.
    void confirm();

protected:
    // Fills the status line and the reminder from an instant and a value.
    void apply(const QDateTime &instant, qint64 value);
    QWidget *buildStatusAndButtons();

    QDateTime m_dateTime;
    Done m_done;
    bool m_expired = false;
    QString m_status;
    TodoNotice m_notice;
    QDateTime m_instant;
    QLabel *m_statusLabel = nullptr;
};

// A reminder of a task with a clock time: days, hours and minutes before it.
class NoticeTimePicker : public NoticePickerBase {
    Q_OBJECT
public:
    NoticeTimePicker(const QDateTime &dateTime, Done done, QWidget *parent = nullptr);

    static QStringList getPickerDayListString();
    static QStringList getPickerHoursListString();
    static QStringList getPickerMinutesListString();

    WheelPicker *dayWheel() const { return m_days; }
    WheelPicker *hourWheel() const { return m_hours; }
    WheelPicker *minuteWheel() const { return m_minutes; }
    void calculateDate();

private:
    int m_day = 0;
    int m_hour = 0;
    int m_minute = 30;
    WheelPicker *m_days;
    WheelPicker *m_hours;
    WheelPicker *m_minutes;
};

// A reminder of an all-day task: days or weeks before its date, at a clock time.
class NoticeDatePicker : public NoticePickerBase {
    Q_OBJECT
public:
    enum class Unit { days, weeks };

    NoticeDatePicker(const QDateTime &dateTime, Done done, QWidget *parent = nullptr);

    static QStringList getPickerDayListString();
    static QStringList getPickerWeekListString();
    static QStringList getPickerHoursListString();
    static QStringList getPickerMinutesListString();
    static QStringList getPickerTimePeriodString();

    Unit unit() const { return m_unit; }
    void setUnit(Unit unit);
    int countIndex() const { return m_count; }
    WheelPicker *countWheel() const { return m_countWheel; }
    WheelPicker *hourWheel() const { return m_hours; }
    WheelPicker *minuteWheel() const { return m_minutes; }
    WheelPicker *periodWheel() const { return m_period; }
    void calculateDate();

private:
    void rebuildCountWheel();
    void restylePills();

    Unit m_unit = Unit::days;
    int m_count = 1;
    int m_hour = 8;
    int m_minute = 0;
    int m_periodIndex = 0;
    WheelPicker *m_countWheel = nullptr;
    WheelPicker *m_hours;
    WheelPicker *m_minutes;
    WheelPicker *m_period;
    QPushButton *m_dayPill;
    QPushButton *m_weekPill;
    class QHBoxLayout *m_wheelRow;
};
