#pragma once
#include "provider/theme_state_provider.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// Announces that the frame's style changed (see AppStyle::follow).
class AppStyleNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// What the frame applies to everything below it: the shown theme, the font family and
// the text scale. MyApp sets it at each build; widgets read it when they style themselves.
class AppStyle {
public:
    static const ThemeData &theme();
    static QString fontFamily(); // "" = the platform's font
    static double textScale();

    // Makes the style current; when anything differs from before, every follower
    // applies it again at once.
    static void set(const ThemeData &theme, const QString &fontFamily, double textScale);

    // Calls `apply` now, and again each time the style changes, for as long as `owner`
    // lives. Widgets that set colours or fonts of their own (a palette role, a style
    // sheet, a tinted icon) do it in here, so that a shown screen takes a new theme, dark
    // mode or text size without being built again. What is painted reads theme() when
    // it paints.
    static void follow(QObject *owner, std::function<void()> apply);
    static AppStyleNotifier &notifier();

    // Fills `panel` with the theme's card colour (white in the light themes, dark grey in
    // the dark one), now and after each change of style, fields on it included: the text
    // that the panel inherits, in the theme's text colour, stays readable on it.
    static void fillWithCard(QWidget *panel);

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
