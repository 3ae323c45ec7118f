#pragma once
// Optional value whose empty read fails with the program's own message.

#include <optional>
#include <stdexcept>
#include <utility>

namespace geo {

class NullableError : public std::logic_error {
public:
    NullableError() : std::logic_error("Invalid operation, Nullable type has no value") {}
};

template <class T>
class Nullable {
public:
    Nullable() = default;
    Nullable(T value) : v_(std::move(value)) {}  // NOLINT: implicit like an assignment of T

    bool hasValue() const { return v_.has_value(); }
    const T& value() const {
        if (!v_) throw NullableError();
        return *v_;
    }
    T valueOr(const T& fallback = T{}) const { return v_ ? *v_ : fallback; }
    void clear() { v_.reset(); }
    explicit operator T() const { return value(); }

    // Both empty, or both holding equal values (so NaN is unequal to itself).
    friend bool operator==(const Nullable& a, const Nullable& b) {
        if (a.v_ && b.v_) return *a.v_ == *b.v_;
        return !a.v_ && !b.v_;
    }

private:
    std::optional<T> v_;
};

}  // namespace geo
