/*
 * Keeps the calendar's selected and shown dates in memory, both starting at today. The save
 * methods notify listeners; the set methods do not.
 */
#include "schedule_running_provider.h"

#include "utils/clock.h"

ScheduleRunningProvider::ScheduleRunningProvider(QObject *parent) : ChangeNotifier(parent)
{
    const QDate today = Clock::today();
    setSelectedDate(today.year(), today.month(), today.day());
    setShowDate(today.year(), today.month(), today.day());
}

void ScheduleRunningProvider::saveSelectedDate(int year, int month, int day)
{
    // The date is set first and then listeners are notified, so they read all three parts of the
    // new date together.
    setSelectedDate(year, month, day);
    notifyListeners();
}

void ScheduleRunningProvider::saveShowDate(int year, int month, int day)
{
    setShowDate(year, month, day);
    notifyListeners();
}

void ScheduleRunningProvider::setSelectedDate(int year, int month, int day)
{
    selectedYear = year;
    selectedMonth = month;
    selectedDay = day;
}

void ScheduleRunningProvider::setShowDate(int year, int month, int day)
{
    showYear = year;
    showMonth = month;
    showDay = day;
}
