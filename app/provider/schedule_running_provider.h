#pragma once
#include "change_notifier.h"

// The calendar's running state: the selected date and the shown date (the middle of the
// visible range). Both start as today and are never stored.
class ScheduleRunningProvider : public ChangeNotifier {
    Q_OBJECT
public:
    explicit ScheduleRunningProvider(QObject *parent = nullptr);

    int selectedYear = 0;
    int selectedMonth = 0;
    int selectedDay = 0;
    int showYear = 0;
    int showMonth = 0;
    int showDay = 0;

    void saveSelectedDate(int year, int month, int day);
    void saveShowDate(int year, int month, int day);
    // The same without notifying (the calendar page when it starts).
    void setSelectedDate(int year, int month, int day);
    void setShowDate(int year, int month, int day);
};
