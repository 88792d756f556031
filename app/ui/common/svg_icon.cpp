#include "svg_icon.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap render(const QByteArray &svg, const QSize &size, qreal dpr)
{
    QSvgRenderer renderer(svg);
    QPixmap pixmap(size * dpr);
    pixmap.fill(Qt::transparent);
    if (!renderer.isValid())
        return pixmap;
    QSizeF box = renderer.defaultSize();
    if (box.isEmpty())
        box = size;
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

} // namespace

QPixmap SvgIcon::material(const QString &name, const QColor &color, int size, qreal dpr)
{
    QByteArray svg = read(QStringLiteral(":/assets/icons/material/") + name + QStringLiteral(".svg"));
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

QIcon SvgIcon::materialIcon(const QString &name, const QColor &color, int size)
{
    QIcon icon;
    icon.addPixmap(material(name, color, size, 1.0));
    icon.addPixmap(material(name, color, size, 2.0));
    return icon;
}

QPixmap SvgIcon::asset(const QString &assetPath, const QSize &size, qreal dpr)
{
    return render(read(QStringLiteral(":/") + assetPath), size, dpr);
}
