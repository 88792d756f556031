/*
 * Paints one starter-list tile. The tile background comes from WelcomeChoiceTile, a 24-pixel icon
 * tinted to the tile's foreground colour sits at the left padding, and the title goes into the
 * space after it. The tile keeps a reference to the CategorySelect it shows, so a flip of the base
 * tile writes into that option's `selected` flag, and every repaint reads the current state for
 * its colours.
 */
#include "category_example_widget.h"

#include "starter_options.h"
#include "ui/app/app_style.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {
constexpr int kIconSide = 24;
constexpr int kPadding = 16;

// The SVG at `path` in one colour.
QImage tintedIcon(const QString &path, const QColor &color, qreal dpr)
{
    // The image is built in device pixels and tagged with the ratio afterwards. At a ratio of 1.5
    // the icon renders into 36 × 36 pixels and still draws as 24 logical pixels.
    const int side = int(std::ceil(kIconSide * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/") + path);
    if (!renderer.isValid())
        return {};
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&p, QRectF(0, 0, side, side));
    // SourceIn keeps the coverage of the rendered SVG and replaces its colour, so antialiased
    // edges stay soft in the new colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    image.setDevicePixelRatio(dpr);
    return image;
}
} // namespace

CategoryExampleWidget::CategoryExampleWidget(CategorySelect &option, QWidget *parent)
    : WelcomeChoiceTile(option.selected, parent), m_option(option)
{
    setObjectName(QStringLiteral("CategoryExample_") + option.key);
    setAccessibleName(option.companion.title.value_or(QString()));
}

QRect CategoryExampleWidget::iconRect() const
{
    return QRect(kPadding, (height() - kIconSide) / 2, kIconSide, kIconSide);
}

void CategoryExampleWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackground(p);
    const QRect icon = iconRect();
    const QImage image = tintedIcon(m_option.iconPath, foregroundColor(true), devicePixelRatioF());
    if (!image.isNull())
        p.drawImage(icon.topLeft(), image);

    // The title between free space of weight 3 (before) and 5 (after).
    const QString title = m_option.companion.title.value_or(QString());
    p.setFont(AppStyle::font(15));
    const QFontMetrics fm(p.font());
    // Example: width 300, icon.right() is 39 and the title advance is 100. Then free = 300 - 16 -
    // 40 - 100 = 144, the title starts at 40 + 54 = 94, and its rect is 190 wide.
    const int free = std::max(0, width() - kPadding - icon.right() - 1 - fm.horizontalAdvance(title));
    const int left = icon.right() + 1 + free * 3 / 8;
    const QRect textRect(left, 0, std::max(0, width() - kPadding - left), height());
    p.setPen(foregroundColor());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(title, Qt::ElideRight, textRect.width()));
}
