#include "hash_tag_highlighter.h"

#include "utils/hash_tag_util.h"

#include <QTextCharFormat>

HashTagHighlighter::HashTagHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void HashTagHighlighter::highlightBlock(const QString &text)
{
    // Every separator of blocks is white space, so a hashtag never spans two blocks.
    QTextCharFormat tag;
    tag.setForeground(QColor::fromRgba(Foreground));
    tag.setBackground(QColor::fromRgba(Background));
    auto it = HashTagUtil::hashTagRegExp().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        setFormat(int(m.capturedStart(0)), int(m.capturedLength(0)), tag);
    }
}
