/*
 * Converts property-list values to and from ordered JSON, in a plain form and in a tagged form
 * that marks kinds JSON lacks with one-member objects. One recursive walk per direction serves
 * both forms, with a flag to choose. Reading carries a JSON pointer down the tree so that an error
 * can name the place, and turns aside to the tag reader at objects whose first key begins with
 * "$". Dates pass through the ISO 8601 pair, which must agree on the 2001 epoch and on
 * microseconds for a date to come back unchanged.
 */
#include "PropertyList/JsonBridge.hpp"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist {

namespace {

using Json = nlohmann::ordered_json;

// Declared ahead because the tag reader and the general reader call each other.
Value fromTag(const Json& json, const Json::json_pointer& at);

// A JSON tree as a value; `tagged` reads `toTaggedJson`'s tags as what they stand for.
Value fromJsonAt(const Json& json, const Json::json_pointer& at, bool tagged);

Dictionary dictionaryFrom(const Json& object, const Json::json_pointer& at, bool tagged) {
    Dictionary dict;
    dict.reserve(object.size());
    // The pointer grows by one step per level, so a null in the first item of "a" is reported at
    // "/a/0".
    for (const auto& [key, item] : object.items()) dict.append(key, fromJsonAt(item, at / key, tagged));
    return dict;
}

Value fromJsonAt(const Json& json, const Json::json_pointer& at, bool tagged) {
    // Only the first key decides, and ordered_json keeps keys as written: {"a": 1, "$uid": 2}
    // stays a dictionary. The emptiness test must come first, since an empty object has no first
    // key to look at.
    if (tagged && json.is_object() && !json.empty() && json.begin().key().starts_with('$')) return fromTag(json, at);
    switch (json.type()) {
        case Json::value_t::object:
            return dictionaryFrom(json, at, tagged);
        case Json::value_t::array: {
            Array items;
            items.reserve(json.size());
            for (std::size_t i = 0; i < json.size(); ++i) items.push_back(fromJsonAt(json[i], at / i, tagged));
            return items;
        }
        case Json::value_t::string:
            return json.get<std::string>();
        case Json::value_t::boolean:
            return json.get<bool>();
        case Json::value_t::number_integer:
            return json.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            const auto n = json.get<std::uint64_t>();
            // The parser stores numbers without a minus sign as unsigned. Up to
            // 9223372036854775807 they become ordinary integers; 9223372036854775808 no longer
            // fits one and is kept as Unsigned.
            if (n > static_cast<std::uint64_t>(INT64_MAX)) return Unsigned{n};
            return static_cast<std::int64_t>(n);
        }
        case Json::value_t::number_float:
            return json.get<double>();
        // These leave the switch for the throw below, so a null anywhere refuses the whole tree
        // instead of being dropped.
        case Json::value_t::null:
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    const std::string place = at.empty() ? std::string("the top level") : at.to_string();
    throw Error(std::string("JSON ") + json.type_name() + " at " + place + " has no property-list counterpart");
}

// Standard base64 with padding and no line breaks. Three bytes form a 24-bit chunk, cut into four
// 6-bit indices: the single byte 0x4D gives the chunk 0x4D0000, indices 19 and 16, and so "TQ==".
std::string base64(const Data& data) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        // Bytes past the end count as zero here; the two tests further down write "=" in place of
        // the characters that would hold nothing else.
        const std::uint32_t chunk = std::uint32_t{data[i]} << 16 | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                                    (i + 2 < data.size() ? data[i + 2] : 0);
        out.push_back(alphabet[chunk >> 18 & 63]);
        out.push_back(alphabet[chunk >> 12 & 63]);
        out.push_back(i + 1 < data.size() ? alphabet[chunk >> 6 & 63] : '=');
        out.push_back(i + 2 < data.size() ? alphabet[chunk & 63] : '=');
    }
    return out;
}

