/*
 * A web page under a title bar that has a back button and a menu. At document creation a script
 * defines window.Toaster. It queues messages until the web channel connects, then passes them to
 * ToasterChannel. ToasterChannel hands them to onToasterMessage, which shows them as info toasts
 * only while the page is on the origin it was opened with. Navigation signals drive the loading
 * indicator. The exported C entry builds the page for the separately loaded module.
 */
#include "web_view_page.h"

#include "ui/app/app_style.h"
#include "utils/dialog_util/dialog_route.h"
#include "utils/loading_util.h"
#include "utils/toast_util.h"
#include "utils/url_util.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

// The object behind the page's "Toaster".
class ToasterChannel : public QObject {
    Q_OBJECT
public:
    // Parented to the page, so the page owns and outlives it.
    explicit ToasterChannel(WebViewPage *page) : QObject(page), m_page(page) {}
    // Q_INVOKABLE makes the method callable from the page's JavaScript through the channel.
    Q_INVOKABLE void postMessage(const QString &message) { m_page->onToasterMessage(message); }

private:
    WebViewPage *m_page;
};

namespace {

QString channelScript()
{
    // Qt's bundled qwebchannel.js from resources. If it cannot be read, only the wrapper remains,
    // and the wrapper returns early because QWebChannel is undefined.
    QFile lib(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (lib.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(lib.readAll());
    // Messages posted before the channel connects are queued and sent in order once it does.
    source += QStringLiteral(R"JS(
;(function () {
  if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') return;
  var target = null, waiting = [];
  window.Toaster = { postMessage: function (m) { m = String(m); if (target) target.postMessage(m); else waiting.push(m); } };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    target = channel.objects.Toaster;
    waiting.forEach(function (m) { target.postMessage(m); });
    waiting = [];
  });
})();
)JS");
    return source;
}

} // namespace

WebViewPage::WebViewPage(const QString &title, const QString &url, QWidget *parent)
    : QWidget(parent), m_title(title), m_url(url)
{
    setObjectName(QStringLiteral("WebViewPage"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("WebViewTitleBar"));
    bar->setFixedHeight(56);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 0, 4, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("BackButton"));
    back->setText(QStringLiteral("←"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("返回"));
    connect(back, &QToolButton::clicked, this, &WebViewPage::goBack);
    back->setAccessibleName(back->toolTip());
    DialogRoute::setBackButton(back); // Esc goes back as the arrow does
    h->addWidget(back);
    auto *titleLabel = new QLabel(title, bar);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(AppStyle::font(18, true));
    h->addWidget(titleLabel, 1);
    auto *menuButton = new QToolButton(bar);
    menuButton->setObjectName(QStringLiteral("MenuButton"));
    menuButton->setText(QStringLiteral("⋮"));
    menuButton->setAutoRaise(true);
    menuButton->setToolTip(QStringLiteral("更多"));
    menuButton->setAccessibleName(menuButton->toolTip());
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(menuButton);
    menu->addAction(QStringLiteral("在浏览器中打开"), this, [this] { onMenu(MenuOptions::openInBrowser); });
    menuButton->setMenu(menu);
    h->addWidget(menuButton);
    v->addWidget(bar);

    m_view = new QWebEngineView(this);
    QWebEnginePage *page = m_view->page();
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // Media waits for a user gesture before it plays.
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);

    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("Toaster"), new ToasterChannel(this));
    // The channel lives in the main world, the same world as the injected script, so the script
    // can reach qt.webChannelTransport.
    page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("toaster"));
    script.setSourceCode(channelScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Only the top frame gets Toaster.
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);

    // Each navigation shows the indicator, and each finished load dismisses it, whether or not the
    // load succeeded.
    connect(m_view, &QWebEngineView::loadStarted, this, [] { LoadingUtil::show(QStringLiteral("正在加载...")); });
    connect(m_view, &QWebEngineView::loadFinished, this, [] { LoadingUtil::dismiss(); });
    v->addWidget(m_view, 1);

    m_view->load(QUrl(url));
}

bool WebViewPage::acceptsMessagesFrom(const QUrl &pageUrl) const
{
    const QUrl own(m_url);
    // Pages without a network origin (file:, data:, about:) send nothing.
    if (own.host().isEmpty() || pageUrl.host().isEmpty())
        return false;
    auto defaultPort = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    // Schemes must match exactly; hosts are compared without regard to case.
    return pageUrl.scheme() == own.scheme() && pageUrl.host().compare(own.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(pageUrl) == defaultPort(own);
}

void WebViewPage::onToasterMessage(const QString &message)
{
    // The page's current address is checked, so after navigating to another site its messages are
    // dropped.
    if (!acceptsMessagesFrom(m_view->page()->url()))
        return;
    ToastUtil::showInfo(message);
}

void WebViewPage::goBack()
{
    // History is walked back first; the page closes only when there is nothing to go back to.
    if (m_view->history()->canGoBack()) {
        m_view->back();
        return;
    }
    // closed is emitted before the route closes the page.
    emit closed();
    if (auto *route = DialogRoute::of(this))
        route->close();
}

void WebViewPage::onMenu(MenuOptions option)
{
    if (option == MenuOptions::openInBrowser)
        UrlUtil::launchUrl(m_url); // the address the page was opened with
}

#include "web_view_page.moc"

// extern "C" keeps the name unmangled, so it matches the symbol the loader resolves by name.
extern "C" Q_DECL_EXPORT QWidget *kestu_web_view_page_create(const QString &title, const QString &url)
{
    return new WebViewPage(title, url);
}
