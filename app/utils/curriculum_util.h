#pragma once
#include <QList>
#include <QString>

// Helpers of the class timetable.
class CurriculumUtil {
public:
    // The numbers of a timetable number list (",1,2,3,"), sorted ascending. Throws
    // std::invalid_argument when the text is shorter than three characters or a piece is
    // not a decimal integer.
    static QList<int> getIntList(const QString &text);
};
