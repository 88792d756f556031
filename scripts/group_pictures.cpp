// Paints the pictures of the Me tab's group dialogs: a QR code on a card, with the
// group's name beneath. No real group stands behind them: the codes hold a plain note.
// Writes ic_qq_group.jpg and ic_wechat_group.png into the folder given as the only argument.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <qrencode.h>

namespace {

constexpr int kSize = 512;

QImage picture(const QColor &accent, const QString &title, const QByteArray &note)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A band in the accent colour with the title.
    p.fillRect(QRect(0, 0, kSize, 76), accent);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, kSize, 76), Qt::AlignCenter, title);

    // The code, 344 square, centred under the band.
    QRcode *code = QRcode_encodeString(note.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code)
        return {};
    const int modules = code->width;
    const double cell = 344.0 / modules;
    const QPointF origin((kSize - 344) / 2.0, 100);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (code->data[y * modules + x] & 1)
                p.drawRect(QRectF(origin.x() + x * cell, origin.y() + y * cell, cell + 0.5, cell + 0.5));
    QRcode_free(code);

    // A round badge in the middle, as group codes have.
    const QPointF centre = origin + QPointF(172, 172);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 34, 34);
    p.setBrush(accent);
    p.drawEllipse(centre, 28, 28);
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(centre.x() - 28, centre.y() - 28, 56, 56), Qt::AlignCenter, QStringLiteral("K"));

    f.setBold(false);
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(QColor(0x66, 0x66, 0x66));
    p.drawText(QRect(0, 452, kSize, 48), Qt::AlignCenter, QStringLiteral("Kestu 用户交流群（示例）"));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QImage qq = picture(QColor(0x12, 0xB7, 0xF5), QStringLiteral("QQ交流群"),
                              "Kestu QQ group: sample picture, no group behind it");
    const QImage wechat = picture(QColor(0x07, 0xC1, 0x60), QStringLiteral("微信交流群"),
                                  "Kestu WeChat group: sample picture, no group behind it");
    if (qq.isNull() || wechat.isNull() || !qq.save(folder + QStringLiteral("/ic_qq_group.jpg"), "JPG", 90)
        || !wechat.save(folder + QStringLiteral("/ic_wechat_group.png"), "PNG"))
        return 1;
    return 0;
}
