#include "Controller/FixtureSource.hpp"

#include "Classifier/ManualGroups.hpp"
#include "Files/Files.hpp"
#include "PropertyList/JsonBridge.hpp"

namespace arranzo {

namespace {

std::string text(const gridmoor::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::filesystem::path FixtureSource::cacheDirectory() {
    return std::filesystem::temp_directory_path() / "Arranzo-fixture-icons";
}

LayoutSnapshot FixtureSource::snapshot(const std::filesystem::path& directory) {
    const gridmoor::Bytes bytes = gridmoor::readFile((directory / "current_raw.json").string());
    // Any top-level array or object; the layout's own checks then refuse an object.
    gridmoor::plist::Value tree = gridmoor::plist::fromJson(gridmoor::plist::parseJson(text(bytes)));
    return LayoutSnapshot{"Fixture", "current_raw.json", gridmoor::IconState::fromPlistObject(std::move(tree))};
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

std::optional<std::unordered_map<std::string, gridmoor::GroupID>> FixtureSource::manualGroups(
    const std::filesystem::path& directory) {
    try {
        return gridmoor::parseManualGroups(text(gridmoor::readFile((directory / "manual-groups.json").string())));
    } catch (const gridmoor::FileError&) {
        return std::nullopt;
    }
}

}  // namespace arranzo
