/*
 * Resolves display colours: it parses hexadecimal colour text, picks a palette entry from a title
 * when there is no colour text, picks a readable text colour over a background, and hands out the
 * theme's primary colour through an installable accessor that falls back to the first palette
 * entry.
 */
#include "color_util.h"

#include <algorithm>

namespace {
std::function<QColor()> &primaryAccessor()
{
    static std::function<QColor()> fn;
    return fn;
}
} // namespace

const std::array<QRgb, 20> &ColorUtil::palette()
{
    static const std::array<QRgb, 20> colors = {
        0xFF3DC69B, 0xFF85B3AB, 0xFFFFBEF3, 0xFFCFC1FF, 0xFF9187B3, 0xFFACB385, 0xFFB3A885,
        0xFFAC9C8B, 0xFFFFE7BE, 0xFFFFD8BE, 0xFFFFBEBE, 0xFFB38585, 0xFFC6E0F6, 0xFF8B9DAC,
        0xFF48D6D1, 0xFF348996, 0xFFF9986B, 0xFFFF6680, 0xFFB34766, 0xFFE4EF7F,
    };
    return colors;
}

std::optional<QRgb> ColorUtil::parseHex(const QString &colorText)
{
    QString text = colorText.trimmed();
    // One "#" or "0x" prefix is stripped, then at most 8 hex digits are read as 0xAARRGGBB, since
    // more digits could not fit in 32 bits. A six-digit text leaves the alpha at 0.
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QRgb(value);
}

QColor ColorUtil::fromColorTextAndTitle(const QString &colorText, const QString &title)
{
    if (const auto rgb = parseHex(colorText))
        return QColor::fromRgba(*rgb);
    // The title's UTF-16 code units are summed and taken modulo 20, so a title always gets the
    // same entry: "A" (65) gives entry 5, and an empty title gives entry 0.
    uint sum = 0;
    for (QChar c : title)
        sum += c.unicode();
    return QColor::fromRgba(palette()[sum % palette().size()]);
}

QColor ColorUtil::fromString(const QString &colorText)
{
    if (const auto rgb = parseHex(colorText))
        return QColor::fromRgba(*rgb);
    return QColor::fromRgba(0xFF9E9E9E);
}

int ColorUtil::getGrayLevel(const QColor &color)
{
    // Luma weights of ITU-R BT.601, truncated to an int.
    const double level = 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    return int(level);
}

QColor ColorUtil::getFgColor(const QColor &background)
{
    const int g = getGrayLevel(background);
    // A dark background gets white at alpha g+128 and a light one gets black at alpha 383−g. Pure
    // red gives g 76 and so white at alpha 204; g 200 gives black at alpha 183.
    if (g < 128)
        return QColor(255, 255, 255, std::clamp(g + 128, 0, 255));
    return QColor(0, 0, 0, std::clamp(383 - g, 0, 255));
}

QColor ColorUtil::primaryColor()
{
    const auto &fn = primaryAccessor();
    return fn ? fn() : QColor::fromRgba(palette()[0]);
}

void ColorUtil::setPrimaryColorAccessor(std::function<QColor()> accessor)
{
    primaryAccessor() = std::move(accessor);
}
