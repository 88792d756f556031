#pragma once
#include <QString>

class StringUtil {
public:
    static bool equalsIgnoreCase(const QString &a, const QString &b) { return a.toLower() == b.toLower(); }

    // A tooltip that shows `text` exactly as typed. Qt shows a tooltip that looks like
    // markup as rich text (and an escaped one as its entities), so the text goes in
    // escaped inside rich text of its own. The empty text stays empty (no tooltip).
    static QString plainToolTip(const QString &text);
    // A button's text that shows `text` as typed: every "&" doubled, where a single one
    // would mark a shortcut letter and vanish.
    static QString buttonText(const QString &text);
};
