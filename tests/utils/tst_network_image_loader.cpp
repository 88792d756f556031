// The picture loader against a loopback HTTPS server of its own: the address check,
// redirects, the size caps, decoding at the shown size and the disk cache.
#include "config/my_config.h"
#include "standin_certificates.h"
#include "standin_http.h"
#include "test_env.h"
#include "utils/network_image_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <optional>

namespace {

// Encodes a solid blue picture of the given size as PNG bytes in memory, so every answer body is a
// real file the loader can decode.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small real PNG whose header claims another size (the checksum of the header made good).
QByteArray pngClaiming(int width, int height)
{
    // Starts from a genuine 2 x 2 PNG and rewrites only the header fields, so the body stays tiny
    // while its header asks a decoder for the claimed size.
    QByteArray bytes = png(2, 2);
    // IHDR data starts at 16: width, height (big endian).
    qToBigEndian<quint32>(quint32(width), bytes.data() + 16);
    qToBigEndian<quint32>(quint32(height), bytes.data() + 20);
    // The CRC covers the chunk type and data (12 .. 29) and sits at 29.
    quint32 crc = 0xFFFFFFFFu;
    // Bitwise CRC-32, one byte at a time with eight shift steps per byte, over the bytes from 12
    // up to 28.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The final inversion completes the checksum; with a header that no longer matches its CRC,
    // the picture could fail as corrupt rather than as too large.
    qToBigEndian<quint32>(crc ^ 0xFFFFFFFFu, bytes.data() + 29);
    return bytes;
}

// Builds a complete raw HTTP/1.1 response with an image/png type and the exact body length; extra
// header lines such as Location or Cache-Control go in before the keep-alive line and the blank
// line that ends the headers.
QByteArray answer(int status, const QByteArray &body, const QByteArray &extra = QByteArray())
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: image/png\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n" + extra + "Connection: keep-alive\r\n\r\n" + body;
}

} // namespace

// Drives NetworkImageLoader end to end: one certificate set and one loopback server serve the
// whole run, while init gives each test a fresh environment and config, and the server handler
// logs every path it sees.
class TstNetworkImageLoader : public QObject {
    Q_OBJECT

    std::optional<TestEnv> env;
    // Holds the generated certificate files for the whole run; the server identity and the CA path
    // written to the config both come from it.
    QTemporaryDir certFolder;
    StandinCertificates certificates;
    StandinHttpServer server;
    // Every request path in arrival order, appended by the server handler and cleared in init;
    // tests compare it to prove which requests were made and which were not.
    QStringList requested;
    QString base; // https://127.0.0.1:<port>

    // Starts a load and spins the event loop until the callback fires. nullopt means no answer
    // within 10 s, while an answer holding a null image means the loader refused or failed. The
    // owner lives on this stack frame, so it dies when the wait returns.
    std::optional<QImage> loadAndWait(const QString &url, const QSize &size = QSize(),
                                      Qt::AspectRatioMode mode = Qt::KeepAspectRatioByExpanding)
    {
        std::optional<QImage> result;
        QObject owner;
        NetworkImageLoader::load(QUrl(url), &owner, [&](const QImage &image) { result = image; }, size, mode);
        // qWaitFor keeps processing events, which lets the loader's network replies and the
        // captured callback run on this thread.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return std::nullopt;
        return result;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Generates a CA plus a server certificate and key once; any failure message becomes the
        // assertion text.
        QVERIFY2(StandinCertificates::generate(certFolder.path(), &certificates, &error), qPrintable(error));
        QVERIFY2(server.setIdentity(certificates.serverCertificate, certificates.serverKey, &error), qPrintable(error));
        // Port 0 lets the system choose a free port, so base can only be built after listen
        // succeeds.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        base = QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort());
        server.setHandler([this](const HttpRequest &request, HttpResponder responder) {
            // Logged before answering, so 404s and the first leg of every redirect also appear in
            // requested, in order.
            requested << request.path;
            const QString path = request.path;
            // Both ok.png paths serve the same 400 x 300 picture with a one-hour max-age; /other/
            // lies outside the configured base. big.png is a valid 8 x 8 PNG followed by kMaxBytes
            // zero bytes, so only the body length is too large. huge.png is small, but its header
            // claims 30000 x 30000. Any other path answers 404.
            if (path == QLatin1String("/subimage/ok.png") || path == QLatin1String("/other/ok.png"))
                responder.sendRaw(answer(200, png(400, 300), "Cache-Control: max-age=3600\r\n"), false);
            else if (path == QLatin1String("/subimage/to-same"))
                responder.sendRaw(answer(302, {}, "Location: " + base.toUtf8() + "/subimage/ok.png\r\n"), false);
            else if (path == QLatin1String("/subimage/to-outside-base"))
                responder.sendRaw(answer(302, {}, "Location: " + base.toUtf8() + "/other/ok.png\r\n"), false);
            else if (path == QLatin1String("/subimage/to-other-port"))
                responder.sendRaw(answer(302, {}, "Location: https://127.0.0.1:9/subimage/ok.png\r\n"), false);
            else if (path == QLatin1String("/subimage/to-http"))
                responder.sendRaw(answer(302, {}, "Location: http://127.0.0.1:9/subimage/ok.png\r\n"), false);
            else if (path == QLatin1String("/subimage/big.png"))
                responder.sendRaw(answer(200, png(8, 8) + QByteArray(NetworkImageLoader::kMaxBytes, '\0')), false);
            else if (path == QLatin1String("/subimage/huge.png"))
                responder.sendRaw(answer(200, pngClaiming(30000, 30000)), false);
            else if (path == QLatin1String("/subimage/tall.png"))
                responder.sendRaw(answer(200, png(100, 1000)), false);
            else
                responder.sendRaw(answer(404, "no"), false);
        });
    }

