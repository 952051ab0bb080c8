/*
 * Implements the ordered dictionary, the choice of a date's seconds and the type names. A
 * dictionary is a flat vector of entries, so lookups scan from the front and the first match wins.
 */
#include "PropertyList/Value.hpp"

#include <cmath>

#include <algorithm>

namespace gridmoor::plist {

Dictionary::Dictionary(std::initializer_list<Entry> entries) : entries_(entries) {}

const Value* Dictionary::find(std::string_view key) const {
    // Icon-state dictionaries hold about ten keys: a linear scan beats hashing here.
    for (const auto& [k, v] : entries_) {
        if (k == key) return &v;
    }
    return nullptr;
}

// The pointer lasts only until entries are added or erased, as the vector may move them.
Value* Dictionary::find(std::string_view key) {
    return const_cast<Value*>(std::as_const(*this).find(key));
}

void Dictionary::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
    } else {
        entries_.emplace_back(std::move(key), std::move(value));
    }
}

// A repeated key stays as a second entry: iteration and `size` count it, but `find` and `set`
// reach only the first.
void Dictionary::append(std::string key, Value value) {
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    // Closes the gap by shifting later entries, which keeps their order.
    entries_.erase(it);
    return true;
}

// Order counts: the same entries in another order compare unequal.
bool operator==(const Dictionary& a, const Dictionary& b) { return a.entries_ == b.entries_; }

double Date::seconds() const {
    // An exact 0.1234567 rounds to 123457 and is returned while `microseconds` is 123457; set that
    // to 200000 and the result is 0.2.
    if (exactSeconds && std::llround(*exactSeconds * 1e6) == microseconds) return *exactSeconds;
    return static_cast<double>(microseconds) / 1e6;
}

std::string_view typeName(Value::Type type) {
    switch (type) {
        case Value::Type::dictionary: return "dictionary";
        case Value::Type::array: return "array";
        case Value::Type::string: return "string";
        case Value::Type::integer: return "integer";
        case Value::Type::real: return "real";
        case Value::Type::boolean: return "boolean";
        case Value::Type::date: return "date";
        case Value::Type::data: return "data";
        case Value::Type::uid: return "uid";
        case Value::Type::unsignedInteger: return "integer";
    }
    return "unknown";
}

}  // namespace gridmoor::plist
