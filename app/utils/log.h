#pragma once
#include <QDebug>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKestu)

// Debug lines. Release builds write nothing. Never pass tokens, credentials or
// signed text here.
class Log {
public:
    template <class T> static void d(const T &value)
    {
        qCDebug(lcKestu).noquote() << value;
    }
};
