/*
 * Draws the desktop QR sign-in card: a fixed square with three stacked layers. At the bottom,
 * QrCodeView paints the libqrencode modules of the text given to setQrText, and two Panels sit
 * above it. setQrState chooses which layer shows and what it says from stateText: states above 2
 * show the refresh layer, 1 and 2 show the scan layer with the scanner's avatar, and anything else
 * leaves the code uncovered. The refresh layer takes clicks and Enter, Return or Space through the
 * card's event filter, and emits refreshRequested for each. Theme colours are read at paint time
 * or reapplied through AppStyle::follow, so the layers follow a theme change.
 */
#include "qr_login_card.h"

#include "ui/app/app_style.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <qrencode.h>

namespace {

// Side of the square in pixels; all three layers are laid over it at this size, so each one covers
// the others exactly.
constexpr int kSquare = 220;
// Modules of blank margin counted on each side when paintEvent chooses the module size.
constexpr int kQuietZone = 4;

QColor withAlpha(QColor c, double opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// Renders the SVG at size by size on a transparent ground. With a valid tint, SourceIn fills only
// the pixels the icon already covers, so the icon keeps its shape and takes the tint's colour; a
// default QColor is invalid and leaves the icon's own colours.
QPixmap svgPixmap(const QString &path, int size, const QColor &tint = QColor())
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter p(&pixmap);
    renderer.render(&p, QRectF(0, 0, size, size));
    if (tint.isValid()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), tint);
    }
    return pixmap;
}

// A plain panel of one colour with rounded corners.
class Panel : public QWidget {
public:
    // The colour function is called on every paint, so a lambda that reads the theme follows theme
    // changes without rebuilding the panel.
    Panel(QWidget *parent, std::function<QColor()> color, double radius)
        : QWidget(parent), m_color(std::move(color)), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color());
        p.drawRoundedRect(rect(), m_radius, m_radius);
        if (hasFocus()) {
            // The keyboard focus.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(AppStyle::theme().secondary, 2));
            // Inset by one pixel so the 2-pixel pen lies inside the widget and is not cut off at
            // its edge.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
        }
    }

private:
    std::function<QColor()> m_color;
    double m_radius;
};

} // namespace

// ---- QrCodeView

QrCodeView::QrCodeView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QrCode"));
}

// Encodes the UTF-8 bytes in 8-bit mode at error-correction level M; version 0 lets libqrencode
// pick the smallest version that fits. Bit 0 of each libqrencode byte marks a dark module, written
// as grey 0, and a light module as 255. A text that cannot be encoded gives a null image, as an
// empty one does.
QImage QrCodeView::encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                     0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int n = code->width;
    QImage image(n, n, QImage::Format_Grayscale8);
    for (int y = 0; y < n; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < n; ++x)
            line[x] = (code->data[y * n + x] & 1) ? 0 : 255;
    }
    // Freed only after its modules are copied into the image, which owns its own pixels.
    QRcode_free(code);
    return image;
}

void QrCodeView::setText(const QString &text)
{
    // The same text skips both the re-encoding and the repaint.
    if (text == m_text)
        return;
    m_text = text;
    m_modules = encode(text);
    update();
}

void QrCodeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The white panel at 80 % opacity with rounded corners.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 204));
    p.drawRoundedRect(rect(), 8, 8);
    // Without modules only the blank panel is shown.
    if (m_modules.isNull())
        return;
    // Antialiasing is turned off so module edges fall on whole pixels with no grey seams between
    // them.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int n = m_modules.width();
    // Whole pixels per module that fit the shorter side over the code plus a quiet zone on both
    // sides. For example, a 25-module code in 220 pixels gives 220 / (25 + 8) = 6, so the code is
    // 150 pixels wide with 35 pixels on each side. The value never drops below 1.
    const int module = std::max(1, std::min(width(), height()) / (n + 2 * kQuietZone));
    const int x0 = (width() - module * n) / 2;
    const int y0 = (height() - module * n) / 2;
    p.setBrush(Qt::black);
    for (int y = 0; y < n; ++y) {
        const uchar *line = m_modules.constScanLine(y);
        for (int x = 0; x < n; ++x)
            if (line[x] == 0)
                p.drawRect(x0 + x * module, y0 + y * module, module, module);
    }
}

