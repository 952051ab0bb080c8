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

// libplist 2.2 follows a binary property list's references blindly: an array holding itself
// crashes it, and shared objects are copied out once per reference. Before it reads a phone's
// answer, the structure is walked here: every offset, count and reference in range, no cycle,
// at most 512 levels, and a bound on the nodes the copying would make.
class BinaryCheck {
public:
    BinaryCheck(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool safe() {
        if (size_ < 8 + 32) return false;
        const std::uint8_t* trailer = data_ + size_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        const std::uint64_t objects = bigEndian(trailer + 8, 8), top = bigEndian(trailer + 16, 8);
        tableStart_ = bigEndian(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objects == 0 || objects > size_ || top >= objects || tableStart_ < 8 || tableStart_ > size_ - 32) return false;
        if ((size_ - 32 - tableStart_) / offsetSize_ < objects) return false;
        objects_ = objects;
        onPath_.assign(objects, false);
        return visit(top, 0);
    }

private:
    static std::uint64_t bigEndian(const std::uint8_t* p, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }

    bool visit(std::uint64_t index, int depth) {
        if (depth > maxDepth || ++visits_ > maxNodes || onPath_[index]) return false;
        const std::uint64_t offset = bigEndian(data_ + tableStart_ + index * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableStart_) return false;
        std::uint64_t at = offset;
        const std::uint8_t marker = data_[at++];
        const std::uint8_t kind = marker >> 4;
        std::uint64_t count = marker & 0x0F;
        const auto fits = [&](std::uint64_t bytes) { return bytes <= tableStart_ - at; };
        if (kind == 0x0) return true;                                     // null, booleans, fill
        if (kind == 0x1 || kind == 0x2) return count <= 3 && fits(std::uint64_t{1} << count);  // integer, real
        if (kind == 0x3) return fits(8);                                  // date
        if (kind == 0x8) return fits(count + 1);                          // UID
        if (count == 0x0F) {                                              // the length follows as an integer
            if (!fits(1) || data_[at] >> 4 != 0x1 || (data_[at] & 0x0F) > 3) return false;
            const std::uint64_t width = std::uint64_t{1} << (data_[at] & 0x0F);
            ++at;
            if (!fits(width)) return false;
            count = bigEndian(data_ + at, width);
            at += width;
        }
        if (kind == 0x4 || kind == 0x5) return fits(count);               // data, ASCII text
        if (kind == 0x6) return count <= size_ && fits(count * 2);        // UTF-16 text
        if (kind != 0xA && kind != 0xC && kind != 0xD) return false;      // array, set, dictionary
        const std::uint64_t refs = kind == 0xD ? count * 2 : count;
        if (count > size_ || !fits(refs * refSize_)) return false;
        onPath_[index] = true;
        for (std::uint64_t r = 0; r < refs; ++r) {
            const std::uint64_t child = bigEndian(data_ + at + r * refSize_, refSize_);
            if (child >= objects_ || !visit(child, depth + 1)) return false;
        }
        onPath_[index] = false;
        return true;
    }

    static constexpr std::uint64_t maxNodes = 4'000'000;
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t offsetSize_ = 0, refSize_ = 0, tableStart_ = 0, objects_ = 0, visits_ = 0;
    std::vector<bool> onPath_;
};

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
    if (binary && !BinaryCheck(data, size).safe()) {
        throw CoreError(CoreError::Kind::plist, "malformed binary property list (bad reference, cycle or nesting)");
    }
    plist_t node = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size), &node);
    if (!node) throw CoreError(CoreError::Kind::plist, binary ? "unreadable binary property list" : "not a property list");
    return PlistNode(node);
}

namespace {

// libplist's two writers share one shape: write, copy out, free with the writer's own free.
Bytes write(plist_t value, void (*writer)(plist_t, char**, std::uint32_t*), void (*release)(char*), const char* form) {
    char* out = nullptr;
    std::uint32_t length = 0;
    writer(value, &out, &length);
    if (!out) throw CoreError(CoreError::Kind::plist, std::string("cannot write the value as ") + form);
    Bytes bytes(out, out + length);
    release(out);
    return bytes;
}

}  // namespace

Bytes encode(plist_t value) { return write(value, plist_to_bin, plist_to_bin_free, "a binary property list"); }

Bytes encodeXml(plist_t value) { return write(value, plist_to_xml, plist_to_xml_free, "an XML property list"); }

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
