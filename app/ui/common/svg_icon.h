#pragma once
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// Icons drawn from the application's SVG pictures. The line icons under
// "assets/icons/material/" are drawn in "currentColor", which is replaced by the colour asked for.
class SvgIcon {
public:
    // ":/assets/icons/material/<name>.svg" in `color`, `size` logical pixels square.
    static QPixmap material(const QString &name, const QColor &color, int size, qreal dpr = 1.0);
    static QIcon materialIcon(const QString &name, const QColor &color, int size);
    // Any picture of the application ("assets/..."), scaled to fit `size` keeping its
    // proportions: SVG drawn by the SVG renderer, every other format decoded by the image
    // reader of that format. A picture that cannot be read gives a null pixmap (SVG: an
    // empty, transparent one).
    static QPixmap asset(const QString &assetPath, const QSize &size, qreal dpr = 1.0);
    // Whether a picture's path names an SVG file.
    static bool isSvg(const QString &assetPath);
};
