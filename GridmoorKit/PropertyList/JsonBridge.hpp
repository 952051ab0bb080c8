#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "PropertyList/Value.hpp"

namespace gridmoor::plist {

/// Parses JSON text; raises `Error` with the parser's message on bad JSON, and for
/// nesting deeper than `Limits::maxDepth`.
nlohmann::ordered_json parseJson(std::string_view text);

/// A JSON tree as a property-list value: arrays are arrays, objects dictionaries (in
/// their order), strings, numbers and booleans their counterparts. Raises `Error`
/// naming the place (a JSON pointer) of anything else, such as null.
Value fromJson(const nlohmann::ordered_json& json);

/// A property-list value as JSON. JSON has no dates, data or UIDs: dates become ISO 8601
/// strings, data base64 strings and UIDs {"CF$UID": n}, so these do not read back as
/// themselves. Raises `Error` for a real that is not finite.
nlohmann::ordered_json toJson(const Value& value);

/// A date as ISO 8601 in UTC, with the fraction of a second when there is one
/// ("2026-05-09T06:13:20Z", "2026-05-09T06:13:20.123456Z"). Raises `Error` for a date some
/// 8000 years from 2001 or more.
std::string isoDate(Date date);

}  // namespace gridmoor::plist
