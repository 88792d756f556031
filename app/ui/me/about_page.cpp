#include "about_page.h"

#include "config/my_config.h"
#include "ui/app/app_style.h"
#include "ui/common/setting_row.h"
#include "utils/check_util.h"
#include "utils/clock.h"
#include "utils/package_util.h"
#include "utils/page_util.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Takes the colour by value and replaces only its alpha, so the theme colour passed in stays
// unchanged.
QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

constexpr int kFirstYear = 2018;

} // namespace

void AboutPage::openUserAgreement(const QWidget *context)
{
    PageUtil::openWebPage(context, QStringLiteral("用户协议"), MyConfig::instance().userAgreementUrl);
}

void AboutPage::openPrivacyPolicy(const QWidget *context)
{
    PageUtil::openWebPage(context, QStringLiteral("隐私政策"), MyConfig::instance().privacyPolicyUrl);
}

// Fills the configured notice template by plain text replacement: "{from}-{to} {maker}" becomes
// "2018-" followed by the given year, a space and the configured maker name. A placeholder missing
// from the template is simply not added, and unknown braces stay as written.
QString AboutPage::footerText(int year)
{
    QString text = MyConfig::instance().copyrightNotice;
    text.replace(QLatin1String("{from}"), QString::number(kFirstYear));
    text.replace(QLatin1String("{to}"), QString::number(year));
    text.replace(QLatin1String("{maker}"), MyConfig::instance().makerName);
    return text;
}

AboutPage::AboutPage(QWidget *parent) : PageScaffold(QStringLiteral("关于"), parent)
{
    setObjectName(QStringLiteral("AboutPage"));
    const ThemeData &t = AppStyle::theme();
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("AboutColumn"));
    column->setAutoFillBackground(true);
    QPalette pal = column->palette();
    // An invalid theme colour leaves the palette's own window colour in place.
    if (t.scaffoldBackground.isValid())
        pal.setColor(QPalette::Window, t.scaffoldBackground);
    column->setPalette(pal);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // The row handlers outlive this constructor, so they capture this guarded pointer rather than
    // this and check it on each tap.
    const QPointer<AboutPage> self(this);
    // Each row gets bold text, is parented to the column and is appended to m_rows in creation
    // order, which is the order row() searches.
    const auto add = [&](SettingRow::Options o) {
        o.boldText = true;
        auto *row = new SettingRow(std::move(o), column);
        m_rows << row;
        v->addWidget(row);
        return row;
    };
    const auto link = [&](const QString &text, std::function<void()> tap) {
        SettingRow::Options o;
        o.text = text;
        o.onTap = std::move(tap);
        return add(std::move(o));
    };

    v->addSpacing(16);
    link(QStringLiteral("用户协议"), [self] {
        if (self)
            openUserAgreement(self);
    });
    v->addSpacing(1);
    link(QStringLiteral("隐私政策"), [self] {
        if (self)
            openPrivacyPolicy(self);
    });
    v->addSpacing(16);
    link(QStringLiteral("应用官网"), [self] {
        if (self)
            PageUtil::openWebPage(self, QStringLiteral("应用官网"), MyConfig::instance().productPageUrl, true);
    });
    v->addSpacing(1);

    SettingRow::Options version;
    version.text = QStringLiteral("软件版本");
    // Plain text format keeps a version string from ever being read as rich text.
    auto *versionText = new QLabel(PackageUtil::getVersion());
    versionText->setObjectName(QStringLiteral("VersionText"));
    versionText->setTextFormat(Qt::PlainText);
    versionText->setFont(AppStyle::font(14));
    QPalette vp = versionText->palette();
    // Version text is drawn at 60% opacity of the body text colour, falling back to textColor when
    // the theme has none.
    vp.setColor(QPalette::WindowText, withAlpha(t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor, 0.6));
    versionText->setPalette(vp);
    version.afterText = versionText;
    // The badge (iOS goes without it; the row reacts everywhere).
    auto *badge = new QLabel(QStringLiteral("检查更新"));
    badge->setObjectName(QStringLiteral("CheckUpdateBadge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(AppStyle::font(12));
    // The colour goes into the stylesheet as #AARRGGBB, so any alpha in the theme colour is kept.
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 4px; padding: 4px 8px; }")
                             .arg((t.secondary.isValid() ? t.secondary : t.primary).name(QColor::HexArgb)));
    auto *badgeBox = new QWidget;
    auto *bh = new QHBoxLayout(badgeBox);
    bh->setContentsMargins(0, 0, 8, 0); // with the row's own 16: 24 after the badge
    bh->addWidget(badge, 0, Qt::AlignVCenter); // as high as its text and padding, not the row
    version.valueWidget = badgeBox;
    // The whole version row starts the check, not only the badge; the result of checkUpdate is
    // discarded.
    version.onTap = [self] {
        if (self)
            (void)CheckUtil::checkUpdate(self, true);
    };
    add(std::move(version));

    v->addSpacing(48);
    // The end year is read once, at construction; a page left open while the year changes keeps
    // showing the old year.
    m_footer = new QLabel(footerText(Clock::today().year()), column);
    m_footer->setObjectName(QStringLiteral("AboutFooter"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setWordWrap(true);
    m_footer->setFont(AppStyle::font(12));
    QPalette fp = m_footer->palette();
    // At 30% opacity the footer is fainter than the 60% version text.
    fp.setColor(QPalette::WindowText, withAlpha(t.bodyTextColor.isValid() ? t.bodyTextColor : t.textColor, 0.3));
    m_footer->setPalette(fp);
    v->addWidget(m_footer);
    v->addSpacing(48);
    // The stretch keeps the rows at the top when the viewport is taller than the column.
    v->addStretch(1);

    auto *scroll = new QScrollArea;
    // With a resizable widget the column follows the viewport's width, so the footer wraps instead
    // of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);
    setBody(scroll);
}

// Linear search by exact text: with duplicate texts the first row created wins, and nullptr comes
// back when none matches.
SettingRow *AboutPage::row(const QString &text) const
{
    for (auto *r : m_rows)
        if (r->options().text == text)
            return r;
    return nullptr;
}
