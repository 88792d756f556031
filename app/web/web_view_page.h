#pragma once
#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebChannel;

// A web page inside the application, under its own title bar, with a menu that opens
// the same address in the system browser. Its pages may post short messages through
// the JavaScript object "Toaster" (Toaster.postMessage(text)); they show as info toasts,
// but only while the page shown is of the origin of the address it was opened with.
class WebViewPage : public QWidget {
    Q_OBJECT
public:
    enum class MenuOptions { openInBrowser };

    WebViewPage(const QString &title, const QString &url, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString url() const { return m_url; }
    QWebEngineView *webView() const { return m_view; }

    // Back: one step back in the page's own history, or closes the page.
    void goBack();
    void onMenu(MenuOptions option);

    // Whether a message from a page at `pageUrl` is accepted.
    bool acceptsMessagesFrom(const QUrl &pageUrl) const;

signals:
    void closed();

private:
    friend class ToasterChannel;
    void onToasterMessage(const QString &message);

    QString m_title;
    QString m_url;
    QWebEngineView *m_view = nullptr;
    QWebChannel *m_channel = nullptr;
};
