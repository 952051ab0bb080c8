#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "device/PlistBytes.hpp"

namespace gridmoor::core {

inline constexpr const char* installationProxyService = "com.apple.mobile.installation_proxy";

/// An app the phone has installed, as its installation proxy describes it.
struct InstalledApp {
    std::string bundleId;
    std::string displayName;  // the bundle id when the phone gives no name
    std::string version;      // the short version, else the build version; empty when neither
    bool system = false;      // a system app rather than one the user installed
};

// What a Browse may hold before it is refused: far more than any phone has, far less than a
// hostile answer stream could make a reader keep for the whole of the operation's time.
inline constexpr std::size_t maxInstalledApps = 10000;
inline constexpr std::size_t maxBrowseAnswers = 2000;
inline constexpr std::size_t maxAppTextLength = 1024;

/// The Browse request: apps of every type, with only the attributes read back.
PlistNode browseRequest();

/// The answers to a Browse, taken one at a time: "BrowsingApplications" batches until
/// "Complete". Keeps the user's apps and the system apps that a Home Screen can show (not those
/// tagged hidden), each once.
class BrowseAnswers {
public:
    /// Takes the next answer; true when it ends the Browse. Raises a CoreError for an error
    /// status, an answer that is no Browse status, or one past the budgets above.
    bool take(plist_t answer);
    const std::vector<InstalledApp>& apps() const { return apps_; }
    std::vector<InstalledApp> takeApps() { return std::move(apps_); }

private:
    std::vector<InstalledApp> apps_;
    std::unordered_set<std::string> seen_;
    std::size_t answers_ = 0, listed_ = 0;
};

}  // namespace gridmoor::core
