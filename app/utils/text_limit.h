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
    // The text without a high surrogate that no low one follows (what a cut by units
    // leaves of a character that did not fit).
    static QString withoutHalves(const QString &text)
    {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool half = text.at(i).isHighSurrogate() && (i + 1 == text.size() || !text.at(i + 1).isLowSurrogate());
            if (!half)
                out += text.at(i);
        }
        return out.size() == text.size() ? text : out;
    }
};
