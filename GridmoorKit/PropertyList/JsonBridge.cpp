#include "PropertyList/JsonBridge.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "PropertyList/Codec.hpp"
#include "PropertyList/detail/Formats.hpp"

namespace gridmoor::plist {

namespace {

using Json = nlohmann::ordered_json;

Value fromJsonAt(const Json& json, const Json::json_pointer& at) {
    switch (json.type()) {
        case Json::value_t::object: {
            Dictionary dict;
            dict.reserve(json.size());
            for (const auto& [key, item] : json.items()) dict.append(key, fromJsonAt(item, at / key));
            return dict;
        }
        case Json::value_t::array: {
            Array items;
            items.reserve(json.size());
            for (std::size_t i = 0; i < json.size(); ++i) items.push_back(fromJsonAt(json[i], at / i));
            return items;
        }
        case Json::value_t::string:
            return json.get<std::string>();
        case Json::value_t::boolean:
            return json.get<bool>();
        case Json::value_t::number_integer:
            return json.get<std::int64_t>();
        case Json::value_t::number_unsigned:
            return static_cast<std::int64_t>(json.get<std::uint64_t>());  // the 64-bit pattern, see Value
        case Json::value_t::number_float:
            return json.get<double>();
        case Json::value_t::null:
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    const std::string place = at.empty() ? std::string("the top level") : at.to_string();
    throw Error(std::string("JSON ") + json.type_name() + " at " + place + " has no property-list counterpart");
}

std::string base64(const Data& data) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::uint32_t chunk = std::uint32_t{data[i]} << 16 | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                                    (i + 2 < data.size() ? data[i + 2] : 0);
        out.push_back(alphabet[chunk >> 18 & 63]);
        out.push_back(alphabet[chunk >> 12 & 63]);
        out.push_back(i + 1 < data.size() ? alphabet[chunk >> 6 & 63] : '=');
        out.push_back(i + 2 < data.size() ? alphabet[chunk & 63] : '=');
    }
    return out;
}

}  // namespace

Json parseJson(std::string_view text) {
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

Value fromJson(const Json& json) { return fromJsonAt(json, Json::json_pointer()); }

Json toJson(const Value& value) {
    return value.visit([](const auto& v) -> Json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Dictionary>) {
            Json object = Json::object();
            for (const auto& [key, item] : v) {
                detail::utf16FromUtf8(key);  // JSON text is UTF-8: refuse what it cannot hold, before dump() would
                object[key] = toJson(item);
            }
            return object;
        } else if constexpr (std::is_same_v<T, Array>) {
            Json array = Json::array();
            for (const Value& item : v) array.push_back(toJson(item));
            return array;
        } else if constexpr (std::is_same_v<T, double>) {
            if (!std::isfinite(v)) throw Error("JSON cannot hold the real " + std::to_string(v));
            return v;
        } else if constexpr (std::is_same_v<T, Date>) {
            return isoDate(v);
        } else if constexpr (std::is_same_v<T, Data>) {
            return base64(v);
        } else if constexpr (std::is_same_v<T, Uid>) {
            return Json{{"CF$UID", v.value}};
        } else if constexpr (std::is_same_v<T, std::string>) {
            detail::utf16FromUtf8(v);
            return v;
        } else {
            return v;
        }
    });
}

std::string isoDate(Date date) {
    using namespace std::chrono;
    // Some 8000 years either side of 2001, and no overflow below.
    constexpr std::int64_t farthest = 252'000'000'000'000'000;
    if (date.microseconds > farthest || date.microseconds < -farthest) throw Error("date out of range for ISO 8601");
    // The property-list epoch, 2001-01-01, is 978307200 s after the Unix epoch.
    const sys_time<microseconds> instant{microseconds{date.microseconds} + seconds{978307200}};
    const sys_days day = floor<days>(instant);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> time{instant - day};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02lld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<long long>(time.seconds().count()));
    std::string out = text;
    if (const auto fraction = time.subseconds().count(); fraction != 0) {
        std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(fraction));
        out += text;
        while (out.back() == '0') out.pop_back();
    }
    return out + "Z";
}

}  // namespace gridmoor::plist
