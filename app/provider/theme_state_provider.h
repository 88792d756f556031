#pragma once
#include "change_notifier.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

// The colours and styles of one theme.
struct ThemeData {
    bool dark = false;

    QColor primary;      // primary colour
    QColor secondary;    // colour scheme's secondary
    QColor toggleActive; // switches and radio buttons that are on
    QColor error;        // the theme's error colour

    // Colour scheme.
    QColor onPrimary, onSecondary, schemeError, onError;
    QColor background, onBackground, surface, onSurface;

    // Text selection.
    QColor cursor, selection, selectionHandle;

    QColor dialogBackground, cardColor, scaffoldBackground, canvas;

    // On the primary colour.
    QColor primaryTitleColor; // the large title, 16 bold
    QColor primaryBodyColor;
    QColor primaryIconColor;
    QColor iconColor; // other icons

    QColor divider;
    double dividerThickness = 0.4;
    QColor checkboxFill;

    // Text styles: most sizes, the fourth and fifth headline and body text, the title (16 bold).
    QColor textColor, bodyTextColor, titleTextColor;

    QColor bottomNavBackground, bottomNavSelected, bottomNavUnselected;
    int bottomNavIconSize = 24;

    // The widgets' palette for this theme.
    QPalette palette() const;

    bool operator==(const ThemeData &) const = default;
};

struct ThemeEntity {
    QString name;
    ThemeData themeData;
};

// The colour theme: nine named themes, the chosen one and whether the dark theme
// replaces it while the system is dark.
class ThemeStateProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kDarkIndex = 7;

    explicit ThemeStateProvider(QObject *parent = nullptr);

    QList<ThemeEntity> themeList;
    int themeIndex = 0;
    bool followSystemDarkMode = true;

    // The chosen entry (entry 0 when the stored index lies outside the list).
    ThemeEntity themeEntity() const;
    ThemeEntity darkThemeEntity() const;

    void changeThemeData(int index);
    void setFollowSystemDarkMode(bool follow);

    // The theme shown for the system's brightness.
    ThemeData shownTheme(bool systemDark) const;

    static ThemeData lightTheme(QRgb primary, QRgb secondary, QRgb error);
    static ThemeData darkTheme();

private:
    void initTheme();
};
