/*
 * Builds URIs from a scheme, a path and an extra query and hands them to the URL launcher plugin,
 * showing an error toast on failure; it also composes the feedback mail's subject and opens a
 * mailto URI to the configured address. buildUri cuts off a web prefix, splits off the path's
 * fragment and own query, percent-encodes each part with its allowed delimiters, appends the
 * caller's query unchanged and parses the result strictly.
 */
#include "feed_back_util.h"

#include "config/my_config.h"
#include "engine/plugin_interfaces.h"
#include "engine/plugin_registry.h"
#include "package_util.h"
#include "sp_keys.h"
#include "sp_util.h"
#include "toast_util.h"

namespace {

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Percent-encodes what a URI part may not hold (RFC 3986). `allowed` lists the
// delimiters the part may keep; valid escapes stay as they are.
QString encodePart(const QString &text, const QByteArray &allowed)
{
    static const QByteArray unreserved =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString out;
    const QByteArray utf8 = text.toUtf8();
    // Works on UTF-8 bytes, so a non-ASCII character becomes one escape per byte, e.g. "é" becomes
    // %C3%A9.
    for (int i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // A '%' followed by two hex digits stays an escape; the digits pass as unreserved on the
        // next iterations.
        if (c == '%' && i + 2 < utf8.size() &&
            isHex(QChar::fromLatin1(utf8.at(i + 1))) && isHex(QChar::fromLatin1(utf8.at(i + 2)))) {
            out += QLatin1Char('%');
            continue;
        }
        // A '%' that starts no escape never passes here, so it becomes %25.
        if (c != '%' && (unreserved.contains(c) || allowed.contains(c))) {
            out += QLatin1Char(c);
            continue;
        }
        // Any other byte becomes an upper-case two-digit escape, e.g. a space becomes %20.
        out += QStringLiteral("%%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

struct DeviceWords {
    QString first, second, sdk;
};

// Words for the mail subject; the SDK word is "unknown" on every branch.
DeviceWords deviceWords()
{
#if defined(Q_OS_WIN)
    return {QStringLiteral("windows"), QStringLiteral("windows"), QStringLiteral("unknown")};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("mac"), QStringLiteral("mac"), QStringLiteral("unknown")};
#elif defined(Q_OS_LINUX)
    return {QStringLiteral("linux"), QStringLiteral("linux"), QStringLiteral("unknown")};
#else
    return {QStringLiteral("unknown"), QStringLiteral("unknown"), QStringLiteral("unknown")};
#endif
}

} // namespace

QUrl FeedBackUtil::buildUri(const QString &scheme, const QString &path, const QString &query)
{
    QString rest = path.trimmed();
    for (const QString &prefix : {QStringLiteral("http:"), QStringLiteral("https:")})
        if (rest.startsWith(prefix, Qt::CaseInsensitive))
            rest = rest.mid(prefix.size());

    QString fragment;
    bool hasFragment = false;
    // The fragment is split off first, so a '?' after '#' stays in the fragment.
    if (const int hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest = rest.left(hash);
        hasFragment = true;
    }
    QString ownQuery;
    if (const int mark = rest.indexOf(u'?'); mark >= 0) {
        ownQuery = rest.mid(mark + 1);
        rest = rest.left(mark);
    }

    static const QByteArray pathChars = "!$&'()*+,;=:@/";
    static const QByteArray queryChars = "!$&'()*+,;=:@/?";
    QString text = scheme + QLatin1Char(':') + encodePart(rest, pathChars);
    QString fullQuery = encodePart(ownQuery, queryChars);
    if (!query.isEmpty())
        fullQuery = fullQuery.isEmpty() ? query : fullQuery + QLatin1Char('&') + query;
    // '?' is appended even when both queries are empty, so such a URI ends in '?'.
    text += QLatin1Char('?') + fullQuery;
    if (hasFragment)
        text += QLatin1Char('#') + encodePart(fragment, queryChars);

    // Strict parsing yields an invalid URL for malformed text, which is returned as an empty one.
    QUrl url = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    // Web addresses open only as absolute https addresses with a host.
    if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && url.host().isEmpty())
        return {};
    return url;
}

bool FeedBackUtil::openUri(const QString &scheme, const QString &path, const QString &query, const QString &failText)
{
    const QUrl url = buildUri(scheme, path, query);
    auto *launcher = PluginRegistry::get<UrlLauncherInterface>();
    // Every step must hold: a valid URI, a registered launcher, and both its checks; any failure
    // shows the toast.
    if (url.isValid() && launcher && launcher->canLaunch(url) && launcher->launch(url))
        return true;
    ToastUtil::showError(failText);
    return false;
}

QString FeedBackUtil::buildSubject(const QString &title)
{
    const DeviceWords words = deviceWords();
    // Without a stored user id the subject carries -1.
    const qint64 userId = SpUtil::getData<qint64>(SpKeys::userId, -1);
    // Gives "[app name]title（ID：id/version/first/second/SDK：sdk）".
    return QStringLiteral("[") + PackageUtil::getAppName() + QStringLiteral("]") + title + QStringLiteral("（ID：") +
           QString::number(userId) + QLatin1Char('/') + PackageUtil::getVersion() + QLatin1Char('/') + words.first +
           QLatin1Char('/') + words.second + QStringLiteral("/SDK：") + words.sdk + QStringLiteral("）");
}

void FeedBackUtil::openEmail(const QString &title)
{
    // The subject is encoded here and passed as the extra query, which buildUri appends without
    // encoding again.
    openUri(QStringLiteral("mailto"), MyConfig::instance().feedbackEmail,
            encodeQueryParameters({{QStringLiteral("subject"), buildSubject(title)}}),
            QStringLiteral("打开邮箱失败，请检查是否已安装邮箱软件"));
}

QString FeedBackUtil::encodeQueryParameters(const QList<QPair<QString, QString>> &params)
{
    QStringList parts;
    for (const auto &[key, value] : params)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}
