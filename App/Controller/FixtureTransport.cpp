#include "Controller/FixtureTransport.hpp"

#include "Controller/FixtureSource.hpp"
#include "LayoutModel/Walk.hpp"
#include "PropertyList/Codec.hpp"

#include <unordered_set>

namespace arranzo {

std::optional<FixtureTransport::Device> FixtureTransport::deviceNamed(std::string_view name) {
    if (name == "connected") return Device::connected;
    if (name == "none") return Device::none;
    if (name == "untrusted") return Device::untrusted;
    return std::nullopt;
}

std::vector<gridmoor::DeviceInfo> FixtureTransport::listDevices() {
    if (device == Device::none) return {};
    return {gridmoor::DeviceInfo{"fixture", 0, true}};
}

std::shared_ptr<gridmoor::DeviceSession> FixtureTransport::open(const std::string&) {
    if (device == Device::untrusted) throw gridmoor::DeviceError(gridmoor::DeviceError::Kind::notPaired, "fixture");
    return std::make_shared<FixtureSession>(directory);
}

FixtureSession::FixtureSession(std::filesystem::path directory) : directory_(std::move(directory)) {}

std::string FixtureSession::name() const { return "Fixture"; }

std::string FixtureSession::productVersion() const {
    // "fixtures/" names the folder "fixtures", as "fixtures" does.
    const std::filesystem::path trimmed = directory_.has_filename() ? directory_ : directory_.parent_path();
    return trimmed.filename().string();
}

std::string FixtureSession::deviceClass() const {
    try {
        return FixtureSource::device(directory_).deviceClass;
    } catch (const std::exception&) {
        return {};  // the read of the grid says what is wrong with the file
    }
}

gridmoor::Bytes FixtureSession::homeScreenMetrics() {
    std::optional<gridmoor::plist::Value> metrics;
    try {
        metrics = FixtureSource::device(directory_).homeScreenMetrics;
    } catch (const std::exception& e) {
        throw gridmoor::DeviceError(gridmoor::DeviceError::Kind::plist, e.what());
    }
    if (!metrics) throw gridmoor::DeviceError(gridmoor::DeviceError::Kind::idevice, "the fixture's device.json gives no homeScreenMetrics");
    return gridmoor::plist::write(*metrics, gridmoor::plist::Format::binary);
}

gridmoor::Bytes FixtureSession::readIconState(const std::optional<std::string>&) { return layoutBytes(); }

gridmoor::Bytes FixtureSession::layoutBytes() const {
    {
        const std::lock_guard lock(writtenLock_);
        if (written_) return *written_;
    }
    return FixtureSource::snapshot(directory_).layout.serialize();
}

void FixtureSession::writeIconState(const gridmoor::Bytes& layout, const std::optional<std::string>&) {
    gridmoor::Bytes copy = layout;  // copied outside the lock, so readers wait only for a move
    const std::lock_guard lock(writtenLock_);
    written_ = std::move(copy);
}

gridmoor::Bytes FixtureSession::iconPNG(const std::string& bundleId) {
    return FixtureSource::iconFetch(directory_ / "icons")(bundleId);
}

gridmoor::Bytes FixtureSession::wallpaperPNG() { return FixtureSource::wallpaper(directory_); }

std::vector<gridmoor::InstalledApp> FixtureSession::installedApps() {
    std::vector<gridmoor::InstalledApp> apps = FixtureSource::installedApps(directory_).value_or(std::vector<gridmoor::InstalledApp>{});
    std::unordered_set<std::string> listed;
    for (const gridmoor::InstalledApp& app : apps) listed.insert(app.bundleId);
    // An app on a page is installed, whatever the file says.
    const gridmoor::IconState layout = gridmoor::IconState::parse(layoutBytes());
    gridmoor::forEachApp(layout.lists, [&](const gridmoor::IconItem& item) {
        const std::string& id = item.app()->bundleId;
        if (listed.insert(id).second) apps.push_back({id, item.displayName().value_or(id), "", id.starts_with("com.apple.")});
    });
    return apps;
}

}  // namespace arranzo
