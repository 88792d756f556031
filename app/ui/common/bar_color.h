#pragma once
#include "provider/theme_state_provider.h"

// The colour of a bar that carries white titles and icons (the side rail, the timetable's
// title bars): the theme's primary colour; the background in the dark theme, whose light
// amber primary would not let white text be read.
struct BarColor {
    static QColor of(const ThemeData &theme) { return theme.dark ? theme.background : theme.primary; }
};
