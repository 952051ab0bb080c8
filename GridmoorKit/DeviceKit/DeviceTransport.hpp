#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKit/DeviceError.hpp"
#include "DeviceKit/DeviceInfo.hpp"
#include "PropertyList/Value.hpp"

namespace gridmoor {

/// One open connection to one phone. Shared by whoever holds it; the connection closes
/// when the last holder lets go. Every operation blocks (up to its time limit) and raises
/// only `DeviceError`; run them off the UI thread. Calls on one session never overlap:
/// each implementation serialises them. A failed read or icon fetch leaves the session
/// usable.
class DeviceSession {
public:
    virtual ~DeviceSession() = default;

    /// The phone's user-visible name, read when the session opened; empty when it gave none.
    virtual std::string name() const = 0;
    /// The phone's system version text, read when the session opened; empty when it gave none.
    virtual std::string productVersion() const = 0;
    /// lockdown's "DeviceClass" ("iPhone", "iPad"), read when the session opened; empty when
    /// the phone gave none, which is taken for an iPhone.
    virtual std::string deviceClass() const { return {}; }

    /// The current Home Screen layout as property-list bytes. `formatVersion` is passed to
    /// the home-screen service when given; none means the request carries no version.
    virtual Bytes readIconState(const std::optional<std::string>& formatVersion) = 0;
    /// Hands a complete layout (binary or XML property list) to the phone. Success does not
    /// mean the phone took it unchanged; read it back to know.
    virtual void writeIconState(const Bytes& layout, const std::optional<std::string>& formatVersion) = 0;
    /// The device's answer to "getHomeScreenIconMetrics" as property-list bytes: its grid's counts
    /// and sizes. A device that does not know the request closes the connection unanswered, which
    /// raises; the next operation then runs on a new connection. A session that cannot ask raises
    /// too, so that its device's class default applies.
    virtual Bytes homeScreenMetrics() {
        throw DeviceError(DeviceError::Kind::idevice, "this connection does not ask for the Home Screen metrics");
    }
    /// The PNG of the app's Home Screen icon, as the phone renders it.
    virtual Bytes iconPNG(const std::string& bundleId) = 0;
    /// The Home Screen wallpaper as the phone renders it, PNG bytes straight from the phone
    /// (check them before decoding); empty when the phone gives none, which is no error.
    virtual Bytes wallpaperPNG() { return {}; }

    /// The installed apps that a Home Screen can show, the phone's own and the user's, each
    /// once: those on a page and those only in the App Library.
    virtual std::vector<InstalledApp> installedApps() = 0;

    /// One icon of `iconPNGs`: its PNG, or the error that `iconPNG` would have raised for it.
    struct IconResult {
        Bytes png;
        std::optional<DeviceError> error;
    };
    /// The icons of several apps, one result per id in order. Raises nothing per icon. This
    /// asks one by one; a transport that can do better (a real phone, which answers requests
    /// sent back to back) overrides it.
    virtual std::vector<IconResult> iconPNGs(const std::vector<std::string>& bundleIds) {
        std::vector<IconResult> results;
        results.reserve(bundleIds.size());
        for (const std::string& id : bundleIds) {
            try {
                results.push_back({iconPNG(id), std::nullopt});
            } catch (const DeviceError& e) {
                results.push_back({Bytes(), e});
            }
        }
        return results;
    }
};

/// Finds phones and opens them. Implementations hold no connection of their own.
class DeviceTransport {
public:
    virtual ~DeviceTransport() = default;

    /// The phones the daemon reports now, in its order, network attachments included.
    /// No phone is an empty list, not an error.
    virtual std::vector<DeviceInfo> listDevices() = 0;
    /// Opens the phone with this udid: reaching it, pairing, the secure session and reading
    /// its name and version succeed or fail as one step. A failed open leaves nothing behind.
    virtual std::shared_ptr<DeviceSession> open(const std::string& udid) = 0;
};

}  // namespace gridmoor