    void init()
    {
        // A fresh TestEnv per test; the settings written next go into its config folder.
        env.emplace();
        // extraCaFile lets the loader accept the loopback server's certificate. subImagePublicBase
        // sets base/subimage/ as the public base that the address check compares against.
        QSettings ini(env->configDir() + QStringLiteral("/kestu.conf"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("server/extraCaFile"), certificates.caCertificate);
        ini.setValue(QStringLiteral("storage/subImagePublicBase"), base + QStringLiteral("/subimage/"));
        // sync writes the file before MyConfig::reload reads it. resetForTesting then makes the
        // loader start this test without state left from the last one.
        ini.sync();
        MyConfig::reload();
        NetworkImageLoader::resetForTesting();
        requested.clear();
    }

    void cleanup()
    {
        // The hook is cleared first, so later tests use the real fetch again. Closing connections
        // keeps a kept-alive socket from one test from serving the next, and the environment is
        // torn down last.
        NetworkImageLoader::setHookForTesting({});
        NetworkImageLoader::resetForTesting();
        server.closeAllConnections();
        env.reset();
    }

    // Only https under a public base reaches the network; everything else answers the
    // error (a null image) without a request.
    void onlyAllowedAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("under the base") << QStringLiteral("{base}/subimage/ok.png") << true;
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:{port}/subimage/ok.png") << false;
        QTest::newRow("another host") << QStringLiteral("https://example.com/subimage/ok.png") << false;
        QTest::newRow("outside the base") << QStringLiteral("{base}/other/ok.png") << false;
        QTest::newRow("malformed") << QStringLiteral("[\"{base}/subimage/ok.png\"") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void onlyAllowedAddressesAreFetched()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        // Fills in the server's base and port, so the rows can name the real loopback address.
        url.replace(QStringLiteral("{base}"), base).replace(QStringLiteral("{port}"), QString::number(server.serverPort()));
        QList<QUrl> seen;
        // The hook stands in for the fetch itself: each URL that passes the check is recorded and
        // answered at once with a 4 x 4 red picture. A non-null result therefore proves the URL
        // got through, and an empty seen list proves a refused one never reached the fetch.
        NetworkImageLoader::setHookForTesting([&](const QUrl &u, QObject *, NetworkImageLoader::Done done) {
            seen << u;
            QImage red(4, 4, QImage::Format_RGB32);
            red.fill(Qt::red);
            done(red);
        });
        const auto image = loadAndWait(url);
        // An answer arrives whether the URL is refused or not; a refusal shows as a null image,
        // not as a timeout.
        QVERIFY(image);
        QCOMPARE(seen.size(), fetched ? 1 : 0);
        QCOMPARE(image->isNull(), !fetched);
    }

