#pragma once
// Conversion of decoded server answers into plain values and answer records.
// Conversion is forgiving field by field (a value that cannot be converted gives
// none); only the top level of an envelope's "data" is strict about its shape.

#include "generated/json/json_field.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

struct AddCategoryEntity;

// The top level of "data" has a shape that no requested type accepts.
class JsonTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The generic object type: asked for by calls whose answer proper is not read.
// It holds the value it was given: nothing (the placeholder), the decoded value, or,
// for a list, the records that the first registry entry reads from it.
struct Dynamic {
    std::any value;
    bool isPlaceholder() const { return !value.has_value(); }
};

namespace json_detail {
template <class T> struct IsList : std::false_type {};
template <class E> struct IsList<QList<E>> : std::true_type {
    using Element = E;
};
template <class T>
concept Record = requires {
    { T::kName } -> std::convertible_to<const char *>;
    T::fromJson(QJsonObject());
};
// The text form of a value: numbers in decimal, booleans "true"/"false", objects and
// lists as compact JSON.
QString textForm(const QJsonValue &value);
std::optional<qint64> parseInteger(const QString &text);
std::optional<double> parseReal(const QString &text);
std::optional<QDateTime> parseDateTime(const QString &text);
std::optional<bool> parseBool(const QString &text);
} // namespace json_detail

class JsonConvert {
public:
    // One entry of the record registry: a record name and its reader.
    struct Entry {
        const char *name;
        std::function<std::any(const QJsonObject &)> reader;
        std::function<std::any(const QList<QJsonObject> &)> listReader;
    };
    // The answer records, in their fixed order.
    static const QList<Entry> &registry();

    // None for a null or missing value, else asT.
    template <class T> std::optional<T> convert(const QJsonValue &value) const
    {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return asT<T>(value);
    }

    template <class T> std::optional<T> asT(const QJsonValue &value) const
    {
        using namespace json_detail;
        if constexpr (std::is_same_v<T, Dynamic>) {
            return Dynamic{value};
        } else if constexpr (std::is_same_v<T, QString>) {
            if (value.isString())
                return value.toString();
            return textForm(value);
        } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>) {
            if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong) {
                const qint64 v = value.toVariant().toLongLong();
                if constexpr (std::is_same_v<T, int>)
                    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
                        return std::nullopt;
                return T(v);
            }
            const auto v = parseInteger(textForm(value));
            if (!v)
                return std::nullopt;
            if constexpr (std::is_same_v<T, int>)
                if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
                    return std::nullopt;
            return T(*v);
        } else if constexpr (std::is_same_v<T, double>) {
            if (value.isDouble())
                return value.toDouble();
            return parseReal(textForm(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            if (value.isBool())
                return value.toBool();
            return parseBool(textForm(value));
        } else if constexpr (std::is_same_v<T, QDateTime>) {
            return parseDateTime(textForm(value));
        } else {
            try {
                return fromJsonAsT<T>(value);
            } catch (const JsonTypeError &) {
                return std::nullopt;
            }
        }
    }

    // Fields that hold lists: none for none; a value that is not a list, or a list
    // with an element that does not convert, gives an empty list.
    template <class T> std::optional<QList<T>> convertListNotNull(const QJsonValue &value) const
    {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        if (!value.isArray())
            return QList<T>();
        QList<T> out;
        for (const QJsonValue &element : value.toArray()) {
            auto converted = asT<T>(element);
            if (!converted)
                return QList<T>();
            out.append(std::move(*converted));
        }
        return out;
    }

    // An answer record, a list of one, or the generic object type. A text, number or
    // boolean, or a list with an element that is not an object, throws JsonTypeError.
    template <class T> std::optional<T> fromJsonAsT(const QJsonValue &value) const
    {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        if (value.isArray())
            return getListChildType<T>(value.toArray());
        if (!value.isObject())
            throw JsonTypeError("the answer's data is neither an object nor a list");
        return fromJsonSingle<T>(value.toObject());
    }

private:
    template <class T> std::optional<T> fromJsonSingle(const QJsonObject &object) const
    {
        if constexpr (json_detail::Record<T>) {
            for (const Entry &entry : registry())
                if (qstrcmp(entry.name, T::kName) == 0)
                    return std::any_cast<T>(entry.reader(object));
        }
        return std::nullopt;
    }

    template <class T> std::optional<T> getListChildType(const QJsonArray &array) const
    {
        const Entry *match = nullptr;
        if constexpr (std::is_same_v<T, Dynamic>) {
            match = &registry().first(); // the generic type accepts a list of anything
        } else if constexpr (json_detail::IsList<T>::value) {
            using Element = typename json_detail::IsList<T>::Element;
            if constexpr (json_detail::Record<Element>) {
                for (const Entry &entry : registry())
                    if (qstrcmp(entry.name, Element::kName) == 0) {
                        match = &entry;
                        break;
                    }
            }
        }
        if (!match)
            return std::nullopt;
        QList<QJsonObject> objects;
        objects.reserve(array.size());
        for (const QJsonValue &element : array) {
            if (!element.isObject())
                throw JsonTypeError("an element of the answer's list is not an object");
            objects.append(element.toObject());
        }
        std::any list = match->listReader(objects);
        if constexpr (std::is_same_v<T, Dynamic>)
            return Dynamic{std::move(list)};
        else
            return std::any_cast<T>(std::move(list));
    }
};

