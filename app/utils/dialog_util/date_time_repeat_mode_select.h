#pragma once
#include "date_time_select_entity.h"
#include "repeat_setting.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>

class CalendarPicker;
class QLabel;
class QPushButton;
class QScrollArea;
class SegmentedToggle;
class SwitchButton;
enum class TodoNoticeType;

// The background of one row of the date dialog: corners of 8, tinted with the primary
// colour at 10 % while the row is active. A click anywhere on it reports clicked().
class SubDecoration : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive)
public:
    explicit SubDecoration(QWidget *parent = nullptr);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_active = false;
};

// The body of the task date dialog: date or period, calendar, all day, time, reminders and
// repeat rule. It edits the entity in place and rebuilds after every change.
class DateTimeRepeatModeSelectWidget : public QWidget {
    Q_OBJECT
public:
    DateTimeRepeatModeSelectWidget(std::shared_ptr<DateTimeSelectEntity> entity,
                                   std::function<void(std::shared_ptr<DateTimeSelectEntity>)> onConfirm,
                                   std::function<void()> onCancel, std::function<void()> onClear,
                                   QWidget *parent = nullptr);

    DateTimeSelectEntity &entity() const { return *m_entity; }
    CalendarPicker *calendar() const { return m_calendar; }
    void rebuild();

    // The reminder kind of the entity as it stands.
    static TodoNoticeType noticeType(const DateTimeSelectEntity &e);
    // "不提醒", or the labels of the reminders joined by ",".
    static QString noticeSummary(const DateTimeSelectEntity &e);
    // "不重复", or the kind, the end and the holiday and working-day handling.
    static QString repeatSummary(const DateTimeSelectEntity &e);
    // Takes the sheet's fields back and moves the start to the first day of a weekly,
    // monthly or yearly rule on or after it; an end date moves by as many days.
    static void applyRepeatSetting(DateTimeSelectEntity &e, const RepeatSetting &s);
    static RepeatSetting repeatSettingOf(const DateTimeSelectEntity &e);

    // Completed after a button's callback (set by DialogUtil).
    void setCompletion(std::shared_ptr<struct DialogCompletion> done) { m_done = std::move(done); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillMissingDates();
    void switchPeriod(int index);
    void setAllDay(bool on);
    void onCalendar(const QDate &start, const QDate &end);
    void pickSingleTime();
    void pickPeriodTime(bool end);
    void pickNotice();
    void pickRepeat();
    void closeThen(const std::function<void()> &then);

    std::shared_ptr<DateTimeSelectEntity> m_entity;
    std::function<void(std::shared_ptr<DateTimeSelectEntity>)> m_onConfirm;
    std::function<void()> m_onCancel;
    std::function<void()> m_onClear;
    bool m_built = false;
    std::shared_ptr<struct DialogCompletion> m_done;

    SegmentedToggle *m_toggle;
    QScrollArea *m_scroll;
    CalendarPicker *m_calendar;
    SubDecoration *m_allDayRow;
    SwitchButton *m_allDaySwitch;
    SubDecoration *m_timeRow;
    QLabel *m_timeValue;
    SubDecoration *m_periodRow;
    QAbstractButton *m_startHalf;
    QAbstractButton *m_endHalf;
    QLabel *m_startDate, *m_startTime, *m_endDate, *m_endTime;
    SubDecoration *m_noticeRow;
    QLabel *m_noticeValue;
    SubDecoration *m_repeatRow;
    QLabel *m_repeatValue;
};
