/*
 * Fetches images over HTTP and decodes them under byte and pixel limits, handing the result, or a
 * null image, to a callback. load first checks the URL with DialogUtil, then either passes it to a
 * test hook or sends a request through one shared QNetworkAccessManager that has a disk cache in
 * the app's cache folder. Handlers on the reply abort redirects to another origin and bodies over
 * kMaxBytes. When the reply finishes, a 200 body goes through decode, and the callback is skipped
 * if the owner is gone.
 */
#include "network_image_loader.h"

#include "network/api/dio_manager.h"
#include "utils/app_paths.h"
#include "utils/dialog_util/dialog_util.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

namespace {

// When set, load hands every allowed URL to it instead of the network.
NetworkImageLoader::Hook &hook()
{
    static NetworkImageLoader::Hook h;
    return h;
}

struct Client {
    // Freed while the application goes, so that its network thread never outlives it.
    QPointer<QNetworkAccessManager> nam;
    QString cacheFolder;
};

Client &client()
{
    static Client c;
    return c;
}

// Rebuilds the manager and its cache whenever the cache folder path differs from the one it was
// built for.
QNetworkAccessManager *manager()
{
    Client &c = client();
    const QString folder = QDir(AppPaths::cacheDir()).filePath(QStringLiteral("pictures"));
    if (c.nam && c.cacheFolder == folder)
        return c.nam;
    delete c.nam;
    c.nam = new QNetworkAccessManager;
    // Registered once per process; at shutdown it deletes whichever manager is current then.
    static const bool freedWithTheApplication = [] {
        qAddPostRoutine([] { delete client().nam; });
        return true;
    }();
    Q_UNUSED(freedWithTheApplication);
    auto *cache = new QNetworkDiskCache(c.nam);
    cache->setCacheDirectory(folder);
    cache->setMaximumCacheSize(100LL * 1024 * 1024);
    c.nam->setCache(cache);
    c.cacheFolder = folder;
    return c.nam;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // A missing port counts as 443 on both sides, so an address without a port matches one that
    // names the port explicitly.
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(443) == b.port(443);
}

void answerLater(QObject *owner, NetworkImageLoader::Done done, QImage image = QImage())
{
    // The callback runs from the event loop, never inside load, and is dropped if the owner is
    // destroyed first.
    QTimer::singleShot(0, owner, [done = std::move(done), image] { done(image); });
}

} // namespace

void NetworkImageLoader::setHookForTesting(Hook h)
{
    hook() = std::move(h);
}

void NetworkImageLoader::resetForTesting()
{
    delete client().nam;
    client() = Client();
}

QImage NetworkImageLoader::decode(const QByteArray &bytes, const QSize &size, Qt::AspectRatioMode mode)
{
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // A picture whose header claims more than the limit is refused before any pixel is read.
    if (full.isValid() && qint64(full.width()) * full.height() * 4 > qint64(kAllocationLimitMb) * 1024 * 1024)
        return QImage();
    // Scales down only when both sides shrink; images are never enlarged. For example, 4000×3000
    // fitted into 400×400 with KeepAspectRatio is read at 400×300.
    if (full.isValid() && size.isValid() && !size.isEmpty()) {
        const QSize target = full.scaled(size, mode);
        if (target.width() < full.width() && target.height() < full.height())
            reader.setScaledSize(target);
    }
    // The allocation limit is process-wide, so it is raised only around this read and then
    // restored.
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImage image = reader.read();
    QImageReader::setAllocationLimit(previous);
    return image;
}

void NetworkImageLoader::load(const QUrl &url, QObject *owner, Done done, const QSize &size,
                              Qt::AspectRatioMode mode)
{
    if (!DialogUtil::isAllowedImageUrl(url)) {
        answerLater(owner, std::move(done));
        return;
    }
    if (hook()) {
        hook()(url, owner, std::move(done));
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(DioManager::tlsConfiguration());
    // Each redirect waits for redirectAllowed from the handler below and is otherwise aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = manager()->get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url](const QUrl &target) {
        // Only to the same origin, and still under a public base.
        if (sameOrigin(url, target) && DialogUtil::isAllowedImageUrl(target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    // Aborts early when the announced Content-Length is already too large.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBytes)
            reply->abort();
    });
    // Also covers bodies with no length or an understated one.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxBytes)
            reply->abort();
    });
    QPointer<QObject> guard = owner;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done = std::move(done), size, mode] {
        // Scheduled before the owner check, so the reply is freed either way.
        reply->deleteLater();
        if (!guard)
            return;
        QImage image;
        // Any error, a non-200 status or failed decoding leaves the image null.
        if (reply->error() == QNetworkReply::NoError &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
            image = decode(reply->readAll(), size, mode);
        done(image);
    });
}
