#pragma once

// The encoders and decoders behind plist::read and plist::write.

#include <span>

#include "PropertyList/Value.hpp"

namespace gridmoor::plist::detail {

Value readBinary(std::span<const std::uint8_t> bytes);
Bytes writeBinary(const Value& value);

Value readXml(std::span<const std::uint8_t> bytes);
Bytes writeXml(const Value& value);

// UTF-8 <-> UTF-16 for the binary form's Unicode strings.
bool isAscii(std::string_view text);
std::u16string utf16FromUtf8(std::string_view text);  // raises Error on malformed UTF-8
std::string utf8FromUtf16(std::u16string_view text);  // unpaired surrogates become U+FFFD

}  // namespace gridmoor::plist::detail
