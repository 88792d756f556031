#include "my_time_util.h"

#include "clock.h"

#include <stdexcept>

QDateTime MyTimeUtil::getStartTime(int velkType)
{
    const QDate today = Clock::today();
    QDate start;
    switch (velkType) {
    case 0:
        throw std::invalid_argument("velkType必须大于0");
    case 1:
        start = today;
        break;
    case 2:
        start = today.addDays(-(today.dayOfWeek() - 1));
        break;
    case 3:
        start = QDate(today.year(), today.month(), 1);
        break;
    case 4: {
        const int m = today.month() >= 10 ? 10 : today.month() >= 7 ? 7 : today.month() >= 4 ? 4 : 1;
        start = QDate(today.year(), m, 1);
        break;
    }
    case 5:
        start = QDate(today.year(), 1, 1);
        break;
    default:
        throw std::invalid_argument("velkType非法:" + std::to_string(velkType));
    }
    return start.startOfDay();
}
