#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controller/WindowController.hpp"
#include "Launch/LaunchMode.hpp"

namespace arranzo {

/// The genre source of a fixture launch: whatever the App Store answer saved as
/// "itunes-lookup.json" in the fixture directory holds, whatever was asked. Raises the file's
/// read error or the answer's parse error.
GenreSource fixtureGenreSource(const std::filesystem::path& directory);

/// The controller of one window, with the collaborators of the launch mode:
///
///     normal           the phone daemon, the icon cache in the caches folder, backups in the
///                      data folder, App Store genres through the genre cache
///     preview fixture  the fixture directory as the phone ("--fixture-device=" in `arguments`
///                      sets its state), icons and backups in the temporary folder, the
///                      fixture's saved App Store answer
///
/// The icon library belongs to the controller (it is its child) and is shared with the views.
/// No folder is made here; each store makes its own when it first writes. UI thread only.
std::unique_ptr<WindowController> makeModel(const LaunchMode& mode, const std::vector<std::string>& arguments, Scheduler& scheduler,
                                           std::optional<SnapshotHook> snapshot = std::nullopt);

/// Where a fixture launch keeps its backups: <temporary folder>/Arranzo-fixture-backups.
std::filesystem::path fixtureBackupDirectory();

}  // namespace arranzo