// The strict inverse of base64: white space, foreign characters and a length that is not a
// multiple of four give none. Empty text gives empty data.
std::optional<Data> fromBase64(std::string_view text) {
    const auto sextet = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return std::nullopt;
    Data out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding may only fill the last two places of the last group. Once one "=" is seen,
            // the next branch refuses anything else, so "TQ=A" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                values[k] = 0;
                ++padding;
            } else if (padding > 0 || (values[k] = sextet(c)) < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t chunk = static_cast<std::uint32_t>(values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3]);
        out.push_back(static_cast<std::uint8_t>(chunk >> 16));
        // Each "=" takes away one byte: "TQ==" has two and yields only 0x4D, while "TWE=" has one
        // and yields two bytes.
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(chunk >> 8 & 0xFF));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(chunk & 0xFF));
    }
    return out;
}

// Names that must not fall back to an ordinary dictionary when their body is wrong. "$seconds" is
// not among them, as it has a meaning only beside "$date".
constexpr std::string_view tags[] = {"$date", "$data", "$uid", "$real", "$utf16", "$dict"};

Error badTag(const Json::json_pointer& at, const std::string& what) {
    return Error("JSON " + what + " at " + (at.empty() ? std::string("the top level") : at.to_string()));
}

// Needs a non-empty object whose first key begins with "$". A tag counts only with the right body
// and number of members; whatever matches no case drops to the end, where a known name is an error
// and another name is a plain key.
Value fromTag(const Json& json, const Json::json_pointer& at) {
    const std::string& tag = json.begin().key();
    const Json& body = json.begin().value();
    // The one tag that may have a companion: a second member is accepted only if it is "$seconds".
    if (tag == "$date" && body.is_string() && (json.size() == 1 || (json.size() == 2 && json.contains("$seconds")))) {
        std::optional<Date> date = parseIsoDate(body.get<std::string>());
        if (!date) throw badTag(at, "date \"" + body.get<std::string>() + "\" is not ISO 8601");
        if (json.size() == 2) {
            if (!json["$seconds"].is_number()) throw badTag(at, "date's \"$seconds\" is not a number");
            // The text resolves no finer than a microsecond, so the double is kept beside the
            // parsed time instead of replacing it.
            date->exactSeconds = json["$seconds"].get<double>();
        }
        return *date;
    }
    if (json.size() == 1) {
        if (tag == "$data" && body.is_string()) {
            if (auto data = fromBase64(body.get<std::string>())) return std::move(*data);
            throw badTag(at, "data is not base64");
        }
        if (tag == "$uid" && body.is_number_unsigned()) return Uid{body.get<std::uint64_t>()};
        // A tree built in code may hold a non-negative number as signed, which the test above
        // misses. A negative one matches neither and ends as malformed.
        if (tag == "$uid" && body.is_number_integer() && body.get<std::int64_t>() >= 0) {
            return Uid{static_cast<std::uint64_t>(body.get<std::int64_t>())};
        }
        // Just the three reals JSON has no number for; a finite one is written as a plain number,
        // so any other text here is malformed.
        if (tag == "$real" && body.is_string()) {
            const std::string name = body.get<std::string>();
            if (name == "nan") return std::numeric_limits<double>::quiet_NaN();
            if (name == "inf") return std::numeric_limits<double>::infinity();
            if (name == "-inf") return -std::numeric_limits<double>::infinity();
        }
        if (tag == "$utf16" && body.is_array()) {
            std::u16string units;
            for (const Json& unit : body) {
                if (!unit.is_number_unsigned() || unit.get<std::uint64_t>() > 0xFFFF) throw badTag(at, "UTF-16 unit out of range");
                units.push_back(static_cast<char16_t>(unit.get<std::uint64_t>()));
            }
            return detail::utf8FromUtf16(units);
        }
        // The body goes straight to dictionaryFrom, so its own first key is not taken for a tag:
        // {"$dict": {"$uid": 1}} is a dictionary with the integer 1 under "$uid". Tags deeper
        // inside are still read.
        if (tag == "$dict" && body.is_object()) return dictionaryFrom(body, at / "$dict", true);
    }
    if (std::find(std::begin(tags), std::end(tags), tag) != std::end(tags)) throw badTag(at, "malformed " + tag);
    // A key that merely begins with "$", as in the fixture form: an ordinary dictionary.
    return dictionaryFrom(json, at, true);
}

