#include "engine_view.h"

#include "main.h"
#include "plugin_interfaces.h"
#include "plugin_registry.h"
#include "provider/theme_state_provider.h"
#include "utils/launch_link.h"
#include "utils/log.h"
#include "utils/sp_keys.h"
#include "utils/startup_probe.h"
#include "utils/system_brightness.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace {

EngineView *g_current = nullptr;

class Registrar final : public PluginRegistrar {
public:
    explicit Registrar(QString key) : m_key(std::move(key)) {}
    void publish(QObject *plugin) override
    {
        // The engine keeps the plug-in for the rest of the process: the application owns
        // it and frees it when it goes, after every window.
        if (plugin && !plugin->parent())
            plugin->setParent(QCoreApplication::instance());
        PluginRegistry::instance().publish(m_key, plugin);
    }

private:
    QString m_key;
};

} // namespace

EngineView::EngineView(QWidget *parent, Entry entry)
    : QWidget(parent), m_entry(std::move(entry)), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(kMinimumSize);
    if (!m_entry)
        m_entry = [](EngineView *view) { appMain(view); };
    g_current = this;
    StartupProbe::installIfAsked();
    // The entry runs once the code that created the view has returned to the event
    // loop, so every plug-in it registered in the same step is there.
    QTimer::singleShot(0, this, &EngineView::runEntry);
}

EngineView::~EngineView()
{
    if (g_current == this)
        g_current = nullptr;
}

EngineView *EngineView::current()
{
    return g_current;
}

PluginRegistrar *EngineView::registrarForPlugin(const QString &key)
{
    m_registrars.push_back(std::make_unique<Registrar>(key));
    return m_registrars.back().get();
}

void EngineView::openLink(const QStringList &arguments)
{
    LaunchLink::open(LaunchLink::fromArguments(arguments));
}

void EngineView::setRootView(QWidget *root)
{
    if (m_root == root)
        return;
    if (m_root) {
        m_stack->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = root;
    if (root) {
        m_stack->addWidget(root);
        m_stack->setCurrentWidget(root);
    }
}

QWidget *EngineView::rootView() const
{
    return m_root;
}

QColor EngineView::startBackground()
{
    // The stored theme, read straight from the preferences: the settings store itself is
    // still loading (it waits for the keyring) when the window first shows.
    QVariantMap stored;
    if (auto *prefs = PluginRegistry::get<SharedPreferencesInterface>())
        stored = prefs->loadAll(nullptr);
    ThemeStateProvider themes;
    themes.themeIndex = stored.value(SpKeys::colorThemeIndex, 0).toInt();
    themes.followSystemDarkMode = stored.value(SpKeys::followSystemDarkMode, true).toBool();
    return themes.shownTheme(SystemBrightness::instance().isDark()).scaffoldBackground;
}

void EngineView::paintEvent(QPaintEvent *event)
{
    // Until the root view is there, the window shows the theme's background, not a blank
    // grey frame.
    if (!m_root) {
        if (!m_startBackground.isValid())
            m_startBackground = startBackground();
        QPainter(this).fillRect(rect(), m_startBackground);
        return;
    }
    QWidget::paintEvent(event);
}

void EngineView::runEntry()
{
    ++m_entryRuns;
    m_pluginsAtEntry = PluginRegistry::instance().keys().size();
    emit entryStarted();
    Log::d(QStringLiteral("engine: the application's entry runs"));
    m_entry(this);
}

extern "C" Q_DECL_EXPORT EngineViewHandle *kestu_engine_view_create(QWidget *parent)
{
    return new EngineView(parent);
}
