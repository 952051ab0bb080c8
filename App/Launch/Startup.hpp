#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppFolders/AppFolders.hpp"
#include "Launch/LaunchMode.hpp"

namespace arranzo {

/// What `main` needs after start-up.
struct Startup {
    LaunchMode mode;
    /// Set when a diagnostic mode ran: the process ends with this status, and no window opens.
    std::optional<int> exitStatus;
};

/// Start-up, in order, before any window: records the arguments and fixes the launch mode;
/// in a normal launch moves the earlier product's data (`migrate`), keeping a failure's reason
/// for the first controller; then hands the arguments to the diagnostic modes.
/// `diagnostics` runs a requested diagnostic mode and gives its exit status (none when not asked).
Startup startUp(std::vector<std::string> arguments,
                const std::function<gridmoor::DataMigrationOutcome()>& migrate = gridmoor::AppFolders::migrateLegacyData,
                const std::function<std::optional<int>(const std::vector<std::string>&)>& diagnostics = {});

}  // namespace arranzo
