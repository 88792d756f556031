#pragma once
#include "provider/theme_state_provider.h"

#include <QFont>
#include <QString>

class QWidget;

// What the frame applies to everything below it: the shown theme, the font family and
// the text scale. MyApp sets it at each build; widgets read it when they style themselves.
class AppStyle {
public:
    static const ThemeData &theme();
    static QString fontFamily(); // "" = the platform's font
    static double textScale();

    static void set(const ThemeData &theme, const QString &fontFamily, double textScale);

    // A font of `size` logical pixels (scaled), in the frame's family.
    static QFont font(double size, bool bold = false);

    // The font family of GlobalSettingProvider.fontFamily (0 to 3) and the text scale of
    // GlobalSettingProvider.fontSize (0 to 5); values outside clamp to the nearest.
    static QString fontFamilyFor(int choice);
    static double textScaleFor(int choice);

    // Maps the families the code names to the installed fonts; loads the fonts that
    // fontconfig does not index. Runs once.
    static void installFonts();
};
