#pragma once
#include <QString>

// Length limits of typed text, counted in UTF-16 units as the fields count them. A cut
// never keeps half of a surrogate pair: a character that does not fit whole goes.
class TextLimit {
public:
    static QString cut(const QString &text, int units)
    {
        if (text.size() <= units)
            return text;
        QString out = text.left(units);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        return out;
    }
};
