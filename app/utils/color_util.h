#pragma once
#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class ColorUtil {
public:
    // The 20 colours given to lists and tags without a colour of their own.
    static const std::array<QRgb, 20> &palette();

    // A list's colour: the current theme's primary colour for none, its own colour
    // text when it has one, else the palette entry chosen by its title.
    template <class Row> static QColor fromCategory(const Row *row)
    {
        return row ? fromColorTextAndTitle(row->color, row->title) : primaryColor();
    }
    template <class Row> static QColor fromCategory(const std::optional<Row> &row)
    {
        return fromCategory(row ? &*row : static_cast<const Row *>(nullptr));
    }
    // A tag's colour, by the same rule.
    template <class Row> static QColor fromTag(const Row *row) { return fromCategory(row); }
    template <class Row> static QColor fromTag(const std::optional<Row> &row) { return fromCategory(row); }

    static QColor fromColorTextAndTitle(const QString &colorText, const QString &title);
    // Grey 0xFF9E9E9E for "" (or a text that is not a hexadecimal colour), else the colour.
    static QColor fromString(const QString &colorText);
    // 0xAARRGGBB from a hexadecimal text ("ff3dc69b", with or without "#" or "0x").
    static std::optional<QRgb> parseHex(const QString &colorText);

    static int getGrayLevel(const QColor &color);
    // White or black with an alpha that keeps text readable on `background`.
    static QColor getFgColor(const QColor &background);

    // The theme's primary colour; the theme layer installs the accessor.
    static QColor primaryColor();
    static void setPrimaryColorAccessor(std::function<QColor()> accessor);
};
