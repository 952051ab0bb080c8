#include "Controller/FixtureSource.hpp"

#include "Classifier/ManualGroups.hpp"
#include "Files/Files.hpp"
#include "LayoutModel/HomeScreenMetrics.hpp"
#include "PropertyList/Codec.hpp"
#include "PropertyList/JsonBridge.hpp"

#include <unordered_set>

namespace arranzo {

namespace {

std::string text(const gridmoor::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::filesystem::path FixtureSource::cacheDirectory() {
    return std::filesystem::temp_directory_path() / "Arranzo-fixture-icons";
}

FixtureSource::Device FixtureSource::device(const std::filesystem::path& directory) {
    const std::filesystem::path file = directory / "device.json";
    std::error_code missing;
    if (!std::filesystem::exists(file, missing)) return {};
    const gridmoor::plist::Value json = gridmoor::plist::fromJson(gridmoor::plist::parseJson(text(gridmoor::readFile(file.string(), 1 << 20))));
    const gridmoor::plist::Dictionary* fields = json.asDictionary();
    if (!fields) throw gridmoor::plist::Error(file.string() + " is not a JSON object");
    Device device;
    if (const gridmoor::plist::Value* kind = fields->find("deviceClass"); kind && kind->asString()) device.deviceClass = *kind->asString();
    if (const gridmoor::plist::Value* metrics = fields->find("homeScreenMetrics")) device.homeScreenMetrics = *metrics;
    return device;
}

LayoutSnapshot FixtureSource::snapshot(const std::filesystem::path& directory) {
    const gridmoor::Bytes bytes = gridmoor::readFile((directory / "current_raw.json").string());
    // Any top-level array or object; the layout's own checks then refuse an object.
    gridmoor::plist::Value tree = gridmoor::plist::fromJson(gridmoor::plist::parseJson(text(bytes)));
    const Device phone = device(directory);
    const gridmoor::DeviceClass kind = gridmoor::deviceClassNamed(phone.deviceClass);
    return LayoutSnapshot{"Fixture", "current_raw.json", gridmoor::IconState::fromPlistObject(std::move(tree)),
                          phone.homeScreenMetrics ? gridmoor::HomeScreenMetrics::read(*phone.homeScreenMetrics, kind).geometry
                                                  : gridmoor::defaultGeometry(kind)};
}

std::function<gridmoor::Bytes(const std::string&)> FixtureSource::iconFetch(const std::filesystem::path& directory) {
    return [directory](const std::string& bundleId) -> gridmoor::Bytes {
        if (!gridmoor::isPlainFileName(bundleId)) return {};  // bundle ids come from a file
        try {
            return gridmoor::readFile((directory / (bundleId + ".png")).string(), std::size_t{16} << 20);
        } catch (const gridmoor::FileError&) {
            return {};
        }
    };
}

gridmoor::Bytes FixtureSource::wallpaper(const std::filesystem::path& directory) {
    try {
        return gridmoor::readFile((directory / "wallpaper.png").string(), std::size_t{64} << 20);
    } catch (const gridmoor::FileError&) {
        return {};
    }
}

std::optional<std::vector<gridmoor::InstalledApp>> FixtureSource::installedApps(const std::filesystem::path& directory) {
    constexpr std::size_t most = 10000;
    nlohmann::ordered_json json;
    try {
        json = gridmoor::plist::parseJson(text(gridmoor::readFile((directory / "installed-apps.json").string(), std::size_t{8} << 20)));
    } catch (const gridmoor::FileError&) {
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // not JSON
    }
    if (!json.is_object() || !json.contains("apps") || !json["apps"].is_array()) return std::nullopt;
    const auto string = [](const nlohmann::ordered_json& entry, const char* key) {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    const auto flag = [](const nlohmann::ordered_json& entry, const char* key) {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_boolean() && found->get<bool>();
    };
    std::vector<gridmoor::InstalledApp> apps;
    std::unordered_set<std::string> seen;
    for (const nlohmann::ordered_json& entry : json["apps"]) {
        if (apps.size() >= most) break;
        if (!entry.is_object()) continue;
        const std::string id = string(entry, "bundleId");
        if (id.empty() || flag(entry, "hidden") || !seen.insert(id).second) continue;
        const std::string name = string(entry, "name");
        apps.push_back({id, name.empty() ? id : name, string(entry, "version"), flag(entry, "system")});
    }
    return apps;
}

std::optional<std::unordered_map<std::string, gridmoor::GroupID>> FixtureSource::manualGroups(
    const std::filesystem::path& directory) {
    try {
        return gridmoor::parseManualGroups(text(gridmoor::readFile((directory / "manual-groups.json").string())));
    } catch (const gridmoor::FileError&) {
        return std::nullopt;
    }
}

}  // namespace arranzo