// A value as JSON; `tagged` writes what plain JSON cannot hold as `toTaggedJson`'s tags,
// where the plain form writes text or refuses.
Json toJsonValue(const Value& value, bool tagged) {
    return value.visit([tagged](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Dictionary>) {
            Json object = Json::object();
            for (const auto& [key, item] : v) {
                // JSON text is UTF-8: refuse what it cannot hold, before dump() would.
                if (detail::holdsSurrogate(key)) throw Error("JSON cannot hold a key with an unpaired surrogate");
                // Called only for the error it raises on invalid UTF-8; the result is dropped. It
                // lets surrogates through, as the "$utf16" case below relies on, hence the
                // separate test before it.
                detail::utf16FromUtf8(key);
                // Assigning by key means that a repeated key keeps its first position and takes
                // the later value.
                object[key] = toJsonValue(item, tagged);
            }
            // Without the wrapper, fromTag would read such a dictionary as a tag or reject it. Any
            // first key with "$" is wrapped, whether or not it is a known tag.
            if (tagged && !v.empty() && v.begin()->first.starts_with('$')) return Json{{"$dict", std::move(object)}};
            return object;
        } else if constexpr (std::is_same_v<T, Array>) {
            Json array = Json::array();
            for (const Value& item : v) array.push_back(toJsonValue(item, tagged));
            return array;
        } else if constexpr (std::is_same_v<T, double>) {
            if (std::isfinite(v)) return v;
            if (!tagged) throw Error("JSON cannot hold the real " + std::to_string(v));
            if (std::isnan(v)) return Json{{"$real", "nan"}};
            return Json{{"$real", v > 0 ? "inf" : "-inf"}};
        } else if constexpr (std::is_same_v<T, Date>) {
            if (!tagged) return isoDate(v);
            Json date = {{"$date", isoDate(v)}};
            // Written only when seconds() returns this very double. A NaN equals nothing, itself
            // included, and is therefore left out.
            if (v.exactSeconds && v.seconds() == *v.exactSeconds) date["$seconds"] = *v.exactSeconds;
            return date;
        } else if constexpr (std::is_same_v<T, Data>) {
            return tagged ? Json{{"$data", base64(v)}} : Json(base64(v));
        } else if constexpr (std::is_same_v<T, Uid>) {
            return Json{{tagged ? "$uid" : "CF$UID", v.value}};
        } else if constexpr (std::is_same_v<T, Unsigned>) {
            // Needs no tag: above INT64_MAX the reader makes it Unsigned again, while a smaller
            // one comes back as an ordinary integer.
            return v.value;
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (detail::holdsSurrogate(v)) {
                if (!tagged) throw Error("JSON cannot hold a string with an unpaired surrogate");
                Json units = Json::array();
                // Stored as unsigned numbers, the only kind fromTag accepts in this list.
                for (char16_t unit : detail::utf16FromUtf8(v)) units.push_back(static_cast<std::uint64_t>(unit));
                return Json{{"$utf16", std::move(units)}};
            }
            detail::utf16FromUtf8(v);
            return v;
        } else {
            return v;
        }
    });
}

}  // namespace

Value fromTaggedJson(const Json& json) { return fromJsonAt(json, Json::json_pointer(), true); }

