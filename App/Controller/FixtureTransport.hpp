#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceKit/DeviceTransport.hpp"

namespace arranzo {

/// A fixture directory in the place of a phone: the whole application runs on it unchanged.
class FixtureTransport : public gridmoor::DeviceTransport {
public:
    /// The simulated state of the phone; its names are the texts of the command line.
    enum class Device { connected, none, untrusted };

    /// "connected", "none" or "untrusted"; nothing for any other text.
    static std::optional<Device> deviceNamed(std::string_view name);

    FixtureTransport(std::filesystem::path directory, Device device)
        : directory(std::move(directory)), device(device) {}

    /// One phone, udid "fixture", on USB; none when `device` is `none`. Never fails.
    std::vector<gridmoor::DeviceInfo> listDevices() override;
    /// A new session on `directory`, whatever the udid; `notPaired("fixture")` when untrusted.
    std::shared_ptr<gridmoor::DeviceSession> open(const std::string& udid) override;

    std::filesystem::path directory;
    Device device;
};

/// A session on a fixture directory. Writes stay in memory, so that a write followed by a
/// read in the same session finds what was written, and a new session starts afresh from
/// "current_raw.json". Safe to call from several threads.
class FixtureSession : public gridmoor::DeviceSession {
public:
    explicit FixtureSession(std::filesystem::path directory);

    /// "Fixture".
    std::string name() const override;
    /// The fixture folder's own name, where a phone would give its system version.
    std::string productVersion() const override;

    /// The class "device.json" names; empty without one.
    std::string deviceClass() const override;
    /// The "homeScreenMetrics" of "device.json" as a property list; raises without one.
    gridmoor::Bytes homeScreenMetrics() override;
    /// The last layout written to this session, else "current_raw.json" as a binary
    /// property list. Raises what reading the fixture raises. The version is ignored.
    gridmoor::Bytes readIconState(const std::optional<std::string>& formatVersion) override;
    /// Keeps the bytes in memory; nothing reaches the disk. Never fails.
    void writeIconState(const gridmoor::Bytes& layout, const std::optional<std::string>& formatVersion) override;
    /// icons/<bundle id>.png, or empty bytes when there is none.
    gridmoor::Bytes iconPNG(const std::string& bundleId) override;
    gridmoor::Bytes wallpaperPNG() override;
    /// The apps of "installed-apps.json", and every app of the layout that it does not list;
    /// without the file, the layout's apps alone.
    std::vector<gridmoor::InstalledApp> installedApps() override;

    const std::filesystem::path& directory() const { return directory_; }

private:
    gridmoor::Bytes layoutBytes() const;

    const std::filesystem::path directory_;
    mutable std::mutex writtenLock_;  // held only while bytes are copied in or out
    std::optional<gridmoor::Bytes> written_;
};

}  // namespace arranzo
