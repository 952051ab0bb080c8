#include "device/PlistBytes.hpp"

#include <cstring>

#include "error/CoreError.hpp"

namespace gridmoor::core {

namespace {

constexpr int maxDepth = 512;

// libplist reads XML recursively; a phone (or a file) nesting thousands of levels would
// overflow the stack, so such input is refused before it is parsed.
bool xmlTooDeep(const std::uint8_t* data, std::size_t size) {
    int depth = 0;
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (data[i] != '<') continue;
        const char* tag = reinterpret_cast<const char*>(data + i + 1);
        const std::size_t left = size - i - 1;
        const auto opens = [&](const char* name, std::size_t n) {
            return left > n && std::memcmp(tag, name, n) == 0 && (tag[n] == '>' || tag[n] == ' ');
        };
        if (opens("array", 5) || opens("dict", 4)) {
            if (++depth > maxDepth) return true;
        } else if (left > 1 && tag[0] == '/' && (opens("/array", 6) || opens("/dict", 5))) {
            --depth;
        }
    }
    return false;
}

// A date of whole seconds in place of `date`, or nothing when it has none to cut. A new node,
// because libplist 2.2's plist_set_date_val stores the value with the wrong length.
plist_t wholeSeconds(plist_t date) {
    std::int32_t seconds = 0, micros = 0;
    plist_get_date_val(date, &seconds, &micros);
    return micros == 0 ? nullptr : plist_new_date(seconds, 0);
}

void truncate(plist_t node, int depth) {
    if (depth > maxDepth) return;
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY:
        for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i) {
            plist_t item = plist_array_get_item(node, i);
            if (plist_get_node_type(item) != PLIST_DATE) {
                truncate(item, depth + 1);
            } else if (plist_t whole = wholeSeconds(item)) {
                plist_array_set_item(node, whole, i);
            }
        }
        break;
    case PLIST_DICT: {
        std::vector<std::string> dated;  // replaced after the walk, not under the iterator
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            if (!item) break;
            if (plist_get_node_type(item) == PLIST_DATE) {
                dated.emplace_back(key);
            } else {
                truncate(item, depth + 1);
            }
            std::free(key);
        }
        std::free(it);
        for (const std::string& key : dated) {
            if (plist_t whole = wholeSeconds(plist_dict_get_item(node, key.c_str()))) plist_dict_set_item(node, key.c_str(), whole);
        }
        break;
    }
    default: break;
    }
}

}  // namespace

namespace plist_bytes {

PlistNode decode(const std::uint8_t* data, std::size_t size) {
    if (size == 0) throw CoreError(CoreError::Kind::plist, "no bytes to read");
    if (size > UINT32_MAX) throw CoreError(CoreError::Kind::plist, "property list too large");
    const bool binary = plist_is_binary(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size));
    if (!binary && xmlTooDeep(data, size)) throw CoreError(CoreError::Kind::plist, "nested too deeply");
    plist_t node = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size), &node);
    if (!node) throw CoreError(CoreError::Kind::plist, binary ? "unreadable binary property list" : "not a property list");
    return PlistNode(node);
}

Bytes encode(plist_t value) {
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(value, &out, &length);
    if (!out) throw CoreError(CoreError::Kind::plist, "cannot write the value as a binary property list");
    Bytes bytes(out, out + length);
    plist_to_bin_free(out);
    return bytes;
}

Bytes encodeXml(plist_t value) {
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(value, &out, &length);
    if (!out) throw CoreError(CoreError::Kind::plist, "cannot write the value as an XML property list");
    Bytes bytes(out, out + length);
    plist_to_xml_free(out);
    return bytes;
}

}  // namespace plist_bytes

void truncateDates(plist_t value) { truncate(value, 0); }

plist_t itemAt(plist_t dict, const char* key) {
    return dict && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key) : nullptr;
}

std::optional<std::string> stringAt(plist_t dict, const char* key) {
    plist_t item = itemAt(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    return std::string(text, length);
}

std::optional<std::uint64_t> unsignedAt(plist_t dict, const char* key) {
    plist_t item = itemAt(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_UINT) return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(item, &value);
    return value;
}

std::optional<bool> boolAt(plist_t dict, const char* key) {
    plist_t item = itemAt(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_BOOLEAN) return std::nullopt;
    std::uint8_t value = 0;
    plist_get_bool_val(item, &value);
    return value != 0;
}

std::optional<Bytes> dataAt(plist_t dict, const char* key) {
    plist_t item = itemAt(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_DATA) return std::nullopt;
    std::uint64_t length = 0;
    const char* data = plist_get_data_ptr(item, &length);
    return Bytes(data, data + length);
}

}  // namespace gridmoor::core
