#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/InstalledApps.hpp"
#include "device/Lockdown.hpp"
#include "runtime/Repeat.hpp"
#include "runtime/Runtime.hpp"

namespace gridmoor::core {

/// A getIconState answer as the layout, its dates cut to whole seconds; raises for an "error" answer.
PlistNode iconStateFromAnswer(PlistNode answer);
/// The PNG bytes of a getIconPNGData answer.
Bytes iconPngFromAnswer(plist_t answer);

/// One icon of a batch: its PNG, or the failure that fetching it alone would have met.
struct IconFetch {
    Bytes png;
    std::optional<CoreError> error;
};

/// The attachments the daemon reports, in its order, unfiltered; from the daemon at `address`,
/// else the one `daemonAddress` names.
std::vector<DeviceEntry> listDevices(std::chrono::milliseconds limit = operationLimit);
std::vector<DeviceEntry> listDevices(const DaemonAddress& address, std::chrono::milliseconds limit = operationLimit);

/// One opened phone. Operations block for up to `limit` each and must not overlap on one
/// Device; the caller serialises them. A step of an operation that is cut (the connection
/// closed or broke before the answer was whole) runs again on a new connection, after the
/// pauses of `repeatPauses`, within the operation's limit; writes are the exception (see
/// `setIconState`). The lockdown session of the open starts the
/// home-screen service at the first operation; the service connection is then kept, so a
/// layout and many icons share one session and one service start; it is dropped after a
/// failed read and after every write. A phone closes a service connection left idle: a kept
/// connection that it has closed is opened again, and the operation, which is safe to repeat,
/// runs once more on the fresh one; only a failure on a fresh connection is raised.
class Device {
public:
    /// Finds the phone, checks its pairing and a secure session, and reads its name and version.
    /// Through the daemon at `address`, else the one `daemonAddress` names.
    static std::unique_ptr<Device> open(const std::string& udid, std::chrono::milliseconds limit = operationLimit);
    static std::unique_ptr<Device> open(const DaemonAddress& address, const std::string& udid,
                                        std::chrono::milliseconds limit = operationLimit);

    const std::string& name() const { return name_; }
    const std::string& productVersion() const { return productVersion_; }
    /// lockdown's "DeviceClass" ("iPhone", "iPad"), read at the open; empty when the device gave none.
    const std::string& deviceClass() const { return deviceClass_; }

    /// The layout as the phone sends it, its dates cut to whole seconds.
    PlistNode getIconState(const std::optional<std::string>& formatVersion, std::chrono::milliseconds limit = operationLimit);
    /// Hands the layout to the phone, and returns once the phone has read it (it answers the
    /// question sent after it). Never repeated after a cut: the phone may or may not have taken
    /// the write, which only a read of its layout tells.
    void setIconState(plist_t state, const std::optional<std::string>& formatVersion,
                      std::chrono::milliseconds limit = operationLimit);
    Bytes getIconPng(const std::string& bundleId, std::chrono::milliseconds limit = operationLimit);
    /// The device's answer to "getHomeScreenIconMetrics", a dictionary of its grid's counts and
    /// sizes, as sent. A device that does not know the request closes the connection unanswered:
    /// that raises, and the next operation starts on a new connection.
    PlistNode getHomeScreenIconMetrics(std::chrono::milliseconds limit = operationLimit);
    /// The Home Screen wallpaper as the phone renders it, a PNG: from "getWallpaperPreviewImage",
    /// else from the older "getHomeScreenWallpaperPNGData". A device hangs up on the one it does
    /// not know, as a cut would: each is asked at most twice, and empty bytes mean the phone gave
    /// none. Only a failure other than a hang-up (a refusal, the limit) raises.
    Bytes getWallpaperPng(std::chrono::milliseconds limit = operationLimit);
    /// The icons of several apps as one operation within `limit`: the requests go out back to
    /// back while the answers, which the service sends in order, are read. Any failure drops the
    /// connection. After a cut the icon in flight and the rest are asked for again on a new one,
    /// after a pause, until cuts in a row with nothing answered use up the tries; after any other
    /// failure the icon it hit fails and the rest are asked for again, unless a new connection
    /// fails too before its first answer, or the limit passed: then all the rest fail.
    std::vector<IconFetch> getIconPngs(const std::vector<std::string>& bundleIds,
                                       std::chrono::milliseconds limit = operationLimit);

    /// The apps installed on the phone that a Home Screen can show, from one Browse of the
    /// installation proxy on a connection of its own, read across its batches until it is
    /// complete, within `limit`.
    std::vector<InstalledApp> installedApps(std::chrono::milliseconds limit = operationLimit);

    /// Whether a home-screen service connection is cached now.
    bool hasServiceConnection() const { return service_ != nullptr; }

    Device(DaemonAddress address, DeviceEntry entry, std::string name, std::string productVersion, std::string deviceClass);
    ~Device();

private:
    asio::awaitable<std::shared_ptr<Connection>> springboard(OperationScope& scope);
    /// A new connection to the service `name`, started through lockdown.
    asio::awaitable<std::shared_ptr<Connection>> startService(OperationScope& scope, const char* name);
    /// The kept service connection, unless the phone has closed it meanwhile.
    bool keptServiceUsable();
    template <typename T>
    /// Runs `step` on the home-screen connection, on a new one after a cut, up to `tries` times.
    asio::awaitable<T> onService(OperationScope& scope, std::function<asio::awaitable<T>(std::shared_ptr<Connection>)> step,
                                 int tries = repeatTries);
    void dropService();

    DaemonAddress address_;
    std::uint32_t deviceId_;
    std::string udid_, name_, productVersion_, deviceClass_;
    std::shared_ptr<Connection> service_;
    std::shared_ptr<Connection> lockdown_;  // the open's lockdown session, until it starts the first service
};

}  // namespace gridmoor::core
