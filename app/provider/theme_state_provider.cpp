/*
 * Builds the nine colour themes, turns a theme into a widget palette, and chooses which theme is
 * shown. The constructor reads the follow-dark flag, then initTheme fills the list and reads the
 * stored index. themeEntity and shownTheme read that state, while changeThemeData and
 * setFollowSystemDarkMode change it, notify listeners and store it.
 */
#include "theme_state_provider.h"

#include "utils/sp_keys.h"
#include "utils/sp_util.h"

namespace {
// QColor::fromRgba reads the value as 0xAARRGGBB, with alpha in the top byte: 0xCCFFFFFF is white
// at alpha 204 of 255.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}
} // namespace

QPalette ThemeData::palette() const
{
    QPalette p;
    // The same roles are set for all three colour groups, so the palette looks alike whether or
    // not the window is active.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, scaffoldBackground);
        p.setColor(group, QPalette::WindowText, textColor);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, canvas);
        p.setColor(group, QPalette::Text, textColor);
        p.setColor(group, QPalette::Button, cardColor);
        p.setColor(group, QPalette::ButtonText, textColor);
        p.setColor(group, QPalette::Highlight, selection);
        p.setColor(group, QPalette::HighlightedText, onSecondary);
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::BrightText, error);
        p.setColor(group, QPalette::ToolTipBase, dialogBackground);
        p.setColor(group, QPalette::ToolTipText, textColor);
        QColor placeholder = textColor;
        placeholder.setAlphaF(0.6f);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
        p.setColor(group, QPalette::Mid, divider);
    }
    // This must follow the loop, which would otherwise overwrite it. Disabled text is textColor at
    // 38% opacity, while placeholders use 60%.
    QColor disabledText = textColor;
    disabledText.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

// The secondary colour also serves for switches that are on and for text selection. The error
// argument sets only the theme's error colour; schemeError stays fixed.
ThemeData ThemeStateProvider::lightTheme(QRgb primary, QRgb secondary, QRgb error)
{
    ThemeData t;
    t.dark = false;
    t.primary = argb(primary);
    t.secondary = argb(secondary);
    t.toggleActive = argb(secondary);
    t.error = argb(error);
    t.onPrimary = Qt::white;
    t.onSecondary = Qt::black;
    t.schemeError = argb(0xFFB00020);
    t.onError = Qt::white;
    t.background = t.surface = Qt::white;
    t.onBackground = t.onSurface = Qt::black;
    t.cursor = t.selectionHandle = argb(primary);
    t.selection = argb(secondary);
    t.dialogBackground = t.cardColor = argb(0xFFFFFFFF);
    t.scaffoldBackground = t.canvas = argb(0xFFFAFAFA);
    t.primaryTitleColor = Qt::white;
    t.primaryBodyColor = argb(0xCCFFFFFF);
    t.primaryIconColor = Qt::white;
    t.iconColor = argb(0xB3000000);
    t.divider = argb(0x1F000000);
    t.checkboxFill = argb(0xFF9E9E9E);
    t.textColor = argb(0xFF000000);
    t.bodyTextColor = t.titleTextColor = argb(0xCC000000);
    t.bottomNavBackground = Qt::white;
    t.bottomNavSelected = argb(primary);
    t.bottomNavUnselected = argb(0x42000000);
    return t;
}

// Takes no colours: a single accent serves as both primary and secondary, with a translucent copy
// for switches and selection.
ThemeData ThemeStateProvider::darkTheme()
{
    ThemeData t;
    t.dark = true;
    t.primary = t.secondary = argb(0xFFF8B038);
    t.toggleActive = argb(0xA0F8B038);
    t.error = argb(0xFFFF5722);
    t.onPrimary = t.onSecondary = Qt::black;
    t.schemeError = argb(0xFFCF6679);
    t.onError = Qt::black;
    t.background = t.surface = argb(0xFF121212);
    t.onBackground = t.onSurface = Qt::white;
    t.cursor = t.selectionHandle = argb(0xFFF8B038);
    t.selection = argb(0xA0F8B038);
    t.dialogBackground = t.cardColor = argb(0xFF222222);
    t.scaffoldBackground = t.canvas = argb(0xFF000000);
    t.primaryTitleColor = t.primaryBodyColor = argb(0xCCFFFFFF);
    t.primaryIconColor = argb(0xCCFFFFFF);
    t.iconColor = argb(0xB3FFFFFF);
    t.divider = argb(0x61FFFFFF);
    t.checkboxFill = argb(0xFF9E9E9E);
    t.textColor = argb(0xFFFFFFFF);
    t.bodyTextColor = t.titleTextColor = argb(0xCCFFFFFF);
    t.bottomNavBackground = Qt::black;
    t.bottomNavSelected = argb(0xFFF8B038);
    t.bottomNavUnselected = argb(0xFF555555);
    return t;
}

