#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace gridmoor {

/// Raw bytes, as exchanged with files and the phone.
using Bytes = std::vector<std::uint8_t>;

namespace plist {

class Value;

using Array = std::vector<Value>;
using Data = std::vector<std::uint8_t>;

/// A date as microseconds since 2001-01-01 00:00:00 UTC, the property-list epoch.
///
/// A binary property list stores a date as a real number of seconds. When the value read is
/// not a whole number of microseconds, `exactSeconds` keeps it, so that the date is written
/// back bit for bit; it is used only while it still rounds to `microseconds`.
struct Date {
    Date() = default;
    Date(std::int64_t microseconds, std::optional<double> exactSeconds = std::nullopt)
        : microseconds(microseconds), exactSeconds(exactSeconds) {}

    std::int64_t microseconds = 0;
    std::optional<double> exactSeconds;
    /// The seconds to write: the exact value read, or the microseconds as seconds.
    double seconds() const;
    friend bool operator==(const Date&, const Date&) = default;
};

/// An unsigned integer above the signed 64-bit range (2^63 and up). The phone's binary
/// property lists store such a value in 16 bytes; it is kept apart from the signed integers so
/// that it keeps both its value and that form.
struct Unsigned {
    std::uint64_t value = 0;
    friend bool operator==(const Unsigned&, const Unsigned&) = default;
};

/// A keyed-archiver reference. Kept so that nothing read is lost; the layout never uses it.
struct Uid {
    std::uint64_t value = 0;
    friend bool operator==(const Uid&, const Uid&) = default;
};

/// A dictionary with string keys that keeps the order in which keys were added,
/// so that a read-modify-write cycle gives the phone its keys back in its own order.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    /// The value for `key`, or nullptr when there is none.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    /// Replaces the value of an existing key in place, or appends the key at the end.
    void set(std::string key, Value value);
    /// Appends without looking for an existing key; for readers that trust their input's order.
    void append(std::string key, Value value);
    bool erase(std::string_view key);

    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    void reserve(std::size_t n);

    friend bool operator==(const Dictionary&, const Dictionary&);

private:
    std::vector<Entry> entries_;
};

/// Any property-list value. A plain value type: copies are independent.
///
/// Integers are signed 64-bit; an unsigned value from 2^63 up is an `Unsigned`.
///
/// A string is UTF-8, except that a UTF-16 string read with an unpaired surrogate keeps that
/// surrogate as its three-byte form (as WTF-8 does), so that it is written back unchanged.
class Value {
public:
    enum class Type { dictionary, array, string, integer, real, boolean, date, data, uid, unsignedInteger };

    Value() : storage_(Dictionary{}) {}
    Value(Dictionary v) : storage_(std::move(v)) {}
    Value(Array v) : storage_(std::move(v)) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(std::string_view v) : storage_(std::string(v)) {}
    Value(const char* v) : storage_(std::string(v)) {}
    Value(std::int64_t v) : storage_(v) {}
    Value(int v) : storage_(std::int64_t{v}) {}
    Value(double v) : storage_(v) {}
    Value(bool v) : storage_(v) {}
    Value(Date v) : storage_(v) {}
    Value(Data v) : storage_(std::move(v)) {}
    Value(Uid v) : storage_(v) {}
    Value(Unsigned v) : storage_(v) {}

    Type type() const { return static_cast<Type>(storage_.index()); }

    bool isDictionary() const { return type() == Type::dictionary; }
    bool isArray() const { return type() == Type::array; }
    bool isString() const { return type() == Type::string; }

    /// Typed access: nullptr when the value holds another type.
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&storage_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&storage_); }
    const Array* asArray() const { return std::get_if<Array>(&storage_); }
    Array* asArray() { return std::get_if<Array>(&storage_); }
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    std::string* asString() { return std::get_if<std::string>(&storage_); }
    const std::int64_t* asInteger() const { return std::get_if<std::int64_t>(&storage_); }
    const double* asReal() const { return std::get_if<double>(&storage_); }
    const bool* asBoolean() const { return std::get_if<bool>(&storage_); }
    const Date* asDate() const { return std::get_if<Date>(&storage_); }
    const Data* asData() const { return std::get_if<Data>(&storage_); }
    const Uid* asUid() const { return std::get_if<Uid>(&storage_); }
    const Unsigned* asUnsigned() const { return std::get_if<Unsigned>(&storage_); }

    template <typename Visitor>
    decltype(auto) visit(Visitor&& visitor) const {
        return std::visit(std::forward<Visitor>(visitor), storage_);
    }

    friend bool operator==(const Value&, const Value&) = default;

private:
    // The order of alternatives matches `Type`.
    std::variant<Dictionary, Array, std::string, std::int64_t, double, bool, Date, Data, Uid, Unsigned> storage_;
};

// Defined here because they need `Value` to be complete.
inline std::size_t Dictionary::size() const { return entries_.size(); }
inline bool Dictionary::empty() const { return entries_.empty(); }
inline Dictionary::const_iterator Dictionary::begin() const { return entries_.begin(); }
inline Dictionary::const_iterator Dictionary::end() const { return entries_.end(); }
inline void Dictionary::reserve(std::size_t n) { entries_.reserve(n); }

/// The name of a type as used in error texts ("dictionary", "array", …).
std::string_view typeName(Value::Type type);

}  // namespace plist
}  // namespace gridmoor
