#pragma once

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gridmoor::core {

using Bytes = std::vector<std::uint8_t>;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
/// An owned property-list value (libplist's tree).
using PlistNode = std::unique_ptr<void, PlistFree>;

namespace plist_bytes {

/// Reads binary or XML property-list bytes, the form recognised from the content. Raises a
/// CoreError of kind plist when they are not a property list.
PlistNode decode(const std::uint8_t* data, std::size_t size);
inline PlistNode decode(const Bytes& bytes) { return decode(bytes.data(), bytes.size()); }
/// Writes a value as a binary property list; raises a plist CoreError when that fails.
Bytes encode(plist_t value);
/// Writes a value as an XML property list, the form every request to the daemon and phone takes.
Bytes encodeXml(plist_t value);

}  // namespace plist_bytes

/// Cuts the fraction of a second off every date anywhere in the value.
void truncateDates(plist_t value);

/// Readers that do not raise: nothing when the key is missing or of another type.
plist_t itemAt(plist_t dict, const char* key);
std::optional<std::string> stringAt(plist_t dict, const char* key);
std::optional<std::uint64_t> unsignedAt(plist_t dict, const char* key);
std::optional<bool> boolAt(plist_t dict, const char* key);
std::optional<Bytes> dataAt(plist_t dict, const char* key);

}  // namespace gridmoor::core
