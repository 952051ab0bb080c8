#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"

namespace gridmoor {

/// The forms a layout file takes: the phone's property list, binary or XML, or JSON. Written
/// JSON is lossless: {"format": "arranzo-layout", "version": 1, "homeScreen": {…}, "lists": […]}, the lists in
/// `plist::toTaggedJson`'s form. The fixture form (a bare top-level array, dates and data as
/// strings) is still read, but it no longer says what the phone held: see `isLossyJson`.
enum class LayoutFormat { binary, xml, json };

std::string_view formatName(LayoutFormat format);
std::optional<LayoutFormat> layoutFormatNamed(std::string_view name);
/// The form a file name suggests: ".json" and ".xml", else binary.
LayoutFormat layoutFormatForPath(std::string_view path);

/// Reads a layout in any of the three forms, recognised from the content. Raises
/// `plist::Error` for bytes that are none of them and `IconStateError` for a wrong shape.
IconState decodeLayout(std::span<const std::uint8_t> bytes);

/// Whether `bytes` are JSON in the fixture form, or in the form older versions wrote, which
/// turned dates and data into strings: a layout that must not be written to a phone.
bool isLossyJson(std::span<const std::uint8_t> bytes);

/// The Home Screen the layout was read on, as a lossless JSON file records it in its optional
/// "homeScreen" member (`geometryRecord`'s form); none for a file without one, which means a
/// current iPhone, and for the phone's own forms, which cannot hold it. Raises as
/// `decodeLayout` does.
std::optional<HomeScreenGeometry> decodeGeometry(std::span<const std::uint8_t> bytes);

/// Writes a layout in the given form, the JSON form with `geometry` when given. Raises
/// `plist::Error` when the form cannot hold a value.
Bytes encodeLayout(const IconState& state, LayoutFormat format, const std::optional<HomeScreenGeometry>& geometry = std::nullopt);

}  // namespace gridmoor
