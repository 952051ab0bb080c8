// The XML property-list form, read and written by libplist.
//
// libplist 2.2 recurses once per nesting level while parsing, converting and freeing, and
// crashes on a few thousand levels; the nesting is therefore measured here first, and
// deeper documents never reach it.

#include <plist/plist.h>

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist::detail {

namespace {

struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct MallocDeleter {
    void operator()(void* p) const { std::free(p); }
};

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

constexpr std::int64_t microsecondsPerSecond = 1'000'000;

// The deepest nesting of <array> and <dict> elements, stopping early once it passes `limit`.
// It must see the tags exactly as libplist does, or a document could hide its depth (the
// device library holds the same scan, as it may not use this one): double quotes hide '<'
// and '>' inside tags, processing instructions and the DOCTYPE; comments and CDATA hide
// everything; a tag's name ends at white space, '<' or '>'; a tag ending in "/>" is empty.
std::size_t nestingDepth(std::string_view xml, std::size_t limit) {
    const std::size_t end = xml.size();
    // Just past the next `marker` from `from`, or the end.
    const auto past = [&](std::size_t from, std::string_view marker, bool quotes) {
        for (std::size_t at = from; at < end; ++at) {
            if (xml.compare(at, marker.size(), marker) == 0) return at + marker.size();
            if (quotes && xml[at] == '"') at = std::min(xml.find('"', at + 1), end);
        }
        return end;
    };
    // The next of `chars` from `from`, or the end.
    const auto nextOf = [&](std::size_t from, std::string_view chars) {
        for (std::size_t at = from; at < end; ++at) {
            if (xml[at] == '"') {
                at = std::min(xml.find('"', at + 1), end);
            } else if (chars.find(xml[at]) != std::string_view::npos) {
                return at;
            }
        }
        return end;
    };
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t at = 0;
    while ((at = xml.find('<', at)) != std::string_view::npos && deepest <= limit) {
        const std::string_view rest = xml.substr(++at);
        if (rest.starts_with('?')) {
            at = past(at, "?>", true);
        } else if (rest.starts_with("!--")) {
            at = past(at + 3, "-->", false);
        } else if (rest.starts_with("![CDATA[")) {
            at = past(at + 8, "]]>", false);
        } else if (rest.starts_with("!DOCTYPE")) {
            at = nextOf(at + 8, "[>");
            at = at < end && xml[at] == '[' ? past(at, "]>", true) : at + 1;
        } else {
            const std::size_t nameEnd = std::min(xml.find_first_of(" \t\r\n<>", at), end);
            std::string_view name = xml.substr(at, nameEnd - at);
            const std::size_t close = nextOf(nameEnd, "<>");
            if (close >= end || xml[close] != '>') {  // libplist stops here
                at = close;
                continue;
            }
            const bool empty = xml[close - 1] == '/';
            if (empty && name.ends_with('/')) name.remove_suffix(1);
            at = close + 1;
            if (name == "/array" || name == "/dict") {
                if (depth > 0) --depth;
            } else if ((name == "array" || name == "dict") && !empty) {
                deepest = std::max(deepest, ++depth);
            }
        }
    }
    return deepest;
}

Value fromNode(plist_t node, std::size_t depth) {
    if (depth > Limits::maxDepth) throw Error("XML property list: nesting too deep");
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return v != 0;
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            return static_cast<std::int64_t>(v);  // the 64-bit pattern, see Value
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return v;
        }
        case PLIST_STRING: {
            // Not plist_get_string_val: it asserts on a string holding a NUL character,
            // which XML does not allow but a hostile document can contain.
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (!text) return std::string();
            if (strnlen(text, length) != length) throw Error("XML property list: a string holds a NUL character");
            return std::string(text, length);
        }
        case PLIST_DATE: {
            std::int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Date{std::int64_t{sec} * microsecondsPerSecond + usec};
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
            return Data(begin, begin + (bytes ? length : 0));
        }
        case PLIST_UID: {
            std::uint64_t v = 0;
            plist_get_uid_val(node, &v);
            return Uid{v};
        }
        case PLIST_ARRAY: {
            const std::uint32_t n = plist_array_get_size(node);
            Array items;
            items.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) items.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
            return items;
        }
        case PLIST_DICT: {
            Dictionary dict;
            dict.reserve(plist_dict_get_size(node));
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            std::unique_ptr<void, MallocDeleter> ownedIter(it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) break;
                std::unique_ptr<char, MallocDeleter> ownedKey(key);
                dict.append(key ? key : "", fromNode(item, depth + 1));
            }
            return dict;
        }
        case PLIST_KEY:
        case PLIST_NONE:
            break;
    }
    throw Error("XML property list: unexpected element");
}

Node toNode(const Value& value, std::size_t depth) {
    if (depth >= Limits::maxDepth) {
        throw Error("cannot write a property list nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
    }
    switch (value.type()) {
        case Value::Type::dictionary: {
            Node dict(plist_new_dict());
            for (const auto& [key, item] : *value.asDictionary()) {
                plist_dict_set_item(dict.get(), key.c_str(), toNode(item, depth + 1).release());
            }
            return dict;
        }
        case Value::Type::array: {
            Node array(plist_new_array());
            for (const Value& item : *value.asArray()) plist_array_append_item(array.get(), toNode(item, depth + 1).release());
            return array;
        }
        case Value::Type::string:
            return Node(plist_new_string(value.asString()->c_str()));
        case Value::Type::integer:
            return Node(plist_new_uint(static_cast<std::uint64_t>(*value.asInteger())));
        case Value::Type::real:
            return Node(plist_new_real(*value.asReal()));
        case Value::Type::boolean:
            return Node(plist_new_bool(*value.asBoolean() ? 1 : 0));
        case Value::Type::date: {
            // The XML form carries whole seconds, as the phone's own writer does.
            const std::int64_t us = value.asDate()->microseconds;
            const std::int64_t seconds = us / microsecondsPerSecond - (us % microsecondsPerSecond < 0 ? 1 : 0);
            if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max()) {
                throw Error("cannot write a date more than 68 years from 2001 as XML");
            }
            return Node(plist_new_date(static_cast<std::int32_t>(seconds), 0));
        }
        case Value::Type::data: {
            const Data& data = *value.asData();
            return Node(plist_new_data(reinterpret_cast<const char*>(data.data()), data.size()));
        }
        case Value::Type::uid:
            return Node(plist_new_uid(value.asUid()->value));
        case Value::Type::unsignedInteger:
            return Node(plist_new_uint(value.asUnsigned()->value));
    }
    throw Error("cannot write an unknown value");
}

}  // namespace

Value readXml(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw Error("XML property list: larger than 4 GiB");
    const std::string_view xml(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (nestingDepth(xml, Limits::maxDepth) > Limits::maxDepth) {
        throw Error("XML property list: containers are nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
    }
    plist_t root = nullptr;
    {
        const CNumericLocale numbers;
        plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    }
    if (!root) throw Error("XML property list: the document is malformed or is not a property list");
    Node owned(root);
    return fromNode(root, 0);
}

Bytes writeXml(const Value& value) {
    const Node root = toNode(value, 0);
    char* xml = nullptr;
    std::uint32_t length = 0;
    {
        const CNumericLocale numbers;
        plist_to_xml(root.get(), &xml, &length);
    }
    if (!xml) throw Error("the XML property list could not be written");
    Bytes out(xml, xml + length);
    plist_to_xml_free(xml);
    return out;
}

}  // namespace gridmoor::plist::detail
