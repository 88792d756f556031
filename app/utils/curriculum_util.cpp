#include "curriculum_util.h"

#include <algorithm>
#include <stdexcept>

QList<int> CurriculumUtil::getIntList(const QString &text)
{
    if (text.size() < 3)
        throw std::invalid_argument("number list too short: " + text.toStdString());
    QList<int> out;
    const QStringList pieces = text.mid(1, text.size() - 2).split(QLatin1Char(','));
    for (const QString &p : pieces) {
        bool ok = false;
        const int n = p.toInt(&ok, 10);
        if (!ok)
            throw std::invalid_argument("not a number in the list: " + text.toStdString());
        out.append(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}
