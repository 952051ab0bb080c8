#pragma once

#include <optional>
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

/// The lossless JSON form of a value, read back by `fromTaggedJson` as the same value. What
/// plain JSON cannot hold is an object of one tag: {"$date": ISO 8601} (with "$seconds" beside
/// it when the date keeps its exact seconds), {"$data": base64}, {"$uid": n}, {"$real": "nan",
/// "inf" or "-inf"}, {"$utf16": [code units]} for a string with an unpaired surrogate, and
/// {"$dict": {…}} around a dictionary whose first key begins with "$", which a tag could be
/// mistaken for. Everything else is as in `toJson`.
nlohmann::ordered_json toTaggedJson(const Value& value);
/// Reads the lossless form; raises `Error` naming the place of a malformed tag or of JSON
/// that has no counterpart (null).
Value fromTaggedJson(const nlohmann::ordered_json& json);

/// Parses `isoDate`'s form ("2026-05-09T06:13:20Z", "2026-05-09T06:13:20.123456Z"); none for
/// anything else.
std::optional<Date> parseIsoDate(std::string_view text);

/// A date as ISO 8601 in UTC, with the fraction of a second when there is one
/// ("2026-05-09T06:13:20Z", "2026-05-09T06:13:20.123456Z"). Raises `Error` for a date some
/// 8000 years from 2001 or more.
std::string isoDate(Date date);

}  // namespace gridmoor::plist
