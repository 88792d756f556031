#pragma once
#include <QString>
#include <optional>
#include <stdexcept>

// Reading a field of an answer record that the answer did not carry.
class UnsetFieldError : public std::runtime_error {
public:
    explicit UnsetFieldError(const char *type) : std::runtime_error(std::string("unset field of ") + type) {}
};

// A field of an answer record that starts unset: a key that is missing, null or not
// convertible leaves it so, and reading it then throws UnsetFieldError.
template <class T> class Field {
public:
    Field() = default;
    Field(T value) : m_value(std::move(value)) {}
    Field &operator=(T value)
    {
        m_value = std::move(value);
        return *this;
    }

    bool isSet() const { return m_value.has_value(); }
    void reset() { m_value.reset(); }
    const std::optional<T> &optional() const { return m_value; }

    // The value; throws when the field is unset.
    const T &operator()() const
    {
        if (!m_value)
            throw UnsetFieldError(typeid(T).name());
        return *m_value;
    }
    T valueOr(const T &fallback) const { return m_value.value_or(fallback); }

    bool operator==(const Field &) const = default;

private:
    std::optional<T> m_value;
};