// ---- QrLoginCard

QrLoginCard::QrLoginCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QrLoginCard"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(48, 46, 48, 50); // 40 inside the card, plus room for its shadow
    column->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("扫码登录"), this);
    title->setFont(AppStyle::font(24));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(16);
    auto *hint = new QLabel(QStringLiteral("请使用Kestu移动端扫描二维码"), this);
    hint->setFont(AppStyle::font(14));
    hint->setAlignment(Qt::AlignCenter);
    // The palette is set inside the follow callback rather than once, so the hint's 40 % text
    // colour is taken from the current theme.
    AppStyle::follow(hint, [hint] {
        QPalette hintPalette = hint->palette();
        hintPalette.setColor(QPalette::WindowText, withAlpha(AppStyle::theme().bodyTextColor, 0.4));
        hint->setPalette(hintPalette);
    });
    column->addWidget(hint);
    column->addSpacing(24);

    // The square has no layout: its three children share its whole area and stack in creation
    // order, so the code lies at the bottom and the scan layer on top.
    m_square = new QWidget(this);
    m_square->setObjectName(QStringLiteral("QrSquare"));
    m_square->setFixedSize(kSquare, kSquare);
    column->addWidget(m_square, 0, Qt::AlignHCenter);

    // 1. The code.
    m_code = new QrCodeView(m_square);
    m_code->setGeometry(0, 0, kSquare, kSquare);

    // 2. The refresh layer.
    m_refreshLayer = new Panel(
        m_square, [] { return withAlpha(AppStyle::theme().bodyTextColor, 0.5); }, 8);
    m_refreshLayer->setObjectName(QStringLiteral("QrRefreshLayer"));
    m_refreshLayer->setGeometry(0, 0, kSquare, kSquare);
    m_refreshLayer->setCursor(Qt::PointingHandCursor);
    m_refreshLayer->setToolTip(QStringLiteral("刷新"));
    // Tab focus lets the keyboard reach the refresh layer; eventFilter repaints its focus ring and
    // treats Enter, Return and Space as a tap.
    m_refreshLayer->setFocusPolicy(Qt::TabFocus);
    m_refreshLayer->installEventFilter(this);
    {
        auto *v = new QVBoxLayout(m_refreshLayer);
        v->setSpacing(0);
        v->addStretch();
        auto *icon = new QLabel(m_refreshLayer);
        AppStyle::follow(icon, [icon] {
            icon->setPixmap(svgPixmap(QStringLiteral(":/assets/icons/ic_refresh.svg"), 32, AppStyle::theme().cardColor));
        });
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        v->addSpacing(8);
        m_refreshText = new QLabel(m_refreshLayer);
        m_refreshText->setObjectName(QStringLiteral("QrRefreshText"));
        m_refreshText->setFont(AppStyle::font(14));
        m_refreshText->setAlignment(Qt::AlignCenter);
        AppStyle::follow(m_refreshText, [text = m_refreshText] {
            QPalette pal = text->palette();
            pal.setColor(QPalette::WindowText, AppStyle::theme().cardColor);
            text->setPalette(pal);
        });
        v->addWidget(m_refreshText);
        v->addStretch();
        // The icon and text let the mouse through, so a click on them reaches the layer and its
        // filter. Only children that exist at this point are covered.
        for (auto *w : m_refreshLayer->findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // 3. The scan layer.
    m_scanLayer = new Panel(
        m_square, [] { return withAlpha(AppStyle::theme().cardColor, 0.8); }, 8);
    m_scanLayer->setObjectName(QStringLiteral("QrScanLayer"));
    m_scanLayer->setGeometry(0, 0, kSquare, kSquare);
    {
        auto *v = new QVBoxLayout(m_scanLayer);
        v->setSpacing(0);
        v->addStretch();
        // A 90-pixel frame: the tinted outer Panel shows as a one-pixel border around the inner
        // card-coloured Panel, the avatar sits 4 pixels in, and the tick covers the lower right
        // corner.
        auto *frame = new Panel(
            m_scanLayer, [] { return withAlpha(AppStyle::theme().bodyTextColor, 0.5); }, 0);
        frame->setFixedSize(90, 90);
        auto *inner = new Panel(
            frame, [] { return AppStyle::theme().cardColor; }, 0);
        inner->setGeometry(1, 1, 88, 88);
        m_avatar = new QLabel(frame);
        m_avatar->setObjectName(QStringLiteral("QrScannerAvatar"));
        m_avatar->setGeometry(4, 4, 82, 82);
        m_avatar->setScaledContents(true);
        auto *tick = new QLabel(frame);
        tick->setPixmap(svgPixmap(QStringLiteral(":/assets/icons/ic_right.svg"), 32));
        tick->setGeometry(90 - 32, 90 - 32, 32, 32);
        v->addSpacing(16);
        v->addWidget(frame, 0, Qt::AlignHCenter);
        v->addSpacing(16);
        m_scanText = new QLabel(m_scanLayer);
        m_scanText->setObjectName(QStringLiteral("QrScanText"));
        m_scanText->setFont(AppStyle::font(14));
        m_scanText->setAlignment(Qt::AlignCenter);
        v->addWidget(m_scanText);
        v->addStretch();
    }

    // Starts in state 4, the refreshing look, the same value LoginPage starts its own state at.
    setQrState(4);
}

// States 1 to 5 each have their own text, states above 5 read as refreshing, and 0 or below give
// an empty text, which leaves the code uncovered.
QString QrLoginCard::stateText(int qrState)
{
    switch (qrState) {
    case 1:
        return QStringLiteral("请在移动端确认登录");
    case 2:
        return QStringLiteral("正在登录...");
    case 3:
        return QStringLiteral("已过期，点我刷新");
    case 4:
        return QStringLiteral("正在刷新...");
    case 5:
        return QStringLiteral("刷新失败");
    default:
        return qrState > 5 ? QStringLiteral("正在刷新...") : QString();
    }
}

void QrLoginCard::setQrText(const QString &text)
{
    m_code->setText(text);
}

void QrLoginCard::setQrState(int qrState)
{
    const QString text = stateText(qrState);
    // The two layers never show together: the refresh layer above 2, the scan layer at 1 or 2,
    // otherwise neither. The hidden layer's text is cleared.
    m_refreshLayer->setVisible(qrState > 2);
    m_refreshText->setText(qrState > 2 ? text : QString());
    m_scanLayer->setVisible(qrState == 1 || qrState == 2);
    m_scanText->setText(qrState == 1 || qrState == 2 ? text : QString());
}

void QrLoginCard::setScannerAvatar(const QPixmap &avatar)
{
    m_avatar->setPixmap(avatar);
}

bool QrLoginCard::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses on the focused layer act as a tap; returning true keeps them from going any
    // further.
    if (watched == m_refreshLayer && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            emit refreshRequested();
            return true;
        }
    }
    if (watched == m_refreshLayer && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_refreshLayer->update();
    if (watched == m_refreshLayer && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Fires on release, and only while the pointer is still inside the layer, so pressing and
        // then dragging off cancels the tap.
        if (mouse->button() == Qt::LeftButton && m_refreshLayer->rect().contains(mouse->position().toPoint())) {
            emit refreshRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QrLoginCard::paintEvent(QPaintEvent *)
{
    // A raised card: a soft shadow under a rounded panel in the card colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The card is inset from the widget, more at the bottom, to leave room for the shadow that
    // falls downward.
    const QRectF card = QRectF(rect()).adjusted(8, 6, -8, -10);
    // Eight rings, each one pixel wider and shifted 3 pixels down, all at low alpha. Where they
    // overlap the shade adds up, so it is darkest near the card and fades outward.
    for (int i = 8; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, 6));
        p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 8 + i, 8 + i);
    }
    p.setBrush(AppStyle::theme().cardColor);
    p.drawRoundedRect(card, 8, 8);
}
