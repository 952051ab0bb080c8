#pragma once

#include <string>

#include "LayoutModel/HomeScreenGeometry.hpp"
#include "LayoutModel/IconState.hpp"

namespace arranzo {

/// Edits made on a target layout outside the preview.
namespace ManualEdits {

/// `target` with the app sent to the archive folder: the target's plan without the app and
/// without its archive folder, composed again from `current`, so that the app and every app
/// the old archive folder held land in a fresh archive folder, on the phone's Home Screen
/// `geometry`. Raises `gridmoor::ComposerError`.
gridmoor::IconState archiving(const std::string& bundleId, const gridmoor::IconState& target, const gridmoor::IconState& current,
                              const std::string& archiveName, const gridmoor::HomeScreenGeometry& geometry);

}  // namespace ManualEdits

}  // namespace arranzo
