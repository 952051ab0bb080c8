#include "device/PlistBytes.hpp"

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "error/CoreError.hpp"

namespace gridmoor::core {

namespace {

constexpr int maxDepth = 512;

// libplist reads XML recursively and frees and copies trees recursively too; a phone (or a
// file) nesting thousands of levels would overflow the stack, even in input libplist ends up
// refusing, since what it built so far is freed. The nesting is therefore measured first,
// with libplist's own tokenising: double quotes hide '<' and '>' inside tags, processing
// instructions and the DOCTYPE; comments and CDATA hide everything; a tag's name ends at
// white space, '<' or '>'; a tag ending in "/>" is empty and adds nothing.
class XmlDepth {
public:
    XmlDepth(const std::uint8_t* data, std::size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

    bool tooDeep() {
        int depth = 0;
        std::size_t at = 0;
        while ((at = text_.find('<', at)) != std::string_view::npos) {
            ++at;
            const std::string_view rest = text_.substr(at);
            if (rest.starts_with('?')) {
                at = past(at, "?>", true);
            } else if (rest.starts_with("!--")) {
                at = past(at + 3, "-->", false);
            } else if (rest.starts_with("![CDATA[")) {
                at = past(at + 8, "]]>", false);
            } else if (rest.starts_with("!DOCTYPE")) {
                at = nextOf(at + 8, "[>", true);
                if (at < text_.size() && text_[at] == '[') at = past(at, "]>", true);
                else if (at < text_.size()) ++at;
            } else {
                const std::size_t nameEnd = std::min(text_.find_first_of(" \t\r\n<>", at), text_.size());
                std::string_view name = text_.substr(at, nameEnd - at);
                const std::size_t close = nextOf(nameEnd, "<>", true);
                if (close >= text_.size() || text_[close] != '>') {
                    at = close;  // libplist stops here; what it built so far was counted
                    continue;
                }
                const bool empty = text_[close - 1] == '/';
                if (empty && name.ends_with('/')) name.remove_suffix(1);
                at = close + 1;
                if (name == "/array" || name == "/dict") {
                    if (depth > 0) --depth;
                } else if ((name == "array" || name == "dict") && !empty && ++depth > maxDepth) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // The index just past the next `end` from `from`, or the end of the text.
    std::size_t past(std::size_t from, std::string_view end, bool quotes) const {
        for (std::size_t at = from; at < text_.size(); ++at) {
            if (text_.compare(at, end.size(), end) == 0) return at + end.size();
            if (quotes && text_[at] == '"') at = std::min(text_.find('"', at + 1), text_.size());
        }
        return text_.size();
    }
    // The index of the next of `chars` from `from`, or the end of the text.
    std::size_t nextOf(std::size_t from, std::string_view chars, bool quotes) const {
        for (std::size_t at = from; at < text_.size(); ++at) {
            if (quotes && text_[at] == '"') {
                at = text_.find('"', at + 1);
                if (at == std::string_view::npos) return text_.size();
                continue;
            }
            if (chars.find(text_[at]) != std::string_view::npos) return at;
        }
        return text_.size();
    }

    std::string_view text_;
};

// libplist 2.2 follows a binary property list's references blindly: an array holding itself
// crashes it, and shared objects are copied out once per reference. Before it reads a phone's
// answer, the structure is walked here: every offset, count and reference in range, no cycle,
// at most 512 levels, and bounds on the nodes and on the bytes of text and data that the
// copying would make, both tied to the input's size.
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
        nodeBudget_ = baseNodes + nodesPerByte * size_;
        byteBudget_ = baseBytes + bytesPerByte * size_;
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
        if (depth > maxDepth || nodeBudget_ == 0 || onPath_[index]) return false;
        --nodeBudget_;
        const std::uint64_t offset = bigEndian(data_ + tableStart_ + index * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableStart_) return false;
        std::uint64_t at = offset;
        const std::uint8_t marker = data_[at++];
        const std::uint8_t kind = marker >> 4;
        std::uint64_t count = marker & 0x0F;
        const auto fits = [&](std::uint64_t bytes) { return bytes <= tableStart_ - at; };
        if (kind == 0x0) return true;                                     // null, booleans, fill
        if (kind == 0x1) return count <= 4 && fits(std::uint64_t{1} << count);  // integer, up to 16 bytes
        if (kind == 0x2) return count <= 3 && fits(std::uint64_t{1} << count);  // real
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
        // libplist asserts (ending the process) when it meets a string holding a NUL character.
        if (kind == 0x4) return fits(count) && spend(count);                                      // data
        if (kind == 0x5) return fits(count) && !std::memchr(data_ + at, 0, count) && spend(count);  // ASCII text
        if (kind == 0x6) return count <= size_ && fits(count * 2) && !hasNulUnit(at, count) && spend(count * 3);  // UTF-16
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

    bool hasNulUnit(std::uint64_t at, std::uint64_t units) const {
        for (std::uint64_t i = 0; i < units; ++i) {
            if (data_[at + 2 * i] == 0 && data_[at + 2 * i + 1] == 0) return true;
        }
        return false;
    }

    bool spend(std::uint64_t bytes) {
        if (bytes > byteBudget_) return false;
        byteBudget_ -= bytes;
        return true;
    }

    // What the copies may add up to: a fixed allowance plus so much per byte of input.
    static constexpr std::uint64_t baseNodes = 1u << 20, nodesPerByte = 8;
    static constexpr std::uint64_t baseBytes = 1u << 24, bytesPerByte = 32;
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t offsetSize_ = 0, refSize_ = 0, tableStart_ = 0, objects_ = 0;
    std::uint64_t nodeBudget_ = 0, byteBudget_ = 0;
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

// libplist reads and writes XML reals with the C library's number functions, which follow the
// locale: under a locale that writes "0,5" it would write and expect commas. The calls run with
// the "C" numeric locale on their own thread only, leaving the process's locale alone.
class CNumericLocale {
public:
    CNumericLocale() : c_(newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))), previous_(c_ ? uselocale(c_) : nullptr) {}
    ~CNumericLocale() {
        if (!c_) return;
        uselocale(previous_);
        freelocale(c_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t c_;
    locale_t previous_;
};

}  // namespace

namespace plist_bytes {

PlistNode decode(const std::uint8_t* data, std::size_t size) {
    if (size == 0) throw CoreError(CoreError::Kind::plist, "no bytes to read");
    if (size > UINT32_MAX) throw CoreError(CoreError::Kind::plist, "property list too large");
    const bool binary = plist_is_binary(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size));
    if (!binary && XmlDepth(data, size).tooDeep()) throw CoreError(CoreError::Kind::plist, "nested too deeply");
    // XML holds no NUL character, and libplist asserts on a string that holds one.
    if (!binary && std::memchr(data, 0, size)) throw CoreError(CoreError::Kind::plist, "a NUL byte in an XML property list");
    if (binary && !BinaryCheck(data, size).safe()) {
        throw CoreError(CoreError::Kind::plist, "malformed binary property list (bad reference, cycle or nesting)");
    }
    plist_t node = nullptr;
    {
        const CNumericLocale numbers;
        plist_from_memory(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size), &node);
    }
    if (!node) throw CoreError(CoreError::Kind::plist, binary ? "unreadable binary property list" : "not a property list");
    return PlistNode(node);
}

namespace {


// libplist's two writers share one shape: write, copy out, free with the writer's own free.
Bytes write(plist_t value, void (*writer)(plist_t, char**, std::uint32_t*), void (*release)(char*), const char* form) {
    char* out = nullptr;
    std::uint32_t length = 0;
    {
        const CNumericLocale numbers;
        writer(value, &out, &length);
    }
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