    void loadsFollowingOnlySameOriginRedirects_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QStringList>("requests");
        const QString ok = QStringLiteral("/subimage/ok.png");
        // Each row gives the full expected request sequence: for a refused redirect only the first
        // request appears, so its target is never fetched, even /other/ok.png, which the server
        // would serve.
        QTest::newRow("plain") << ok << true << QStringList{ok};
        QTest::newRow("same origin") << QStringLiteral("/subimage/to-same") << true
                                     << QStringList{QStringLiteral("/subimage/to-same"), ok};
        QTest::newRow("same origin, outside the base")
            << QStringLiteral("/subimage/to-outside-base") << false
            << QStringList{QStringLiteral("/subimage/to-outside-base")};
        QTest::newRow("other port") << QStringLiteral("/subimage/to-other-port") << false
                                    << QStringList{QStringLiteral("/subimage/to-other-port")};
        QTest::newRow("to http") << QStringLiteral("/subimage/to-http") << false
                                 << QStringList{QStringLiteral("/subimage/to-http")};
        QTest::newRow("not found") << QStringLiteral("/subimage/missing.png") << false
                                   << QStringList{QStringLiteral("/subimage/missing.png")};
    }
    void loadsFollowingOnlySameOriginRedirects()
    {
        QFETCH(QString, path);
        QFETCH(bool, loads);
        QFETCH(QStringList, requests);
        const auto image = loadAndWait(base + path);
        QVERIFY(image);
        QCOMPARE(!image->isNull(), loads);
        if (loads)
            QCOMPARE(image->size(), QSize(400, 300));
        // Gives a late follow-up request from a refused redirect time to appear in requested
        // before the comparison.
        QTest::qWait(50); // nothing more arrives afterwards
        QCOMPARE(requested, requests);
    }

    void refusesOversizedAnswersAndPictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("over 10 MB") << QStringLiteral("/subimage/big.png");
        QTest::newRow("30000 x 30000 claimed") << QStringLiteral("/subimage/huge.png");
    }
    // Both paths answer status 200 with decodable content, so the null image comes from the
    // loader's caps: the body length in one row, the claimed pixel size in the other.
    void refusesOversizedAnswersAndPictures()
    {
        QFETCH(QString, path);
        const auto image = loadAndWait(base + path);
        QVERIFY(image);
        QVERIFY(image->isNull());
    }

    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("expected");
        // A grid cell fills its square; the dialog fits inside 500 x 500; nothing is enlarged.
        QTest::newRow("cell") << QStringLiteral("/subimage/ok.png") << QSize(120, 120)
                              << int(Qt::KeepAspectRatioByExpanding) << QSize(160, 120);
        QTest::newRow("dialog") << QStringLiteral("/subimage/tall.png") << QSize(500, 500)
                                << int(Qt::KeepAspectRatio) << QSize(50, 500);
        QTest::newRow("smaller than shown") << QStringLiteral("/subimage/ok.png") << QSize(800, 800)
                                            << int(Qt::KeepAspectRatio) << QSize(400, 300);
        QTest::newRow("full size") << QStringLiteral("/subimage/ok.png") << QSize() << int(Qt::KeepAspectRatio)
                                   << QSize(400, 300);
    }
    // Worked sizes: the 400 x 300 cell row expands to cover 120 x 120 at scale max(0.3, 0.4) =
    // 0.4, giving 160 x 120. The 100 x 1000 picture fits 500 x 500 at min(5, 0.5) = 0.5, giving 50
    // x 500. Fitting 800 x 800 would need scale 2, so the picture stays 400 x 300, and an empty
    // size keeps the full picture.
    void decodesAtTheShownSize()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(int, mode);
        QFETCH(QSize, expected);
        const auto image = loadAndWait(base + path, size, Qt::AspectRatioMode(mode));
        QVERIFY(image);
        QCOMPARE(image->size(), expected);
    }

    void aSecondLoadComesFromTheDiskCache()
    {
        const QString url = base + QStringLiteral("/subimage/ok.png");
        // value_or(QImage()) turns a timeout into a null image, whose size then fails the
        // comparison instead of dereferencing nullopt.
        QVERIFY(loadAndWait(url).value_or(QImage()).size() == QSize(400, 300));
        NetworkImageLoader::resetForTesting(); // a new client over the same cache folder
        QVERIFY(loadAndWait(url).value_or(QImage()).size() == QSize(400, 300));
        // Two loads but one request: the second answer came from disk, which the max-age header
        // allows.
        QCOMPARE(requested.size(), 1);
    }

    void noAnswerAfterTheOwnerIsGone()
    {
        bool called = false;
        {
            QObject owner;
            // The owner goes out of scope right after load returns, before any event is processed,
            // so the request is still open when it dies.
            NetworkImageLoader::load(QUrl(base + QStringLiteral("/subimage/ok.png")), &owner,
                                     [&](const QImage &) { called = true; });
        }
        // Gives the loopback answer time to arrive; called staying false shows that the callback
        // is dropped together with its owner.
        QTest::qWait(300);
        QVERIFY(!called);
    }
};

// Creates the application object and runs the private slots: initTestCase, then each test once per
// row of its _data slot, with init before and cleanup after every row.
QTEST_MAIN(TstNetworkImageLoader)
#include "tst_network_image_loader.moc"
