#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "LayoutModel/IconState.hpp"

namespace gridmoor {

/// The forms a layout file takes: the phone's property list, binary or XML, or JSON in the
/// fixture form (a top-level array: the dock first, then the pages).
enum class LayoutFormat { binary, xml, json };

std::string_view formatName(LayoutFormat format);
std::optional<LayoutFormat> layoutFormatNamed(std::string_view name);
/// The form a file name suggests: ".json" and ".xml", else binary.
LayoutFormat layoutFormatForPath(std::string_view path);

/// Reads a layout in any of the three forms, recognised from the content. Raises
/// `plist::Error` for bytes that are none of them and `IconStateError` for a wrong shape.
IconState decodeLayout(std::span<const std::uint8_t> bytes);

/// Writes a layout in the given form. Raises `plist::Error` when the form cannot hold a value.
Bytes encodeLayout(const IconState& state, LayoutFormat format);

}  // namespace gridmoor
