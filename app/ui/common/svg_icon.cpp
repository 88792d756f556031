/*
 * Turns the application's SVG and bitmap pictures into pixmaps for a given logical size and device
 * pixel ratio. SVG pictures go through render, which draws them centred, keeping their
 * proportions, into a transparent pixmap of size × dpr device pixels. Line icons first have
 * "currentColor" swapped for the wanted colour, with any alpha applied afterwards as an opacity.
 * SVG results are kept in QPixmapCache under a key built from kind, source, colour, size and dpr,
 * so a repeat request skips reading and parsing. Bitmap pictures are decoded by QImageReader on
 * every call.
 */
#include "svg_icon.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace {

QPixmap render(const QByteArray &svg, const QSize &size, qreal dpr)
{
    QSvgRenderer renderer(svg);
    // The pixmap is made in device pixels and only marked with dpr after painting, so the painter
    // works at full resolution.
    QPixmap pixmap(size * dpr);
    pixmap.fill(Qt::transparent);
    if (!renderer.isValid())
        return pixmap;
    QSizeF box = renderer.defaultSize();
    if (box.isEmpty())
        box = size;
    // Example: a 24×12 picture asked for at 20×20 and dpr 2 is scaled to 40×20 inside 40×40, and
    // the target below starts 10 device pixels down.
    box.scale(QSizeF(size * dpr), Qt::KeepAspectRatio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF target((size.width() * dpr - box.width()) / 2, (size.height() * dpr - box.height()) / 2,
                        box.width(), box.height());
    renderer.render(&p, target);
    p.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

QByteArray read(const QString &resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A drawn picture is kept in Qt's pixmap cache under what it was drawn from: the same
// icon is asked for by every row, button and rebuild that shows it, and drawing an SVG
// means reading and parsing it again.
QString cacheKey(const char *kind, const QString &what, const QColor &color, QSize size, qreal dpr)
{
    // The colour goes into the key as its ARGB value, so the same icon in another alpha gets its
    // own entry.
    return QStringLiteral("svgicon:%1:%2:%3:%4x%5@%6")
        .arg(QLatin1String(kind), what, QString::number(color.rgba(), 16))
        .arg(size.width())
        .arg(size.height())
        .arg(dpr);
}

QPixmap drawMaterial(const QString &name, const QColor &color, int size, qreal dpr)
{
    QByteArray svg = read(QStringLiteral(":/assets/icons/material/") + name + QStringLiteral(".svg"));
    // HexRgb drops the alpha, so a translucent colour is applied below as painting opacity
    // instead.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QPixmap pixmap = render(svg, QSize(size, size), dpr);
    if (color.alpha() < 255) {
        QPixmap faded(pixmap.size());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(color.alphaF());
        p.drawPixmap(0, 0, pixmap);
        p.end();
        faded.setDevicePixelRatio(dpr);
        return faded;
    }
    return pixmap;
}

} // namespace

QPixmap SvgIcon::material(const QString &name, const QColor &color, int size, qreal dpr)
{
    const QString key = cacheKey("material", name, color, QSize(size, size), dpr);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QPixmap drawn = drawMaterial(name, color, size, dpr);
    QPixmapCache::insert(key, drawn);
    return drawn;
}

QIcon SvgIcon::materialIcon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    // A 1× and a 2× pixmap, each cached on its own, give the icon one for normal and one for
    // double-density screens.
    icon.addPixmap(material(name, color, size, 1.0));
    icon.addPixmap(material(name, color, size, 2.0));
    return icon;
}

bool SvgIcon::isSvg(const QString &assetPath)
{
    const QString suffix = QFileInfo(assetPath).suffix().toLower();
    // The suffix comparison ignores case, so "Icon.SVG" counts too.
    return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz");
}

QPixmap SvgIcon::asset(const QString &assetPath, const QSize &size, qreal dpr)
{
    // A path without the resource prefix is read from the resources: "assets/a.png" becomes
    // ":/assets/a.png".
    const QString resource = assetPath.startsWith(u':') ? assetPath : QStringLiteral(":/") + assetPath;
    if (isSvg(assetPath)) {
        // SVG assets carry no colour, so every call passes the same invalid QColor and the key
        // varies only with resource, size and dpr.
        const QString key = cacheKey("asset", resource, QColor(), size, dpr);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        QPixmap drawn = render(read(resource), size, dpr);
        QPixmapCache::insert(key, drawn);
        return drawn;
    }
    // Pictures (PNG, JPEG, WebP, ...) through the image reader of their format, decoded at
    // the size they are shown.
    QImageReader reader(resource);
    // Applies the orientation stored with the image, so a rotated photo shows upright.
    reader.setAutoTransform(true);
    const QSize target = size * dpr;
    QSize shown = reader.size();
    // The decoder is asked for the fitted size directly; with an unknown picture size or an empty
    // requested size it decodes at full size.
    if (shown.isValid() && !target.isEmpty()) {
        shown.scale(target, Qt::KeepAspectRatio);
        reader.setScaledSize(shown);
    }
    QImage image = reader.read();
    if (image.isNull())
        return QPixmap();
    // Shrinks any image a decoder still left larger than the target; a smaller image is kept as
    // decoded.
    if (!target.isEmpty() && (image.width() > target.width() || image.height() > target.height()))
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}
