#include "my_app.h"

#include "app_style.h"
#include "generated/l10n.h"
#include "overlay_host.h"
#include "provider/global_setting_provider.h"
#include "provider/language_provider.h"
#include "provider/theme_state_provider.h"
#include "provider/theme_wrapper.h"
#include "provider/user_info_provider.h"
#include "provider/welcome_provider.h"
#include "responsive.h"
#include "ui/index/index_page.h"
#include "ui/login/left_login_page.h"
#include "ui/login/login_page.h"
#include "ui/welcome/welcome_page1.h"
#include "ui/welcome/welcome_page2.h"
#include "ui/welcome/welcome_page3.h"
#include "ui/welcome/welcome_page4.h"
#include "ui/welcome/welcome_page7.h"
#include "ui/welcome/welcome_page8.h"
#include "utils/color_util.h"
#include "utils/system_brightness.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

MyApp::MyApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyApp"));
    setAutoFillBackground(true);
    AppStyle::installFonts();
    OverlayHost::set(this);
    ColorUtil::setPrimaryColorAccessor([] { return AppStyle::theme().primary; });

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // The holders the frame reads; the language is read without listening.
    ThemeWrapper::of<LanguageProvider>();
    const auto listen = [this](ChangeNotifier &holder) {
        connect(&holder, &ChangeNotifier::changed, this, &MyApp::scheduleRebuild);
    };
    listen(ThemeWrapper::of<ThemeStateProvider>());
    listen(ThemeWrapper::of<UserInfoProvider>());
    listen(ThemeWrapper::of<WelcomeProvider>());
    listen(ThemeWrapper::of<GlobalSettingProvider>());
    connect(&SystemBrightness::instance(), &SystemBrightness::changed, this, &MyApp::scheduleRebuild);
    // What is painted (not styled through AppStyle::follow) takes a new style at its
    // next paint: repaint everything shown.
    connect(&AppStyle::notifier(), &AppStyleNotifier::changed, this, qOverload<>(&QWidget::update));

    m_homeKind = chooseHome();
    rebuild();
}

MyApp::~MyApp() = default;

void MyApp::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        auto *button = qobject_cast<QAbstractButton *>(window()->focusWidget());
        if (button && isAncestorOf(button) && button->isEnabled() && button->isVisible()) {
            event->accept();
            // Held down, the key presses once.
            if (!event->isAutoRepeat())
                button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QString MyApp::deviceLocaleName()
{
    const QString languages = qEnvironmentVariable("LANGUAGE");
    const QString first = languages.section(QLatin1Char(':'), 0, 0, QString::SectionSkipEmpty);
    if (!first.isEmpty())
        return first;
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QLocale MyApp::resolveLocale(const std::optional<QLocale> &chosen, const QString &deviceName)
{
    if (chosen)
        return *chosen;
    // "zh_Hant_TW.UTF-8@x", "zh-Hant-HK", "zh_TW": language, then optional script and
    // region; the encoding and the modifier play no part.
    QString name = deviceName.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // The language code as Qt reads it, so that deprecated codes take their current form.
    const bool chinese = !parts.isEmpty() && QLocale(parts.first()).language() == QLocale::Chinese
        && parts.first().size() <= 3;
    if (chinese) {
        const bool hant = parts.size() > 1 && parts.at(1).compare(QLatin1String("Hant"), Qt::CaseInsensitive) == 0;
        if (hant)
            return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong);
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    }
    return QLocale(QLocale::English);
}

MyApp::Home MyApp::chooseHome()
{
    switch (ThemeWrapper::of<WelcomeProvider>().getCurrentPage()) {
    case WelcomeProvider::Page::Page1:
        return Home::Welcome1;
    case WelcomeProvider::Page::Page2:
        return Home::Welcome2;
    case WelcomeProvider::Page::Page3:
        return Home::Welcome3;
    case WelcomeProvider::Page::Page4:
        return Home::Welcome4;
    case WelcomeProvider::Page::Page7:
        return Home::Welcome7;
    case WelcomeProvider::Page::Page8:
        return Home::Welcome8;
    case WelcomeProvider::Page::None:
        break;
    }
    if (ThemeWrapper::of<UserInfoProvider>().userId == -1)
        return Home::Login;
    return Home::Index;
}

void MyApp::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void MyApp::rebuild()
{
    // Language.
    const QLocale locale = resolveLocale(ThemeWrapper::of<LanguageProvider>().locale(), deviceLocaleName());
    S::load(locale);
    setLocale(locale);

    // Theme, font family and text scale, for everything below (overlays included).
    const auto &themes = ThemeWrapper::of<ThemeStateProvider>();
    const auto &global = ThemeWrapper::of<GlobalSettingProvider>();
    const ThemeData shown = themes.shownTheme(SystemBrightness::instance().isDark());
    AppStyle::set(shown, AppStyle::fontFamilyFor(global.fontFamily), AppStyle::textScaleFor(global.fontSize));
    setPalette(shown.palette());
    setFont(AppStyle::font(14));

    // Title.
    const QString title = S::of(this).appName();
    setWindowTitle(title);
    if (window() != this)
        window()->setWindowTitle(title);

    // Home screen; the one on screen stays (with its state) while the choice holds.
    const Home kind = chooseHome();
    if (m_home && kind == m_homeKind)
        return;
    m_homeKind = kind;
    if (m_home) {
        m_layout->removeWidget(m_home);
        m_home->hide();
        m_home->deleteLater();
    }
    m_home = buildHome(kind);
    m_layout->addWidget(m_home);
    // Below the overlays: a dialog opened as the home screen changes stays on top.
    m_home->lower();
    m_home->show();
}

QWidget *MyApp::buildHome(Home kind)
{
    switch (kind) {
    case Home::Welcome1:
        return new WelcomePage1(this);
    case Home::Welcome2:
        return new WelcomePage2(this);
    case Home::Welcome3:
        return new WelcomePage3(this);
    case Home::Welcome4:
        return new WelcomePage4(this);
    case Home::Welcome7:
        return new WelcomePage7(this);
    case Home::Welcome8:
        return new WelcomePage8(this);
    case Home::Login: {
        if (!Responsive::isLarge(this))
            return new LoginPage(this);
        // The promotional panel beside the sign-in page, 9 : 8.
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("LoginRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(new LeftLoginPage(row), 9);
        h->addWidget(new LoginPage(row), 8);
        return row;
    }
    case Home::Index:
        // On small and medium layouts the detail page of the selected task would lie over
        // the root page; a desktop is always large, where the root page shows it itself.
        return new IndexPage(this);
    }
    return new QWidget(this);
}
