// The in-app web page: its pages' messages to "Toaster" become toasts, but only from the
// origin of the address the page was opened with.
#include "test_env.h"

#include "ui/app/overlay_host.h"
#include "web/web_view_page.h"
#include "utils/loading_util.h"
#include "utils/toast_util.h"

#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineHistory>
#include <QWebEngineView>
#include <memory>

namespace {

// Serves a few fixed pages on 127.0.0.1.
class PageServer : public QTcpServer {
public:
    // Response bodies keyed by request path; a path that is not a key is answered "404 Not Found"
    // with an empty body.
    QHash<QString, QByteArray> pages;

    PageServer()
    {
        // Drains every pending connection each time the signal fires, so connections that arrive
        // together are each given a reply handler.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // The path is the second space-separated token of the request line: "GET
                    // /own.html HTTP/1.1" gives "/own.html".
                    const QString path = QString::fromLatin1(request.split(' ').value(1));
                    const QByteArray body = pages.value(path);
                    const QByteArray status = pages.contains(path) ? "200 OK" : "404 Not Found";
                    // The Content-Length is the body's byte size, so the UTF-8 Chinese message is
                    // counted in bytes. "Connection: close" followed by disconnectFromHost ends
                    // each exchange after one reply.
                    s->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                // The socket deletes itself once the peer is gone; the server keeps no list of
                // sockets.
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

// Builds a page that posts the message to the Toaster object and only then sets the title to
// "posted", so a test that waits for that title knows the post call has already run.
QByteArray posting(const QByteArray &message)
{
    return "<html><body><script>Toaster.postMessage('" + message +
           "'); document.title = 'posted';</script></body></html>";
}

// Text of the label named "ToastText" in the current toast. It is empty when no toast is shown or
// the toast has no such label.
QString toastText()
{
    QWidget *t = ToastUtil::current();
    auto *label = t ? t->findChild<QLabel *>(QStringLiteral("ToastText")) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

class TstWebViewPage : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QWidget> host;
    PageServer server;
    QString base;      // http://127.0.0.1:port
    // Same server and port but a different host name, so the browser treats it as a separate
    // origin.
    QString otherBase; // http://localhost:port: another origin

    // The page is a child of host, so resetting host in cleanup also destroys every page a test
    // opened.
    WebViewPage *open(const QString &url)
    {
        auto *page = new WebViewPage(QStringLiteral("网页"), url, host.get());
        page->resize(host->size());
        page->show();
        return page;
    }
    bool waitForTitle(WebViewPage *page, const QString &title)
    {
        return QTest::qWaitFor([&] { return page->webView()->title() == title; }, 20000);
    }

private slots:
    void initTestCase()
    {
        // Port 0 by default, so the server picks a free port, and both base addresses are built
        // from it.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
        otherBase = QStringLiteral("http://localhost:%1").arg(server.serverPort());
        server.pages.insert(QStringLiteral("/own.html"), posting("来自页面"));
        server.pages.insert(QStringLiteral("/other.html"), posting("from elsewhere"));
        // Sends the browser to the other origin, whose page then posts "from elsewhere".
        server.pages.insert(QStringLiteral("/away.html"),
                            "<script>location.href = '" + otherBase.toUtf8() + "/other.html';</script>");
        // A same-origin navigation to own.html, so the message comes from a page other than the
        // one first opened.
        server.pages.insert(QStringLiteral("/next.html"), "<script>location.href = '/own.html';</script>");
        // A link that fills the page, for a user's click.
        server.pages.insert(QStringLiteral("/link.html"),
                            "<body style='margin:0'><a href='/own.html' style='display:block;width:100vw;height:100vh'>"
                            "next</a><script>document.title = 'link';</script></body>");
    }

    void init()
    {
        env = std::make_unique<TestEnv>();
        env->registerBasicPlugins();
        env->loadSettings();
        host = std::make_unique<QWidget>();
        host->resize(800, 600);
        OverlayHost::set(host.get());
        host->show();
    }
    void cleanup()
    {
        // Host is destroyed before env, so the pages go away while the environment still exists.
        host.reset();
        env.reset();
    }

    void ownOriginPostsAToast_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("the page itself") << QStringLiteral("/own.html");
        QTest::newRow("after a link on the same origin") << QStringLiteral("/next.html");
    }
    void ownOriginPostsAToast()
    {
        QFETCH(QString, path);
        WebViewPage *page = open(base + path);
        // Waiting for the title only proves the script ran; the toast may appear later, hence the
        // retrying comparison.
        QVERIFY(waitForTitle(page, QStringLiteral("posted")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("来自页面"), 10000);
        // The page stays as it is; the loading overlay is gone once it has loaded.
        QVERIFY(page->isVisible());
        QTRY_VERIFY(!LoadingUtil::isShowing());
    }

    void anotherOriginShowsNothing()
    {
        WebViewPage *page = open(base + QStringLiteral("/away.html"));
        QVERIFY(waitForTitle(page, QStringLiteral("posted")));
        // Confirms that the redirect really ended on the other origin before checking that nothing
        // was shown.
        QCOMPARE(page->webView()->url().host(), QStringLiteral("localhost"));
        // Give the message every chance to arrive; it must not become a toast.
        QTest::qWait(500);
        QCOMPARE(toastText(), QString());
        // The check compares origins, not whole URLs: any path under base is accepted, while the
        // current localhost page is refused.
        QVERIFY(!page->acceptsMessagesFrom(page->webView()->url()));
        QVERIFY(page->acceptsMessagesFrom(QUrl(base + QStringLiteral("/x"))));
    }

    void backWalksTheHistoryThenCloses()
    {
        WebViewPage *page = open(base + QStringLiteral("/link.html"));
        QVERIFY(waitForTitle(page, QStringLiteral("link")));
        // The user follows the link (a click with a user gesture makes a real history entry).
        QWidget *surface = page->webView()->focusProxy();
        QVERIFY(surface);
        // Each attempt clicks at (100, 100), inside the link that fills the page, then waits up to
        // 1.5 s. Attempts repeat for up to 15 s because early clicks can arrive before the view
        // handles input.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
                return QTest::qWaitFor([&] { return page->webView()->title() == QLatin1String("posted"); }, 1500);
            }(),
            15000);
        QVERIFY(page->webView()->history()->canGoBack());
        bool closed = false;
        connect(page, &WebViewPage::closed, this, [&] { closed = true; });
        // With history left, goBack navigates and does not emit closed. Once history is empty,
        // goBack emits closed, and it does so before returning, since the check follows
        // immediately.
        page->goBack();
        QVERIFY(!closed);
        QTRY_VERIFY_WITH_TIMEOUT(!page->webView()->history()->canGoBack(), 10000);
        page->goBack();
        QVERIFY(closed);
    }
};

int main(int argc, char **argv)
{
    // Existing values of both variables are kept. They must be set before QApplication is created,
    // as must the shared OpenGL context attribute that Qt WebEngine needs.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstWebViewPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_web_view_page.moc"
