/*
 * Holds the frame's style in three process-wide values and announces changes through one notifier
 * object. set replaces all three values at once. follow runs a styling callback now and again on
 * each announcement. The font helpers read the same values, so widgets built after set and
 * followers re-run after it agree. installFonts registers name substitutions once, so the family
 * names used here resolve to installed fonts.
 */
#include "app_style.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace {
ThemeData g_theme = ThemeStateProvider::lightTheme(0xFF1F4E5F, 0xFF8FA7AF, 0xFFFF719A);
QString g_family = QStringLiteral("XiaWuWenKai");
double g_scale = 1.1;
} // namespace

const ThemeData &AppStyle::theme()
{
    return g_theme;
}

QString AppStyle::fontFamily()
{
    return g_family;
}

double AppStyle::textScale()
{
    return g_scale;
}

void AppStyle::set(const ThemeData &theme, const QString &family, double scale)
{
    // Compared before assigning, so calling set again with the same style re-runs no follower.
    const bool same = theme == g_theme && family == g_family && scale == g_scale;
    g_theme = theme;
    g_family = family;
    g_scale = scale;
    if (!same)
        emit notifier().changed();
}

AppStyleNotifier &AppStyle::notifier()
{
    static AppStyleNotifier instance;
    return instance;
}

void AppStyle::follow(QObject *owner, std::function<void()> apply)
{
    apply();
    // The connection's context is `owner`, so it ends when the owner is destroyed and `apply` is
    // never called on a dead widget.
    QObject::connect(&notifier(), &AppStyleNotifier::changed, owner, [apply = std::move(apply)] { apply(); });
}

void AppStyle::fillWithCard(QWidget *panel)
{
    panel->setAutoFillBackground(true);
    // Window and Base are both set, so the panel's background and the inputs that inherit its
    // palette share the card colour.
    follow(panel, [panel] {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, theme().cardColor);
        p.setColor(QPalette::Base, theme().cardColor);
        panel->setPalette(p);
    });
}

QFont AppStyle::font(double size, bool bold)
{
    QFont f = QApplication::font();
    // An empty family keeps the application font's family, which is the platform's font.
    if (!g_family.isEmpty())
        f.setFamilies({g_family});
    // The size is scaled and rounded, e.g. 14 at scale 1.1 gives 15.4, which rounds to 15; the
    // floor of 1 keeps a tiny size from reaching a pixel size of 0.
    f.setPixelSize(std::max(1, qRound(size * g_scale)));
    f.setBold(bold);
    return f;
}

QString AppStyle::fontFamilyFor(int choice)
{
    // Out-of-range choices clamp, e.g. -2 gives the empty family of choice 0 and 7 gives that of
    // choice 3.
    switch (std::clamp(choice, 0, 3)) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("XiaWuWenKai");
    case 2:
        return QStringLiteral("JingNanMaiYuan");
    default:
        return QStringLiteral("OPPOSans");
    }
}

double AppStyle::textScaleFor(int choice)
{
    static const double scales[] = {0.9, 1.0, 1.1, 1.2, 1.3, 1.4};
    // Six entries for choices 0 to 5; choice 2 gives 1.1, the same as the starting scale.
    return scales[std::clamp(choice, 0, 5)];
}

void AppStyle::installFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString cjkSans = QStringLiteral("Noto Sans CJK SC");
    // The listed substitutes are tried in order.
    QFont::insertSubstitutions(QStringLiteral("XiaWuWenKai"), {QStringLiteral("LXGW WenKai"), cjkSans});
    QFont::insertSubstitution(QStringLiteral("BebasNeue"), QStringLiteral("Bebas Neue"));
    QFont::insertSubstitution(QStringLiteral("RobotoCondensed"), QStringLiteral("Roboto Condensed"));
    // No free font carries these two; a CJK sans stands in.
    QFont::insertSubstitution(QStringLiteral("JingNanMaiYuan"), cjkSans);
    QFont::insertSubstitution(QStringLiteral("OPPOSans"), cjkSans);

    const QDir roboto(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted"));
    // A missing folder or no matching file gives an empty list, and nothing is loaded.
    const auto files = roboto.entryList({QStringLiteral("RobotoCondensed-*.ttf")}, QDir::Files);
    for (const QString &file : files)
        QFontDatabase::addApplicationFont(roboto.filePath(file));
}
