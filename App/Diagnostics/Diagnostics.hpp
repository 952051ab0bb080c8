#pragma once

#include <optional>
#include <string>
#include <vector>

namespace arranzo::Diagnostics {

/// Runs the command-line diagnostic mode the arguments ask for, with no window, and gives the
/// exit status the process must end with; absent when none is asked for. No mode exists yet.
std::optional<int> runIfRequested(const std::vector<std::string>& arguments);

}  // namespace arranzo::Diagnostics