// The one converter that every reader uses.
const JsonConvert &jsonConvert();

// Record readers and writers walk a record's fields with these visitors.
namespace json_detail {

template <class T> QJsonValue toJsonValue(const T &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value;
    else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>)
        return QJsonValue(qint64(value));
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
        return QJsonValue(value);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return value.toString(Qt::ISODateWithMs);
    else if constexpr (IsList<T>::value) {
        QJsonArray array;
        for (const auto &element : value)
            array.append(toJsonValue(element));
        return array;
    } else
        return value.toJson();
}

struct Reader {
    const QJsonObject &object;

    template <class T> void operator()(const char *key, Field<T> &field) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if constexpr (IsList<T>::value) {
            if (auto list = jsonConvert().convertListNotNull<typename IsList<T>::Element>(value))
                field = std::move(*list);
        } else if (auto converted = jsonConvert().convert<T>(value)) {
            field = std::move(*converted);
        }
    }
    // A field with a default keeps it when the key gives nothing.
    template <class T> void operator()(const char *key, T &field) const
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if constexpr (IsList<T>::value) {
            if (auto list = jsonConvert().convertListNotNull<typename IsList<T>::Element>(value))
                field = std::move(*list);
        } else if (auto converted = jsonConvert().convert<T>(value)) {
            field = std::move(*converted);
        }
    }
};

struct Writer {
    QJsonObject &object;

    // An unset field is not written.
    template <class T> void operator()(const char *key, const Field<T> &field) const
    {
        if (field.isSet())
            object.insert(QLatin1String(key), toJsonValue(field()));
    }
    template <class T> void operator()(const char *key, const T &field) const
    {
        object.insert(QLatin1String(key), toJsonValue(field));
    }
};

template <class R> R readRecord(const QJsonObject &object)
{
    R record;
    R::visit(record, Reader{object});
    return record;
}

template <class R> QJsonObject writeRecord(const R &record)
{
    QJsonObject object;
    R::visit(record, Writer{object});
    return object;
}

} // namespace json_detail

// Declares the reader, the writer and the registry name of an answer record.
#define KESTU_JSON_RECORD(Name)                                                                          \
    static constexpr const char *kName = #Name;                                                          \
    static Name fromJson(const QJsonObject &json);                                                       \
    QJsonObject toJson() const;

// Defines them (in app/generated/json).
#define KESTU_JSON_RECORD_IMPL(Name)                                                                     \
    Name Name::fromJson(const QJsonObject &json) { return json_detail::readRecord<Name>(json); }          \
    QJsonObject Name::toJson() const { return json_detail::writeRecord<Name>(*this); }
