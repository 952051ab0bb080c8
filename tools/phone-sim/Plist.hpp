#pragma once

// libplist, wrapped just enough for the simulator: an owning handle, a few readers and the
// two encodings. The simulator writes its own side of the wire and shares no code with the
// device library.

#include <plist/plist.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace phonesim {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistDeleter>;

/// Parses binary or XML bytes; null when they are not a property list.
inline Plist parsePlist(const std::vector<std::uint8_t>& bytes) {
    plist_t node = nullptr;
    if (!bytes.empty()) plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &node);
    return Plist(node);
}

// libplist's two writers share one shape: write, copy out, free with the writer's own free.
inline std::vector<std::uint8_t> written(plist_t node, void (*writer)(plist_t, char**, std::uint32_t*), void (*release)(char*)) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    writer(node, &bytes, &length);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    release(bytes);
    return out;
}

inline std::vector<std::uint8_t> toXml(plist_t node) { return written(node, plist_to_xml, plist_to_xml_free); }
inline std::vector<std::uint8_t> toBinary(plist_t node) { return written(node, plist_to_bin, plist_to_bin_free); }

inline plist_t itemAt(plist_t dict, const char* key) {
    return dict && plist_get_node_type(dict) == PLIST_DICT ? plist_dict_get_item(dict, key) : nullptr;
}

inline std::optional<std::string> stringAt(plist_t dict, const char* key) {
    plist_t item = itemAt(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    return std::string(text, length);
}

inline std::optional<std::uint64_t> integerAt(plist_t dict, const char* key) {
    plist_t item = itemAt(dict, key);
    if (!item || plist_get_node_type(item) != PLIST_UINT) return std::nullopt;
    std::uint64_t value = 0;
    plist_get_uint_val(item, &value);
    return value;
}

/// A dictionary being filled in, for the answers.
class Dict {
public:
    Dict() : node_(plist_new_dict()) {}
    Dict& set(const char* key, plist_t value) {
        plist_dict_set_item(node_.get(), key, value);
        return *this;
    }
    Dict& set(const char* key, const std::string& text) { return set(key, plist_new_string(text.c_str())); }
    Dict& set(const char* key, const char* text) { return set(key, plist_new_string(text)); }
    Dict& set(const char* key, bool value) { return set(key, plist_new_bool(value ? 1 : 0)); }
    Dict& set(const char* key, std::uint64_t value) { return set(key, plist_new_uint(value)); }
    Dict& setData(const char* key, const std::vector<std::uint8_t>& bytes) {
        return set(key, plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    plist_t get() const { return node_.get(); }
    Plist release() { return std::move(node_); }

private:
    Plist node_;
};

}  // namespace phonesim
