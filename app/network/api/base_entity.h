#pragma once
#include <QString>
#include <optional>

// The answer envelope: {"code": 200, "msg": "...", "data": ...}.
template <class T> struct BaseEntity {
    int code = 0;
    QString message;
    std::optional<T> data; // none when missing, null or not of the asked type
};
