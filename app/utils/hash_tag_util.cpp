/*
 * Finds hashtags with a regular expression built from an explicitly listed white-space class,
 * rather than the engine's own idea of it. split breaks a text into tag names and the plain
 * stretches between them. cleanNames then drops empty and repeated names.
 */
#include "hash_tag_util.h"

namespace {

// The white-space set as a character-class body.
constexpr char kWhiteSpaceClass[] =
    "\\x{0009}-\\x{000D}\\x{0020}\\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
    "\\x{3000}\\x{FEFF}";

} // namespace

const QRegularExpression &HashTagUtil::hashTagRegExp()
{
    // Built once on first use and then reused; the class body is spliced in with arg, so "#"
    // followed by zero or more non-white-space characters matches.
    static const QRegularExpression re(QStringLiteral("(#([^%1]*))").arg(QLatin1String(kWhiteSpaceClass)),
                                       QRegularExpression::MultilineOption);
    return re;
}

bool HashTagUtil::isWhiteSpace(char16_t c)
{
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

HashTagSplit HashTagUtil::split(const QString &text)
{
    HashTagSplit out;
    qsizetype last = 0;
    auto it = hashTagRegExp().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text before a match is kept only when not empty, so adjacent tags add no empty stretch.
        if (m.capturedStart(0) > last)
            out.plains << text.mid(last, m.capturedStart(0) - last);
        out.names << m.captured(2);
        // Example: "buy #milk now" gives names ["milk"] and plains ["buy ", " now"].
        last = m.capturedEnd(0);
    }
    if (last < text.size())
        out.plains << text.mid(last);
    return out;
}

QStringList HashTagUtil::cleanNames(const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    return out;
}
