#include "LayoutModel/LayoutFile.hpp"

#include "LayoutModel/HomeScreenMetrics.hpp"
#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

namespace gridmoor {

namespace {

bool looksLikeJson(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    return i < bytes.size() && (bytes[i] == '[' || bytes[i] == '{');
}

bool endsWith(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = text[text.size() - suffix.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i]) return false;
    }
    return true;
}

constexpr std::string_view formatTag = "arranzo-layout";

bool isTagged(const nlohmann::ordered_json& json) {
    const auto format = json.is_object() ? json.find("format") : json.end();
    return json.is_object() && format != json.end() && *format == formatTag;
}

}  // namespace

std::string_view formatName(LayoutFormat format) {
    switch (format) {
        case LayoutFormat::binary: return "binary";
        case LayoutFormat::xml: return "xml";
        case LayoutFormat::json: return "json";
    }
    return "binary";
}

std::optional<LayoutFormat> layoutFormatNamed(std::string_view name) {
    for (LayoutFormat f : {LayoutFormat::binary, LayoutFormat::xml, LayoutFormat::json}) {
        if (formatName(f) == name) return f;
    }
    return std::nullopt;
}

LayoutFormat layoutFormatForPath(std::string_view path) {
    if (endsWith(path, ".json")) return LayoutFormat::json;
    if (endsWith(path, ".xml")) return LayoutFormat::xml;
    return LayoutFormat::binary;
}

IconState decodeLayout(std::span<const std::uint8_t> bytes) {
    if (looksLikeJson(bytes)) {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const nlohmann::ordered_json json = plist::parseJson(text);
        if (!isTagged(json)) return IconState::fromPlistObject(plist::fromJson(json));
        const auto version = json.find("version");
        if (version == json.end() || *version != 1) throw plist::Error("JSON layout of a version this program does not know");
        const auto lists = json.find("lists");
        if (lists == json.end()) throw plist::Error("JSON layout without \"lists\"");
        return IconState::fromPlistObject(plist::fromTaggedJson(*lists));
    }
    return IconState::parse(bytes);
}

bool isLossyJson(std::span<const std::uint8_t> bytes) {
    if (!looksLikeJson(bytes)) return false;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    try {
        return !isTagged(plist::parseJson(text));
    } catch (const plist::Error&) {
        return false;  // not JSON at all: reading it says why
    }
}

std::optional<HomeScreenGeometry> decodeGeometry(std::span<const std::uint8_t> bytes) {
    if (!looksLikeJson(bytes)) return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const nlohmann::ordered_json json = plist::parseJson(text);
    if (!isTagged(json)) return std::nullopt;
    const auto record = json.find("homeScreen");
    if (record == json.end()) return std::nullopt;
    if (!record->is_object()) throw plist::Error("JSON layout whose \"homeScreen\" is not an object");
    return geometryFromRecord(plist::fromJson(*record)).geometry;
}

Bytes encodeLayout(const IconState& state, LayoutFormat format, const std::optional<HomeScreenGeometry>& geometry) {
    switch (format) {
        case LayoutFormat::binary: return state.serialize();
        case LayoutFormat::xml: return plist::writeXml(state.plistObject());
        case LayoutFormat::json: {
            nlohmann::ordered_json file = {{"format", formatTag}, {"version", 1}};
            if (geometry) file["homeScreen"] = plist::toJson(geometryRecord(*geometry));
            file["lists"] = plist::toTaggedJson(state.plistObject());
            const std::string text = file.dump(2) + "\n";
            return Bytes(text.begin(), text.end());
        }
    }
    return {};
}

}  // namespace gridmoor
