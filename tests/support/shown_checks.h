#pragma once
// What the user sees of a label's colour and of a button's shortcut, for tests of text
// shown exactly as typed and in the colour it is given.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "shown_text.h" // shown_text::inToolTip, shown_text::onButton

namespace shown {

// Whether a button with this text gets an Alt shortcut.
inline bool hasMnemonic(const QString &text)
{
    return !QKeySequence::mnemonic(text).isEmpty();
}

// The pixel of `area` that differs most from `background`: the core of the text drawn
// there, in the colour the text is drawn with (blended over the background).
inline QColor ink(const QImage &image, const QRect &area, const QColor &background)
{
    QColor best = background;
    int bestDistance = -1;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                + qAbs(c.blue() - background.blue());
            if (d > bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

// The colour most pixels of `image` have: the background behind a line of text.
inline QColor mostCommon(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// What the window shows of `label` (scrolled into view): the part of it that is not hidden (by a scrolling
// area's edge or by what lies over it), grabbed from the window, so that the label's own
// background and everything over it count.
inline QImage shownPart(QWidget *label)
{
    for (QWidget *w = label->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(label);
            break;
        }
    QWidget *top = label->window();
    const QRect visible = label->visibleRegion().boundingRect();
    if (visible.isEmpty())
        return {};
    const QImage shot = top->grab(QRect(label->mapTo(top, visible.topLeft()), visible.size())).toImage();
    if (qEnvironmentVariableIsSet("SHOWN_DUMP"))
        shot.save(QStringLiteral("/tmp/shown_%1.png").arg(label->objectName()));
    return shot;
}

// The colour the text of `label` is drawn in, as the window shows it: the pixel farthest
// from the label's background.
inline QColor inkOf(QWidget *label)
{
    const QImage shot = shownPart(label);
    return ink(shot, shot.rect(), mostCommon(shot));
}

// The background behind `label`, as the window shows it.
inline QColor backgroundOf(QWidget *label)
{
    return mostCommon(shownPart(label));
}

// `color` (with its alpha) laid over an opaque `background`.
inline QColor over(const QColor &color, const QColor &background)
{
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

// Whether `ink` (the strongest pixel of a text) is `color` drawn over `background`: it lies
// on the line from the background to `color` laid over it, at least half way (antialiased
// strokes of small text rarely cover a pixel whole) and not beyond.
inline bool drawnIn(const QColor &ink, const QColor &color, const QColor &background)
{
    const QColor full = over(color, background);
    const double v[3] = {double(full.red() - background.red()), double(full.green() - background.green()),
                         double(full.blue() - background.blue())};
    const double w[3] = {double(ink.red() - background.red()), double(ink.green() - background.green()),
                         double(ink.blue() - background.blue())};
    const double vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (vv < 1)
        return false;
    const double c = (w[0] * v[0] + w[1] * v[1] + w[2] * v[2]) / vv;
    double residual = 0;
    for (int i = 0; i < 3; ++i)
        residual += (w[i] - c * v[i]) * (w[i] - c * v[i]);
    return c >= 0.5 && c <= 1.15 && residual <= 20 * 20;
}

inline bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Labels under `root` that were given a text colour (WindowText) but draw with another
// role, as a label inside a button does unless the button says otherwise.
inline QList<QLabel *> labelsNotInTheirColour(QWidget *root)
{
    QList<QLabel *> out;
    for (QLabel *l : root->findChildren<QLabel *>()) {
        const QPalette &p = l->palette();
        const bool lost = p.color(l->foregroundRole()) != p.color(QPalette::WindowText);
        if (lost && !l->text().isEmpty())
            out << l;
    }
    return out;
}

// The texts of labelsNotInTheirColour(root), for a failure message; empty when there are none.
inline QString labelsNotInTheirColourText(QWidget *root)
{
    QStringList wrong;
    for (QLabel *l : labelsNotInTheirColour(root))
        wrong << l->text();
    return wrong.join(QLatin1String(" | "));
}

// Empty when `label` is drawn in `color` over its background; else what it is drawn in
// against what was wanted, for a failure message.
inline QString notDrawnIn(QWidget *label, const QColor &color)
{
    const QColor background = backgroundOf(label);
    const QColor ink = inkOf(label);
    if (drawnIn(ink, color, background))
        return QString();
    return ink.name() + QLatin1String(" != ") + over(color, background).name();
}

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white), as
// the accessibility guidelines of the web count it.
inline double contrast(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Empty when what is drawn in `area` of `image` (a text, an icon) stands out from the
// background of `area` with a contrast of at least `least`; else its colour, the
// background's and the ratio, for a failure message.
inline QString unreadableIn(const QImage &image, const QRect &area, double least = 3.0)
{
    const QImage part = image.copy(area.intersected(image.rect()));
    if (part.isNull())
        return QStringLiteral("nothing shown");
    const QColor background = mostCommon(part);
    const QColor strongest = ink(part, part.rect(), background);
    const double ratio = contrast(strongest, background);
    if (ratio >= least)
        return QString();
    return QStringLiteral("%1 on %2 (%3:1)").arg(strongest.name(), background.name()).arg(ratio, 0, 'f', 2);
}

// The same for what the window shows of `widget`.
inline QString unreadable(QWidget *widget, double least = 3.0)
{
    const QImage shot = shownPart(widget);
    return unreadableIn(shot, shot.rect(), least);
}

} // namespace shown
