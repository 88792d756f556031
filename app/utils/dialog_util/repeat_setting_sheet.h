#pragma once
#include "repeat_setting.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class SegmentedToggle;

// A radio button and its label; only the button takes the click, which reports `value`.
class RadioChild : public QWidget {
    Q_OBJECT
public:
    RadioChild(int value, int groupValue, const QString &title, double textSize, QWidget *parent = nullptr);
    int value() const { return m_value; }
    int groupValue() const { return m_group; }
    void setGroupValue(int groupValue);
    QString title() const;
    QAbstractButton *button() const { return m_button; }

signals:
    void changed(int value);

private:
    int m_value;
    int m_group;
    QAbstractButton *m_button;
    QLabel *m_label;
};

// The repeat kinds (labels at 13).
class RadioChildRepeatMode : public RadioChild {
    Q_OBJECT
public:
    RadioChildRepeatMode(int value, int groupValue, const QString &title, QWidget *parent = nullptr)
        : RadioChild(value, groupValue, title, 13, parent)
    {
    }
};

// The holiday and working-day choices (labels at 12).
class RadioChildFestivalMode : public RadioChild {
    Q_OBJECT
public:
    RadioChildFestivalMode(int value, int groupValue, const QString &title, QWidget *parent = nullptr)
        : RadioChild(value, groupValue, title, 12, parent)
    {
    }
};

// Numbered circles that toggle numbers of a JSON list: the list keeps the order in which
// they were chosen. The starting text is read once, when it is built. The circles stand
// `perRow` to a row, each `diameter` across with 4 around it, and shrink when the width
// given is less than that, so that a row always fits.
class NumberCircles : public QWidget {
    Q_OBJECT
public:
    QList<int> working() const { return m_working; }
    QAbstractButton *circle(int number) const;
    // The diameter the circles have at `width`.
    int diameterFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void changed(const QString &json);

protected:
    NumberCircles(const QString &start, const QList<QPair<int, QString>> &circles, int perRow, int diameter,
                  QWidget *parent);
    virtual void tapped(int number, bool nowSelected);
    void resizeEvent(QResizeEvent *event) override;

private:
    int rows() const;

    QList<int> m_working;
    QList<QAbstractButton *> m_circles;
    int m_perRow;
    int m_diameter;
};

// Sunday .. Saturday ("日" .. "六"), standing for 7, 1 .. 6.
class WeekSelect : public NumberCircles {
    Q_OBJECT
public:
    WeekSelect(const QString &selectedWeeks, int diameter, QWidget *parent = nullptr);
};

// The month days 1 .. 31 and "Last" (32).
class MonthSelect : public NumberCircles {
    Q_OBJECT
public:
    MonthSelect(const QString &selectedMonths, int diameter, QWidget *parent = nullptr);

protected:
    void tapped(int number, bool nowSelected) override;
};

// The yearly date: solar or lunar, and the date label that opens the date dialog.
class YearSelect : public QWidget {
    Q_OBJECT
public:
    explicit YearSelect(QWidget *parent = nullptr);
    void setValues(int lunarMode, int month, int day, int monthLunar, int dayLunar);
    QString labelText() const;
    QPushButton *label() const { return m_label; }
    SegmentedToggle *toggle() const { return m_toggle; }

signals:
    void lunarModeChanged(int lunarMode);
    void dateChanged(int month, int day, int monthLunar, int dayLunar);

private:
    void pick();
    int m_lunarMode = 0;
    int m_month = 0, m_day = 0, m_monthLunar = 0, m_dayLunar = 0;
    SegmentedToggle *m_toggle;
    QPushButton *m_label;
};

// The repeat settings sheet: writes every choice into the RepeatSetting at once.
class RepeatSettingSheet : public QWidget {
    Q_OBJECT
public:
    RepeatSettingSheet(std::shared_ptr<RepeatSetting> setting, int circleDiameter, QWidget *parent = nullptr);
    RepeatSetting &setting() const { return *m_setting; }
    void rebuild();

    // As wide as the frame allows (420) from the start, so that no kind needs more room
    // than the sheet opened with; the rows wrap where the window is narrower.
    static constexpr int kPreferredWidth = 420;
    QSize sizeHint() const override;

    static QString unitOf(int repeatMode); // 天, 周, 月, 年; "" otherwise

private:
    void chooseCount();
    void chooseEndDate();
    void choosePeriod();

    std::shared_ptr<RepeatSetting> m_setting;
    QList<RadioChildRepeatMode *> m_modes;
    QList<RadioChildFestivalMode *> m_festival;
    QList<RadioChildFestivalMode *> m_work;
    QWidget *m_daily, *m_weekly, *m_monthly, *m_ebbinghaus;
    YearSelect *m_yearly;
    QWidget *m_rest;     // everything below the panes
    SegmentedToggle *m_endToggle;
    QWidget *m_endForever, *m_endCount, *m_endDate;
    QPushButton *m_countChip, *m_dateChip;
    QLabel *m_weekendTitle;
    QCheckBox *m_jumpWeekends;
    QWidget *m_period;
    QPushButton *m_periodChip;
    QLabel *m_periodUnit;
};