// Accepts a four-digit year, seconds, an optional fraction of one to six digits and a final "Z",
// nothing else. "2001-01-02T00:00:00.5Z" gives 86400500000, the microseconds since the start of
// 2001.
std::optional<Date> parseIsoDate(std::string_view text) {
    // Digits only, read by hand: no locale may change what a date means.
    const auto number = [&](std::size_t from, std::size_t count, int& out) {
        if (from + count > text.size()) return false;
        out = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    // Nineteen characters up to the seconds plus the "Z" make 20. The length is tested first
    // because the fixed positions after it are read unchecked.
    if (text.size() < 20 || !number(0, 4, year) || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
        !number(8, 2, day) || text[10] != 'T' || !number(11, 2, hour) || text[13] != ':' || !number(14, 2, minute) ||
        text[16] != ':' || !number(17, 2, second) || text.back() != 'Z') {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    std::size_t at = 19;
    if (text[at] == '.') {
        std::size_t digits = 0;
        for (++at; at < text.size() - 1; ++at, ++digits) {
            if (text[at] < '0' || text[at] > '9' || digits >= 6) return std::nullopt;
            fraction = fraction * 10 + (text[at] - '0');
        }
        if (digits == 0) return std::nullopt;
        // Scales the digits to microseconds: ".5" was read as 5 and becomes 500000.
        for (; digits < 6; ++digits) fraction *= 10;
    }
    // Refuses anything left between the seconds and the "Z", such as the "+" in "00:00:00+Z".
    if (at != text.size() - 1) return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // The calendar check knows month lengths and leap years, so 2023-02-29 fails; a leap second
    // written as 60 is refused too.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    const auto instant = sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second} + microseconds{fraction};
    return Date{duration_cast<microseconds>(instant.time_since_epoch()).count() - std::int64_t{978307200} * 1'000'000};
}

Json parseJson(std::string_view text) {
    // Stops deep nesting while the text is still being parsed, as the recursive walks over the
    // finished tree count no levels. Error is not a Json::exception, so it passes the handler
    // below unchanged. Returning true keeps the element; false would discard it.
    const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > static_cast<int>(Limits::maxDepth)) {
            throw Error("JSON nested deeper than " + std::to_string(Limits::maxDepth) + " levels");
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth);
    } catch (const Json::exception& e) {
        // A syntax error, or a number too large for a double ("2E949"). nlohmann prefixes
        // "[json.exception.parse_error.101] parse error at ...": keep the useful part.
        std::string what = e.what();
        const std::size_t at = what.find("] ");
        throw Error("JSON " + (at == std::string::npos ? what : what.substr(at + 2)));
    }
}

Value fromJson(const Json& json) { return fromJsonAt(json, Json::json_pointer(), false); }

// Dates and data become bare strings here and a Uid a "CF$UID" dictionary, so fromJson does not
// restore those kinds.
Json toJson(const Value& value) { return toJsonValue(value, false); }

Json toTaggedJson(const Value& value) { return toJsonValue(value, true); }

// Works from the microseconds alone; exactSeconds has no part in the text, which is why
// toJsonValue adds it separately.
std::string isoDate(Date date) {
    using namespace std::chrono;
    // Some 8000 years either side of 2001, and no overflow below.
    constexpr std::int64_t farthest = 252'000'000'000'000'000;
    if (date.microseconds > farthest || date.microseconds < -farthest) throw Error("date out of range for ISO 8601");
    // The property-list epoch, 2001-01-01, is 978307200 s after the Unix epoch.
    const sys_time<microseconds> instant{microseconds{date.microseconds} + seconds{978307200}};
    // Rounds down, not towards zero: a microsecond before 1970 belongs to 1969-12-31 at
    // 23:59:59.999999, where truncation would leave a negative time of day.
    const sys_days day = floor<days>(instant);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> time{instant - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02lld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<long long>(time.seconds().count()));
    // Copied out before the buffer is used again for the fraction.
    std::string out = text;
    if (const auto fraction = time.subseconds().count(); fraction != 0) {
        // Six digits keep the leading zeros: 40 microseconds give ".000040", trimmed to ".00004".
        // As the fraction is not zero, the trimming stops at a digit before it can reach the
        // point.
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(fraction));
        out += text;
        while (out.back() == '0') out.pop_back();
    }
    return out + "Z";
}

}  // namespace gridmoor::plist
