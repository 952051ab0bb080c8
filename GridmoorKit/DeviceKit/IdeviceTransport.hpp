#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKit/DeviceTransport.hpp"

struct GmDevice;

namespace gridmoor {

/// Real phones, through the core device library and the platform's USB multiplexing daemon
/// (USBMUXD_SOCKET_ADDRESS, else /var/run/usbmuxd), or the daemon at the address given
/// ("UNIX:/path" or "host:port"): the demo phone's, without touching the environment that
/// other threads read.
class IdeviceTransport final : public DeviceTransport {
public:
    explicit IdeviceTransport(std::optional<std::string> daemonAddress = std::nullopt) : daemonAddress_(std::move(daemonAddress)) {}
    const std::optional<std::string>& daemonAddress() const { return daemonAddress_; }
    std::vector<DeviceInfo> listDevices() override;
    std::shared_ptr<DeviceSession> open(const std::string& udid) override;

private:
    std::optional<std::string> daemonAddress_;
};

/// One opened phone. Its operations take one lock, so calls from several threads run
/// one after another; the library handle closes when the last reference goes.
class IdeviceSession final : public DeviceSession {
public:
    struct HandleClose {
        void operator()(GmDevice* handle) const;
    };
    using OwnedHandle = std::unique_ptr<GmDevice, HandleClose>;

    explicit IdeviceSession(OwnedHandle handle);
    IdeviceSession(const IdeviceSession&) = delete;
    IdeviceSession& operator=(const IdeviceSession&) = delete;

    std::string name() const override { return name_; }
    std::string productVersion() const override { return productVersion_; }
    std::string deviceClass() const override { return deviceClass_; }
    Bytes readIconState(const std::optional<std::string>& formatVersion) override;
    void writeIconState(const Bytes& layout, const std::optional<std::string>& formatVersion) override;
    Bytes homeScreenMetrics() override;
    Bytes iconPNG(const std::string& bundleId) override;
    Bytes wallpaperPNG() override;
    /// On one connection, the requests sent back to back (see gm_device_get_icon_pngs).
    std::vector<IconResult> iconPNGs(const std::vector<std::string>& bundleIds) override;
    /// One Browse of the installation proxy (see gm_device_installed_apps).
    std::vector<InstalledApp> installedApps() override;

private:
    std::mutex lock_;
    std::string name_;
    std::string productVersion_;
    std::string deviceClass_;
    OwnedHandle handle_;  // last: the texts above are read from the handle before it moves here
};

}  // namespace gridmoor
