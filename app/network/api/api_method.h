#pragma once
#include <QString>

// The request methods. Only GET and POST are used.
enum class ApiMethod { GET, POST, DELETE, PUT };

namespace ApiMethods {
// "get", "post", "delete", "put"; sent upper-cased.
inline QString value(ApiMethod method)
{
    switch (method) {
    case ApiMethod::GET: return QStringLiteral("get");
    case ApiMethod::POST: return QStringLiteral("post");
    case ApiMethod::DELETE: return QStringLiteral("delete");
    case ApiMethod::PUT: return QStringLiteral("put");
    }
    return QString();
}
// "ApiMethod.GET" and so on.
inline QString toString(ApiMethod method)
{
    return QStringLiteral("ApiMethod.") + value(method).toUpper();
}
} // namespace ApiMethods
