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
std::u16string utf16FromUtf8(std::string_view text);  // raises Error on malformed UTF-8; see Value for surrogates
std::string utf8FromUtf16(std::u16string_view text);  // an unpaired surrogate keeps its three-byte form
/// Whether `text` holds the three-byte form of a surrogate, which UTF-8 proper does not allow.
bool holdsSurrogate(std::string_view text);

}  // namespace gridmoor::plist::detail
