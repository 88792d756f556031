// Paints the round pictures of the focus timer's white-noise tracks and writes them as
// WebP into the folder given as the only argument. Used by make_focus_assets.sh.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {

// The motif coordinates in drawMotif are absolute pixels laid out for 128, so changing this size
// does not scale them.
constexpr int kSize = 128;

// One track's picture: the output name without extension, the gradient colours from centre to
// edge, and the motif number that drawMotif switches on.
struct Picture {
    const char *file;
    QColor inner, outer;
    int motif;
};

// The shared generator is advanced only by the rain, big-rain and universe motifs. Reordering the
// list or changing a stroke count therefore changes every later random picture. Each case sets the
// pen and brush it needs.
void drawMotif(QPainter &p, int motif, QRandomGenerator &rng)
{
    const QColor light(255, 255, 255, 190);
    p.setPen(QPen(light, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    switch (motif) {
    case 0: // rain: short slanted strokes
    case 7: // big rain: more of them, longer
        // Rain draws 14 strokes of length 10 and big rain 26 of length 18. The lower end sits 0.35
        // × len to the left, which is 3.5 px for rain.
        for (int i = 0; i < (motif == 0 ? 14 : 26); ++i) {
            // bounded excludes its upper limit, so x is in 20..109 and y in 15..99.
            const double x = rng.bounded(20, 110), y = rng.bounded(15, 100);
            const double len = motif == 0 ? 10 : 18;
            p.drawLine(QPointF(x, y), QPointF(x - len * 0.35, y + len));
        }
        break;
    case 1: // river: waves
    case 4: // ocean: wider waves
        for (int row = 0; row < 4; ++row) {
            QPainterPath wave;
            // Rows sit at y 38, 55, 72 and 89. The river uses period 8 and amplitude 4, the ocean
            // 14 and 7, and adding row shifts each row's phase.
            const double y = 38 + row * 17;
            wave.moveTo(10, y);
            for (int x = 10; x <= 118; x += 2)
                wave.lineTo(x, y + std::sin(x / (motif == 1 ? 8.0 : 14.0) + row) * (motif == 1 ? 4 : 7));
            p.drawPath(wave);
        }
        break;
    case 2: // forest: three trees
        p.setBrush(light);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            // Trees stand at x 36, 64 and 92; the middle one's base is 10 px higher (90 instead of
            // 100).
            const double cx = 36 + i * 28, base = 100 - (i % 2) * 10;
            QPolygonF tree{{cx, base - 58}, {cx - 17, base - 8}, {cx + 17, base - 8}};
            p.drawPolygon(tree);
            p.drawRect(QRectF(cx - 3, base - 10, 6, 12));
        }
        break;
    case 3: // birds: small arcs
        for (int i = 0; i < 5; ++i) {
            // Birds sit at y 40, 56, 72, 40 and 56, because i % 3 repeats after three.
            const double x = 24 + i * 17, y = 40 + (i % 3) * 16;
            QPainterPath bird;
            bird.moveTo(x - 9, y);
            bird.quadTo(x - 4, y - 7, x, y);
            bird.quadTo(x + 4, y - 7, x + 9, y);
            p.drawPath(bird);
        }
        break;
    case 5: { // fire: a flame
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 230, 150, 220));
        QPainterPath flame;
        flame.moveTo(64, 22);
        flame.cubicTo(96, 58, 90, 104, 64, 106);
        flame.cubicTo(38, 104, 32, 66, 52, 48);
        flame.cubicTo(52, 66, 60, 70, 64, 22);
        p.drawPath(flame);
        break;
    }
    case 6: // wind: curling lines
        for (int i = 0; i < 3; ++i) {
            QPainterPath gust;
            const double y = 44 + i * 18;
            gust.moveTo(16, y);
            gust.cubicTo(50, y - 6, 80, y + 6, 100, y);
            // A 270° sweep starting at -90° curls the end of the gust back over itself.
            gust.arcTo(QRectF(92, y - 14, 14, 14), -90, 270);
            p.drawPath(gust);
        }
        break;
    case 8: // sleep: a crescent moon and stars
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        {
            QPainterPath moon;
            moon.addEllipse(QPointF(60, 64), 32, 32);
            QPainterPath bite;
            bite.addEllipse(QPointF(76, 54), 28, 28);
            // Subtracting a smaller disc offset up and right leaves the crescent.
            p.drawPath(moon.subtracted(bite));
        }
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(84 + (i % 2) * 14, 30 + i * 16), 2.5, 2.5);
        break;
    default: // universe: stars and a ringed planet
        p.setPen(Qt::NoPen);
        p.setBrush(light);
        // The default also catches any motif number not listed, such as 9.
        for (int i = 0; i < 30; ++i)
            p.drawEllipse(QPointF(rng.bounded(10, 118), rng.bounded(10, 118)), 1.3, 1.3);
        p.setBrush(QColor(255, 220, 180, 220));
        p.drawEllipse(QPointF(64, 64), 18, 18);
        p.setPen(QPen(light, 3));
        p.setBrush(Qt::NoBrush);
        // The flat 34 × 9 ellipse is drawn after the planet so the ring crosses over it.
        p.drawEllipse(QPointF(64, 64), 34, 9);
        break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Exit status 2 means wrong usage, 1 a failed write, and 0 success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const Picture pictures[] = {
        {"white_noise_rain", QColor(0x7F, 0xB3, 0xD5), QColor(0x2E, 0x5C, 0x8A), 0},
        {"white_noise_river", QColor(0x76, 0xD7, 0xC4), QColor(0x1A, 0x7F, 0x8E), 1},
        {"white_noise_forest", QColor(0x9B, 0xD7, 0x7A), QColor(0x2E, 0x6B, 0x30), 2},
        {"white_noise_bird", QColor(0xF9, 0xE7, 0x9F), QColor(0xE6, 0x8A, 0x2E), 3},
        {"white_noise_ocean", QColor(0x5D, 0xAD, 0xE2), QColor(0x15, 0x3E, 0x75), 4},
        {"white_noise_fire", QColor(0xF5, 0xB0, 0x41), QColor(0xA0, 0x26, 0x1A), 5},
        {"white_noise_wind", QColor(0xD6, 0xEA, 0xF8), QColor(0x5D, 0x6D, 0x7E), 6},
        {"white_noise_big_rain", QColor(0x85, 0x92, 0x9E), QColor(0x1C, 0x28, 0x33), 7},
        {"white_noise_sleep", QColor(0x8E, 0x7C, 0xC3), QColor(0x2C, 0x1F, 0x5E), 8},
        {"white_noise_universe", QColor(0x4A, 0x23, 0x5A), QColor(0x0B, 0x0B, 0x1E), 9},
    };
    // One generator is shared by all pictures in list order.
    QRandomGenerator rng(20260314); // fixed: the same pictures at every run
    for (const Picture &pic : pictures) {
        // Premultiplied ARGB filled transparent keeps the corners outside the disc transparent in
        // the WebP.
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient centre (51.2, 44.8) sits up and left of the middle with radius 96, so the
        // light side is upper left.
        QRadialGradient fill(QPointF(kSize * 0.4, kSize * 0.35), kSize * 0.75);
        fill.setColorAt(0, pic.inner);
        fill.setColorAt(1, pic.outer);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(0, 0, kSize, kSize));
        // The clip is set after the disc is filled, so motif strokes near the edge cannot spill
        // into the transparent corners.
        p.setClipRegion(QRegion(0, 0, kSize, kSize, QRegion::Ellipse));
        drawMotif(p, pic.motif, rng);
        // The painter is ended before saving, so all drawing is in the image.
        p.end();
        const QString path = dir + QLatin1Char('/') + QLatin1String(pic.file) + QStringLiteral(".webp");
        // Quality 80. The loop stops at the first failed write, and pictures written before it
        // stay on disk.
        if (!image.save(path, "WEBP", 80)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
