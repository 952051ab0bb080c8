/*
 * Chooses between the binary and XML codecs: reading goes by the first bytes, writing by the
 * format the caller names. The encoding itself is left to the detail functions.
 */
#include "PropertyList/Codec.hpp"

#include <algorithm>
#include <string_view>

#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist {

namespace {

// Without the version digits, so other versions also count as binary and reach detail::readBinary,
// which gets the bytes whole.
constexpr std::string_view binaryMagic = "bplist";

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

std::optional<Format> detectFormat(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, binaryMagic)) return Format::binary;
    std::size_t i = 0;
    // The mark is skipped once, before any white space: after it, a newline and "<" leave i at 4
    // and give XML.
    if (startsWith(bytes, "\xEF\xBB\xBF")) i = 3;  // UTF-8 byte-order mark
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    if (i < bytes.size() && bytes[i] == '<') return Format::xml;
    return std::nullopt;
}

Value read(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw Error("not a property list: the data is empty");
    const auto format = detectFormat(bytes);
    if (!format) throw Error("not a property list: the data starts with neither \"bplist00\" nor an XML tag");
    return *format == Format::binary ? detail::readBinary(bytes) : detail::readXml(bytes);
}

Bytes write(const Value& value, Format format) {
    return format == Format::binary ? detail::writeBinary(value) : detail::writeXml(value);
}

}  // namespace gridmoor::plist
