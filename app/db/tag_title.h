#pragma once
// Tag titles are unique among the stored tags, whatever their sync state. A tag deleted
// here (state -1, its deletion not yet confirmed by the server) gives up its title at
// once, so that a new tag of that title can be made and typed at once: its title becomes
// a text that no one types and no read shows (a control character and the MD5 digest of
// its key; every read for a screen or a search takes live tags only), and its real title
// moves into its colour, which a deleted tag never shows and never sends. The one request
// of a deleted tag that carries a title (its add sent again to learn the server's id)
// sends the real title read back from there.
#include "db/rows.h"

#include <QCryptographicHash>

#include <limits>

namespace tag_title {

inline constexpr QChar kMark = QChar(0x1);

// The title that a deleted tag of this key holds instead of its own.
inline QString releasedTitle(const QString &tagIndexId)
{
    return kMark + QString::fromLatin1(QCryptographicHash::hash(tagIndexId.toUtf8(), QCryptographicHash::Md5).toHex());
}

inline bool isReleased(const Tag &tag)
{
    return tag.title == releasedTitle(tag.tagIndexId);
}

// The row with its title given up: colour = mark, colour, mark, title.
inline Tag released(Tag tag)
{
    if (isReleased(tag))
        return tag;
    tag.color = kMark + tag.color + kMark + tag.title;
    tag.title = releasedTitle(tag.tagIndexId);
    return tag;
}

inline TagsCompanion released(TagsCompanion c)
{
    if (!c.tagIndexId || !c.title || *c.title == releasedTitle(*c.tagIndexId))
        return c;
    c.color = kMark + c.color.value_or(QString()) + kMark + *c.title;
    c.title = releasedTitle(*c.tagIndexId);
    return c;
}

// The tag's own title, also of a deleted one; empty when a deleted row does not know it.
inline QString realTitle(const Tag &tag)
{
    if (!isReleased(tag))
        return tag.title;
    return tag.color.startsWith(kMark) ? tag.color.section(kMark, 2) : QString();
}

// A deleted tag that comes back (a pulled copy wins over its deletion) gets its colour back.
inline Tag restoredColor(Tag tag)
{
    if (isReleased(tag))
        tag.color = tag.color.startsWith(kMark) ? tag.color.section(kMark, 1, 1) : QString();
    return tag;
}

// The tag as a screen shows it (a deleted one keeps its own title and colour).
inline Tag shown(const Tag &tag)
{
    Tag out = restoredColor(tag);
    out.title = realTitle(tag);
    return out;
}

// Of tags made apart under one title, the one that every device keeps: the one the server
// stored first (the smaller uuid; a tag whose uuid isn't known here after every one whose
// is), then the smaller key. A tag merged away always yielded to one that precedes it.
inline bool precedes(const Tag &a, const Tag &b)
{
    auto order = [](qint64 u) { return u > 0 ? quint64(u) : std::numeric_limits<quint64>::max(); };
    return order(a.uuid) != order(b.uuid) ? order(a.uuid) < order(b.uuid) : a.tagIndexId < b.tagIndexId;
}

} // namespace tag_title
