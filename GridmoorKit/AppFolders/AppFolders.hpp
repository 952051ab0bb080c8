#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gridmoor {

/// What became of data left under the earlier product name.
struct DataMigrationOutcome {
    enum class Case { notNeeded, migrated, failed };
    Case kind = Case::notNeeded;
    std::string message;  // why it failed; empty otherwise

    static DataMigrationOutcome notNeeded() { return {Case::notNeeded, {}}; }
    static DataMigrationOutcome migrated() { return {Case::migrated, {}}; }
    static DataMigrationOutcome failed(std::string message) { return {Case::failed, std::move(message)}; }

    friend bool operator==(const DataMigrationOutcome&, const DataMigrationOutcome&) = default;
};

/// Where the application keeps its data. Nothing here creates a folder; the stores that
/// write into them make what they need.
namespace AppFolders {

inline constexpr std::string_view name = "Arranzo";
inline constexpr std::string_view legacyName = "Gridmoor";

/// The user's home folder: HOME, else the account's.
std::filesystem::path home();
/// The user's data folder: XDG_DATA_HOME when absolute, else ~/.local/share on Linux;
/// ~/Library/Application Support on macOS.
std::filesystem::path dataHome();
/// The user's cache folder: XDG_CACHE_HOME when absolute, else ~/.cache on Linux; ~/Library/Caches on macOS.
std::filesystem::path cacheHome();
/// The user's state folder: XDG_STATE_HOME when absolute, else ~/.local/state on Linux;
/// ~/Library/Application Support on macOS.
std::filesystem::path stateHome();

/// Everything the demo phone keeps between runs (its written layouts, its backups, its icons):
/// ~/.local/state/arranzo/demo-phone on Linux (XDG_STATE_HOME), the data folder's "Demo iPhone"
/// on macOS. Deleting it starts the demo afresh.
std::filesystem::path demoPhoneState();

/// The user's data folder plus "Arranzo": ~/.local/share/Arranzo on Linux (XDG_DATA_HOME),
/// ~/Library/Application Support/Arranzo on macOS.
std::filesystem::path applicationSupport();
/// The user's cache folder plus "Arranzo": ~/.cache/Arranzo on Linux, ~/Library/Caches/Arranzo on macOS.
std::filesystem::path caches();

/// Where the earlier product name kept its data: the user's data folder plus "Gridmoor".
std::filesystem::path legacyData();
/// A path as the user reads it: the home folder written "~" ("~/.local/share/Gridmoor").
std::string displayPath(const std::filesystem::path& path);

/// Moves the data folder of the earlier product name to `applicationSupport`, once.
DataMigrationOutcome migrateLegacyData();
/// `from` renamed to `to`, as one item: not needed when `to` exists (nothing is touched then)
/// or `from` does not; failed, with the system's reason, when the move fails.
DataMigrationOutcome migrateData(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace AppFolders

}  // namespace gridmoor