ThemeStateProvider::ThemeStateProvider(QObject *parent) : ChangeNotifier(parent)
{
    followSystemDarkMode = SpUtil::getData<bool>(SpKeys::followSystemDarkMode, true);
    initTheme();
}

void ThemeStateProvider::initTheme()
{
    // kDarkIndex is 7, the position of the darkTheme() entry. Adding or moving an entry ahead of
    // it makes darkThemeEntity return a light theme.
    themeList = {
        {QStringLiteral("寂静蓝"), lightTheme(0xFF1F4E5F, 0xFF8FA7AF, 0xFFFF719A)},
        {QStringLiteral("青草绿"), lightTheme(0xFF0B854A, 0xFF85C2A5, 0xFFFF719A)},
        {QStringLiteral("哔哩粉"), lightTheme(0xFFFF719A, 0xFFFFB8CD, 0xFFE74645)},
        {QStringLiteral("网易红"), lightTheme(0xFFE74645, 0xFFF3A3A2, 0xFFFF719A)},
        {QStringLiteral("知乎蓝"), lightTheme(0xFF0084FF, 0xFF80C2FF, 0xFFFF719A)},
        {QStringLiteral("美团黄"), lightTheme(0xFFF8B038, 0xFFFCD89C, 0xFFFF719A)},
        {QStringLiteral("冷酷黑"), lightTheme(0xFF242423, 0xFF808B8F, 0xFFFF719A)},
        {QStringLiteral("暗夜黑"), darkTheme()},
        {QStringLiteral("护眼绿"), lightTheme(0xFF1CCABA, 0xFF28E2CF, 0xFFFF719A)},
    };
    // The index is read without a range check; themeEntity falls back to entry 0 for any index
    // outside the list.
    themeIndex = SpUtil::getData<int>(SpKeys::colorThemeIndex, 0);
}

ThemeEntity ThemeStateProvider::themeEntity() const
{
    // Nothing writes an index outside the list; a damaged store falls back to the first theme.
    if (themeIndex < 0 || themeIndex >= themeList.size())
        return themeList.first();
    return themeList.at(themeIndex);
}

ThemeEntity ThemeStateProvider::darkThemeEntity() const
{
    // Calling at() with no check relies on initTheme's list holding at least eight entries.
    return themeList.at(kDarkIndex);
}

void ThemeStateProvider::changeThemeData(int index)
{
    // Any index is kept and stored unchecked; themeEntity later treats an index outside 0 to 8 as
    // 0.
    themeIndex = index;
    notifyListeners();
    SpUtil::saveData(SpKeys::colorThemeIndex, index);
}

void ThemeStateProvider::setFollowSystemDarkMode(bool follow)
{
    // Unlike changeThemeData, the store write starts here before listeners are told.
    followSystemDarkMode = follow;
    SpUtil::saveData(SpKeys::followSystemDarkMode, follow);
    notifyListeners();
}

ThemeData ThemeStateProvider::shownTheme(bool systemDark) const
{
    // Example: with the system dark and followSystemDarkMode true, the dark entry is shown
    // whatever themeIndex is. With the flag false, or with a light system, the chosen entry is
    // shown.
    if (!systemDark)
        return themeEntity().themeData;
    return followSystemDarkMode ? darkThemeEntity().themeData : themeEntity().themeData;
}
