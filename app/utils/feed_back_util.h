#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Hands URIs to the system and composes the feedback mail.
class FeedBackUtil {
public:
    // Opens scheme:path?query. A leading "http:" or "https:" of the path is dropped (so a
    // web address opens with `scheme`); characters a URI may not hold are percent-encoded,
    // escapes already there stay, and the address keeps its own query and fragment.
    // Shows `failText` as an error toast when the URI is refused or cannot be opened.
    static bool openUri(const QString &scheme, const QString &path, const QString &query, const QString &failText);
    // The URI openUri would open; invalid when it is refused (https needs a host).
    static QUrl buildUri(const QString &scheme, const QString &path, const QString &query);

    static void openEmail(const QString &title);
    static QString buildSubject(const QString &title);

    // key=value pairs joined by "&", each side percent-encoded as a URI component.
    static QString encodeQueryParameters(const QList<QPair<QString, QString>> &params);
};
