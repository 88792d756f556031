#pragma once
#include <QString>
#include <optional>

// What an error callback receives: 404 for a missing network, -1 for a failure on
// this side, the HTTP status for a bad status, else the server's code.
struct ErrorEntity {
    std::optional<int> code;
    std::optional<QString> message;

    int codeOr(int fallback) const { return code.value_or(fallback); }
    QString messageOr(const QString &fallback = QString()) const { return message.value_or(fallback); }
    // How screens report a failed call: "error code = <code>, massage = <message>", with
    // "null" for a part that is missing.
    QString toastText() const
    {
        return QStringLiteral("error code = %1, massage = %2")
            .arg(code ? QString::number(*code) : QStringLiteral("null"), message.value_or(QStringLiteral("null")));
    }
};
