#pragma once
#include <QImage>
#include <QSize>
#include <QUrl>
#include <functional>

class QObject;

// The one loader of network pictures (the user's picture, task pictures, pictures in
// dialogs). Only https addresses under the configured public bases are fetched; an
// answer goes through a disk cache, follows redirects only to the same origin, is
// aborted past 10 MB, and is decoded with a 64 MB allocation limit, shrunk while
// decoding to the size it is shown at. Failures answer a null image. Answers come
// through the event loop, and only while `owner` lives.
class NetworkImageLoader {
public:
    static constexpr qint64 kMaxBytes = 10LL * 1024 * 1024;
    static constexpr int kAllocationLimitMb = 64;

    using Done = std::function<void(const QImage &)>;
    // How the picture is fitted into `size`: filled (cropped by the caller) or fitted
    // inside. An empty size decodes at full size. Pictures are never enlarged.
    static void load(const QUrl &url, QObject *owner, Done done, const QSize &size = QSize(),
                     Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding);

    // Decodes picture bytes within the caps above; a null image when they are refused.
    static QImage decode(const QByteArray &bytes, const QSize &size = QSize(),
                         Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding);

    // Tests replace the fetching (not the address check) with their own.
    using Hook = std::function<void(const QUrl &url, QObject *owner, Done done)>;
    static void setHookForTesting(Hook hook);
    // Forgets the network client and its cache (tests switching folders).
    static void resetForTesting();
};
