#pragma once

#include <optional>
#include <string>
#include <vector>

namespace arranzo::Diagnostics {

/// Runs the command-line diagnostic mode the arguments ask for, with no window, logging to
/// standard error, and gives the exit status the process must end with (0 done, 1 failed,
/// 2 a write refused or not verified); absent when none is asked for. The first of
/// "--probe-usbmuxd", "--classify", "--color-sort", "--verify" present picks the mode.
std::optional<int> runIfRequested(const std::vector<std::string>& arguments);

/// Whether the arguments ask for a diagnostic mode (so that no display is needed).
bool isRequested(const std::vector<std::string>& arguments);

}  // namespace arranzo::Diagnostics
