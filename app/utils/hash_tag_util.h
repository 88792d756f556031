#pragma once
// Hashtags in a new task's text: "#" followed by a run of characters that are not white
// space (the run may be empty). White space is one fixed set, written out so that it does
// not depend on the regular-expression engine's idea of "\s": U+0009..U+000D, U+0020,
// U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

struct HashTagSplit {
    QStringList names;  // each hashtag without its leading "#", in text order ("" for a lone "#")
    QStringList plains; // the stretches between the hashtags, in text order (empty ones kept out)
    // The text with every hashtag taken out; nothing trimmed.
    QString pruText() const { return plains.join(QString()); }
};

class HashTagUtil {
public:
    // "(#(\S*))" with the white-space set above, in multi-line mode.
    static const QRegularExpression &hashTagRegExp();
    static bool isWhiteSpace(char16_t c);
    static HashTagSplit split(const QString &text);
    // The names an insert links: empty names dropped, each name once, in text order.
    static QStringList cleanNames(const QStringList &names);
    // The longest a tag title may be, in UTF-16 units.
    static constexpr int MaxTagLength = 50;
};
